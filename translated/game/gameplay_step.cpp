// One frame of play, run by the game loop in the gameplay states: it submits
// the display list built by the previous call, flips the frame records,
// handles pause and resume, runs the level's objects, vehicles and HUD
// logic, builds this frame's display list, waits for the frame's ROM loads
// and latches the level's success or failure.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// Globals only the frame step uses.
constexpr qv::GuestVar<uint8_t> gMapScrollLatch{0x80364A7C};
constexpr qv::GuestVar<int32_t> gMapScrollSpeed{0x80364A80};
constexpr qv::GuestVar<uint32_t> gWord_80370C38{0x80370C38};
constexpr qv::GuestVar<int32_t> gWord_803EF6F0{0x803EF6F0};  // map view: upper and lower edge
constexpr qv::GuestVar<int32_t> gWord_803EF6F8{0x803EF6F8};

constexpr uint32_t kPauseItemFlags = 0x802F583C;
constexpr uint32_t kPauseItemByte = 0x802F5854;

// Read-only doubles of the game's data: zoom steps and map-view window factors.
constexpr uint32_t kZoomOutStep = 0x80308508;
constexpr uint32_t kZoomInStep = 0x80308510;
constexpr uint32_t kMapShrink = 0x80308518;
constexpr uint32_t kMapShrinkFloor = 0x80308520;
constexpr uint32_t kMapShrinkSet = 0x80308528;
constexpr uint32_t kMapGrowHeld = 0x80308530;
constexpr uint32_t kMapGrow = 0x80308538;

using InputState::kButtonA, InputState::kButtonB, InputState::kButtonZ, InputState::kButtonStart;
using InputState::kButtonR, InputState::kButtonCUp, InputState::kButtonCDown, InputState::kButtonCRight;

// The step's frame: outgoing arguments, then the display-list pointer that
// the frame builder advances through its address.
constexpr uint32_t kGameplayStepFrameSize = 0x70;
constexpr uint32_t kDisplayList = 0x64;

constexpr uint32_t kCommandCounter = gDisplayListLength.address;  // handed to the draw passes

class GameplayStep {
public:
    GameplayStep(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kGameplayStepFrameSize), state_(gGameState.get(rdram)) {}

    void run();

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t result() const { return qv::result_u32(ctx_); }

    // Buttons of the controller read the step has collected so far.
    bool held(uint16_t mask) const { return (InputState::pad_buttons(rdram_) & mask) != 0; }
    bool pressed(uint16_t mask) const { return held(mask) && (InputState::pad_buttons_prev(rdram_) & mask) == 0; }
    bool lo_has(uint32_t mask) const { return state_.lo_has(mask); }
    bool paused() const { return gPaused.get(rdram_) != 0; }
    bool fading() {
        call(func_802753C0);
        return result() != 0;
    }
    void fade_to(GameState state) { call(func_80275390, state.hi, state.lo); }
    void sound(uint32_t id) { start_sound(rdram_, ctx_, id); }
    void window_request(uint32_t request) { call(func_8026AF6C, request); }
    void request_state(GameState state) { gGameStatePending.set(rdram_, state); }
    bool level_recorded() const { return SaveSlotRecord::current_level_recorded(rdram_); }
    bool map_objects() const { return gTrackedObjectMode.get(rdram_) != 0 || gFocusPointMode.get(rdram_) != 0; }
    uint32_t record() const { return FrameRecord::at(gFrameIndex.get(rdram_)); }
    int32_t player(uint32_t axis) const { return qv::read_s32(rdram_, gPlayerPos.at(axis)); }
    int32_t camera(uint32_t axis) const { return qv::read_s32(rdram_, gCameraEye.at(axis)); }
    uint8_t vehicle_type() const { return gVehicleType.get(rdram_); }
    uint32_t kind_window_request() {
        call(func_8026F92C, 0u, gLevelKind.get(rdram_));
        return qv::read_u8(rdram_, LevelKindTables::kWindowInPlay + result()) | 0x8000u;
    }
    uint32_t dl() const { return qv::read_u32(rdram_, frame_.at(kDisplayList)); }
    void set_dl(uint32_t value) { qv::write_u32(rdram_, frame_.at(kDisplayList), value); }
    // A draw pass returns the advanced display-list pointer.
    template <class... Args>
    void draw(GuestFunction* pass, Args... args) {
        call(pass, args...);
        set_dl(result());
    }

    uint32_t find_vehicle() const;
    uint32_t find_object_type() const;

    void debug_level_end_keys();
    void alternate_frame_builders();
    void view_setup();
    void pause_and_resume();
    void zoom_and_map_switch();
    void map_view_scroll();
    void b_button();
    void level_objects();
    void level_logic();
    void hud_and_overlay();
    void start_or_a();
    void hud_dim();
    void wait_for_rom_loads();
    void jitter();
    void latch_level_end();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    const GameState state_;  // only the game loop changes the current state
};

// The driven vehicle's record: the first of the list whose type is
// gVehicleType; 0 when the list has none.
uint32_t GameplayStep::find_vehicle() const {
    const uint32_t end = VehicleRecord::list_end(rdram_);
    for (uint32_t record = VehicleRecord::kFirst; record < end; record += VehicleRecord::kSize) {
        if (qv::read_u32(rdram_, record + VehicleRecord::kType) == vehicle_type()) return record;
    }
    return 0;
}

// The driven type's object-type record, searched up to the write pointer; 0 when none.
uint32_t GameplayStep::find_object_type() const {
    const uint32_t end = gWord_803643CC.get(rdram_);
    for (uint32_t record = gWord_803643C8.get(rdram_); record < end; record += ObjectTypeRecord::kSize) {
        if (qv::read_u8(rdram_, record + ObjectTypeRecord::kType) == vehicle_type()) return record;
    }
    return 0;
}

void GameplayStep::debug_level_end_keys() {
    if (gDebugKeys.get(rdram_) == 0 || !pressed(kButtonCRight) || !lo_has(0x104)) return;
    gCompleteRequest.set(rdram_, 1);
    gFailRequest.set(rdram_, 0);
    if (held(kButtonCUp) && !(gLevelKind.get(rdram_) == 1 && level_recorded())) {
        gCompleteRequest.set(rdram_, 0);
        gFailRequest.set(rdram_, 1);
    }
    if (held(kButtonZ) && gCompleteRequest.get(rdram_) != 0) {
        gRecountAllDestroyed.set(rdram_, 1);
        qv::write_u16(rdram_, Tally::kCurrent + Tally::kRdusFound, gRduTotal.get(rdram_));
        qv::write_u8(rdram_, Tally::kCurrent + Tally::kTargets, gTargetsTotal.get(rdram_));
        gByte_80365066.set(rdram_, 1);
        call(func_80285AB0, 2u);
        call(func_80285AB0, 1u);
    }
    if (level_recorded() && gLevelKind.get(rdram_) == 1 && gCompleteRequest.get(rdram_) != 0) {
        gPauseRequest.set(rdram_, 1);
        fade_to(state_lo(0x8000000));
    }
}

// Every other frame the driven type's picture is redrawn, and on the other
// frames (once a few have passed) the box display list is built.
void GameplayStep::alternate_frame_builders() {
    if (gModeFrames.get(rdram_) == 0) return;
    const uint8_t index = gFrameIndex.get(rdram_);
    if (index == 1) {
        const uint32_t vehicle = find_vehicle();
        const uint32_t type = find_object_type();
        if (vehicle == 0 || type == 0) return;  // no record of the driven type: nothing to draw
        call(func_80258544, type, qv::read_u32(rdram_, type + ObjectTypeRecord::kX),
             qv::read_u32(rdram_, type + ObjectTypeRecord::kObjectHeight),
             qv::read_u32(rdram_, type + ObjectTypeRecord::kZ),
             qv::read_u32(rdram_, type + ObjectTypeRecord::kSizeValue),
             qv::read_u32(rdram_, vehicle + VehicleRecord::kWord54),
             qv::read_u32(rdram_, vehicle + VehicleRecord::kModelSegment),
             qv::read_u32(rdram_, vehicle + VehicleRecord::kBufferOdd));
    } else if (index == 0 && gModeFrames.get(rdram_) >= 6) {
        const uint32_t first = FrameRecord::at(0);
        call(func_8024B8F4, first + FrameRecord::kProjection, first + FrameRecord::kLookAtView);
    }
}

void GameplayStep::view_setup() {
    const uint32_t vehicle = find_vehicle();
    if (vehicle == 0) return;  // no record of the driven type: the view stays as it is
    const uint32_t buffer = gFrameIndex.get(rdram_) == 1 ? VehicleRecord::kBufferOdd : VehicleRecord::kBufferEven;
    call(func_80279778, player(0), player(1), player(2), camera(0), camera(1), camera(2),
         qv::read_u32(rdram_, vehicle + VehicleRecord::kWord58),
         qv::read_u32(rdram_, vehicle + VehicleRecord::kModelSegment), qv::read_u32(rdram_, vehicle + buffer),
         qv::read_u32(rdram_, vehicle + VehicleRecord::kWord60));
}

void GameplayStep::pause_and_resume() {
    const uint8_t index = gFrameIndex.get(rdram_);
    if (gPaused.get(rdram_) == 0 && gPauseRequest.get(rdram_) != 0) {
        gPaused.set(rdram_, 1);
        gResumeRequest.set(rdram_, 0);
        gPauseRequest.set(rdram_, 0);
        gPausedFrameIndex.set(rdram_, index ^ 1);  // the record just submitted
        if (lo_has(0x104)) {
            if (gPickupFinish.get(rdram_) == 0) call(func_80260B40, 0u, 0u);
            call(func_80261570, 0.5f);
            if (state_ == state_lo(0x4) && map_objects() && gWindowCurrentId.get(rdram_) == 0) {
                request_state(state_lo(0x100));
                call(func_802A45D4, 10u);
                gMapScroll.set(rdram_, 0);
            }
        }
    } else if (gPaused.get(rdram_) == 1 && gResumeRequest.get(rdram_) != 0 && gPausedFrameIndex.get(rdram_) != index) {
        gPauseRequest.set(rdram_, 0);
        gResumeRequest.set(rdram_, 0);
        gPaused.set(rdram_, 0);
        if (lo_has(0x104)) {
            if (gPlayFrames.get(rdram_) != 0) qv::write_u32(rdram_, InputState::field(InputState::kBHoldOff), 1);
            call(func_80261E9C, state_.hi, state_.lo);
            call(func_80261570, 1.0f);
            if (state_ == state_lo(0x100) && map_objects()) {
                request_state(state_lo(0x4));
                call(func_802A45D4, 10u);
            }
            if (gUnpausedFrames.get(rdram_) == 0) gPlayFrames.set(rdram_, 0);
        }
    }
    gShownFrameIndex.set(rdram_, paused() ? gPausedFrameIndex.get(rdram_) : index);
}

// C-down and C-up zoom the view, or switch between play and the map view.
void GameplayStep::zoom_and_map_switch() {
    if (!lo_has(0x104)) return;
    enum Action { kNone, kZoomIn, kZoomOut, kToMap, kFromMap };
    Action action = kNone;
    if (held(kButtonCDown) && !held(kButtonCUp)) {
        if (gCameraZoom.get(rdram_) < 1.5f && state_ == state_lo(0x4)) {
            action = kZoomOut;
            if (pressed(kButtonCDown)) sound(220);
        } else if (pressed(kButtonCDown) && state_ != state_lo(0x100)) {
            action = kToMap;
        }
    }
    if (action == kNone) {
        if (held(kButtonCUp) && !held(kButtonCDown)) {
            if (gCameraZoom.get(rdram_) > 1.0f && state_ == state_lo(0x4) && gMapScrollLatch.get(rdram_) == 0) {
                action = kZoomIn;
                if (pressed(kButtonCUp)) sound(221);
            } else if (pressed(kButtonCUp) && state_ == state_lo(0x100)) {
                action = kFromMap;
            }
        } else {
            gMapScrollLatch.set(rdram_, 0);
        }
    }
    switch (action) {
        case kZoomIn: {
            double zoom = static_cast<double>(gCameraZoom.get(rdram_)) - qv::read_f64(rdram_, kZoomInStep);
            gCameraZoom.set(rdram_, static_cast<float>(zoom < 1.0 ? 1.0 : zoom));
            break;
        }
        case kZoomOut: {
            double zoom = static_cast<double>(gCameraZoom.get(rdram_)) + qv::read_f64(rdram_, kZoomOutStep);
            gCameraZoom.set(rdram_, static_cast<float>(zoom > 1.5 ? 1.5 : zoom));
            break;
        }
        case kToMap:
            if (map_objects()) {
                call(func_802A45D4, 10u);
                request_state(state_lo(0x100));
                gMapScroll.set(rdram_, 0);
                sound(223);
            }
            break;
        case kFromMap:
            gMapScrollLatch.set(rdram_, 1);  // holding C-up does not zoom until it is released
            if (map_objects()) {
                call(func_802A45D4, 10u);
                request_state(state_lo(0x4));
                sound(223);
            }
            break;
        case kNone:
            break;
    }
}

void GameplayStep::map_view_scroll() {
    const uint32_t row = WindowRecord::at(0);
    const uint32_t offset = row + WindowRecord::kX;
    const uint32_t flags = row + WindowRecord::kFlags;
    auto grow = [&](uint32_t divisor) {
        qv::write_s16(rdram_, offset, static_cast<int16_t>(std::min(qv::read_s16(rdram_, offset) + 32, 32)));
        double scale = static_cast<double>(gWindowScale.get(rdram_)) / qv::read_f64(rdram_, divisor);
        gWindowScale.set(rdram_, static_cast<float>(scale > 1.0 ? 1.0 : scale));
        if (gWindowScale.get(rdram_) == 1.0f) qv::write_u32(rdram_, flags, qv::read_u32(rdram_, flags) | 0x20);
    };
    const bool scrolling = state_ == state_lo(0x100) && paused() && gWindowState.get(rdram_) == 2 &&
                           gTrackedObjectMode.get(rdram_) != 0 && gWindowCurrentId.get(rdram_) == 0;
    if (!scrolling) {
        gMapScrollSpeed.set(rdram_, 0);
        grow(kMapGrow);
        return;
    }
    const bool moving = held(kButtonZ) || held(kButtonR);
    if (moving) {
        gMapScrollSpeed.set(rdram_, std::min(gMapScrollSpeed.get(rdram_) + 100, 800));
        // Z and R together add and take away the same speed.
        if (held(kButtonZ)) gMapScroll.set(rdram_, gMapScroll.get(rdram_) + gMapScrollSpeed.get(rdram_));
        if (held(kButtonR)) gMapScroll.set(rdram_, gMapScroll.get(rdram_) - gMapScrollSpeed.get(rdram_));
    } else {
        gMapScrollSpeed.set(rdram_, 0);
    }
    const int32_t base = qv::read_s32(rdram_, gRouteObjectPos.at(2));
    const int32_t position = base + gMapScroll.get(rdram_);
    const int32_t low = gWord_803EF6F8.get(rdram_) - 400;
    const int32_t high = gWord_803EF6F0.get(rdram_) + gWord_803EF6F8.get(rdram_);
    if (high < position) gMapScroll.set(rdram_, high - base);
    if (position < low) gMapScroll.set(rdram_, low - base);
    if (moving) {
        qv::write_s16(rdram_, offset, static_cast<int16_t>(std::max(qv::read_s16(rdram_, offset) - 24, -256)));
        const double product = static_cast<double>(gWindowScale.get(rdram_)) * qv::read_f64(rdram_, kMapShrink);
        gWindowScale.set(rdram_, static_cast<float>(product > qv::read_f64(rdram_, kMapShrinkFloor)
                                                        ? product
                                                        : qv::read_f64(rdram_, kMapShrinkSet)));
        qv::write_u32(rdram_, flags, qv::read_u32(rdram_, flags) & ~0x20u);
    } else {
        grow(kMapGrowHeld);
    }
}

void GameplayStep::b_button() {
    if (!pressed(kButtonB) || fading() || !gGameStatePending.get(rdram_).none()) return;
    const int32_t level = gCurrentLevel.get(rdram_);
    const bool from_level_select = gGameStatePrev.get(rdram_) == state_lo(0x4000);
    if (state_ == state_lo(0x40) || state_ == state_lo(0x400)) {
        sound(222);
        request_state(level_recorded() ? state_lo(0x8000000) : state_lo(0x4000));
    } else if (state_ == state_lo(0x800) || state_ == state_lo(0x1000)) {
        if (level != 50 || from_level_select) {
            sound(222);
            request_state(state_lo(0x4000));
        }
    } else if (state_ == state_hi(0x1000)) {
        if (level == 47 || level == 49) return;
        if (level != 38 || from_level_select) {
            sound(222);
            request_state(state_lo(0x4000));
        }
    }
}

void GameplayStep::level_objects() {
    if (gHasLevelObjectA.get(rdram_) != 0 && (!paused() || lo_has(0x1801))) {
        call(func_802B899C);
        if (lo_has(0x1801)) {
            if (!fading()) {
                const GameState pending = gGameStatePending.get(rdram_);
                if (pending.none() || pending.lo_has(0x1801)) call(func_802AEEC8);  // the driver on foot
                call(func_802B8AE4);
            }
        } else {
            call(func_8026510C);  // the target tracker
        }
    }
    if (!paused() && gByte_80364A84.get(rdram_) == 0) call(func_8024B7AC);  // the driven vehicle
    if (gByte_8039CA62.get(rdram_) != 0 && !paused()) call(func_80294F00);
    if (gTrackedObjectMode.get(rdram_) != 0 && (gLevelKind.get(rdram_) & 0x81) != 0) {
        if (!lo_has(0x1801)) call(func_802BA354);
        if (lo_has(0x104)) {
            call(func_8026B10C);  // the pending window request
            if (result() == 0 && !paused() && gLevelComplete.get(rdram_) == 0 && gLevelFailed.get(rdram_) == 0) {
                call(func_802C1B9C);  // distance to the nearest standing target building
                call(func_8024A92C, result());
            }
        }
    }
    if (gFocusPointMode.get(rdram_) != 0 && !paused()) {
        call(func_802D291C);
        if (gCurrentLevel.get(rdram_) == 50 && gWindowState.get(rdram_) == 1 && gModeFrames.get(rdram_) >= 51 &&
            lo_has(0x1801) && !fading()) {
            fade_to(state_lo(0x2000));
        }
    }
}

// The level's logic while not paused, then the end-time latch.
void GameplayStep::level_logic() {
    if (!paused()) {
        gSlowZone.set(rdram_, 0);
        call(func_802C1AA0);
        gByte_803F7806.set(rdram_, static_cast<uint8_t>(result()));
        call(func_802BC5E0);
        call(func_8024B5E8);
        call(func_8028F794, uint32_t{vehicle_type()});
        call(func_80291FAC, uint32_t{vehicle_type()});
        call(func_802688C4, static_cast<uint32_t>(gCurrentLevel.get(rdram_)));
        if (!lo_has(0x1801)) call(func_8026FEC4);  // RDU beacons
        call(func_80281CE4);
        if (lo_has(0x104)) call(func_80297804, player(0), player(1), player(2));
        call(func_8029E0AC);
        if (lo_has(0x104) && (gLevelKind.get(rdram_) & 1) != 0) {
            call(func_8024A348);
            call(func_8024ADD8);
        }
        if (gLevelKind.get(rdram_) != 1 && gBoostGiven.get(rdram_) != 0 &&
            Scheduler::unpaused_retraces(rdram_) - gLevelStartTick.get(rdram_) > 90) {
            gBoostGiven.set(rdram_, 0);
            call(func_802794A4);
        }
    }
    const bool level_50_done = gCurrentLevel.get(rdram_) == 50 && gLevelDoneBefore.get(rdram_) != 0 &&
                               !SaveSlotRecord::level_recorded(rdram_, gSaveSlot.get(rdram_), 50);
    if (gLevelFailed.get(rdram_) != 0 || gLevelComplete.get(rdram_) != 0 || level_50_done) {
        if (gLevelKind.get(rdram_) == 1 && gLevelEndTicks.get(rdram_) == 0) {
            gLevelEndTicks.set(rdram_, Scheduler::unpaused_retraces(rdram_) - gLevelStartTick.get(rdram_));
        }
    }
}

void GameplayStep::hud_and_overlay() {
    if (lo_has(0x4002444) && gLevelKind.get(rdram_) != 1) draw(func_802639B4, dl(), record(), kCommandCounter);
    if (!state_.hi_has(0x1000) && !lo_has(0x2)) return;
    if (state_ == state_lo(0x2))
        draw(func_8025C878, dl(), record(), uint32_t{gFrameIndex.get(rdram_)}, kCommandCounter);
    const int32_t sequence = gWord_802E8BEC.get(rdram_);
    const bool toggled = gByte_802E8BF0.get(rdram_) != 0;
    if (toggled || gHalf_80366A12.get(rdram_) == 3 || sequence >= 9) {
        const int16_t window = gWindowState.get(rdram_);
        const bool down = (window != 1 && window != 8 && sequence < 9) ||
                          (toggled && gCameraCloseInStart.get(rdram_) < gModeFrames.get(rdram_));
        const int alpha = gHalf_8039CAA0.get(rdram_);
        gHalf_8039CAA0.set(rdram_, static_cast<int16_t>(down ? std::max(alpha - 20, 0) : std::min(alpha + 20, 255)));
    }
    const int16_t alpha = gHalf_8039CAA0.get(rdram_);
    if (alpha != 0 && gWord_802E8BEC.get(rdram_) != 0 && gByte_8039CAA2.get(rdram_) != 0) {
        const int32_t y = state_ == state_hi(0x1000) ? 53 : 85;
        draw(func_80295EFC, record(), dl(), static_cast<int32_t>(alpha / 2 - 103), y, static_cast<int32_t>(alpha));
    }
    if (gWord_802E8BEC.get(rdram_) == 0 && gHalf_80366A12.get(rdram_) == 3 && state_ == state_lo(0x2)) {
        draw(func_8029A1A8, FrameRecord::kFirst, dl());
    }
    if (state_ == state_lo(0x2) || gCurrentLevel.get(rdram_) == 47) call(func_8025C5D0);
}

void GameplayStep::start_or_a() {
    if (!pressed(kButtonStart) && !pressed(kButtonA)) return;
    if (fading() || gWindowNextId.get(rdram_) != -1 || !gGameStatePending.get(rdram_).none() ||
        gCompleteRequest.get(rdram_) != 0 || gFailRequest.get(rdram_) != 0 || gWindowCurrentId.get(rdram_) == 0) {
        return;
    }
    if (state_ == state_lo(0x1) || state_ == state_lo(0x800) || state_ == state_lo(0x1000)) {
        if (gCurrentLevel.get(rdram_) != 50 || gGameStatePrev.get(rdram_) == state_lo(0x4000)) {
            request_state(state_lo(0x2000));
            sound(30);
        }
    } else if (state_ == state_lo(0x2)) {
        if (gDemoCanSkip.get(rdram_) != 0) {
            sound(30);
            call(func_80260B40, 0u, 0u);
            call(func_80260B40, 5u, 0u);
            fade_to(state_hi(0x200000));
        }
    } else if (state_ == state_lo(0x4) || state_ == state_lo(0x100)) {
        if (held(kButtonStart) && !paused()) {
            const uint32_t row = WindowOption::at(WindowOption::kMainTable, 2);
            const uint16_t item = qv::read_u16(rdram_, row + WindowOption::kFlags);
            if (level_recorded() && gLevelKind.get(rdram_) == 1) {
                qv::write_u16(rdram_, row + WindowOption::kFlags,
                              static_cast<uint16_t>(item | WindowOption::kFlagSelectable));
                qv::write_u8(rdram_, row + WindowOption::kColour, 7);
            } else {
                qv::write_u16(rdram_, row + WindowOption::kFlags,
                              static_cast<uint16_t>(item & ~WindowOption::kFlagSelectable));
                qv::write_u8(rdram_, row + WindowOption::kColour, 8);
            }
            window_request(0x8000);  // the pause menu
        }
    } else if (state_ == state_lo(0x40) || state_ == state_lo(0x400)) {
        if (level_recorded() && gLevelKind.get(rdram_) != 1) {
            request_state(state_lo(0x8000000));
            sound(30);
        } else if (gWindowState.get(rdram_) == 1) {
            window_request(kind_window_request());
        }
    } else if (state_ == state_hi(0x1000)) {
        if (gSequenceActive.get(rdram_) != 0) request_state(state_hi(0x4000));
    }
}

void GameplayStep::hud_dim() {
    const int16_t window = gWindowCurrentId.get(rdram_);
    const bool window_lets_hud_show =
        window == -1 ||
        (qv::read_u32(rdram_, WindowRecord::at(static_cast<uint16_t>(window)) + WindowRecord::kFlags) & 0x1000000) == 0;
    const int value = gHudAlpha.get(rdram_);
    if (lo_has(0x444) && gWindowNextId.get(rdram_) == -1 && gStartBannerState.get(rdram_) == 0 &&
        window_lets_hud_show) {
        const int target = lo_has(0x440) ? 180 : 255;
        gHudAlpha.set(rdram_, static_cast<int16_t>(std::min(value + 16, target)));
    } else {
        gHudAlpha.set(rdram_, static_cast<int16_t>(std::max(value - 16, 0)));
    }
}

void GameplayStep::wait_for_rom_loads() {
    for (int32_t i = 0; i < gPendingLoads.get(rdram_); ++i) call(osRecvMesg, GameQueues::kRomStream, 0u, 1u);
    for (int32_t i = 0; i < gPendingLoads.get(rdram_) - gPendingRawLoads.get(rdram_); ++i) call(func_802A57AC);
}

void GameplayStep::jitter() {
    const uint64_t time = gFrameTime.get(rdram_);
    auto value = [&](uint64_t divisor) {
        uint64_t quotient = time;
        if (divisor != 1) {
            call(__ull_div, time, divisor);
            quotient = qv::result_u64(ctx_);
        }
        call(__ull_rem, quotient, uint64_t{40});
        return static_cast<int16_t>(static_cast<int32_t>(qv::result_u64(ctx_)) - 20);
    };
    gFallSpin.set(rdram_, value(1));
    qv::write_s16(rdram_, gFallSpin.at(1), value(100));
    qv::write_s16(rdram_, gFallSpin.at(2), value(10000));
}

// The level's end is decided here only: requests raised during the frame
// become complete or failed, once; success wins over failure.
void GameplayStep::latch_level_end() {
    gLevelFailedCopy.set(rdram_, gLevelFailed.get(rdram_));
    if (gLevelComplete.get(rdram_) != 0 || gLevelFailed.get(rdram_) != 0) return;
    if (gCompleteRequest.get(rdram_) != 0) {
        gLevelComplete.set(rdram_, 1);
    } else if (gFailRequest.get(rdram_) != 0) {
        gLevelFailed.set(rdram_, 1);
    } else {
        return;
    }
    gCompleteRequest.set(rdram_, 0);
    gFailRequest.set(rdram_, 0);
}

void GameplayStep::run() {
    debug_level_end_keys();
    gPendingLoads.set(rdram_, 0);
    gPendingRawLoads.set(rdram_, 0);
    gByte_803A7426.set(rdram_, 0);
    alternate_frame_builders();
    view_setup();
    call(osGetTime);
    gFrameTime.set(rdram_, qv::result_u64(ctx_));
    call(func_8028A3E4);  // start this frame's controller read
    call(func_80284E54, record() + FrameRecord::kMainDisplayList, gDisplayListLength.get(rdram_), 3u, 1u, 1234u, 1u);
    call(func_802A5720);
    gFrameIndex.set(rdram_, gFrameIndex.get(rdram_) ^ 1);  // from here on record() is the new frame's
    pause_and_resume();
    if (gTrackedObjectMode.get(rdram_) != 0 && lo_has(0x104)) call(func_802BA148);
    if (gHasLevelObjectA.get(rdram_) != 0 && lo_has(0x1905)) call(func_802B8794);
    call(func_802683E0);
    gBoardedNow.set(rdram_, 0);
    if (vehicle_type() == 0 && !lo_has(0x1801)) call(func_8024AE2C);  // boarding
    call(func_8028A470);  // collect the controller read: the buttons move on by one frame
    zoom_and_map_switch();
    map_view_scroll();
    if (InputState::pad_z_held(rdram_) && !paused() && vehicle_type() != 0 && gPlayerSpeed.get(rdram_) == 0 &&
        (gLevelKind.get(rdram_) == 1 || gLevelKind.get(rdram_) == 128)) {
        call(func_8024B188);  // leave the vehicle
    }
    call(func_8024B618);  // parked vehicles
    b_button();
    level_objects();
    call(func_8029DDC8);
    level_logic();
    call(func_802A5510, gLevelData.get(rdram_));
    if (lo_has(0x1801)) call(func_802A45D4, 2u);
    const bool map_window =
        gWindowCurrentId.get(rdram_) == 88 && gWindowState.get(rdram_) != 8 && gCameraFixedMode.get(rdram_) == 0;
    if ((gCameraViewWin88.get(rdram_) == 0) == map_window) call(func_802A45D4, 10u);
    const uint32_t frame = record();
    call(func_802BD1F8, frame + FrameRecord::kBuildingMainListA, frame + FrameRecord::kBuildingMainListB,
         frame + FrameRecord::kBuildingSubListA, frame + FrameRecord::kBuildingSubListB, frame,
         frame + FrameRecord::kMovingBuildingMatrices, frame + FrameRecord::kEffectListA, frame + FrameRecord::kEffectListB);
    if (state_ == state_lo(0x4)) {
        call(func_80295C70, static_cast<uint32_t>(gCurrentLevel.get(rdram_)), player(0), player(2));
    }
    const uint32_t index = gFrameIndex.get(rdram_);
    call(func_802A4CDC, qv::read_u32(rdram_, gBufferListsA.at(index)), qv::read_u32(rdram_, gBufferListsB.at(index)),
         qv::read_u32(rdram_, gBufferListsC.at(index)), qv::read_u32(rdram_, gBufferListsD.at(index)),
         record() + FrameRecord::kAlwaysDrawnList);
    call(func_8027E9B8, uint32_t{gFrameIndex.get(rdram_)});
    if (!paused() || (gTrackedObjectMode.get(rdram_) != 0 && gLevelFailed.get(rdram_) != 0) ||
        gPickupFinish.get(rdram_) != 0) {
        call(func_802C0574);  // effect timers
        call(func_802BCA2C);  // timed events
    }
    if (!paused()) {
        call(func_8028DF14, uint32_t{vehicle_type()});
        call(func_802906C0, uint32_t{vehicle_type()});
        call(func_80292830);
        call(func_8028C874, uint32_t{vehicle_type()});
    }
    if (gLevelKind.get(rdram_) == 1) {
        if (gCollisionStop.get(rdram_) != 0) {
            if (level_recorded()) {
                if (!fading()) {
                    gCompleteRequest.set(rdram_, 1);
                    sound(43);
                    fade_to(state_ == state_lo(0x40) ? state_lo(0x40) : state_lo(0x8000000));
                }
            } else {
                gFailRequest.set(rdram_, 1);
            }
        }
    } else {
        if (lo_has(0x40)) call(func_8026420C);
        if (lo_has(0x4002104)) call(func_80262BF4);  // level timer and status
    }
    call(func_802A64A4);
    call(func_802886A0);
    if (!paused()) call(func_802CF1A4);  // pickups
    call(func_80279514, player(0), player(1), player(2), camera(0), camera(1), camera(2));
    call(func_80277620, gModeFrames.get(rdram_));
    call(func_8027D810, static_cast<uint32_t>(gCurrentLevel.get(rdram_)));
    call(func_802C2054);
    if (!paused()) call(func_8026A9B4);

    draw(func_8024C414, record(), kCommandCounter);
    hud_and_overlay();
    if (lo_has(0x1801)) {
        if (gModeFrames.get(rdram_) == 150 && gCurrentLevel.get(rdram_) != 50) window_request(0x8040);
        if (gModeFrames.get(rdram_) == 10 &&
            qv::read_u8(rdram_, SaveSlotRecord::at(gSaveSlot.get(rdram_)) + SaveSlotRecord::kStoryStep) == 0) {
            window_request(0x803F);
        }
    }
    draw(func_8024C404, dl(), record(), kCommandCounter);
    if (lo_has(0x440) && Scheduler::retrace_count(rdram_) - gWord_80364A54.get(rdram_) > 160 &&
        gByte_80364A50.get(rdram_) == 0) {
        gByte_80364A50.set(rdram_, 1);
        if (gWindowState.get(rdram_) == 1 && (!level_recorded() || gLevelKind.get(rdram_) == 1)) {
            window_request(kind_window_request());
        }
    }
    if (state_ == state_lo(0x8) && !fading()) {
        call(alCSPGetState, gMusicPlayer.get(rdram_));
        if (result() == 0 || Scheduler::retrace_count(rdram_) - gMusicRestartTime.get(rdram_) > 300) {
            fade_to(state_lo(0x8000000));
        }
    }
    if (gCurrentLevel.get(rdram_) == 49 && gWindowState.get(rdram_) == 1) draw(func_8029A518, record(), dl());
    call(func_80259C24, frame_.at(kDisplayList), record());
    if (state_ != state_lo(0x2)) draw(func_80274BF0, record(), dl());
    if (state_ == state_hi(0x20000000)) {
        // Browsing the windows one by one.
        const int16_t window = gWindowCurrentId.get(rdram_);
        const int16_t phase = gWindowState.get(rdram_);
        if (pressed(kButtonR)) {
            if (window > 106 || phase == 8 || phase == 1) {
                sound(208);
            } else {
                window_request(static_cast<uint32_t>(window + 1) | 0x8000);
                sound(29);
            }
        }
        if (pressed(kButtonZ)) {
            if (window < 95 || phase == 8 || phase == 1) {
                sound(208);
            } else {
                window_request(static_cast<uint32_t>(window - 1) | 0x8000);
                sound(29);
            }
        }
    }
    start_or_a();
    draw(func_8026BBD0, dl(), record(), kCommandCounter);
    if (gWindowResult.get(rdram_) != 0 && gFailRequest.get(rdram_) == 0 && gCompleteRequest.get(rdram_) == 0) {
        call(func_8024BDA4, gWindowResult.address);  // the pause window
    }
    hud_dim();
    if (state_ == state_lo(0x2)) draw(func_80274BF0, record(), dl());
    call(func_802559F8, dl(), kCommandCounter);  // close the list and count its commands
    wait_for_rom_loads();
    jitter();
    latch_level_end();
}

}  // namespace

QV_GUEST_FUNCTION(0x802475D8, func_802475D8) {
    GameplayStep step(rdram, ctx);
    step.run();
}
