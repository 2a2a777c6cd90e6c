#include "host/menus/main_menu_hooks.h"

#include <mutex>

#include "core/guest/guest_call.h"
#include "core/guest/guest_memory.h"
#include "core/hooks/game_hooks.h"
#include "generated/guest_functions.h"
#include "host/menus/main_menu_state.h"
#include "host/menus/pc_menu_hooks.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

constexpr GameState kTitleState = state_lo(0x10000);
constexpr int16_t kFrontEndWindow = 10;
constexpr int16_t kNoWindow = -1;
constexpr uint32_t kRequestFrontEndWindow = 0x800A;

// The game thread's own: the guest's title-menu code may run once after the
// game loop re-entered the title state.
bool gate_pass = false;

bool in_title_state(const uint8_t* rdram) { return gGameState.get(rdram) == kTitleState; }

}  // namespace

void main_menu_reset_hook() {
    {
        std::lock_guard lock(main_menu_mutex());
        open_main_menu(main_menu());
    }
    gate_pass = true;
}

void reset_main_menu_hooks() { gate_pass = false; }

bool frontend_menu_active(const uint8_t* rdram) {
    if (!in_title_state(rdram)) return false;
    std::lock_guard lock(main_menu_mutex());
    const MainMenu& menu = main_menu();
    return menu.open && menu.state.screen != kFilesScreen;
}

bool frontend_input_gate(const uint8_t* rdram) {
    if (gate_pass && in_title_state(rdram) && gWindowCurrentId.get(rdram) == kFrontEndWindow) {
        gate_pass = false;
        return false;
    }
    return frontend_menu_active(rdram);
}

void frontend_title_hook(uint8_t* rdram, GuestCpuContext* ctx) {
    const int16_t window = gWindowCurrentId.get(rdram);
    if (!in_title_state(rdram) || (window != kFrontEndWindow && window != kNoWindow)) return;
    {
        std::lock_guard lock(main_menu_mutex());
        MainMenu& menu = main_menu();
        if (!menu.start_requested) {
            if (menu.open && menu.state.screen != kFilesScreen) {
                gWindowResult.set(rdram, 0);
            } else if (gWindowResult.get(rdram) == -1) {
                // The player backed out of the game's window 10: the host menu returns.
                gWindowResult.set(rdram, 0);
                open_main_menu(menu);
            }
            return;
        }
        menu.start_requested = false;
        gWindowResult.set(rdram, 0);
    }
    // The request runs as guest code with no menu lock held; the title routine
    // then goes on with its own registers.
    const GuestCpuContext saved = *ctx;
    call_guest(rdram, ctx, func_8026AF6C, kRequestFrontEndWindow);
    *ctx = saved;
}

void frontend_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1) {
    if (gWindowCurrentId.get(rdram) != kFrontEndWindow || !frontend_menu_active(rdram)) return;
    drop_window_output(rdram, ctx, entry_a1);
    gWindowResult.set(rdram, 0);
}

}  // namespace qv
