// The game's text printer, in two phases. Printing queues one textured quad per
// visible character: four vertices in the frame's vertex buffer and an entry
// (sort key, glyph number, glyph texture) in the glyph queue. A flush sorts the
// queued glyphs by key, so that black glyphs come first and equal characters
// share one texture load, and appends a vertex load and two triangles per glyph.
//
// A frame builder resets the printer, prints, then flushes once (several
// flushes draw only what was queued since the last). The input layer's prompt
// hooks take part: the prompt hook at the start of every print, the glyph hook
// at the end of every flush, the glyph reset at the printer's reset.
//
// The queue and the vertex buffers hold gTextGlyphCapacity glyphs: a glyph
// past them is not stored (it would overrun both) but still advances the
// layout, and the two reports of a full queue print once per reset.
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/game_hooks.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/render/render_globals.h"

namespace {

namespace f3d = qv::f3d;

// One queued glyph.
namespace TextGlyphEntry {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kSortKey = 0x00;     // u16: code, + 0x8000 when not black
inline constexpr uint32_t kGlyphNumber = 0x04;  // s32: its vertices are at buffer + 64 x number
inline constexpr uint32_t kTexture = 0x08;      // u32: the glyph cache slot's image
inline uint32_t at(const uint8_t* rdram, uint32_t i) { return gTextGlyphEntries.get(rdram) + kSize * i; }
}  // namespace TextGlyphEntry

constexpr uint32_t kGlyphVertexBytes = 64;
constexpr uint16_t kNotBlack = 0x8000;
constexpr uint32_t kCompareSortKeys = 0x80259814;

// The reports of a full queue (texts of the game's data).
constexpr uint32_t kTextPrinterFullFormat = 0x80308CE0, kTextPrinterFullFile = 0x80308D0C, kTextPrinterFullText = 0x80308D20, kTextPrinterFullLine = 435;
constexpr uint32_t kFullCountFormat = 0x80308D2C;

// Cache keys of the glyph images: glyph index + 3916, the lower-case letters
// that have images code + 3360.
constexpr uint32_t kGlyphKeyBase = 3916, kLowerCaseKeyBase = 3360;

// What the character table gives a byte code: its glyph cache key and its
// side margin, as a fraction of the cell, for proportional layout.
struct Glyph {
    uint32_t key;
    float margin;
};

Glyph glyph_of(const uint8_t* rdram, uint8_t c) {
    const float fixed_margin = 0.25f;
    const float standard = gTextDefaultMargin.get(rdram);
    auto own = [&](uint32_t i) { return qv::read_f32(rdram, gTextCharMargins.at(i)); };
    auto indexed = [](uint32_t index, float margin) { return Glyph{index + kGlyphKeyBase, margin}; };
    if (c >= '0' && c <= '9') return indexed(c - '0', fixed_margin);
    if (c >= 'A' && c <= 'D') return indexed(c - 'A' + 10, standard);
    if (c >= 'E' && c <= 'Z') {
        const float margin = c == 'I' ? own(1) : c == 'M' ? own(2) : c == 'W' ? own(3) : standard;
        return indexed(c - 54u, margin);
    }
    switch (c) {
    case 0x7F: return indexed(14, own(0));
    case ' ': case '&': return indexed(0, own(6));
    case '\'': return indexed(38, fixed_margin);
    case ')': return indexed(39, fixed_margin);
    case ':': return indexed(40, own(4));
    case ',': return indexed(41, fixed_margin);
    case '$': return indexed(42, standard);
    case '!': return indexed(43, fixed_margin);
    case '.': return indexed(44, own(5));
    case '-': return indexed(45, fixed_margin);
    case '(': return indexed(46, fixed_margin);
    case '%': return indexed(47, standard);
    case '?': return indexed(48, standard);
    case '#': return indexed(49, standard);
    case '/': return indexed(50, standard);
    case 'a': case 'b': case 'd': case 'e': case 'k': case 'm': return Glyph{c + kLowerCaseKeyBase, standard};
    default: return indexed(0, 0.0f);  // the zero's image over the whole cell
    }
}

uint16_t skip_code(const uint8_t* rdram, uint32_t pair) { return qv::read_u16(rdram, gTextSkipCodes.at(2 * pair)); }

uint32_t vertex_buffer(const uint8_t* rdram) { return qv::read_u32(rdram, gTextVertexBuffers.at(gFrameIndex.get(rdram) & 1)); }

struct Rgba {
    uint8_t r, g, b, a;
};

// Queues one string (func_80259EC4).
class PrintString {
public:
    PrintString(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        qv::replace_action_prompt(rdram_, ctx_);  // may swap the string and rewrite the stack arguments
        read_arguments();
        if (text_ == 0 || qv::read_u8(rdram_, text_) == 0) return;
        qv::GuestStackFrame frame(rdram_, ctx_, 0x48);
        uint32_t cursor = text_;
        if (!forwards_) {
            while (qv::read_u8(rdram_, cursor + 1) != 0) ++cursor;
        }
        if (centre_ != 0) {
            qv::call_guest(rdram_, ctx_, func_8025B498, static_cast<uint32_t>(centre_), qv::trunc_uw_ones(size_), text_);
            x_ = static_cast<float>(qv::result_s32(ctx_));
        }
        for (;;) {
            character(qv::read_u8(rdram_, cursor));
            if (!forwards_) {
                if (cursor == text_) break;
                --cursor;
            } else if (qv::read_u8(rdram_, ++cursor) == 0) {
                break;
            }
        }
    }

private:
    void read_arguments() {
        text_ = ctx_->u32(qv::reg::a1);
        proportional_ = (ctx_->u32(qv::reg::a3) & 0xFF) == 1;
        centre_ = static_cast<int32_t>(arg(4));
        x_ = std::bit_cast<float>(arg(5));
        y_ = static_cast<int32_t>(arg(6));
        size_ = std::bit_cast<float>(arg(7));
        height_ = static_cast<int32_t>(arg(8));
        forwards_ = (arg(9) & 0xFF) != 0;
        for (uint32_t corner = 0; corner < 4; ++corner) {
            const uint32_t first = 10 + 4 * corner;
            colours_[corner] = {static_cast<uint8_t>(arg(first)), static_cast<uint8_t>(arg(first + 1)),
                                static_cast<uint8_t>(arg(first + 2)), static_cast<uint8_t>(arg(first + 3))};
        }
    }
    uint32_t arg(uint32_t index) const { return qv::guest_arg_u32(rdram_, ctx_, index); }

    void character(uint8_t c) {
        const Glyph glyph = glyph_of(rdram_, c);
        if (proportional_) x_ = forwards_ ? x_ - glyph.margin * size_ : glyph.margin * size_ + x_;
        const bool skipped = c == skip_code(rdram_, 0) || c == skip_code(rdram_, 1) || c == skip_code(rdram_, 2);
        const bool invisible = colours_[0].a == 0 && colours_[1].a == 0 && colours_[2].a == 0 && colours_[3].a == 0;
        if (!skipped && !invisible) queue_glyph(c, glyph.key);
        advance(c, glyph.margin);
    }

    void queue_glyph(uint8_t c, uint32_t key) {
        const int32_t count = gTextGlyphCount.get(rdram_);
        const int32_t capacity = gTextGlyphCapacity.get(rdram_);
        if (count >= capacity) return;
        const int32_t left = qv::trunc_w(x_);
        const int32_t right = qv::trunc_w(x_ + size_);
        struct Corner {
            int32_t x, y, s, t;
        };
        const Corner corners[4] = {{left, y_, 0, 992}, {right, y_, 992, 992}, {right, y_ + height_, 992, 0},
                                   {left, y_ + height_, 0, 0}};
        const uint32_t buffer = vertex_buffer(rdram_);
        for (uint32_t v = 0; v < 4; ++v) {
            const uint32_t vertex = buffer + 16 * static_cast<uint32_t>(gTextVertexCount.get(rdram_));
            qv::write_s16(rdram_, vertex + 0, static_cast<int16_t>(corners[v].x));
            qv::write_s16(rdram_, vertex + 2, static_cast<int16_t>(corners[v].y));
            qv::write_s16(rdram_, vertex + 4, -10);
            qv::write_u16(rdram_, vertex + 6, 0);
            qv::write_s16(rdram_, vertex + 8, static_cast<int16_t>(corners[v].s));
            qv::write_s16(rdram_, vertex + 10, static_cast<int16_t>(corners[v].t));
            qv::write_u8(rdram_, vertex + 12, colours_[v].r);
            qv::write_u8(rdram_, vertex + 13, colours_[v].g);
            qv::write_u8(rdram_, vertex + 14, colours_[v].b);
            qv::write_u8(rdram_, vertex + 15, colours_[v].a);
            gTextVertexCount.set(rdram_, gTextVertexCount.get(rdram_) + 1);
        }
        const bool black = colours_[0].r == 0 && colours_[0].g == 0 && colours_[0].b == 0;
        const uint32_t entry = TextGlyphEntry::at(rdram_, static_cast<uint32_t>(count));
        qv::write_u16(rdram_, entry + TextGlyphEntry::kSortKey, static_cast<uint16_t>(c + (black ? 0 : kNotBlack)));
        qv::write_s32(rdram_, entry + TextGlyphEntry::kGlyphNumber, count);
        qv::call_guest(rdram_, ctx_, func_8025B0B8, key);
        qv::write_u32(rdram_, entry + TextGlyphEntry::kTexture, qv::result_u32(ctx_));
        gTextGlyphCount.set(rdram_, count + 1);
        if (count + 1 == capacity) {
            debug_check(rdram_, ctx_, kTextPrinterFullFormat, kTextPrinterFullFile, kTextPrinterFullText, kTextPrinterFullLine);
            qv::call_guest(rdram_, ctx_, func_8029A7E4, kFullCountFormat, count + 1, capacity);
        }
    }

    // Proportional layout moves on by the cell less its margin; fixed pitch by
    // the spacing, except for the first skip code, which takes no room.
    void advance(uint8_t c, float margin) {
        if (proportional_) {
            const float step = size_ - size_ * margin;
            x_ = forwards_ ? step + x_ : x_ - step;
            return;
        }
        if (c == skip_code(rdram_, 0)) return;
        const float step = qv::read_f32(rdram_, gTextCharSpacing.at(0)) * size_;
        x_ = forwards_ ? step + x_ : x_ - step;
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t text_ = 0;
    bool proportional_ = false;
    int32_t centre_ = 0;
    float x_ = 0;
    int32_t y_ = 0;
    float size_ = 0;
    int32_t height_ = 0;
    bool forwards_ = false;
    Rgba colours_[4]{};
};

// The glyph texture set-up: the full one for a flush's first glyph, the
// three-command reload for later texture changes.
void load_glyph_texture(qv::GfxCursor& c, uint32_t texture, bool full) {
    f3d::set_texture_image(c, f3d::kI, f3d::kSize16, 1, texture + 0x80000000u);
    if (full) f3d::set_tile(c, f3d::kI, f3d::kSize16, 0, 0, 7, 0, {f3d::kClamp, 0, 0, f3d::kClamp, 0, 0});
    f3d::load_sync(c);
    f3d::load_block(c, 7, 255, 1024);
    if (!full) return;
    f3d::pipe_sync(c);
    f3d::set_tile(c, f3d::kI, f3d::kSize4, 2, 0, 0, 0, {f3d::kClamp, 0, 0, f3d::kClamp, 0, 0});
    f3d::set_tile_size(c, 0, 0, 0, 31 * 4, 31 * 4);
}

// The text render state, on the list whose pointer is the word at `cursor_word`.
void append_render_state(uint8_t* rdram, uint32_t cursor_word) {
    qv::GfxCursor c(rdram, qv::read_u32(rdram, cursor_word));
    f3d::clear_geometry_mode(c, 0xFFFFFFFF);
    f3d::set_geometry_mode(c, f3d::kShade | f3d::kSmoothShading);
    f3d::pipe_sync(c);
    f3d::set_other_mode_h(c, 20, 2, 0);
    f3d::set_other_mode_l(c, 3, 29, 0x00504240);
    f3d::set_combine(c, 0xFC121824, 0xFF33FFFF);
    f3d::set_other_mode_h(c, 12, 2, 0x2000);
    f3d::texture(c, 0xFFFF, 0xFFFF, 0, 0, true);
    qv::write_u32(rdram, cursor_word, c.address());
}

// The state and flush on a local copy of the cursor word, written back after.
void state_and_flush(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t block, uint32_t list) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t local = frame.at(0x1C);
    qv::write_u32(rdram, local, list);
    qv::call_guest(rdram, ctx, func_8025946C, local, block);
    qv::call_guest(rdram, ctx, func_80259824, local, block);
    qv::write_u32(rdram, cursor_word, qv::read_u32(rdram, local));
}

// Calls the printer from a wrapper: one colour on corners 0 and 1 (the bottom
// edge), another on corners 2 and 3; x and size come as integers.
void print_with_colours(uint8_t* rdram, GuestCpuContext* ctx, uint32_t top_colour_arg) {
    auto arg = [&](uint32_t index) { return qv::guest_arg_u32(rdram, ctx, index); };
    const uint32_t a0 = ctx->u32(qv::reg::a0), a1 = ctx->u32(qv::reg::a1), a2 = ctx->u32(qv::reg::a2);
    const uint32_t a3 = ctx->u32(qv::reg::a3) & 0xFF;
    const uint32_t centre = arg(4);
    const float x = static_cast<float>(static_cast<int32_t>(arg(5)));
    const uint32_t y = arg(6);
    const float size = static_cast<float>(static_cast<int32_t>(arg(7)));
    const uint32_t height = arg(8);
    const uint32_t direction = arg(9) & 0xFF;
    uint32_t bottom[4], top[4];
    for (uint32_t i = 0; i < 4; ++i) {
        bottom[i] = arg(10 + i) & 0xFF;
        top[i] = arg(top_colour_arg + i) & 0xFF;
    }
    qv::GuestStackFrame frame(rdram, ctx, 0x70);  // the printer's 26 arguments
    qv::call_guest(rdram, ctx, func_80259EC4, a0, a1, a2, a3, centre, x, y, size, height, direction, bottom[0], bottom[1],
                   bottom[2], bottom[3], bottom[0], bottom[1], bottom[2], bottom[3], top[0], top[1], top[2], top[3], top[0],
                   top[1], top[2], top[3]);
}

}  // namespace

// Sizes the printer for the mode being entered and carves its buffers from the
// heap: two vertex buffers and the glyph queue. Then empties the glyph cache.
QV_GUEST_FUNCTION(0x802592F0, func_802592F0) {
    const GameState next = gGameStatePending.get(rdram);
    const int32_t level = gCurrentLevel.get(rdram);
    int32_t capacity = 172;
    if (next.hi_has(0xC9FD8FE7) || next.lo_has(0xDBFF8080) || next == state_hi(0x1000) || next == state_lo(2) ||
        level == 40 || level == 50) {
        capacity = 512;
    } else if (next == state_lo(0x40)) {
        capacity = 156;
    }
    gTextGlyphCapacity.set(rdram, capacity);
    const uint32_t capacity_bytes = static_cast<uint32_t>(capacity);
    for (uint32_t parity = 0; parity < 2; ++parity) {
        qv::write_u32(rdram, gTextVertexBuffers.at(parity), gHeapTop.get(rdram));
        gHeapTop.set(rdram, gHeapTop.get(rdram) + capacity_bytes * kGlyphVertexBytes);
    }
    gTextGlyphEntries.set(rdram, gHeapTop.get(rdram));
    gHeapTop.set(rdram, gHeapTop.get(rdram) + capacity_bytes * TextGlyphEntry::kSize);
    qv::call_guest(rdram, ctx, func_8025B070);
}

// The frame's reset: the input layer's glyphs, then the queue.
QV_GUEST_FUNCTION(0x80259450, func_80259450) {
    qv::clear_action_glyphs();
    gTextFirstPending.set(rdram, 0);
    gTextGlyphCount.set(rdram, 0);
    gTextVertexCount.set(rdram, 0);
}

// a0 = address of the cursor word: appends the text render state.
QV_GUEST_FUNCTION(0x8025946C, func_8025946C) { append_render_state(rdram, ctx->u32(qv::reg::a0)); }

// a0 = address of the cursor word, a1 = the frame's dynamic block: draws the
// glyphs queued since the last flush, in key order, loading a texture only
// when it changes. The glyph hook runs after the routine's frame is released.
QV_GUEST_FUNCTION(0x80259824, func_80259824) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    const uint32_t block = ctx->u32(qv::reg::a1);
    {
        qv::GuestStackFrame frame(rdram, ctx, 0x30);
        const int32_t start = gTextFirstPending.get(rdram);
        const int32_t end = gTextGlyphCount.get(rdram);
        qv::call_guest(rdram, ctx, func_802595E0, TextGlyphEntry::at(rdram, static_cast<uint32_t>(start)), end - start,
                       TextGlyphEntry::kSize, kCompareSortKeys);
        const uint32_t buffer = vertex_buffer(rdram);
        qv::GfxCursor c(rdram, qv::read_u32(rdram, cursor_word));
        uint32_t loaded = 0;
        for (int32_t i = start; i < end; ++i) {
            const uint32_t entry = TextGlyphEntry::at(rdram, static_cast<uint32_t>(i));
            const uint32_t texture = qv::read_u32(rdram, entry + TextGlyphEntry::kTexture);
            if (texture != loaded) {
                loaded = texture;
                load_glyph_texture(c, texture, i == start);
            }
            const uint32_t number = qv::read_u32(rdram, entry + TextGlyphEntry::kGlyphNumber);
            f3d::vertices(c, 4, 0, buffer + kGlyphVertexBytes * number);
            f3d::triangle(c, 0, 1, 2);
            f3d::triangle(c, 0, 2, 3);
        }
        qv::call_guest(rdram, ctx, guest_empty_function, buffer + kGlyphVertexBytes * static_cast<uint32_t>(start),
                       kGlyphVertexBytes * static_cast<uint32_t>(end - start));
        gTextFirstPending.set(rdram, end);
        qv::write_u32(rdram, cursor_word, c.address());
    }
    qv::draw_action_glyphs(rdram, cursor_word, block);
}

// a0 = address of the cursor word, a1 = the frame's dynamic block: the render
// state and a flush, for a list whose matrices are in place.
QV_GUEST_FUNCTION(0x80259BD4, func_80259BD4) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    state_and_flush(rdram, ctx, cursor_word, ctx->u32(qv::reg::a1), qv::read_u32(rdram, cursor_word));
}

// As func_80259BD4 after loading the 320x240 orthographic projection at block
// + 0xC0 and its model-view at block + 0x1C0.
QV_GUEST_FUNCTION(0x80259C24, func_80259C24) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    const uint32_t block = ctx->u32(qv::reg::a1);
    qv::GfxCursor c(rdram, qv::read_u32(rdram, cursor_word));
    f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, block + 0xC0);
    f3d::matrix(c, f3d::kMtxLoad, block + 0x1C0);
    state_and_flush(rdram, ctx, cursor_word, block, c.address());
}

// Queues one string: a1 = the byte string, a3 = 1 for proportional layout,
// +0x10 centre (0 none), +0x14 x (f32), +0x18 y, +0x1C size (f32), +0x20
// height, +0x24 direction (0 backwards from the last character), +0x28..+0x64
// the four corner colours as red, green, blue, alpha words.
QV_GUEST_FUNCTION(0x80259EC4, func_80259EC4) { PrintString(rdram, ctx).run(); }

// As func_80259EC4 with x and size as integers and one colour on every corner.
QV_GUEST_FUNCTION(0x80259CCC, func_80259CCC) { print_with_colours(rdram, ctx, 10); }

// As func_80259CCC with a second colour (+0x38..+0x44) on the top edge.
QV_GUEST_FUNCTION(0x80259DC8, func_80259DC8) { print_with_colours(rdram, ctx, 14); }

// a0 = centre (s16), a1 = size (u16), a2 = byte string: v0 = the left edge
// that centres the string's fixed-pitch layout, as a signed 16-bit value.
QV_GUEST_FUNCTION(0x8025B498, func_8025B498) {
    const int16_t centre = static_cast<int16_t>(ctx->u32(qv::reg::a0));
    const uint16_t size = static_cast<uint16_t>(ctx->u32(qv::reg::a1));
    qv::call_guest(rdram, ctx, func_8025B300, ctx->u32(qv::reg::a2));
    const int32_t length = qv::result_s32(ctx);
    const float spacing = qv::read_f32(rdram, gTextCharSpacing.at(0));
    const float width = (static_cast<float>(length - 1) * spacing + 1.0f) * static_cast<float>(size);
    const int32_t left = qv::trunc_w(static_cast<double>(centre) - static_cast<double>(width) / 2.0);
    qv::return_s32(ctx, static_cast<int16_t>(left));
}
