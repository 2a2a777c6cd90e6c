// The register contract of every routine of the shared vehicle code: one row
// per routine, with arguments that take it along its main path.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/register_contract.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles_vehicle_register_contracts_test {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kBlock = 0x80400000;
constexpr uint32_t kMotion = kBlock + 768;
constexpr uint32_t kPosition = 0x80400500;
constexpr uint32_t kMatrixA = 0x80410000;
constexpr uint32_t kMatrixB = 0x80410100;
constexpr uint32_t kChain = 0x80420000;
constexpr uint32_t kBuffer = 0x80430000;

constexpr uint32_t field(uint32_t offset) { return kMotion + offset; }

Rs gprs(std::initializer_list<int> numbers) { return Rs::gprs(numbers); }

void seed_stick(uint8_t* rdram, int8_t x, int8_t y) {
    write_s8(rdram, InputState::kInstance + DrivingInput::kStickX, x);
    write_s8(rdram, InputState::kInstance + DrivingInput::kStickY, y);
}

// A record of the first module: bands, class 1, on the ground, heading 1000, speed 50.
void vehicle(uint8_t* rdram, GuestCpuContext* ctx) {
    const int16_t bands[] = {-180, 0, 5, 0, 60, 5, 60, 100, 4, 100, 180, 3, 180, 220, 2};
    for (uint32_t i = 0; i < 15; ++i) write_s16(rdram, field(VehicleMotion::kSpeedBands) + 2 * i, bands[i]);
    write_u8(rdram, field(VehicleMotion::kSurfaceClass), 1);
    write_u16(rdram, field(VehicleMotion::kHeading), 1000);
    write_s16(rdram, field(VehicleMotion::kSpeed), 50);
    for (uint32_t contact = 0; contact < 3; ++contact) {
        write_s32(rdram, field(VehicleMotion::height_history(contact)), 100 + 40 * static_cast<int32_t>(contact));
        write_s32(rdram, field(VehicleMotion::height_history(contact)) + 4, 60);
    }
    seed_stick(rdram, 40, 40);
    ctx->set_u32(reg::gp, kMotion);
}

void throttle_registers(uint8_t* rdram, GuestCpuContext* ctx) {
    vehicle(rdram, ctx);
    ctx->set_u32(reg::t6, field(VehicleMotion::kSpeed));
    ctx->set_u32(reg::s1, field(VehicleMotion::kSpeedBands));
    ctx->set_u32(reg::s2, 20);
    ctx->set_u32(reg::s0, field(VehicleMotion::kContactState));
    ctx->set_u32(reg::t7, 3);
}

void steering_registers(uint8_t* rdram, GuestCpuContext* ctx) {
    vehicle(rdram, ctx);
    ctx->set_u32(reg::s4, field(VehicleMotion::kHeading));
    ctx->set_u32(reg::s3, 200);
}

void matrix_with_translation(uint8_t* rdram, uint32_t address) {
    for (uint32_t k = 0; k < 16; ++k) write_s32(rdram, address + 4 * k, k % 5 == 0 ? 0x10000 : 0);
    write_s32(rdram, address + 48, 0x30000);
}

void chain(uint8_t* rdram, GuestCpuContext* ctx) {
    for (uint32_t k = 0; k < 32; ++k) write_u16(rdram, kChain + 0x40 + 2 * k, k % 5 == 0 && k < 16 ? 1 : 0);
    for (uint32_t k = 0; k < 32; ++k) write_u16(rdram, kChain + 0x80 + 2 * k, k % 5 == 0 && k < 16 ? 2 : 0);
    write_u16(rdram, kChain + 0x40 + 24, 5);  // translation x of the first: 5.0
    write_u32(rdram, kChain + 0x100, 0x40);
    write_u32(rdram, kChain + 0x104, 0x80);
    ctx->set_s32(reg::v0, 100);
    ctx->set_s32(reg::v1, 200);
    ctx->set_s32(reg::a0, 300);
    ctx->set_u32(reg::a1, 2);
    ctx->set_u32(reg::a2, kChain + 0x100);
    ctx->set_u32(reg::s4, kChain);
}

void plane_point(uint8_t*, GuestCpuContext* ctx) {
    ctx->set_s32(reg::a0, 1000);
    ctx->set_s32(reg::a1, 2000);
    ctx->set_s32(reg::a2, 3000);
    ctx->set_u32(reg::a3, 300);
}

void scratch_registers(uint8_t*, GuestCpuContext* ctx) {
    ctx->set_u32(reg::v0, kBlock);
    ctx->set_u32(reg::gp, kMotion);
    ctx->set_u32(reg::v1, kPosition);
    ctx->set_u32(reg::a0, kPosition + 4);
    ctx->set_u32(reg::a1, kPosition + 8);
}

void contact_arc(uint8_t* rdram, uint16_t a, uint16_t b) {
    write_u16(rdram, CollisionQuery::kInstance + CollisionQuery::kContactAngleA, a);
    write_u16(rdram, CollisionQuery::kInstance + CollisionQuery::kContactAngleB, b);
}

void object_matrix_angles(uint8_t* rdram) {
    gBodyPitch.set(rdram, 100);
    gBodyYaw.set(rdram, 200);
    gBodyRoll.set(rdram, 300);
}

void spawn_position(uint8_t* rdram, GuestCpuContext* ctx) {
    write_u32(rdram, 0x802C3FFC + 8, 0x802C5000);
    ctx->set_s32(reg::a0, 1);
    ctx->set_s32(reg::a1, 2);
    ctx->set_s32(reg::a2, 3);
    ctx->set_u32(reg::a3, 2);
    write_u32(rdram, ctx->u32(reg::sp) + 16, 0x99);
}

const Rs kThrottle = gprs({reg::t0, reg::t2, reg::t3, reg::t4, reg::t5, reg::at, reg::s1});
const Rs kSpawn = gprs({reg::a3, reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::t7});

const RegisterContract kContracts[] = {
    // Fixed-point matrices and angles.
    {"func_802AC8CC", 0x802AC8CC, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         matrix_with_translation(rdram, kMatrixA);
         ctx->set_u32(reg::s2, kMatrixA);
     }},
    {"func_802ACA60", 0x802ACA60, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t3, kMatrixA);
         ctx->set_u32(reg::t0, 1);
         ctx->set_u32(reg::t1, 2);
         ctx->set_u32(reg::t2, 3);
     }},
    {"func_802ACC68", 0x802ACC68, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t3, kMatrixA);
         ctx->set_u32(reg::t0, 0x20000);
         ctx->set_u32(reg::t1, 0x20000);
         ctx->set_u32(reg::t2, 0x20000);
     }},
    {"func_802ACBDC", 0x802ACBDC, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t3, kMatrixA);
         ctx->set_u32(reg::t0, 300);
     }, kFixedSineFloatChanges},
    {"func_802ACAC4", 0x802ACAC4, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t3, kMatrixA);
         ctx->set_u32(reg::t0, 300);
     }, kFixedSineFloatChanges},
    {"func_802ACB50", 0x802ACB50, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t3, kMatrixA);
         ctx->set_u32(reg::t0, 300);
     }, kFixedSineFloatChanges},
    {"func_802ACCCC", 0x802ACCCC, gprs({reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t3}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         matrix_with_translation(rdram, kMatrixA);
         matrix_with_translation(rdram, kMatrixB);
         ctx->set_u32(reg::s2, kMatrixA);
         ctx->set_u32(reg::a0, kMatrixB);
     }},
    {"func_802AA890", 0x802AA890, gprs({reg::v0, reg::v1, reg::a0, reg::a3, reg::s1, reg::s2}), chain},
    {"func_802ACDB8", 0x802ACDB8, gprs({reg::a0, reg::a3, reg::t0, reg::t1}), plane_point, kFixedSineFloatChanges},
    {"func_802ACE38", 0x802ACE38, gprs({reg::a1, reg::a3, reg::t0, reg::t1}), plane_point, kFixedSineFloatChanges},
    {"func_802ACEB8", 0x802ACEB8, gprs({reg::a0, reg::a1, reg::a3, reg::t0, reg::t1}), plane_point,
     kFixedSineFloatChanges},
    {"func_802ACF64", 0x802ACF64, gprs({reg::fp}),
     [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(reg::v1, 0x18040); }},
    {"func_802ACF3C", 0x802ACF3C, gprs({reg::v0, reg::v1}),
     [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(reg::a0, 0x18040); }},
    {"func_802AD7FC", 0x802AD7FC, gprs({reg::fp}),
     [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(reg::v1, 0x8010); }},
    {"func_802AD7D4", 0x802AD7D4, gprs({reg::v0, reg::v1}),
     [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(reg::a0, 0x8010); }},

    // Motion record.
    {"func_802A754C", 0x802A754C, Rs::fprs({0}), vehicle},
    {"func_802A75DC", 0x802A75DC, {}, scratch_registers},
    {"func_802A768C", 0x802A768C, gprs({reg::a2, reg::a3}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         scratch_registers(rdram, ctx);
         ctx->set_u32(reg::t0, 24);
         ctx->set_u32(reg::a2, kBuffer);
         ctx->set_u32(reg::a3, kBuffer + 0x100);
     }},
    {"func_802A7764", 0x802A7764, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::a0, kBuffer);
         ctx->set_u32(reg::a1, kBuffer + 0x100);
         ctx->set_u32(reg::a2, 64);
     }},
    {"func_802AA838", 0x802AA838, {}, [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t0, kBuffer);
         ctx->set_u32(reg::t1, kBuffer + 0x200);
         ctx->set_u32(reg::t2, 0x40);
     }},

    // Throttle, brake and speed bands.
    {"func_802A77D0", 0x802A77D0, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         seed_stick(rdram, 0, 0);
     }},
    {"func_802A785C", 0x802A785C, kThrottle, throttle_registers},
    {"func_802A7B3C", 0x802A7B3C, kThrottle, [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         write_u8(rdram, InputState::kInstance + DrivingInput::kL, 1);
     }},
    {"func_802A7A1C", 0x802A7A1C, gprs({reg::t4, reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         ctx->set_s32(reg::t2, -50);
     }},
    {"func_802A7AAC", 0x802A7AAC, gprs({reg::t4, reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         ctx->set_s32(reg::t2, 50);
     }},
    {"func_802A7C28", 0x802A7C28, gprs({reg::t4, reg::t5, reg::at, reg::s1}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         ctx->set_s32(reg::t2, 50);
     }},
    {"func_802A7CB0", 0x802A7CB0, gprs({reg::v0, reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         ctx->set_u32(reg::v1, 10);
     }},
    {"func_802A7D68", 0x802A7D68, gprs({reg::t2, reg::t3, reg::at}), throttle_registers},
    {"func_802A83B8", 0x802A83B8, gprs({reg::t0, reg::t1, reg::t3, reg::at}) | Rs::fprs({10, 12}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         ctx->set_u32(reg::s7, field(VehicleMotion::kHeightHistory));
         ctx->set_u32(reg::t8, field(VehicleMotion::kClimbRatio));
     }},
    {"func_802A843C", 0x802A843C, gprs({reg::t0, reg::t1, reg::t2, reg::t8, reg::at}) | Rs::fprs({0, 2}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         ctx->set_u32(reg::t8, 1);
         ctx->set_u32(reg::s7, field(VehicleMotion::kHeightHistory));
         ctx->set_u32(reg::t7, 1);
         ctx->set_f32(2, 720.0f);
     }},
    {"func_802A8590", 0x802A8590, gprs({reg::t0, reg::t1, reg::t2, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         ctx->set_u32(reg::s7, field(VehicleMotion::kHeightHistory));
     }},

    // Steering, heading follow and advance.
    {"func_802A7834", 0x802A7834, kThrottle | gprs({reg::s3, reg::t0, reg::t2, reg::t4, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         throttle_registers(rdram, ctx);
         ctx->set_u32(reg::s4, field(VehicleMotion::kHeading));
         ctx->set_u32(reg::s3, 200);
     }},
    {"func_802A7E70", 0x802A7E70, gprs({reg::s3, reg::t0, reg::t2, reg::t4, reg::at}), steering_registers},
    {"func_802A7FD8", 0x802A7FD8, gprs({reg::t2, reg::t3, reg::t4, reg::t5, reg::t7, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         test::code_segment::seed_post_hit_rates(rdram, {});
         gUnpausedFrames.set(rdram, 1000);
         gSkidFrame.set(rdram, 6);
         write_s16(rdram, field(VehicleMotion::kSpeed), 100);
         ctx->set_u32(reg::t1, field(VehicleMotion::kFollowAngle));
         ctx->set_u32(reg::s4, field(VehicleMotion::kHeading));
         ctx->set_u32(reg::s5, field(VehicleMotion::kTravelDirection));
         ctx->set_u32(reg::s6, field(VehicleMotion::kSkidLatch));
         ctx->set_u32(reg::t6, field(VehicleMotion::kSpeed));
         ctx->set_u32(reg::t5, 18000);
         ctx->set_u32(reg::s7, 1);
     }, {}, {"func_80260650", "func_80260AB8"}},
    {"func_802A8314", 0x802A8314, gprs({reg::t5}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         test::code_segment::seed_post_hit_rates(rdram, {{3, 9000, 20}});
         gCurrentLevel.set(rdram, 3);
         gUnpausedFrames.set(rdram, 5);
         ctx->set_u32(reg::t5, 18000);
     }},
    {"func_802A860C", 0x802A860C,
     gprs({reg::t0, reg::t1, reg::t5, reg::v0, reg::v1, reg::s3, reg::fp, reg::at}) | Rs::fprs({10, 14, 16, 18}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_s32(rdram, kPosition, 5000);
         write_s32(rdram, kPosition + 8, 7000);
         ctx->set_u32(reg::t4, 1500);
         ctx->set_u32(reg::t6, field(VehicleMotion::kSpeed));
         ctx->set_f32(12, 0.5f);
         ctx->set_u32(reg::t7, kPosition);
         ctx->set_u32(reg::s1, kPosition + 8);
     }, kFixedSineFloatChanges},

    // Collision deflection.
    {"func_802A6F6C", 0x802A6F6C, gprs({reg::v0, reg::at}),
     [](uint8_t* rdram, GuestCpuContext*) { contact_arc(rdram, 1000, 3000); }},
    {"func_802A70D8", 0x802A70D8, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_u16(rdram, field(VehicleMotion::kTravelDirection), 3500);
         contact_arc(rdram, 1000, 3000);
     }},
    {"func_802A71DC", 0x802A71DC, gprs({reg::a0, reg::a1, reg::at}) | Rs::fprs({0, 2}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         contact_arc(rdram, 1000, 3000);
         ctx->set_u32(reg::a0, 3500);
         ctx->set_u32(reg::a1, 500);
         ctx->set_f32(0, 0.5f);
     }},
    {"func_802A746C", 0x802A746C, gprs({reg::v0, reg::v1, reg::a0, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_u16(rdram, field(VehicleMotion::kTravelDirection), 1500);
         ctx->set_s32(reg::a1, 100);
     }},
    {"func_802A6FE4", 0x802A6FE4, gprs({reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         gPlayFrames.set(rdram, 1);
         ctx->set_u32(reg::a1, 0);
     }},
    {"func_802A7070", 0x802A7070, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_u16(rdram, kPosition, 700);
         ctx->set_u32(reg::t7, kPosition);
     }},

    // Object matrix builder.
    {"func_802AA764", 0x802AA764,
     gprs({reg::t0, reg::t1, reg::t2, reg::t3, reg::a0, reg::a1, reg::a2, reg::a3, reg::s2}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         object_matrix_angles(rdram);
         ctx->set_u32(reg::s4, 10);
         ctx->set_u32(reg::s5, 20);
         ctx->set_u32(reg::s6, 30);
         ctx->set_u32(reg::s7, 0x10000);
         ctx->set_u32(reg::t8, kMatrixA);
     }, kFixedSineFloatChanges},
    {"func_802AA6D0", 0x802AA6D0,
     gprs({reg::t0, reg::t1, reg::t2, reg::t3, reg::a0, reg::a1, reg::a2, reg::a3, reg::t8}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t sp = ctx->u32(reg::sp);
         ctx->set_u32(reg::a0, 10);
         ctx->set_u32(reg::a1, 20);
         ctx->set_u32(reg::a2, 30);
         ctx->set_u32(reg::a3, 100);
         write_u32(rdram, sp + 16, 200);
         write_u32(rdram, sp + 20, 300);
         write_u32(rdram, sp + 24, 0x10000);
         write_u32(rdram, sp + 28, kMatrixA);
     }, kFixedSineFloatChanges},

    // Effect spawns and vehicle snapshots.
    {"func_802AC544", 0x802AC544, kSpawn, spawn_position, {}, {"func_802A6274"}},
    {"func_802AC61C", 0x802AC61C, kSpawn, spawn_position, {}, {"func_802A6274"}},
    {"func_802AC6FC", 0x802AC6FC, kSpawn, spawn_position, {}, {"func_802A6274"}},
    {"func_802AC7DC", 0x802AC7DC, gprs({reg::v0, reg::a0}), [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::a0, kBuffer + 2);
         ctx->set_u32(reg::a1, kMotion);
         ctx->set_u32(reg::a2, kPosition);
     }},
    {"func_802AC85C", 0x802AC85C, gprs({reg::a0}), [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::a0, kBuffer + 2);
         ctx->set_u32(reg::a1, kMotion);
         ctx->set_u32(reg::a2, kPosition);
     }},
};

class VehicleRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    VehicleRegisterContract() {
        test::code_segment::seed_sine_constants(rdram());
        test::code_segment::seed_arctan_table(rdram());
        test::code_segment::seed_arcsin_tables(rdram());
        test::code_segment::seed_skid_factor(rdram());
    }
};

TEST_P(VehicleRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(SharedVehicleCode, VehicleRegisterContract, ::testing::ValuesIn(kContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv::vehicles_vehicle_register_contracts_test