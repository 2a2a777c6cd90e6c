// The four 2D render-state presets: callers bracket their sprite drawing with
// them. Each takes the display-list pointer in a0 and returns it advanced.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"

namespace {

namespace f3d = qv::f3d;

// Other-mode fields of the presets: shift and length of each.
constexpr uint32_t kFilterShift = 12, kPerspectiveShift = 19, kCycleShift = 20, kRenderModeShift = 3;
constexpr uint32_t kBilinear = 0x2000, kPerspectiveOn = 0x00080000, kOneCycle = 0;
// Force blending with the pass-through blend in both cycles, no anti-aliasing, no Z.
constexpr uint32_t kOpaqueSurface = 0x0F0A4000;

template <class Body>
void append(uint8_t* rdram, GuestCpuContext* ctx, Body body) {
    qv::GfxCursor c(rdram, ctx->u32(qv::reg::a0));
    body(c);
    qv::return_u32(ctx, c.address());
}

}  // namespace

// Before texture rectangles: no geometry modes, no texturing, no perspective,
// one cycle, the opaque surface mode, bilinear filtering.
QV_GUEST_FUNCTION(0x80274868, func_80274868) {
    append(rdram, ctx, [](qv::GfxCursor& c) {
        f3d::pipe_sync(c);
        f3d::clear_geometry_mode(c, 0xFFFFFFFF);
        f3d::texture(c, 0, 0, 0, 0, false);
        f3d::set_other_mode_h(c, kPerspectiveShift, 1, 0);
        f3d::set_other_mode_h(c, kCycleShift, 2, kOneCycle);
        f3d::set_other_mode_l(c, kRenderModeShift, 29, kOpaqueSurface);
        f3d::set_other_mode_h(c, kFilterShift, 2, kBilinear);
    });
}

// Before sprites drawn as vertex quads: shaded, smooth, texturing on tile 0.
QV_GUEST_FUNCTION(0x80274998, func_80274998) {
    append(rdram, ctx, [](qv::GfxCursor& c) {
        f3d::pipe_sync(c);
        f3d::clear_geometry_mode(c, 0xFFFFFFFF);
        f3d::set_geometry_mode(c, f3d::kShade | f3d::kSmoothShading);
        f3d::texture(c, 0xFFFF, 0xFFFF, 0, 0, true);
        f3d::set_other_mode_h(c, kCycleShift, 2, kOneCycle);
        f3d::set_other_mode_l(c, kRenderModeShift, 29, kOpaqueSurface);
    });
}

// After the sprites: texture perspective correction back on for 3D drawing.
QV_GUEST_FUNCTION(0x80274AA4, func_80274AA4) {
    append(rdram, ctx, [](qv::GfxCursor& c) {
        f3d::pipe_sync(c);
        f3d::set_other_mode_h(c, kPerspectiveShift, 1, kPerspectiveOn);
    });
}

// A bare pipe sync between window layers.
QV_GUEST_FUNCTION(0x80274B08, func_80274B08) {
    append(rdram, ctx, [](qv::GfxCursor& c) { f3d::pipe_sync(c); });
}
