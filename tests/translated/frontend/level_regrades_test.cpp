#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/scripted_save_thread.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::ScriptedSaveThread;

constexpr uint32_t kSlot = 1;
constexpr uint32_t kIcons = 0x8020D51C, kCountTexts = 0x8020D4B8, kCountBuffers = 0x80215480;

uint32_t icon(uint32_t j) { return kIcons + 28 * j; }

// Slot 1, its levels all of kind 1 with the rank thresholds 10, 20, 30, 40
// (ranks 4, 3, 2, 1); gTimeSlotTable maps type t to entry t + 1. A scripted
// read of a level's times record (request 8) fills the slot's record with 60
// (rank 5) but for the entry of `scored_type`, which gets the level's score.
class RegradeTest : public qv::test::GuestTest {
protected:
    RegradeTest() {
        gSaveSlot.set(rdram(), kSlot);
        gCurrentLevel.set(rdram(), 33);
        for (uint32_t t = 0; t < 16; ++t)
            qv::write_u8(rdram(), gTimeSlotTable.at(t), static_cast<uint8_t>((t + 1) % 16));
        for (uint32_t l = 0; l < 60; ++l) {
            seed_halves(LevelInfoRecord::at(static_cast<int32_t>(l)) + LevelInfoRecord::kRankScores, {10, 20, 30, 40});
            kind(l, 1);
        }
        seed_string(0x8020EC64, "%d");
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
        calls.on("func_8029A7E4").arguments([](const uint8_t* ram, const GuestCpuContext* c) {
            return 1 + qv::test::format_conversions(ram, c->u32(qv::reg::a0));
        });
        for (const uint32_t format : {0x8020EBDCu, 0x8020EC74u}) seed_string(format, "%s%s%d");
        seed_string(0x8020EC2C, "%d%d");
        seed_string(0x8020EC44, "%d%d%d%d%d");
        for (const uint32_t format : {0x8020EC58u, 0x8020ECC4u}) seed_string(format, "%d");
        save.on_request([this](uint8_t* ram, uint32_t word) {
            const auto found = scores.find(word >> 8 & 0xFF);
            if ((word & 0xFF) != 8 || found == scores.end()) return;
            for (uint32_t e = 0; e < 16; ++e) qv::write_u16(ram, LevelTimes::at(kSlot) + 2 * e, 60);
            qv::write_u16(ram, LevelTimes::at(kSlot) + 2 * ((scored_type + 1) % 16), found->second);
        });
        for (uint32_t j = 0; j < 7; ++j) {
            seed_halves(icon(j), {0x0501, 99});
            qv::write_u8(rdram(), icon(j) + 20, 9);
        }
    }
    void kind(uint32_t level, uint8_t k) {
        qv::write_u8(rdram(), LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind, k);
    }
    static uint32_t record() { return SaveSlotRecord::at(kSlot); }
    void stage(uint8_t s) { qv::write_u8(rdram(), record() + SaveSlotRecord::kStoryStep, s); }
    void rank(uint32_t level, uint8_t r) { qv::write_u8(rdram(), record() + SaveSlotRecord::kLevelGrade + level, r); }
    uint8_t rank_of(uint32_t level) { return qv::read_u8(rdram(), record() + SaveSlotRecord::kLevelGrade + level); }
    void points(uint16_t p) { qv::write_u16(rdram(), record() + SaveSlotRecord::kProgressPoints, p); }
    uint16_t points_now() { return qv::read_u16(rdram(), record() + SaveSlotRecord::kProgressPoints); }
    uint8_t awards() { return qv::read_u8(rdram(), record() + SaveSlotRecord::kRank); }
    void counters(std::initializer_list<uint8_t> c) { seed_bytes(0x8020849C, c); }
    void pending(uint8_t level_plus_one) { qv::write_u8(rdram(), gByte_8039C53C.at(kSlot), level_plus_one); }
    // A finished level with its score as the save device holds it.
    void finished(uint32_t level, uint16_t score) {
        rank(level, 5);
        scores[level] = score;
    }
    void fill_times(uint16_t value) {
        for (uint32_t e = 0; e < 16; ++e) qv::write_u16(rdram(), LevelTimes::at(kSlot) + 2 * e, value);
    }
    std::vector<uint16_t> times() {
        std::vector<uint16_t> t;
        for (uint32_t e = 0; e < 16; ++e) t.push_back(qv::read_u16(rdram(), LevelTimes::at(kSlot) + 2 * e));
        return t;
    }
    std::vector<uint32_t> reads() {
        std::vector<uint32_t> levels;
        for (const uint32_t word : save.requests()) {
            EXPECT_EQ(word & 0xFFFF00FF, 0x01010008u) << "a read for slot 1 with the reply flag";
            levels.push_back(word >> 8 & 0xFF);
        }
        return levels;
    }
    std::string count_text(uint32_t j) { return guest_string(qv::read_u32(rdram(), kCountTexts + 28 * j)); }
    uint16_t icon_flags(uint32_t j) { return qv::read_u16(rdram(), icon(j)); }
    int16_t icon_x(uint32_t j) { return qv::read_s16(rdram(), icon(j) + 2); }
    uint8_t icon_image(uint32_t j) { return qv::read_u8(rdram(), icon(j) + 20); }

    CallRecorder calls;
    ScriptedSaveThread save{&calls};
    std::map<uint32_t, uint16_t> scores;
    uint32_t scored_type = 0;
};

// The first regrade ranks every finished level of kind 1 from its type-0
// score (rank 4 is not reachable at stage 9), the pending level from its
// times as they are in memory; ranks 1..3 pay c[1] + 2c[2] + 3c[3] points with
// the counters starting from the game data; two awards are shown centred.
TEST_F(RegradeTest, TheFirstRegradePaysPointsAndLaysOutTheAwards) {
    stage(9);
    points(10);
    counters({1, 0, 2, 0, 0});
    finished(2, 35);   // rank 1
    finished(4, 25);   // rank 2
    finished(6, 15);   // rank 3
    finished(8, 5);    // rank 3 below stage 12
    finished(16, 50);  // rank 5
    finished(38, 5);   // never regraded
    finished(10, 5);
    kind(10, 2);  // not kind 1
    rank(12, 0);
    scores[12] = 5;
    rank(14, 6);
    scores[14] = 5;
    rank(20, 5);  // the pending level: its times in memory hold 12
    pending(21);
    fill_times(12);

    qv::call_guest(rdram(), ctx(), func_801ECF5C);

    EXPECT_EQ(reads(), (std::vector<uint32_t>{2, 4, 6, 8, 16}));
    const std::map<uint32_t, uint8_t> ranks{{2, 1},  {4, 2},  {6, 3},  {8, 3},  {16, 5},
                                            {38, 5}, {10, 5}, {12, 0}, {14, 6}, {20, 3}};
    for (const auto& [level, r] : ranks) EXPECT_EQ(rank_of(level), r) << "level " << level;
    // c[1] = 1 + 1, c[2] = 1, c[3] = 2 + 3: 10 + 2 + 2 + 15 = 29, two 12-point steps crossed.
    EXPECT_EQ(points_now(), 29);
    EXPECT_EQ(awards(), 2);
    EXPECT_EQ(times(), std::vector<uint16_t>(16, 12)) << "the pending level's times are kept";
    EXPECT_EQ(gCurrentLevel.get(rdram()), 0);
    const int16_t xs[] = {168, 200};
    for (uint32_t j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(icon_flags(j), j < 2 ? 0x0501 : 0x0401);
        EXPECT_EQ(icon_image(j), j < 2 ? 51 : 0);
        EXPECT_EQ(icon_x(j), j < 2 ? xs[j] : 99);
    }
    EXPECT_EQ(count_text(0), "5");
    EXPECT_EQ(count_text(1), "1");
    EXPECT_EQ(count_text(2), "2");
    EXPECT_EQ(qv::read_u32(rdram(), kCountTexts), kCountBuffers);
    EXPECT_EQ(qv::read_u32(rdram(), kCountTexts + 56), kCountBuffers + 32);
    EXPECT_EQ(
        calls.lines_of("func_8029A7E4"),
        (std::vector<std::string>{"func_8029A7E4(0x8020EC2C, 2, 0x23)", "func_8029A7E4(0x8020EC2C, 4, 0x19)",
                                  "func_8029A7E4(0x8020EC2C, 6, 0xF)", "func_8029A7E4(0x8020EC2C, 8, 5)",
                                  "func_8029A7E4(0x8020EC2C, 0x10, 0x32)", "func_8029A7E4(0x8020EC2C, 0x14, 0xC)",
                                  "func_8029A7E4(0x8020EC44, 0xF, 2, 2, 0xA, 0xA)", "func_8029A7E4(0x8020EC58, 2)"}));
}

// A read that fails leaves its level's rank and the counters alone: without
// that, level 4 would be ranked from the scores level 2 left in the record.
TEST_F(RegradeTest, AFailedReadLeavesTheLevelAlone) {
    stage(9);
    finished(2, 35);
    rank(4, 5);  // its read fails and brings nothing
    finished(6, 15);
    save.replies({0, 9, 0});
    testing::internal::CaptureStderr();
    qv::call_guest(rdram(), ctx(), func_801ECF5C);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reads(), (std::vector<uint32_t>{2, 4, 6}));
    EXPECT_EQ(rank_of(4), 5);
    EXPECT_EQ(points_now(), 4) << "ranks 1 and 3 only";
    EXPECT_EQ(count_text(1), "0");
    EXPECT_NE(err.find("{\"event\":\"regrade_read_failed\",\"level\":4,\"reply\":9}"), std::string::npos) << err;
}

// With no pending level the check is printed and the regrade goes on; with
// no award all six icons are hidden.
TEST_F(RegradeTest, NoAwardHidesAllSixIcons) {
    stage(9);
    points(11);
    counters({0, 0, 0, 0, 0});
    qv::call_guest(rdram(), ctx(), func_801ECF5C);
    EXPECT_EQ(calls.lines_of("func_8029A7E4").front(), "func_8029A7E4(0x8020EBDC, 0x8020EC08, 0x8020EC20, 0x568)");
    EXPECT_EQ(points_now(), 11);
    EXPECT_EQ(awards(), 0);
    for (uint32_t j = 0; j < 6; ++j) {
        EXPECT_EQ(icon_flags(j), 0x0401) << j;
        EXPECT_EQ(icon_image(j), 0) << j;
    }
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(count_text(j), "0");
}

// A gain of seven awards grows the award byte by seven but marks only the
// six icons of the row, centred; the option after them is not touched.
TEST_F(RegradeTest, MoreThanSixAwardsMarkOnlyTheSixIcons) {
    stage(9);
    qv::write_u8(rdram(), record() + SaveSlotRecord::kRank, 3);
    counters({0, 0, 28, 0, 0});  // 84 points
    pending(1);
    rank(0, 5);
    fill_times(5);
    qv::call_guest(rdram(), ctx(), func_801ECF5C);
    EXPECT_EQ(points_now(), 84 + 3);
    EXPECT_EQ(awards(), 3 + 7);
    for (uint32_t j = 0; j < 6; ++j) {
        EXPECT_EQ(icon_flags(j), 0x0501) << j;
        EXPECT_EQ(icon_x(j), 104 + 32 * static_cast<int32_t>(j)) << j;
        EXPECT_EQ(icon_image(j), 51) << j;
    }
    EXPECT_EQ(icon_flags(6), 0x0501);
    EXPECT_EQ(icon_x(6), 99);
    EXPECT_EQ(icon_image(6), 9);
}

// The second regrade ranks one stage ahead from the score of each level's
// recorded vehicle, whatever the level's kind; each rank 4 pays one point at
// once; icons and count texts stay.
TEST_F(RegradeTest, TheSecondRegradePaysOnePointPerRank4) {
    stage(11);
    points(22);
    scored_type = 3;
    for (const uint32_t level : {2u, 4u, 6u, 47u}) {
        qv::write_u8(rdram(), record() + SaveSlotRecord::kRecordVehicle + level, 3);
    }
    finished(2, 5);
    finished(4, 10);
    kind(4, 2);
    finished(6, 25);
    finished(47, 5);
    pending(0);
    qv::write_u32(rdram(), kCountTexts, 0x80300000);
    qv::call_guest(rdram(), ctx(), func_801ED4B8);
    EXPECT_EQ(reads(), (std::vector<uint32_t>{2, 4, 6}));
    EXPECT_EQ(rank_of(2), 4);
    EXPECT_EQ(rank_of(4), 4);
    EXPECT_EQ(rank_of(6), 2);
    EXPECT_EQ(rank_of(47), 5);
    EXPECT_EQ(points_now(), 24);
    EXPECT_EQ(awards(), 1);
    EXPECT_EQ(gCurrentLevel.get(rdram()), 0);
    EXPECT_EQ(icon_flags(0), 0x0501);
    EXPECT_EQ(icon_image(0), 9);
    EXPECT_EQ(qv::read_u32(rdram(), kCountTexts), 0x80300000u);
    const auto prints = calls.lines_of("func_8029A7E4");
    ASSERT_EQ(prints.size(), 5u);
    EXPECT_EQ(prints.front(), "func_8029A7E4(0x8020EC74, 0x8020ECA0, 0x8020ECB8, 0x5C0)");
    EXPECT_EQ(prints.back(), "func_8029A7E4(0x8020ECC4, 1)");
}

}  // namespace
