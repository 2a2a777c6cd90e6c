#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/scripted_save_thread.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::ScriptedSaveThread;

// Slot 1 in use, the front-end segment loaded, every list empty, every
// level's requirement met; gTimeSlotTable maps vehicle type t to entry 15 - t.
class LevelUnlockingTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kSlot = 1;

    LevelUnlockingTest() {
        gSaveSlot.set(rdram(), kSlot);
        gFrontEndLoaded.set(rdram(), 1);
        gCurrentLevel.set(rdram(), 59);
        qv::write_u8(rdram(), slot() + SaveSlotRecord::kStoryStep, 13);
        for (uint32_t n = 0; n < 60; ++n) lists(n, {}, {});
        for (uint32_t t = 0; t < 16; ++t) qv::write_u8(rdram(), gTimeSlotTable.at(t), static_cast<uint8_t>(15 - t));
    }
    static uint32_t slot() { return SaveSlotRecord::at(kSlot); }
    uint8_t state(uint32_t level) { return qv::read_u8(rdram(), slot() + SaveSlotRecord::kLevelGrade + level); }
    void set_state(uint32_t level, uint8_t s) {
        qv::write_u8(rdram(), slot() + SaveSlotRecord::kLevelGrade + level, s);
    }
    void lists(uint32_t n, std::vector<uint8_t> neighbours, std::vector<uint8_t> bonuses) {
        neighbours.resize(8, 0xFF);
        bonuses.resize(4, 0xFF);
        seed_bytes(LevelMenuRecord::at(n) + LevelMenuRecord::kNeighbours, neighbours);
        seed_bytes(LevelMenuRecord::at(n) + LevelMenuRecord::kBonusLevels, bonuses);
    }
    uint16_t times_entry(uint32_t s, uint32_t entry) { return qv::read_u16(rdram(), LevelTimes::at(s) + 2 * entry); }
    void fill_times(uint32_t s, uint16_t base) {
        for (uint32_t e = 0; e < 16; ++e)
            qv::write_u16(rdram(), LevelTimes::at(s) + 2 * e, static_cast<uint16_t>(base + e));
    }

    CallRecorder calls;
};

// The neighbours of ranked levels that are still 0 and not locked get the
// argument; levels already opened or ranked keep their state; a locked
// neighbour stays 0 while a collected bonus opens its target without the
// lock test; a level reached through two lists is asked about and written once.
TEST_F(LevelUnlockingTest, RankedLevelsOpenTheirNeighboursAndBonusTargetsOnce) {
    auto& lock = calls.on("func_801FE760", 1).real();
    set_state(3, 1);
    set_state(4, 5);
    set_state(6, 6);  // no rank: its lists open nothing
    set_state(21, 2);
    set_state(22, 8);
    set_state(23, 200);
    lists(3, {20, 21, 22, 23, 10, 0xFF, 24}, {30, 31});
    lists(4, {20, 25}, {20, 32});
    lists(6, {26}, {27});
    qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + 3, 0x02);  // bonus 1 of level 3: level 31
    qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + 4, 0x03);
    qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + 6, 0x01);
    lists(9, {15}, {});
    set_state(9, 3);
    qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + 9, 0);
    lists(11, {}, {15});
    set_state(11, 4);
    qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + 11, 0x01);

    qv::call_guest(rdram(), ctx(), func_801FE018, 0x108u);

    EXPECT_EQ(gCurrentSlotRecord.get(rdram()), slot());
    struct Expect {
        uint32_t level;
        uint8_t state;
    };
    const Expect expects[] = {
        {20, 8}, {21, 2}, {22, 8}, {23, 200}, {24, 0},  // 24 lies after the -1
        {10, 0},                                        // locked: level 55 has no result
        {25, 8}, {30, 0},                               // bonus 0 of level 3 not collected
        {31, 8}, {32, 8}, {26, 0}, {27, 0},             // level 6 has no rank
        {15, 8},                                        // locked for the neighbour list, opened by the bonus
        {3, 1},  {4, 5},
    };
    for (const Expect& e : expects) EXPECT_EQ(state(e.level), e.state) << "level " << e.level;
    // Asked once each: 20 (through level 3; level 4 then finds it opened), 10, 25, 15.
    EXPECT_EQ(lock.calls(), 4);
    EXPECT_TRUE(same_calls(calls.lines_of("func_801FE760"),
                           {"func_801FE760(0x14)", "func_801FE760(0xA)", "func_801FE760(0x19)", "func_801FE760(0xF)"}));
}

// The times record of slot s is left alone when the slot has a rank in the
// current level; otherwise the sixteen entries gTimeSlotTable[0..15] names are
// cleared, and only those. Without the front-end segment the check is printed
// first and the routine goes on.
TEST_F(LevelUnlockingTest, TheTimesRecordIsClearedOnlyForALevelWithoutRank) {
    calls.on("func_8029A7E4", 4);
    for (uint32_t t = 0; t < 16; ++t)
        qv::write_u8(rdram(), gTimeSlotTable.at(t), static_cast<uint8_t>(t < 8 ? 2 * t : 0));
    gCurrentLevel.set(rdram(), 12);
    fill_times(2, 100);
    fill_times(3, 500);
    qv::write_u8(rdram(), SaveSlotRecord::at(2) + SaveSlotRecord::kLevelGrade + 12, 5);
    qv::write_u8(rdram(), SaveSlotRecord::at(3) + SaveSlotRecord::kLevelGrade + 12, 6);

    qv::call_guest(rdram(), ctx(), func_801F8354, 0x202u);
    for (uint32_t e = 0; e < 16; ++e) EXPECT_EQ(times_entry(2, e), 100 + e);
    EXPECT_TRUE(calls.lines().empty());

    gFrontEndLoaded.set(rdram(), 0);
    qv::call_guest(rdram(), ctx(), func_801F8354, 3u);
    for (uint32_t e = 0; e < 16; ++e) EXPECT_EQ(times_entry(3, e), e % 2 == 0 ? 0 : 500 + e) << e;
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x8020FF34, 0x8020FF60, 0x8020FF70, 0x117)"}));
}

// The pass at game start, on the scripted save thread.
class SlotPassTest : public LevelUnlockingTest {
protected:
    static constexpr uint32_t kMarkers = 0x8039C4B8;

    SlotPassTest() {
        set_state(0, 3);  // a course level
        qv::write_u8(rdram(), LevelInfoRecord::at(0) + LevelInfoRecord::kKind, 1);
        set_state(3, 5);  // a timed level
        qv::write_u8(rdram(), LevelInfoRecord::at(3) + LevelInfoRecord::kKind, 2);
        set_state(5, 6);  // no rank
        for (const uint32_t untimed : {38u, 47u, 49u}) {
            set_state(untimed, 2);
            qv::write_u8(rdram(), LevelInfoRecord::at(static_cast<int32_t>(untimed)) + LevelInfoRecord::kKind, 1);
        }
        vehicle(0, 2);
        vehicle(3, 4);
        qv::write_u32(rdram(), gEepromTimeEntries.at(0), 0x006F0000);
        qv::write_u32(rdram(), gEepromTimeEntries.at(3), 0x014D0000);
        for (uint32_t k = 0; k < 56; ++k) qv::write_u8(rdram(), kMarkers + 8 + k, static_cast<uint8_t>(0xC0 + k));
        fill_times(kSlot, 1000);
        calls.on("func_8029A7E4", 1);
    }
    void vehicle(uint32_t level, uint8_t type) {
        qv::write_u8(rdram(), slot() + SaveSlotRecord::kRecordVehicle + level, type);
    }
    uint32_t pass(std::initializer_list<uint32_t> replies) {
        save.replies(replies);
        qv::call_guest(rdram(), ctx(), func_80201E80);
        return qv::result_u32(ctx());
    }
    static uint32_t request(uint32_t code, uint32_t level) { return 0x01000000 | kSlot << 16 | level << 8 | code; }

    ScriptedSaveThread save{&calls};
};

// Thirty requests 10, one per even level; each ranked level but 38, 47 and
// 49 has its times record cleared, its best time put at its vehicle's entry
// and written (9); the course level also has its record written (13) behind
// the snapshot markers, with the 56 bytes after them as they were. The
// answers to 13 and 9 do not make the result.
TEST_F(SlotPassTest, ThePassReadsEveryPairAndRewritesTheRankedLevels) {
    std::vector<uint32_t> expected;
    for (uint32_t level = 0; level < 60; level += 2) {
        expected.push_back(request(10, level));
        if (level == 0) expected.insert(expected.end(), {request(13, 0), request(9, 0)});
        if (level == 2) expected.push_back(request(9, 3));
    }
    EXPECT_EQ(pass({0, 5, 6, 0}), 0u);
    EXPECT_EQ(save.requests(), expected);
    EXPECT_EQ(calls.lines_of("func_8029A7E4"), (std::vector<std::string>{"func_8029A7E4(0x80210670)"}));
    EXPECT_EQ(qv::read_u32(rdram(), kMarkers), 0x574F524Cu);
    EXPECT_EQ(qv::read_u32(rdram(), kMarkers + 4), 0x44534156u);
    for (uint32_t k = 0; k < 56; ++k) EXPECT_EQ(qv::read_u8(rdram(), kMarkers + 8 + k), 0xC0 + k);
    // Level 3 came last: its record cleared the times, then its time at type 4's entry (11).
    for (uint32_t e = 0; e < 16; ++e) EXPECT_EQ(times_entry(kSlot, e), e == 11 ? 0x14D : 0) << e;
}

// A failing request 10 ends the pass: nothing of a later level is touched,
// and the first non-zero answer is the result.
TEST_F(SlotPassTest, AFailingRequest10EndsThePassBeforeLaterLevels) {
    EXPECT_EQ(pass({0, 0, 0, 7, 9}), 7u);
    EXPECT_EQ(save.requests(), (std::vector<uint32_t>{request(10, 0), request(13, 0), request(9, 0), request(10, 2)}));
    // Level 0's time at type 2's entry (13); level 3 was never reached.
    for (uint32_t e = 0; e < 16; ++e) EXPECT_EQ(times_entry(kSlot, e), e == 13 ? 0x6F : 0) << e;

    qv::write_u32(rdram(), kMarkers, 0);
    fill_times(kSlot, 1000);
    const size_t before = save.requests().size();
    EXPECT_EQ(pass({4}), 4u);
    EXPECT_EQ(save.requests().size(), before + 1);
    EXPECT_EQ(qv::read_u32(rdram(), kMarkers), 0u);
    EXPECT_EQ(times_entry(kSlot, 0), 1000);
}

}  // namespace
