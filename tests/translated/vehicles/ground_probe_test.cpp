#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/vehicle_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/vehicles/triangle_tests.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::SurfaceSpec;
using test::Vertex;
using test::WorldFixture;

constexpr int32_t kNoGround = 99999999;

// A terrain triangle in units of 32 whose plane rises 5 per position unit in
// x: at (200, 10) it is exactly 1000 high.
SurfaceSpec terrain_slope(uint8_t surface_class) {
    SurfaceSpec t;
    const int16_t xs[] = {0, 8, 0}, ys[] = {0, 40, 0}, zs[] = {0, 0, 8};
    for (int v = 0; v < 3; ++v) {
        t.x[v] = xs[v];
        t.y[v] = ys[v];
        t.z[v] = zs[v];
    }
    t.surface_class = surface_class;
    return t;
}

class GroundProbeTest : public test::VehicleTest {
protected:
    static constexpr int32_t kX = 200, kZ = 10;

    WorldFixture world{rdram()};

    // Four cells of 1024 x 1024 with `cell0` in cell 0 and `cell2` in cell 2 (row 1, column 0).
    void terrain(std::vector<SurfaceSpec> cell0, std::vector<SurfaceSpec> cell2 = {}) {
        world.set_terrain(1024, 1024, 2, 2, {cell0, {}, cell2, {}});
    }

    int32_t probe(uint32_t index, int32_t x, int32_t z, int32_t current, uint32_t type = 1) {
        ctx()->set_u32(reg::v0, index);
        ctx()->set_s32(reg::t0, x);
        ctx()->set_s32(reg::t1, z);
        ctx()->set_s32(reg::t2, current);
        ctx()->set_u32(reg::t8, type);
        func_802A9B1C(rdram(), ctx());
        EXPECT_EQ(read_s32(rdram(), gGroundHeights.at(index)), ctx()->s32(reg::t3));
        return ctx()->s32(reg::t3);
    }

    uint8_t support(uint32_t index) { return read_u8(rdram(), gContactSupport.at(index)); }
    uint8_t surface_class(uint32_t index) { return read_u8(rdram(), gContactClass.at(index)); }
    uint8_t placed_flag() { return read_u8(rdram(), field(VehicleMotion::kPlacedSurface)); }
};

TEST_F(GroundProbeTest, NothingUnderThePointKeepsItsHeight) {
    terrain({});
    write_u8(rdram(), gContactClass.at(1), 9);
    write_u8(rdram(), gContactSupport.at(1), 9);
    EXPECT_EQ(probe(1, kX, kZ, 777), 777);
    EXPECT_EQ(surface_class(1), 1);
    EXPECT_EQ(support(1), 0);
    EXPECT_EQ(placed_flag(), 0);
}

TEST_F(GroundProbeTest, TerrainWinsTiesAndThePlacedListWinsWhenNearer) {
    struct Case {
        std::string what;
        int32_t placed;
        int32_t expected;
        uint8_t surface_class;
        uint8_t placed_flag;
    };
    const Case cases[] = {
        {"both 120 from the reference 1120", 1240, 1000, 3, 0},
        {"placed 80 away", 1200, 1200, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = WorldFixture(rdram());
        terrain({terrain_slope(3)});
        world.add_placed_flat(kX, kZ, c.placed, 5);
        write_u8(rdram(), field(VehicleMotion::kPlacedSurface), 0);
        EXPECT_EQ(probe(0, kX, kZ, 1000), c.expected);
        EXPECT_EQ(surface_class(0), c.surface_class);
        EXPECT_EQ(support(0), 0);
        EXPECT_EQ(placed_flag(), c.placed_flag);
    }
}

TEST_F(GroundProbeTest, MovingSurfacesTieToThePlacedListAndCarryTheirOwner) {
    struct Case {
        std::string what;
        int32_t moving;
        uint16_t owner;
        uint32_t type;
        int32_t expected;
        uint8_t surface_class, support;
    };
    const Case cases[] = {
        {"tie: placed", 1040, 6, 1, 1200, 5, 0},
        {"moving nearer", 1100, 6, 1, 1100, 1, 6},
        {"own deck skipped", 1120, 6, 6, 1200, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = WorldFixture(rdram());
        terrain({});
        world.add_placed_flat(kX, kZ, 1200, 5);
        world.add_moving_flat(kX, kZ, c.moving, c.owner);
        EXPECT_EQ(probe(2, kX, kZ, 1000, c.type), c.expected);
        EXPECT_EQ(surface_class(2), c.surface_class);
        EXPECT_EQ(support(2), c.support);
    }
}

TEST_F(GroundProbeTest, AFinalMarkEndsTheCellWalkWhenItBecomesTheBest) {
    // Reference 1120: the marked triangle at 960 is met first; the exact one at 1120 follows.
    terrain({WorldFixture::flat_surface(6, 0, 30, 7, 1), WorldFixture::flat_surface(6, 0, 35, 8)});
    EXPECT_EQ(probe(0, kX, kZ, 1000), 960);
    EXPECT_EQ(surface_class(0), 7);
    EXPECT_EQ(gTerrainHit.get(rdram()), world.terrain_record(0, 0));

    terrain({WorldFixture::flat_surface(6, 0, 30, 7, 0), WorldFixture::flat_surface(6, 0, 35, 8)});
    EXPECT_EQ(probe(0, kX, kZ, 1000), 1120);
    EXPECT_EQ(surface_class(0), 8);
}

TEST_F(GroundProbeTest, TheChosenTerrainRecordMovesToThePointsSlotInCellsOfSevenOrMore) {
    struct Case {
        std::string what;
        uint32_t records, hit_slot, index, type;
        uint32_t expected_slot;  // where the hit ends up; its old place takes the record from there
    };
    const Case cases[] = {
        {"six records keep their order", 6, 5, 2, 1, 5},
        {"point 2's hit at slot 5 goes to slot 2", 7, 5, 2, 1, 2},
        {"already in place", 7, 1, 1, 1, 1},
        {"an object's point 2 goes to slot 5", 8, 1, 2, 255, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SurfaceSpec> cell;
        for (uint32_t slot = 0; slot < c.records; ++slot) {
            const int16_t height = slot == c.hit_slot ? 35 : 2;  // 1120 is the reference
            cell.push_back(WorldFixture::flat_surface(6, 0, height, static_cast<uint8_t>(10 + slot)));
        }
        terrain(cell);
        EXPECT_EQ(probe(c.index, kX, kZ, 1000, c.type), 1120);
        EXPECT_EQ(surface_class(c.index), 10 + c.hit_slot);
        std::vector<uint8_t> classes;
        for (uint32_t slot = 0; slot < c.records; ++slot) {
            classes.push_back(read_u8(rdram(), world.terrain_record(0, slot) + SurfaceTriangle::kClass));
        }
        std::vector<uint8_t> expected;
        for (uint32_t slot = 0; slot < c.records; ++slot) expected.push_back(static_cast<uint8_t>(10 + slot));
        std::swap(expected[c.hit_slot], expected[c.expected_slot]);
        EXPECT_EQ(classes, expected);
    }
}

TEST_F(GroundProbeTest, APointOffTheGridFindsNoTerrain) {
    // Cell 2 (row 1, column 0) is where the point in column 2 of row 0 would
    // land without the range check; a triangle there covers every such point.
    SurfaceSpec wide = WorldFixture::flat_surface(0, 0, 35, 4);
    wide.x[0] = -200, wide.z[0] = -200, wide.x[1] = 400, wide.z[1] = -200, wide.x[2] = -200, wide.z[2] = 400;
    terrain({}, {wide});
    const struct { int32_t x, z; } points[] = {{2048 + 200, 10}, {-1100, 10}, {200, -1100}, {200, 2048 + 10}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.z));
        EXPECT_EQ(probe(0, p.x, p.z, 1000), 1000);
        EXPECT_EQ(surface_class(0), 1);
    }
}

TEST_F(GroundProbeTest, AHeightBelowZeroIsReportedAsZero) {
    terrain({});
    world.add_placed_flat(kX, kZ, -50, 2);
    EXPECT_EQ(probe(0, kX, kZ, -100), 0);
    EXPECT_EQ(surface_class(0), 2);
}

TEST_F(GroundProbeTest, TheSetSearchesReportTheirOwnSets) {
    terrain({terrain_slope(3)});
    world.add_placed_flat(kX, kZ, 1200, 5);
    world.add_moving_flat(kX, kZ, 1100, 6);
    ctx()->set_s32(reg::t0, kX);
    ctx()->set_s32(reg::t1, kZ);
    ctx()->set_s32(reg::t2, 1120);
    ctx()->set_u32(reg::fp, 77);
    ctx()->set_u32(reg::t8, 1);

    func_802A9DC0(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::t3), 1200);
    EXPECT_EQ(ctx()->u32(reg::fp), 5u);
    EXPECT_EQ(ctx()->u32(reg::t6), 80u);
    func_802A9F24(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::t3), 1100);
    EXPECT_EQ(ctx()->u32(reg::t6), 6u);
    EXPECT_EQ(ctx()->u32(reg::a2), 1u);
    func_802AA094(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), 1u);
    EXPECT_EQ(ctx()->s32(reg::t3), 1000);
    EXPECT_EQ(ctx()->u32(reg::fp), 3u);

    // Nothing under the point: 99999999, owner 0, the class registers untouched.
    ctx()->set_s32(reg::t0, 900);
    ctx()->set_u32(reg::fp, 77);
    func_802A9DC0(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::t3), kNoGround);
    EXPECT_EQ(ctx()->u32(reg::fp), 77u);
    func_802A9F24(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::t3), kNoGround);
    EXPECT_EQ(ctx()->u32(reg::t6), 0u);
    ctx()->set_s32(reg::t3, 1234);
    func_802AA094(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), 0u);
    EXPECT_EQ(ctx()->s32(reg::t3), 1234);
    EXPECT_EQ(ctx()->u32(reg::fp), 77u);
}

// The triangle tests through their registers: the triangle in s1..t9.
class TriangleTestsTest : public test::GuestTest {
protected:
    WorldFixture world{rdram()};

    void triangle(Vertex a, Vertex b, Vertex c) {
        using namespace reg;
        const Vertex vertices[] = {a, b, c};
        const int registers[3][3] = {{s1, s2, s3}, {s4, s5, s6}, {s7, t8, t9}};
        for (int v = 0; v < 3; ++v) {
            ctx()->set_s32(registers[v][0], vertices[v].x);
            ctx()->set_s32(registers[v][1], vertices[v].y);
            ctx()->set_s32(registers[v][2], vertices[v].z);
        }
    }

    uint32_t run(GuestFunction* test, int32_t x, int32_t z) {
        ctx()->set_s32(reg::t0, x);
        ctx()->set_s32(reg::t1, z);
        test(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
};

TEST_F(TriangleTestsTest, PlaneHeightWithScale2000IsTheRoundedHeightAboveMinus1000) {
    struct Case {
        std::string what;
        Vertex a, b, c;
        int32_t x, z;
        int32_t expected;
    };
    const Case cases[] = {
        {"flat at 500", {0, 500, 0}, {100, 500, 0}, {0, 500, 100}, 30, 30, 500},
        {"y = x / 3 at 100", {0, 0, 0}, {300, 100, 0}, {0, 0, 300}, 100, 20, 33},
        {"a half rounds to even (2.5)", {0, 0, 0}, {100, 50, 0}, {0, 0, 100}, 5, 1, 2},
        {"a half rounds to even (3.5)", {0, 0, 0}, {100, 50, 0}, {0, 0, 100}, 7, 1, 4},
        {"tilted both ways", {0, 100, 0}, {64, 164, 0}, {0, 36, 64}, 16, 16, 100},
        {"negative, above -1000", {0, -600, 0}, {100, -600, 0}, {0, -600, 100}, 10, 10, -600},
        {"below -1000 it mirrors", {0, -1500, 0}, {100, -1500, 0}, {0, -1500, 100}, 10, 10, -500},
        {"vertical plane", {0, 0, 0}, {100, 50, 0}, {200, 0, 0}, 50, 0, -9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        triangle(c.a, c.b, c.c);
        EXPECT_EQ(static_cast<int32_t>(run(func_802AA2E4, c.x, c.z)), c.expected);
    }
    // K is read from the code segment: with 1000 the flat 500 becomes (1500 / 2) - 1000.
    write_f64(rdram(), vehicles::kPlaneHeightScale, 1000.0);
    triangle({0, 500, 0}, {100, 500, 0}, {0, 500, 100});
    EXPECT_EQ(static_cast<int32_t>(run(func_802AA2E4, 30, 30)), -250);
}

TEST_F(TriangleTestsTest, BoundsAndInsideTestsIncludeTheEdges) {
    struct Case {
        std::string what;
        int32_t x, z;
        uint32_t bounds, inside;
    };
    // The triangle (0, 0), (100, 0), (0, 100).
    const Case cases[] = {
        {"inside", 10, 10, 1, 1},
        {"on the hypotenuse", 50, 50, 1, 1},
        {"on a vertex", 100, 0, 1, 1},
        {"on the x axis edge", 40, 0, 1, 1},
        {"within the bounds, outside", 60, 60, 1, 0},
        {"outside the bounds", 101, 0, 0, 0},
        {"below", 10, -1, 0, 0},
    };
    triangle({0, 0, 0}, {100, 0, 0}, {0, 0, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(func_802AA5E0, c.x, c.z), c.bounds);
        EXPECT_EQ(run(func_802AA460, c.x, c.z), c.inside);
    }
    // Three vertices on one line hold only the points on that line.
    triangle({0, 0, 0}, {50, 0, 50}, {100, 0, 100});
    EXPECT_EQ(run(func_802AA460, 30, 30), 1u);
    EXPECT_EQ(run(func_802AA460, 30, 31), 0u);
}

using GroundProbeDeathTest = GroundProbeTest;

TEST_F(GroundProbeDeathTest, ZeroCellSizesReachTheDivisionTrap) {
    terrain({});
    gTerrainCellWidth.set(rdram(), 0);
    EXPECT_EXIT(probe(0, kX, kZ, 1000), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x802AA094));
    gTerrainCellWidth.set(rdram(), 1024);
    gTerrainCellDepth.set(rdram(), 0);
    EXPECT_EXIT(probe(0, kX, kZ, 1000), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x802AA094));
}

}  // namespace
}  // namespace qv
