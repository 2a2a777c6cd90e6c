// The vehicle-selection screen's frame: the controller moves the cursor along
// the row of models, confirms or backs out; the list built by the previous
// call is handed to the scheduler and the next one is built in the other
// frame buffer (clear, background, title, camera, models, arrows, windows,
// fade), then the frame's ROM transfers are waited for and decoded.
#include <cmath>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/guest_traces.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/list_slot_routine.h"
#include "translated/frontend/screen_frame_start.h"
#include "translated/frontend/text_pulse.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// Game data of the front-end segment (and the window colours of the code segment).
constexpr uint32_t kVehicleFrameTitle = 0x80208040;      // u32: the title's byte string
constexpr uint32_t kVehicleFrameTitleWide = 0x80208044;  // u32: its 16-bit string
constexpr uint32_t kVehicleFrameMoveCue = 0x802081A8, kVehicleFrameEndCue = 0x802081A9;
constexpr uint32_t kVehicleFrameCamXEase = 0x8020E4B0, kVehicleFrameCamDistEase = 0x8020E4B8;  // f64
constexpr uint32_t kVehicleFrameBand = 0x8020E4C0;        // f64: half-width of the visible band
constexpr uint32_t kVehicleFrameAngleScale = 0x8020E4C8;  // f64: degrees to the keyed pose angle
constexpr uint32_t kVehicleFrameArrowColour = 19;         // the window colour of both arrows
constexpr uint32_t kVehicleFrameAspectBits = 0x3FAAAAAB;

// Places of the frame graphics buffer.
constexpr uint32_t kVehicleFramePerspective = FrameRecord::kWindowProjection;
constexpr uint32_t kVehicleFrameArrowVertices = FrameRecord::kSpriteVertices;

// The routine's stack frame: outgoing arguments up to sp + 0x5C, the list pointer above them.
constexpr uint32_t kVehicleFrameSize = 0x68, kVehicleFrameListSlot = 0x60;

constexpr uint16_t kVehicleFrameConfirm = InputState::kButtonA | InputState::kButtonStart;
constexpr uint16_t kVehicleFrameBack = InputState::kButtonB;
constexpr uint16_t kVehicleFrameLeft = InputState::kDpadLeft, kVehicleFrameRight = InputState::kDpadRight;
constexpr uint32_t kVehicleFrameMoveUnits = 750;
constexpr int32_t kVehicleFrameStickDeadZone = 10;
constexpr uint32_t kVehicleFrameMatrixBytes = 64;
constexpr uint32_t kSoundVehicleConfirm = 30, kSoundVehicleBack = 222;

class VehicleSelectionFrame : ListSlotRoutine {
public:
    VehicleSelectionFrame(uint8_t* rdram, GuestCpuContext* ctx)
        : ListSlotRoutine(rdram, ctx, 0), frame_(rdram, ctx, kVehicleFrameSize) {
        slot_ = frame_.at(kVehicleFrameListSlot);
    }

    void run() {
        start();
        confirm_and_back();
        left_input();
        right_input();
        moves();
        submit();
        frame_set_up();
        background();
        title();
        camera();
        const auto count = static_cast<uint32_t>(gVehicleSelCount.get(rdram_));
        for (uint32_t k = 0; k < count; ++k) model(k);
        arrows();
        call(func_8026BBD0, list(), buffer_, gDisplayListLength.address);
        set_list(result());
        call(func_80274BF0, buffer_, list());
        set_list(result());
        front_end_frame::close_list(rdram_, list(), buffer_);
        front_end_frame::drain_transfers(rdram_, ctx_);
        qv::trace_vehicle_selection(cursor(), takes_confirm_);
    }

private:
    bool fading() {
        call(func_802753C0);
        return result() != 0;
    }
    bool newly_pressed(uint16_t mask) const {
        return (InputState::pad_buttons(rdram_) & mask) != 0 && (InputState::pad_buttons_prev(rdram_) & mask) == 0;
    }
    int32_t stick() const { return qv::read_s8(rdram_, InputState::field(InputState::kProcessedX)); }
    int32_t stick_prev() const { return qv::read_s8(rdram_, InputState::field(InputState::kProcessedXPrev)); }
    int32_t cursor() const { return gVehicleSelCursor.get(rdram_); }
    int32_t count() const { return gVehicleSelCount.get(rdram_); }

    // Step 1: the buffer to build in, the cues, the controller read and the frame's counters.
    void start() {
        buffer_ = FrameRecord::at(gFrameIndex.get(rdram_) ^ 1u);
        set_list(buffer_ + FrameRecord::kMainDisplayList);
        move_cue_ = qv::read_u8(rdram_, kVehicleFrameMoveCue);
        end_cue_ = qv::read_u8(rdram_, kVehicleFrameEndCue);
        call(func_8028A3E4);
        gPendingLoads.set(rdram_, 0);
        gPendingRawLoads.set(rdram_, 0);
        call(func_802A5720);
        call(func_8029E0AC);
        call(func_8028A470);
    }

    void confirm_and_back() {
        takes_confirm_ = gModeFrames.get(rdram_) >= 11 && !fading();
        if (!takes_confirm_) return;
        if (newly_pressed(kVehicleFrameConfirm)) {
            call(func_80275390, 0u, 0x2000u);
            sound(kSoundVehicleConfirm);
        } else if (newly_pressed(kVehicleFrameBack)) {
            sound(kSoundVehicleBack);
            gSelectedVehicleType.set(rdram_, static_cast<uint8_t>(gVehicleSelSavedType.get(rdram_)));
            const GameState previous = gGameStatePrev.get(rdram_);
            const bool message = previous == state_lo(0x80) || previous == state_lo(0x8000000);
            gGameStatePending.set(rdram_, message ? previous : state_lo(0x4000));
        }
    }

    void left_input() {
        const int32_t x = stick();
        if (x < -kVehicleFrameStickDeadZone && !fading()) {
            if (stick_prev() < -kVehicleFrameStickDeadZone) {
                if (cursor() > 0) {
                    gVehicleSelLeftHold.set(rdram_, static_cast<uint16_t>(gVehicleSelLeftHold.get(rdram_) - x));
                }
            } else {
                gVehicleSelLeftHold.set(rdram_, kVehicleFrameMoveUnits);
            }
        }
        if (newly_pressed(kVehicleFrameLeft) && !fading()) gVehicleSelLeftHold.set(rdram_, kVehicleFrameMoveUnits);
    }

    void right_input() {
        const int32_t x = stick();
        if (x > kVehicleFrameStickDeadZone && !fading()) {
            if (stick_prev() > kVehicleFrameStickDeadZone) {
                if (cursor() < count() - 1) {
                    gVehicleSelRightHold.set(rdram_, static_cast<uint16_t>(gVehicleSelRightHold.get(rdram_) + x));
                }
            } else {
                gVehicleSelRightHold.set(rdram_, kVehicleFrameMoveUnits);
            }
        }
        if (newly_pressed(kVehicleFrameRight) && !fading()) gVehicleSelRightHold.set(rdram_, kVehicleFrameMoveUnits);
    }

    // Moves happen on every second call: a push at once, a held stick each
    // time its deflection has added up to another 750.
    void moves() {
        if (gFrameIndex.get(rdram_) != 0) return;
        if (gVehicleSelLeftHold.get(rdram_) >= kVehicleFrameMoveUnits) {
            sound(cursor() == 0 ? end_cue_ : move_cue_);
            if (cursor() != 0) call(func_801E74E8, static_cast<uint32_t>(cursor() - 1));
            gVehicleSelLeftHold.set(rdram_, static_cast<uint16_t>(gVehicleSelLeftHold.get(rdram_) - kVehicleFrameMoveUnits));
        }
        if (gVehicleSelRightHold.get(rdram_) >= kVehicleFrameMoveUnits) {
            const bool at_end = cursor() + 1 == count();
            sound(at_end ? end_cue_ : move_cue_);
            if (!at_end) call(func_801E74E8, static_cast<uint32_t>(cursor() + 1));
            gVehicleSelRightHold.set(rdram_,
                                     static_cast<uint16_t>(gVehicleSelRightHold.get(rdram_) - kVehicleFrameMoveUnits));
        }
    }

    // The previous call's list goes to the scheduler; the next one is built in buffer_.
    void submit() { screen_frame_start::submit_previous_list(rdram_, ctx_); }

    void frame_set_up() { set_list(screen_frame_start::push_set_up(rdram_, ctx_, list(), buffer_)); }

    void background() {
        call(func_80259450);
        call(func_80200BE0, list(), buffer_, gDisplayListLength.address);
        set_list(result());
        push(0xE7000000, 0);
        push(0xBA001402, 0);  // one-cycle
    }

    // The title's shadow every frame; the title itself blinks off for 4 of
    // every 20 counts and pulses from yellow to red.
    void title() {
        const uint32_t text = qv::read_u32(rdram_, kVehicleFrameTitle);
        const uint32_t wide = qv::read_u32(rdram_, kVehicleFrameTitleWide);
        call(func_80259CCC, buffer_, text, wide, 0u, 160u, 80u, 24u, 21u, 21u, 1u, 0u, 0u, 0u, 160u);
        if (Scheduler::unpaused_retraces(rdram_) % 20 < 16) {
            const uint32_t p = step_text_pulse(rdram_, gVehicleSelTitlePulse, gVehicleSelTitlePulseStep, 30);
            call(func_80259DC8, buffer_, text, wide, 0u, 160u, 84u, 21u, 21u, 21u, 1u, 255u, 255u - p, 0u, 255u, 255u,
                 p, 0u, 255u);
        }
        call(func_80259C24, slot_, buffer_);
    }

    static float eased(float value, float target, double factor) {
        return static_cast<float>(double{value} + double{target - value} * factor * 60.0 / 60.0);
    }

    void camera() {
        if (gModeFrames.get(rdram_) < 2) {
            call(guPerspective, buffer_ + kVehicleFramePerspective, gPerspNorm.address, 45.0f,
                 kVehicleFrameAspectBits, 40.0f, 4000.0f, 1.0f);
        }
        gVehicleSelCamX.set(rdram_, eased(gVehicleSelCamX.get(rdram_), gVehicleSelCamXTarget.get(rdram_),
                                          qv::read_f64(rdram_, kVehicleFrameCamXEase)));
        gVehicleSelCamDist.set(rdram_, eased(gVehicleSelCamDist.get(rdram_), gVehicleSelCamDistTarget.get(rdram_),
                                             qv::read_f64(rdram_, kVehicleFrameCamDistEase)));
        const float x = gVehicleSelCamX.get(rdram_);
        call(guLookAtReflect, buffer_ + FrameRecord::kReflectView, buffer_ + FrameRecord::kLookAt, x, 1.0f,
             gVehicleSelCamDist.get(rdram_), x, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        push(0xB4000000, gPerspNorm.get(rdram_));
        push(0x03840010, buffer_ + FrameRecord::kLookAt);
        push(0x03820010, buffer_ + FrameRecord::kLookAt + 0x10);
        push(0x01030040, buffer_ + kVehicleFramePerspective);
        push(0x01010040, buffer_ + FrameRecord::kReflectView);
        push(0xFB000000, 0x000000FF);
    }

    void model(uint32_t k) {
        const uint32_t type = qv::read_u8(rdram_, gVehicleSelTypes.at(k));
        const float distance = std::fabs(gVehicleSelCamX.get(rdram_) - qv::read_f32(rdram_, gVehicleSelPosX.at(type)));
        const bool selected = static_cast<int32_t>(k) == cursor();
        const uint32_t f = gFrameIndex.get(rdram_);
        const uint32_t s = selected ? f : 0;
        if (!(double{distance} < qv::read_f64(rdram_, kVehicleFrameBand))) return;
        const uint32_t data = qv::read_u32(rdram_, gVehicleSelModels.at(k));
        if (selected) {
            const uint32_t buffer = qv::read_u32(rdram_, gVehicleSelVertexBuffers.at(2 * k + f));
            const uint32_t other = qv::read_u32(rdram_, gVehicleSelVertexBuffers.at(2 * k + (f ^ 1u)));
            const uint32_t turn_block = data + qv::read_u32(rdram_, data + ModelSection::kTurnBlock);
            const uint32_t turn = buffer + qv::read_u32(rdram_, turn_block + ModelSection::kTurnMatrixOffset);
            call(func_802021FC, gVehicleSelChannels.address + k * AnimChannel::kBlockSize, buffer, other);
            const uint32_t spin = qv::read_u32(rdram_, gVehicleSelSpin.at(k)) + 4;
            qv::write_u32(rdram_, gVehicleSelSpin.at(k), spin);
            call(guRotate, turn, static_cast<float>(spin % 360), 0.0f, 1.0f, 0.0f);
            const double pose = double((spin + 180) % 360) * qv::read_f64(rdram_, kVehicleFrameAngleScale);
            call(func_802025D0, type, static_cast<uint32_t>(qv::trunc_w(pose)));
        }
        push(0xBC001806, data + qv::read_u32(rdram_, data + ModelSection::kModel));
        push(0xBC001C06, qv::read_u32(rdram_, gVehicleSelVertexBuffers.at(2 * k + s)));
        for (uint32_t list_index : {f, 2 + f}) {
            push(0x01020040, gVehicleSelTilt.address);
            push(0x01000040, gVehicleSelTranslate.address + k * kVehicleFrameMatrixBytes);
            push(0x01000040, gVehicleSelScale.address + k * kVehicleFrameMatrixBytes);
            push(0x06000000, qv::read_u32(rdram_, gVehicleSelLists.at(4 * k + list_index)));
        }
    }

    void arrows() {
        int32_t step = gVehicleSelArrowStep.get(rdram_);
        int32_t bob = gVehicleSelArrowBob.get(rdram_) + step;
        if (step < 0) bob += 2 * step;
        if (bob < 0 || bob >= 16) {
            bob -= 2 * step;
            step = -step;
            gVehicleSelArrowStep.set(rdram_, step);
        }
        gVehicleSelArrowBob.set(rdram_, bob);
        const int32_t a = bob / 4;
        if (cursor() + 1 != count()) arrow(2, bob + 264, bob + 268, a, true);
        if (cursor() > 0) arrow(3, 52 - bob, 48 - bob, a, false);
    }

    // One arrow with its black shadow quad: eight vertices, four triangles.
    // The right arrow's vertices are the buffer's first; the left one's are
    // the eight written last.
    void arrow(uint32_t texture, int32_t x, int32_t shadow_x, int32_t a, bool first) {
        const uint32_t colour = WindowColour::at(kVehicleFrameArrowColour);
        auto rgba = [&](uint32_t field, uint32_t i) { return uint32_t{qv::read_u8(rdram_, colour + field + i)}; };
        const auto y = static_cast<uint32_t>(a + 12);
        const uint32_t t = WindowColour::kTop, b = WindowColour::kBottom;
        call(func_80276130, buffer_, texture, vertex_count_, static_cast<uint32_t>(x), 32u, y, 16u, rgba(t, 0),
             rgba(t, 1), rgba(t, 2), rgba(t, 3), rgba(b, 0), rgba(b, 1), rgba(b, 2), rgba(b, 3), rgba(t, 0), rgba(t, 1),
             rgba(t, 2), rgba(t, 3), rgba(b, 0), rgba(b, 1), rgba(b, 2), rgba(b, 3));
        vertex_count_ = result();
        call(func_80276080, buffer_, texture, vertex_count_, static_cast<uint32_t>(shadow_x), 35u, y, 16u, 0u, 0u, 0u,
             160u);
        vertex_count_ = result();
        call(func_80275DA4, list(), 0u);
        set_list(result());
        push(0x04700080, first ? buffer_ + kVehicleFrameArrowVertices
                               : buffer_ + kVehicleFrameArrowVertices - 0x80 + 16 * vertex_count_);
        push(0xBF000000, 0x0028323C);
        push(0xBF000000, 0x00283C46);
        push(0xBF000000, 0x00000A14);
        push(0xBF000000, 0x0000141E);
    }

    qv::GuestStackFrame frame_;
    uint32_t buffer_ = 0;
    uint32_t vertex_count_ = 0;
    uint8_t move_cue_ = 0;
    uint8_t end_cue_ = 0;
    bool takes_confirm_ = false;  // this frame's confirm step tested the buttons
};

}  // namespace

// The vehicle-selection screen's frame: no arguments, no result.
QV_GUEST_FUNCTION(0x801E7598, func_801E7598) { VehicleSelectionFrame(rdram, ctx).run(); }
