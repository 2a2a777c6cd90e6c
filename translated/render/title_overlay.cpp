// The title overlay over the front-end screens and the attract demos: a
// 156 x 156 emblem and a 280 x 64 banner with a drop shadow, moved by a small
// state machine (0 waits for frame 60, 1 fades the emblem out, 2 slides the
// banner up, 3 holds the banner, 4 shows the emblem alone). The same entry
// ends every demo whose alternate byte is set: from its end frame the world
// fades to black over two seconds with the vehicles drawn on top. A second
// routine opens timed message windows at fixed frames of each demo.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "core/hooks/widescreen_quads.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kTitlePipeSync = 0xE7000000;

// The two images in the ROM: offset and packed size, banner then emblem.
constexpr uint32_t kTitleImageRom[2] = {0x487050, 0x489E70};
constexpr uint32_t kTitleImagePacked[2] = {0x2E20, 0x5730};

// The image load's frame: outgoing arguments (six), then the size word.
constexpr uint32_t kTitleImageFrameSize = 0x20;
constexpr uint32_t kTitleImageSizeWord = 0x18;

// The draw entry's frame: the cursor word the vehicle passes advance.
constexpr uint32_t kTitleDrawFrameSize = 0x18;
constexpr uint32_t kTitleDrawCursor = 0x10;

// Retraces from a demo's end frame to the black screen.
constexpr uint32_t kDemoFadeTicks = 120;

uint32_t title_field(uint32_t value) { return value & 0xFFF; }

// A textured rectangle of the banner, clipped at the screen's top and left:
// the texture start moves by what is cut off.
void banner_rectangle(qv::GfxCursor& c, int32_t s, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    auto edge = [](int32_t v) { return title_field(static_cast<uint32_t>(std::max(0, 4 * v))); };
    c.push(0xE4000000 | edge(lrx) << 12 | edge(lry), edge(ulx) << 12 | edge(uly));
    const uint32_t texture_s = static_cast<uint32_t>(32 * s - std::min(0, 32 * ulx)) & 0xFFFF;
    const uint32_t texture_t = static_cast<uint32_t>(-std::min(0, 32 * uly)) & 0xFFFF;
    c.push(0xB3000000, texture_s << 16 | texture_t);
    c.push(0xB2000000, 0x04000400);
}

class TitleOverlayDraw {
public:
    TitleOverlayDraw(uint8_t* rdram, uint32_t list) : rdram_(rdram), state_(gGameState.get(rdram)), c_(rdram, list) {}

    uint32_t run() {
        banner_alpha();
        state_step();
        c_.push(kTitlePipeSync, 0);
        c_.push(0xBB000000, 0);
        c_.push(0xBA001301, 0);
        c_.push(0xBA001402, 0);
        c_.push(0xB900031D, 0x00504240);
        c_.push(0xFCFF97FF, 0xFF2CFE7F);
        const int16_t y = banner_top();
        const uint16_t logo = gHalf_80366A12.get(rdram_);
        if (logo == 0 || logo == 1 || logo == 4) emblem();
        if (logo <= 3) banner(y);
        c_.push(kTitlePipeSync, 0);
        c_.push(0xBA001301, 0x00080000);
        return c_.address();
    }

private:
    void banner_alpha() {
        const int32_t alpha = gLogoBannerAlpha.get(rdram_);
        if (state_.hi_has(0x08040E21) || state_.lo_has(0x10418002)) {
            gLogoBannerAlpha.set(rdram_, static_cast<int16_t>(std::min(alpha + 10, 255)));
        } else if (state_.hi_has(0x01880042) || state_.lo_has(0x03160000)) {
            gLogoBannerAlpha.set(rdram_, static_cast<int16_t>(std::max(alpha - 10, 0)));
        }
    }

    void state_step() {
        switch (gHalf_80366A12.get(rdram_)) {
            case 0:
                if (gModeFrames.get(rdram_) == 60) gHalf_80366A12.set(rdram_, 1);
                break;
            case 1: {
                const int32_t alpha = gLogoEmblemAlpha.get(rdram_) - 8;
                gLogoEmblemAlpha.set(rdram_, static_cast<int16_t>(std::max(alpha, 0)));
                if (alpha < 0) gHalf_80366A12.set(rdram_, 2);
                break;
            }
            case 2: {
                const int32_t y = gLogoBannerY.get(rdram_) - 10;
                gLogoBannerY.set(rdram_, static_cast<int16_t>(y < 17 ? 16 : y));
                if (y < 17) gHalf_80366A12.set(rdram_, 3);
                break;
            }
            case 4:
                if (gWindowState.get(rdram_) == 2) {
                    gLogoEmblemAlpha.set(rdram_, static_cast<int16_t>(std::min(gLogoEmblemAlpha.get(rdram_) + 4, 128)));
                } else if (state_ == state_lo(0x200000)) {
                    gLogoEmblemAlpha.set(rdram_, static_cast<int16_t>(std::max(gLogoEmblemAlpha.get(rdram_) - 6, 0)));
                }
                break;
            default: break;
        }
    }

    // In the demo the banner rises with the second overlay's alpha and leaves
    // the screen once that alpha is 3 or less.
    int16_t banner_top() const {
        const int16_t banner = gLogoBannerY.get(rdram_);
        if (!(state_ == state_lo(0x2)) || gWindowState.get(rdram_) == 1) return banner;
        const int16_t y = static_cast<int16_t>(banner - (255 - gHalf_8039CAA0.get(rdram_)) / 4);
        return y + 63 == banner ? int16_t{-100} : y;
    }

    // 25 tiles of 32 x 32 texels, 31 apart.
    void emblem() {
        c_.push(0xFA000000, static_cast<uint32_t>(gLogoEmblemAlpha.get(rdram_)) & 0xFF);
        const uint32_t image = gLogoEmblemImage.get(rdram_);
        const uint32_t x0 = 82;
        const uint32_t y0 = static_cast<uint32_t>(gLogoEmblemY.get(rdram_));
        for (uint32_t s = 0; s <= 124; s += 31) {
            for (uint32_t t = 0; t <= 124; t += 31) {
                const uint32_t s0 = title_field(4 * s), t0 = title_field(4 * t);
                const uint32_t s1 = title_field(4 * (s + 31)), t1 = title_field(4 * (t + 31));
                c_.push(0xFD10009B, image);
                c_.push(0xF5101000, 0x07080200);
                c_.push(0xE6000000, 0);
                c_.push(0xF4000000 | s0 << 12 | t0, 0x07000000 | s1 << 12 | t1);
                c_.push(kTitlePipeSync, 0);
                c_.push(0xF5101000, 0x00080200);
                c_.push(0xF2000000 | s0 << 12 | t0, s1 << 12 | t1);
                c_.push(0xE4000000 | title_field(4 * (x0 + s + 31)) << 12 | title_field(4 * (y0 + t + 31)),
                        title_field(4 * (x0 + s)) << 12 | title_field(4 * (y0 + t)));
                c_.push(0xB3000000, (32 * s) << 16 | (32 * t));
                c_.push(0xB2000000, 0x04000400);
            }
        }
    }

    // Nine strips of 32 x 64 texels, 31 apart, each with its shadow first.
    void banner(int16_t y) {
        const int32_t alpha = gLogoBannerAlpha.get(rdram_);
        const uint32_t half = static_cast<uint32_t>(alpha / 2) & 0xFF;
        const uint32_t image = gLogoBannerImage.get(rdram_);
        const bool opaque = alpha == 255 && (state_.hi_has(0xC9FD0FE7) || state_.lo_has(0x9BFF80B0));
        c_.push(kTitlePipeSync, 0);
        c_.push(0xFCFF97FF, 0xFF2DFEFF);
        c_.push(0xFA000000, half);
        const int32_t x0 = 20;
        for (int32_t s = 0; s <= 248; s += 31) {
            const uint32_t s0 = title_field(static_cast<uint32_t>(4 * s)), s1 = title_field(static_cast<uint32_t>(4 * (s + 31)));
            c_.push(0xFD100117, image);
            c_.push(0xF5101000, 0x07080200);
            c_.push(0xE6000000, 0);
            c_.push(0xF4000000 | s0 << 12, 0x07000000 | s1 << 12 | 0xFC);
            c_.push(kTitlePipeSync, 0);
            c_.push(0xF5101000, 0x00080200);
            c_.push(0xF2000000 | s0 << 12, s1 << 12 | 0xFC);

            c_.push(kTitlePipeSync, 0);
            c_.push(0xB900031D, 0x00504240);
            c_.push(0xFCFF97FF, 0xFF2DFEFF);
            c_.push(0xFA000000, half);
            banner_rectangle(c_, s, x0 + s, y + 6, x0 + s + 31, y + 69);

            c_.push(kTitlePipeSync, 0);
            if (opaque) c_.push(0xB900031D, 0x0F0A7008);

            c_.push(0xFCFF97FF, 0xFF2CFE7F);
            c_.push(0xFA000000, static_cast<uint32_t>(alpha) & 0xFF);
            banner_rectangle(c_, s, x0 + s, y, x0 + s + 31, y + 63);
        }
    }

    uint8_t* rdram_;
    GameState state_;
    qv::GfxCursor c_;
};

// The demo end: before the end frame only the vehicle passes; then 120
// retraces of a black quad fading in over the world; afterwards a black fill.
class DemoEndDraw {
public:
    DemoEndDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t now, uint32_t parity)
        : rdram_(rdram), ctx_(ctx), cursor_word_(cursor_word), now_(now), parity_(parity) {}

    void run() {
        const uint32_t end = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(gCameraCloseInStart.get(rdram_))));
        const uint32_t frame = gModeFrames.get(rdram_);
        if (end >= frame) {
            if (end == frame) gDemoFadeStart.set(rdram_, now_);
        } else if (now_ < gDemoFadeStart.get(rdram_) + kDemoFadeTicks) {
            fade_quad();
        } else {
            black_screen();
        }
        qv::call_guest(rdram_, ctx_, func_8025E1E0, cursor_word_);
    }

private:
    void fade_quad() {
        qv::GfxCursor c(rdram_, qv::read_u32(rdram_, cursor_word_));
        const uint32_t quad = gFullScreenQuads.at(64 * parity_);
        c.push(kTitlePipeSync, 0);
        c.push(0x01030040, 0x020000C0);
        c.push(0x01020040, 0x020001C0);
        c.push(0xB900031D, 0x00504340);
        c.push(0xFCFFFFFF, 0xFFFE793C);
        c.push(0xB7000000, 0x00000204);
        c.push(0xBB000000, 0xFFFFFFFF);
        c.push(0x04300040, quad);
        c.push(0xBF000000, 0x00000A14);
        c.push(0xBF000000, 0x0000141E);
        qv::write_u32(rdram_, cursor_word_, c.address());
        const uint32_t elapsed = now_ - gDemoFadeStart.get(rdram_);
        const uint8_t alpha = static_cast<uint8_t>(qv::trunc_w(2.125 * static_cast<double>(elapsed)));
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t colour = quad + 16 * i + 12;
            qv::write_u8(rdram_, colour, 0);
            qv::write_u8(rdram_, colour + 1, 0);
            qv::write_u8(rdram_, colour + 2, 0);
            qv::write_u8(rdram_, colour + 3, alpha);
        }
    }

    void black_screen() {
        qv::GfxCursor c(rdram_, qv::read_u32(rdram_, cursor_word_));
        c.push(kTitlePipeSync, 0);
        c.push(0xB6000000, 0xFFFFFFFF);
        c.push(0xB900031D, 0x0F0A4000);
        c.push(0xBA001402, 0x00300000);
        c.push(0xF7000000, 0x00010001);
        c.push(0xF64FC3BC, 0);
        c.push(kTitlePipeSync, 0);
        c.push(0xBA001402, 0);
        qv::write_u32(rdram_, cursor_word_, c.address());
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t now_;
    uint32_t parity_;
};

void grow_command_count(uint8_t* rdram, uint32_t count_word, uint32_t start, uint32_t end) {
    qv::write_u32(rdram, count_word, qv::read_u32(rdram, count_word) + (end - start) / 8);
}

}  // namespace

// a0 = cursor, a1 = frame block, a2 = frame parity, a3 = the frame's
// command-count word: the overlay, or the demo end in a demo with the
// alternate byte set. v0 = the new cursor. On the overlay path the count word
// grows twice for the overlay's commands, once inside the overlay draw.
// The demo-end quad is the level-failed quad, whose x the wide setting moves,
// so its x coordinates are written here too.
QV_GUEST_FUNCTION(0x8025C878, func_8025C878) {
    qv::fill_viewport_tables(rdram);
    const uint32_t now = Scheduler::retrace_count(rdram);
    const uint32_t start = ctx->u32(qv::reg::a0);
    const uint32_t block = ctx->u32(qv::reg::a1);
    const uint32_t parity = ctx->u32(qv::reg::a2) & 0xFF;
    const uint32_t count_word = ctx->u32(qv::reg::a3);
    qv::GuestStackFrame frame(rdram, ctx, kTitleDrawFrameSize);
    const uint32_t cursor_word = frame.at(kTitleDrawCursor);
    qv::write_u32(rdram, cursor_word, start);
    if (gByte_802E8BF0.get(rdram) == 0 || !gGameState.get(rdram).lo_has(0x2)) {
        qv::call_guest(rdram, ctx, func_8025D2B4, start, block, count_word);
        qv::write_u32(rdram, cursor_word, qv::result_u32(ctx));
    } else {
        DemoEndDraw(rdram, ctx, cursor_word, now, parity).run();
    }
    const uint32_t cursor = qv::read_u32(rdram, cursor_word);
    grow_command_count(rdram, count_word, start, cursor);
    qv::return_u32(ctx, cursor);
}

// a0 = cursor, a2 = the command-count word: moves and draws the emblem and
// the banner. v0 = the new cursor.
QV_GUEST_FUNCTION(0x8025D2B4, func_8025D2B4) {
    const uint32_t start = ctx->u32(qv::reg::a0);
    const uint32_t count_word = ctx->u32(qv::reg::a2);
    const uint32_t cursor = TitleOverlayDraw(rdram, start).run();
    grow_command_count(rdram, count_word, start, cursor);
    qv::return_u32(ctx, cursor);
}

// a0 = address of the cursor word: the perspective view, then the three
// vehicle passes.
QV_GUEST_FUNCTION(0x8025E1E0, func_8025E1E0) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    qv::GfxCursor c(rdram, qv::read_u32(rdram, cursor_word));
    c.push(0x01030040, 0x02000080);
    c.push(0x01010040, 0x02000140);
    c.push(0x01020040, 0x020001C0);
    qv::write_u32(rdram, cursor_word, c.address());
    for (uint32_t pass = 0; pass < 3; ++pass) qv::call_guest(rdram, ctx, func_8024FC2C, cursor_word, pass);
}

// Opens the demos' timed message windows; frame 130 of any mode lets the
// player skip the demo.
QV_GUEST_FUNCTION(0x8025C5D0, func_8025C5D0) {
    struct TimedWindow {
        uint32_t frame;
        uint32_t window;
    };
    auto open_at = [&](std::initializer_list<TimedWindow> windows) {
        const uint32_t frame = gModeFrames.get(rdram);
        for (const TimedWindow& w : windows) {
            if (frame == w.frame) qv::call_guest(rdram, ctx, func_8026AF6C, w.window);
        }
    };
    const uint32_t index = static_cast<uint32_t>(gWord_802E8BEC.get(rdram));
    if (index <= 8) {
        switch (index) {
            case 0:
                if (gGameState.get(rdram) == state_lo(0x2)) {
                    open_at({{150, 0x803E}, {400, 0x8025}, {700, 0x8026}});
                } else {
                    open_at({{100, 0x8027}, {300, 0x8028}, {500, 0x8029}, {700, 0x802A}});
                }
                break;
            case 1: open_at({{180, 0x802B}, {470, 0x802C}}); break;
            case 2: open_at({{180, 0x802D}}); break;
            case 3: open_at({{180, 0x802E}}); break;
            case 4: open_at({{180, 0x802F}}); break;
            case 5: open_at({{180, 0x8030}}); break;
            case 6: open_at({{180, 0x8031}, {470, 0x8032}}); break;
            case 7: open_at({{180, 0x8033}}); break;
            case 8: open_at({{180, 0x8034}}); break;
            default: qv::jump_table_error("func_8025C5D0", 0x8025C5D0, 0);
        }
    }
    if (gModeFrames.get(rdram) == 130) gDemoCanSkip.set(rdram, 1);
}

// a0 = image index (0 banner, 1 emblem): loads the image compressed into the
// heap and keeps its physical address.
QV_GUEST_FUNCTION(0x8025D0B0, func_8025D0B0) {
    const uint32_t index = ctx->u32(qv::reg::a0) & 0xFF;
    qv::GuestStackFrame frame(rdram, ctx, kTitleImageFrameSize);
    const uint32_t size_word = frame.at(kTitleImageSizeWord);
    qv::write_u32(rdram, size_word, kTitleImagePacked[index & 1]);
    const uint32_t heap = gHeapTop.get(rdram);
    qv::call_guest(rdram, ctx, func_8028B4C4, kTitleImageRom[index & 1], heap, size_word, 12u, 0u, 1u);
    qv::write_u32(rdram, gLogoBannerImage.address + 4 * index, gHeapTop.get(rdram) & 0x1FFFFFFF);
    gHeapTop.set(rdram, gHeapTop.get(rdram) + qv::read_u32(rdram, size_word));
}

// Resets the overlay for the mode being entered.
QV_GUEST_FUNCTION(0x8025D184, func_8025D184) {
    const uint32_t next = gGameStatePendingLo.get(rdram);
    auto load_images = [&] {
        qv::call_guest(rdram, ctx, func_8025D0B0, 1u);
        qv::call_guest(rdram, ctx, func_8025D0B0, 0u);
    };
    if ((next & 0x2) != 0) {
        load_images();
        gLogoEmblemAlpha.set(rdram, 255);
        gHalf_80366A12.set(rdram, 0);
        gLogoBannerY.set(rdram, 165);
        gLogoEmblemY.set(rdram, 13);
    } else if ((next & 0x40000) != 0) {
        gLogoEmblemAlpha.set(rdram, 0);
        gHalf_80366A12.set(rdram, 4);
        gLogoEmblemY.set(rdram, 42);
    } else if ((next & 0x10000) != 0) {
        gLogoEmblemAlpha.set(rdram, 0);
        gHalf_80366A12.set(rdram, 3);
    } else {
        load_images();
        gHalf_80366A12.set(rdram, 3);
        gLogoBannerAlpha.set(rdram, 0);
        gLogoBannerY.set(rdram, 16);
    }
}

// A 20 x 79 strip quad and a 1920-byte block from the heap; reached only
// through the guest-address lookup.
QV_GUEST_FUNCTION(0x8025CE74, func_8025CE74) {
    const uint32_t quad = gHeapTop.get(rdram);
    gWord_80366BA0.set(rdram, quad);
    gHeapTop.set(rdram, quad + 0x40);
    struct StripVertex {
        int16_t x, y, s, t;
    };
    const StripVertex vertices[4] = {{0, 0, 0, 0x9E0}, {20, 0, 0x280, 0x9E0}, {20, 79, 0x280, 0}, {0, 79, 0, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t v = quad + 16 * i;
        qv::write_s16(rdram, v, vertices[i].x);
        qv::write_s16(rdram, v + 2, vertices[i].y);
        qv::write_s16(rdram, v + 4, 0);
        qv::write_s16(rdram, v + 6, 0);
        qv::write_s16(rdram, v + 8, vertices[i].s);
        qv::write_s16(rdram, v + 10, vertices[i].t);
        qv::write_u32(rdram, v + 12, 0);
    }
    gWord_80366BA4.set(rdram, gHeapTop.get(rdram));
    gHeapTop.set(rdram, gHeapTop.get(rdram) + 0x780);
}
