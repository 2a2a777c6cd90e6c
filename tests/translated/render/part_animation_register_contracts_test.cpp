// The register contracts of the part transforms, keyframe interpolation,
// pose blending and texture animation: one row per routine.
#include <gtest/gtest.h>

#include "host/render/vehicle_part_pivots.h"
#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/part_animation_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

using test::PartKeyValues;
using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kBlock = 0x80400000;
constexpr uint32_t kBufferA = 0x80410000;
constexpr uint32_t kBufferB = 0x80411000;
constexpr uint32_t kDescriptor = 0x80420000;
constexpr uint32_t kSecond = 0x80421000;
constexpr uint32_t kMatrix = 0x80430000;
constexpr uint32_t kHeader = 0x80440000;
constexpr uint32_t kTextures = 0x80450000;

Rs gprs(std::initializer_list<int> numbers) { return Rs::gprs(numbers); }

const Rs kEvaluationChanges =
    gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2, reg::t3, reg::t4,
          reg::t5, reg::t6, reg::t7, reg::t8, reg::t9, reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5, reg::fp}) |
    Rs::fpr_range(0, 31);
// The pass keeps fp and f20-f31 besides s6, s7 and ra.
const Rs kPassChanges =
    gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2, reg::t3, reg::t4,
          reg::t5, reg::t6, reg::t7, reg::t8, reg::t9, reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5}) |
    Rs::fpr_range(0, 19);
const Rs kBuilderChanges = gprs({reg::at, reg::v0, reg::v1, reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5,
                                 reg::t6, reg::t7, reg::t8, reg::t9}) |
                           Rs::fpr_range(0, 19);

PartKeyValues turned(int16_t angle, int16_t x) {
    PartKeyValues k;
    k.scale[1] = 512;
    k.rotation_x = k.rotation_y = k.rotation_z = angle;
    k.translation[0] = x;
    return k;
}

// Channel 0 of the block plays a two-part descriptor of two keys, every component moving.
void running_channel(uint8_t* rdram, GuestCpuContext* ctx, uint8_t interpolation) {
    test::seed_angle_turn(rdram);
    test::write_part_descriptor(
        rdram, kDescriptor, {10, 10},
        {{0x40, 0x100, {turned(0x1000, 1), turned(0x2000, 3)}}, {0x80, 0x180, {turned(0x3000, 2), turned(0x1000, 4)}}});
    for (uint32_t buffer : {kBufferA, kBufferB}) {
        for (uint32_t base : {0x100u, 0x140u, 0x180u, 0x1C0u}) test::write_fixed_identity(rdram, buffer + base);
    }
    const uint32_t c = AnimChannel::in_block(kBlock, 0);
    write_u32(rdram, c + AnimChannel::kDescriptor, kDescriptor);
    write_f32(rdram, c + AnimChannel::kPhase, 0.25f);
    write_f32(rdram, c + AnimChannel::kTension, 0.5f);
    write_s16(rdram, c + AnimChannel::kPassLimit, -1);
    write_u8(rdram, c + AnimChannel::kRunning, 1);
    write_u8(rdram, c + AnimChannel::kSpeed, 10);
    write_u8(rdram, c + AnimChannel::kInterpolation, interpolation);
    gMatrixCopyMark.set(rdram, MatrixCopySlot::kFirst);
    ctx->set_u32(reg::v0, kBufferA);
    ctx->set_u32(reg::v1, kBufferB);
    ctx->set_u32(reg::t0, kBlock);
}

// Keys k - 1 .. k + 2 at t5, t6, t7, s0 and the spline state for t = 0.25.
void spline_keys(uint8_t* rdram, GuestCpuContext* ctx) {
    test::seed_angle_turn(rdram);
    const int regs[4] = {reg::t5, reg::t6, reg::t7, reg::s0};
    for (uint32_t i = 0; i < 4; ++i) {
        test::write_part_key(rdram, kDescriptor + 20 * i, turned(static_cast<int16_t>(0x800 * (i + 1)), 1));
        ctx->set_u32(regs[i], kDescriptor + 20 * i);
    }
    const float basis[16] = {-0.5f, 1, -0.5f, 0, 1.5f, -2.5f, 0, 1, -1.5f, 2, 0.5f, 0, 0.5f, -0.5f, 0, 0};
    for (uint32_t k = 0; k < 16; ++k) write_f32(rdram, gSplineBasis.at(k), basis[k]);
    write_f32(rdram, 0x803B37B8, 0.0625f);
    write_f32(rdram, 0x803B37BC, 0.015625f);
    ctx->set_f32(30, 0.25f);
}

void linear_triple(uint8_t* rdram, GuestCpuContext* ctx) {
    test::seed_angle_turn(rdram);
    const int regs[6] = {reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1};
    const int32_t values[6] = {256, 512, 256, 2, 3, 4};
    for (uint32_t i = 0; i < 6; ++i) ctx->set_s32(regs[i], values[i]);
    ctx->set_f32(30, 0.25f);
}

void linear_angles(uint8_t* rdram, GuestCpuContext* ctx) {
    test::seed_angle_turn(rdram);
    ctx->set_s32(reg::a0, 0x1000);
    ctx->set_s32(reg::a1, 0x3000);
    ctx->set_f32(30, 0.25f);
}

void transform_registers(uint8_t* rdram, GuestCpuContext* ctx) {
    running_channel(rdram, ctx, 1);
    spline_keys(rdram, ctx);
    test::write_fixed_identity(rdram, kMatrix);
    ctx->set_u32(reg::s1, PartAnimDescriptor::first_record(kDescriptor, 2));
    ctx->set_u32(reg::s3, PartAnimRecord::key(PartAnimDescriptor::first_record(kDescriptor, 2), 0));
    ctx->set_u32(reg::s2, kMatrix);
    write_u8(rdram, gSplineKeyIndex.at(0), 1);
    write_u8(rdram, gSplineKeyIndex.at(1), 0);
    write_u8(rdram, gSplineKeyIndex.at(2), 1);
    write_u8(rdram, gSplineKeyIndex.at(3), 0);
}

void blend_channels(uint8_t* rdram, GuestCpuContext* ctx) {
    running_channel(rdram, ctx, 0);
    test::write_part_descriptor(rdram, kSecond, {10, 10}, {{0x40, 0x100, {turned(0x800, 5), turned(0x900, 6)}}});
    const uint32_t c = AnimChannel::in_block(kBlock, 1);
    write_u32(rdram, c + AnimChannel::kDescriptor, kSecond);
    write_u8(rdram, c + AnimChannel::kInterpolation, 1);
    write_f32(rdram, c + AnimChannel::kTension, 0.5f);
    ctx->set_u32(reg::a0, kBlock);
    ctx->set_u32(reg::v0, 0);
    ctx->set_u32(reg::v1, 1);
}

// One cross-fading texture animation of vehicle type 5, bound and running.
void texture_animation(uint8_t* rdram, GuestCpuContext* ctx) {
    write_u32(rdram, TextureAnimDescriptor::kList, kDescriptor);
    write_u32(rdram, TextureAnimDescriptor::kList + 4, 0xFFFFFFFF);
    const uint8_t head[4] = {5, 3, 1, 1};
    for (uint32_t i = 0; i < 4; ++i) write_u8(rdram, kDescriptor + i, head[i]);
    const uint16_t halves[6] = {100, 100, 100, 10, 11, 12};
    for (uint32_t i = 0; i < 6; ++i) write_u16(rdram, kDescriptor + 4 + 2 * i, halves[i]);
    const uint32_t words[8] = {0xFD100000, 10, 0xFD100000, 10, 0xFA000000, 0, 0xDF000000, 0};
    for (uint32_t i = 0; i < 8; ++i) write_u32(rdram, kTextures + 4 * i, words[i]);
    write_u32(rdram, VehicleRecord::at(0) + VehicleRecord::kType, 5);
    write_u32(rdram, VehicleRecord::at(0) + VehicleRecord::kModelTables, kTextures);
    write_u32(rdram, VehicleRecord::at(0) + VehicleRecord::kCopyTables, kTextures);
    gVehicleRecordsEnd.set(rdram, VehicleRecord::at(1));
    const uint32_t c = AnimChannel::kKeyedTable;
    write_u32(rdram, c, kDescriptor);
    write_u32(rdram, c + AnimChannel::kSize, 0xFFFFFFFF);
    write_u8(rdram, c + AnimChannel::kRunning, 1);
    write_u8(rdram, c + AnimChannel::kSpeed, 10);
    write_s16(rdram, c + AnimChannel::kPassLimit, -1);
    write_u32(rdram, TextureBinding::kFirst, kDescriptor);
    write_u32(rdram, TextureBinding::kFirst + 4, 4);
    write_u32(rdram, TextureBinding::kFirst + 12, kDescriptor);
    write_u32(rdram, TextureBinding::kFirst + 16, 12);
    gTextureBindingEnd.set(rdram, TextureBinding::kFirst + 24);
    ctx->set_u32(reg::t0, c);
    ctx->set_u32(reg::t3, kDescriptor);
    ctx->set_u32(reg::t6, 11);
    ctx->set_u32(reg::s0, kTextures);
    ctx->set_u32(reg::s1, kTextures + 32);
    ctx->set_u32(reg::s2, 5);
}

void no_pivots(uint8_t*, uint32_t, uint32_t, uint32_t) {}

const RegisterContract kContracts[] = {
    // Keyframe interpolation.
    {"func_8029EDEC", 0x8029EDEC, gprs({reg::a3}), spline_keys, kFixedSineFloatChanges},
    {"func_8029EB58", 0x8029EB58, gprs({reg::a3}), spline_keys, kFixedSineFloatChanges},
    {"func_8029EA48", 0x8029EA48, gprs({reg::a3}), spline_keys, kFixedSineFloatChanges},
    {"func_8029E938", 0x8029E938, gprs({reg::a3}), spline_keys, kFixedSineFloatChanges},
    {"func_8029EC68", 0x8029EC68, gprs({reg::a3}), spline_keys, kFixedSineFloatChanges},
    {"func_8029F760", 0x8029F760, gprs({reg::a0}), linear_triple, kFixedSineFloatChanges},
    {"func_8029F608", 0x8029F608, gprs({reg::a0}), linear_angles, kFixedSineFloatChanges},
    {"func_8029F560", 0x8029F560, gprs({reg::a0}), linear_angles, kFixedSineFloatChanges},
    {"func_8029F4B8", 0x8029F4B8, gprs({reg::a0}), linear_angles, kFixedSineFloatChanges},
    {"func_8029F3D0", 0x8029F3D0, gprs({reg::a0}), linear_triple, kFixedSineFloatChanges},
    {"func_8029F6B0", 0x8029F6B0, gprs({reg::t4}), linear_angles},
    {"func_8029E878", 0x8029E878, Rs::fprs({10}), spline_keys},
    {"func_8029F110",
     0x8029F110,
     {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         running_channel(rdram, ctx, 1);
         ctx->set_u32(reg::t0, AnimChannel::in_block(kBlock, 0));
         ctx->set_u32(reg::fp, 1);
     }},
    {"func_8029F060",
     0x8029F060,
     {},
     [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_f32(30, 0.5f);
         ctx->set_u32(reg::t2, 0);
         ctx->set_u32(reg::t6, 5);
     }},
    {"func_8029E730", 0x8029E730, {}, transform_registers},
    {"func_8029EF80", 0x8029EF80, {}, transform_registers},

    // Part transforms and the copy queue.
    {"func_8029F85C", 0x8029F85C, gprs({reg::s0, reg::s1, reg::t0, reg::v1, reg::a0}) | Rs::fprs({0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u32(rdram, kHeader + 0x10, 0x40);
         write_u32(rdram, kHeader + 0x18, 0x100);
         write_u32(rdram, kHeader + 0x100, 0x88);
         write_u32(rdram, kHeader + 0x104, 8);
         ctx->set_u32(reg::t1, kHeader);
         ctx->set_u32(reg::t0, kBlock);
         ctx->set_u32(reg::v1, kBufferA);
         ctx->set_u32(reg::a0, kBufferB);
     }},
    {"func_8029E558",
     0x8029E558,
     {},
     [](uint8_t* rdram, GuestCpuContext* ctx) { running_channel(rdram, ctx, 1); },
     kPassChanges},
    {"func_8029E5AC",
     0x8029E5AC,
     {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         running_channel(rdram, ctx, 0);
         ctx->set_u32(reg::t0, AnimChannel::in_block(kBlock, 0));
     },
     kEvaluationChanges},
    {"func_8029DCD4",
     0x8029DCD4,
     {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         gMatrixCopyMark.set(rdram, MatrixCopySlot::kFirst);
         ctx->set_u32(reg::s2, kBufferA);
         ctx->set_u32(reg::t5, kBufferB);
     }},
    {"func_8029DD54",
     0x8029DD54,
     {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u32(rdram, MatrixCopySlot::at(0), kBufferA);
         write_u32(rdram, MatrixCopySlot::at(0) + 4, kBufferB);
         gMatrixCopyMark.set(rdram, MatrixCopySlot::kFirst);
         ctx->set_u32(reg::s2, kBufferB);
     }},
    {"func_8029DDC8",
     0x8029DDC8,
     {},
     [](uint8_t* rdram, GuestCpuContext*) {
         write_u32(rdram, MatrixCopySlot::at(0), kBufferA);
         write_u32(rdram, MatrixCopySlot::at(0) + 4, kBufferB);
         gMatrixCopyMark.set(rdram, MatrixCopySlot::kFirst);
     }},
    {"func_8029DE50",
     0x8029DE50,
     {},
     [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::s2, kBufferA);
         ctx->set_u32(reg::t5, kBufferB);
     }},

    // Pose blending.
    {"func_8029F9D4", 0x8029F9D4, {}, blend_channels, kBuilderChanges},
    {"func_8029FC74", 0x8029FC74, {}, blend_channels, kBuilderChanges},
    {"func_8029FFA0", 0x8029FFA0, gprs({reg::t1}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         blend_channels(rdram, ctx);
         ctx->set_u32(reg::t4, AnimChannel::in_block(kBlock, 1));
         ctx->set_u32(reg::t5, PartAnimDescriptor::first_record(kSecond, 2));
         ctx->set_u32(reg::t1, gPoseScratch.address + 12);
     },
     Rs::fpr_range(0, 19)},
    {"func_802A0118", 0x802A0118, gprs({reg::t1}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         blend_channels(rdram, ctx);
         ctx->set_u32(reg::t5, PartAnimRecord::key(PartAnimDescriptor::first_record(kSecond, 2), 0));
         ctx->set_f32(30, 0.5f);
         ctx->set_u32(reg::t1, gPoseScratch.address + 12);
     },
     Rs::fpr_range(0, 19)},
    {"func_8029FF2C", 0x8029FF2C, gprs({reg::t1}),
     [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(reg::t1, gPoseScratch.address + 32); }},

    // Texture animation.
    {"func_8029DEA0", 0x8029DEA0, Rs::fprs({0}), texture_animation},
    {"func_8029DF78", 0x8029DF78, {}, texture_animation},
    {"func_8029E0AC", 0x8029E0AC, {}, texture_animation, Rs::fpr_range(0, 19), {"func_802A1074"}},
    {"func_8029E21C", 0x8029E21C, {}, texture_animation, Rs::fpr_range(0, 19), {"func_802A1074"}},
    {"func_8029E4E4", 0x8029E4E4, gprs({reg::s1}), texture_animation},
    {"func_8029E47C", 0x8029E47C, gprs({reg::s1}), texture_animation, {}, {"func_802A1074"}},
};

class PartAnimationRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    PartAnimationRegisterContract() {
        test::code_segment::seed_sine_constants(rdram());
        set_vehicle_part_pivots_fake(no_pivots);
    }
    ~PartAnimationRegisterContract() override { set_vehicle_part_pivots_fake(nullptr); }
};

TEST_P(PartAnimationRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(PartAnimation, PartAnimationRegisterContract, ::testing::ValuesIn(kContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
