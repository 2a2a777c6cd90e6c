// The fade to black between game states: a fade-out grows a black overlay over
// a duration in seconds and, once fully black, makes its target the requested
// next state; the first frame of some states starts black and clears over a
// fixed time, holding a pending window back until the screen is clear. Time is
// counted in retraces (60 a second); a duration turns into 4.25 alpha per
// retrace for one second.
#include <bit>
#include <cmath>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/guest_traces.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace {

namespace f3d = qv::f3d;

// The debug report of a second fade-out request (texts of the game's data).
constexpr uint32_t kBusyFormat = 0x8030C4F0, kBusyFile = 0x8030C51C, kBusyText = 0x8030C530, kBusyLine = 100;
// The overlay's 64 bytes per frame index that the draw writes back.
constexpr uint32_t kOverlayBlock = 0x802FA8B0;

bool fade_out_running(const uint8_t* rdram) { return gFadeTargetHi.get(rdram) != 0 || gFadeTargetLo.get(rdram) != 0; }

uint32_t retraces(const uint8_t* rdram) { return Scheduler::retrace_count(rdram); }

class FadeStep {
public:
    FadeStep(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        const uint32_t list = ctx_->u32(qv::reg::a1);
        if (gModeFrames.get(rdram_) == 0) first_frame_of_mode();
        const float elapsed = static_cast<float>(retraces(rdram_) - gFadeStart.get(rdram_));
        if (!fade_out_running(rdram_)) {
            if (gFadeAlpha.get(rdram_) != 0) fade_in(elapsed);
        } else {
            fade_out(elapsed);
        }
        qv::return_u32(ctx_, draw(list));
    }

private:
    // States that begin with a fade-in start black; the others start clear,
    // even when the previous mode ended black.
    void first_frame_of_mode() {
        const GameState state = gGameState.get(rdram_);
        const bool level_50_fade = state.lo_has(0x1801) && gCurrentLevel.get(rdram_) == 50;
        if (!state.hi_has(0x40558001) && !state.lo_has(0x40000) && !level_50_fade) {
            gFadeAlpha.set(rdram_, 0);
            return;
        }
        gFadeAlpha.set(rdram_, 255);
        if (state.hi_has(0x518001) || state.lo_has(0x40000)) hold_back_window();
        gFadeStart.set(rdram_, retraces(rdram_));
    }

    void hold_back_window() {
        qv::call_guest(rdram_, ctx_, func_8026B10C);
        gFadeSavedWindow.set(rdram_, static_cast<uint16_t>(qv::result_u32(ctx_)));
        ctx_->set_u32(qv::reg::a0, 0);
        qv::trace_original_fade_window(rdram_, ctx_, 0);
        qv::call_guest(rdram_, ctx_, func_8026AF6C, 0u);
        qv::trace_original_fade_window(rdram_, ctx_, 1);
    }

    // On the step that clears the screen the held-back window is asked for
    // again; with none held that request is 0, which clears any request made
    // during the fade-in.
    void fade_in(float elapsed) {
        const float value = 255.0f - elapsed * gFadeInRate.get(rdram_);
        gFadeAlpha.set(rdram_, value < 0.0f ? 0 : static_cast<uint8_t>(qv::trunc_w(value)));
        if (gFadeAlpha.get(rdram_) != 0) return;
        const uint16_t saved = gFadeSavedWindow.get(rdram_);
        ctx_->set_u32(qv::reg::a0, saved);
        qv::trace_original_fade_window(rdram_, ctx_, 2);
        qv::call_guest(rdram_, ctx_, func_8026AF6C, static_cast<uint32_t>(saved));
        gFadeSavedWindow.set(rdram_, 0);
    }

    // A duration of 0 gives an infinite rate and, at no time elapsed, a NaN
    // alpha: the screen counts as black at once, so the target is committed.
    void fade_out(float elapsed) {
        const float value = elapsed * gFadeRate.get(rdram_);
        const bool black = value > 255.0f || std::isnan(value);
        gFadeAlpha.set(rdram_, black ? 255 : static_cast<uint8_t>(qv::trunc_w(value)));
        if (gFadeAlpha.get(rdram_) != 255) return;
        gGameStatePendingHi.set(rdram_, gFadeTargetHi.get(rdram_));
        gGameStatePendingLo.set(rdram_, gFadeTargetLo.get(rdram_));
        gFadeTargetLo.set(rdram_, 0);
        gFadeTargetHi.set(rdram_, 0);
    }

    // One black full-screen rectangle at the overlay's alpha.
    uint32_t draw(uint32_t list) {
        const uint8_t alpha = gFadeAlpha.get(rdram_);
        if (alpha == 0) return list;
        qv::GfxCursor c(rdram_, list);
        f3d::pipe_sync(c);
        f3d::set_other_mode_l(c, 3, 29, 0x00504340);
        f3d::texture(c, 0xFFFF, 0xFFFF, 0, 0, false);
        f3d::set_prim_color(c, 0, 0, alpha);
        f3d::set_other_mode_h(c, 20, 2, 0);
        f3d::set_combine(c, 0xFCFFFFFF, 0xFFFDF6FB);
        f3d::fill_rectangle(c, 0, 0, 319, 239);
        qv::call_guest(rdram_, ctx_, guest_empty_function, kOverlayBlock + 64 * gFrameIndex.get(rdram_), 64u);
        return c.address();
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

}  // namespace

// a0, a1 = target state (high, low word), a2 = duration in seconds (f32 bits):
// starts a fade-out unless one runs, which is reported and kept. The music goes
// down unless the target or the current state is one that keeps it.
QV_GUEST_FUNCTION(0x80275270, func_80275270) {
    const uint32_t target_hi = ctx->u32(qv::reg::a0);
    const uint32_t target_lo = ctx->u32(qv::reg::a1);
    const float duration = std::bit_cast<float>(ctx->u32(qv::reg::a2));
    if (fade_out_running(rdram)) debug_check(rdram, ctx, kBusyFormat, kBusyFile, kBusyText, kBusyLine);
    if (fade_out_running(rdram)) return;
    gFadeTargetHi.set(rdram, target_hi);
    gFadeTargetLo.set(rdram, target_lo);
    gFadeRate.set(rdram, static_cast<float>(4.25 / static_cast<double>(duration)));
    gFadeStart.set(rdram, retraces(rdram));
    const GameState state = gGameState.get(rdram);
    if ((target_hi & 0x40000000) == 0 && (target_lo & 0x080004C2) == 0 && !state.hi_has(0x40000000) &&
        !state.lo_has(0x40000)) {
        qv::call_guest(rdram, ctx, func_80261570, 0.0f);
    }
}

// A quarter-second fade-out.
QV_GUEST_FUNCTION(0x80275390, func_80275390) {
    qv::call_guest(rdram, ctx, func_80275270, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), 0.25f);
}

// 1 while a fade-out runs.
QV_GUEST_FUNCTION(0x802753C0, func_802753C0) { qv::return_u32(ctx, fade_out_running(rdram) ? 1 : 0); }

// 1 while a fade-in holds a window back.
QV_GUEST_FUNCTION(0x802753F8, func_802753F8) { qv::return_u32(ctx, gFadeSavedWindow.get(rdram) != 0 ? 1 : 0); }

// a1 = display-list pointer: steps the fade once per built frame and draws the
// overlay; returns the pointer after it.
QV_GUEST_FUNCTION(0x80274BF0, func_80274BF0) { FadeStep(rdram, ctx).run(); }
