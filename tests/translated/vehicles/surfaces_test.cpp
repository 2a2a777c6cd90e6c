#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::SurfaceSpec;
using test::WorldFixture;

constexpr uint32_t kDeckBase = 0x80500000;  // s4: the deck shape's matrix offsets are relative to it
constexpr uint32_t kDeck = kDeckBase + 0x200;
constexpr uint32_t kMatrixOffset = 0x100;

class SurfacesTest : public test::GuestTest {
protected:
    WorldFixture world{rdram()};

    // The deck's one matrix (display-list layout): identity, moved by tx whole world units in x.
    void deck_matrix(int16_t tx) {
        const uint32_t matrix = kDeckBase + kMatrixOffset;
        for (uint32_t k = 0; k < 32; ++k) write_u16(rdram(), matrix + 2 * k, 0);
        for (uint32_t k : {0u, 5u, 10u, 15u}) write_u16(rdram(), matrix + 2 * k, 1);
        write_s16(rdram(), matrix + 2 * 12, tx);
    }

    // A deck of `count` triangles, triangle j with its vertices at x = 10 j + 1, 2, 3.
    void deck(uint16_t count) {
        write_u16(rdram(), kDeck + DeckShape::kTriangleCount, count);
        write_u16(rdram(), kDeck + DeckShape::kMatrixCount, 1);
        write_u32(rdram(), kDeck + DeckShape::kMatrixOffsets, kMatrixOffset);
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t triangle = DeckShape::triangles(kDeck, 1) + DeckShape::kTriangleSize * j;
            for (uint32_t v = 0; v < 3; ++v) {
                write_s16(rdram(), triangle + 6 * v, static_cast<int16_t>(10 * j + v + 1));
                write_s16(rdram(), triangle + 6 * v + 2, 5);
                write_s16(rdram(), triangle + 6 * v + 4, static_cast<int16_t>(v));
            }
        }
    }

    void refresh(uint16_t owner) {
        ctx()->set_u32(reg::t3, owner);
        ctx()->set_u32(reg::t4, kDeck);
        ctx()->set_u32(reg::s4, kDeckBase);
        func_802AABE4(rdram(), ctx());
    }

    uint32_t record(uint32_t n) { return MovingSurface::kFirst + MovingSurface::kSize * n; }
    int32_t world_x(uint32_t n, uint32_t v) { return read_s32(rdram(), MovingSurface::world(record(n), v)); }
    uint16_t owner_of(uint32_t n) { return read_u16(rdram(), record(n) + MovingSurface::kOwner); }

    // A deck triangle of owner 6: world (0, 0), (3200, 0), (0, 3200); model = world / 32.
    void conversion_deck() { world.add_moving({0, 0, 0}, {3200, 0, 0}, {0, 0, 3200}, 6); }

    std::pair<int32_t, int32_t> convert(GuestFunction* routine, int32_t x, int32_t z) {
        ctx()->set_u32(reg::a3, 6);
        ctx()->set_s32(reg::t0, x);
        ctx()->set_s32(reg::t1, z);
        ctx()->set_s32(reg::t3, -1);
        ctx()->set_s32(reg::t4, -2);
        routine(rdram(), ctx());
        return {ctx()->s32(reg::t3), ctx()->s32(reg::t4)};
    }
};

TEST_F(SurfacesTest, ADeckKeepsItsRecordsInOrderAndAShorterFrameLeavesTheRest) {
    deck_matrix(10);
    deck(3);
    refresh(6);
    ASSERT_EQ(gMovingSurfaceEnd.get(rdram()), record(3));
    for (uint32_t n = 0; n < 3; ++n) {
        EXPECT_EQ(owner_of(n), 6);
        // Model x 10 n + v + 1 whole units, moved by 10: (model + 10) x 32.
        for (uint32_t v = 0; v < 3; ++v) EXPECT_EQ(world_x(n, v), static_cast<int32_t>(10 * n + v + 11) * 32);
        EXPECT_EQ(read_s16(rdram(), MovingSurface::model(record(n), 2)), static_cast<int16_t>(10 * n + 3));
        EXPECT_EQ(read_s32(rdram(), MovingSurface::world(record(n), 1) + 4), 5 * 32);
    }
    // Another carrier appends behind; the first moves on with two triangles.
    deck(1);
    refresh(7);
    deck_matrix(20);
    deck(2);
    refresh(6);
    EXPECT_EQ(gMovingSurfaceEnd.get(rdram()), record(4));
    EXPECT_EQ(world_x(0, 0), (1 + 20) * 32);
    EXPECT_EQ(world_x(1, 0), (11 + 20) * 32);
    EXPECT_EQ(world_x(2, 0), (21 + 10) * 32) << "the third record keeps its last positions";
    EXPECT_EQ(owner_of(3), 7);
}

using SurfacesDeathTest = SurfacesTest;

TEST_F(SurfacesDeathTest, AHundredAndFirstDeckRecordStopsTheGame) {
    deck_matrix(0);
    deck(100);
    refresh(6);
    EXPECT_EQ(gMovingSurfaceEnd.get(rdram()), MovingSurface::kAreaEnd);
    refresh(6);  // the same hundred records again
    deck(101);
    EXPECT_EXIT(refresh(6), testing::ExitedWithCode(71), test::fatal_line("moving_surfaces_full", 6));
}

TEST_F(SurfacesTest, PointsConvertBetweenWorldAndModelThroughTheOwnersTriangle) {
    conversion_deck();
    world.add_moving({0, 0, 0}, {3200, 0, 0}, {0, 0, 3200}, 5);  // another owner's, never used
    struct Case {
        std::string what;
        bool to_model;
        int32_t x, z;
        int32_t expected_x, expected_z;
    };
    const Case cases[] = {
        {"world to model", true, 320, 640, 10, 20},
        {"model to world", false, 10, 20, 320, 640},
        {"on vertex 1", true, 3200, 0, 100, 0},
        {"on vertex 2, the other way", false, 0, 100, 0, 3200},
        {"on the line through vertex 0 along z", true, 0, 1000, 0, 31},
        {"on no triangle of the owner", true, 5000, 5000, -1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [x, z] = convert(c.to_model ? func_802AAD0C : func_802AAE54, c.x, c.z);
        EXPECT_EQ(x, c.expected_x);
        EXPECT_EQ(z, c.expected_z);
    }
}

TEST_F(SurfacesTest, TheStandardWrappersStoreWhatTheyFoundAndNothingElse) {
    conversion_deck();
    const uint32_t out = 0x80520000;
    ctx()->set_u32(reg::sp, kStackTop);
    auto model = [&](int32_t x, int32_t z) {
        write_s16(rdram(), out, 111);
        write_s16(rdram(), out + 2, 222);
        set_guest_args(rdram(), ctx(), 6u, x, z, out, out + 2);
        func_802AACD4(rdram(), ctx());
        return std::pair<int, int>{read_s16(rdram(), out), read_s16(rdram(), out + 2)};
    };
    EXPECT_EQ(model(320, 640), (std::pair<int, int>{10, 20}));
    EXPECT_EQ(model(5000, 5000), (std::pair<int, int>{111, 222}));

    write_s32(rdram(), out + 8, 333);
    write_s32(rdram(), out + 12, 444);
    set_guest_args(rdram(), ctx(), 6u, 10, 20, out + 8, out + 12);
    func_802AAE1C(rdram(), ctx());
    EXPECT_EQ(read_s32(rdram(), out + 8), 320);
    EXPECT_EQ(read_s32(rdram(), out + 12), 640);
}

TEST_F(SurfacesTest, InterpolationOverADegenerateTriangleGivesVertexZerosValues) {
    using namespace reg;
    const int vertices[] = {s1, s3, s4, s6, s7, t9};
    const int32_t collinear[] = {0, 0, 50, 50, 100, 100};
    for (int k = 0; k < 6; ++k) ctx()->set_s32(vertices[k], collinear[k]);
    const int values[] = {t3, t4, t5, t6, t7, s0};
    for (int k = 0; k < 6; ++k) ctx()->set_s32(values[k], 1000 * (k + 1));
    ctx()->set_s32(t0, 30);
    ctx()->set_s32(t1, 30);
    func_802AAF64(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(t3), 1000);
    EXPECT_EQ(ctx()->s32(t4), 2000);
}

class BuildingSurfaceTest : public SurfacesTest {
protected:
    static constexpr uint32_t kType = 0x80510000;

    // One building whose footprint is (0, 0)..(100, 100) in units of 32, with the surfaces given.
    void building(std::vector<SurfaceSpec> surfaces, std::vector<uint8_t> gone = {}) {
        const uint32_t record = BuildingRecord::kFirst;
        write_u32(rdram(), record + BuildingRecord::kType, kType);
        gWord_803F7654.set(rdram(), record + BuildingRecord::kSize);
        write_u32(rdram(), kType + BuildingType::kFootprint, 0x100);
        seed_halves(kType + 0x100, {0, 0, 100, 100});
        write_u32(rdram(), kType + BuildingType::kSurfacesStart, 0x200);
        write_u32(rdram(), kType + BuildingType::kSurfacesEnd, 0x200 + SurfaceTriangle::kSize * surfaces.size());
        for (uint32_t k = 0; k < surfaces.size(); ++k) {
            const uint32_t address = kType + 0x200 + SurfaceTriangle::kSize * k;
            for (uint32_t v = 0; v < 3; ++v) {
                write_s16(rdram(), SurfaceTriangle::vertex(address, v), surfaces[k].x[v]);
                write_s16(rdram(), SurfaceTriangle::vertex(address, v) + 2, surfaces[k].y[v]);
                write_s16(rdram(), SurfaceTriangle::vertex(address, v) + 4, surfaces[k].z[v]);
            }
            write_u8(rdram(), address + SurfaceTriangle::kGone, k < gone.size() ? gone[k] : 0);
        }
    }

    uint32_t height(int32_t x, int32_t reference, int32_t z) {
        set_guest_args(rdram(), ctx(), x, reference, z);
        func_802ABEDC(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
};

TEST_F(BuildingSurfaceTest, OnlySurfacesAtOrBelowTheReferenceCount) {
    building({WorldFixture::flat_surface(10, 10, 10), WorldFixture::flat_surface(10, 10, 20)});
    struct Case {
        std::string what;
        int32_t reference;
        uint32_t found;
        int32_t expected;
    };
    const Case cases[] = {
        {"between the two", 500, 1, 320},
        {"above both: the higher", 700, 1, 640},
        {"exactly on the top", 640, 1, 640},
        {"below both", 100, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gBuildingSurfaceHeight.set(rdram(), -5);
        EXPECT_EQ(height(320, c.reference, 320), c.found);
        EXPECT_EQ(gBuildingSurfaceHeight.get(rdram()), c.expected);
    }
    // Outside the footprint, and a gone surface.
    gBuildingSurfaceHeight.set(rdram(), -5);
    EXPECT_EQ(height(3300, 700, 320), 0u);
    building({WorldFixture::flat_surface(10, 10, 10), WorldFixture::flat_surface(10, 10, 20)}, {0, 1});
    EXPECT_EQ(height(320, 700, 320), 1u);
    EXPECT_EQ(gBuildingSurfaceHeight.get(rdram()), 320);
}

TEST_F(SurfacesTest, TheLevelSurfaceNearestTheReferenceWinsAboveOrBelow) {
    auto query = [&](int32_t reference) {
        ctx()->set_s32(reg::t0, 320);
        ctx()->set_s32(reg::t1, 320);
        ctx()->set_s32(reg::t2, reference);
        func_802AC0BC(rdram(), ctx());
        return ctx()->u32(reg::a1);
    };
    gLevelSurfaceHeight.set(rdram(), -5);
    EXPECT_EQ(query(500), 0u);
    EXPECT_EQ(gLevelSurfaceHeight.get(rdram()), -5);
    EXPECT_EQ(ctx()->u32(reg::v1), 99999999u);

    world.add_level_triangle(WorldFixture::flat_surface(10, 10, 10));
    world.add_level_triangle(WorldFixture::flat_surface(10, 10, 20));
    EXPECT_EQ(query(600), 1u);
    EXPECT_EQ(gLevelSurfaceHeight.get(rdram()), 640);
    EXPECT_EQ(ctx()->u32(reg::v1), 40u);
    EXPECT_EQ(query(400), 1u);
    EXPECT_EQ(gLevelSurfaceHeight.get(rdram()), 320);
    EXPECT_EQ(query(480), 1u);
    EXPECT_EQ(gLevelSurfaceHeight.get(rdram()), 640) << "a tie goes to the later triangle";
}

TEST_F(SurfacesTest, ThePointInTriangleWrapperTakesStandardArguments) {
    auto inside = [&](int32_t x, int32_t z) {
        set_guest_args(rdram(), ctx(), x, z, 0, 0, 100, 0, 0, 100);
        func_802AC4C4(rdram(), ctx());
        return ctx()->u32(reg::v0);
    };
    EXPECT_EQ(inside(10, 10), 1u);
    EXPECT_EQ(inside(60, 60), 0u);
}

}  // namespace
}  // namespace qv
