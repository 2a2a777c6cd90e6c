#include "host/menus/pc_menu_hooks.h"

#include "core/guest/guest_call.h"
#include "core/guest/guest_memory.h"
#include "core/hooks/game_hooks.h"
#include "generated/guest_functions.h"
#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_menu_state.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

// The text the pause screen shows for its options entry (a text pointer of
// the window system); only this hook touches it.
constexpr GuestVar<uint32_t> gOptionsEntryText{0x802F582C};

constexpr uint32_t kEntryText = 0x80800000;  // spare memory after the console's 8 MiB
constexpr char kEntryName[] = "PC OPTIONS";
constexpr uint32_t kRequestPauseWindow = 0x8000;  // window 0, the pause menu
constexpr int16_t kOptionsEntry = 1;

// The game thread's own: the menu was opened by the pause hook, and the close
// result it has not consumed yet.
bool pause_menu_open = false;
int32_t pause_result = kPcMenuNoResult;

bool on_pause_screen(const uint8_t* rdram) {
    const GameState state = gGameState.get(rdram);
    return state == state_lo(0x4) || state == state_lo(0x100);
}

void request_pause_window(uint8_t* rdram, GuestCpuContext* ctx) {
    call_guest(rdram, ctx, func_8026AF6C, kRequestPauseWindow);
}

}  // namespace

bool pc_menu_pause_hook(uint8_t* rdram, GuestCpuContext* ctx) {
    // The selection halfword is the guest's to point at; anything but an
    // aligned halfword of console memory is refused before it is touched.
    const uint32_t selection = ctx->u32(reg::a0);
    if (!in_console_ram(selection, 2, 2)) return false;
    if (pause_result != kPcMenuNoResult) {
        const int32_t result = pause_result;
        pause_result = kPcMenuNoResult;
        pause_menu_open = false;
        if (result == kPcMenuGameOptions) {
            write_s16(rdram, selection, kOptionsEntry);  // the game shows its own options
            return false;
        }
        gResumeRequest.set(rdram, 0);
    } else if (pause_menu_open) {
        write_s16(rdram, selection, 0);
        gResumeRequest.set(rdram, 0);
        return true;
    } else {
        if ((::InputState::pad_buttons(rdram) & ::InputState::kButtonStart) != 0) return false;
        if (read_s16(rdram, selection) != kOptionsEntry || gWindowCurrentId.get(rdram) != 0) return false;
        open_pc_menu(kPcMenuFromPause);
        pause_menu_open = true;
    }
    write_s16(rdram, selection, 0);
    request_pause_window(rdram, ctx);
    return true;
}

void drop_window_output(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1) {
    const uint32_t sp = ctx->u32(reg::sp);
    if (sp - kGuestBase > kConsoleRamSize - 4 || sp % 4 != 0) return;
    if (entry_a1 - kGuestBase > kConsoleRamSize - FrameRecord::kSize) return;
    const uint32_t start = read_u32(rdram, sp);  // the write position the routine was given
    const uint32_t end = ctx->u32(reg::v0);
    if (entry_a1 + FrameRecord::kMainDisplayList <= start && start <= end &&
        end <= entry_a1 + FrameRecord::kMainDisplayListEnd && start % 8 == 0) {
        ctx->set_u32(reg::v0, start);
    }
}

void reset_pause_menu_hooks() {
    pause_menu_open = false;
    pause_result = kPcMenuNoResult;
}

void pc_menu_title_hook(uint8_t* rdram) {
    for (uint32_t i = 0; i < sizeof kEntryName; ++i) {
        write_u8(rdram, kEntryText + i, static_cast<uint8_t>(kEntryName[i]));
    }
    gOptionsEntryText.set(rdram, kEntryText);
    if (pause_menu_open && !on_pause_screen(rdram)) {
        // The game left the pause screen under the menu: it goes without a result.
        close_pc_menu_for(kPcMenuFromPause);
        take_pc_menu_result(kPcMenuFromPause);
        pause_menu_open = false;
        pause_result = kPcMenuNoResult;
    }
}

void pc_menu_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1) {
    if (!pause_menu_open) return;
    drop_window_output(rdram, ctx, entry_a1);
    int32_t result = take_pc_menu_result(kPcMenuFromPause);
    if (result != kPcMenuNoResult) {
        pause_result = result;
    } else {
        result = pause_result;
    }
    gWindowResult.set(rdram, result == kPcMenuNoResult ? 0 : result == kPcMenuGameOptions ? 1 : -1);
}

}  // namespace qv
