// Display-list pieces the screen overlays share: the 2D render state of the
// textured overlays and the load of the 32 x 32 arrow texture.
#pragma once

#include <cstdint>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/objects/object_globals.h"

// Pipe sync, one cycle, the translucent surface without z-buffer, smooth shading, texturing on.
inline void overlay_render_state(qv::GfxCursor& list) {
    namespace f3d = qv::f3d;
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);
    f3d::set_other_mode_l(list, 3, 29, 0x00504240);
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kShade | f3d::kSmoothShading);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
}

// A texture of one block loaded through tile 7 into render tile 0, clamped in s and t.
struct ClampedTexture {
    uint32_t format;       // image format of both tiles
    uint32_t load_size;    // texel size the block is loaded as
    uint32_t render_size;  // texel size of the render tile
    uint32_t address;      // as the texture image command carries it
    uint32_t last_texel;   // of the block load, in load texels
    uint32_t dxt;
    uint32_t line;    // 64-bit words a line of the render tile
    uint32_t texels;  // width and height
};

inline void load_clamped_texture(qv::GfxCursor& list, const ClampedTexture& texture) {
    namespace f3d = qv::f3d;
    const f3d::TileAxes clamp{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    f3d::set_texture_image(list, texture.format, texture.load_size, 1, texture.address);
    f3d::set_tile(list, texture.format, texture.load_size, 0, 0, 7, 0, clamp);
    f3d::load_sync(list);
    f3d::load_block(list, 7, texture.last_texel, texture.dxt);
    f3d::pipe_sync(list);
    f3d::set_tile(list, texture.format, texture.render_size, texture.line, 0, 0, 0, clamp);
    f3d::set_tile_size(list, 0, 0, 0, (texture.texels - 1) << 2, (texture.texels - 1) << 2);
}

// The 32 x 32 arrow texture: IA 8-bit, loaded as 512 IA 16-bit texels.
inline void load_arrow_texture(qv::GfxCursor& list) {
    load_clamped_texture(list, {qv::f3d::kIa, qv::f3d::kSize16, qv::f3d::kSize8,
                                qv::physical_address(gArrowTexture.address), 0x1FF, 0x200, 4, 32});
}

// The 32 x 32 RGBA 16-bit textures of the flee item, the vehicle tint and the
// target pointer: one block of 1024 texels through tile 7 into render tile 0,
// each tile with its own wrap bits.
inline void load_rgba16_texture_32(qv::GfxCursor& list, uint32_t address, qv::f3d::TileAxes load,
                                   qv::f3d::TileAxes render) {
    namespace f3d = qv::f3d;
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize16, 1, address);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, load);
    f3d::load_sync(list);
    f3d::load_block(list, 7, 0x3FF, 0x100);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 8, 0, 0, 0, render);
    f3d::set_tile_size(list, 0, 0, 0, 31 << 2, 31 << 2);
}

// The render state of the textured world quads (the beacons, the flee item):
// z-compared translucent surface, one cycle, texel 0 times shade, texturing on.
inline void world_quad_render_state(qv::GfxCursor& list) {
    namespace f3d = qv::f3d;
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading);
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);
    f3d::set_other_mode_l(list, 3, 29, 0x00504A50);
    f3d::set_combine(list, 0xFC121824, 0xFF33FFFF);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
}

// A display-list address through the guest's osVirtualToPhysical, as the
// burst rings, the target pointer and the radar build theirs.
inline uint32_t overlay_physical(uint8_t* rdram, GuestCpuContext* ctx, uint32_t address) {
    qv::call_guest(rdram, ctx, osVirtualToPhysical, address);
    return qv::result_u32(ctx);
}

// The length of (dx, dz) through the guest's sqrtf, the squares summed in 32 bits.
inline float overlay_planar_distance(uint8_t* rdram, GuestCpuContext* ctx, int32_t dx, int32_t dz) {
    qv::call_guest(rdram, ctx, sqrtf, static_cast<float>(qv::add32(qv::mul32(dx, dx), qv::mul32(dz, dz))));
    return qv::result_f32(ctx);
}
