#include "tests/support/ripple_surface_fixture.h"

#include "core/guest/guest_toolkit.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace qv::test {

namespace {
constexpr uint32_t kRippleQueryOut = 0x80470000;
}  // namespace

RippleSurfaceTest::RippleSurfaceTest() {
    seed_trig_constants(rdram());
    for (int16_t id : kTextureIds) asset_size(static_cast<uint32_t>(id), 2048);
    asset_size(static_cast<uint32_t>(kReflectingTexture), 2048);
    for (uint32_t i = 0; i < 3; ++i) write_s16(rdram(), gRippleTextureIds.at(i), kTextureIds[i]);
    write_u8(rdram(), RippleSurfaceRow::at(0) + RippleSurfaceRow::kLevel, 3);
    write_u8(rdram(), RippleSurfaceRow::at(2) + RippleSurfaceRow::kLevel, kLevel);  // a later row for the same level
    seed_row(row_);
}

void RippleSurfaceTest::seed_row(const Row& row) {
    namespace R = RippleSurfaceRow;
    row_ = row;
    const uint32_t r = R::at(kRow);
    write_u8(rdram(), r + R::kLevel, kLevel);
    write_u8(rdram(), r + R::kCellsX, row.nx);
    write_u8(rdram(), r + R::kCellsZ, row.nz);
    write_s16(rdram(), r + R::kX0, row.x0);
    write_s16(rdram(), r + R::kZ0, row.z0);
    write_s16(rdram(), r + R::kX1, row.x1);
    write_s16(rdram(), r + R::kZ1, row.z1);
    write_s16(rdram(), r + R::kBaseHeight, row.base);
    write_s16(rdram(), r + R::kAmplitudeX, row.x_amplitude);
    write_s16(rdram(), r + R::kAmplitudeZ, row.z_amplitude);
    write_f32(rdram(), r + R::kTimeDivisorX, row.x_time);
    write_f32(rdram(), r + R::kTimeDivisorZ, row.z_time);
    write_f32(rdram(), r + R::kSpaceDivisorX, row.x_space);
    write_f32(rdram(), r + R::kSpaceDivisorZ, row.z_space);
    write_u8(rdram(), r + R::kMode, row.mode);
    write_s16(rdram(), r + R::kTextureId, kReflectingTexture);
    write_u32(rdram(), r + R::kRenderMode1, row.render_mode1);
    write_u32(rdram(), r + R::kRenderMode2, row.render_mode2);
    write_u8(rdram(), r + R::kZBuffer, row.z_buffer);
    write_u8(rdram(), r + R::kPass, row.pass);
}

void RippleSurfaceTest::setup(int32_t time) {
    call_guest(rdram(), ctx(), func_8027E344, uint32_t{kLevel});
    gRippleTime.set(rdram(), time);
}

void RippleSurfaceTest::update(uint32_t buffer) { call_guest(rdram(), ctx(), func_8027E9B8, buffer); }

RippleSurfaceTest::Height RippleSurfaceTest::query(int32_t x, int32_t z, int16_t before) {
    write_s16(rdram(), kRippleQueryOut, before);
    call_guest(rdram(), ctx(), func_8027EED8, x, z, kRippleQueryOut);
    return {result_u32(ctx()), read_s16(rdram(), kRippleQueryOut)};
}

uint32_t RippleSurfaceTest::vertex(uint32_t buffer, uint32_t i, uint32_t j) {
    return ObjectVtx::at(read_u32(rdram(), gRippleVertexBuffers.at(buffer)), j * (row_.nx + 1u) + i);
}

float RippleSurfaceTest::guest_sine(float angle) {
    call_guest(rdram(), ctx(), sinf, angle);
    return result_f32(ctx());
}

}  // namespace qv::test
