#include <gtest/gtest.h>

#include <string>

#include "core/hooks/game_hooks.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

struct HookCase {
    const char* hook;
    void (*call)(uint8_t* rdram, GuestCpuContext* ctx);
};

// Game code can call every hook now; until its menu or prompt code is written,
// each ends the program naming itself. One test per hook, since each death test
// starts the test program again.
const HookCase kHooks[] = {
    {"replace_action_prompt", [](uint8_t* rdram, GuestCpuContext* ctx) { replace_action_prompt(rdram, ctx); }},
    {"draw_action_glyphs", [](uint8_t* rdram, GuestCpuContext*) { draw_action_glyphs(rdram, 0x80300000, 0x803156F8); }},
    {"clear_action_glyphs", [](uint8_t*, GuestCpuContext*) { clear_action_glyphs(); }},
    {"pc_menu_title_hook", [](uint8_t* rdram, GuestCpuContext*) { pc_menu_title_hook(rdram); }},
    {"pc_menu_window_hook", [](uint8_t* rdram, GuestCpuContext* ctx) { pc_menu_window_hook(rdram, ctx, 0x803156F8); }},
    {"frontend_title_hook", [](uint8_t* rdram, GuestCpuContext* ctx) { frontend_title_hook(rdram, ctx); }},
    {"frontend_input_gate", [](uint8_t* rdram, GuestCpuContext*) { frontend_input_gate(rdram); }},
    {"frontend_menu_active", [](uint8_t* rdram, GuestCpuContext*) { frontend_menu_active(rdram); }},
    {"frontend_window_hook",
     [](uint8_t* rdram, GuestCpuContext* ctx) { frontend_window_hook(rdram, ctx, 0x803156F8); }},
};

class GameHooksDeathTest : public test::GuestTest, public testing::WithParamInterface<HookCase> {};

TEST_P(GameHooksDeathTest, PlaceholderEndsWithItsNotBuiltEvent) {
    EXPECT_EXIT(GetParam().call(rdram(), ctx()), testing::ExitedWithCode(71),
                test::fatal_line(std::string("not_built:") + GetParam().hook, 0));
}

INSTANTIATE_TEST_SUITE_P(Hooks, GameHooksDeathTest, testing::ValuesIn(kHooks),
                         [](const testing::TestParamInfo<HookCase>& info) { return std::string(info.param.hook); });

}  // namespace
}  // namespace qv
