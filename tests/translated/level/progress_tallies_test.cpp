#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr int32_t kProgressLevel = 12;
constexpr uint32_t kProgressSlot = 2;
constexpr uint32_t kProgressRecord = 0x80364AF0 + kProgressSlot * 256;
constexpr uint32_t kProgressMission = 0x802E8F94 + kProgressLevel * 68;
constexpr uint32_t kProgressSfxBank = 0x80412000;

// Slot 2 and level 12; the result formats print the counts the way the
// game's do, the recount and the time text are fakes.
class ProgressTalliesTest : public qv::test::GuestTest {
protected:
    ProgressTalliesTest() {
        gCurrentLevel.set(rdram(), kProgressLevel);
        gSaveSlot.set(rdram(), kProgressSlot);
        gPlaySlot.set(rdram(), kProgressSlot);
        gSfxBank.set(rdram(), kProgressSfxBank);
        seed_string(0x8030C8B0, "B %d %d%c");
        seed_string(0x8030C8C0, "$%d");
        seed_string(0x8030C8C8, "T %d %d%c");
        seed_string(0x8030C8D8, "R %d %d%c");
        seed_string(0x8030C8E8, "%s");
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
        calls.on("func_80264A34", 3).effect([](uint8_t* r, GuestCpuContext* c) {
            qv::write_u8(r, c->u32(qv::reg::a0), 'T');
            qv::write_u8(r, c->u32(qv::reg::a0) + 1, 0);
        });
        calls.on({{"func_802C1DD0", 1}, {"func_80255DC8"}, {"osRecvMesg", 3}, {"func_80256A34", 1}, {"func_802C4E58", 2},
                  {"func_802C4BF0", 1}, {"func_80264C20", 1}, {"func_802CF5B0"}, {"func_80275270", 3}, {"func_8026AD30", 1},
                  {"func_8026AF6C", 1}, {"func_80260650", 3}, {"func_8028604C", 1}});
        calls.on("func_80285A78", 2).real();
    }

    void grade(uint8_t value) { qv::write_u8(rdram(), kProgressRecord + SaveSlotRecord::kLevelGrade + kProgressLevel, value); }
    void kind(uint8_t value) { qv::write_u8(rdram(), kProgressMission + LevelMission::kKind, value); }
    void counts(uint8_t destroyed, uint8_t targets, uint16_t rdus) {
        qv::write_u8(rdram(), Tally::kCurrent + Tally::kBuildingsDestroyed, destroyed);
        qv::write_u8(rdram(), Tally::kCurrent + Tally::kTargets, targets);
        qv::write_u16(rdram(), Tally::kCurrent + Tally::kRdusFound, rdus);
    }
    void totals(uint8_t buildings, uint8_t targets, uint16_t rdus) {
        gBuildingsTotal.set(rdram(), buildings);
        gTargetsTotal.set(rdram(), targets);
        gRduTotal.set(rdram(), rdus);
    }
    uint32_t result_text() {
        func_802852EC(rdram(), ctx());
        return qv::result_u32(ctx());
    }
    uint16_t pause_item(uint32_t item) {
        return qv::read_u16(rdram(), WindowOption::at(WindowOption::kMainTable, item));
    }
    uint16_t front_item(uint32_t item) { return qv::read_u16(rdram(), WindowOption::at(WindowOption::kFrontEndTable, item)); }

    CallRecorder calls;
};

TEST_F(ProgressTalliesTest, InitTakesTheRecordVehicleTimeAndGradeFromTheSlot) {
    struct Case {
        uint8_t kind;
        uint8_t grade;
        uint32_t time;  // the class of vehicle 1 holds 111, of vehicle 4 holds 444
        uint8_t tally_grade;
        uint8_t done_before;
    };
    seed_bytes(0x802E8C44, {0, 3, 0, 0, 7});
    qv::write_u16(rdram(), 0x80364EF0 + kProgressSlot * 32 + 2 * 3, 111);
    qv::write_u16(rdram(), 0x80364EF0 + kProgressSlot * 32 + 2 * 7, 444);
    qv::write_u8(rdram(), kProgressRecord + SaveSlotRecord::kRecordVehicle + kProgressLevel, 4);
    for (const Case c : {Case{1, 3, 111, 3, 1}, Case{2, 5, 444, 5, 1}, Case{2, 6, 444, 6, 0}, Case{4, 9, 444, 1, 0}, Case{2, 0, 444, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " grade " << int{c.grade});
        kind(c.kind);
        grade(c.grade);
        seed_bytes(gCategoryDone.address, {1, 1, 1, 1});
        func_80285190(rdram(), ctx());
        EXPECT_EQ(qv::read_u8(rdram(), Tally::kCurrent + Tally::kRecordVehicle), 4);
        EXPECT_EQ(qv::read_u32(rdram(), Tally::kCurrent + Tally::kTime), c.time);
        EXPECT_EQ(qv::read_u8(rdram(), Tally::kCurrent + Tally::kGrade), c.tally_grade);
        EXPECT_EQ(gLevelDoneBefore.get(rdram()), c.done_before);
        EXPECT_EQ(guest_bytes(gCategoryDone.address, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
}

TEST_F(ProgressTalliesTest, ResultLinesAndTheOverallPercentage) {
    struct Case {
        uint8_t destroyed, buildings, targets, targets_total;
        uint16_t rdus, rdus_total;
        uint8_t two_way;  // 0x802E8BF8
        uint32_t percent;
        const char* buildings_line;
    };
    for (const Case c : {Case{3, 7, 1, 2, 0, 0, 0, (42 + 50 + 100) / 3, "B 3 42%"},
                         Case{3, 7, 1, 2, 0, 0, 1, (42 + 100) / 2, "B 3 42%"},
                         Case{0, 0, 0, 0, 0, 0, 0, 100, "B 0 100%"},
                         Case{7, 7, 4, 4, 2, 4, 0, (100 + 100 + 50) / 3, "B 7 100%"}}) {
        SCOPED_TRACE(c.buildings_line);
        calls.clear();
        counts(c.destroyed, c.targets, c.rdus);
        totals(c.buildings, c.targets_total, c.rdus_total);
        gSaveToEeprom.set(rdram(), c.two_way);
        qv::write_u32(rdram(), Tally::kCurrent + Tally::kMoney, 1234);
        qv::write_u32(rdram(), Tally::kCurrent + Tally::kTime, 625);
        EXPECT_EQ(result_text(), c.percent);
        EXPECT_EQ(guest_string(0x8036B9A8), c.buildings_line);
        EXPECT_EQ(guest_string(0x8036B9C8), "$1234");
        EXPECT_EQ(guest_string(0x8036BA28), "T");
        const Lines recorded = calls.lines();
        ASSERT_EQ(recorded.size(), 6u);
        EXPECT_EQ(recorded[4].substr(0, 14), "func_80264A34(");
        EXPECT_TRUE(recorded[4].ends_with(", 0x271, 0)")) << recorded[4];
    }
    EXPECT_EQ(guest_string(0x8036B9E8), "T 4 100%");
    EXPECT_EQ(guest_string(0x8036BA08), "R 2 50%");
}

// Each compared line is highlighted only when its value rose since the
// start; the state words add 0x100 to the two tables' items.
TEST_F(ProgressTalliesTest, ResultItemFlagsHighlightWhatRose) {
    struct Case {
        uint32_t money;
        uint32_t state_lo;
        uint32_t pending_lo;
        uint16_t front, pause, time;
    };
    qv::write_u32(rdram(), Tally::kAtStart + Tally::kMoney, 5000);
    for (const Case c : {Case{5000, 0x2, 0, 0x480, 0x480, 0x480}, Case{5001, 0x2, 0, 0x484, 0x484, 0x480},
                         Case{5001, 0x8, 0x40, 0x584, 0x584 | 0x100, 0x580}, Case{4000, 0x8, 0x40, 0x480, 0x580, 0x580}}) {
        SCOPED_TRACE(c.money);
        seed_halves(WindowOption::at(WindowOption::kMainTable, 19), {0xFFFF});
        seed_halves(WindowOption::at(WindowOption::kFrontEndTable, 15), {0x0001});
        qv::write_u32(rdram(), Tally::kCurrent + Tally::kMoney, c.money);
        gGameState.set(rdram(), state_lo(c.state_lo));
        gGameStatePending.set(rdram(), state_lo(c.pending_lo));
        result_text();
        EXPECT_EQ(front_item(15), c.front);
        EXPECT_EQ(pause_item(19), c.pause);
        EXPECT_EQ(pause_item(22), c.time);
        EXPECT_EQ(front_item(14), 0x480);  // buildings: 0 of 0 did not rise
    }
}

TEST_F(ProgressTalliesTest, PickupBits) {
    const uint32_t byte = kProgressRecord + SaveSlotRecord::kPickups + kProgressLevel;
    for (uint32_t n = 0; n <= 9; ++n) {
        SCOPED_TRACE(n);
        qv::write_u8(rdram(), byte, 0);
        gSaveFlags.set(rdram(), 0x80);
        qv::set_guest_args(rdram(), ctx(), n);
        func_80285AB0(rdram(), ctx());
        EXPECT_EQ(gSaveFlags.get(rdram()), 0x82);
        EXPECT_EQ(qv::read_u8(rdram(), byte), n >= 1 && n <= 8 ? 1u << (n - 1) : 0u);
        for (uint32_t m : {n, n == 3 ? 2u : 3u}) {
            qv::set_guest_args(rdram(), ctx(), m);
            func_80285B10(rdram(), ctx());
            EXPECT_EQ(qv::result_u32(ctx()), m == n && n >= 1 && n <= 8 ? 1u : 0u) << m;
        }
    }
}

TEST_F(ProgressTalliesTest, CompletionQueryCountsGradesOneToFive) {
    for (uint8_t g = 0; g <= 9; ++g) {
        qv::write_u8(rdram(), kProgressRecord + SaveSlotRecord::kLevelGrade + 33, g);
        qv::set_guest_args(rdram(), ctx(), 33u);
        func_80286090(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), g >= 1 && g <= 5 ? 1u : 0u) << int{g};
    }
}

TEST_F(ProgressTalliesTest, RestartFlowWithAndWithoutTheSnapshot) {
    struct Case {
        const char* name;
        uint8_t kind, grade;
        bool markers;
        uint32_t state_lo;
        uint32_t restored;
        Lines golden;
    };
    const std::string copies[] = {"func_80285A78(0x8036EA70, 0x8036EA60)", "func_80285A78(0x8036EA70, 0x8036EA80)",
                                  "func_80285A78(0x8036EA70, 0x8036EA90)"};
    const Case cases[] = {
        {"played kind 1 with the markers", 1, 5, true, 0x4, 1,
         {"func_80255DC8()", "func_80256A34(0)", "func_802C4E58(0x8039C4B8, 4)", "func_802C4BF0(0x8039C4B8)", "func_802C1DD0(0)",
          "func_80264C20(0x8039C4B8)"}},
        {"grade 3 keeps its grade", 1, 3, true, 0x4, 1,
         {"func_80255DC8()", "func_80256A34(0)", "func_802C4E58(0x8039C4B8, 3)", "func_802C4BF0(0x8039C4B8)", "func_802C1DD0(0)",
          "func_80264C20(0x8039C4B8)"}},
        {"played kind 1 without the markers", 1, 2, false, 0x4, 0, {"func_80255DC8()", "func_80256A34(0x8039C4B8)"}},
        {"after a level-select save", 1, 2, false, 0x4000, 0,
         {"func_80255DC8()", "osRecvMesg(0x80219F50, 0, 1)", "func_80256A34(0x8039C4B8)"}},
        {"not played", 1, 6, true, 0x4, 0, {"func_80255DC8()", "func_80256A34(0)"}},
        {"another kind", 2, 5, true, 0x4, 0, {"func_80255DC8()", "func_80256A34(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        kind(c.kind);
        grade(c.grade);
        seed_words(CourseRecord::kInstance, {0, 0});
        if (c.markers) CourseRecord::write_snapshot_markers(rdram());
        gGameState.set(rdram(), state_lo(c.state_lo));
        gFrontEndLoaded.set(rdram(), 7);
        for (uint32_t i = 0; i < 16; ++i) qv::write_u8(rdram(), Tally::kCurrent + i, static_cast<uint8_t>(0xA0 + i));
        func_80285814(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), c.restored);
        Lines golden = c.golden;
        golden.insert(golden.end(), std::begin(copies), std::end(copies));
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gFrontEndLoaded.get(rdram()), 1);
        for (const uint32_t copy : {Tally::kAtStart, Tally::kCopyA, Tally::kCopyB}) {
            EXPECT_EQ(guest_bytes(copy, 16), guest_bytes(Tally::kCurrent, 16));
        }
    }
}

TEST_F(ProgressTalliesTest, PickupCreditOnlyOnAPlayedLevelOfTheStartSlot) {
    struct Case {
        const char* name;
        uint32_t state_lo;
        uint8_t grade, kind, play_slot;
        bool credited;
    };
    for (const Case c : {Case{"credited", 0x4, 2, 2, kProgressSlot, true}, Case{"state 0x100", 0x100, 5, 8, kProgressSlot, true},
                         Case{"other state", 0x8, 2, 2, kProgressSlot, false}, Case{"not played", 0x4, 6, 2, kProgressSlot, false},
                         Case{"kind 1", 0x4, 2, 1, kProgressSlot, false}, Case{"another slot", 0x4, 2, 2, 0, false}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        gGameState.set(rdram(), state_lo(c.state_lo));
        grade(c.grade);
        kind(c.kind);
        gPlaySlot.set(rdram(), c.play_slot);
        gPauseRequest.set(rdram(), 0);
        gPickupFinish.set(rdram(), 0);
        qv::write_u8(rdram(), gByte_8039C53C.at(kProgressSlot), 0);
        func_80285B68(rdram(), ctx());
        const Lines golden = c.credited ? Lines{"func_802CF5B0()", "func_80275270(0, 0x4000, 0x3FA00000)"} : Lines{};
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gPauseRequest.get(rdram()), c.credited ? 1 : 0);
        EXPECT_EQ(gPickupFinish.get(rdram()), c.credited ? 1 : 0);
        EXPECT_EQ(qv::read_u8(rdram(), gByte_8039C53C.at(kProgressSlot)), c.credited ? kProgressLevel + 1 : 0);
    }
    calls.clear();
    func_80285CA0(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026AD30(0x47)"}));
}

TEST_F(ProgressTalliesTest, AnnouncementsMarkDoneAndTheLastCompletedWins) {
    struct Case {
        const char* name;
        uint8_t destroyed, buildings, targets, targets_total;
        uint16_t rdus, rdus_total;
        uint32_t play_frames;
        uint32_t pending;  // what the pending-window query returns
        std::vector<uint8_t> done_before, done_after;
        Lines announced;  // after the recount
    };
    const Case cases[] = {
        {"nothing complete", 1, 5, 0, 3, 1, 4, 10, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        {"RDUs", 1, 5, 0, 3, 4, 4, 10, 0, {0, 0, 0, 0}, {1, 0, 0, 0}, {"func_8026B10C()", "func_8026AF6C(0x8039)"}},
        {"targets and buildings: buildings win", 5, 5, 3, 3, 1, 4, 10, 0, {0, 0, 0, 0}, {0, 1, 1, 0},
         {"func_8026B10C()", "func_8026AF6C(0x803B)"}},
        {"the last one completes all", 5, 5, 3, 3, 4, 4, 10, 0, {1, 1, 0, 0}, {1, 1, 1, 1},
         {"func_8026B10C()", "func_8026AF6C(0x803C)", "func_80260650(0x80412000, 0xC6, 0)"}},
        {"a pending request keeps the window, not the sound", 5, 5, 3, 3, 4, 4, 10, 0x8001, {1, 1, 1, 0}, {1, 1, 1, 1},
         {"func_8026B10C()", "func_80260650(0x80412000, 0xC6, 0)"}},
        {"a total of 0 at play frame 0 is marked but not announced", 0, 5, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, {1, 1, 0, 0}, {}},
        {"a total of 0 is announced after play began", 0, 5, 0, 0, 0, 4, 1, 0, {0, 0, 0, 0}, {0, 1, 0, 0},
         {"func_8026B10C()", "func_8026AF6C(0x803A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        calls.on("func_8026B10C").returns(c.pending);
        counts(c.destroyed, c.targets, c.rdus);
        totals(c.buildings, c.targets_total, c.rdus_total);
        gPlayFrames.set(rdram(), c.play_frames);
        seed_bytes(gCategoryDone.address, c.done_before);
        func_80285CC0(rdram(), ctx());
        EXPECT_EQ(guest_bytes(gCategoryDone.address, 4), c.done_after);
        Lines golden;
        if (c.done_before[2] == 0) golden.push_back("func_802C1DD0(0)");
        golden.insert(golden.end(), c.announced.begin(), c.announced.end());
        EXPECT_TRUE(same_calls(calls.lines(), golden));
    }
}

TEST_F(ProgressTalliesTest, PauseResultShowsThePlayedTimeAndOpensTheWindow) {
    gLevelStartTick.set(rdram(), 0);
    qv::write_u32(rdram(), Scheduler::kInstance + Scheduler::kUnpausedRetraces, 1000);
    calls.on("func_8028604C", 1).returns(166);
    qv::write_u32(rdram(), Tally::kCurrent + Tally::kTime, 40);
    uint32_t time_seen = 0;
    calls.on("func_80264A34", 3).effect([&](uint8_t*, GuestCpuContext* c) { time_seen = c->u32(qv::reg::a1); });
    seed_halves(WindowOption::at(WindowOption::kMainTable, 17), {0x0800});
    seed_halves(WindowOption::at(WindowOption::kMainTable, 23), {0x0003});
    seed_halves(WindowOption::at(WindowOption::kMainTable, 24), {0x0001});
    const uint32_t window6 = WindowRecord::at(6);
    qv::write_u32(rdram(), window6 + WindowRecord::kFlags, 0x1);
    qv::write_u16(rdram(), window6 + WindowRecord::kCloseSeconds, 9);
    qv::write_u32(rdram(), Tally::kCurrent + Tally::kMoney, 77);
    qv::set_guest_args(rdram(), ctx(), 400u);
    func_80285EF4(rdram(), ctx());
    EXPECT_EQ(time_seen, 206u);
    EXPECT_EQ(qv::read_u32(rdram(), Tally::kCurrent + Tally::kTime), 40u);
    EXPECT_EQ(qv::read_u32(rdram(), Tally::kAtStart + Tally::kMoney), 77u);
    EXPECT_EQ(pause_item(17), 0x0001);
    EXPECT_EQ(pause_item(23), 0x0802);
    EXPECT_EQ(pause_item(24), 0x0800);
    EXPECT_EQ(qv::read_u16(rdram(), window6 + WindowRecord::kCursor), 0x11);
    EXPECT_EQ(qv::read_u32(rdram(), window6 + WindowRecord::kFlags), 0x81u);
    EXPECT_EQ(qv::read_u16(rdram(), window6 + WindowRecord::kCloseSeconds), 0);
    EXPECT_EQ(gPauseRequest.get(rdram()), 1);
    const Lines recorded = calls.lines();
    ASSERT_GE(recorded.size(), 4u);
    EXPECT_EQ(recorded[0], "func_8028604C(0x258)");
    EXPECT_EQ(recorded[1], "func_802C1DD0(0)");
    EXPECT_EQ(recorded[recorded.size() - 2], "func_80285A78(0x8036EA70, 0x8036EA60)");
    EXPECT_EQ(recorded.back(), "func_8026AF6C(0x8006)");
}

}  // namespace
