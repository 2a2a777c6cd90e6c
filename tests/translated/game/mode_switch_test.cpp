#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_path_callees.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace game_mode_switch_test {

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr int32_t kLevel = 7;
constexpr uint32_t kList = 0x80319FA8;   // frame record 0's main display list
constexpr uint32_t kWindowHeap = 0x140;  // what the window system reset takes from the heap

int debug_print_arguments(const uint8_t*, const GuestCpuContext* ctx) {
    switch (ctx->u32(qv::reg::a0)) {
        case 0x80308330:
            return 3;  // what the window system took and the heap top
        case 0x80308274:
            return 4;  // the close list's check
        default:
            return 1;
    }
}

class ModeSwitchTest : public qv::test::GuestTest {
protected:
    ModeSwitchTest() {
        gCurrentLevel.set(rdram(), kLevel);
        calls_.on(qv::test::mode_switch_callees());
        calls_.on("func_8029A7E4").arguments(debug_print_arguments);
        calls_.on("func_802558C8", 2).real();
        calls_.on("func_802559F8", 2).real();
        calls_.on("func_80257490", 2).real();
        calls_.on("func_8026B118", 1).effect([](uint8_t* r, GuestCpuContext*) {
            gHeapTop.set(r, gHeapTop.get(r) + kWindowHeap);
        });
        calls_.on("func_80261A44").returns(9);
    }

    void enter(GameState state) {
        gGameStatePending.set(rdram(), state);
        func_80255DC8(rdram(), ctx());
    }
    void set_table_kind(uint8_t kind) { qv::write_u8(rdram(), LevelMission::at(kLevel) + LevelMission::kKind, kind); }

    CallRecorder calls_;
};

TEST_F(ModeSwitchTest, GameplayStateResetsTheModeAndLeavesAFullSyncAndAnEnd) {
    // Leftovers of the previous mode.
    gModeFrames.set(rdram(), 500);
    gFrameIndex.set(rdram(), 1);
    gHeapTop.set(rdram(), 0x80190000);
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(5));
    gPaused.set(rdram(), 1);
    gCompleteRequest.set(rdram(), 1);
    gWord_803669B4.set(rdram(), 0x80250000);
    gByte_8039CAA2.set(rdram(), 1);
    gColorImages.set(rdram(), 0x00000400);

    enter(state_lo(0x4));

    const uint32_t size_word = kStackTop - 0x28 + 0x20;
    const uint32_t top = 0x8004B400 + 0xA000 + kWindowHeap;
    char load[96], heap[80];
    std::snprintf(load, sizeof load, "func_8028B4C4(0x787F40, 0x803FF600, 0x%X, 0xA, 0, 2)", size_word);
    std::snprintf(heap, sizeof heap, "func_8029A7E4(0x80308330, 0x%X, 0x%X)", kWindowHeap, top);
    EXPECT_TRUE(
        same_calls(calls_.lines(),
                   Lines{"osViBlack(1)", "func_80261A44(0, 4)", "func_8026A8BC()", "func_8026A974()", "func_8028AE88()",
                         "func_8028B720()", load, "func_8029A7E4(0x803082E4)", "func_802558C8(0x80319FA8, 0x80358078)",
                         "func_802559F8(0x80319FA8, 0x80358078)", "func_80257490(0x80358070, 0x10)", "func_802A0700()",
                         "func_80278E3C()", "func_80297530(7)", "func_80272C50()", "func_8026B118(0)", heap,
                         "func_8028A42C()", "func_802592F0()"}));
    EXPECT_EQ(qv::read_u32(rdram(), size_word), 0xC0u);  // the common block's ROM size
    EXPECT_EQ(gTransitionMusic.get(rdram()), 9);
    EXPECT_EQ(gModeFrames.get(rdram()), 0u);
    EXPECT_EQ(gFrameIndex.get(rdram()), 0);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8035806C), 0x803FF600u);
    // Frame record 0's list: the close list overwrote the fill list's first two commands.
    EXPECT_EQ(gDisplayListLength.get(rdram()), 2u);
    EXPECT_EQ(guest_words(kList, 6), (std::vector<uint32_t>{0xE9000000, 0, 0xB8000000, 0, 0xFF10013F, 0x00000400}));
    EXPECT_EQ(gWord_8036E694.get(rdram()), 0x8004B400u);
    EXPECT_EQ(gHeapTop.get(rdram()), top);
    EXPECT_EQ(gWord_803643C8.get(rdram()), ObjectTypeRecord::kRoomFirst);
    EXPECT_EQ(gVehicleRecordsEnd.get(rdram()), VehicleRecord::kFirst);
    EXPECT_EQ(gPaused.get(rdram()), 0);
    EXPECT_EQ(gCompleteRequest.get(rdram()), 0);
    EXPECT_EQ(gWord_803669B4.get(rdram()), 0u);
    EXPECT_EQ(gByte_8039CAA2.get(rdram()), 0);
}

// Front-end states load the segment (once: the loader keeps its flag);
// gameplay states never do; state hi 0x400 also builds the level-times table.
TEST_F(ModeSwitchTest, TheFrontEndSegmentLoadsForFrontEndStatesOnly) {
    struct Case {
        GameState state;
        int loads;
        int level_times;
    };
    const Case cases[] = {
        {state_lo(0x4), 0, 0},   {state_lo(0x100), 0, 0},  {state_lo(0x2000), 0, 0},     {state_lo(0x1), 0, 0},
        {state_lo(0x10), 1, 0},  {state_lo(0x4000), 1, 0}, {state_lo(0x80000000), 1, 0}, {state_hi(0x1), 1, 0},
        {state_hi(0x400), 1, 1}, {state_hi(0x1000), 0, 0}, {state_hi(0x80000000), 1, 0}, {state_hi(0x20000), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.state.hi << ":" << c.state.lo);
        CallRecorder calls;
        calls.on({{"func_8028B3E0"}, {"func_801F7850"}});
        enter(c.state);
        EXPECT_EQ(calls.on("func_8028B3E0").calls(), c.loads);
        EXPECT_EQ(calls.on("func_801F7850").calls(), c.level_times);
    }
}

TEST_F(ModeSwitchTest, AKindTwoLevelReservesMoreHeapUnlessEnteringHi1000OrLo2) {
    struct Case {
        uint8_t kind;
        GameState state;
        uint32_t extra;
    };
    const Case cases[] = {
        {2, state_lo(0x4), 0x20000}, {2, state_hi(0x1000), 0}, {2, state_lo(0x2), 0},
        {1, state_lo(0x4), 0},       {4, state_lo(0x4), 0},    {2, state_lo(0x2000), 0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " " << std::hex << c.state.hi << ":" << c.state.lo);
        set_table_kind(c.kind);
        calls_.clear();
        enter(c.state);
        EXPECT_EQ(gHeapTop.get(rdram()), 0x8004B400 + 0xA000 + c.extra + kWindowHeap);
        const Lines lines = calls_.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_8029A7E4(0x80308310)"), c.extra != 0 ? 1 : 0);
    }
}

// Where the mode switch prints the heap top, a top over the limit is one
// event in each mode, and a top over the code segment ends the program.
TEST_F(ModeSwitchTest, AHeapOverTheLimitIsReportedOnceInEachMode) {
    CallRecorder window;
    window.on("func_8026B118", 1).effect([](uint8_t* r, GuestCpuContext*) { gHeapTop.set(r, 0x80220000); });
    testing::internal::CaptureStderr();
    enter(state_lo(0x4));
    enter(state_lo(0x4));
    const std::string line = "{\"event\":\"heap_over_limit\",\"heap_top\":\"0x80220000\",\"over\":4864}\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);

    CallRecorder past;
    past.on("func_8026B118", 1).effect([](uint8_t* r, GuestCpuContext*) { gHeapTop.set(r, 0x80250000); });
    EXPECT_EXIT(enter(state_lo(0x4)), testing::ExitedWithCode(71), qv::test::fatal_line("heap_bounds", 0x80250000));
}

class FrameListTest : public qv::test::GuestTest {};

TEST_F(FrameListTest, TheFillListClearsTheCurrentColourImageAndAddsSix) {
    gColorImages.set(rdram(), 0x00000400);
    qv::write_u32(rdram(), gColorImages.at(1), 0x00025C00);
    gFrameIndex.set(rdram(), 1);
    qv::write_u32(rdram(), 0x80100000, 5);
    qv::call_guest(rdram(), ctx(), func_802558C8, 0x80200000u, 0x80100000u);
    EXPECT_EQ(guest_words(0x80200000, 12),
              (std::vector<uint32_t>{0xE7000000, 0, 0xBA001402, 0x00300000, 0xFF10013F, 0x00025C00, 0xF7000000,
                                     0x00010001, 0xE7000000, 0, 0xF64FC3BC, 0}));
    EXPECT_EQ(qv::read_u32(rdram(), 0x80100000), 11u);
}

// The count runs from the current frame record's main list to the end
// command; 2910 commands or more are reported and kept.
TEST_F(FrameListTest, TheCloseListCountsFromTheFrameListAndReportsLongOnes) {
    struct Case {
        uint8_t frame;
        uint32_t commands_before;  // where the close list starts
        bool reported;
    };
    const Case cases[] = {{0, 0, false}, {1, 40, false}, {0, 2907, false}, {1, 2908, true}, {0, 3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands_before);
        CallRecorder calls;
        calls.on("func_8029A7E4", 4);
        gFrameIndex.set(rdram(), c.frame);
        const uint32_t start = FrameRecord::at(c.frame) + FrameRecord::kMainDisplayList;
        qv::call_guest(rdram(), ctx(), func_802559F8, start + 8 * c.commands_before, gDisplayListLength.address);
        EXPECT_EQ(gDisplayListLength.get(rdram()), c.commands_before + 2);
        EXPECT_EQ(guest_words(start + 8 * c.commands_before, 4), (std::vector<uint32_t>{0xE9000000, 0, 0xB8000000, 0}));
        EXPECT_TRUE(same_calls(calls.lines(), c.reported ? Lines{"func_8029A7E4(0x80308274, 0x803082A0, 0x803082BC, "
                                                                 "0xE51)"}
                                                         : Lines{}));
    }
}

}  // namespace

}  // namespace game_mode_switch_test
