// The 64 sprite slots: runs of slots loaded from ROM assets into the heap, and
// drawn as RDP texture rectangles (or, for filtered slots, two textured
// triangles per band) with an optional drop shadow, silhouette, blink and scale.
//
// Slot s holds an image of 32n x 32n texels as n bands of 32 rows (n is 1 or
// 2); the bands are drawn top to bottom. A load past the 64 slots or with more
// than two bands, and a draw of a slot past them, would write outside the slot
// tables: they end the program with "sprite_slots" before touching anything.
#include <algorithm>
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace {

namespace f3d = qv::f3d;

constexpr uint32_t kSlotCount = 64;
constexpr uint32_t kMaxBands = 2;

// Slot flags.
constexpr uint8_t kFlipped = 0x01;
constexpr uint8_t kTexels32 = 0x02;
constexpr uint8_t kFilteredQuad = 0x04;
constexpr uint8_t kLastBandHidden = 0x08;

// Draw modes.
constexpr uint8_t kDropShadow = 0x01;
constexpr uint8_t kSilhouetteOnly = 0x02;
constexpr uint8_t kGreySilhouette = 0x04;
constexpr uint8_t kBlink = 0x08;

constexpr uint32_t kHeaderBytes = 0x80;
constexpr uint32_t kQuadBufferBytes = 0x80;

// Render modes of the passes: the translucent surface, and the cut-out by
// texture alpha the game uses for opaque 16-bit images in some states.
constexpr uint32_t kTranslucentSurface = 0x00504240;
constexpr uint32_t kCutOut = 0x0F0A7008;
constexpr uint32_t kCutOutStatesHi = 0xC9FD0FE7, kCutOutStatesLo = 0x9BFF80B0;

uint32_t band_texture(const uint8_t* rdram, uint32_t slot, uint32_t band) {
    return qv::read_u32(rdram, gSpriteBandTex.at(2 * slot + band));
}

uint32_t quad_buffer_entry(uint32_t parity, uint32_t slot, uint32_t pass) {
    return gSpriteQuadVtx.at(128 * parity + 2 * slot + pass);
}

void writeback(uint8_t* rdram, GuestCpuContext* ctx, uint32_t address, uint32_t length) {
    qv::call_guest(rdram, ctx, guest_empty_function, address, length);
}

// What one draw of a slot needs to know, read once from the slot tables.
struct SlotDraw {
    uint32_t slot;
    int32_t x, y;
    uint32_t bands;  // n
    uint8_t flags;   // F
    float scale;     // S: the draw's scale times the slot's
};

// Loads one band into tile 7 and sets up render tile 0: clamp in s, mirror in t
// with the mask of the image's height.
void load_band(qv::GfxCursor& c, const SlotDraw& d, uint32_t texture) {
    const bool wide_texels = (d.flags & kTexels32) != 0;
    const uint32_t size = wide_texels ? f3d::kSize32 : f3d::kSize16;
    const uint32_t n = d.bands;
    const uint32_t words_per_line = std::max<uint32_t>(1, (wide_texels ? 16 : 8) * n);
    const uint32_t dxt = (words_per_line + 2047) / words_per_line;
    const f3d::TileAxes axes{f3d::kMirror, n + 4, 0, f3d::kClamp, 0, 0};
    f3d::set_texture_image(c, f3d::kRgba, size, 1, texture);
    f3d::set_tile(c, f3d::kRgba, size, 0, 0, 7, 0, axes);
    f3d::load_sync(c);
    f3d::load_block(c, 7, std::min<uint32_t>(1024 * n - 1, 2047), dxt);
    f3d::pipe_sync(c);
    f3d::set_tile(c, f3d::kRgba, size, (64 * n + 7) >> 3, 0, 0, 0, axes);
    f3d::set_tile_size(c, 0, 0, 0, (32 * n - 1) * 4, 31 * 4);
}

// Band p as a texture rectangle at offset d (left by d, down by d), clipped at
// the screen's top and left edges with its texture start moved on to match.
void band_rectangle(qv::GfxCursor& c, const SlotDraw& d, uint32_t p, int32_t offset) {
    const float s = d.scale;
    const int32_t n = static_cast<int32_t>(d.bands);
    const int32_t x4 = 4 * (d.x - offset);
    const float top = static_cast<float>(4 * (d.y + offset));
    const int32_t upper = qv::trunc_w(top + s * static_cast<float>(128 * static_cast<int32_t>(p)));
    float right = static_cast<float>(4 * d.x) + s * static_cast<float>(4 * (32 * n - offset - 1));
    if (!(right > 0.0f)) right = 0.0f;
    float bottom = top + s * static_cast<float>(4 * (32 * static_cast<int32_t>(p) + 32));
    if (!(bottom > 0.0f)) bottom = 0.0f;

    const int32_t step = qv::trunc_w(1024.0f / s);  // texels per pixel in 5.10
    const int32_t clipped_s = qv::shift_right_arith(qv::mul32(x4, step), 7);
    const int32_t clipped_t = qv::shift_right_arith(qv::mul32(upper, step), 7);
    const int32_t s0 = clipped_s < 0 ? -clipped_s : 0;
    const int32_t t0 = ((d.flags & kFlipped) != 0 ? 1024 * n : 0) - (clipped_t < 0 ? clipped_t : 0);

    f3d::texture_rectangle(c, static_cast<uint32_t>(std::max(x4, 0)), static_cast<uint32_t>(std::max(upper, 0)),
                           static_cast<uint32_t>(qv::trunc_w(right)), static_cast<uint32_t>(qv::trunc_w(bottom)), 0);
    f3d::rdp_half_2(c, (static_cast<uint32_t>(s0) & 0xFFFF) << 16 | (static_cast<uint32_t>(t0) & 0xFFFF));
    f3d::rdp_half_cont(c, (static_cast<uint32_t>(step) & 0xFFFF) << 16 | (static_cast<uint32_t>(step) & 0xFFFF));
}

// The state of the shadow and image passes.
void pass_state(qv::GfxCursor& c, uint32_t prim_color, uint32_t render_mode, uint32_t combine_w0, uint32_t combine_w1) {
    f3d::pipe_sync(c);
    f3d::set_prim_color(c, 0, 0, prim_color);
    f3d::set_other_mode_l(c, 3, 29, render_mode);
    f3d::set_combine(c, combine_w0, combine_w1);
}

class DrawSlot {
public:
    DrawSlot(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        read_arguments();
        qv::GuestStackFrame frame(rdram_, ctx_, 0x58);  // outgoing arguments of the band quads
        const uint32_t image_alpha = blinked_alpha();
        qv::GfxCursor c(rdram_, list_);
        f3d::pipe_sync(c);
        if (d_.flags & kFilteredQuad) f3d::set_other_mode_h(c, 12, 2, static_cast<double>(d_.scale) > 1.0 ? 0x2000 : 0);
        const uint32_t shown = d_.bands - ((d_.flags & kLastBandHidden) != 0 ? 1 : 0);
        for (uint32_t p = 0; static_cast<int32_t>(p) < static_cast<int32_t>(shown); ++p) {
            load_band(c, d_, band_texture(rdram_, d_.slot, p));
            const int32_t offset = shadow_offset();
            if (mode_ != 0) {
                const uint32_t shadow = (mode_ & kGreySilhouette) != 0
                                            ? alpha_ << 24 | alpha_ << 16 | alpha_ << 8 | 0xFF
                                            : alpha_ >> 1;
                pass_state(c, shadow, kTranslucentSurface, 0xFCFF97FF, 0xFF2DFEFF);
                band(c, p, offset, 1);
            }
            if ((mode_ & (kSilhouetteOnly | kGreySilhouette)) == 0) {
                const int32_t image_offset = (mode_ & kDropShadow) != 0 ? 0 : shadow_offset();
                pass_state(c, 0xFF000000 | image_alpha, image_render_mode(image_alpha), 0xFC15162A, 0xFF2FFFFF);
                band(c, p, image_offset, 0);
            }
        }
        f3d::pipe_sync(c);
        qv::return_u32(ctx_, c.address());
    }

private:
    void read_arguments() {
        list_ = ctx_->u32(qv::reg::a0);
        const uint32_t slot = ctx_->u32(qv::reg::a1) & 0xFF;
        d_.x = static_cast<int16_t>(ctx_->u32(qv::reg::a2));
        d_.y = static_cast<int16_t>(ctx_->u32(qv::reg::a3));
        alpha_ = qv::guest_arg_u32(rdram_, ctx_, 4) & 0xFF;
        mode_ = static_cast<uint8_t>(qv::guest_arg_u32(rdram_, ctx_, 5));
        const float scale = std::bit_cast<float>(qv::guest_arg_u32(rdram_, ctx_, 6));
        if (slot >= kSlotCount) qv::fatal_event("sprite_slots", slot);
        d_.slot = slot;
        d_.bands = qv::read_u8(rdram_, gSpriteBands.at(slot));
        d_.flags = qv::read_u8(rdram_, gSpriteFlags.at(slot));
        d_.scale = scale * qv::read_f32(rdram_, gSpriteScale.at(slot));
    }

    // On 7 of every 20 retraces a blinking image shows at half its alpha.
    uint32_t blinked_alpha() const {
        if ((mode_ & kBlink) != 0 && Scheduler::retrace_count(rdram_) % 20 < 7) return alpha_ >> 1;
        return alpha_;
    }

    int32_t shadow_offset() const { return qv::trunc_w(static_cast<float>(d_.bands) + (d_.scale + d_.scale)); }

    uint32_t image_render_mode(uint32_t image_alpha) const {
        const GameState state = gGameState.get(rdram_);
        const bool cut_out_state = state.hi_has(kCutOutStatesHi) || state.lo_has(kCutOutStatesLo);
        return (d_.flags & kTexels32) == 0 && image_alpha == 255 && cut_out_state ? kCutOut : kTranslucentSurface;
    }

    void band(qv::GfxCursor& c, uint32_t p, int32_t offset, uint32_t pass) {
        if ((d_.flags & kFilteredQuad) == 0) {
            band_rectangle(c, d_, p, offset);
            return;
        }
        qv::call_guest(rdram_, ctx_, func_802742D8, c.address(), d_.slot, d_.x, d_.y, p, d_.bands, offset, d_.scale, pass);
        c = qv::GfxCursor(rdram_, qv::result_u32(ctx_));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t list_ = 0;
    SlotDraw d_{};
    uint32_t alpha_ = 0;
    uint8_t mode_ = 0;
};

}  // namespace

// a0 = u16 band asset numbers, a1 = u16 header asset numbers or 0, a2 = count,
// a3 = bands per slot, +16 = flags, +20 = scale (f32): loads a run of slots
// from gSpriteNextSlot on and returns the first. With headers every slot of
// the run decodes the same bands, each with its own header (colour variants).
QV_GUEST_FUNCTION(0x80272C5C, func_80272C5C) {
    const uint32_t bands_assets = ctx->u32(qv::reg::a0);
    const uint32_t header_assets = ctx->u32(qv::reg::a1);
    const uint32_t count = ctx->u32(qv::reg::a2) & 0xFF;
    const uint32_t n = ctx->u32(qv::reg::a3) & 0xFF;
    const uint8_t flags = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const float scale = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 5));
    const uint32_t first = gSpriteNextSlot.get(rdram);
    if (first + count > kSlotCount) qv::fatal_event("sprite_slots", first + count);
    if (n > kMaxBands) qv::fatal_event("sprite_slots", n);

    if (gRomIndexLoaded.get(rdram) == 0) qv::call_guest(rdram, ctx, func_802A0700);
    uint32_t group = 0;  // k: the run's next group of band assets
    for (uint32_t s = first; s < first + count; ++s) {
        qv::call_guest(rdram, ctx, func_80257490, gHeapTop.address, 16u);
        uint32_t header = 0;
        if (header_assets != 0) {
            header = gHeapTop.get(rdram);
            qv::call_guest(rdram, ctx, func_802A0EE0, qv::read_u16(rdram, header_assets + 2 * (s - first)), header);
            gHeapTop.set(rdram, gHeapTop.get(rdram) + kHeaderBytes);
        }
        for (uint32_t i = 0; i < n; ++i) {
            qv::write_u32(rdram, gSpriteBandTex.at(2 * s + i), gHeapTop.get(rdram));
            qv::call_guest(rdram, ctx, func_802A0B00, qv::read_u16(rdram, bands_assets + 2 * (group * n + i)), header);
        }
        qv::write_u8(rdram, gSpriteBands.at(s), static_cast<uint8_t>(n));
        qv::write_u8(rdram, gSpriteFlags.at(s), flags);
        if (flags & kFilteredQuad) {
            for (uint32_t parity = 0; parity < 2; ++parity) {
                for (uint32_t pass = 0; pass < 2; ++pass) {
                    qv::write_u32(rdram, quad_buffer_entry(parity, s, pass), gHeapTop.get(rdram));
                    gHeapTop.set(rdram, gHeapTop.get(rdram) + kQuadBufferBytes);
                }
            }
        }
        qv::write_f32(rdram, gSpriteScale.at(s), scale);
        if (header_assets == 0) ++group;
    }
    gSpriteNextSlot.set(rdram, static_cast<uint8_t>(first + count));
    qv::return_u32(ctx, first);
}

// The mode switch frees every slot; the tables keep what they held.
QV_GUEST_FUNCTION(0x80272C50, func_80272C50) { gSpriteNextSlot.set(rdram, 0); }

// a0 = display-list pointer, a1 = slot, a2 = x, a3 = y, +16 alpha, +20 mode,
// +24 scale (f32): appends the slot's bands and returns the pointer after them.
QV_GUEST_FUNCTION(0x80272ED8, func_80272ED8) { DrawSlot(rdram, ctx).run(); }

// a0 = display-list pointer, a1 = slot, a2 = x, a3 = y, +16 band, +20 n,
// +24 offset k, +28 scale S (f32), +32 pass (0 image, 1 shadow): one band of a
// filtered slot as two triangles over four vertices of the slot's buffer for
// this frame index and pass (band 0 in its first half, the other band in its
// second). The t range of an unflipped slot lies in the tile's mirrored half.
QV_GUEST_FUNCTION(0x802742D8, func_802742D8) {
    const uint32_t list = ctx->u32(qv::reg::a0);
    const uint32_t slot = ctx->u32(qv::reg::a1) & 0xFF;
    const int32_t x = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    const int32_t y = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    const uint32_t band = qv::guest_arg_u32(rdram, ctx, 4);
    const int32_t n = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5));
    const int32_t offset = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 6));
    const float s = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 7));
    const uint32_t pass = qv::guest_arg_u32(rdram, ctx, 8) & 0xFF;
    if (slot >= kSlotCount) qv::fatal_event("sprite_slots", slot);

    const bool flipped = (qv::read_u8(rdram, gSpriteFlags.at(slot)) & kFlipped) != 0;
    const int32_t tb = flipped ? 0 : 32 * n;
    const int32_t x0 = x - offset;
    const int32_t y0 = y + offset;
    const int32_t xr = qv::trunc_w(static_cast<float>(x0) + static_cast<float>(32 * n) * s - 1.0f);
    const int32_t y1 = qv::trunc_w(static_cast<float>(y0) + s * 32.0f - 1.0f);
    const int32_t y2 = qv::trunc_w(static_cast<float>(y0) + s * 64.0f - 1.0f);
    const int32_t sr = (32 * n - 1) << 5;
    const int32_t t_top = (tb + 31) << 5;
    const int32_t t_bottom = tb << 5;

    struct Corner {
        int32_t x, y, s, t;
    };
    const Corner first_band[4] = {{x0, y0, 0, t_top}, {xr, y0, sr, t_top}, {xr, y1, sr, t_bottom}, {x0, y1, 0, t_bottom}};
    const Corner other_band[4] = {{x0, y2, 0, t_bottom}, {xr, y2, sr, t_bottom}, {xr, y1, sr, t_top}, {x0, y1, 0, t_top}};
    const uint32_t buffer = qv::read_u32(rdram, quad_buffer_entry(gFrameIndex.get(rdram) & 1, slot, pass & 1));
    const uint32_t group = buffer + (band == 0 ? 0 : 64);
    const Corner* corners = band == 0 ? first_band : other_band;
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = group + 16 * v;
        qv::write_s16(rdram, vertex + 0, static_cast<int16_t>(corners[v].x));
        qv::write_s16(rdram, vertex + 2, static_cast<int16_t>(corners[v].y));
        qv::write_s16(rdram, vertex + 4, -10);
        qv::write_s16(rdram, vertex + 8, static_cast<int16_t>(corners[v].s));
        qv::write_s16(rdram, vertex + 10, static_cast<int16_t>(corners[v].t));
    }
    qv::GfxCursor c(rdram, list);
    f3d::vertices(c, 4, 0, group);
    writeback(rdram, ctx, group, 64);
    f3d::triangle(c, 0, 3, 2);
    f3d::triangle(c, 0, 2, 1);
    qv::return_u32(ctx, c.address());
}

// a0 = address of the display-list pointer word, a2 = slot, a3 = x, +16 = y:
// on 28 of every 40 retraces draws the slot with a drop shadow between the
// rectangle presets; the word is written back either way.
QV_GUEST_FUNCTION(0x80274B40, func_80274B40) {
    const uint32_t pointer_word = ctx->u32(qv::reg::a0);
    const uint32_t slot = ctx->u32(qv::reg::a2) & 0xFF;
    const uint32_t x = ctx->u32(qv::reg::a3);
    const uint32_t y = qv::guest_arg_u32(rdram, ctx, 4);
    qv::GuestStackFrame frame(rdram, ctx, 0x28);  // outgoing arguments of the slot draw
    uint32_t list = qv::read_u32(rdram, pointer_word);
    if (Scheduler::retrace_count(rdram) % 40 < 28) {
        qv::call_guest(rdram, ctx, func_80274868, list);
        list = qv::result_u32(ctx);
        qv::call_guest(rdram, ctx, func_80272ED8, list, slot, static_cast<int16_t>(x), static_cast<int16_t>(y), 255u,
                       static_cast<uint32_t>(kDropShadow), 1.0f);
        list = qv::result_u32(ctx);
        qv::call_guest(rdram, ctx, func_80274AA4, list);
        list = qv::result_u32(ctx);
    }
    qv::write_u32(rdram, pointer_word, list);
}
