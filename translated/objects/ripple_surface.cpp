// The ripple surface: a grid of vertices over a rectangle of the level whose
// heights are the sum of two sine ripples, one along x and one along z, set up
// at level start from the level's row of gRippleSurfaceTable, moved every
// frame, and asked for its height at a point by the level status code, a game
// core routine and the moving buildings.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Row = RippleSurfaceRow;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;

constexpr uint32_t kRippleBoxBlockSize = 0x12C0;  // 37 boxes of 8 corners
constexpr uint32_t kRippleSubListBase = 0x1C20;
constexpr int16_t kRippleMirrorTexel = 992;  // texel 31 in 10.5: neighbouring cells mirror the texture
constexpr int16_t kRippleFadeStep = 15;
constexpr int16_t kRippleFadeEnd = 255;
constexpr uint8_t kRippleFrames = 3;
constexpr uint32_t kRippleSetupBreak = 0x8027E344;   // the division guards of the set-up
constexpr uint32_t kRippleUpdateBreak = 0x8027E9B8;  // and of the update

uint32_t ripple_row(const uint8_t* rdram) { return Row::at(gRippleRow.get(rdram)); }

// The grid's shape and rectangle, as the row holds them.
struct RippleGrid {
    int32_t nx, nz;
    int32_t x0, z0, x1, z1;

    static RippleGrid of(const uint8_t* rdram, uint32_t row) {
        return {qv::read_u8(rdram, row + Row::kCellsX), qv::read_u8(rdram, row + Row::kCellsZ),
                qv::read_s16(rdram, row + Row::kX0),    qv::read_s16(rdram, row + Row::kZ0),
                qv::read_s16(rdram, row + Row::kX1),    qv::read_s16(rdram, row + Row::kZ1)};
    }
    uint32_t vertices() const { return static_cast<uint32_t>((nx + 1) * (nz + 1)); }
    uint32_t vertex(uint32_t buffer, int32_t i, int32_t j) const {
        return ObjectVtx::at(buffer, static_cast<uint32_t>(j * (nx + 1) + i));
    }
    // The integer spacing of the grid; a row with no cells traps.
    int32_t dx(uint32_t break_address) const { return qv::div32(x1 - x0, nx, break_address).quotient; }
    int32_t dz(uint32_t break_address) const { return qv::div32(z1 - z0, nz, break_address).quotient; }
};

uint32_t ripple_take(uint8_t* rdram, uint32_t bytes) {
    const uint32_t block = gHeapTop.get(rdram);
    gHeapTop.set(rdram, block + bytes);
    return block;
}

// Loads a texture into the level heap; its address is the one the loader
// recorded for it, so an asset this level already holds is found where it is.
uint32_t ripple_texture(uint8_t* rdram, GuestCpuContext* ctx, int16_t asset) {
    qv::call_guest(rdram, ctx, func_802A0CC8, static_cast<int32_t>(asset), 0u);
    return qv::result_u32(ctx) | 0x80000000u;
}

float ripple_sine(uint8_t* rdram, GuestCpuContext* ctx, float angle) {
    qv::call_guest(rdram, ctx, sinf, angle);
    return qv::result_f32(ctx);
}

}  // namespace

// Level set-up: a0 = the level number.
QV_GUEST_FUNCTION(0x8027E344, func_8027E344) {
    const uint32_t level = ctx->u32(a0);
    gRippleRow.set(rdram, 0);
    while (gRippleRow.get(rdram) < Row::kCount && qv::read_u8(rdram, ripple_row(rdram) + Row::kLevel) != level) {
        gRippleRow.set(rdram, static_cast<uint8_t>(gRippleRow.get(rdram) + 1));
    }
    if (gRippleRow.get(rdram) >= Row::kCount) {
        gRippleActive.set(rdram, 0);
        return;
    }
    gRippleActive.set(rdram, 1);
    const uint32_t row = ripple_row(rdram);
    const RippleGrid grid = RippleGrid::of(rdram, row);
    const uint32_t vertex_bytes = grid.vertices() * ObjectVtx::kSize;
    const auto sub_list_bytes =
        static_cast<uint32_t>(grid.nx * grid.nz * 16 + grid.nz * ((grid.nx >> 3) + 1) * 8) + kRippleSubListBase;
    for (uint32_t b = 0; b < 2; ++b) qv::write_u32(rdram, gRippleVertexBuffers.at(b), ripple_take(rdram, vertex_bytes));
    for (uint32_t b = 0; b < 2; ++b)
        qv::write_u32(rdram, gRippleBoxBuffers.at(b), ripple_take(rdram, kRippleBoxBlockSize));
    for (uint32_t b = 0; b < 2; ++b) qv::write_u32(rdram, gRippleSubLists.at(b), ripple_take(rdram, sub_list_bytes));
    gRipplePass.set(rdram, qv::read_u8(rdram, row + Row::kPass));
    gRippleMode.set(rdram, qv::read_u8(rdram, row + Row::kMode));

    if (gRippleMode.get(rdram) == 0) {
        for (uint32_t i = 0; i < 3; ++i) {
            const int16_t asset = qv::read_s16(rdram, gRippleTextureIds.at(i));
            qv::write_u32(rdram, gRippleTextures.at(i), ripple_texture(rdram, ctx, asset));
        }
    } else {
        qv::write_u32(rdram, gRippleTextures.at(0),
                      ripple_texture(rdram, ctx, qv::read_s16(rdram, row + Row::kTextureId)));
    }
    gRippleFrame.set(rdram, 0);
    gRippleFade.set(rdram, 0);

    const int32_t dx = grid.dx(kRippleSetupBreak);
    const int32_t dz = grid.dz(kRippleSetupBreak);
    for (int32_t j = 0; j <= grid.nz; ++j) {
        for (int32_t i = 0; i <= grid.nx; ++i) {
            for (uint32_t b = 0; b < 2; ++b) {
                const uint32_t v = grid.vertex(qv::read_u32(rdram, gRippleVertexBuffers.at(b)), i, j);
                qv::write_s16(rdram, v + ObjectVtx::kX, static_cast<int16_t>(grid.x0 + i * dx));
                qv::write_s16(rdram, v + ObjectVtx::kZ, static_cast<int16_t>(grid.z0 + j * dz));
                qv::write_s16(rdram, v + ObjectVtx::kS, (j & 1) != 0 ? kRippleMirrorTexel : int16_t{0});
                qv::write_s16(rdram, v + ObjectVtx::kT, (i & 1) != 0 ? kRippleMirrorTexel : int16_t{0});
            }
        }
    }
    gRippleTime.set(rdram, 0);
}

// Frame update: a0 = gFrameIndex; rewrites the heights of that buffer, also while paused.
QV_GUEST_FUNCTION(0x8027E9B8, func_8027E9B8) {
    const uint32_t buffer_index = ctx->u32(a0) & 0xFF;
    if (gRippleActive.get(rdram) != 0 && gPaused.get(rdram) == 0) {
        gRippleTime.set(rdram, qv::add32(gRippleTime.get(rdram), 1));
        gRippleFade.set(rdram, static_cast<int16_t>(gRippleFade.get(rdram) + kRippleFadeStep));
        if (gRippleFade.get(rdram) >= kRippleFadeEnd) {
            gRippleFade.set(rdram, 0);
            gRippleFrame.set(rdram, static_cast<uint8_t>(gRippleFrame.get(rdram) + 1));
            if (gRippleFrame.get(rdram) >= kRippleFrames) gRippleFrame.set(rdram, 0);
        }
    }
    if (gRippleActive.get(rdram) == 0) return;
    const uint32_t row = ripple_row(rdram);
    const RippleGrid grid = RippleGrid::of(rdram, row);
    const uint32_t buffer = qv::read_u32(rdram, gRippleVertexBuffers.at(buffer_index));
    const auto time = static_cast<float>(gRippleTime.get(rdram));

    const int32_t dx = grid.dx(kRippleUpdateBreak);
    const float x_space = qv::read_f32(rdram, row + Row::kSpaceDivisorX);
    const float x_time = qv::read_f32(rdram, row + Row::kTimeDivisorX);
    const auto x_amplitude = static_cast<float>(qv::read_s16(rdram, row + Row::kAmplitudeX));
    const auto base = static_cast<float>(qv::read_s16(rdram, row + Row::kBaseHeight));
    for (int32_t i = 0; i <= grid.nx; ++i) {
        for (int32_t j = 0; j <= grid.nz; ++j) {
            const float angle = static_cast<float>(qv::mul32(i + 1, dx)) / x_space + time / x_time;
            const float height = ripple_sine(rdram, ctx, angle) * x_amplitude + base;
            qv::write_s16(rdram, grid.vertex(buffer, i, j) + ObjectVtx::kY, static_cast<int16_t>(qv::trunc_w(height)));
        }
    }

    const int32_t dz = grid.dz(kRippleUpdateBreak);
    const float z_space = qv::read_f32(rdram, row + Row::kSpaceDivisorZ);
    const float z_time = qv::read_f32(rdram, row + Row::kTimeDivisorZ);
    const auto z_amplitude = static_cast<float>(qv::read_s16(rdram, row + Row::kAmplitudeZ));
    for (int32_t j = 0; j <= grid.nz; ++j) {
        for (int32_t i = 0; i <= grid.nx; ++i) {
            const float angle = static_cast<float>(qv::mul32(j + 1, dz)) / z_space + time / z_time;
            const uint32_t y = grid.vertex(buffer, i, j) + ObjectVtx::kY;
            const float height =
                static_cast<float>(qv::read_s16(rdram, y)) + ripple_sine(rdram, ctx, angle) * z_amplitude;
            qv::write_s16(rdram, y, static_cast<int16_t>(qv::trunc_w(height)));
        }
    }
}

// Height query: a0, a1 = x, z (level units, low halves), a2 = address of the
// s16 that receives the height; v0 = 1 inside the rectangle (edges included).
QV_GUEST_FUNCTION(0x8027EED8, func_8027EED8) {
    const auto x = static_cast<int16_t>(ctx->u32(a0));
    const auto z = static_cast<int16_t>(ctx->u32(a1));
    const uint32_t out = ctx->u32(a2);
    if (gRippleActive.get(rdram) == 0) {
        qv::return_u32(ctx, 0);
        return;
    }
    const uint32_t row = ripple_row(rdram);
    const RippleGrid grid = RippleGrid::of(rdram, row);
    const int16_t base = qv::read_s16(rdram, row + Row::kBaseHeight);
    if (x < grid.x0 || x > grid.x1 || z < grid.z0 || z > grid.z1) {
        qv::write_s16(rdram, out, base);
        qv::return_u32(ctx, 0);
        return;
    }
    const auto time = static_cast<float>(gRippleTime.get(rdram));

    const float dxf = static_cast<float>(grid.x1 - grid.x0) / static_cast<float>(grid.nx);
    const float u = static_cast<float>(x - grid.x0) / dxf;
    const float x_angle = dxf * (u + 1.0f) / qv::read_f32(rdram, row + Row::kSpaceDivisorX) +
                          time / qv::read_f32(rdram, row + Row::kTimeDivisorX);
    const float x_height = static_cast<float>(base) + static_cast<float>(qv::read_s16(rdram, row + Row::kAmplitudeX)) *
                                                          ripple_sine(rdram, ctx, x_angle);
    qv::write_s16(rdram, out, static_cast<int16_t>(qv::trunc_w(x_height)));

    const float dzf = static_cast<float>(grid.z1 - grid.z0) / static_cast<float>(grid.nz);
    const float w = static_cast<float>(z - grid.z0) / dzf;
    const float z_angle = dzf * (w + 1.0f) / qv::read_f32(rdram, row + Row::kSpaceDivisorZ) +
                          time / qv::read_f32(rdram, row + Row::kTimeDivisorZ);
    const float height =
        static_cast<float>(qv::read_s16(rdram, out)) +
        ripple_sine(rdram, ctx, z_angle) * static_cast<float>(qv::read_s16(rdram, row + Row::kAmplitudeZ));
    qv::write_s16(rdram, out, static_cast<int16_t>(qv::trunc_w(height)));
    qv::return_u32(ctx, 1);
}
