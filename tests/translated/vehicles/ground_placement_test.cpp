#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/vehicle_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::WorldFixture;

// A vehicle at (kX, kZ) in position units, a multiple of 32 so that the
// terrain (in units of 32) can sit under each of its points.
constexpr int32_t kX = 160 * 32, kZ = 220 * 32;
constexpr int32_t kPointX[] = {kX + 360, kX - 360, kX + 360};
constexpr int32_t kPointZ[] = {kZ + 360, kZ + 360, kZ - 360};

class GroundPlacementTest : public test::VehicleTest {
protected:
    test::ExactSine sine;
    WorldFixture world{rdram()};

    GroundPlacementTest() {
        fill_guest(rdram(), gSupportList.address, 0xFF, SupportLink::kEntries * SupportLink::kSize);
        seed_halves(field(VehicleMotion::kInnerOffsets),
                    {360, 360, static_cast<uint16_t>(-360), 360, 360, static_cast<uint16_t>(-360)});
        for (uint32_t k = 0; k < 9; ++k) write_s32(rdram(), field(VehicleMotion::kHeightHistory) + 4 * k, -1);
    }

    // A terrain triangle under each point: heights in units of 32, and classes.
    void terrain(std::array<int16_t, 3> heights, std::array<uint8_t, 3> classes) {
        std::vector<test::SurfaceSpec> cell;
        for (uint32_t point = 0; point < 3; ++point) {
            cell.push_back(WorldFixture::flat_surface(static_cast<int16_t>(kPointX[point] / 32),
                                                      static_cast<int16_t>(kPointZ[point] / 32), heights[point],
                                                      classes[point]));
        }
        world.set_terrain(0x100000, 0x100000, 1, 1, {cell});
    }

    void place(GuestFunction* routine, uint32_t type = 3, int32_t reference = 1000) {
        using namespace reg;
        ctx()->set_u32(v1, field(VehicleMotion::kInnerOffsets));
        ctx()->set_u32(s4, field(VehicleMotion::kHeading));
        ctx()->set_u32(s1, field(VehicleMotion::kHeightHistory));
        ctx()->set_s32(t7, kX);
        ctx()->set_s32(s0, kZ);
        ctx()->set_s32(t2, reference);
        ctx()->set_u32(s2, kPosition + 4);
        ctx()->set_u32(t8, type);
        routine(rdram(), ctx());
    }

    std::array<int32_t, 3> history(uint32_t point) {
        std::array<int32_t, 3> words;
        for (uint32_t k = 0; k < 3; ++k) {
            words[k] = read_s32(rdram(), field(VehicleMotion::height_history(point)) + 4 * k);
        }
        return words;
    }
    uint8_t surface_class() { return read_u8(rdram(), field(VehicleMotion::kSurfaceClass)); }
    int32_t body_height() { return read_s32(rdram(), kPosition + 4); }
};

using Words = std::array<int32_t, 3>;

TEST_F(GroundPlacementTest, InitialPlacementTakesTheTerrainWithItsClassesUnmapped) {
    terrain({10, 12, 14}, {100, 1, 1});
    world.add_placed_flat(kPointX[0], kPointZ[0], 1000, 9);  // never consulted here
    place(func_802A992C);
    EXPECT_EQ(history(0), (Words{320, 320, 320}));
    EXPECT_EQ(history(1), (Words{384, 384, 384}));
    EXPECT_EQ(history(2), (Words{448, 448, 448}));
    EXPECT_EQ(body_height(), (384 + 448) / 2);
    EXPECT_EQ(surface_class(), 34);
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(0)), 0x03000000u);
    EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kContactState)), 0) << "the states stay as they were";
}

TEST_F(GroundPlacementTest, ADeckUnderAPointGivesItsHeightOwnerAndClass1) {
    terrain({10, 12, 14}, {4, 4, 4});
    world.add_moving_flat(kPointX[0], kPointZ[0], 900, 6);
    world.add_moving_flat(kPointX[1], kPointZ[1], 950, 6);
    ctx()->set_u32(reg::fp, 77);  // whatever the class register held before
    place(func_802A992C);
    EXPECT_EQ(history(0), (Words{900, 900, 900}));
    EXPECT_EQ(history(1), (Words{950, 950, 950}));
    EXPECT_EQ(history(2), (Words{448, 448, 448}));
    for (uint32_t point = 0; point < 3; ++point) {
        SCOPED_TRACE(point);
        EXPECT_EQ(read_u8(rdram(), gContactClass.at(point)), point < 2 ? 1 : 4);
        EXPECT_EQ(read_u8(rdram(), gContactSupport.at(point)), point < 2 ? 6 : 0);
    }
    EXPECT_EQ(surface_class(), 2);
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(0)), 0x03060600u);
    EXPECT_EQ(ctx()->u32(reg::fp), 77u) << "fp is kept";
}

TEST_F(GroundPlacementTest, OverEmptySpaceThePlacementKeepsNoGroundHeights) {
    world.set_terrain(0x100000, 0x100000, 1, 1, {{}});
    place(func_802A992C);
    for (uint32_t point = 0; point < 3; ++point) EXPECT_EQ(history(point), (Words{99999999, 99999999, 99999999}));
    EXPECT_EQ(body_height(), 99999999);
}

TEST_F(GroundPlacementTest, AParkedVehicleOnASlopeIsLevelAtTheMeanOfPoints1And2) {
    world.set_terrain(0x100000, 0x100000, 1, 1, {{}});
    const int32_t heights[] = {1000, 1100, 1300};
    for (uint32_t point = 0; point < 3; ++point)
        world.add_placed_flat(kPointX[point], kPointZ[point], heights[point], 3);
    gBodyPitch.set(rdram(), 55);
    gBodyRoll.set(rdram(), -55);
    place(func_802A9A60, 3, 1100);
    EXPECT_EQ(history(0), (Words{1000, 1000, 1000}));
    EXPECT_EQ(history(2), (Words{1300, 1300, 1300}));
    EXPECT_EQ(body_height(), 1200);
    EXPECT_EQ(gBodyPitch.get(rdram()), 0);
    EXPECT_EQ(gBodyRoll.get(rdram()), 0);
    EXPECT_EQ(surface_class(), 3);
    EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kPlacedSurface)), 1);
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(0)), 0xFFFFFFFFu) << "no registration";
}

}  // namespace
}  // namespace qv
