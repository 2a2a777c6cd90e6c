// The face and sphere tests of the collision code, through their guest
// registers: reaching a plane, the inside test, edge cuts, the vertex test
// and sphere overlap, and the degenerate face that is never touched.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/world_fixture.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::FaceSpec;

constexpr uint32_t kFace = 0x80600000;

class ContactGeometryTest : public test::CollisionTest {
protected:
    void sphere(int32_t x, int32_t y, int32_t z, int32_t r) {
        ctx()->set_s32(reg::t3, x);
        ctx()->set_s32(reg::t4, y);
        ctx()->set_s32(reg::t5, z);
        ctx()->set_s32(reg::t6, r);
        ctx()->set_u32(reg::s0, kFace);
    }
    int32_t query_word(uint32_t offset) { return read_s32(rdram(), CollisionQuery::field(offset)); }
};

// A wall at quarter x = 256 whose normal is -2^17 along x, so distances are exact.
FaceSpec exact_wall() { return test::wall_x(1024, 0, 1024, 512); }

// The triangle A = (0, 0, 0), B = (0, 0, 800), C = (0, 800, 0) in quarter units.
FaceSpec corner_face() { return FaceSpec{{0, 0, 0}, {0, 0, 100}, {0, 100, 0}}; }

TEST_F(ContactGeometryTest, APlaneIsReachedAtExactlyTheRadiusAndTheFootIsStored) {
    test::build_face(rdram(), kFace, exact_wall());
    struct Case {
        int32_t radius;
        bool reached;
    } cases[] = {{56, true}, {55, false}, {200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        write_s32(rdram(), CollisionQuery::field(CollisionQuery::kContactX), -1);
        sphere(200, 30, 40, c.radius);
        func_8029C160(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), c.reached ? 1u : 0u);
        if (!c.reached) {
            EXPECT_EQ(query_word(CollisionQuery::kContactX), -1);
            continue;
        }
        EXPECT_EQ(ctx()->s32(reg::v1), 256);
        EXPECT_EQ(ctx()->s32(reg::a0), 30);
        EXPECT_EQ(ctx()->s32(reg::a1), 40);
        EXPECT_EQ(query_word(CollisionQuery::kContactX), 256);
        EXPECT_EQ(query_word(CollisionQuery::kContactY), 30);
        EXPECT_EQ(query_word(CollisionQuery::kContactZ), 40);
    }
}

TEST_F(ContactGeometryTest, ProjectionDropsTheLargestNormalAxisTiesFavouringZThenY) {
    struct Case {
        FaceSpec face;
        uint8_t projection;
    } cases[] = {
        {FaceSpec{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 0},   // normal along z
        {FaceSpec{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, 1},   // along y
        {exact_wall(), 2},                                   // along x
        {FaceSpec{{0, 0, 0}, {10, 0, -10}, {0, 10, 0}}, 0},  // |nz| = |nx| > |ny|
    };
    for (const Case& c : cases) {
        test::build_face(rdram(), kFace, c.face);
        EXPECT_EQ(read_u8(rdram(), kFace + StructureRecord::kDominantAxis), c.projection);
        ctx()->set_u32(reg::s0, kFace);
        ctx()->set_s32(reg::v1, 11);
        ctx()->set_s32(reg::a0, 22);
        ctx()->set_s32(reg::a1, 33);
        func_8029C0DC(rdram(), ctx());
        const int32_t expected[3][2] = {{11, 22}, {11, 33}, {22, 33}};
        EXPECT_EQ(ctx()->s32(reg::t0), expected[c.projection][0]);
        EXPECT_EQ(ctx()->s32(reg::t1), expected[c.projection][1]);
    }
}

TEST_F(ContactGeometryTest, APointOnAnEdgeIsInsideAndOnAnEdgesExtensionIsJudgedByTheOthers) {
    struct Case {
        int32_t u, v;
        bool inside;
    } cases[] = {{50, 0, true}, {10, 10, true}, {0, 0, true}, {50, 50, true}, {150, 0, false}, {60, 60, false},
                 {-1, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        ctx()->set_s32(reg::t0, c.u);
        ctx()->set_s32(reg::t1, c.v);
        ctx()->set_s32(reg::v0, 0);
        ctx()->set_s32(reg::v1, 0);
        ctx()->set_s32(reg::a0, 100);
        ctx()->set_s32(reg::a1, 0);
        ctx()->set_s32(reg::a2, 0);
        ctx()->set_s32(reg::a3, 100);
        func_8029BF64(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t7), c.inside ? 1u : 0u);
    }
}

TEST_F(ContactGeometryTest, AnEdgeCutAtItsEndsCountsAndASegmentInsideTheSphereIsNotCut) {
    test::build_face(rdram(), kFace, corner_face());
    struct Case {
        const char* what;
        int32_t x, y, z, r;
        uint32_t edge, vertex;
    } cases[] = {
        {"root 0 at A", 0, 0, -100, 100, 1, 1},
        {"just short of A", 0, 0, -100, 99, 0, 0},
        {"root 1 at B", 0, 0, 900, 100, 1, 0},
        {"across the middle of AB", 50, 0, 400, 60, 1, 0},
        {"all three edges inside", 0, 100, 100, 5000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sphere(c.x, c.y, c.z, c.r);
        func_8029BD0C(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t7), c.edge);
        sphere(c.x, c.y, c.z, c.r);
        func_8029BEE4(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t7), c.vertex);
    }
}

TEST_F(ContactGeometryTest, TouchingSpheresDoNotOverlap) {
    struct Case {
        int32_t x, r1, r2;
        bool overlap;
    } cases[] = {{100, 50, 50, false}, {99, 50, 50, true}, {0, 0, 0, false}, {3, 4, 0, true}};
    for (const Case& c : cases) {
        ctx()->set_s32(reg::v0, 0);
        ctx()->set_s32(reg::v1, 0);
        ctx()->set_s32(reg::a0, 0);
        ctx()->set_s32(reg::a1, c.r1);
        ctx()->set_s32(reg::a2, c.x);
        ctx()->set_s32(reg::a3, 0);
        ctx()->set_s32(reg::t0, 0);
        ctx()->set_s32(reg::t1, c.r2);
        func_8029CFA4(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t2), c.overlap ? 1u : 0u) << c.x;
    }
}

TEST_F(ContactGeometryTest, AFaceWithAZeroNormalIsNeverReached) {
    // Three vertices in a line: the normal and its length are 0.
    test::build_face(rdram(), kFace, FaceSpec{{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
    write_s32(rdram(), CollisionQuery::field(CollisionQuery::kContactX), -7);
    sphere(0, 0, 0, 100);
    func_8029C160(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    EXPECT_EQ(query_word(CollisionQuery::kContactX), -7);

    // Nor through a pass: the sphere holds every vertex of the face.
    world.add_group_face(FaceSpec{{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
    world.add_main_box(3, 0, 0, 0, 400);
    ctx()->set_u32(reg::t8, 3);
    func_8029AA10(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), 0u);
}

// The passes set aside a face whose plane is surely out of reach before they
// divide; every face they set aside is one the tests themselves (plane, then
// inside, edge or vertex) would not touch. Spheres about their radius from a
// slanted face, in each rounding mode.
TEST_F(ContactGeometryTest, ThePassesTouchTheFacesTheFaceTestsTouch) {
    const FaceSpec slanted{{0, 0, 0}, {40, 10, 0}, {3, 13, 37}};
    const uint32_t face = world.add_group_face(slanted);
    const double n[3] = {static_cast<double>(read_s64(rdram(), face + StructureRecord::kPlaneA)),
                         static_cast<double>(read_s64(rdram(), face + StructureRecord::kPlaneB)),
                         static_cast<double>(read_s64(rdram(), face + StructureRecord::kPlaneC))};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    auto face_tests_touch = [&](int32_t x, int32_t y, int32_t z, int32_t r) {
        const auto set_sphere = [&] {
            sphere(x, y, z, r);
            ctx()->set_u32(reg::s0, face);
        };
        set_sphere();
        func_8029C160(rdram(), ctx());
        if (ctx()->u32(reg::v0) == 0) return false;
        func_8029C0DC(rdram(), ctx());  // from the foot in v1, a0, a1
        func_8029BF64(rdram(), ctx());
        if (ctx()->u32(reg::t7) != 0) return true;
        set_sphere();
        func_8029BD0C(rdram(), ctx());
        if (ctx()->u32(reg::t7) != 0) return true;
        set_sphere();
        func_8029BEE4(rdram(), ctx());
        return ctx()->u32(reg::t7) != 0;
    };
    std::mt19937 random(64);
    std::uniform_real_distribution<double> along(0.0, 1.0), off(-2.5, 2.5);
    std::uniform_int_distribution<int32_t> radius(0, 3000);
    int touched = 0, set_aside = 0;
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        for (int i = 0; i < 300; ++i) {
            // A point of the face's plane (the triangle's, or past an edge), then off it along the normal.
            const double u = 1.5 * along(random), v = 1.5 * along(random) * (1.0 - u / 1.5);
            const int32_t r = i % 50 == 0 ? (1 << 22) - 1 + i % 3 : radius(random);
            const double distance = (r + off(random)) * (i % 2 == 0 ? 1.0 : -1.0) / length;
            double p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = 8.0 * (slanted.a[k] + u * (slanted.b[k] - slanted.a[k]) + v * (slanted.c[k] - slanted.a[k])) +
                       distance * n[k];
            }
            const int32_t x = static_cast<int32_t>(std::lround(p[0])), y = static_cast<int32_t>(std::lround(p[1])),
                          z = static_cast<int32_t>(std::lround(p[2]));
            set_fpu_rounding_mode(mode);
            const bool expected = face_tests_touch(x, y, z, r);
            sphere(x, y, z, r);
            ctx()->set_u32(reg::t8, 3);
            func_8029AB88(rdram(), ctx());
            set_fpu_rounding_mode(0);
            EXPECT_EQ(ctx()->u32(reg::a1), expected ? 1u : 0u)
                << "mode " << mode << " (" << x << ", " << y << ", " << z << ") r " << r;
            (expected ? touched : set_aside) += 1;
        }
    }
    EXPECT_GT(touched, 200);
    EXPECT_GT(set_aside, 200);
}

}  // namespace
}  // namespace qv
