// Two display-list builders of the asset cache: the render-state prologue
// and one textured quad (four vertices, an image block, two triangles).
#include <algorithm>

#include "core/guest/guest_toolkit.h"

namespace {

constexpr uint32_t kPipeSync = 0xE7000000;
constexpr uint32_t kSetGeometryMode = 0xB7000000;
constexpr uint32_t kClearGeometryMode = 0xB6000000;
constexpr uint32_t kZBufferBit = 0x00000001;

// How an image of one texel size is loaded as one block.
struct BlockLoad {
    int32_t texel_size;  // the render tile's
    int32_t load_size;   // the load tile's
    int32_t last_texel;  // before the clamp to 0x7FF
    int32_t k;           // the words of one line, for the line step dxt
    int32_t line;        // the render tile's line in 64-bit words
};

BlockLoad block_load(uint32_t siz, int32_t w, int32_t h) {
    using qv::add32, qv::mul32, qv::shift_right_arith;
    const int32_t texels = mul32(w, h);
    const int32_t twice = mul32(2, w);
    switch (siz) {
        case 0:
            return {0, 2, shift_right_arith(add32(texels, 3), 2) - 1, w / 16,
                    shift_right_arith(add32(shift_right_arith(w, 1), 7), 3)};
        case 1:
            return {1, 2, shift_right_arith(add32(texels, 1), 1) - 1, std::max(1, w / 8),
                    shift_right_arith(add32(w, 7), 3)};
        case 2:
            return {2, 2, qv::sub32(texels, 1), std::max(1, twice / 8), shift_right_arith(add32(twice, 7), 3)};
        default:
            return {3, 3, qv::sub32(texels, 1), std::max(1, mul32(4, w) / 8), shift_right_arith(add32(twice, 7), 3)};
    }
}

}  // namespace

// a0 = display list: pipe sync, one-cycle mode, the geometry mode and the
// texture on; returns a0 + 40.
QV_GUEST_FUNCTION(0x80257540, func_80257540) {
    qv::GfxCursor list(rdram, ctx->u32(qv::reg::a0));
    list.push(kPipeSync, 0x00000000);
    list.push(0xBA001402, 0x00000000);  // cycle type one-cycle
    list.push(kClearGeometryMode, 0xFFFFFFFF);
    list.push(kSetGeometryMode, 0x00100204);  // shade, smooth shading, level of detail
    list.push(0xBB000001, 0xFFFFFFFF);        // texture on, scale 0xFFFF, tile 0
    qv::return_u32(ctx, list.address());
}

// a0 = display list, a1 = four vertices, a2 = image, a3 = (format << 8) |
// size, stack: width, height, depth flag; returns the address after the last
// command. Sizes 0 to 3 load the image; others write no texture commands.
QV_GUEST_FUNCTION(0x802575F4, func_802575F4) {
    qv::GfxCursor list(rdram, ctx->u32(qv::reg::a0));
    const uint32_t vertices = ctx->u32(qv::reg::a1);
    const uint32_t image = ctx->u32(qv::reg::a2);
    const uint32_t format_and_size = ctx->u32(qv::reg::a3);
    const int32_t width = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const int32_t height = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5));
    const bool depth = qv::guest_arg_u32(rdram, ctx, 6) != 0;
    const uint32_t siz = format_and_size & 0xFF;
    const uint32_t fmt = (format_and_size >> 8) & 0xFF;

    list.push(kPipeSync, 0);
    list.push(depth ? kSetGeometryMode : kClearGeometryMode, kZBufferBit);
    list.push(0x04300040, qv::physical_address(vertices));  // four vertices into slots 0 to 3
    if (siz <= 3) {
        const BlockLoad load = block_load(siz, width, height);
        const uint32_t format = (fmt & 7) << 21;
        const uint32_t load_size = static_cast<uint32_t>(load.load_size) << 19;
        const uint32_t lrs = static_cast<uint32_t>(std::min(load.last_texel, 0x7FF));
        const uint32_t dxt = static_cast<uint32_t>(qv::div32(qv::add32(0x7FF, load.k), load.k, 0x802575F4).quotient);
        const uint32_t line = static_cast<uint32_t>(load.line);
        const uint32_t s_end = (static_cast<uint32_t>(qv::shift_left(qv::sub32(width, 1), 2)) & 0xFFF) << 12;
        const uint32_t t_end = static_cast<uint32_t>(qv::shift_left(qv::sub32(height, 1), 2)) & 0xFFF;
        list.push(0xFD000000 | format | load_size, qv::physical_address(image));  // set image, width 1
        list.push(0xF5000000 | format | load_size, 0x07080200);                   // the load tile 7
        list.push(0xE6000000, 0);                                                 // load sync
        list.push(0xF3000000, 0x07000000 | (lrs & 0xFFF) << 12 | (dxt & 0xFFF));  // load block
        list.push(kPipeSync, 0);
        list.push(0xF5000000 | format | static_cast<uint32_t>(load.texel_size) << 19 | (line & 0x1FF) << 9,
                  0x00080200);  // the render tile 0
        list.push(0xF2000000, s_end | t_end);
    }
    if (fmt == 0 || fmt == 3) {
        list.push(0xB900031D, depth ? 0x00504B50 : 0x00504340);
        list.push(0xFC121824, 0xFF33FFFF);
    } else if (fmt == 4) {
        list.push(0xB900031D, depth ? 0x00552230 : 0x0F0A4000);
        list.push(0xFC127E24, 0xFFFFF9FC);
    }
    list.push(0xBF000000, 0x00000A1E);  // triangles (0, 1, 3) and (0, 2, 3)
    list.push(0xBF000000, 0x0000141E);
    qv::return_u32(ctx, list.address());
}
