#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/guest/guest_call.h"
#include "core/guest/guest_registry.h"
#include "core/hooks/game_hooks.h"
#include "tests/host/menus/menu_fixture.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

using test::axis_event;
using test::hold_key;
using test::key_event;
using test::mouse_event;

constexpr GameState kTitle = state_lo(0x10000);

class MainMenuTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        gGameState.set(rdram(), kTitle);
        gWindowCurrentId.set(rdram(), -1);
        reset_main_menu(rdram());  // the game loop enters the title state
        frame();                   // nothing held: the first frame step ends the hold
    }
    // One frame step of the main menu with these keys held.
    static bool frame(std::initializer_list<SDL_Scancode> held = {}) {
        RawInputState snapshot;
        for (SDL_Scancode key : held) snapshot.keys[key] = 1;
        Controls pad = make_default_controls();
        return main_menu_input_frame(pad, snapshot);
    }
    static uint64_t cursor() {
        return with_main_menu([](MainMenu& m) { return m.state.cursor; });
    }
    static int32_t screen() {
        return with_main_menu([](MainMenu& m) { return m.state.screen; });
    }
    static bool consumed(const SDL_Event& event) {
        Controls pad = make_default_controls();
        return handle_main_menu_event(event, pad);
    }
    static std::string traced(const std::function<void()>& run) {
        setenv("QV_TRACE_FRONTEND_MENU", "1", 1);
        testing::internal::CaptureStderr();
        run();
        unsetenv("QV_TRACE_FRONTEND_MENU");
        return testing::internal::GetCapturedStderr();
    }

    std::vector<uint32_t> requests;
    GuestFake window_request{"func_8026AF6C",
                             [this](uint8_t*, GuestCpuContext* c) { requests.push_back(c->u32(reg::a0)); }};
};

TEST_F(MainMenuTest, TheCursorWrapsBothWays) {
    EXPECT_TRUE(main_menu_is_active());
    for (uint64_t expected : {2u, 1u, 0u, 2u}) {
        tap(SDL_SCANCODE_UP);
        EXPECT_EQ(cursor(), expected);
    }
    for (uint64_t expected : {0u, 1u, 2u, 0u}) {
        tap(SDL_SCANCODE_DOWN);
        EXPECT_EQ(cursor(), expected);
    }
    EXPECT_EQ(make_main_menu_snapshot(controls())->cursor, 0u);
}

TEST_F(MainMenuTest, AKeyHeldAtOpenWorksOnlyAfterItIsPressedAgain) {
    reset_main_menu(rdram());
    EXPECT_TRUE(consumed(key_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN)));  // held once: no effect
    EXPECT_TRUE(frame({SDL_SCANCODE_DOWN}));
    EXPECT_EQ(cursor(), 0u);
    EXPECT_TRUE(consumed(key_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN)));  // still the old press
    EXPECT_TRUE(consumed(key_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true)));
    EXPECT_EQ(cursor(), 0u);
    EXPECT_TRUE(consumed(key_event(SDL_KEYUP, SDL_SCANCODE_DOWN)));
    EXPECT_TRUE(consumed(key_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN)));
    EXPECT_EQ(cursor(), 1u);
    EXPECT_TRUE(consumed(key_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN)));  // latched until released
    EXPECT_EQ(cursor(), 1u);
}

TEST_F(MainMenuTest, BackDoesNothingAndIsNotLatched) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(consumed(key_event(SDL_KEYDOWN, SDL_SCANCODE_X)));
        EXPECT_EQ(cursor(), 0u);
        EXPECT_EQ(screen(), kMainScreen);
        EXPECT_EQ(with_main_menu([](MainMenu& m) { return m.key_latch[SDL_SCANCODE_X]; }), 0);
    }
}

TEST_F(MainMenuTest, TheStickActsOnceUntilItIsBackInsideTheRestZone) {
    struct Step {
        int value;
        uint64_t cursor;
    };
    // Left stick down moves the cursor down.
    // A push straight to the other side, without passing the rest zone, stays latched.
    for (const Step& s : {Step{30000, 1}, Step{30000, 1}, Step{10000, 1}, Step{30000, 1}, Step{6500, 1}, Step{30000, 2},
                          Step{-30000, 2}, Step{0, 2}, Step{-25000, 1}, Step{-25000, 1}, Step{0, 1}, Step{-22000, 0}}) {
        EXPECT_TRUE(consumed(axis_event(SDL_CONTROLLER_AXIS_LEFTY, s.value)));
        EXPECT_EQ(cursor(), s.cursor) << s.value;
    }
}

TEST_F(MainMenuTest, EachItemAreaIs448By38WithNothingBetweenItems) {
    struct Case {
        int x;
        int y;
        int cursor;  // -1: no hit
    };
    for (const Case& c :
         {Case{96, 195, 0}, Case{543, 232, 0}, Case{95, 200, -1}, Case{544, 200, -1}, Case{300, 233, -1},
          Case{300, 250, -1}, Case{300, 251, 1}, Case{300, 344, 2}, Case{300, 345, -1}, Case{300, 194, -1}}) {
        with_main_menu([](MainMenu& m) { return m.state.cursor = 1; });
        const bool hit = with_main_menu(
            [&](MainMenu& m) { return main_menu_hit_test(m, static_cast<float>(c.x), static_cast<float>(c.y)); });
        EXPECT_EQ(hit, c.cursor >= 0) << c.x << "," << c.y;
        EXPECT_EQ(cursor(), c.cursor >= 0 ? static_cast<uint64_t>(c.cursor) : 1u) << c.x << "," << c.y;
    }
    consumed(mouse_event(SDL_MOUSEBUTTONDOWN, 300, 240));  // a click between items does nothing
    EXPECT_EQ(screen(), kMainScreen);
    EXPECT_EQ(take_main_menu_action(), 0);
}

TEST_F(MainMenuTest, CloseGameTracesCloseAndYieldsActionThreeOnce) {
    const std::string err = traced([] {
        consumed(mouse_event(SDL_MOUSEBUTTONDOWN, 300, 320));
        consumed(mouse_event(SDL_MOUSEBUTTONDOWN, 300, 320));
        tap(SDL_SCANCODE_Z);
    });
    EXPECT_EQ(err, "{\"event\":\"frontend\",\"screen\":\"close\"}\n");
    EXPECT_EQ(take_main_menu_action(), 3);
    EXPECT_EQ(take_main_menu_action(), 0);
}

TEST_F(MainMenuTest, PcOptionsRoutesEventsToThePcMenuAndEmptiesTheMainSnapshot) {
    const std::string err = traced([] {
        tap(SDL_SCANCODE_DOWN);
        tap(SDL_SCANCODE_Z);
        frame();
        tap(SDL_SCANCODE_DOWN);  // the PC settings menu's focus moves, the cursor stays
        EXPECT_EQ(make_main_menu_snapshot(controls()), nullptr);
        EXPECT_NE(make_pc_settings_snapshot(controls()), nullptr);
        EXPECT_EQ(make_pc_settings_snapshot(controls())->origin, kPcMenuFromMainMenu);
        EXPECT_EQ(with_pc_menu([](PcMenuState& s) { return s.focus_index; }), 1u);
        EXPECT_EQ(cursor(), 1u);
        EXPECT_TRUE(main_menu_is_active());
        tap(SDL_SCANCODE_ESCAPE);  // the PC settings menu closes with result 3
        EXPECT_NE(make_main_menu_snapshot(controls()), nullptr);
    });
    EXPECT_EQ(err,
              "{\"event\":\"frontend\",\"screen\":\"options\"}\n"
              "{\"event\":\"frontend\",\"screen\":\"main-options-return\"}\n");
    EXPECT_EQ(screen(), kMainScreen);
}

TEST_F(MainMenuTest, StartGameRequestsWindowTenAndBackingOutReopensOnTheFirstItem) {
    tap(SDL_SCANCODE_DOWN);
    tap(SDL_SCANCODE_UP);
    tap(SDL_SCANCODE_Z);  // Start Game
    EXPECT_EQ(screen(), kFilesScreen);
    EXPECT_FALSE(main_menu_is_active());
    EXPECT_EQ(make_main_menu_snapshot(controls()), nullptr);

    for (int r = 0; r < 32; ++r) ctx()->set_u32(r, 0x1000 + r);
    const GuestCpuContext before = *ctx();
    frontend_title_hook(rdram(), ctx());
    EXPECT_EQ(requests, std::vector<uint32_t>{0x800A});
    EXPECT_EQ(std::memcmp(ctx()->gpr, before.gpr, sizeof before.gpr), 0);  // the guest keeps its registers
    frontend_title_hook(rdram(), ctx());
    EXPECT_EQ(requests.size(), 1u);

    gWindowCurrentId.set(rdram(), 10);
    EXPECT_FALSE(frontend_menu_active(rdram()));
    gWindowResult.set(rdram(), -1);  // the player backed out of window 10
    const std::string err = traced([this] { frontend_title_hook(rdram(), ctx()); });
    EXPECT_EQ(err, "{\"event\":\"frontend\",\"screen\":\"main\"}\n");
    EXPECT_EQ(gWindowResult.get(rdram()), 0);
    ASSERT_NE(make_main_menu_snapshot(controls()), nullptr);
    EXPECT_EQ(make_main_menu_snapshot(controls())->cursor, 0u);
    EXPECT_TRUE(frontend_menu_active(rdram()));
}

TEST_F(MainMenuTest, TheGateLetsTheGuestTitleCodeRunOnceAfterTheReset) {
    gWindowCurrentId.set(rdram(), 10);
    EXPECT_FALSE(frontend_input_gate(rdram()));  // the pass after the reset
    EXPECT_TRUE(frontend_input_gate(rdram()));
    gGameState.set(rdram(), state_lo(0x400000));
    EXPECT_FALSE(frontend_input_gate(rdram()));  // the menu is the title state's only
    gGameState.set(rdram(), state_lo(0x200000));
    reset_main_menu(rdram());  // left alone in that state
    gGameState.set(rdram(), kTitle);
    EXPECT_TRUE(frontend_input_gate(rdram()));
}

TEST_F(MainMenuTest, TheWindowHookDropsWindowTensDrawingWhileTheMenuShows) {
    constexpr uint32_t kFrame = 0x80336B90;
    constexpr uint32_t kSp = 0x807EFF00;
    const uint32_t list = kFrame + 0x48B0;
    write_u32(rdram(), kSp, list);
    struct Case {
        int16_t window;
        bool files_screen;
        bool dropped;
    };
    for (const Case& c : {Case{10, false, true}, Case{9, false, false}, Case{10, true, false}}) {
        with_main_menu([&](MainMenu& m) { return m.state.screen = c.files_screen ? kFilesScreen : kMainScreen; });
        gWindowCurrentId.set(rdram(), c.window);
        gWindowResult.set(rdram(), 5);
        ctx()->set_u32(reg::sp, kSp);
        ctx()->set_u32(reg::v0, list + 0x30);
        frontend_window_hook(rdram(), ctx(), kFrame);
        EXPECT_EQ(ctx()->u32(reg::v0), c.dropped ? list : list + 0x30);
        EXPECT_EQ(gWindowResult.get(rdram()), c.dropped ? 0 : 5);
    }
}

}  // namespace
}  // namespace qv
