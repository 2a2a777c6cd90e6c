// The level status drawn over the frame: the objective count or the lap list,
// the time left with its colour and blinking, the animated HUD sprite and the
// start banner, whose state machine also decides the boost start. Also the
// time text every time shown in the game is written with, the random pick
// among sound alternatives and the level group code.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

namespace f3d = qv::f3d;

constexpr uint32_t kSoundAlternatives = 0x802E8EB4;  // rows of six s32, -1 ending a row
constexpr uint32_t kSoundAlternativeRowBytes = 24;
constexpr uint32_t kSoundAlternativeMax = 5;

// The HUD sprite record's fields.
constexpr uint32_t kHudFrameCount = 0x1A;  // byte
constexpr uint32_t kHudFrameImages = 0x1B;  // byte per frame, 1-based within the set
constexpr uint32_t kHudFramePeriod = 0x26;  // byte: retraces per frame

constexpr uint32_t kHudBreak = 0x802639B4;
constexpr uint32_t kSoundPickBreak = 0x8026205C;

struct HudColour {
    uint32_t r, g, b;
};
constexpr HudColour kHudWhite{255, 255, 255}, kHudRed{255, 0, 0}, kHudGrey{160, 160, 160};
constexpr HudColour kHudYellow{255, 255, 0}, kHudGreen{0, 255, 0};

constexpr uint32_t kLapLineBytes = 20;
constexpr GameState kHudLevelOver = state_lo(0x4000000);

// The HUD draw, step by step.
class HudDraw {
public:
    HudDraw(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), list_(ctx->u32(qv::reg::a0)), record_(ctx->u32(qv::reg::a1)),
          frame_(rdram, ctx, kFrameSize) {}

    void run() {
        const bool full = state_.lo_has(0x4000200) && gWindowCurrentId.get(rdram_) != 30;
        alpha_ = full ? 255u : static_cast<uint32_t>(gHudAlpha.get(rdram_));
        const uint32_t lines = objective_line();
        timer(lines);
        if (gLevelComplete.get(rdram_) != 0 && state_ == kHudLevelOver) {
            qv::write_u32(rdram_, frame_.at(kListWord), list_);
            call(func_8025E2CC, frame_.at(kListWord), record_, uint32_t{gFrameIndex.get(rdram_)});
            list_ = qv::read_u32(rdram_, frame_.at(kListWord));
        }
        if (gStartBannerState.get(rdram_) != 0) list_ = draw(func_80264264, record_, list_);
        list_ = draw(func_80274868, list_);
        if (const uint32_t sprite = gHudSprite.get(rdram_); sprite != 0) {
            const uint32_t period = qv::read_u8(rdram_, sprite + kHudFramePeriod);
            const uint32_t count = qv::read_u8(rdram_, sprite + kHudFrameCount);
            const uint32_t frame = qv::divu32(qv::divu32(Scheduler::retrace_count(rdram_), period, kHudBreak).quotient, count,
                                              kHudBreak)
                                       .remainder;
            const uint32_t image = qv::read_u8(rdram_, sprite + kHudFrameImages + frame) + gHudSpriteBase.get(rdram_) - 1u;
            list_ = draw(func_80272ED8, list_, image & 0xFF, 24, y_offset() + 12, alpha_, 1u, 1.0f);
        }
        qv::return_u32(ctx_, draw(func_80274AA4, list_));
    }

private:
    static constexpr uint32_t kFrameSize = 0x40;  // ten outgoing stack words, then the list word
    static constexpr uint32_t kListWord = 0x38;

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    template <class... Args>
    uint32_t draw(GuestFunction* function, Args... args) {
        call(function, args...);
        return qv::result_u32(ctx_);
    }
    int32_t y_offset() const { return gHudYOffset.get(rdram_); }

    void print(uint32_t text, int32_t x, int32_t y, uint32_t size, HudColour colour, uint32_t alpha) {
        call(func_80259CCC, record_, text, 0u, 1u, 0u, x, y, size, size, 1u, colour.r, colour.g, colour.b, alpha);
    }

    // The count text, or the lap list: returns the lap lines printed.
    uint32_t objective_line() {
        const uint32_t text = gStatusText.address;
        switch (gLevelKind.get(rdram_)) {
        case 4:
        case 32:
        case 128:
            print(text, 56, 20, 20, kHudWhite, alpha_);
            return 0;
        case 8:
            print(text, 28, 18, 20, kHudWhite, alpha_);
            return 0;
        case 16:
        case 64:
            print(text, 56, 18, 20, kHudWhite, alpha_);
            return 0;
        case 2:
            return lap_list();
        default:
            return 0;
        }
    }

    uint32_t lap_list() {
        const int32_t driven = gLap.get(rdram_);
        const int32_t shown = state_.lo_has(0x440) ? driven - 1 : driven;
        const uint32_t target = qv::read_u32(rdram_, gLevelMission.get(rdram_) + LevelMission::kTarget);
        uint32_t i = 0;
        for (; static_cast<int32_t>(i) < shown && i < target; ++i) {
            const int32_t lap = static_cast<int32_t>(i) + 1;
            HudColour colour = kHudGrey;
            if (lap == driven) {
                colour = kHudWhite;
            } else if (lap == gBestLap.get(rdram_)) {
                colour = kHudRed;
            }
            print(gStatusText.at(kLapLineBytes * i), 24, static_cast<int32_t>(36 * i + 18), 20, colour,
                  static_cast<uint32_t>(gHudAlpha.get(rdram_)));
        }
        return i;
    }

    void timer(uint32_t lines) {
        HudColour colour = kHudGreen;
        bool blinking = false;
        if (state_.lo_has(0x4000104)) {
            const uint16_t seconds = gSecondsLeft.get(rdram_);
            colour = seconds < 10 ? kHudRed : kHudYellow;
            blinking = seconds < 10 && seconds != 0;
        }
        if (blinking && Scheduler::retrace_count(rdram_) % 20 >= 16) return;
        if (gLevelKind.get(rdram_) == 2) {
            print(gTimerText.address, 24, static_cast<int32_t>(36 * lines + 20), 16, colour,
                  static_cast<uint32_t>(gHudAlpha.get(rdram_)));
        } else {
            print(gTimerText.address, 28, y_offset() + 42, 16, colour, alpha_);
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t list_;
    uint32_t record_;
    qv::GuestStackFrame frame_;
    GameState state_ = gGameState.get(rdram_);
    uint32_t alpha_ = 0;
};

// The start banner: one state step per HUD draw, then its eight strips.
class StartBanner {
public:
    StartBanner(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        const uint32_t list = ctx_->u32(qv::reg::a1);
        step();
        qv::GfxCursor c(rdram_, list);
        if (gLevelKind.get(rdram_) != 128) draw(c);
        qv::return_u32(ctx_, c.address());
    }

private:
    bool button_down() const { return qv::read_u8(rdram_, InputState::field(InputState::kAFlag)) != 0; }
    uint32_t play_clock() const { return Scheduler::unpaused_retraces(rdram_) - gLevelStartTick.get(rdram_); }

    void step() {
        switch (gStartBannerState.get(rdram_)) {
        case 1:
            gStartBannerImage.set(rdram_, 3);
            gStartBannerState.set(rdram_, 2);
            break;
        case 2:
            slide_in();
            break;
        case 3:
            if (gPaused.get(rdram_) == 0) gStartBannerState.set(rdram_, 4);
            if (button_down()) gEarlyPress.set(rdram_, 1);
            break;
        case 4:
            start();
            break;
        case 5: {
            const uint32_t g = play_clock();
            const int16_t y = static_cast<int16_t>(10u - (120u * g - 2400u) / 60u);
            gStartBannerY.set(rdram_, y);
            if (y < -63) gStartBannerState.set(rdram_, 0);
            break;
        }
        default:
            break;
        }
    }

    // Down one row per retrace, images 3, 2 and 1.
    void slide_in() {
        const uint32_t d = Scheduler::retrace_count(rdram_) - gIntroStartCount.get(rdram_);
        const int16_t y = static_cast<int16_t>((60u * d) / 60u - 64u);
        gStartBannerY.set(rdram_, y);
        const int32_t s = std::max(0, 2 * y / 10);
        gStartBannerImage.set(rdram_, static_cast<uint8_t>(3 - s));
        if (y >= 10) {
            gStartBannerImage.set(rdram_, 1);
            gStartBannerY.set(rdram_, 10);
            gStartBannerState.set(rdram_, 3);
        }
    }

    // The boost is earned by a button up in the first frame of this state and
    // held down as image 4 turns into image 5, with no press while waiting.
    void start() {
        const uint8_t previous = gStartBannerImage.get(rdram_);
        gStartBannerPrevImage.set(rdram_, previous);
        const uint32_t g = play_clock();
        gStartBannerImage.set(rdram_, g < 7 ? 4 : 5);
        if (g >= 21) {
            gStartBannerState.set(rdram_, 5);
            gBoostPending.set(rdram_, gBoostEarned.get(rdram_));
            gBoostFrame.set(rdram_, gPlayFrames.get(rdram_));
        }
        if (previous == 1 && !button_down()) gBoostEarned.set(rdram_, gEarlyPress.get(rdram_) == 0 ? 1 : 0);
        if (previous == 4 && gStartBannerImage.get(rdram_) == 5 && !button_down()) gBoostEarned.set(rdram_, 0);
    }

    void draw(qv::GfxCursor& c) {
        const int32_t y = gStartBannerY.get(rdram_);
        const uint32_t image = qv::read_u32(rdram_, gStartBannerImages.at(gStartBannerImage.get(rdram_) - 1u));
        f3d::pipe_sync(c);
        c.push(0xBB000000, 0);           // texturing off
        c.push(0xBA001301, 0);           // no texture perspective
        c.push(0xBA001402, 0);           // one cycle
        c.push(0xB900031D, 0x00504340);  // render mode
        c.push(0xFCFF97FF, 0xFF2CFE7F);  // combiner
        c.push(0xFA000000, 0x000000FF);  // primitive colour
        const uint32_t bottom = static_cast<uint32_t>(std::max(0, 4 * (y + 63)));
        const uint32_t t = static_cast<uint32_t>(32 * -y) & 0xFFFF;
        for (uint32_t col = 0; col < 256; col += 32) {
            c.push(0xFD1000FF, image);
            c.push(0xF5101000, 0x07080200);
            f3d::load_sync(c);
            f3d::load_tile(c, 7, 4 * col, 0, 4 * (col + 31), 4 * 63);
            f3d::pipe_sync(c);
            c.push(0xF5101000, 0x00080200);
            f3d::set_tile_size(c, 0, 4 * col, 0, 4 * (col + 31), 4 * 63);
            f3d::texture_rectangle(c, 4 * (col + 32), 0, 4 * (col + 64), bottom, 0);
            f3d::rdp_half_2(c, (32 * col) << 16 | t);
            f3d::rdp_half_cont(c, 0x04000400);
        }
        f3d::pipe_sync(c);
        c.push(0xBA001301, 0x00080000);  // texture perspective back on
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

}  // namespace

// a0 = display-list pointer, a1 = the frame record being built: the level
// status over the frame; v0 = the advanced pointer.
QV_GUEST_FUNCTION(0x802639B4, func_802639B4) { HudDraw(rdram, ctx).run(); }

// a0 = frame record, a1 = display-list pointer: the start banner; v0 = the advanced pointer.
QV_GUEST_FUNCTION(0x80264264, func_80264264) { StartBanner(rdram, ctx).run(); }

// The boost of a replayed run is applied at the frame it was latched before.
QV_GUEST_FUNCTION(0x8026420C, func_8026420C) {
    if (gBoostEarned.get(rdram) != 0 && gBoostFrame.get(rdram) == gPlayFrames.get(rdram)) gBoostPending.set(rdram, 1);
}

// a0 = text buffer, a1 = tenths of a second: the eight bytes MM:SS.t and a zero.
QV_GUEST_FUNCTION(0x80264A34, func_80264A34) {
    const uint32_t text = ctx->u32(qv::reg::a0);
    const uint32_t t = ctx->u32(qv::reg::a1) & 0xFFFF;
    const uint8_t bytes[8] = {static_cast<uint8_t>('0' + t / 6000),       static_cast<uint8_t>('0' + t % 6000 / 600), ':',
                              static_cast<uint8_t>('0' + t % 600 / 100),  static_cast<uint8_t>('0' + t % 100 / 10),  '.',
                              static_cast<uint8_t>('0' + t % 10),         0};
    for (uint32_t i = 0; i < 8; ++i) qv::write_u8(rdram, text + i, bytes[i]);
}

// a0 = row of the sound alternatives: v0 = one of its entries, picked by the
// cycle counter. An empty row divides by zero, as the game does.
QV_GUEST_FUNCTION(0x8026205C, func_8026205C) {
    const uint32_t row = kSoundAlternatives + ctx->u32(qv::reg::a0) * kSoundAlternativeRowBytes;
    uint32_t count = 0;
    while (count < kSoundAlternativeMax && qv::read_s32(rdram, row + 4 * count) != -1) ++count;
    qv::call_guest(rdram, ctx, osGetCount);
    const uint32_t pick = qv::divu32(qv::result_u32(ctx), count, kSoundPickBreak).remainder;
    qv::return_s32(ctx, qv::read_s32(rdram, row + 4 * pick));
}

// a0 = level: the level's group code for the music and the front end.
QV_GUEST_FUNCTION(0x80264BA4, func_80264BA4) {
    uint32_t code = 3;
    switch (ctx->u32(qv::reg::a0) & 0xFF) {
    case 40: code = 0; break;
    case 41: code = 3; break;
    case 42: code = 3; break;
    case 43: code = 5; break;
    case 44: code = 4; break;
    case 45: code = 2; break;
    case 46: code = 1; break;
    default: break;
    }
    qv::return_u32(ctx, code);
}
