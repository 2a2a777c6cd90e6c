// The two timed intro screens, game states (0, 0x10) with pack 1 and
// (0, 0x20) with pack 2: the pack's model turns on a turntable while the
// camera closes in, with sound cues at fixed frames; the first screen fades
// its background from black to grey and shows the logo and the mark image.
// Both fade to black and end at frame 250; the buttons do nothing. The pack's
// model draw also serves the award screen.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/screen_frame_start.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"

namespace {

// Places of the frame graphics buffer.
constexpr uint32_t kIntroPerspective = FrameRecord::kWindowProjection;
constexpr uint32_t kIntroTranslation = FrameRecord::kWindowOptionScale;
constexpr uint32_t kIntroTilt = FrameRecord::kWindowTurn;
constexpr uint32_t kIntroScale = FrameRecord::kWindowFrameScale;

constexpr uint32_t kIntroZoomFactor = 0x8020EFB0;  // f64 of the front-end data
constexpr uint32_t kIntroAspectBits = 0x3FAAAAAB;
constexpr uint32_t kIntroMatrixBytes = 64;

constexpr uint32_t kIntroFrames = 250;   // the frame that ends a screen
constexpr uint32_t kIntroModelFrom = 20;  // the model and the first cue
constexpr uint32_t kIntroSecondCue = 75;
constexpr uint32_t kIntroZoomUntil = 80;
constexpr uint32_t kIntroImagesFrom = 81;
constexpr uint32_t kIntroFadeFrom = 221;
constexpr uint32_t kIntroGrey = 185;

constexpr uint32_t kSoundIntroEnd = 104;

// The routine's stack frame: outgoing arguments up to sp + 0x2C.
constexpr uint32_t kIntroFrameSize = 0x30;

// The 16-bit fill colour (v, v, v) with its coverage bit, twice.
uint32_t grey_fill(uint32_t v) {
    const uint32_t g = v & 0xF8;
    const uint32_t g16 = (g << 8) | (g << 3) | (g >> 2) | 1;
    return (g16 << 16) | g16;
}

class IntroFrame {
public:
    IntroFrame(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kIntroFrameSize), count_(gModeFrames.get(rdram)),
          pack_(gIntroPack.get(rdram)) {}

    void run() {
        start();
        fill();
        call(func_8028A3E4);
        end_of_screen();
        if (count_ < 2) camera();
        if (count_ >= kIntroModelFrom) model();
        if (count_ >= kIntroImagesFrom && pack_ == 1) images();
        if (count_ >= kIntroFadeFrom) fade();
        push(0xE9000000, 0);  // full sync
        push(0xB8000000, 0);  // end of the list
        gDisplayListLength.set(rdram_, (cursor_ - (buffer_ + FrameRecord::kMainDisplayList)) / 8);
    }

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    void push(uint32_t w0, uint32_t w1) { cursor_ = qv::write_gfx_command(rdram_, cursor_, w0, w1); }

    // The buffer to build in, the controller, the previous list and the flip.
    void start() {
        buffer_ = FrameRecord::at(gFrameIndex.get(rdram_) ^ 1u);
        cursor_ = buffer_ + FrameRecord::kMainDisplayList;
        call(func_8028A470);
        screen_frame_start::submit_previous_list(rdram_, ctx_);
    }

    // Pack 1 fades the background in from black to grey 185 over 20 frames; pack 2 stays black.
    void fill() {
        cursor_ = screen_frame_start::push_set_up(rdram_, ctx_, cursor_, buffer_);
        const uint32_t v = pack_ == 1 ? std::min(kIntroGrey * count_ / 20, kIntroGrey) : 0;
        push(0xE7000000, 0);
        push(0xF7000000, grey_fill(v));
        push(0xF64FC3BC, 0);  // the whole screen
        push(0xBA001402, 0);  // one-cycle
    }

    // Frame 250 ends the screen: the first leads to the second, anything else to (0x4000000, 0).
    void end_of_screen() {
        if (count_ != kIntroFrames) return;
        if (gGameState.get(rdram_) == state_lo(0x10)) {
            gGameStatePending.set(rdram_, state_lo(0x20));
            return;
        }
        gGameStatePending.set(rdram_, state_hi(0x4000000));
        if (gDebugKeys.get(rdram_) != 0) start_sound(rdram_, ctx_, kSoundIntroEnd);
    }

    // Once into each of the two buffers.
    void camera() {
        call(guPerspective, buffer_ + kIntroPerspective, gPerspNorm.address, 45.0f, kIntroAspectBits, 40.0f, 8000.0f,
             0.25f);
        call(guTranslate, buffer_ + kIntroTranslation, 0.0f, pack_ == 1 ? -130.0f : 0.0f, 0.0f);
        call(guRotate, buffer_ + kIntroTilt, pack_ == 1 ? 35.0f : -10.0f, 0.1f, 0.0f, 0.0f);
    }

    void model() {
        if (count_ == kIntroModelFrom) start_sound(rdram_, ctx_, pack_ == 1 ? 186 : 189);
        if (count_ == kIntroSecondCue) start_sound(rdram_, ctx_, pack_ == 2 ? 184 : 187);
        if (count_ < kIntroZoomUntil) {
            const double zoom = double(kIntroZoomUntil - count_) * qv::read_f64(rdram_, kIntroZoomFactor) / 60.0 + 400.0;
            gIntroZoom.set(rdram_, static_cast<float>(zoom));
        }
        call(guLookAtReflect, buffer_ + FrameRecord::kReflectView, buffer_ + FrameRecord::kLookAt, 1.0f, 0.0f,
             gIntroZoom.get(rdram_), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        const float turned = float(gIntroSpin.get(rdram_)) + gIntroSpinSpeed.get(rdram_);
        gIntroSpin.set(rdram_, static_cast<uint16_t>(qv::trunc_w(turned)));
        call(guRotate, gPackSpinMatrices.address + kIntroMatrixBytes * gFrameIndex.get(rdram_),
             float(gIntroSpin.get(rdram_) % 360), 0.0f, 1.0f, 0.0f);
        call(guScale, buffer_ + kIntroScale, 1.5f, 1.5f, 1.5f);
        push(0xB900031D, 0x00442478);  // the model's render mode
        call(func_801F4FBC, buffer_, cursor_);
        cursor_ = qv::result_u32(ctx_);
    }

    // The 256 x 32 logo at (26, 42) in eight 32 x 32 pieces, then the 40 x 24 mark at (256, 20).
    void images() {
        push(0xE7000000, 0);
        push(0xBB000000, 0);
        push(0xBA001301, 0);  // perspective correction off
        push(0xB900031D, 0x00504240);
        push(0xFC119623, 0xFF2FFFFF);
        push(0xFA000000, 0x2800FF00 | std::min(6 * count_ - 480, 255u));
        const uint32_t logo = gIntroLogoImage.get(rdram_);
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t s = 32 * i;
            push(0xFD6800FF, logo);
            push(0xF5680800, 0x07080200);
            push(0xE6000000, 0);
            push(0xF4000000 | (4 * s) << 12, 0x07000000 | (4 * (s + 31)) << 12 | 0x7C);  // load tile 7
            push(0xE7000000, 0);
            push(0xF5680800, 0x00080200);
            push(0xF2000000 | (4 * s) << 12, (4 * (s + 31)) << 12 | 0x7C);  // tile 0's size
            push(0xE4000000 | (4 * (58 + s)) << 12 | 0x128, (4 * (26 + s)) << 12 | 0xA8);
            push(0xB3000000, (32 * s) << 16);  // texture start s, t = 0
            push(0xB2000000, 0x04000400);      // steps 1.0
        }
        push(0xE7000000, 0);
        push(0xFA000000, 0xFF002800 | std::min(4 * count_ - 320, 255u));
        push(0xFD700000, gIntroMarkImage.get(rdram_));
        push(0xF5700000, 0x07080200);
        push(0xE6000000, 0);
        push(0xF3000000, 0x071DF19A);  // load block of 480 16-bit words
        push(0xE7000000, 0);
        push(0xF5680A00, 0x00080200);
        push(0xF2000000, 0x0009C05C);  // 40 x 24
        push(0xE44A00B0, 0x00400050);  // (256, 20) to (296, 44)
        push(0xB3000000, 0);
        push(0xB2000000, 0x04000400);
        push(0xBA001301, 0x00080000);  // perspective correction on
    }

    // Alpha 8 at frame 221, 85 at 230, 255 at 250.
    void fade() {
        push(0xE7000000, 0);
        push(0xBA001402, 0);
        push(0xB900031D, 0x00504240);
        push(0xFCFFFFFF, 0xFFFDF6FB);
        push(0xFA000000, ((255 * count_ - 56100) / 30) & 0xFF);
        push(0xF64FC3BC, 0);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint32_t count_;
    uint16_t pack_;
    uint32_t buffer_ = 0;
    uint32_t cursor_ = 0;
};

}  // namespace

// One frame of the intro screens: no arguments, no result.
QV_GUEST_FUNCTION(0x801EF4AC, func_801EF4AC) { IntroFrame(rdram, ctx).run(); }

// The loaded pack's model under the camera of frame graphics buffer a0,
// appended at a1; returns the advanced pointer.
QV_GUEST_FUNCTION(0x801F4FBC, func_801F4FBC) {
    const uint32_t buffer = ctx->u32(qv::reg::a0);
    qv::GfxCursor c(rdram, ctx->u32(qv::reg::a1));
    c.push(0xBC001806, gPackTable.get(rdram));  // segment 6
    c.push(0xBC001C06, gPackSpinMatrices.address + 64 * gFrameIndex.get(rdram));  // segment 7
    c.push(0xB4000000, gPerspNorm.get(rdram));
    c.push(0x03840010, buffer + FrameRecord::kLookAt);
    c.push(0x03820010, buffer + FrameRecord::kLookAt + 0x10);
    c.push(0x01030040, buffer + kIntroPerspective);          // projection, load
    c.push(0x01010040, buffer + FrameRecord::kReflectView);  // projection, multiply
    c.push(0x01020040, buffer + kIntroTilt);                 // model-view, load
    c.push(0x01000040, buffer + kIntroTranslation);          // model-view, multiply
    c.push(0x01000040, buffer + kIntroScale);
    c.push(0x06000000, gPackDisplayList.get(rdram));
    qv::return_u32(ctx, c.address());
}
