// The pause step: acts on the item chosen in the pause window and the other
// windows of play (resume, quit, restart, music, the driven vehicle's control
// mode, help windows), after the host's PC settings menu had the chance to
// take it. Also the empty draw pass.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/game_hooks.h"
#include "translated/game/control_mode_line.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr uint32_t kQuietMusicFactor = 0x80308794;           // f32 of the game's read-only data

constexpr uint16_t kCancelled = 0xFFFF;

class PauseStep {
public:
    PauseStep(uint8_t* rdram, GuestCpuContext* ctx, uint32_t selection)
        : rdram_(rdram), ctx_(ctx), selection_(selection), state_(gGameState.get(rdram)) {}

    void run();

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    void window_request(uint32_t request) { call(func_8026AF6C, request); }
    void request_state(GameState state) { gGameStatePending.set(rdram_, state); }
    bool map_objects() const { return gTrackedObjectMode.get(rdram_) != 0 || gFocusPointMode.get(rdram_) != 0; }

    void play_selection(uint16_t item);
    void cancelled_in_play();
    void control_mode_line(uint16_t item);
    void menu_item(uint16_t item);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t selection_;  // the address of the selection halfword
    const GameState state_;
};

void PauseStep::run() {
    const uint16_t item = qv::read_u16(rdram_, selection_);
    if (state_ == state_lo(0x4) || state_ == state_lo(0x100)) {
        play_selection(item);
    } else if (state_ == state_lo(0x40) || state_ == state_lo(0x400)) {
        // The level's end screens: back to the level list, or on.
        const bool back = item == 24 || item == 34 || item == kCancelled;
        if (!back) {
            request_state(state_lo(0x2000));
        } else {
            request_state(SaveSlotRecord::current_level_recorded(rdram_) ? state_lo(0x8000000) : state_lo(0x4000));
        }
    } else if (state_ == state_hi(0x10)) {
        request_state(state_lo(0x4));
    } else if (state_ == state_hi(0x20000000)) {
        if (item == kCancelled) window_request(0x8001);
        request_state(state_lo(0x4));
    }
    qv::write_u16(rdram_, selection_, 0);
}

void PauseStep::play_selection(uint16_t item) {
    if (item == kCancelled) {
        cancelled_in_play();
    } else if (item == kControlModeItemA || item == kControlModeItemB) {
        control_mode_line(item);
    } else if (item >= 1 && item <= 40) {
        menu_item(item);
    }
}

// A window of play was cancelled: the pause menu comes back, or the window
// that leads to it.
void PauseStep::cancelled_in_play() {
    const int16_t window = gWindowCurrentId.get(rdram_);
    if (window == 1 || window == 6) {
        window_request(0x8000);
        if (map_objects()) {
            request_state(state_lo(0x100));
            call(func_802A45D4, 10u);
        }
    } else if (window == 13 || window == 88) {
        window_request(0x8001);
    }
}

// The control-mode line of the vehicle controls help window: the driven
// type's mode bit, then the new mode into the input recording.
void PauseStep::control_mode_line(uint16_t item) {
    const uint32_t type = gVehicleType.get(rdram_);
    const uint32_t bit = 1u << (type & 31);
    const uint32_t modes = SaveSlotRecord::current(rdram_) + SaveSlotRecord::kControlModes;
    const bool set = mode_1_is_item_b(type) == (item == kControlModeItemB);
    qv::write_u32(rdram_, modes, set ? qv::read_u32(rdram_, modes) | bit : qv::read_u32(rdram_, modes) & ~bit);
    call(func_8025BBE8, set ? 128u : 64u, 0u, 0u);
}

void PauseStep::menu_item(uint16_t item) {
    switch (item) {
        case 1: {  // the options entry, offered to the host's menu first
            const uint8_t type = gVehicleType.get(rdram_);
            const uint32_t row = WindowOption::at(WindowOption::kMainTable, 7);
            const uint16_t flags = qv::read_u16(rdram_, row + WindowOption::kFlags);
            if (type == 6 || type == 11 || type == 17 || type == 18) {
                qv::write_u16(rdram_, row + WindowOption::kFlags,
                              static_cast<uint16_t>(flags & ~WindowOption::kFlagSelectable));
                qv::write_u8(rdram_, row + WindowOption::kColour, 8);
            } else {
                qv::write_u16(rdram_, row + WindowOption::kFlags,
                              static_cast<uint16_t>(flags | WindowOption::kFlagSelectable));
                qv::write_u8(rdram_, row + WindowOption::kColour, 7);
            }
            window_request(0x8001);
            request_state(state_lo(0x4));
            break;
        }
        case 2:  // the level's progress tally
            call(func_80285EF4, gLevelStartTick.get(rdram_));
            break;
        case 3: {  // restart: a fade toward the level's start
            const uint8_t kind = qv::read_u8(rdram_, LevelMission::at(gCurrentLevel.get(rdram_)) + LevelMission::kKind);
            call(func_80275270, 0u, (kind & 0x81) != 0 ? 0x2000u : 0x20000000u, 0.5f);
            break;
        }
        case 4:  // the level list
            call(func_80275270, 0u, 0x4000u, 0.5f);
            break;
        case 7:
            call(func_8028B240);  // the controls help window of the driven type
            break;
        case 8:  // quit to the front end
            request_state(state_hi(0x20000000));
            window_request(0x805E);
            gCameraCut.set(rdram_, 1);
            break;
        case 9: {  // the music window, its cursor on the current choice
            call(func_80260DF0);
            const uint16_t cursor = qv::result_f32(ctx_) == 1.0f ? 40 : 39;
            qv::write_u16(rdram_, WindowRecord::at(13) + WindowRecord::kCursor, cursor);
            window_request(0x800D);
            break;
        }
        case 17: {
            const uint32_t flags = WindowRecord::at(6) + WindowRecord::kFlags;
            qv::write_u32(rdram_, flags, qv::read_u32(rdram_, flags) | 0x80);
            break;
        }
        case 39:  // music quiet
            call(func_80260D7C, qv::read_f32(rdram_, kQuietMusicFactor));
            break;
        case 40:  // music at full volume
            call(func_80260D7C, 1.0f);
            break;
        default:  // items without an action of their own
            break;
    }
}

}  // namespace

// The pause step, given the address of the selection halfword.
QV_GUEST_FUNCTION(0x8024BDA4, func_8024BDA4) {
    const uint32_t selection = ctx->u32(qv::reg::a0);
    if (qv::pc_menu_open_hook(rdram, ctx)) return;  // the host's menu took the selection
    PauseStep step(rdram, ctx, selection);
    step.run();
}

// The empty draw pass: clears the word and hands the display-list pointer back.
QV_GUEST_FUNCTION(0x8024C404, func_8024C404) {
    qv::write_u32(rdram, ctx->u32(qv::reg::a2), 0);
    ctx->set_u32(qv::reg::v0, ctx->u32(qv::reg::a0));
}
