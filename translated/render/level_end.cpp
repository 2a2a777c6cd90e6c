// The last seconds of a level. A completed level recounts its buildings,
// switches the music, opens the result window, starts the inset picture once
// the window is open and fades out towards the result state when the music has
// ended or a time limit has passed. A failed level stops the sounds, plays the
// failure sounds and, three seconds on, fades a white full-screen quad in over
// the picture before the game leaves the level; levels 49 and 50 take their
// own ways. Times are retraces (60 a second).
#include "core/guest/guest_toolkit.h"
#include "core/hooks/widescreen_quads.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kLevelEndPipeSync = 0xE7000000;

// Game data: the level kinds' time limits and the white quad's rise per retrace.
constexpr uint32_t kResultTimeLimits = 0x802E8CD0;
constexpr uint32_t kFailWhiteRate = 0x80309098;

constexpr uint32_t kResultWindowRequest = 0xA000;
constexpr uint32_t kFailureFadeTarget = 0x40, kReplayFadeTarget = 0x08000000;

// Passed to the building recount: only the level's target buildings count.
uint32_t level_end_targets_only(const uint8_t* rdram) {
    const uint32_t level = static_cast<uint32_t>(gCurrentLevel.get(rdram));
    const uint8_t kind = qv::read_u8(rdram, LevelMission::kFirst + LevelMission::kSize * level + LevelMission::kKind);
    return kind == 0x20 || kind == 0x80 ? 1 : 0;
}

bool level_end_fade_running(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::call_guest(rdram, ctx, func_802753C0);
    return qv::result_u32(ctx) != 0;
}

void level_end_sound(uint8_t* rdram, GuestCpuContext* ctx, uint32_t sound) {
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), sound, 0u);
}

class LevelComplete {
public:
    LevelComplete(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        if (gLevelComplete.get(rdram_) == 0 || level_end_fade_running(rdram_, ctx_)) return;
        if (gCompleteSeen.get(rdram_) == 0) first_frame();
        gCompleteSeen.set(rdram_, gLevelComplete.get(rdram_));
        if (gResultStart.get(rdram_) == 0) {
            wait_for_window();
            return;
        }
        if (!fade_due()) return;
        qv::call_guest(rdram_, ctx_, func_80275270, 0u, 0x08000000u, 0.75f);
        gResultStart.set(rdram_, 0);
        gCompleteSeen.set(rdram_, 0);
    }

private:
    void first_frame() {
        qv::call_guest(rdram_, ctx_, func_802C1DD0, level_end_targets_only(rdram_));
        gResultStart.set(rdram_, 0);
        const int32_t level = gCurrentLevel.get(rdram_);
        if (!SaveSlotRecord::current_level_recorded(rdram_)) {
            if (level == 40) {
                qv::call_guest(rdram_, ctx_, func_80260A10);
                qv::call_guest(rdram_, ctx_, func_80260DFC);
                result(30, false);
            } else if (level == 50) {
                qv::call_guest(rdram_, ctx_, func_80260A10);
                qv::call_guest(rdram_, ctx_, func_80260EE0, 37u);
                result(35, false);
            } else {
                qv::call_guest(rdram_, ctx_, func_80260A10);
                gResultWindow.set(rdram_, 5);
                qv::call_guest(rdram_, ctx_, func_80260E2C);
                gResultMusicSwitched.set(rdram_, 1);
            }
        } else {
            qv::call_guest(rdram_, ctx_, func_802609F0);
            qv::call_guest(rdram_, ctx_, func_80260A10);
            result(5, false);
            if (gLevelKind.get(rdram_) != 1) {
                qv::call_guest(rdram_, ctx_, func_80260E2C);
                gResultMusicSwitched.set(rdram_, 1);
            }
        }
        qv::call_guest(rdram_, ctx_, func_8026AF6C, uint32_t{gResultWindow.get(rdram_)} | kResultWindowRequest);
        gWindowNextId.set(rdram_, -1);
        if (gResultWindow.get(rdram_) == 5) {
            qv::call_guest(rdram_, ctx_, func_8026205C, 2u);
            level_end_sound(rdram_, ctx_, qv::result_u32(ctx_));
        }
    }

    void result(uint16_t window, bool music_switched) {
        gResultWindow.set(rdram_, window);
        gResultMusicSwitched.set(rdram_, music_switched ? 1 : 0);
    }

    void wait_for_window() {
        if (gWindowState.get(rdram_) != 8 || gWindowCurrentId.get(rdram_) != static_cast<int16_t>(gResultWindow.get(rdram_))) {
            return;
        }
        gResultStart.set(rdram_, Scheduler::retrace_count(rdram_));
        qv::call_guest(rdram_, ctx_, func_80278318);
        qv::call_guest(rdram_, ctx_, func_8026205C, 3u);
        qv::call_guest(rdram_, ctx_, func_80277EDC, 2u, 1u, 2u, qv::result_u32(ctx_));
    }

    bool fade_due() {
        qv::call_guest(rdram_, ctx_, alCSPGetState, gMusicPlayer.get(rdram_));
        if (qv::result_u32(ctx_) == 0) return true;
        const uint32_t now = Scheduler::retrace_count(rdram_);
        if (gResultMusicSwitched.get(rdram_) != 0) return now - gMusicRestartTime.get(rdram_) >= 481;
        const uint32_t k = (gLevelKind.get(rdram_) & 0x81) != 0 ? 1 : 0;
        return now - gResultStart.get(rdram_) > qv::read_u32(rdram_, kResultTimeLimits + 4 * k);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

class LevelFailed {
public:
    LevelFailed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t parity)
        : rdram_(rdram), ctx_(ctx), cursor_word_(cursor_word), quad_(gFullScreenQuads.at(64 * parity)) {}

    void run() {
        const uint32_t now = Scheduler::retrace_count(rdram_);
        if (gLevelFailed.get(rdram_) == 0) return;
        const int32_t level = gCurrentLevel.get(rdram_);
        if (gLevelFailedCopy.get(rdram_) == 0) first_frame(now, level);
        const uint32_t e = now - gResultStart.get(rdram_);
        if (e < 180) return;
        if (level == 49) {
            second_sound();
            return;
        }
        if (level == 50) {
            if (gWindowState.get(rdram_) != 1 || level_end_fade_running(rdram_, ctx_)) return;
            leave();
            return;
        }
        second_sound();
        white_quad();
        if (level_end_fade_running(rdram_, ctx_)) return;
        if (e - 180 < 90) {
            const double rate = qv::read_f64(rdram_, kFailWhiteRate);
            colour(static_cast<uint8_t>(qv::trunc_w(static_cast<double>(e - 180) * rate)));
        } else if (e - 270 < 46) {
            colour(255);
        } else if (gGameState.get(rdram_) == state_hi(0x1000)) {
            gGameStatePending.set(rdram_, state_hi(0x2000));
        } else {
            leave();
        }
    }

private:
    void first_frame(uint32_t now, int32_t level) {
        qv::call_guest(rdram_, ctx_, func_802609D0);
        qv::call_guest(rdram_, ctx_, func_802C1DD0, level_end_targets_only(rdram_));
        if (level == 49) {
            level_end_sound(rdram_, ctx_, 49);
        } else if (level == 50) {
            gWindowNextId.set(rdram_, -1);
            qv::call_guest(rdram_, ctx_, func_8026AF6C, 0xA00Eu);
        } else {
            level_end_sound(rdram_, ctx_, 49);
            gPauseRequest.set(rdram_, 1);
            bool window_up = gWindowCurrentId.get(rdram_) != -1;
            if (!window_up) {
                qv::call_guest(rdram_, ctx_, func_8026B10C);
                window_up = qv::result_u32(ctx_) != 0;
            }
            if (window_up) qv::call_guest(rdram_, ctx_, func_8026AF6C, 0x4000u);
            gWindowNextId.set(rdram_, -1);
        }
        qv::call_guest(rdram_, ctx_, func_80261570, 0.0f);
        gResultStart.set(rdram_, now);
        gFailSoundPlayed.set(rdram_, 0);
    }

    void second_sound() {
        if (gFailSoundPlayed.get(rdram_) != 0) return;
        level_end_sound(rdram_, ctx_, 50);
        gFailSoundPlayed.set(rdram_, 1);
    }

    void leave() {
        const uint32_t target = SaveSlotRecord::current_level_recorded(rdram_) ? kReplayFadeTarget : kFailureFadeTarget;
        qv::call_guest(rdram_, ctx_, func_80275390, 0u, target);
    }

    // The colour bytes are written after the VTX that points at them; the
    // renderer reads them when the frame's list runs.
    void white_quad() {
        qv::GfxCursor c(rdram_, qv::read_u32(rdram_, cursor_word_));
        c.push(0x01030040, 0x020000C0);
        c.push(0x01020040, 0x020001C0);
        c.push(kLevelEndPipeSync, 0);
        c.push(0xB900031D, 0x00504340);
        c.push(0xFCFFFFFF, 0xFFFE793C);
        c.push(0xB7000000, 0x00000204);
        c.push(0xBB000000, 0xFFFFFFFF);
        c.push(0x04300040, quad_);
        c.push(0xBF000000, 0x00000A14);
        c.push(0xBF000000, 0x0000141E);
        c.push(kLevelEndPipeSync, 0);
        qv::write_u32(rdram_, cursor_word_, c.address());
    }

    void colour(uint8_t v) {
        for (uint32_t i = 0; i < 4; ++i) {
            for (uint32_t b = 12; b < 16; ++b) qv::write_u8(rdram_, quad_ + 16 * i + b, v);
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t quad_;
};

}  // namespace

// a0 = address of the cursor word: the completed level's step. The cursor
// word is written back unchanged.
QV_GUEST_FUNCTION(0x8025E2CC, func_8025E2CC) { LevelComplete(rdram, ctx).run(); }

// a0 = address of the cursor word, a2 = frame parity: the failed level's step;
// the white quad's commands advance the cursor word. The quads' x follow the
// wide setting first.
QV_GUEST_FUNCTION(0x8025E67C, func_8025E67C) {
    qv::fill_viewport_tables(rdram);
    LevelFailed(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a2) & 0xFF).run();
}
