// The game's F3D display-list commands, each appended through a qv::GfxCursor
// as its two words w0 and w1. Addresses are passed as the command carries
// them (physical or segmented); the encoders shift and mask fields only.
// RDP coordinates in 10.2 fixed point are given as such (pixels x 4).
#pragma once

#include <cstdint>

#include "core/guest/display_list_writer.h"

namespace qv::f3d {

// Matrix flags of MTX.
inline constexpr uint32_t kMtxProjection = 0x01, kMtxLoad = 0x02, kMtxPush = 0x04;
// MOVEMEM indices of the two look-at directions.
inline constexpr uint32_t kLookAtX = 0x84, kLookAtY = 0x82;
// MOVEWORD indices.
inline constexpr uint32_t kMoveWordClip = 0x04, kMoveWordSegment = 0x06, kMoveWordPoints = 0x0C;
// A vertex slot's record as MOVEWORD into the points reaches it: slot x 40 + field.
inline constexpr uint32_t kPointSize = 40;
// Geometry mode bits.
inline constexpr uint32_t kZBuffer = 0x1, kShade = 0x4, kSmoothShading = 0x200, kCullBack = 0x2000, kLod = 0x100000;
// Image formats and texel sizes.
inline constexpr uint32_t kRgba = 0, kIa = 3, kI = 4;
inline constexpr uint32_t kSize4 = 0, kSize8 = 1, kSize16 = 2, kSize32 = 3;
// Mirror and clamp bits of a SETTILE axis.
inline constexpr uint32_t kMirror = 0x1, kClamp = 0x2;

inline uint32_t bits(uint32_t value, uint32_t shift, uint32_t width) { return (value & ((1u << width) - 1)) << shift; }

// 0x01 MTX: a 64-byte fixed-point matrix.
inline void matrix(GfxCursor& c, uint32_t flags, uint32_t address) { c.push(0x01000000 | bits(flags, 16, 8) | 0x40, address); }
// 0x03 MOVEMEM of a 16-byte record (the look-at directions).
inline void move_mem(GfxCursor& c, uint32_t index, uint32_t address) {
    c.push(0x03000000 | bits(index, 16, 8) | 0x10, address);
}
// 0x04 VTX: count vertices of 16 bytes into slots first .. first + count - 1.
inline void vertices(GfxCursor& c, uint32_t count, uint32_t first, uint32_t address) {
    c.push(0x04000000 | bits(count - 1, 20, 4) | bits(first, 16, 4) | bits(16 * count, 0, 16), address);
}
// 0x06 DL: call a display list and come back.
inline void call_list(GfxCursor& c, uint32_t address) { c.push(0x06000000, address); }
// 0xB2, 0xB3, 0xB4: the RDP half words that follow a texture rectangle, and the perspective value.
inline void rdp_half_cont(GfxCursor& c, uint32_t w1) { c.push(0xB2000000, w1); }
inline void rdp_half_2(GfxCursor& c, uint32_t w1) { c.push(0xB3000000, w1); }
inline void rdp_half_1(GfxCursor& c, uint32_t w1) { c.push(0xB4000000, w1); }
// 0xB6 / 0xB7: clear and set geometry mode bits.
inline void clear_geometry_mode(GfxCursor& c, uint32_t mode) { c.push(0xB6000000, mode); }
inline void set_geometry_mode(GfxCursor& c, uint32_t mode) { c.push(0xB7000000, mode); }
// 0xB8: end of the display list.
inline void end_list(GfxCursor& c) { c.push(0xB8000000, 0); }
// 0xB9 / 0xBA: the low and high other-mode words, length bits from shift.
inline void set_other_mode_l(GfxCursor& c, uint32_t shift, uint32_t length, uint32_t data) {
    c.push(0xB9000000 | bits(shift, 8, 8) | bits(length, 0, 8), data);
}
inline void set_other_mode_h(GfxCursor& c, uint32_t shift, uint32_t length, uint32_t data) {
    c.push(0xBA000000 | bits(shift, 8, 8) | bits(length, 0, 8), data);
}
// 0xBB TEXTURE: on or off for a tile and level count, with the s and t scales.
inline void texture(GfxCursor& c, uint32_t scale_s, uint32_t scale_t, uint32_t level, uint32_t tile, bool on) {
    c.push(0xBB000000 | bits(level, 11, 3) | bits(tile, 8, 3) | (on ? 1u : 0u), bits(scale_s, 16, 16) | bits(scale_t, 0, 16));
}
// 0xBC MOVEWORD; a segment base is the word at offset 4 x segment.
inline void move_word(GfxCursor& c, uint32_t index, uint32_t offset, uint32_t data) {
    c.push(0xBC000000 | bits(offset, 8, 16) | bits(index, 0, 8), data);
}
inline void segment(GfxCursor& c, uint32_t number, uint32_t physical) { move_word(c, kMoveWordSegment, 4 * number, physical); }
// 0xBE CULLDL: end the list when vertex slots first .. last (as the game counts them) are all off screen.
inline void cull_list(GfxCursor& c, uint32_t first, uint32_t last) {
    c.push(0xBE000000 | bits(first * kPointSize, 0, 16), bits(last * kPointSize, 0, 16));
}
// 0xBD POPMTX: the model-view stack.
inline void pop_matrix(GfxCursor& c) { c.push(0xBD000000, 0); }
// 0xBF TRI1: vertex slots, each times 10 as the command stores them.
inline void triangle(GfxCursor& c, uint32_t v0, uint32_t v1, uint32_t v2) {
    c.push(0xBF000000, bits(10 * v0, 16, 8) | bits(10 * v1, 8, 8) | bits(10 * v2, 0, 8));
}
// 0xE4 TEXRECT from (ulx, uly) to (lrx, lry), 10.2 coordinates, on a tile.
inline void texture_rectangle(GfxCursor& c, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile) {
    c.push(0xE4000000 | bits(lrx, 12, 12) | bits(lry, 0, 12), bits(tile, 24, 3) | bits(ulx, 12, 12) | bits(uly, 0, 12));
}
// The scissored TEXRECT with its two half words: signed 10.2 corners are
// clipped at 0 (the screen's left and top edges) and the texture start s, t
// (10.5) moves on by what is cut off, at the steps dsdx, dtdy (5.10).
inline void scissored_texture_rectangle(GfxCursor& c, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint32_t tile,
                                        int32_t s, int32_t t, int32_t dsdx, int32_t dtdy) {
    const auto clip = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v); };
    const auto cut = [](int32_t corner, int32_t step) {
        if (corner >= 0) return 0;
        const int32_t moved = (corner * step) >> 7;  // texels under the cut-off pixels, in 10.5
        if (step < 0) return moved > 0 ? moved : 0;
        return moved < 0 ? moved : 0;
    };
    texture_rectangle(c, clip(ulx), clip(uly), clip(lrx), clip(lry), tile);
    rdp_half_2(c, bits(static_cast<uint32_t>(s - cut(ulx, dsdx)), 16, 16) |
                      bits(static_cast<uint32_t>(t - cut(uly, dtdy)), 0, 16));
    rdp_half_cont(c, bits(static_cast<uint32_t>(dsdx), 16, 16) | bits(static_cast<uint32_t>(dtdy), 0, 16));
}
// 0xE6, 0xE7, 0xE8: load, pipe and tile synchronisation.
inline void load_sync(GfxCursor& c) { c.push(0xE6000000, 0); }
inline void pipe_sync(GfxCursor& c) { c.push(0xE7000000, 0); }
inline void tile_sync(GfxCursor& c) { c.push(0xE8000000, 0); }
// 0xE9 FULLSYNC: the end of the frame's drawing.
inline void full_sync(GfxCursor& c) { c.push(0xE9000000, 0); }
// 0xED SETSCISSOR from (ulx, uly) to (lrx, lry), 10.2 coordinates, non-interlaced.
inline void set_scissor(GfxCursor& c, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    c.push(0xED000000 | bits(ulx, 12, 12) | bits(uly, 0, 12), bits(lrx, 12, 12) | bits(lry, 0, 12));
}
// 0xF2 SETTILESIZE and 0xF4 LOADTILE: a tile's corners in 10.2 coordinates.
inline void set_tile_size(GfxCursor& c, uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    c.push(0xF2000000 | bits(uls, 12, 12) | bits(ult, 0, 12), bits(tile, 24, 3) | bits(lrs, 12, 12) | bits(lrt, 0, 12));
}
inline void load_tile(GfxCursor& c, uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    c.push(0xF4000000 | bits(uls, 12, 12) | bits(ult, 0, 12), bits(tile, 24, 3) | bits(lrs, 12, 12) | bits(lrt, 0, 12));
}
// 0xF3 LOADBLOCK: texels 0 .. last into a tile, dxt the line step (2048 / words per line).
inline void load_block(GfxCursor& c, uint32_t tile, uint32_t last, uint32_t dxt) {
    c.push(0xF3000000, bits(tile, 24, 3) | bits(last, 12, 12) | bits(dxt, 0, 12));
}
// 0xF5 SETTILE; cm_t and cm_s are the mirror/clamp bits of each axis.
struct TileAxes {
    uint32_t cm_t = 0, mask_t = 0, shift_t = 0;
    uint32_t cm_s = 0, mask_s = 0, shift_s = 0;
};
inline void set_tile(GfxCursor& c, uint32_t format, uint32_t size, uint32_t line, uint32_t tmem, uint32_t tile,
                     uint32_t palette, TileAxes axes) {
    c.push(0xF5000000 | bits(format, 21, 3) | bits(size, 19, 2) | bits(line, 9, 9) | bits(tmem, 0, 9),
           bits(tile, 24, 3) | bits(palette, 20, 4) | bits(axes.cm_t, 18, 2) | bits(axes.mask_t, 14, 4) |
               bits(axes.shift_t, 10, 4) | bits(axes.cm_s, 8, 2) | bits(axes.mask_s, 4, 4) | bits(axes.shift_s, 0, 4));
}
// 0xF6 FILLRECT from (ulx, uly) to (lrx, lry), whole pixels, both inclusive.
inline void fill_rectangle(GfxCursor& c, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    c.push(0xF6000000 | bits(lrx, 14, 10) | bits(lry, 2, 10), bits(ulx, 14, 10) | bits(uly, 2, 10));
}
// 0xF7, 0xFA, 0xFB: fill, primitive and environment colours.
inline void set_fill_color(GfxCursor& c, uint32_t packed) { c.push(0xF7000000, packed); }
inline void set_prim_color(GfxCursor& c, uint32_t min_level, uint32_t lod_fraction, uint32_t rgba) {
    c.push(0xFA000000 | bits(min_level, 8, 8) | bits(lod_fraction, 0, 8), rgba);
}
inline void set_env_color(GfxCursor& c, uint32_t rgba) { c.push(0xFB000000, rgba); }
// 0xFC SETCOMBINE: the two combiner words as the game stores them.
inline void set_combine(GfxCursor& c, uint32_t w0, uint32_t w1) { c.push(0xFC000000 | (w0 & 0x00FFFFFF), w1); }
// 0xFD, 0xFE, 0xFF: texture, depth and colour images.
inline void set_texture_image(GfxCursor& c, uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    c.push(0xFD000000 | bits(format, 21, 3) | bits(size, 19, 2) | bits(width - 1, 0, 12), address);
}
inline void set_depth_image(GfxCursor& c, uint32_t address) { c.push(0xFE000000, address); }
inline void set_color_image(GfxCursor& c, uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    c.push(0xFF000000 | bits(format, 21, 3) | bits(size, 19, 2) | bits(width - 1, 0, 12), address);
}

}  // namespace qv::f3d
