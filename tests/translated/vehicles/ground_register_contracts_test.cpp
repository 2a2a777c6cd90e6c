// The register contract of every ground, surface and support-list routine:
// one row per routine, with arguments that take it along its main path.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/register_contract.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::RegisterContract;
using test::WorldFixture;
using Rs = RegisterSet;

constexpr uint32_t kMotion = 0x80400000 + 768;
constexpr uint32_t kPosition = 0x80400500;
constexpr uint32_t kDeckBase = 0x80500000;
constexpr uint32_t kDeck = kDeckBase + 0x200;
constexpr uint32_t kBuildingType = 0x80510000;
constexpr int32_t kX = 160 * 32, kZ = 220 * 32;
constexpr int32_t kPointX[] = {kX + 360, kX - 360, kX + 360};
constexpr int32_t kPointZ[] = {kZ + 360, kZ + 360, kZ - 360};

constexpr uint32_t field(uint32_t offset) { return kMotion + offset; }

Rs gprs(std::initializer_list<int> numbers) { return Rs::gprs(numbers); }

const Rs kSineFloats = kFixedSineFloatChanges;
const Rs kInsideFloats = Rs::fprs({0, 2, 4, 6});
const Rs kPlaneFloats = Rs::fpr_range(0, 5);
const Rs kConversionFloats = Rs::fprs({0, 2});
// Everything the ground contact step may change.
const Rs kStepMayChange =
    gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2, reg::t3, reg::t5,
          reg::t6, reg::s3, reg::s4, reg::s5, reg::s6, reg::s7, reg::fp}) |
    Rs::fpr_range(0, 31);

// The first module's vehicle at (kX, kZ): offsets, heights 1000 on the
// ground, gravity, landing values; the registers of the contact routines.
void vehicle(uint8_t* rdram, GuestCpuContext* ctx) {
    const int16_t inner[] = {360, 360, -360, 360, 360, -360};
    const int16_t outer[] = {380, 380, -380, 380, 380, -380};
    for (uint32_t k = 0; k < 6; ++k) {
        write_s16(rdram, field(VehicleMotion::kInnerOffsets) + 2 * k, inner[k]);
        write_s16(rdram, field(VehicleMotion::kOuterOffsets) + 2 * k, outer[k]);
    }
    for (uint32_t k = 0; k < 9; ++k) write_s32(rdram, field(VehicleMotion::kHeightHistory) + 4 * k, 1000);
    fill_guest(rdram, gSupportList.address, 0xFF, SupportLink::kEntries * SupportLink::kSize);
    gGravity.set(rdram, -4.0f);
    gLandingThreshold.set(rdram, 40);
    gBounceDivisor.set(rdram, 3);
    gLandingSoundOn.set(rdram, 1);
    gLevelKind.set(rdram, 1);
    using namespace reg;
    ctx->set_u32(gp, kMotion);
    ctx->set_u32(v1, field(VehicleMotion::kInnerOffsets));
    ctx->set_u32(s4, field(VehicleMotion::kHeading));
    ctx->set_u32(s7, field(VehicleMotion::kHeightHistory));
    ctx->set_u32(a1, field(VehicleMotion::kFallSpeed));
    ctx->set_u32(a2, field(VehicleMotion::kFallFrame));
    ctx->set_u32(a3, field(VehicleMotion::kFallStartHeight));
    ctx->set_s32(t0, kX);
    ctx->set_s32(t1, kZ);
    ctx->set_u32(t8, 3);
    ctx->set_u32(v0, 0);
}

// Terrain at 990 + 10 i under point i and its outer point, a placed triangle
// at 1200 and a deck of type 6 at 1500 under point 0.
void world(uint8_t* rdram) {
    WorldFixture fixture(rdram);
    std::vector<test::SurfaceSpec> cell;
    for (uint32_t point = 0; point < 3; ++point) {
        cell.push_back(WorldFixture::flat_surface(static_cast<int16_t>(kPointX[point] / 32),
                                                  static_cast<int16_t>(kPointZ[point] / 32),
                                                  static_cast<int16_t>(31 + point), static_cast<uint8_t>(2 + point)));
    }
    fixture.set_terrain(0x100000, 0x100000, 1, 1, {cell});
    fixture.add_placed_flat(kPointX[0], kPointZ[0], 1200, 5);
    fixture.add_moving_flat(kPointX[0], kPointZ[0], 1500, 6);
    fixture.set_bounds(-1000, 1000, -1000, 1000);
    fixture.set_respawn_points({{3, 10, 20, 30}});
}

void grounded_vehicle(uint8_t* rdram, GuestCpuContext* ctx) {
    vehicle(rdram, ctx);
    world(rdram);
}

// A falling point 0, two frames from 3000 at -20: the ground lies below it.
void falling_vehicle(uint8_t* rdram, GuestCpuContext* ctx) {
    grounded_vehicle(rdram, ctx);
    write_s32(rdram, field(VehicleMotion::kFallSpeed), -20);
    write_s32(rdram, field(VehicleMotion::kFallFrame), 2);
    write_s32(rdram, field(VehicleMotion::kFallStartHeight), 3000);
    write_s32(rdram, field(VehicleMotion::kHeightHistory), 2980);
}

void probe_point(uint8_t* rdram, GuestCpuContext* ctx) {
    grounded_vehicle(rdram, ctx);
    ctx->set_s32(reg::t0, kPointX[0]);
    ctx->set_s32(reg::t1, kPointZ[0]);
    ctx->set_s32(reg::t2, 1100);
}

void register_triangle(GuestCpuContext* ctx) {
    using namespace reg;
    const int32_t values[] = {0, 100, 0, 640, 740, 0, 0, 36, 640};  // y = 100 + x / 6.4 - z / 6.4 + ...
    const int registers[] = {s1, s2, s3, s4, s5, s6, s7, t8, t9};
    for (int k = 0; k < 9; ++k) ctx->set_s32(registers[k], values[k]);
    ctx->set_s32(t0, 160);
    ctx->set_s32(t1, 160);
}

void deck(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t matrix = kDeckBase + 0x100;
    for (uint32_t k : {0u, 5u, 10u, 15u}) write_u16(rdram, matrix + 2 * k, 1);
    write_u16(rdram, matrix + 24, 10);
    write_u16(rdram, kDeck + DeckShape::kTriangleCount, 1);
    write_u16(rdram, kDeck + DeckShape::kMatrixCount, 1);
    write_u32(rdram, kDeck + DeckShape::kMatrixOffsets, 0x100);
    for (uint32_t k = 0; k < 9; ++k)
        write_s16(rdram, DeckShape::triangles(kDeck, 1) + 2 * k, static_cast<int16_t>(k + 1));
    gMovingSurfaceEnd.set(rdram, MovingSurface::kFirst);
    ctx->set_u32(reg::t3, 6);
    ctx->set_u32(reg::t4, kDeck);
    ctx->set_u32(reg::s4, kDeckBase);
}

// Owner 6's deck triangle: world (0, 0), (3200, 0), (0, 3200), model = world / 32.
void conversion_deck(uint8_t* rdram) {
    WorldFixture fixture(rdram);
    fixture.add_moving({0, 0, 0}, {3200, 0, 0}, {0, 0, 3200}, 6);
}

void conversion(uint8_t* rdram, GuestCpuContext* ctx, int32_t x, int32_t z) {
    conversion_deck(rdram);
    ctx->set_u32(reg::a3, 6);
    ctx->set_s32(reg::t0, x);
    ctx->set_s32(reg::t1, z);
}

void standard_conversion(uint8_t* rdram, GuestCpuContext* ctx, int32_t x, int32_t z) {
    conversion_deck(rdram);
    const uint32_t out = 0x80520000;
    set_guest_args(rdram, ctx, 6u, x, z, out, out + 4);
}

void building(uint8_t* rdram, GuestCpuContext* ctx) {
    write_u32(rdram, BuildingRecord::kFirst + BuildingRecord::kType, kBuildingType);
    gWord_803F7654.set(rdram, BuildingRecord::kFirst + BuildingRecord::kSize);
    write_u32(rdram, kBuildingType + BuildingType::kFootprint, 0x100);
    for (uint32_t k = 0; k < 4; ++k) write_s16(rdram, kBuildingType + 0x100 + 2 * k, k < 2 ? 0 : 100);
    write_u32(rdram, kBuildingType + BuildingType::kSurfacesStart, 0x200);
    write_u32(rdram, kBuildingType + BuildingType::kSurfacesEnd, 0x200 + SurfaceTriangle::kSize);
    const test::SurfaceSpec top = WorldFixture::flat_surface(10, 10, 10);
    for (uint32_t v = 0; v < 3; ++v) {
        write_s16(rdram, SurfaceTriangle::vertex(kBuildingType + 0x200, v), top.x[v]);
        write_s16(rdram, SurfaceTriangle::vertex(kBuildingType + 0x200, v) + 2, top.y[v]);
        write_s16(rdram, SurfaceTriangle::vertex(kBuildingType + 0x200, v) + 4, top.z[v]);
    }
    write_f64(rdram, 0x80305C50, 2000.0);
    set_guest_args(rdram, ctx, 320, 500, 320);
}

void placement(uint8_t* rdram, GuestCpuContext* ctx) {
    grounded_vehicle(rdram, ctx);
    using namespace reg;
    ctx->set_u32(s1, field(VehicleMotion::kHeightHistory));
    ctx->set_s32(t7, kX);
    ctx->set_s32(s0, kZ);
    ctx->set_s32(t2, 1000);
    ctx->set_u32(s2, kPosition + 4);
}

void step(uint8_t* rdram, GuestCpuContext* ctx) {
    grounded_vehicle(rdram, ctx);
    using namespace reg;
    ctx->set_u32(t7, kPosition);
    ctx->set_u32(s2, kPosition + 4);
    ctx->set_u32(s1, kPosition + 8);
    ctx->set_u32(s0, field(VehicleMotion::kContactState));
    ctx->set_u32(t3, field(VehicleMotion::kOuterOffsets));
    ctx->set_u32(t9, 720);
    ctx->set_u32(fp, 720);
}

const RegisterContract kContracts[] = {
    // Ground probe.
    {"func_802A9B1C", 0x802A9B1C, gprs({reg::t3}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         probe_point(rdram, ctx);
         ctx->set_s32(reg::t2, 900);
     }},
    {"func_802A9DC0", 0x802A9DC0, gprs({reg::t3, reg::fp, reg::t6}), probe_point},
    {"func_802A9F24", 0x802A9F24, gprs({reg::t3, reg::t6, reg::a2}), probe_point},
    {"func_802AA094", 0x802AA094, gprs({reg::a1, reg::t3, reg::fp}), probe_point},
    {"func_802A9CAC", 0x802A9CAC, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         gTerrainCellStart.set(rdram, 0x80490000);
         gTerrainCellEnd.set(rdram, 0x80490000 + 8 * SurfaceTriangle::kSize);
         gTerrainHit.set(rdram, 0x80490000 + 5 * SurfaceTriangle::kSize);
         ctx->set_u32(reg::v0, 2);
         ctx->set_u32(reg::t8, 3);
     }},
    {"func_802AA5E0", 0x802AA5E0, gprs({reg::v0}), [](uint8_t*, GuestCpuContext* ctx) { register_triangle(ctx); }},
    {"func_802AA460", 0x802AA460, gprs({reg::v0}) | kInsideFloats,
     [](uint8_t*, GuestCpuContext* ctx) { register_triangle(ctx); }},
    {"func_802AA2E4", 0x802AA2E4, gprs({reg::v0, reg::a3, reg::t4, reg::t5, reg::t6}) | kPlaneFloats,
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_f64(rdram, 0x80305C50, 2000.0);
         register_triangle(ctx);
     }},

    // Surfaces.
    {"func_802AABE4", 0x802AABE4, gprs({reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::s1, reg::s2}),
     deck},
    {"func_802AAD0C", 0x802AAD0C, gprs({reg::t3, reg::t4}) | kConversionFloats,
     [](uint8_t* rdram, GuestCpuContext* ctx) { conversion(rdram, ctx, 320, 640); }},
    {"func_802AAE54", 0x802AAE54, gprs({reg::t3, reg::t4}) | kConversionFloats,
     [](uint8_t* rdram, GuestCpuContext* ctx) { conversion(rdram, ctx, 10, 20); }},
    {"func_802AACD4", 0x802AACD4, gprs({reg::a3, reg::t0, reg::t1, reg::t3, reg::t4}) | kConversionFloats,
     [](uint8_t* rdram, GuestCpuContext* ctx) { standard_conversion(rdram, ctx, 320, 640); }},
    {"func_802AAE1C", 0x802AAE1C, gprs({reg::a3, reg::t0, reg::t1, reg::t3, reg::t4}) | kConversionFloats,
     [](uint8_t* rdram, GuestCpuContext* ctx) { standard_conversion(rdram, ctx, 10, 20); }},
    {"func_802AAF64", 0x802AAF64, gprs({reg::t3, reg::t4}) | kConversionFloats, [](uint8_t*, GuestCpuContext* ctx) {
         using namespace reg;
         const int registers[] = {s1, s3, s4, s6, s7, t9, t3, t4, t5, t6, t7, s0};
         const int32_t values[] = {0, 0, 3200, 0, 0, 3200, 0, 0, 100, 0, 0, 100};
         for (int k = 0; k < 12; ++k) ctx->set_s32(registers[k], values[k]);
         ctx->set_s32(t0, 320);
         ctx->set_s32(t1, 640);
     }},
    {"func_802ABEDC", 0x802ABEDC, gprs({reg::v0}), building},
    {"func_802AC0BC", 0x802AC0BC, gprs({reg::a1, reg::v1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         WorldFixture fixture(rdram);
         fixture.add_level_triangle(WorldFixture::flat_surface(10, 10, 10));
         ctx->set_s32(reg::t0, 320);
         ctx->set_s32(reg::t1, 320);
         ctx->set_s32(reg::t2, 400);
     }},
    {"func_802AC4C4", 0x802AC4C4, gprs({reg::v0}) | kInsideFloats, [](uint8_t* rdram, GuestCpuContext* ctx) {
         set_guest_args(rdram, ctx, 10, 10, 0, 0, 100, 0, 0, 100);
     }},

    // Contact points.
    {"func_802A94A4", 0x802A94A4, gprs({reg::t4, reg::t5, reg::t6}), vehicle, kSineFloats},
    {"func_802A93B0", 0x802A93B0, gprs({reg::t2, reg::t4, reg::t5, reg::s3, reg::at}) | Rs::fprs({0}),
     grounded_vehicle},
    {"func_802A95A4", 0x802A95A4, gprs({reg::s3, reg::s5, reg::s6, reg::at}) | Rs::fprs({0, 2}), falling_vehicle},
    {"func_802A9514", 0x802A9514, gprs({reg::s3, reg::at}),
     [](uint8_t*, GuestCpuContext* ctx) { ctx->set_s32(reg::s3, 1000); }},
    {"func_802A9540", 0x802A9540, gprs({reg::s3, reg::t3, reg::t7, reg::s0, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         ctx->set_u32(reg::v0, 1);
         ctx->set_s32(reg::s3, 1000);
         ctx->set_s32(reg::t2, 900);
     }},
    {"func_802A9710", 0x802A9710,
     gprs({reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::s0, reg::s3, reg::s5, reg::s6, reg::at}) |
         Rs::fprs({0, 2}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_s32(rdram, field(VehicleMotion::kFallSpeed), -100);
         write_s32(rdram, field(VehicleMotion::kFallFrame), 5);
         ctx->set_s32(reg::s6, -464);  // four frames at -100 with gravity -4
         ctx->set_s32(reg::t3, 800);
     },
     {}, {"func_80260650"}},

    // Support list.
    {"func_802A92C8", 0x802A92C8,
     gprs({reg::v0, reg::v1, reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::s5, reg::s6, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         grounded_vehicle(rdram, ctx);
         ctx->set_u32(reg::t3, field(VehicleMotion::kOuterOffsets));
     },
     kSineFloats},

    // Ground contact step.
    {"func_802A8768", 0x802A8768,
     gprs({reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2, reg::fp, reg::at}), step,
     kStepMayChange, {"func_802582C4"}},
    {"func_802A8CCC", 0x802A8CCC, gprs({reg::t0, reg::t1, reg::at}) | Rs::fprs({0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         step(rdram, ctx);
         ctx->set_s32(reg::t0, 1001 * 32);
     },
     {}, {"func_802AC6FC", "func_80277EDC"}},
    {"func_802A8B10", 0x802A8B10, gprs({reg::a1, reg::a3, reg::at}), [](uint8_t* rdram, GuestCpuContext*) {
         test::code_segment::seed_arctan_table(rdram);
         const int32_t heights[] = {1000, 1100, 900};
         for (uint32_t k = 0; k < 3; ++k) write_s32(rdram, gGroundHeights.at(k), heights[k]);
         gPitchSpan.set(rdram, 720);
         gRollSpan.set(rdram, 720);
     }},
    {"func_802A8FB4", 0x802A8FB4, gprs({reg::v0, reg::at}) | Rs::fprs({0, 2}),
     [](uint8_t* rdram, GuestCpuContext*) {
         gRiderUpdate.set(rdram, 1);
         gGravity.set(rdram, -4.0f);
     }},
    {"func_802A8FF4", 0x802A8FF4, gprs({reg::v0, reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_u8(rdram, field(VehicleMotion::kTopSurfaceClass), 103);
         gCurrentLevel.set(rdram, 12);
     }},
    {"func_802A90E4", 0x802A90E4, gprs({reg::at}), vehicle},
    {"func_802A9038", 0x802A9038, gprs({reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicle(rdram, ctx);
         write_s32(rdram, field(VehicleMotion::kFallFrame), 4);
     }},
    {"func_802A9164", 0x802A9164, gprs({reg::t0, reg::t1, reg::t2, reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         step(rdram, ctx);
         for (uint32_t k = 0; k < 3; ++k) write_u8(rdram, gContactClass.at(k), static_cast<uint8_t>(k + 1));
     }},

    // Placement.
    {"func_802A992C", 0x802A992C,
     gprs({reg::v0, reg::a1, reg::a2, reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::s3, reg::s5,
           reg::s6, reg::at}),
     placement, kSineFloats},
    {"func_802A9A60", 0x802A9A60,
     gprs({reg::v0, reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::s3, reg::s5, reg::s6,
           reg::at}),
     placement, kSineFloats},
};

class GroundRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    GroundRegisterContract() {
        test::code_segment::seed_sine_constants(rdram());
        test::code_segment::seed_arctan_table(rdram());
    }
};

TEST_P(GroundRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(GroundAndSurfaces, GroundRegisterContract, ::testing::ValuesIn(kContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
