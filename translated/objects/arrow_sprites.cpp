// The arrow sprite shared by the level's pointer overlays and the front end:
// the render set-up that loads the 32 x 32 arrow texture, and the screen-space
// quad of four sprite vertices turned to one of four orientations.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/overlay_commands.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

constexpr int16_t kArrowZ = -10;
constexpr int16_t kArrowFar = 0x3E0;  // texel 31 in 10.5 fixed point
constexpr uint32_t kArrowOrientations = 4;
constexpr uint32_t kArrowCorners = 4;

// (s, t) of corners 0..3 per orientation, 0 or texel 31.
constexpr int16_t kArrowTexels[kArrowOrientations][kArrowCorners][2] = {
    {{0, 0}, {kArrowFar, 0}, {kArrowFar, kArrowFar}, {0, kArrowFar}},
    {{0, kArrowFar}, {kArrowFar, kArrowFar}, {kArrowFar, 0}, {0, 0}},
    {{0, 0}, {0, kArrowFar}, {kArrowFar, kArrowFar}, {kArrowFar, 0}},
    {{0, kArrowFar}, {0, 0}, {kArrowFar, 0}, {kArrowFar, kArrowFar}},
};
// Which half size each corner subtracts (-1) or adds (+1), x then y.
constexpr int32_t kArrowCornerSigns[kArrowCorners][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// The one-colour quad's frame: the quad's stack words (centre y, the half sizes, four r, g, b, a
// colours) from sp+16, then the return address.
constexpr uint32_t kOneColourFrame = 0x68;
static_assert(16 + 4 * (3 + 4 * kArrowCorners) + 4 <= kOneColourFrame);

}  // namespace

// Render set-up: a0 = the next display-list word pair, a1 = u8 (0: also load the 2D matrices).
// v0 = a0 past the words written.
QV_GUEST_FUNCTION(0x80275DA4, func_80275DA4) {
    qv::GfxCursor list(rdram, ctx->u32(a0));
    if (static_cast<uint8_t>(ctx->u32(a1)) == 0) {
        f3d::matrix(list, f3d::kMtxProjection | f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kScreenOrtho));
        f3d::matrix(list, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kIdentity));
    }
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kShade | f3d::kSmoothShading);
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);           // one cycle
    f3d::set_other_mode_l(list, 3, 29, 0x00504240);  // translucent surface, no z-buffer
    f3d::set_combine(list, 0xFC121824, 0xFF33FFFF);  // texel 0 times shade
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
    load_arrow_texture(list);
    qv::return_u32(ctx, list.address());
}

// One colour for the four corners: a0..a3 and sp+16..sp+24 as the quad, sp+28..sp+40 = r, g, b, a.
// v0 = the quad's result.
QV_GUEST_FUNCTION(0x80276080, func_80276080) {
    const uint32_t buffer = ctx->u32(a0), orientation = ctx->u32(a1), slot = ctx->u32(a2), x = ctx->u32(a3);
    const uint32_t y = qv::guest_arg_u32(rdram, ctx, 4);
    const uint32_t half_width = qv::guest_arg_u32(rdram, ctx, 5), half_height = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t r = qv::guest_arg_u32(rdram, ctx, 7), g = qv::guest_arg_u32(rdram, ctx, 8);
    const uint32_t b = qv::guest_arg_u32(rdram, ctx, 9), a = qv::guest_arg_u32(rdram, ctx, 10);
    qv::GuestStackFrame frame(rdram, ctx, kOneColourFrame);
    qv::call_guest(rdram, ctx, func_80276130, buffer, orientation, slot, x, y, half_width, half_height, r, g, b, a, r,
                   g, b, a, r, g, b, a, r, g, b, a);
}

// The quad: a0 = the FrameGfxBuffer, a1 = u8 orientation 0..3 (others keep the texture
// coordinates), a2 = first sprite slot n, a3 = centre x, sp+16 = centre y, sp+20 / sp+24 = half
// width / height, then r, g, b, a of corners 0..3 from sp+28. Writes slots n..n+3; v0 = n + 4.
QV_GUEST_FUNCTION(0x80276130, func_80276130) {
    const uint32_t buffer = ctx->u32(a0);
    const auto orientation = static_cast<uint8_t>(ctx->u32(a1));
    const uint32_t slot = ctx->u32(a2);
    const int32_t centre[2] = {ctx->s32(a3), static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4))};
    const int32_t half[2] = {static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5)),
                             static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 6))};
    for (uint32_t corner = 0; corner < kArrowCorners; ++corner) {
        const uint32_t vertex = ObjectVtx::at(buffer + FrameRecord::kSpriteVertices, slot + corner);
        for (uint32_t axis = 0; axis < 2; ++axis) {
            const int32_t at = qv::add32(centre[axis], qv::mul32(kArrowCornerSigns[corner][axis], half[axis]));
            qv::write_s16(rdram, vertex + (axis == 0 ? ObjectVtx::kX : ObjectVtx::kY), static_cast<int16_t>(at));
        }
        qv::write_s16(rdram, vertex + ObjectVtx::kZ, kArrowZ);
        qv::write_u16(rdram, vertex + ObjectVtx::kFlag, 0);
        if (orientation < kArrowOrientations) {
            qv::write_s16(rdram, vertex + ObjectVtx::kS, kArrowTexels[orientation][corner][0]);
            qv::write_s16(rdram, vertex + ObjectVtx::kT, kArrowTexels[orientation][corner][1]);
        }
        for (uint32_t c = 0; c < 4; ++c) {
            const auto channel = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 7 + 4 * corner + c));
            qv::write_u8(rdram, vertex + ObjectVtx::kColor + c, channel);
        }
    }
    qv::return_u32(ctx, slot + kArrowCorners);
}
