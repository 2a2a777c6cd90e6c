#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/building_type_builder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kType = 0x80600000;
constexpr uint32_t kFaces = 0x80620000;

using Triangle = std::array<std::array<int32_t, 3>, 3>;

// One of every section the translation moves.
test::BuildingTypeSpec translated_type() {
    test::BuildingTypeSpec spec;
    spec.heights = {100, -7};
    spec.footprint[0] = 10, spec.footprint[1] = 20, spec.footprint[2] = 30, spec.footprint[3] = 40;
    spec.surfaces = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 3, 1}};
    spec.corners[0] = {1, 1, 1};
    spec.corners[3] = {-5, 0, 5};
    spec.pivots = {{2, 4, 6}};
    spec.effect_templates = {std::vector<uint8_t>(56, 0)};
    spec.debris_templates = {std::vector<uint8_t>(56, 0)};
    return spec;
}

class GeometryTranslationTest : public test::GuestTest {
protected:
    GeometryTranslationTest() {
        layout = test::write_building_type(rdram(), kType, translated_type());
        building = test::add_building_record(rdram(), kType, 1);
        write_u32(rdram(), building + BuildingRecord::kFacesStart, kFaces);
        write_u32(rdram(), building + BuildingRecord::kFacesEnd, kFaces);
    }

    void add_face(const Triangle& t) {
        const uint32_t face = read_u32(rdram(), building + BuildingRecord::kFacesEnd);
        for (uint32_t v = 0; v < 3; ++v) {
            for (uint32_t k = 0; k < 3; ++k) write_s32(rdram(), StructureRecord::vertex(face, v) + 4 * k, t[v][k]);
        }
        write_u32(rdram(), building + BuildingRecord::kFacesEnd, face + StructureRecord::kSize);
    }

    void translate(int32_t dx, int32_t dy, int32_t dz) {
        ctx()->set_u32(reg::v0, building);
        ctx()->set_s32(reg::a2, dx);
        ctx()->set_s32(reg::a3, dy);
        ctx()->set_s32(reg::t0, dz);
        func_802BD99C(rdram(), ctx());
    }

    int16_t s16(uint32_t address) { return read_s16(rdram(), address); }
    int32_t s32(uint32_t address) { return read_s32(rdram(), address); }

    test::BuildingTypeLayout layout;
    uint32_t building = 0;
};

TEST_F(GeometryTranslationTest, EachUnitSystemTakesItsShareOfTheDelta) {
    struct Case {
        int32_t d;
        int16_t points;  // d >> 5
        int32_t fixed;   // d << 11
        int32_t eighth;  // d >> 2
    };
    const Case cases[] = {{1, 0, 2048, 0}, {4, 0, 8192, 1}, {31, 0, 31 * 2048, 7}, {32, 1, 65536, 8},
                          {-1, -1, -2048, -1}, {-32, -1, -65536, -8}, {-33, -2, -33 * 2048, -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.d);
        layout = test::write_building_type(rdram(), kType, translated_type());
        write_u32(rdram(), building + BuildingRecord::kFacesEnd, kFaces);
        add_face({{{800, 0, 0}, {0, 800, 0}, {0, 0, 800}}});
        translate(c.d, 2 * c.d, 3 * c.d);
        const int16_t p = c.points;
        auto units = [](int32_t d) { return static_cast<int16_t>(d >> 5); };
        EXPECT_EQ(s16(layout.heights), 100 + units(2 * c.d));
        EXPECT_EQ(s16(layout.heights + 2), -7 + units(2 * c.d));
        EXPECT_EQ(s16(layout.footprint), 10 + p);
        EXPECT_EQ(s16(layout.footprint + 2), 20 + units(3 * c.d));
        EXPECT_EQ(s16(layout.footprint + 4), 30 + p);
        EXPECT_EQ(s16(layout.surfaces), 1 + p);
        EXPECT_EQ(s16(layout.surfaces + 16), 9 + units(3 * c.d));
        EXPECT_EQ(read_u8(rdram(), layout.surfaces + 18), 3);
        EXPECT_EQ(read_u8(rdram(), layout.surfaces + 19), 1);
        EXPECT_EQ(s16(layout.corners), 1 + p);
        EXPECT_EQ(s16(layout.corners + 18), -5 + p);
        EXPECT_EQ(s16(layout.pivots), 2 + p);
        EXPECT_EQ(s16(layout.pivots + 4), 6 + units(3 * c.d));
        for (uint32_t t : {layout.effects, layout.debris}) {
            EXPECT_EQ(s32(t), c.fixed);
            EXPECT_EQ(s32(t + 4), 2 * c.fixed);
            EXPECT_EQ(s32(t + 8), 3 * c.fixed);
            EXPECT_EQ(s32(t + 0x28), 2 * c.fixed);
        }
        EXPECT_EQ(s32(StructureRecord::vertex(kFaces, 0)), 800 + c.eighth);
        EXPECT_EQ(s32(StructureRecord::vertex(kFaces, 2) + 8), 800 + ((3 * c.d) >> 2));
    }
}

TEST_F(GeometryTranslationTest, PlanesAreRebuiltFromTheMovedVertices) {
    struct Case {
        const char* name;
        Triangle t;
        int64_t a, b, c, d;
        uint8_t axis;
    };
    // a, b, c = (P1 - P3) x (P1 - P2) in the documented component order.
    const Case cases[] = {
        {"floor", {{{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}}, 0, -64, 0, 0, 1},
        {"slope", {{{8, 0, 0}, {0, 8, 0}, {0, 0, 8}}}, 64, 64, 64, -512, 0},
        {"flat in z", {{{8, 0, 0}, {0, 8, 0}, {0, 0, 0}}}, 0, 0, 64, 0, 0},
        {"tilted", {{{8, 0, 1}, {0, 8, 1}, {8, 8, 5}}}, 32, 32, -64, -192, 0},
        {"wall", {{{0, 0, 0}, {0, 8, 0}, {0, 0, 8}}}, 64, 0, 0, 0, 2},
        {"collinear", {{{0, 0, 0}, {8, 8, 8}, {16, 16, 16}}}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_u32(rdram(), building + BuildingRecord::kFacesEnd, kFaces);
        add_face(c.t);
        translate(0, 0, 0);  // a zero delta still rebuilds the plane
        EXPECT_EQ(read_s64(rdram(), kFaces + StructureRecord::kPlaneA), c.a);
        EXPECT_EQ(read_s64(rdram(), kFaces + StructureRecord::kPlaneB), c.b);
        EXPECT_EQ(read_s64(rdram(), kFaces + StructureRecord::kPlaneC), c.c);
        EXPECT_EQ(read_s64(rdram(), kFaces + StructureRecord::kPlaneD), c.d);
        const float squared = static_cast<float>(c.a * c.a + c.b * c.b + c.c * c.c);
        EXPECT_EQ(read_f32(rdram(), kFaces + StructureRecord::kNormalLengthSquared), squared);
        EXPECT_EQ(read_f32(rdram(), kFaces + StructureRecord::kNormalLength), std::sqrt(squared));
        EXPECT_EQ(read_u8(rdram(), kFaces + StructureRecord::kDominantAxis), c.axis);
    }
}

TEST_F(GeometryTranslationTest, AxisTiesGoToTheEarlierAxis) {
    // |a| = |b| > |c| gives axis 1, |a| = |b| = |c| axis 0.
    struct Case {
        Triangle t;
        uint8_t axis;
    };
    const Case cases[] = {
        {{{{0, 0, 0}, {8, -8, 0}, {0, 0, 8}}}, 1},  // a = -64, b = -64, c = 0
        {{{{8, 0, 0}, {0, 8, 0}, {0, 0, 8}}}, 0},
    };
    for (const Case& c : cases) {
        write_u32(rdram(), building + BuildingRecord::kFacesEnd, kFaces);
        add_face(c.t);
        translate(0, 0, 0);
        const int64_t a = read_s64(rdram(), kFaces + StructureRecord::kPlaneA);
        const int64_t b = read_s64(rdram(), kFaces + StructureRecord::kPlaneB);
        const int64_t cc = read_s64(rdram(), kFaces + StructureRecord::kPlaneC);
        EXPECT_EQ(std::llabs(a), std::llabs(b));
        EXPECT_GE(std::llabs(a), std::llabs(cc));
        EXPECT_EQ(read_u8(rdram(), kFaces + StructureRecord::kDominantAxis), c.axis);
    }
}

// It saves only ra: every other register it uses comes back changed.
TEST_F(GeometryTranslationTest, KeepsOnlyReturnAddressAndStack) {
    const RegisterSet changes =
        RegisterSet::gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2,
                           reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::t8, reg::t9, reg::s0, reg::s1, reg::s2,
                           reg::s3, reg::s4, reg::s5, reg::s6, reg::s7, reg::fp}) |
        RegisterSet::fprs({0, 2});
    add_face({{{800, 8, 16}, {0, 800, 0}, {0, 0, 800}}});
    const uint32_t b = building;
    const test::RegisterContract contract{"func_802BD99C", 0x802BD99C, changes,
                                          [b](uint8_t*, GuestCpuContext* c) {
                                              c->set_u32(reg::v0, b);
                                              c->set_s32(reg::a2, 100);
                                              c->set_s32(reg::a3, 200);
                                              c->set_s32(reg::t0, 300);
                                          }};
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), contract, kStackTop));
}

}  // namespace
}  // namespace qv
