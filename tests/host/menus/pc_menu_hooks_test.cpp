#include <gtest/gtest.h>

#include <vector>

#include "core/guest/guest_call.h"
#include "core/guest/guest_registry.h"
#include "core/hooks/game_hooks.h"
#include "host/menus/pc_menu_section.h"
#include "tests/host/menus/menu_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

using test::axis_event;
using test::hold_key;
using test::key_event;
using test::mouse_event;

constexpr uint32_t kSelection = 0x8036BB16;  // gWindowResult
constexpr uint32_t kFrame = 0x803156F8;      // frame record 0
constexpr uint32_t kOptionsEntryText = 0x802F582C;

// The pause screen on synthetic guest memory, with the window request recorded.
class PcMenuHooksTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        gGameState.set(rdram(), state_lo(0x4));
        gWindowCurrentId.set(rdram(), 0);
        ctx()->set_u32(reg::a0, kSelection);
    }
    bool pause_step(int16_t selection) {
        gWindowResult.set(rdram(), selection);
        gResumeRequest.set(rdram(), 1);
        ctx()->set_u32(reg::a0, kSelection);
        return pc_menu_open_hook(rdram(), ctx());
    }
    void window_routine() {
        pc_menu_title_hook(rdram());
        pc_menu_window_hook(rdram(), ctx(), kFrame);
    }

    std::vector<uint32_t> requests;
    GuestFake window_request{"func_8026AF6C",
                             [this](uint8_t*, GuestCpuContext* c) { requests.push_back(c->u32(reg::a0)); }};
};

TEST_F(PcMenuHooksTest, ThePauseCycleOpensRequestsWindowZeroAndReturnsAfterBack) {
    EXPECT_TRUE(pause_step(1));  // the options entry
    EXPECT_TRUE(pc_menu_is_open());
    EXPECT_EQ(requests, std::vector<uint32_t>{0x8000});
    EXPECT_EQ(gWindowResult.get(rdram()), 0);

    window_routine();
    EXPECT_EQ(gWindowResult.get(rdram()), 0);  // still open
    EXPECT_TRUE(pause_step(0));                // the menu holds the pause step
    EXPECT_EQ(gResumeRequest.get(rdram()), 0);
    EXPECT_EQ(requests.size(), 1u);

    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));  // back
    EXPECT_FALSE(pc_menu_is_open());
    window_routine();
    EXPECT_EQ(gWindowResult.get(rdram()), -1);
    window_routine();  // kept until the pause hook consumes it
    EXPECT_EQ(gWindowResult.get(rdram()), -1);
    EXPECT_TRUE(pause_step(-1));
    EXPECT_EQ(gWindowResult.get(rdram()), 0);
    EXPECT_EQ(gResumeRequest.get(rdram()), 0);
    EXPECT_EQ(requests, (std::vector<uint32_t>{0x8000, 0x8000}));
    EXPECT_FALSE(pc_menu_is_open());
    window_routine();  // the hooks are done with this cycle
    EXPECT_EQ(gWindowResult.get(rdram()), 0);
    EXPECT_EQ(spare_text(read_u32(rdram(), kOptionsEntryText)), "PC OPTIONS");
}

TEST_F(PcMenuHooksTest, GameOptionsHandsSelectionOneBackToTheGame) {
    ASSERT_TRUE(pause_step(1));
    with_pc_menu([](PcMenuState& s) {
        pc_menu_select_tab(s, 3);
        s.focus_kind = kFocusButton;
        s.focus_index = kButtonLeave;
        return 0;
    });
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    ASSERT_FALSE(pc_menu_is_open());
    window_routine();
    EXPECT_EQ(gWindowResult.get(rdram()), 1);
    gResumeRequest.set(rdram(), 1);
    ctx()->set_u32(reg::a0, kSelection);
    EXPECT_FALSE(pc_menu_open_hook(rdram(), ctx()));
    EXPECT_EQ(gWindowResult.get(rdram()), 1);  // p = 1: the game shows its own options
    EXPECT_EQ(gResumeRequest.get(rdram()), 1);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(PcMenuHooksTest, TheMenuOpensOnlyForTheOptionsEntryOfWindowZeroWithoutStartHeld) {
    struct Case {
        const char* what;
        int16_t selection;
        int16_t window;
        uint16_t buttons;
    };
    for (const Case& c : {Case{"another entry", 2, 0, 0}, Case{"another window", 1, 3, 0},
                          Case{"START held", 1, 0, ::InputState::kButtonStart}}) {
        gWindowCurrentId.set(rdram(), c.window);
        write_u16(rdram(), ::InputState::field(::InputState::kPadButtons), c.buttons);
        EXPECT_FALSE(pause_step(c.selection)) << c.what;
        EXPECT_FALSE(pc_menu_is_open()) << c.what;
        EXPECT_EQ(gWindowResult.get(rdram()), c.selection) << c.what;
    }
    EXPECT_TRUE(requests.empty());
}

TEST_F(PcMenuHooksTest, ASelectionAddressOutsideConsoleMemoryAnswersFalseTouchingNothing) {
    ASSERT_TRUE(pause_step(1));
    handle_input_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    window_routine();
    for (uint32_t a0 : {0x80800000u, 0x8036BB17u, 0x00000010u, 0x807FFFFFu}) {
        ctx()->set_u32(reg::a0, a0);
        EXPECT_FALSE(pc_menu_open_hook(rdram(), ctx())) << std::hex << a0;
    }
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(pause_step(-1));  // the result waited for a usable call
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(PcMenuHooksTest, LeavingThePauseStateClosesTheMenuSilently) {
    ASSERT_TRUE(pause_step(1));
    gGameState.set(rdram(), state_lo(0x100));  // the other pause screen keeps it
    window_routine();
    EXPECT_TRUE(pc_menu_is_open());
    gGameState.set(rdram(), state_lo(0x20));
    gWindowResult.set(rdram(), 7);
    window_routine();
    EXPECT_FALSE(pc_menu_is_open());
    EXPECT_EQ(gWindowResult.get(rdram()), 7);  // no result reached the game
    EXPECT_EQ(take_pc_menu_result(kPcMenuFromPause), kPcMenuNoResult);
    gGameState.set(rdram(), state_lo(0x4));
    EXPECT_FALSE(pause_step(0));  // nothing left to hand back
}

TEST_F(PcMenuHooksTest, TheWindowOutputIsDroppedOnlyWithinTheFrameRecordsList) {
    constexpr uint32_t kSp = 0x807EFF00;
    constexpr uint32_t kList = kFrame + FrameRecord::kMainDisplayList;
    constexpr uint32_t kListEnd = kFrame + FrameRecord::kMainDisplayListEnd;
    struct Case {
        const char* what;
        uint32_t sp;
        uint32_t a1;
        uint32_t start;  // the word at sp
        uint32_t v0;
        bool dropped;
    };
    for (const Case& c : {Case{"appended commands", kSp, kFrame, kList + 0x40, kList + 0x80, true},
                          Case{"nothing appended", kSp, kFrame, kList + 0x40, kList + 0x40, true},
                          Case{"the list's whole room", kSp, kFrame, kList, kListEnd, true},
                          Case{"start before the list", kSp, kFrame, kList - 8, kList + 0x80, false},
                          Case{"result past the list", kSp, kFrame, kList, kListEnd + 8, false},
                          Case{"result before the start", kSp, kFrame, kList + 0x80, kList + 0x40, false},
                          Case{"unaligned start", kSp, kFrame, kList + 0x44, kList + 0x80, false},
                          Case{"unaligned sp", kSp + 2, kFrame, kList, kList + 0x80, false},
                          Case{"sp outside console memory", 0x80800000, kFrame, kList, kList + 0x80, false},
                          Case{"record past console memory", kSp, 0x807DEB70, 0x807E3420, 0x807E3428, false}}) {
        ctx()->set_u32(reg::sp, c.sp);
        if (c.sp < kConsoleRamEnd) write_u32(rdram(), c.sp & ~3u, c.start);
        ctx()->set_u32(reg::v0, c.v0);
        drop_window_output(rdram(), ctx(), c.a1);
        EXPECT_EQ(ctx()->u32(reg::v0), c.dropped ? c.start : c.v0) << c.what;
    }
    // The window hook drops only while the pause hook's menu is open.
    ctx()->set_u32(reg::sp, kSp);
    write_u32(rdram(), kSp, kList);
    ctx()->set_u32(reg::v0, kList + 0x100);
    pc_menu_window_hook(rdram(), ctx(), kFrame);
    EXPECT_EQ(ctx()->u32(reg::v0), kList + 0x100);
    ASSERT_TRUE(pause_step(1));
    ctx()->set_u32(reg::sp, kSp);
    ctx()->set_u32(reg::v0, kList + 0x100);
    pc_menu_window_hook(rdram(), ctx(), kFrame);
    EXPECT_EQ(ctx()->u32(reg::v0), kList);
}

}  // namespace
}  // namespace qv
