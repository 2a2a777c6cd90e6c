// The level-select screen's frame. The lists built by the previous call go to
// the scheduler, the frame index flips, and the controller moves the cursor
// over the globe from level to level (the stick toward the neighbour the
// paths list picked), confirms a level with A or START or backs out with B.
// The zoom and the fades of the arrive, choose and leave states step, the two
// view angles ease toward the cursor's level, the frame's three lists are
// built and the quad field moves; last, the frame's ROM transfers are waited
// for and decoded.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/guest_traces.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"

namespace {

// Game data of the front-end segment.
constexpr uint32_t kArriveEnd = 0x80210320;      // f64: the arrive ends once the zoom is down to it
constexpr uint32_t kChooseZoom = 0x80210328;     // f32: the zoom after arriving
constexpr uint32_t kLeaveEnd = 0x80210330;       // f64: the screen ends once the zoom is down to it
constexpr uint32_t kViewRadius = 0x80210338;     // f32: the sphere of the view point
constexpr uint32_t kEaseDivisorB = 0x8021033C;   // f32
constexpr uint32_t kEaseDivisorA = 0x80210340;   // f32
constexpr uint32_t kConfirmFormat = 0x802102DC;  // debug print of the chosen level

constexpr uint16_t kConfirmButtons = InputState::kButtonA | InputState::kButtonStart;
constexpr uint16_t kBackButton = InputState::kButtonB;
constexpr uint32_t kSoundConfirm = 30, kSoundBack = 222;
constexpr GameState kBackState = state_hi(0x40000000);  // the front-end frame handler's state

// Task kinds and the buffer-swap flag of the three submissions.
constexpr uint32_t kKindMain = 2, kKindPaths = 0, kKindMarker = 1, kKindAlone = 1;
constexpr uint32_t kSwap = 1, kNoSwap = 0;

constexpr uint16_t kStateArrive = 0, kStateChoose = 1, kStateLeave = 2;
constexpr uint32_t kStickRest = 1500;       // x² + y² below it: the stick is at rest
constexpr uint32_t kStickEaseFloor = 2000;  // below it the easing takes its slowest pace
constexpr uint32_t kSlowestPace = 500;
constexpr float kArriveZoomStep = 200.0f, kLeaveZoomStep = 50.0f;
constexpr float kHalfTurn = 180.0f;
constexpr int32_t kOpaque = 255;

// The frame: outgoing arguments from sp + 16, the stick's x² + y² above them.
constexpr uint32_t kLevelSelectScreenFrameSize = 0x40;
constexpr uint32_t kStickMagnitude = 0x3C;

class LevelSelectScreen {
public:
    LevelSelectScreen(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kLevelSelectScreenFrameSize) {}

    void run() {
        start();
        submit();
        flip();
        call(func_8028A470);
        confirm();
        back();
        stick();
        state_step();
        view_point();
        ease_angles();
        lists();
        call(func_801FD748);
        front_end_frame::drain_transfers(rdram_, ctx_);
        qv::trace_level_select(state(), gLevelSelectLevel.get(rdram_), gLevelSelectMoving.get(rdram_),
                               gLevelSelectPanelAlpha.get(rdram_));
    }

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t result() const { return qv::result_u32(ctx_); }
    bool fading() {
        call(func_802753C0);
        return result() != 0;
    }
    bool newly_pressed(uint16_t mask) const {
        return (InputState::pad_buttons(rdram_) & mask) != 0 && (InputState::pad_buttons_prev(rdram_) & mask) == 0;
    }
    uint16_t state() const { return gLevelSelectState.get(rdram_); }
    uint32_t magnitude() const { return qv::read_u32(rdram_, frame_.at(kStickMagnitude)); }

    void start();
    void submit();
    void flip();
    void confirm();
    void back();
    void stick();
    void state_step();
    void view_point();
    void ease_angles();
    float eased_step(float target, float angle, uint32_t divisor);
    void lists();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint32_t buffer_ = 0;  // the frame graphics buffer this frame builds into
};

// The frame's transfer counts, the asset output cursor and a controller read.
void LevelSelectScreen::start() {
    gPendingLoads.set(rdram_, 0);
    gPendingRawLoads.set(rdram_, 0);
    call(func_802A5720);
    call(func_8028A3E4);
}

// The lists built last: the screen's first frame has only built the main
// list; later frames hand over the main, paths and marker lists, the last
// one swapping the frame buffer.
void LevelSelectScreen::submit() {
    const uint32_t built = FrameRecord::at(gFrameIndex.get(rdram_));
    const uint32_t main = built + FrameRecord::kMainDisplayList;
    constexpr uint32_t kMessage = front_end_frame::kTaskMessage;
    if (gModeFrames.get(rdram_) == 0) {
        call(func_80284E54, main, gDisplayListLength.get(rdram_), kKindAlone, kSwap, kMessage, 0u);
        return;
    }
    call(func_80284E54, main, gDisplayListLength.get(rdram_), kKindMain, kNoSwap, kMessage, 0u);
    call(func_80284E54, qv::read_u32(rdram_, gLevelSelectListEnd.at(0)),
         qv::read_u32(rdram_, gLevelSelectListLength.at(0)), kKindPaths, kNoSwap, kMessage, 0u);
    call(func_80284E54, qv::read_u32(rdram_, gLevelSelectListEnd.at(1)),
         qv::read_u32(rdram_, gLevelSelectListLength.at(1)), kKindMarker, kSwap, kMessage, 0u);
}

void LevelSelectScreen::flip() {
    const auto index = static_cast<uint8_t>(gFrameIndex.get(rdram_) ^ 1u);
    gFrameIndex.set(rdram_, index);
    buffer_ = FrameRecord::at(index);
}

// A press during a move waits for the move's end; it is taken then, in
// whatever state the move left, without a button or a fade test.
void LevelSelectScreen::confirm() {
    const bool taken = gLevelSelectConfirmPending.get(rdram_) != 0 ||
                       (!fading() && state() == kStateChoose && newly_pressed(kConfirmButtons));
    if (!taken) return;
    if (gLevelSelectMoving.get(rdram_) != 0) {
        gLevelSelectConfirmPending.set(rdram_, 1);
        return;
    }
    call(func_80260A10);
    start_sound(rdram_, ctx_, kSoundConfirm);
    gLevelSelectState.set(rdram_, kStateLeave);
    call(func_8029A7E4, kConfirmFormat, uint32_t{gLevelSelectLevel.get(rdram_)});
    gCurrentLevel.set(rdram_, gLevelSelectLevel.get(rdram_));
    call(func_801ECB18);
    gLevelSelectConfirmPending.set(rdram_, 0);
}

// Back fades to the front-end frame handler's state; the screen's own state stays.
void LevelSelectScreen::back() {
    if (!newly_pressed(kBackButton) || fading() || state() != kStateChoose) return;
    gSaveFlags.set(rdram_, 0);
    start_sound(rdram_, ctx_, kSoundBack);
    call(func_80275390, kBackState.hi, kBackState.lo);
    gCurrentLevel.set(rdram_, gLevelSelectLevel.get(rdram_));
}

// The stick's direction, and a move toward the neighbour the paths list
// picked once the stick has come back to rest since the last one.
void LevelSelectScreen::stick() {
    const int32_t x = qv::read_s8(rdram_, InputState::field(InputState::kProcessedX));
    const int32_t y = qv::read_s8(rdram_, InputState::field(InputState::kProcessedY));
    const auto m = static_cast<uint32_t>(x * x + y * y);
    qv::write_u32(rdram_, frame_.at(kStickMagnitude), m);
    if (m < kStickRest) gLevelSelectStickReleased.set(rdram_, 1);
    if (m != 0) {
        call(func_8028BBF4, 0u, 0u, x, -y);
        gLevelSelectStickAngle.set(rdram_, qv::result_f32(ctx_));
    }
    if (m > kStickRest && gLevelSelectStickReleased.get(rdram_) != 0 && gLevelSelectTarget.get(rdram_) >= 0 &&
        gLevelSelectPanelAlpha.get(rdram_) == kOpaque && state() == kStateChoose && gWindowState.get(rdram_) == 1) {
        gLevelSelectStickReleased.set(rdram_, 0);
        gLevelSelectPrevLevel.set(rdram_, gLevelSelectLevel.get(rdram_));
        call(func_801F885C, int32_t{gLevelSelectTarget.get(rdram_)});
        gLevelSelectMoving.set(rdram_, 1);
        gLevelSelectMoveParam.set(rdram_, 1.0f);
        const uint32_t loop = gLevelSelectLoopSound.get(rdram_);
        if (loop != 0) call(func_802608C8, loop);
    }
}

// Arrive: zoom in while the region fades in. Leave: zoom out while both fade
// out, then the level's state. Choose: the region is shown and the panel
// fades in while the cursor rests. The region alpha is kept for the globe only.
void LevelSelectScreen::state_step() {
    const uint8_t region_alpha = gLevelSelectRegionAlpha.get(rdram_);
    const int16_t panel_alpha = gLevelSelectPanelAlpha.get(rdram_);
    switch (state()) {
        case kStateArrive:
            gLevelSelectRegionAlpha.set(rdram_, static_cast<uint8_t>(region_alpha > 245 ? kOpaque : region_alpha + 10));
            gLevelSelectZoom.set(rdram_, gLevelSelectZoom.get(rdram_) - kArriveZoomStep);
            if (qv::read_f64(rdram_, kArriveEnd) >= double{gLevelSelectZoom.get(rdram_)}) {
                gLevelSelectState.set(rdram_, kStateChoose);
                gLevelSelectZoom.set(rdram_, qv::read_f32(rdram_, kChooseZoom));
                gLevelSelectArrivalFrame.set(rdram_, gTickCount.get(rdram_));
            }
            break;
        case kStateLeave:
            gLevelSelectZoom.set(rdram_, gLevelSelectZoom.get(rdram_) - kLeaveZoomStep);
            gLevelSelectRegionAlpha.set(rdram_, static_cast<uint8_t>(region_alpha < 25 ? 0 : region_alpha - 25));
            gLevelSelectPanelAlpha.set(rdram_, static_cast<int16_t>(panel_alpha < 64 ? 0 : panel_alpha - 64));
            if (qv::read_f64(rdram_, kLeaveEnd) >= double{gLevelSelectZoom.get(rdram_)}) {
                call(func_80299FE8, gCurrentLevel.get(rdram_));
                gGameStatePending.set(rdram_, GameState{qv::result_u32(ctx_), ctx_->u32(qv::reg::v1)});
            }
            break;
        default:
            gLevelSelectRegionAlpha.set(rdram_, static_cast<uint8_t>(kOpaque));
            if (gLevelSelectMoving.get(rdram_) == 0) {
                gLevelSelectPanelAlpha.set(rdram_,
                                           static_cast<int16_t>(panel_alpha > 223 ? kOpaque : panel_alpha + 32));
            }
            break;
    }
    if (gLevelSelectRegion.get(rdram_) != LevelSelectRegion::kGlobe) gLevelSelectRegionAlpha.set(rdram_, 0);
}

// The point of the view sphere under the two view angles, for the paths' facing.
void LevelSelectScreen::view_point() {
    call(func_801FD484, gLevelSelectAngleA.address, gLevelSelectAngleB.address, gLevelSelectViewPoint.at(0),
         gLevelSelectViewPoint.at(1), gLevelSelectViewPoint.at(2), qv::read_f32(rdram_, kViewRadius));
}

// A step of one angle toward its target: the wrapped difference, faster
// while the stick is pushed further.
float LevelSelectScreen::eased_step(float target, float angle, uint32_t divisor) {
    call(func_801FD6B8, target, angle, kHalfTurn);
    const float difference = qv::result_f32(ctx_);
    const uint32_t m = magnitude();
    const uint32_t pace = m < kStickEaseFloor ? kSlowestPace : m >> 2;
    return static_cast<float>(pace) * difference / qv::read_f32(rdram_, divisor);
}

void LevelSelectScreen::ease_angles() {
    const uint32_t menu = LevelMenuRecord::at(gLevelSelectLevel.get(rdram_));
    const float longitude = qv::read_f32(rdram_, menu + LevelMenuRecord::kLongitude);
    const float latitude = qv::read_f32(rdram_, menu + LevelMenuRecord::kLatitude);
    qv::write_f32(rdram_, gLevelSelectTargetAngles.at(0), longitude);
    qv::write_f32(rdram_, gLevelSelectTargetAngles.at(1), latitude);
    const float step_b = eased_step(longitude, gLevelSelectAngleB.get(rdram_), kEaseDivisorB);
    const float step_a = eased_step(latitude, gLevelSelectAngleA.get(rdram_), kEaseDivisorA);
    qv::write_f32(rdram_, gLevelSelectAngleStep.at(0), step_b);
    qv::write_f32(rdram_, gLevelSelectAngleStep.at(1), step_a);
    gLevelSelectAngleB.set(rdram_, gLevelSelectAngleB.get(rdram_) - step_b);
    gLevelSelectAngleA.set(rdram_, gLevelSelectAngleA.get(rdram_) - step_a);
}

// The main list from the buffer's list place, the paths list after it and
// the marker list after that; each writes its length in commands.
void LevelSelectScreen::lists() {
    call(func_801F9258, buffer_ + FrameRecord::kMainDisplayList, buffer_, gDisplayListLength.address);
    qv::write_u32(rdram_, gLevelSelectListEnd.at(0), result());
    call(func_801F9820, qv::read_u32(rdram_, gLevelSelectListEnd.at(0)), buffer_, gLevelSelectListLength.at(0));
    qv::write_u32(rdram_, gLevelSelectListEnd.at(1), result());
    call(func_801F9B84, qv::read_u32(rdram_, gLevelSelectListEnd.at(1)), buffer_, gLevelSelectListLength.at(1));
}

}  // namespace

// One frame of the level select; the screen ends by writing the requested
// state pair, or through the fade that the back button starts.
QV_GUEST_FUNCTION(0x801F8980, func_801F8980) { LevelSelectScreen(rdram, ctx).run(); }
