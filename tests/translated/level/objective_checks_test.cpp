#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kObjectiveMission = 0x802E8F94 + 20 * 68;
constexpr uint32_t kObjectiveUnpausedClock = 0x803156C0;
constexpr uint32_t kObjectiveMusicPlayer = 0x80410000;

// One level's mission record and tally; the recount writes the counts the
// test sets, the formats have the game's number of conversions.
class ObjectiveChecksTest : public qv::test::GuestTest {
protected:
    ObjectiveChecksTest() {
        gCurrentLevel.set(rdram(), 20);
        gLevelMission.set(rdram(), kObjectiveMission);
        seed_string(0x8030934C, "%d/%d");
        seed_string(0x80309354, "%d/%d");
        seed_string(0x8030935C, "%d/%d");
        seed_string(0x80309364, "%d/%d");
        seed_string(0x8030936C, "%d/%d");
        seed_string(0x80309374, "$%d");
        seed_string(0x803093A4, "LAST LAP");
        seed_string(0x803093B0, "%d LAPS");
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
        calls.on("func_802C1DD0", 1).effect([this](uint8_t* r, GuestCpuContext*) {
            qv::write_u8(r, Tally::kCurrent + Tally::kBuildingsDestroyed, destroyed);
            gBuildingsTotal.set(r, total);
        });
        calls.on({{"func_802C1B1C"}, {"func_8027EED8", 3}, {"func_8026AF6C", 1}, {"alCSPGetTempo", 1}, {"alCSPSetTempo", 2}});
    }

    void target(uint32_t value) { qv::write_u32(rdram(), kObjectiveMission + LevelMission::kTarget, value); }
    // The player at (x, y, z) in the mission record's units.
    void place(int32_t x, int32_t y, int32_t z) {
        for (uint32_t axis = 0; axis < 3; ++axis) qv::write_s32(rdram(), gPlayerPos.at(axis), 32 * (axis == 0 ? x : axis == 1 ? y : z));
    }
    std::string status() { return guest_string(gStatusText.address); }

    CallRecorder calls;
    uint8_t destroyed = 0;
    uint8_t total = 0;
};

TEST_F(ObjectiveChecksTest, RdusMeetTheTargetAndShowBothCounts) {
    struct Case {
        uint16_t found;
        bool met;
    };
    target(5);
    for (const Case c : {Case{3, false}, Case{5, true}, Case{6, true}}) {
        SCOPED_TRACE(c.found);
        calls.clear();
        gCompleteRequest.set(rdram(), 0);
        qv::write_u16(rdram(), Tally::kCurrent + Tally::kRdusFound, c.found);
        func_80262FD0(rdram(), ctx());
        EXPECT_EQ(gCompleteRequest.get(rdram()), c.met ? 1 : 0);
        EXPECT_TRUE(same_calls(calls.lines(), {qv::test::call_line("sprintf", {gStatusText.address, 0x8030934C, c.found, 5})}));
        EXPECT_EQ(status(), std::to_string(c.found) + "/5");
    }
}

TEST_F(ObjectiveChecksTest, MoneyShowsWhatIsMissingNeverBelowZero) {
    struct Case {
        uint32_t money;
        bool met;
        const char* text;
    };
    target(8000);
    for (const Case c : {Case{5000, false, "$3000"}, Case{8000, true, "$0"}, Case{9500, true, "$0"}}) {
        SCOPED_TRACE(c.money);
        calls.clear();
        gCompleteRequest.set(rdram(), 0);
        qv::write_u32(rdram(), Tally::kCurrent + Tally::kMoney, c.money);
        func_80263358(rdram(), ctx());
        EXPECT_EQ(gCompleteRequest.get(rdram()), c.met ? 1 : 0);
        EXPECT_EQ(calls.lines().front(), "func_802C1DD0(0)");
        EXPECT_EQ(status(), c.text);
    }
}

// Buildings of kind 4: the recount of all buildings, destroyed against the
// target, the text destroyed of total.
TEST_F(ObjectiveChecksTest, BuildingsCountAllBuildings) {
    target(4);
    total = 9;
    place(0, 10, 0);
    for (const uint8_t d : {3, 4}) {
        calls.clear();
        destroyed = d;
        gCompleteRequest.set(rdram(), 0);
        func_8026303C(rdram(), ctx());
        EXPECT_EQ(gCompleteRequest.get(rdram()), d >= 4 ? 1 : 0);
        EXPECT_TRUE(same_calls(calls.lines(), {"func_802C1DD0(0)", qv::test::call_line("sprintf", {gStatusText.address, 0x80309354, d, 9})}));
        EXPECT_EQ(gFailRequest.get(rdram()), 0);
    }
}

// Target buildings: kind 32 by the destroyed targets; kind 128 by the world's
// success flag, and on level 50 by the destroyed targets too, each with its text.
TEST_F(ObjectiveChecksTest, TargetKindsAndLevel50) {
    struct Case {
        uint32_t kind;
        int32_t level;
        uint8_t destroyed;
        uint8_t success;
        bool met;
        Lines text;
    };
    const std::string recount = "func_802C1DD0(1)";
    const Case cases[] = {
        {32, 20, 3, 0, true, {recount, "sprintf(0x80367B60, 0x8030935C, 3, 3)"}},
        {32, 20, 2, 1, false, {recount, "sprintf(0x80367B60, 0x8030935C, 2, 3)"}},
        {128, 50, 3, 0, true, {recount, "sprintf(0x80367B60, 0x80309364, 3, 3)"}},
        {128, 50, 2, 0, false, {recount, "sprintf(0x80367B60, 0x80309364, 2, 3)"}},
        {128, 50, 2, 1, true, {recount, "sprintf(0x80367B60, 0x80309364, 2, 3)"}},
        {128, 20, 3, 0, false, {recount, "func_802C1B1C()", "sprintf(0x80367B60, 0x8030936C, 5, 3)"}},
        {128, 20, 0, 1, true, {recount, "func_802C1B1C()", "sprintf(0x80367B60, 0x8030936C, 5, 3)"}},
    };
    calls.on("func_802C1B1C").returns(0x105);  // only its low byte is shown
    total = 3;
    place(0, 10, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.level << " " << int{c.destroyed} << " " << int{c.success});
        calls.clear();
        gLevelKind.set(rdram(), c.kind);
        gCurrentLevel.set(rdram(), c.level);
        destroyed = c.destroyed;
        gByte_803F7806.set(rdram(), c.success);
        gCompleteRequest.set(rdram(), 0);
        func_80263140(rdram(), ctx());
        EXPECT_EQ(gCompleteRequest.get(rdram()), c.met ? 1 : 0);
        EXPECT_TRUE(same_calls(calls.lines(), c.text));
    }
}

// The floor is the terrain module's height where it runs, else the mission
// record's; a player below it fails, and a met objective in the same frame
// raises both triggers (the game core prefers the objective).
TEST_F(ObjectiveChecksTest, FallCheckWithAndWithoutTheTerrainModule) {
    struct Case {
        bool terrain;
        int32_t y;
        bool fails;
    };
    qv::write_s16(rdram(), kObjectiveMission + LevelMission::kFloor, -10);
    calls.on("func_8027EED8").effect([](uint8_t* r, GuestCpuContext* c) { qv::write_s16(r, c->u32(qv::reg::a2), 5); });
    target(1);
    destroyed = 1;
    for (const Case c : {Case{false, -11, true}, Case{false, -10, false}, Case{true, 4, true}, Case{true, 5, false},
                         Case{true, -11, true}}) {
        SCOPED_TRACE(testing::Message() << c.terrain << " " << c.y);
        calls.clear();
        qv::write_u8(rdram(), 0x8036DCD4, c.terrain ? 1 : 0);
        gFailRequest.set(rdram(), 0);
        gCompleteRequest.set(rdram(), 0);
        place(100, c.y, -40);
        func_8026303C(rdram(), ctx());
        EXPECT_EQ(gFailRequest.get(rdram()), c.fails ? 1 : 0);
        EXPECT_EQ(gCompleteRequest.get(rdram()), 1);
        const Lines lines = calls.lines();
        ASSERT_EQ(lines.size(), c.terrain ? 3u : 2u);
        if (c.terrain) {
            EXPECT_EQ(lines[1], "func_8027EED8(0x64, 0xFFFFFFD8, 0x807EFFF8)");  // x and z in record units
        }
    }
}

TEST_F(ObjectiveChecksTest, StartAreaIsHalfOpen) {
    struct Case {
        int32_t x, z;
        uint32_t inside;
    };
    for (const Case c : {Case{10, 20, 1}, Case{29, 39, 1}, Case{30, 20, 0}, Case{9, 20, 0}, Case{10, 40, 0}, Case{10, 19, 0},
                         Case{0x10000 + 15, 25, 1}}) {  // the coordinates are s16
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
        qv::call_guest(rdram(), ctx(), func_8026394C, c.x, c.z, 10, 20, 30, 40);
        EXPECT_EQ(qv::result_u32(ctx()), c.inside);
    }
}

// A course of (0, 0)..(100, 100) driven through quadrants 0, 1, 3, 2 with the
// start area in quadrant 0.
class LapModeTest : public ObjectiveChecksTest {
protected:
    LapModeTest() {
        gLevelKind.set(rdram(), 2);
        seed_halves(kObjectiveMission + LevelMission::kCourseX0, {0, 0, 100, 100, 10, 10, 30, 30});
        seed_bytes(kObjectiveMission + LevelMission::kQuadrants, {0, 1, 3, 2});
        target(3);
        gMusicPlayer.set(rdram(), kObjectiveMusicPlayer);
        calls.on("alCSPGetTempo").returns(500000);
        qv::write_f64(rdram(), 0x80309588, 1.25);
        gLevelStartTick.set(rdram(), 100);
    }

    // One frame with the player at (x, z), `tenths` of play after its start.
    void at(int32_t x, int32_t z, uint32_t tenths) {
        place(x, 0, z);
        qv::write_u32(rdram(), kObjectiveUnpausedClock, 100 + 6 * tenths);
        func_802633E0(rdram(), ctx());
    }
    // Quadrants 1, 3 and 2, then the start area, the last at `end`.
    void lap(uint32_t end) {
        at(70, 20, end - 3);
        at(70, 70, end - 2);
        at(20, 70, end - 1);
        at(20, 20, end);
    }
};

TEST_F(LapModeTest, WrongOrderAndShortLapsNeverEnd) {
    at(50, 50, 10);
    EXPECT_EQ(gLap.get(rdram()), 0);  // not in the start area yet
    at(20, 20, 20);
    EXPECT_EQ(gLap.get(rdram()), 1);
    EXPECT_EQ(gBestLap.get(rdram()), 1);
    EXPECT_EQ(gBestLapTime.get(rdram()), 0xFFFF);
    at(20, 70, 21);  // 0 -> 2 -> 3 -> 1 -> 0: the reverse order
    at(70, 70, 22);
    at(70, 20, 23);
    at(20, 20, 24);
    EXPECT_EQ(gLapCheckpoints.get(rdram()), 0);
    EXPECT_EQ(gLap.get(rdram()), 1);
    at(70, 20, 25);  // 0 -> 1 -> 3, then straight back to the start area
    at(70, 70, 26);
    at(20, 20, 27);
    EXPECT_EQ(gLapCheckpoints.get(rdram()), 2);
    EXPECT_EQ(gLap.get(rdram()), 1);
    EXPECT_EQ(gQuadrant.get(rdram()), 0);
    EXPECT_EQ(gPrevQuadrant.get(rdram()), 0);
    EXPECT_TRUE(calls.lines().empty());
}

// A target of 3: laps 1 and 2 show the laps left and speed the music up, lap
// 3 meets the objective. Lap times count from the start of play, so the first
// includes the time before the start area was reached.
TEST_F(LapModeTest, ThreeLapsMeetTheTarget) {
    at(20, 20, 100);  // the start area is reached 10 s into play
    lap(500);
    EXPECT_EQ(gLap.get(rdram()), 2);
    EXPECT_EQ(qv::read_u16(rdram(), gLapTimes.at(0)), 500);
    EXPECT_EQ(gLapCheckpoints.get(rdram()), 0);
    EXPECT_EQ(guest_string(gLapMessageText.address), "2 LAPS");
    EXPECT_EQ(guest_words(0x802F5BE4, 2), (std::vector<uint32_t>{0x80367D10, 0x80367D28}));
    lap(700);
    EXPECT_EQ(guest_string(gLapMessageText.address), "LAST LAP");
    EXPECT_EQ(gBestLap.get(rdram()), 2);
    EXPECT_EQ(gBestLapTime.get(rdram()), 200);
    EXPECT_EQ(gCompleteRequest.get(rdram()), 0);
    lap(1000);
    EXPECT_EQ(gCompleteRequest.get(rdram()), 1);
    EXPECT_EQ(gLap.get(rdram()), 4);
    EXPECT_EQ(guest_words(gLapTimes.address, 2), (std::vector<uint32_t>{500u << 16 | 200u, 300u << 16}));
    EXPECT_EQ(gBestLap.get(rdram()), 2);
    const std::string tempo = "alCSPSetTempo(0x80410000, 0x98968)";  // 500000 x 1.25
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AF6C(0x8008)", "sprintf(0x80367D10, 0x803093B0, 2)",
                                           "alCSPGetTempo(0x80410000)", tempo, "func_8026AF6C(0x8008)",
                                           "sprintf(0x80367D10, 0x803093A4)", "alCSPGetTempo(0x80410000)", tempo}));
    EXPECT_EQ(guest_string(gStatusText.at(0)), "00:50.0");
    EXPECT_EQ(guest_string(gStatusText.at(20)), "00:20.0");
    EXPECT_EQ(guest_string(gStatusText.at(40)), "00:30.0");
}

TEST_F(LapModeTest, PausedLapEndOpensNoWindow) {
    at(20, 20, 10);
    gPaused.set(rdram(), 1);
    lap(300);
    EXPECT_EQ(gLap.get(rdram()), 2);
    EXPECT_EQ(calls.lines().front(), "sprintf(0x80367D10, 0x803093B0, 2)");
}

using LapModeDeathTest = LapModeTest;

TEST_F(LapModeDeathTest, LapTargetAboveFourEndsTheProgram) {
    target(5);
    EXPECT_EXIT(at(20, 20, 10), testing::ExitedWithCode(71), qv::test::fatal_line("lap_target", kObjectiveMission));
}

TEST_F(LapModeDeathTest, CourseNarrowerThanTwoBreaks) {
    at(20, 20, 10);
    qv::write_u16(rdram(), kObjectiveMission + LevelMission::kCourseX1, 1);
    EXPECT_EXIT(at(20, 20, 11), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x802633E0));
}

}  // namespace
