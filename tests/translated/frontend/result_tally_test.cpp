#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;

constexpr uint32_t kSlot = 3;
constexpr uint32_t kLevel = 12;
constexpr uint32_t kAwardFlag = 0x80364A60;
constexpr uint32_t kMessage = 0x8020C310, kIcon = 0x8020C32C;
constexpr uint32_t kLevelName = 0x8036B980, kTimeText = 0x8036BA28;

// Slot 3 in use and confirmed, level 12 with the rank thresholds 100, 200,
// 300, 400 (ranks 4, 3, 2, 1) at stage 13; gTimeSlotTable maps type t to
// entry t. The percentage, the sprite load, the ghost and the ticker are
// faked; the rank and the time text are the real routines.
class ResultTallyTest : public qv::test::GuestTest {
protected:
    ResultTallyTest() {
        gSaveSlot.set(rdram(), kSlot);
        gPlaySlot.set(rdram(), kSlot);
        gCurrentLevel.set(rdram(), kLevel);
        qv::write_u8(rdram(), record() + SaveSlotRecord::kStoryStep, 13);
        for (uint32_t t = 0; t < 16; ++t) qv::write_u8(rdram(), gTimeSlotTable.at(t), static_cast<uint8_t>(t));
        seed_halves(LevelInfoRecord::at(kLevel) + LevelInfoRecord::kRankScores, {100, 200, 300, 400});
        seed_string(0x80300000, "DOCKS");
        qv::write_u32(rdram(), LevelMenuRecord::at(kLevel) + LevelMenuRecord::kCaption, 0x80300000);
        seed_string(0x8020EEE8, "%s");
        seed_string(0x8020EF88, "T %s");
        seed_string(0x8020EF38, "%d");
        for (uint32_t m = 0; m < 4; ++m) {
            qv::write_u32(rdram(), 0x802084D0 + 4 * m, 0x80301000 + m);
            qv::write_u32(rdram(), 0x802084E0 + 4 * m, 0x80302000 + m);
        }
        // The vehicle icons' pictures: image 34 + t.
        for (uint32_t t = 0; t < 8; ++t) {
            const uint32_t d = WindowImage::at(34 + t);
            qv::write_u8(rdram(), d + WindowImage::kSlotCount, 2);
            qv::write_u8(rdram(), d + WindowImage::kPerSlot, 1);
            qv::write_u8(rdram(), d + WindowImage::kLoadFlags, 0x21);
        }
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
        calls.on("func_8029A7E4").arguments([](const uint8_t* ram, const GuestCpuContext* c) {
            return 1 + qv::test::format_conversions(ram, c->u32(qv::reg::a0));
        });
        calls.on("func_802852EC").effect([this](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, percentage); });
        calls.on("func_80272C5C", 6).returns(17);
        calls.on("func_80295A20", 1);
        calls.on("func_801E8DCC", 1);
        calls.on("func_80264A34", 3).real();
        calls.on("func_801EF2BC", 3).real();
    }
    static uint32_t record() { return SaveSlotRecord::at(kSlot); }
    void kind(uint8_t k) { qv::write_u8(rdram(), LevelInfoRecord::at(kLevel) + LevelInfoRecord::kKind, k); }
    void points(uint16_t p) { qv::write_u16(rdram(), record() + SaveSlotRecord::kProgressPoints, p); }
    uint16_t points_now() { return qv::read_u16(rdram(), record() + SaveSlotRecord::kProgressPoints); }
    void awards(uint8_t a) { qv::write_u8(rdram(), record() + SaveSlotRecord::kRank, a); }
    uint8_t awards_now() { return qv::read_u8(rdram(), record() + SaveSlotRecord::kRank); }
    uint8_t slot_rank() { return qv::read_u8(rdram(), record() + SaveSlotRecord::kLevelGrade + kLevel); }
    uint8_t slot_vehicle() { return qv::read_u8(rdram(), record() + SaveSlotRecord::kRecordVehicle + kLevel); }
    uint16_t entry(uint32_t e) { return qv::read_u16(rdram(), LevelTimes::at(kSlot) + 2 * e); }
    void set_entry(uint32_t e, uint16_t t) { qv::write_u16(rdram(), LevelTimes::at(kSlot) + 2 * e, t); }
    // Group 0 holds the level's values before the run, group 1 the run's.
    void before(uint32_t time, uint8_t rank, uint8_t vehicle = 0) { group(Tally::kAtStart, time, rank, vehicle); }
    void run(uint32_t time, uint8_t rank, uint8_t vehicle = 0) { group(Tally::kCurrent, time, rank, vehicle); }
    void group(uint32_t g, uint32_t time, uint8_t rank, uint8_t vehicle) {
        qv::write_u32(rdram(), g + Tally::kTime, time);
        qv::write_u8(rdram(), g + Tally::kGrade, rank);
        qv::write_u8(rdram(), g + Tally::kRecordVehicle, vehicle);
    }
    uint32_t run_time() { return qv::read_u32(rdram(), Tally::kCurrent + Tally::kTime); }
    uint8_t run_rank() { return qv::read_u8(rdram(), Tally::kCurrent + Tally::kGrade); }
    uint8_t run_vehicle() { return qv::read_u8(rdram(), Tally::kCurrent + Tally::kRecordVehicle); }
    uint32_t tally(uint32_t finished, uint32_t commit) {
        qv::write_u8(rdram(), kAwardFlag, 0xEE);
        qv::call_guest(rdram(), ctx(), func_801EE800, kAwardFlag, finished, commit);
        return qv::result_u32(ctx());
    }
    uint32_t message() { return qv::read_u32(rdram(), kMessage + WindowOption::kText) - 0x80301000; }

    CallRecorder calls;
    uint32_t percentage = 0;
};

// A course level (kind 1) is ranked by the completion percentage: 100, 90 and
// 70 are the edges of ranks 3, 2 and 1, below 70 rank 5, and a level not
// finished rank 0; its vehicle type is 1, its money target the HUD total.
TEST_F(ResultTallyTest, TheCompletionPercentageRanksACourseLevel) {
    kind(1);
    gMoneyTally.set(rdram(), 4321);
    struct Case {
        uint32_t percentage;
        uint8_t rank;
    };
    const Case cases[] = {{100, 3}, {250, 3}, {99, 2}, {90, 2}, {89, 1}, {70, 1}, {69, 5}, {0, 5}};
    for (const Case& c : cases) {
        percentage = c.percentage;
        before(0, 0);
        run(0, 0, 7);
        points(0);
        EXPECT_EQ(tally(1, 1), c.rank) << c.percentage;
        EXPECT_EQ(run_rank(), c.rank);
        EXPECT_EQ(slot_rank(), c.rank);
        EXPECT_EQ(run_vehicle(), 1);
        EXPECT_EQ(slot_vehicle(), 0) << "kind 1 keeps the slot's vehicle type";
        EXPECT_EQ(points_now(), c.rank % 5);
    }
    EXPECT_EQ(qv::read_u32(rdram(), record() + SaveSlotRecord::kMoneyTarget), 4321u);
    EXPECT_EQ(guest_string(kLevelName), "DOCKS");
    // Not finished: rank 0 in the tally, nothing in the slot.
    percentage = 100;
    qv::write_u8(rdram(), record() + SaveSlotRecord::kLevelGrade + kLevel, 2);
    EXPECT_EQ(tally(0, 1), 0u);
    EXPECT_EQ(slot_rank(), 2);
}

// Without the commit the slot, its times and awards stay as they were, while
// the level name, the time text, the vehicle icon and the message are made.
TEST_F(ResultTallyTest, WithoutTheCommitNoSlotFieldChangesButTheTextsAreMade) {
    kind(0);
    gSelectedVehicleType.set(rdram(), 4);
    before(500, 2, 3);
    run(150, 0, 3);
    points(20);
    set_entry(4, 900);
    const std::vector<uint8_t> slot_before = guest_bytes(record(), SaveSlotRecord::kSize);
    const std::vector<uint8_t> times_before = guest_bytes(LevelTimes::at(kSlot), LevelTimes::kSize);
    EXPECT_EQ(tally(1, 0), 3u);
    EXPECT_EQ(guest_bytes(record(), SaveSlotRecord::kSize), slot_before);
    EXPECT_EQ(guest_bytes(LevelTimes::at(kSlot), LevelTimes::kSize), times_before);
    EXPECT_EQ(qv::read_u8(rdram(), kAwardFlag), 0);
    EXPECT_EQ(calls.lines_of("func_801E8DCC").size(), 0u);
    EXPECT_EQ(guest_string(kLevelName), "DOCKS");
    EXPECT_EQ(guest_string(kTimeText), "T 00:15.0");
    EXPECT_EQ(qv::read_u16(rdram(), kIcon + WindowOption::kFlags), 0x484);
    EXPECT_EQ(qv::read_u8(rdram(), kIcon + WindowOption::kImage), 37);
    EXPECT_EQ(qv::read_u8(rdram(), kIcon + WindowOption::kFirstImage), 17);
    EXPECT_EQ(
        calls.lines_of("func_80272C5C"),
        (std::vector<std::string>{call_line("func_80272C5C", {WindowImage::at(37) + 6, 0, 2, 1, 0x31, 0x3F800000})}));
    EXPECT_EQ(message(), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), kMessage + WindowOption::kWideText), 0x80302000u);
}

// Points move by the rank gained or lost while below 360, never below 0
// (a worse replay from 1 point), and 354 is lifted to 360 in the same call;
// an award is paid, one at most, while the award byte is below points / 12.
TEST_F(ResultTallyTest, PointsFollowTheRankChangeAndPayOneAwardAtMost) {
    kind(1);
    struct Case {
        uint16_t points;
        uint8_t rank_before;
        uint32_t percentage;
        uint8_t awards;
        uint16_t points_after;
        uint8_t awards_after;
    };
    const Case cases[] = {
        {353, 2, 100, 29, 360, 30},  // 353 + 1 = 354, lifted to 360
        {359, 0, 100, 29, 362, 30}, {360, 0, 100, 30, 360, 30}, {400, 4, 70, 20, 400, 21},
        {5, 4, 70, 0, 2, 0},        {1, 4, 70, 0, 0, 0},  // a worse replay: at most down to 0
        {0, 3, 69, 0, 0, 0},        {30, 5, 69, 1, 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "points " << c.points << " rank " << int{c.rank_before});
        points(c.points);
        awards(c.awards);
        percentage = c.percentage;
        before(0, c.rank_before);
        run(0, 0);
        tally(1, 1);
        EXPECT_EQ(points_now(), c.points_after);
        EXPECT_EQ(awards_now(), c.awards_after);
        EXPECT_EQ(qv::read_u8(rdram(), kAwardFlag), c.awards_after != c.awards ? 1 : 0);
    }
}

// A first run of a course level (byte 0x803643D5 set) earns three points and
// stores its time under vehicle type 0 as well.
TEST_F(ResultTallyTest, AFirstCourseRunEarnsThreePointsAndItsTypeZeroTime) {
    kind(1);
    gByte_803643D5.set(rdram(), 1);
    percentage = 95;
    before(0, 0);
    run(0x12345, 0);
    points(10);
    EXPECT_EQ(tally(1, 1), 2u);
    EXPECT_EQ(points_now(), 10 + 3 + 2);
    EXPECT_EQ(entry(1), 0x2345);
    EXPECT_EQ(entry(0), 0x2345);
    const std::vector<std::string> lines = calls.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "func_8029A7E4(0x8020EEDC)"), lines.end());
    EXPECT_EQ(calls.lines_of("func_801E8DCC"), (std::vector<std::string>{"func_801E8DCC(3)"}));
}

// A slower run keeps the best time and the rank it had; it only lowers the
// times-record entry of the vehicle it was started in, where 0 is empty, and
// a run with no time (0xFFFF) stores nothing. The tally then stores the kept
// time under the run's own vehicle type.
TEST_F(ResultTallyTest, ASlowerRunKeepsTimeAndRankAndOnlyLowersTheEntry) {
    kind(0);
    gSelectedVehicleType.set(rdram(), 4);
    struct Case {
        uint32_t time;
        uint16_t entry;
        uint16_t entry_after;
    };
    const Case cases[] = {{600, 0, 600}, {600, 700, 600}, {600, 550, 550}, {600, 600, 600}, {0xFFFF, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        before(500, 2, 2);
        run(c.time, 2, 2);
        set_entry(4, c.entry);
        set_entry(2, 0);
        points(50);
        EXPECT_EQ(tally(1, 1), 2u);
        EXPECT_EQ(run_time(), 500u);
        EXPECT_EQ(run_rank(), 2);
        EXPECT_EQ(run_vehicle(), 2);
        EXPECT_EQ(entry(4), c.entry_after);
        EXPECT_EQ(entry(2), 500);
        EXPECT_EQ(slot_vehicle(), 2);
        EXPECT_EQ(points_now(), 50);
        EXPECT_EQ(qv::read_u16(rdram(), kIcon + WindowOption::kFlags), 0x480);
        EXPECT_EQ(message(), 2u);
    }
}

// A better run is ranked by its time and credited to the vehicle it was
// started in; a level of kind 0x80 records vehicle type 0.
TEST_F(ResultTallyTest, ABetterRunIsRankedAndCreditedToItsStartVehicle) {
    kind(0x20);
    gSelectedVehicleType.set(rdram(), 5);
    before(500, 1, 2);
    run(150, 1, 2);
    points(100);
    EXPECT_EQ(tally(1, 1), 3u);
    EXPECT_EQ(run_time(), 150u);
    EXPECT_EQ(run_vehicle(), 5);
    EXPECT_EQ(slot_vehicle(), 5);
    EXPECT_EQ(entry(5), 150);
    EXPECT_EQ(slot_rank(), 3);
    EXPECT_EQ(points_now(), 102);
    EXPECT_EQ(qv::read_u16(rdram(), kIcon + WindowOption::kFlags), 0x584);
    EXPECT_EQ(qv::read_u8(rdram(), kIcon + WindowOption::kImage), 39);
    EXPECT_EQ(message(), 0u);

    kind(0x80);
    before(500, 1, 2);
    run(150, 1, 2);
    tally(1, 1);
    EXPECT_EQ(run_vehicle(), 0);
    EXPECT_EQ(slot_vehicle(), 5) << "kind 0x80 keeps the slot's vehicle type";
    EXPECT_EQ(entry(0), 150);
}

// The message: 3 when the slot in use is not the confirmed one, else 1 for a
// first run or a result state requested, else 0 for a better run, 2 for one
// not better. The icon blinks for a better run that is not a first one, and
// is a reveal target as well when committed.
TEST_F(ResultTallyTest, TheMessageAndTheIconFlagsFollowTheRun) {
    kind(0);
    struct Case {
        uint32_t time;
        uint32_t commit;
        uint8_t play_slot;
        uint8_t first_run;
        GameState pending;
        uint32_t message;
        uint16_t flags;
    };
    const Case cases[] = {
        {400, 1, kSlot, 0, {}, 0, 0x584},         {400, 0, kSlot, 0, {}, 0, 0x484},
        {500, 1, kSlot, 0, {}, 2, 0x480},         {600, 1, kSlot, 0, {}, 2, 0x480},
        {400, 1, kSlot, 1, {}, 1, 0x480},         {400, 1, kSlot, 0, state_lo(0x80), 1, 0x584},
        {400, 1, 0, 1, state_lo(0x80), 3, 0x480}, {600, 0, 4, 0, {}, 3, 0x480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " commit " << c.commit << " slot " << int{c.play_slot});
        before(500, 1);
        run(c.time, 1);
        gPlaySlot.set(rdram(), c.play_slot);
        gByte_803643D5.set(rdram(), c.first_run);
        gGameStatePending.set(rdram(), c.pending);
        tally(1, c.commit);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(qv::read_u16(rdram(), kIcon + WindowOption::kFlags), c.flags);
    }
    // Not finished: no icon, no message; the time text still.
    qv::write_u16(rdram(), kIcon + WindowOption::kFlags, 0x1234);
    qv::write_u32(rdram(), kMessage + WindowOption::kText, 0);
    before(500, 1);
    run(400, 1);
    tally(0, 0);
    EXPECT_EQ(qv::read_u16(rdram(), kIcon + WindowOption::kFlags), 0x1234);
    EXPECT_EQ(qv::read_u32(rdram(), kMessage + WindowOption::kText), 0u);
    EXPECT_EQ(guest_string(kTimeText), "T 00:50.0");
}

// The ghost's best run is offered only in the result state (0, 0x8000000)
// for a finished level of kind 2, with the run's time in 1/600 s.
TEST_F(ResultTallyTest, TheGhostIsOfferedOnlyForKind2InTheResultState) {
    struct Case {
        uint8_t kind;
        GameState pending;
        uint32_t finished;
        bool offered;
    };
    const Case cases[] = {
        {2, state_lo(0x8000000), 1, true}, {2, state_lo(0x8000000), 0, false}, {0, state_lo(0x8000000), 1, false},
        {2, state_lo(0x80), 1, false},     {2, {1, 0x8000000}, 1, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        kind(c.kind);
        gGameStatePending.set(rdram(), c.pending);
        before(500, 1);
        run(456, 1);
        tally(c.finished, 0);
        EXPECT_EQ(calls.lines_of("func_80295A20"), c.offered
                                                       ? std::vector<std::string>{call_line("func_80295A20", {456 * 6})}
                                                       : std::vector<std::string>{});
    }
}

}  // namespace
