// The drifting translucent quads: in up to four levels a layer of flat,
// textured quads, each with its own random place, height, size, speed and
// heading, drifts straight over a rectangle of the level and comes back in on
// the opposite side. The draw also moves them, once per drawn frame.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace f3d = qv::f3d;
namespace Level = DriftQuadLevel;
namespace Quad = DriftQuad;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kDriftTextureBase = 0x80000000;  // added to the stored texture address
constexpr uint32_t kDriftMostTexels = 0x7FF;
constexpr uint32_t kDriftLoadBreak = 0x80280F34;  // the load block's division guard
constexpr uint32_t kDriftQuadVertices = 4;

uint32_t drift_bank(uint32_t bank) { return gDriftQuadVertices.address + Quad::kVertexBankSize * bank; }
uint32_t drift_vertices(uint32_t bank, uint32_t quad) {
    return drift_bank(bank) + kDriftQuadVertices * ObjectVtx::kSize * quad;
}

int16_t drift_random(uint8_t* rdram, GuestCpuContext* ctx, uint32_t row, uint32_t low, uint32_t high) {
    qv::call_guest(rdram, ctx, func_8026A828, static_cast<int32_t>(qv::read_s16(rdram, row + low)),
                   static_cast<int32_t>(qv::read_s16(rdram, row + high)));
    return static_cast<int16_t>(qv::result_s32(ctx));
}

// The x and z of quad j's four corners in a bank, from its centre and half sizes.
void drift_corners(uint8_t* rdram, uint32_t bank, uint32_t j) {
    const uint32_t quad = Quad::at(j);
    const int32_t x = qv::read_s16(rdram, quad + Quad::kX), z = qv::read_s16(rdram, quad + Quad::kZ);
    const int32_t hw = qv::read_s16(rdram, quad + Quad::kHalfWidth), hd = qv::read_s16(rdram, quad + Quad::kHalfDepth);
    const int32_t xs[4] = {x - hw, x + hw, x + hw, x - hw};
    const int32_t zs[4] = {z - hd, z - hd, z + hd, z + hd};
    for (uint32_t k = 0; k < kDriftQuadVertices; ++k) {
        const uint32_t v = ObjectVtx::at(drift_vertices(bank, j), k);
        qv::write_s16(rdram, v + ObjectVtx::kX, static_cast<int16_t>(xs[k]));
        qv::write_s16(rdram, v + ObjectVtx::kZ, static_cast<int16_t>(zs[k]));
    }
}

// All of quad j's four vertices: corners, height and the texture stretched once over it.
void drift_vertices_of(uint8_t* rdram, uint32_t bank, uint32_t j, int16_t y, int16_t s, int16_t t) {
    drift_corners(rdram, bank, j);
    const int16_t ss[4] = {0, s, s, 0};
    const int16_t ts[4] = {0, 0, t, t};
    for (uint32_t k = 0; k < kDriftQuadVertices; ++k) {
        const uint32_t v = ObjectVtx::at(drift_vertices(bank, j), k);
        qv::write_s16(rdram, v + ObjectVtx::kY, y);
        qv::write_s16(rdram, v + ObjectVtx::kS, ss[k]);
        qv::write_s16(rdram, v + ObjectVtx::kT, ts[k]);
    }
}

}  // namespace

// Level init: a0 = the level number (low byte compared with the rows').
QV_GUEST_FUNCTION(0x802807D8, func_802807D8) {
    const uint32_t level = ctx->u32(a0) & 0xFF;
    gDriftQuadCount.set(rdram, 0);
    gDriftQuadRow.set(rdram, 0);
    while (qv::read_u8(rdram, Level::at(gDriftQuadRow.get(rdram)) + Level::kLevel) != level) {
        gDriftQuadRow.set(rdram, static_cast<uint8_t>(gDriftQuadRow.get(rdram) + 1));
        if (gDriftQuadRow.get(rdram) >= Level::kCount) return;
    }
    const uint32_t row = Level::at(gDriftQuadRow.get(rdram));
    const uint8_t count = qv::read_u8(rdram, row + Level::kQuadCount);
    // A 13th quad would land on the vertex banks.
    if (count > Quad::kRoom) qv::fatal_event("gDriftQuads", gDriftQuads.address);
    gDriftQuadCount.set(rdram, count);
    // The loader's recorded address: a texture this level already holds is found where it is.
    qv::call_guest(rdram, ctx, func_802A0CC8, static_cast<int32_t>(qv::read_s16(rdram, row + Level::kTextureId)), 0u);
    gDriftQuadTexture.set(rdram, qv::result_u32(ctx) | 0x80000000u);

    const auto s = static_cast<int16_t>(qv::read_u8(rdram, row + Level::kTextureWidth) * 32);
    const auto t = static_cast<int16_t>(qv::read_u8(rdram, row + Level::kTextureHeight) * 32);
    for (uint32_t j = 0; j < count; ++j) {
        const int16_t x = drift_random(rdram, ctx, row, Level::kXMin, Level::kXMax);
        const int16_t y = drift_random(rdram, ctx, row, Level::kHeightMin, Level::kHeightMax);
        const int16_t z = drift_random(rdram, ctx, row, Level::kZMin, Level::kZMax);
        const int16_t w = drift_random(rdram, ctx, row, Level::kWidthMin, Level::kWidthMax);
        const int16_t d = drift_random(rdram, ctx, row, Level::kDepthMin, Level::kDepthMax);
        const uint32_t quad = Quad::at(j);
        qv::write_s16(rdram, quad + Quad::kHalfWidth, static_cast<int16_t>(w >> 1));
        qv::write_s16(rdram, quad + Quad::kHalfDepth, static_cast<int16_t>(d >> 1));
        qv::write_s16(rdram, quad + Quad::kX, x);
        qv::write_s16(rdram, quad + Quad::kZ, z);
        qv::write_s16(rdram, quad + Quad::kSpeed, drift_random(rdram, ctx, row, Level::kSpeedMin, Level::kSpeedMax));
        qv::call_guest(rdram, ctx, func_8026A828, 0, 4095);
        qv::write_s16(rdram, quad + Quad::kHeading, static_cast<int16_t>(qv::result_s32(ctx)));
        for (uint32_t bank = 0; bank < 2; ++bank) drift_vertices_of(rdram, bank, j, y, s, t);
    }
}

// Draw: a0 = address of the display-list pointer, a1 = the vertex bank
// (gFrameIndex); each quad takes one heading step, wraps to the opposite
// edge when it leaves the rectangle and is drawn from the given bank.
QV_GUEST_FUNCTION(0x80280F34, func_80280F34) {
    const uint32_t cursor_word = ctx->u32(a0);
    const uint32_t bank = ctx->u32(a1) & 0xFF;
    const int32_t count = gDriftQuadCount.get(rdram);
    if (count == 0) return;
    const uint32_t row = Level::at(gDriftQuadRow.get(rdram));
    const uint32_t w = qv::read_u8(rdram, row + Level::kTextureWidth);
    const uint32_t h = qv::read_u8(rdram, row + Level::kTextureHeight);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));

    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);           // one cycle
    f3d::set_other_mode_l(list, 3, 29, 0x00504340);  // the cloud surface: blended, no z
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kShade | f3d::kSmoothShading);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
    f3d::set_combine(list, 0x119623, 0xFF2FFFFF);  // texel 0 x primitive, colour and alpha
    f3d::set_prim_color(list, 0, 0, 0xFFFFFF00 | qv::read_u8(rdram, row + Level::kAlpha));
    f3d::set_texture_image(list, f3d::kIa, f3d::kSize16, 1, gDriftQuadTexture.get(rdram) + kDriftTextureBase);
    f3d::set_tile(list, f3d::kIa, f3d::kSize16, 0, 0, 7, 0, {.cm_t = f3d::kClamp});
    f3d::load_sync(list);
    const uint32_t texels = w * h - 1;
    const uint32_t last = texels > kDriftMostTexels ? kDriftMostTexels : texels;
    const uint32_t words = (w * 2) >> 3 == 0 ? 1 : (w * 2) >> 3;
    const auto dxt = static_cast<uint32_t>(
        qv::div32(static_cast<int32_t>(kDriftMostTexels + words), static_cast<int32_t>(words), kDriftLoadBreak)
            .quotient);
    f3d::load_block(list, 7, last, dxt);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kIa, f3d::kSize16, (w * 2 + 7) >> 3, 0, 0, 0, {.cm_t = f3d::kClamp, .cm_s = f3d::kClamp});
    f3d::set_tile_size(list, 0, 0, 0, (w - 1) * 4, (h - 1) * 4);

    const int16_t x_min = qv::read_s16(rdram, row + Level::kXMin), x_max = qv::read_s16(rdram, row + Level::kXMax);
    const int16_t z_min = qv::read_s16(rdram, row + Level::kZMin), z_max = qv::read_s16(rdram, row + Level::kZMax);
    for (uint32_t j = 0; j < static_cast<uint32_t>(count); ++j) {
        const uint32_t quad = Quad::at(j);
        qv::call_guest(rdram, ctx, func_802CE65C, qv::read_s16(rdram, quad + Quad::kX) * 32,
                       qv::read_s16(rdram, quad + Quad::kZ) * 32,
                       static_cast<int32_t>(qv::read_s16(rdram, quad + Quad::kHeading)),
                       static_cast<int32_t>(qv::read_s16(rdram, quad + Quad::kSpeed)));
        auto x = static_cast<int16_t>(qv::read_s32(rdram, PointProbe::field(PointProbe::kStepX)) >> 5);
        auto z = static_cast<int16_t>(qv::read_s32(rdram, PointProbe::field(PointProbe::kStepZ)) >> 5);
        if (x > x_max) x = x_min;
        if (x < x_min) x = x_max;
        if (z > z_max) z = z_min;
        if (z < z_min) z = z_max;
        qv::write_s16(rdram, quad + Quad::kX, x);
        qv::write_s16(rdram, quad + Quad::kZ, z);
        drift_corners(rdram, bank, j);
        f3d::vertices(list, kDriftQuadVertices, 0, qv::physical_address(drift_vertices(bank, j)));
        f3d::triangle(list, 0, 1, 2);
        f3d::triangle(list, 0, 2, 3);
    }
    f3d::pipe_sync(list);
    qv::write_u32(rdram, cursor_word, list.address());
}
