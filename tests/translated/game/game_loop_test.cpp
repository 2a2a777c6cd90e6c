#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "host/input/input_menu_hooks.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_queues.h"
#include "runtime/thread_locals.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/runtime_scenario.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::RoutineStopped;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

// Every callee the game loop reaches, with its declared arguments.
const std::initializer_list<CallRecorder::Signature> kCallees = {
    {"func_80261FB0", 1}, {"osGetTime"},        {"func_8025B2B8"},    {"func_801F8980"},    {"func_801FE990"},
    {"func_801E7598"},    {"func_801EF4AC"},    {"func_802475D8"},    {"func_80285110", 1}, {"func_80255D34"},
    {"func_8025BBE8", 3}, {"func_802753C0"},    {"func_80299E10", 1}, {"func_80286330"},    {"func_8028653C"},
    {"func_802860F0"},    {"func_80255DC8"},    {"func_80256A34", 1}, {"func_80261A44", 2}, {"osSendMesg", 3},
    {"osRecvMesg", 3},    {"func_801EF380", 1}, {"func_80260E80"},    {"func_802661EC"},    {"func_8026AF6C", 1},
    {"osViBlack", 1},     {"func_8025D184"},    {"func_801EA4B8"},    {"func_801E8DCC", 1}, {"func_801EA93C", 5},
    {"func_801EA6E8"},    {"func_802A0700"},    {"func_801E7000"},    {"func_80200714", 1}, {"func_801ED790"},
    {"func_801EF1E0"},    {"func_801F55D8"},    {"func_801E8C40", 1}, {"func_801EC30C", 1}, {"func_801F6F18"},
    {"func_80260EE0", 1}, {"func_80260B40", 2}, {"func_80297ECC"},    {"func_80299C0C"},    {"func_80299C20"},
    {"func_801E8EB8", 2}, {"func_801F8228"},    {"func_801ECE9C"},    {"func_80201240", 1}, {"func_80295E50"},
    {"func_8025B9D0", 2}, {"func_8029A130"},    {"func_8026AD30", 1}, {"func_8025BB38"},    {"func_8026101C"},
    {"func_80261E9C", 2}, {"func_8028B3E0"},    {"func_8028604C", 1}, {"func_80285A78", 2}, {"func_801EE800", 3},
    {"func_8026B8F8"},    {"func_8025BB50"},    {"func_80285814"},    {"func_801EC288", 1}, {"func_801FE018", 1},
    {"func_801ECC8C"},    {"func_801F8530", 1}, {"func_802C1DD0", 1}, {"func_802CF5B0"},    {"func_80297960"},
    {"func_802C4A40", 1}, {"func_80264AEC"},    {"func_802609D0"},    {"func_80201E80"},    {"func_801EA108", 3},
};

// The loop's frame: two reply words at sp + 0x20 and sp + 0x24.
constexpr int32_t kLevel = 3;

// The debug print's arguments by its format: the format and what it prints.
int debug_print_arguments(const uint8_t*, const GuestCpuContext* ctx) {
    switch (ctx->u32(qv::reg::a0)) {
        case 0x80307B90:
            return 3;  // the two states' bit indices
        case 0x80307C0C:
        case 0x80307BD4:
        case 0x80307BF8:
            return 2;
        case 0x80307C24:
        case 0x80307C6C:
        case 0x80307CB4:
        case 0x80307CFC:
            return 8;  // a tally
        case 0x80307F6C:
        case 0x80307D94:
        case 0x80307E10:
        case 0x80307E7C:
        case 0x80307EE0:
        case 0x8030BE64:
            return 4;  // a debug check
        default:
            return 1;
    }
}

// Fakes every callee; the start-up makes `current` current and requests `pending`.
void script(CallRecorder& calls, GameState current, GameState pending) {
    calls.on(kCallees);
    calls.on("func_8029A7E4").arguments(debug_print_arguments);
    calls.on("func_80255AD0").effect([=](uint8_t* r, GuestCpuContext*) {
        gGameState.set(r, current);
        gGameStatePending.set(r, pending);
    });
}

class GameLoopTest : public qv::test::GuestTest {
protected:
    GameLoopTest() {
        gCurrentLevel.set(rdram(), kLevel);
        // The level kind's window: window 0x12 for kind bit 0.
        qv::write_u8(rdram(), 0x802F4868, 0x12);
    }

    void run_until_stopped() { EXPECT_THROW(func_80244930(rdram(), ctx()), RoutineStopped); }

    void set_table_kind(uint8_t kind) { qv::write_u8(rdram(), LevelMission::at(kLevel) + LevelMission::kKind, kind); }
};

// The lines of one frame of a timed class up to its handler.
Lines timed_frame(const std::string& handler) { return {"osGetTime()", "func_8025B2B8()", "osGetTime()", handler}; }

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(GameLoopTest, OfTwoRequestsInOneFrameTheSecondIsTaken) {
    CallRecorder calls;
    script(calls, state_lo(0x20), state_hi(0x4));
    calls.on("func_801FE990").effect([](uint8_t* r, GuestCpuContext*) {
        gGameStatePending.set(r, state_hi(0x10));
        gGameStatePending.set(r, state_hi(0x8000));
    });
    calls.on("func_801FE990").stop_at(2);
    calls.on("func_80261A44").returns(7);
    run_until_stopped();
    EXPECT_TRUE(
        same_calls(calls.lines(),
                   Lines{"func_80255AD0()", "func_8029A7E4(0x80307B90, 5, 0x22)", "func_8026AF6C(0x8013)"} +
                       timed_frame("func_801FE990()") +
                       Lines{"osGetTime()", "func_80285110(0x4D2)", "func_80255D34()", "func_802753C0()",
                             "func_8029A7E4(0x80307B90, 0x22, 0x2F)", "func_80261A44(0x8000, 0)", "func_80261FB0(7)"} +
                       timed_frame("func_801FE990()")));
    EXPECT_EQ(gGameState.get(rdram()), state_hi(0x8000));
    EXPECT_EQ(gGameStatePrev.get(rdram()), state_hi(0x4));
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());
    EXPECT_EQ(gModeFrames.get(rdram()), 1u);
}

TEST_F(GameLoopTest, ALevelOfKindOneEntersPlayInTheSamePass) {
    CallRecorder calls;
    script(calls, state_lo(0x20), state_lo(0x2000));
    set_table_kind(1);
    qv::write_u32(rdram(), Scheduler::kInstance + Scheduler::kUnpausedRetraces, 4321);
    gPlayFrames.set(rdram(), 99);
    calls.on("func_8026AD30").returns({0, 1, 0});  // the second message is shown
    calls.on("func_802475D8").stop_at(1);
    run_until_stopped();
    EXPECT_TRUE(same_calls(
        calls.lines(),
        Lines{"func_80255AD0()", "func_8029A7E4(0x80307B90, 5, 0xD)", "func_80255DC8()", "func_80256A34(0)",
              "func_80285A78(0x8036EA70, 0x8036EA60)", "func_80285A78(0x8036EA60, 0x8036EA80)",
              "func_8029A7E4(0x80307B90, 0xD, 2)", "func_8026AD30(0x52)", "func_8026AD30(0x56)", "func_8026AD30(0x57)",
              "func_8029A7E4(0x80307C0C, 0)", "func_8025BB38()", "func_8029A7E4(0x80307C24, 0, 0, 0, 0, 0, 0, 0)",
              "func_8029A7E4(0x80307C6C, 0, 0, 0, 0, 0, 0, 0)", "func_8029A7E4(0x80307CB4, 0, 0, 0, 0, 0, 0, 0)",
              "func_8029A7E4(0x80307CFC, 0, 0, 0, 0, 0, 0, 0)"} +
            timed_frame("func_802475D8()")));
    EXPECT_EQ(gGameState.get(rdram()), state_lo(0x4));
    EXPECT_EQ(gGameStatePrev.get(rdram()), state_lo(0x2000));
    EXPECT_EQ(gResumeRequest.get(rdram()), 0u);
    EXPECT_EQ(gPauseRequest.get(rdram()), 1u);
    EXPECT_EQ(gLevelStartTick.get(rdram()), 4321u);
    EXPECT_EQ(gPlayFrames.get(rdram()), 0u);
}

TEST_F(GameLoopTest, TheSlotListStateIsReplacedByTheSlotMenuWithoutItsEntryWork) {
    CallRecorder calls;
    script(calls, state_lo(0x20), state_hi(0x2000000));
    gSaveSlot.set(rdram(), 2);
    calls.on("func_801FE990").stop_at(1);
    run_until_stopped();
    EXPECT_TRUE(same_calls(calls.lines(), Lines{"func_80255AD0()", "func_8029A7E4(0x80307B90, 5, 0x39)",
                                                "func_801E8EB8(2, 1)", "func_801F8228()", "func_8026AF6C(0x8016)"} +
                                              timed_frame("func_801FE990()")));
    EXPECT_EQ(gGameState.get(rdram()), state_hi(0x400));
    EXPECT_EQ(gGameStatePrev.get(rdram()), state_lo(0x20));
}

CallRecorder* menu_calls = nullptr;  // where the main menu's reset is noted

TEST_F(GameLoopTest, TheTitleMenuResetsThePortsMainMenu) {
    CallRecorder calls;
    script(calls, state_lo(0x20), state_lo(0x10000));
    gSaveSlot.set(rdram(), 1);
    calls.on("func_801FE990").stop_at(1);
    menu_calls = &calls;
    qv::InputMenuHooks hooks;
    hooks.reset_main_menu = [] { menu_calls->note("reset_main_menu"); };
    qv::set_input_menu_hooks(hooks);
    run_until_stopped();
    qv::set_input_menu_hooks({});
    EXPECT_TRUE(same_calls(calls.lines(), Lines{"func_80255AD0()", "func_8029A7E4(0x80307B90, 5, 0x10)",
                                                "func_80261A44(0, 0x10000)", "func_8025D184()", "func_801EA4B8()",
                                                "reset_main_menu", "func_801E8DCC(1)", "func_8026AF6C(0x800A)"} +
                                              timed_frame("func_801FE990()")));
}

// Each frame class has its handler and its waits for the frame's graphics
// tasks; the task-busy bytes add waits in the gameplay and level-select classes.
TEST_F(GameLoopTest, TheWaitsOfEachFrameClass) {
    struct Case {
        GameState state;  // entered without entry work
        bool busy0, busy1, busy2;
        Lines frame;
    };
    const Lines wait{"func_80285110(0x4D2)"};
    const Case cases[] = {
        {state_lo(0x1), true, true, true,
         timed_frame("func_802475D8()") +
             Lines{"osGetTime()", "func_80285110(0x61F)", "func_80285110(0x54D)", "func_80285110(0x4D2)"}},
        {state_lo(0x1), false, true, false,
         timed_frame("func_802475D8()") + Lines{"osGetTime()", "func_80285110(0x61F)", "func_80285110(0x4D2)"}},
        {state_lo(0x1), false, false, false, timed_frame("func_802475D8()") + Lines{"osGetTime()"} + wait},
        {state_lo(0x4001), true, true, true,
         timed_frame("func_801F8980()") + Lines{"osGetTime()"} + wait + wait + wait},
        {state_lo(0x4001), false, true, true, timed_frame("func_801F8980()") + Lines{"osGetTime()"} + wait + wait},
        {state_lo(0x4001), false, false, false, timed_frame("func_801F8980()") + Lines{"osGetTime()"} + wait},
        {state_hi(0x2), true, true, true, timed_frame("func_801FE990()") + Lines{"osGetTime()"} + wait},
        {state_lo(0x20000001), true, true, true, Lines{"osGetTime()", "func_8025B2B8()", "func_801E7598()"} + wait},
        {state_lo(0x11), true, true, true, Lines{"osGetTime()", "func_8025B2B8()", "func_801EF4AC()"} + wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.state.hi << ":" << c.state.lo);
        CallRecorder calls;
        script(calls, state_lo(0x20), c.state);
        calls.on("func_80255D34").stop_at(1);
        seed_bytes(0x8036E68C, {c.busy0, c.busy1, c.busy2});
        run_until_stopped();
        Lines lines = calls.lines();
        ASSERT_GE(lines.size(), 2u);
        lines.erase(lines.begin(), lines.begin() + 2);  // the start-up and the transition's debug line
        EXPECT_TRUE(same_calls(lines, c.frame + Lines{"func_80255D34()"}));
    }
}

TEST_F(GameLoopTest, TheFrameCountersAndTheTimingWords) {
    CallRecorder calls;
    script(calls, state_lo(0x20), state_lo(0x1));
    seed_words(0x8036BF38, {0, 7825 * 3});  // the latest retrace
    calls.on("osGetTime").returns_u64(7825 * 10);
    calls.on("func_80255D34").stop_at(3);
    gPaused.set(rdram(), 0);
    calls.on("func_802475D8").effect([](uint8_t* r, GuestCpuContext*) { gPaused.set(r, 1); });
    run_until_stopped();
    EXPECT_EQ(gModeFrames.get(rdram()), 2u);
    EXPECT_EQ(gPlayFrames.get(rdram()), 2u);
    EXPECT_EQ(gUnpausedFrames.get(rdram()), 0u);       // paused during both frames
    EXPECT_EQ(qv::read_u32(rdram(), 0x80364ACC), 7u);  // lag: (10 - 3) steps
    EXPECT_EQ(qv::read_u32(rdram(), 0x80364AC8), 0u);  // work time: the clock stood still
    EXPECT_EQ(qv::read_u64(rdram(), 0x80364AD0), 7825u * 10);
}

// The save-device step, by the save thread's replies.
TEST_F(GameLoopTest, TheSaveDeviceStepFollowsTheReplies) {
    struct Case {
        std::vector<uint32_t> replies;  // in the order the step asks
        uint8_t retry_flag;             // byte 0x8039C541
        uint32_t start_request;         // what func_80201E80 answers
        Lines lines;
    };
    const Lines common{"func_80255AD0()",
                       "func_8029A7E4(0x80307B90, 5, 0x35)",
                       "func_802609D0()",
                       "func_80255DC8()",
                       "func_802A0700()",
                       "func_8025D184()",
                       "func_80200714(1)",
                       "osSendMesg(0x80219EF8, 0x100000F, 1)",
                       "osRecvMesg(0x80219F50, 0x807EFFF0, 1)"};
    const Case cases[] = {
        // No EEPROM save: the Controller Pak screens follow.
        {
            {0},
            0,
            0,
            common +
                Lines{"func_801E8C40(4)", "func_8029A7E4(0x80307B90, 0x35, 0x1C)",
                      "osSendMesg(0x80219EF8, 0x1000001, 1)", "func_801E8DCC(4)", "func_8026AF6C(0x8011)"} +
                timed_frame("func_801FE990()"),
        },
        // EEPROM with no slots saved: the front end's request, then the level select.
        {
            {1, 1, 0},
            0,
            0,
            common + Lines{"osSendMesg(0x80219EF8, 0x1000010, 1)", "osRecvMesg(0x80219F50, 0x8039C4B4, 1)",
                           "osSendMesg(0x80219EF8, 0x1000006, 1)", "osRecvMesg(0x80219F50, 0x807EFFF4, 1)",
                           "func_80201E80()", "func_8029A7E4(0x80307B90, 0x35, 0xE)", "func_8028B3E0()"},
        },
        // The retry flag forces the EEPROM path; no EEPROM answers, slots are saved.
        {
            {0, 0, 5},
            1,
            0,
            common + Lines{"osSendMesg(0x80219EF8, 0x1000010, 1)", "osRecvMesg(0x80219F50, 0x8039C4B4, 1)",
                           "func_8029A7E4(0x80307BB0)", "osSendMesg(0x80219EF8, 0x1000006, 1)",
                           "osRecvMesg(0x80219F50, 0x807EFFF4, 1)", "func_801EA108(0, 1, 1)",
                           "func_8029A7E4(0x80307B90, 0x35, 0x12)", "osSendMesg(0x80219EF8, 0x1000014, 1)",
                           "osRecvMesg(0x80219F50, 0x807EFFF0, 1)",
                           "func_801EA93C(0x80307F28, 0x803047A0, 7, 0x1E, 0x80364AF0)"},
        },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies.size());
        CallRecorder step;
        script(step, state_lo(0x20), state_hi(0x200000));
        qv::write_u8(rdram(), 0x8039C541, c.retry_flag);
        gSaveSlot.set(rdram(), 3);
        size_t next = 0;
        step.on("osRecvMesg").effect([&](uint8_t* r, GuestCpuContext* x) {
            const uint32_t word = x->u32(qv::reg::a1);
            if (word != 0 && next < c.replies.size()) qv::write_u32(r, word, c.replies[next++]);
        });
        step.on("func_80201E80").returns(c.start_request);
        step.on("func_801FE990").stop_at(1);
        step.on("func_8028B3E0").stop_at(1);
        step.on("func_801EA93C").stop_at(1);
        run_until_stopped();
        EXPECT_TRUE(same_calls(step.lines(), c.lines));
        EXPECT_EQ(qv::read_u8(rdram(), 0x802E8BF8), c.replies[0] != 0 || c.retry_flag != 0 ? 1 : 0);
        EXPECT_EQ(qv::read_u8(rdram(), 0x8039C541), 0u);
    }
}

// The level time stored when a level has just been played (entering lo 0x8000000 from play).
TEST_F(GameLoopTest, TheLevelTimeAfterPlay) {
    struct Case {
        uint32_t kind;  // gLevelKind
        bool complete;
        uint32_t play_time;  // what func_8028604C answers
        uint32_t tally_time;
        uint16_t reference, spent;
        uint32_t stored;
    };
    for (Case c : {Case{1, true, 59000, 1000, 0, 0, 59999}, Case{1, false, 59000, 999, 0, 0, 59999},
                   Case{1, true, 50000, 9998, 0, 0, 59998}, Case{1, true, 0, 0, 0, 0, 1},
                   Case{8, true, 0, 0, 500, 500, 1}, Case{8, true, 0, 0, 500, 120, 380},
                   Case{8, false, 0, 0, 500, 120, 0xFFFF}, Case{0x80, false, 0, 0, 0, 0, 0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.complete << " " << c.play_time);
        CallRecorder step;
        script(step, state_lo(0x4), state_lo(0x8000000));
        gLevelKind.set(rdram(), c.kind);
        gLevelComplete.set(rdram(), c.complete);
        qv::write_u32(rdram(), Tally::kCurrent + Tally::kTime, c.tally_time);
        qv::write_u16(rdram(), LevelMission::at(kLevel) + LevelMission::kReferenceTime, c.reference);
        qv::write_u16(rdram(), 0x80367BF6, c.spent);
        step.on("func_8028604C").returns(c.play_time);
        step.on("func_801FE990").stop_at(1);
        run_until_stopped();
        EXPECT_EQ(qv::read_u32(rdram(), Tally::kCurrent + Tally::kTime), c.stored);
        bool checked = false;
        for (const std::string& line : step.lines())
            checked |= line == "func_8029A7E4(0x80307EE0, 0x80307F0C, 0x80307F14, 0x212)";
        EXPECT_EQ(checked, c.stored == 1) << "a computed 0 is reported";
    }
}

TEST_F(GameLoopTest, TheLevelEndBookkeepingOfALevelOfKindOne) {
    CallRecorder calls;
    script(calls, state_lo(0x4), state_lo(0x8000000));
    gLevelKind.set(rdram(), 1);
    set_table_kind(1);
    gLevelComplete.set(rdram(), 1);
    qv::write_u32(rdram(), Tally::kCurrent + Tally::kTime, 1000);
    calls.on("func_8028604C").returns(59000);
    calls.on("func_801FE990").stop_at(1);
    // The result window 0x12 shows options 40..41; the row after them is 42.
    const uint32_t window = WindowRecord::at(0x12);
    qv::write_u16(rdram(), window + WindowRecord::kFirstOption, 40);
    qv::write_u16(rdram(), window + WindowRecord::kOptionCount, 2);
    qv::write_u16(rdram(), 0x8020C038 + 28 * 42, 0x0800);
    run_until_stopped();
    EXPECT_TRUE(same_calls(
        calls.lines(),
        Lines{"func_80255AD0()", "func_8029A7E4(0x80307B90, 2, 0x1B)", "func_802C1DD0(0)", "func_802CF5B0()",
              "func_80297960()", "func_802C4A40(0x8039C4B8)", "func_8028604C(0)", "func_80255DC8()",
              "func_80285A78(0x8036EA70, 0x8036EA60)", "func_801EE800(0x80364A60, 1, 1)",
              "func_80285A78(0x8036EA70, 0x8036EA90)", "func_801EC30C(0)", "func_80200714(1)", "func_801EF1E0()",
              "func_801F55D8()", "func_801E8C40(0)", "func_8026B8F8()", "func_8026AF6C(0x8012)"} +
            timed_frame("func_801FE990()")));
    EXPECT_EQ(qv::read_u32(rdram(), Tally::kCurrent + Tally::kTime), 59999u);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803643D5), 1u);  // not recorded before
    EXPECT_EQ(qv::read_u8(rdram(), 0x8039C53C), kLevel + 1);
    EXPECT_EQ(qv::read_u8(rdram(), 0x8039C540), kLevel + 1);
    EXPECT_EQ(qv::read_u16(rdram(), 0x8020C038 + 28 * 42), 0x0001);  // the row is shown and enabled
    EXPECT_EQ(qv::read_u16(rdram(), window + WindowRecord::kCursor), 42 - 1);
    EXPECT_EQ(qv::read_u32(rdram(), window + WindowRecord::kFlags), 0x8u);
}

// The 15-retrace wait of lo 0x10 on the runtime: a scheduler thread counts a
// retrace for each message that the loop's brief waits deliver, one at a
// time, and the count wraps while the loop waits.
TEST(GameLoopScenario, TheRetraceWaitEndsAfterFifteenCountsAcrossAWrap) {
    guestos::test::in_own_process([] {
        guestos::mark_game_thread();
        guestos::test::GuestScenario s;
        uint8_t* ram = s.rdram();
        const uint32_t tick = Scheduler::kInstance + Scheduler::kRetraceCount;
        qv::write_u32(ram, tick, 0xFFFFFFF8);
        const uint32_t retraces = s.make_queue(1, 16);
        CallRecorder calls;
        script(calls, state_lo(0x20), state_lo(0x10));
        guestos::Semaphore counted;  // a retrace was counted, or the frame began
        guestos::Semaphore waiting;  // the loop is about to wait
        std::atomic<bool> at_frame{false};
        uint32_t tick_at_frame = 0;
        calls.on("func_801EF380").effect([&](uint8_t*, GuestCpuContext*) { waiting.signal(); });
        calls.on("func_801EF4AC").effect([&](uint8_t* r, GuestCpuContext*) {
            tick_at_frame = qv::read_u32(r, tick);
            at_frame = true;
            counted.signal();
            s.finish();
            guestos::test::GuestScenario::park();
        });
        s.create(2, 13, [&] {
            for (;;) {
                guestos::receive_message(ram, retraces, 0, guestos::kBlock);
                qv::write_u32(ram, tick, qv::read_u32(ram, tick) + 1);
                counted.signal();
            }
        });
        s.create(1, 10, [&] {
            guestos::start_thread(ram, guestos::test::GuestScenario::thread(2));  // runs and waits for retraces
            GuestCpuContext ctx = GuestCpuContext::fresh(0x80410000);
            func_80244930(ram, &ctx);
        });
        guestos::start_thread(ram, guestos::test::GuestScenario::thread(1));
        waiting.wait();
        for (int i = 0; i < 15 && !at_frame; ++i) {
            guestos::post_external_message(retraces, 666, false, guestos::kEventVi);
            counted.wait();
        }
        s.wait_finished();
        EXPECT_EQ(tick_at_frame, 7u);
        EXPECT_TRUE(
            same_calls(calls.lines(), {"func_80255AD0()", "func_8029A7E4(0x80307B90, 5, 4)", "func_80255DC8()",
                                       "func_801EF380(1)", "osGetTime()", "func_8025B2B8()", "func_801EF4AC()"}));
    });
}

}  // namespace
