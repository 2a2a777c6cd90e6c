#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/scripted_save_thread.h"
#include "tests/support/title_hook_fakes.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::ScriptedSaveThread;
using qv::test::TitleHookFakes;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kArea1 = 0x803156F8 + 0x21498;
constexpr uint32_t kList1 = kArea1 + FrameRecord::kMainDisplayList;
constexpr uint32_t kDepth = 0x80300000;
constexpr uint32_t kReplyValidCount = 0x80219F58;

// A front-end frame on fakes: every draw routine leaves one marker command at
// the pointer it is given and returns the pointer after it; the window system
// is idle with nothing queued, no fade runs, and nothing is requested.
class FrontEndFrameTest : public qv::test::GuestTest {
protected:
    FrontEndFrameTest() {
        gSfxBank.set(rdram(), 0x80400000);
        gFrameIndex.set(rdram(), 0);
        gDisplayListLength.set(rdram(), 40);
        gDepthImage.set(rdram(), kDepth);
        seed_words(gColorImages.address, {0x00380000, 0x003A5800});
        gStaticListBlock.set(rdram(), 0x80290000);
        gWindowState.set(rdram(), 1);
        gWindowCurrentId.set(rdram(), -1);
        gWindowNextId.set(rdram(), -1);
        gMessageDigit.set(rdram(), -1);
        gSaveSlot.set(rdram(), 4);
        gModeFrames.set(rdram(), 5);
        menu_cursor(6);

        calls.on({{"func_802A5720"},       {"func_80284E54", 6}, {"func_80259450"},      {"func_8028A3E4"},
                  {"func_8028A470"},       {"func_80260650", 3}, {"func_802608C8", 1},  {"func_8026AF6C", 1},
                  {"func_8029A7E4", 4},    {"func_80275390", 2}, {"func_80275270", 3},  {"func_801EA278"},
                  {"func_801EA108", 3},    {"func_801E8C40", 1}, {"func_801E8EB8", 2},  {"func_801E8DCC", 1},
                  {"func_80262008", 2},    {"func_80260EE0", 1}, {"func_802862DC"},     {"func_801F803C"},
                  {"sprintf", 3},          {"func_80259CCC", 14}, {"func_80259DC8", 18}, {"func_802995F0", 1},
                  {"func_80261570", 0, true}, {"func_802A57AC"}, {"func_801F73FC"}});
        calls.on("func_802753F8").returns(0);
        calls.on("func_802753C0").returns(0);
        calls.on("func_8026F92C", 2).real();
        calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, c->u32(reg::a0) & 0x1FFFFFFF);
        });
        for (const char* name : {"func_80200BE0", "func_8026BBD0", "func_801E9718", "func_8024C404", "func_801EC770",
                                 "func_801EAA7C"})
            calls.on(name, 3).effect(marker(reg::a0));
        calls.on("func_8025C878", 4).effect(marker(reg::a0));
        calls.on("func_801ED800", 4).effect(marker(reg::a0));
        for (const char* name : {"func_80201364", "func_801F51C8", "func_801F8440", "func_80274BF0"})
            calls.on(name, 2).effect(marker(reg::a1));
        calls.on("func_80259C24", 2).effect([](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t slot = c->u32(reg::a0);
            qv::write_u32(ram, slot, qv::write_gfx_command(ram, qv::read_u32(ram, slot), 0xAD000000, 0));
        });
    }

    static CallRecorder::Effect marker(int list_register) {
        return [list_register](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t at = c->u32(list_register);
            qv::write_gfx_command(ram, at, 0xAA000000, 0);
            c->set_u32(reg::v0, at + 8);
        };
    }

    void menu_cursor(uint16_t cursor) { qv::write_u16(rdram(), WindowRecord::at(10) + WindowRecord::kCursor, cursor); }
    void state(GameState s) { gGameState.set(rdram(), s); }
    void run() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801FE990);
    }
    bool called(const std::string& line) {
        const Lines lines = calls.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int count(const std::string& prefix) {
        const Lines lines = calls.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    GameState pending() { return gGameStatePending.get(rdram()); }
    uint32_t sp() { return ctx()->u32(reg::sp); }

    CallRecorder calls;
    ScriptedSaveThread save{&calls};
    TitleHookFakes hooks{calls};
};

// One whole frame of the main menu, in the routine's order; the slot follows
// the cursor of window 10 (row 2 is slot 0).
TEST_F(FrontEndFrameTest, OneFrameOfTheMainMenuInOrder) {
    state(state_lo(0x10000));
    menu_cursor(2);
    const uint32_t slot = sp() - 0x58 + 0x50;
    run();
    const Lines golden = {
        "frontend_title_hook()",
        "func_802A5720()",
        "func_80284E54(0x80319FA8, 0x28, 1, 1, 0x4D2, 0)",
        "osVirtualToPhysical(0x80336B90)",
        "osVirtualToPhysical(0x80290000)",
        "func_80259450()",
        "func_80200BE0(0x8033B498, 0x80336B90, 0x80358078)",
        "func_801E9718(0x8033B4B0, 0x80336B90, 0xC2)",
        "func_8025C878(0x8033B4B8, 0x80336B90, 1, 0x80358078)",
        "frontend_input_gate()",
        "func_801E8EB8(0, 0)",
        "func_8028A3E4()",
        "func_8024C404(0x8033B4C0, 0x80336B90, 0x80358078)",
        "func_8028A470()",
        qv::test::call_line("func_80259C24", {slot, 0x80336B90}),
        "func_80274BF0(0x80336B90, 0x8033B4D0)",
        "func_8026BBD0(0x8033B4D8, 0x80336B90, 0x80358078)",
    };
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(gSaveSlot.get(rdram()), 0);
    EXPECT_EQ(gFrameIndex.get(rdram()), 1);
    EXPECT_EQ(gDisplayListLength.get(rdram()), 22u);
    EXPECT_EQ(guest_words(kList1, 24),
              (std::vector<uint32_t>{0xBC000006, 0,          0xBC000806, 0x00336B90, 0xBC000406, 0x00290000,
                                     0x06000000, 0x01000038, 0x06000000, 0x01000010, 0xBC000404, 3,
                                     0xBC000C04, 3,          0xBC001404, 0xFFFD,     0xBC001C04, 0xFFFD,
                                     0xBA001402, 0x00300000, 0xFF10013F, 0x003A5800, 0xAA000000, 0}));
    EXPECT_EQ(guest_words(kList1 + 20 * 8, 4), (std::vector<uint32_t>{0xE9000000, 0, 0xB8000000, 0}));
}

// The message screens clear a band of the depth buffer, the award screen all of it, the others nothing.
TEST_F(FrontEndFrameTest, TheDepthClearIsPartialOrFullByState) {
    const uint32_t colour_at = kList1 + 10 * 8;
    struct Case {
        GameState state;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {state_lo(0x80), {0xFE000000, kDepth, 0xFF10013F, kDepth, 0xF7000000, 0xFFFCFFFC, 0xF64B0280, 0x003701B8,
                          0xFF10013F, 0x003A5800}},
        {state_lo(0x80000000), {0xFE000000, kDepth, 0xFF10013F, kDepth, 0xF7000000, 0xFFFCFFFC, 0xF64B0280,
                                0x003701B8, 0xFF10013F, 0x003A5800}},
        {state_lo(0x40000000), {0xFE000000, kDepth, 0xFF10013F, kDepth, 0xF7000000, 0xFFFCFFFC, 0xF64FC3BC, 0,
                                0xFF10013F, 0x003A5800}},
        {state_lo(0x10000), {0xFF10013F, 0x003A5800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.state.lo);
        gFrameIndex.set(rdram(), 0);
        state(c.state);
        run();
        EXPECT_EQ(guest_words(colour_at, static_cast<uint32_t>(c.words.size())), c.words);
    }
}

// Step 3: the answer of the window, by state. In the message states the
// option is counted from the window's last (first option 2, four options).
TEST_F(FrontEndFrameTest, TheAnswerTable) {
    struct Case {
        GameState state;
        uint16_t answer;
        std::function<void()> setup;
        GameState requested;
        std::vector<std::string> lines;  // calls the answer makes
        std::function<void()> check;
    };
    auto none = [] {};
    auto message_window = [this] {
        gWindowCurrentId.set(rdram(), 20);
        qv::write_u16(rdram(), WindowRecord::at(20) + WindowRecord::kFirstOption, 2);
        qv::write_u16(rdram(), WindowRecord::at(20) + WindowRecord::kOptionCount, 4);
    };
    auto slot_is = [this](uint8_t slot) { return [this, slot] { EXPECT_EQ(gSaveSlot.get(rdram()), slot); }; };
    const Case cases[] = {
        {state_lo(0x80), 5, message_window, state_lo(0x4000), {}, none},
        {state_lo(0x80), 4, message_window, state_lo(0x40), {}, none},
        {state_lo(0x80), 3, message_window, state_lo(0x20000000), {}, none},
        {state_lo(0x80), 3, [&] { message_window(); gLevelKind.set(rdram(), 1); }, state_lo(0x2000), {}, none},
        {state_lo(0x80), 2, message_window, state_hi(0x400), {}, none},
        {state_lo(0x80), 6, message_window, GameState{}, {}, none},
        {state_lo(0x80), 1, message_window, GameState{}, {}, none},
        {state_lo(0x80), 0xFFFF, message_window, state_lo(0x4000), {}, none},
        {state_lo(0x8000000), 3, [&] { message_window(); gLevelKind.set(rdram(), 2); }, state_lo(0x20000000), {},
         [this] { EXPECT_EQ(gByte_8039CA60.get(rdram()), 1); }},
        {state_lo(0x400000), 2, [this] { menu_cursor(2); }, state_lo(0x100000), {}, slot_is(0)},
        {state_lo(0x400000), 5, [this] { menu_cursor(5); }, state_lo(0x100000), {}, slot_is(3)},
        // No slot is named: the slot is "none", never a number past the four.
        {state_lo(0x400000), 7, none, state_lo(0x200000), {}, slot_is(4)},
        {state_lo(0x400000), 1, none, state_lo(0x200000), {}, slot_is(4)},
        {state_lo(0x400000), 0xFFFF, none, state_lo(0x200000), {"func_801E8EB8(4, 1)"}, none},
        {state_hi(0x400), 0xFFFF, [this] { gLoadedSaveSlot.set(rdram(), 2); gReturnStateLo.set(rdram(), 0x4000); },
         state_lo(0x4000), {}, slot_is(2)},
        {state_hi(0x400), 3, [this] { gSaveSlot.set(rdram(), 1); gLoadedSaveSlot.set(rdram(), 2); gPlaySlot.set(rdram(), 3); },
         state_hi(0x1000000), {}, none},
        {state_lo(0x10000), 0xFFFF, none, state_hi(0x80000000), {"func_801E8EB8(4, 1)"}, none},
        {state_lo(0x10000), 3, [this] { menu_cursor(3); }, state_lo(0x2000000), {}, none},
        {state_lo(0x10000), 3, [this] { menu_cursor(6); gUnusableSlotCount.set(rdram(), 4); gSaveOk.set(rdram(), 1); },
         state_lo(0x8000), {}, [this] {
             EXPECT_EQ(gSaveOk.get(rdram()), 0);
             EXPECT_EQ(gByte_8039C541.get(rdram()), 1);
         }},
        {state_lo(0x10000), 3, [this] { menu_cursor(6); }, state_lo(0x800000), {}, none},
        {state_lo(0x80000), 12, [this] { gSaveSlot.set(rdram(), 2); }, state_lo(0x800000),
         {"func_801EA108(2, 0, 0)", "func_801E8EB8(4, 1)"}, none},
        {state_hi(0x400000), 12, [this] { gSaveSlot.set(rdram(), 1); }, GameState{}, {"func_801EA108(1, 0, 1)"}, none},
        {state_hi(0x10000), 3, none, GameState{}, {"func_80275390(0x200000, 0)"}, none},
        {state_hi(0x40000), 3, none, state_hi(0x80000), {"func_801E8C40(4)"}, none},
        {state_hi(0x40000000), 12, none, GameState{}, {"func_80275270(0x4000000, 0, 0x3F000000)"}, none},
        {state_hi(0x40000000), 3, none, GameState{}, {"func_80275270(0, 0x4000, 0x3F000000)"}, none},
        {state_hi(1), 7, [this] { calls.on("func_801F73FC").returns(1); }, state_hi(0x40), {},
         [this] { EXPECT_EQ(gFileChoice.get(rdram()), 7); }},
        {state_hi(1), 7, [this] { calls.on("func_801F73FC").returns(0); }, GameState{}, {"func_801F73FC()"}, none},
        {state_hi(0x80), 12, [this] { gFileChoice.set(rdram(), 3); }, state_hi(0x100),
         {"osSendMesg(0x80219EF8, 0x30005, 1)"}, none},
        {state_hi(2), 3, none, GameState{}, {"func_8029A7E4(0x802105D0"}, none},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++);
        gGameStatePending.set(rdram(), GameState{});
        gLevelKind.set(rdram(), 0);
        gSaveSlot.set(rdram(), 4);
        gUnusableSlotCount.set(rdram(), 0);
        gSaveOk.set(rdram(), 0);
        gByte_8039C541.set(rdram(), 0);
        menu_cursor(6);
        state(c.state);
        c.setup();
        gWindowResult.set(rdram(), static_cast<int16_t>(c.answer));
        run();
        EXPECT_EQ(pending(), c.requested);
        EXPECT_EQ(count("func_8029A7E4(0x802105A8"), 1);
        for (const std::string& line : c.lines) EXPECT_EQ(count(line), 1) << line;
        c.check();
        EXPECT_EQ(gWindowResult.get(rdram()), 0);
        EXPECT_EQ(static_cast<uint16_t>(gLastWindowResult.get(rdram())), c.answer);
    }
}

// The debug print names the answer and the state number; answer 0 is no answer at all.
TEST_F(FrontEndFrameTest, AnswerZeroIsNeverActedOn) {
    state(state_lo(0x400000));
    gWindowResult.set(rdram(), 3);
    run();
    EXPECT_EQ(count("func_8029A7E4(0x802105A8, 3, 0x16, "), 1);
    gGameStatePending.set(rdram(), GameState{});
    gLastWindowResult.set(rdram(), 9);
    gWindowResult.set(rdram(), 0);
    run();
    EXPECT_EQ(count("func_8029A7E4"), 0);
    EXPECT_EQ(pending(), GameState{});
    EXPECT_EQ(gLastWindowResult.get(rdram()), 9);
}

// Step 6 moves the state on only with no window open or queued, no fade and no request pending.
TEST_F(FrontEndFrameTest, EachBlockerStopsTheAutomaticTransition) {
    state(state_lo(0x20000));
    run();
    EXPECT_EQ(pending(), state_lo(0x40000));

    const std::function<void()> blockers[] = {
        [this] { gWindowState.set(rdram(), 2); },
        [this] { gWindowState.set(rdram(), 4); },
        [this] { gWindowNextId.set(rdram(), 12); },
        [this] { calls.on("func_802753F8").returns(1); },
        [this] { calls.on("func_802753C0").returns(1); },
        [this] { gGameStatePending.set(rdram(), state_hi(2)); },
    };
    int n = 0;
    for (const auto& block : blockers) {
        SCOPED_TRACE(testing::Message() << "blocker " << n++);
        gGameStatePending.set(rdram(), GameState{});
        gWindowState.set(rdram(), 1);
        gWindowNextId.set(rdram(), -1);
        calls.on("func_802753F8").returns(0);
        calls.on("func_802753C0").returns(0);
        block();
        const GameState before = pending();
        run();
        EXPECT_EQ(pending(), before);
    }
}

TEST_F(FrontEndFrameTest, TheTransitionTable) {
    struct Case {
        GameState state;
        std::function<void()> setup;
        GameState requested;
        std::vector<std::string> lines;
    };
    auto none = [] {};
    const Case cases[] = {
        // Byte 0x8039C541 wins over gSaveOk.
        {state_lo(0x8000), [this] { gByte_8039C541.set(rdram(), 1); gSaveOk.set(rdram(), 1); }, GameState{},
         {"func_80275390(0x200000, 0)"}},
        {state_lo(0x8000), [this] { gSaveOk.set(rdram(), 0); }, state_lo(0x10000000), {}},
        {state_lo(0x8000), [this] { gSaveOk.set(rdram(), 1); }, state_lo(0x10000), {}},
        {state_lo(0x1000000), [this] { gSaveSlot.set(rdram(), 2); }, GameState{},
         {"osSendMesg(0x80219EF8, 0x20007, 1)", "osSendMesg(0x80219EF8, 0x1020015, 1)", "func_802995F0(4)",
          "func_80275390(0x1000, 0)"}},
        {state_lo(0x2000000), [this] { gSaveSlot.set(rdram(), 1); seed_bytes(gSlotStatus.address, {0, 1}); },
         GameState{}, {"func_80275390(0, 0x4000)"}},
        {state_lo(0x2000000), [this] { gSaveSlot.set(rdram(), 4); seed_bytes(gSlotStatus.address, {1, 1, 1, 1, 1}); },
         state_lo(0x20000), {}},
        {state_lo(0x100000), [this] {
             gSaveSlot.set(rdram(), 1);
             qv::write_u32(rdram(), WindowOption::at(WindowOption::kFrontEndTable, 3) + WindowOption::kText, 0x80771234);
         },
         state_lo(0x80000), {"func_8026AF6C(0x800C)"}},
        {state_hi(0x8000), none, GameState{}, {"func_80275270(0x20000, 0, 0x3F400000)", "func_80261570(f12=0.0)"}},
        {state_hi(0x80000), [this] { gPlaySlot.set(rdram(), 3); }, GameState{}, {"func_80275270(0, 0x4000, 0x3F19999A)"}},
        {state_hi(0x1000000), [this] { gLastWindowResult.set(rdram(), 12); gReturnStateHi.set(rdram(), 0x20); },
         GameState{}, {"func_80275390(0x20, 0)"}},
        {state_hi(0x1000000), [this] { gLastWindowResult.set(rdram(), 3); }, state_hi(0x2000000), {}},
        {state_hi(0x20), [this] { gSaveOk.set(rdram(), 0); }, state_hi(0x800), {}},
        {state_hi(0x20), [this] { gSaveOk.set(rdram(), 1); }, state_hi(1), {}},
        {state_lo(0x80000000), none, state_lo(0x40000000), {}},
        // A state of the masks with no entry only prints its number.
        {state_hi(4), none, GameState{}, {"func_8029A7E4(0x802105F8, 0x22"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++);
        gGameStatePending.set(rdram(), GameState{});
        gByte_8039C541.set(rdram(), 0);
        state(c.state);
        c.setup();
        run();
        EXPECT_EQ(pending(), c.requested);
        for (const std::string& line : c.lines) EXPECT_EQ(count(line), 1) << line;
    }
    // The question window of (0, 0x100000) shows the chosen slot's label.
    const uint32_t option9 = WindowOption::at(WindowOption::kFrontEndTable, 9);
    EXPECT_EQ(qv::read_u32(rdram(), option9 + WindowOption::kText), 0x80771234u);
    EXPECT_EQ(qv::read_u32(rdram(), option9 + WindowOption::kWideText), 0u);
    EXPECT_EQ(qv::read_u16(rdram(), option9 + WindowOption::kRowHeight), 20);
    EXPECT_EQ(gSaveSlot.get(rdram()), 3);  // (0x80000, 0) took up the confirmed slot
}

// The save reply waits for the request's window: before it is open only the
// wait sound starts, once; then the reply is taken, the sound stopped and the window closed.
TEST_F(FrontEndFrameTest, TheSaveReplyIsTakenOnceItsWindowIsOpen) {
    calls.on("func_80260650", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
        if (c->u32(reg::a2) != 0) qv::write_u32(ram, c->u32(reg::a2), 0x80455000);
    });
    state(state_hi(0x800));
    gWindowState.set(rdram(), 4);
    save.queues().push(SaveThread::kReplyQueue, 0);
    run();
    EXPECT_TRUE(called("func_80260650(0x80400000, 0x73, 0x8021AB7C)"));
    EXPECT_EQ(count("osRecvMesg"), 0);
    EXPECT_EQ(pending(), GameState{});
    run();
    EXPECT_EQ(count("func_80260650"), 0);

    gWindowState.set(rdram(), 2);
    run();
    EXPECT_TRUE(called(qv::test::call_line("osRecvMesg", {0x80219F50, sp() - 0x58 + 0x54, 1})));
    EXPECT_EQ(gSaveOk.get(rdram()), 1);
    EXPECT_EQ(pending(), state_hi(0x20));
    EXPECT_TRUE(called("func_802608C8(0x80455000)"));
    EXPECT_TRUE(called("func_8026AF6C(0x4000)"));
    EXPECT_EQ(count("func_8029A7E4"), 0);
}

// A second reply waiting in the queue is reported (line 62) and left there.
TEST_F(FrontEndFrameTest, AnExtraReplyIsReportedAndLeftQueued) {
    state(state_hi(0x800));
    gWindowState.set(rdram(), 2);
    save.queues().push(SaveThread::kReplyQueue, 7);
    save.queues().push(SaveThread::kReplyQueue, 0);
    qv::write_u32(rdram(), kReplyValidCount, 1);
    run();
    EXPECT_TRUE(called("func_8029A7E4(0x80210550, 0x8021057C, 0x8021059C, 0x3E)"));
    EXPECT_EQ(save.queues().pending(SaveThread::kReplyQueue), 1u);
    EXPECT_EQ(gSaveOk.get(rdram()), 0);
}

// In (0, 0x10000000) a successful reply checks the slots before the state moves on.
TEST_F(FrontEndFrameTest, ASuccessfulReplyChecksTheSlots) {
    for (uint32_t reply : {0u, 3u}) {
        SCOPED_TRACE(reply);
        gGameStatePending.set(rdram(), GameState{});
        state(state_lo(0x10000000));
        gWindowState.set(rdram(), 2);
        save.queues().push(SaveThread::kReplyQueue, reply);
        run();
        EXPECT_EQ(called("func_801EA278()"), reply == 0);
        EXPECT_EQ(pending(), state_lo(0x8000));
    }
}

// The digit over a message window shows for ticks 6..19 of every 20.
TEST_F(FrontEndFrameTest, TheMessageDigitBlinks) {
    state(state_lo(0x80));
    gWindowState.set(rdram(), 2);
    gWindowAlpha.set(rdram(), 200);
    gMessageDigit.set(rdram(), 3);
    gTickCount.set(rdram(), 26);
    run();
    EXPECT_TRUE(called("sprintf(0x8021AB72, 0x802105F4, 3)"));
    EXPECT_TRUE(called("func_80259CCC(0x80336B90, 0x8021AB72, 0, 1, 0, 0x118, 0x8C, 0x1A, 0x16, 1, 0, 0, 0, 0xC8)"));
    EXPECT_TRUE(called("func_80259DC8(0x80336B90, 0x8021AB72, 0, 1, 0, 0x11A, 0x8E, 0x12, 0x12, 1, 0xFF, 0xFF, 0, "
                       "0xC8, 0xFF, 0, 0, 0xC8)"));
    EXPECT_TRUE(called("func_801F51C8(0x80336B90, 0x8033B4E8)"));
    gTickCount.set(rdram(), 25);
    run();
    EXPECT_EQ(count("sprintf"), 0);
}

// State (0, 0x80000000) waits out its delay, then closes its open window with sound 28.
TEST_F(FrontEndFrameTest, TheTimedMessageClosesAfterItsDelay) {
    state(state_lo(0x80000000));
    gWindowState.set(rdram(), 2);
    gMessageDelay.set(rdram(), 1);
    run();
    EXPECT_EQ(gMessageDelay.get(rdram()), 0u);
    EXPECT_EQ(count("func_8026AF6C"), 0);
    gWindowRevealing.set(rdram(), 2);
    run();
    EXPECT_EQ(count("func_8026AF6C"), 0);
    gWindowRevealing.set(rdram(), 0);
    run();
    EXPECT_TRUE(called("func_8026AF6C(0x4000)"));
    EXPECT_TRUE(called("func_80260650(0x80400000, 0x1C, 0)"));
}

// The slot follows the cursor of window 10 unless the host menu holds the
// input; a row that is no slot row makes it "none".
TEST_F(FrontEndFrameTest, TheSlotFollowsTheMenuCursor) {
    struct Case {
        uint8_t before;
        uint16_t cursor;
        bool gate;
        uint8_t after;
        std::string ticker;
    };
    const Case cases[] = {
        {4, 3, false, 1, "func_801E8EB8(1, 0)"}, {1, 5, false, 3, "func_801E8EB8(3, 1)"},
        {1, 7, false, 4, "func_801E8EB8(4, 1)"}, {1, 1, false, 4, "func_801E8EB8(4, 1)"},
        {4, 0, false, 4, ""},                    {1, 5, true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor);
        state(state_lo(0x400000));
        gSaveSlot.set(rdram(), c.before);
        menu_cursor(c.cursor);
        hooks.gate_closed = c.gate;
        run();
        EXPECT_EQ(gSaveSlot.get(rdram()), c.after);
        EXPECT_EQ(count("func_801E8EB8"), c.ticker.empty() ? 0 : 1);
        if (!c.ticker.empty()) {
            EXPECT_TRUE(called(c.ticker));
        }
    }
}

// The frame's ROM transfers: one receive per transfer and one decode per
// transfer not yet decoded, both counts read again after each.
TEST_F(FrontEndFrameTest, TheRomTransfersAreDrainedReReadingBothCounts) {
    state(state_lo(0x10000));
    calls.on("func_8024C404", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
        gPendingLoads.set(ram, 3);
        c->set_u32(reg::v0, c->u32(reg::a0));
    });
    calls.on("func_802A57AC").effect([](uint8_t* ram, GuestCpuContext*) {
        gPendingRawLoads.set(ram, gPendingRawLoads.get(ram) + 1);
    });
    for (int i = 0; i < 3; ++i) save.queues().push(GameQueues::kRomStream, 0);
    run();
    EXPECT_EQ(count("osRecvMesg(0x80315180, 0, 1)"), 3);
    EXPECT_EQ(count("func_802A57AC()"), 2);
}

}  // namespace
