#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/translated/frontend/globe_sphere_seed.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_records.h"

namespace {

constexpr double kDegree = qv::test::kGlobeDegree;

// The globe placement on a sphere's constants, with the game's sine and
// cosine and guRotateF's degree scale.
class GlobePlacementTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kVertices = 0x80100000;
    static constexpr uint32_t kPointX = 0x80100100, kPointY = 0x80100104, kPointZ = 0x80100108;
    static constexpr uint32_t kLatitude = 0x80100110, kLongitude = 0x80100114;

    GlobePlacementTest() {
        qv::test::seed_globe_sphere(rdram());
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), 0x8030DA00, static_cast<float>(kDegree));      // guRotateF's scale
    }

    float wrap(float a, float b, float h) {
        qv::call_guest(rdram(), ctx(), func_801FD6B8, a, b, h);
        return qv::result_f32(ctx());
    }
    void place(float latitude, float longitude, float radius) {
        qv::write_f32(rdram(), kLatitude, latitude);
        qv::write_f32(rdram(), kLongitude, longitude);
        qv::call_guest(rdram(), ctx(), func_801FD484, kLatitude, kLongitude, kPointX, kPointY, kPointZ, radius);
    }
    float at(uint32_t address) { return qv::read_f32(rdram(), address); }
    void square(float x, float y, float z, uint32_t width, uint32_t height, float size, uint32_t flip) {
        qv::call_guest(rdram(), ctx(), func_801FCF38, kVertices, x, y, z, width, height, size, flip);
    }
    // x, y, z, s, t of vertex k.
    std::vector<int16_t> vertex(uint32_t k) {
        const uint32_t v = kVertices + 16 * k;
        return {qv::read_s16(rdram(), v), qv::read_s16(rdram(), v + 2), qv::read_s16(rdram(), v + 4),
                qv::read_s16(rdram(), v + 8), qv::read_s16(rdram(), v + 10)};
    }
};

TEST_F(GlobePlacementTest, AnAngleDifferenceIsWrappedOnceIntoTheHalfOpenRange) {
    struct Case {
        float a, b, h, result;
    };
    const Case cases[] = {
        {0.0f, -390.0f, 180.0f, -30.0f},  // one correction
        {0.0f, 600.0f, 180.0f, 240.0f},   // beyond three half ranges stays outside
        {90.0f, -30.0f, 180.0f, -120.0f}, // inside
        {10.0f, 190.0f, 180.0f, -180.0f}, // d exactly h
        {10.0f, -170.0f, 180.0f, -180.0f},  // d exactly -h
        {90.0f, 135.0f, 180.0f, 45.0f},
        {0.0f, 50.0f, 20.0f, 10.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap(c.a, c.b, c.h), c.result) << c.a << " " << c.b;
}

TEST_F(GlobePlacementTest, LatitudeAndLongitudeGiveThePointOnTheSphere) {
    struct Case {
        float latitude, longitude;
    };
    const Case cases[] = {{0.0f, 0.0f}, {30.0f, 45.0f}, {-60.0f, 120.0f}, {10.0f, -100.0f}, {45.0f, 179.0f}};
    for (const Case& c : cases) {
        place(c.latitude, c.longitude, 250.0f);
        const double lat = c.latitude * kDegree, lon = c.longitude * kDegree;
        // Within what the seeded sine polynomial gives away.
        EXPECT_NEAR(at(kPointX), 250.0 * std::cos(lat) * std::cos(lon), 1e-2) << c.latitude << " " << c.longitude;
        EXPECT_NEAR(at(kPointY), 250.0 * std::sin(lat), 1e-2);
        EXPECT_NEAR(at(kPointZ), -250.0 * std::cos(lat) * std::sin(lon), 1e-2);
        EXPECT_EQ(at(kLatitude), c.latitude);  // nothing to fold
        EXPECT_EQ(at(kLongitude), c.longitude);
    }
}

TEST_F(GlobePlacementTest, AnglesBeyondThePolesAndTheDateLineAreFoldedInPlace) {
    struct Case {
        float latitude, longitude;
        float folded_latitude, folded_longitude;
    };
    const Case cases[] = {
        {90.0f, 30.0f, 90.0f, -150.0f},     // 90 is not below the upper bound: folded, turned half a turn
        {100.0f, 30.0f, 80.0f, -150.0f},    // over the north pole
        {-100.0f, -20.0f, -80.0f, 160.0f},  // over the south pole
        {-90.0f, 0.0f, -90.0f, 0.0f},       // -90 is not below the lower bound: not folded
        {0.0f, 200.0f, 0.0f, -160.0f},
        {0.0f, -190.0f, 0.0f, 170.0f},
        {0.0f, 180.0f, 0.0f, -180.0f},
    };
    for (const Case& c : cases) {
        place(c.latitude, c.longitude, 100.0f);
        EXPECT_EQ(at(kLatitude), c.folded_latitude) << c.latitude << " " << c.longitude;
        EXPECT_EQ(at(kLongitude), c.folded_longitude) << c.latitude << " " << c.longitude;
    }
    place(90.0f, 30.0f, 100.0f);  // the pole
    EXPECT_NEAR(at(kPointX), 0.0f, 1e-3);
    EXPECT_NEAR(at(kPointY), 100.0f, 1e-3);
    EXPECT_NEAR(at(kPointZ), 0.0f, 1e-3);
}

TEST_F(GlobePlacementTest, AMarkerSquareHasAHalfDiagonalOf25TimesItsSizeTurned45Degrees) {
    square(0.0f, 0.0f, 250.0f, 32, 16, 2.0f, 0);
    // Corners 50 from the point along -x, -y, +x, +y, turned 45 degrees about z.
    EXPECT_EQ(vertex(0), (std::vector<int16_t>{-35, -35, 250, 0, 960}));
    EXPECT_EQ(vertex(1), (std::vector<int16_t>{35, -35, 250, 1984, 960}));
    EXPECT_EQ(vertex(2), (std::vector<int16_t>{35, 35, 250, 1984, 0}));
    EXPECT_EQ(vertex(3), (std::vector<int16_t>{-35, 35, 250, 0, 0}));

    square(0.0f, 0.0f, 250.0f, 32, 16, 2.0f, 1);  // flipped: the t values exchanged
    EXPECT_EQ(vertex(0)[4], 0);
    EXPECT_EQ(vertex(1)[4], 0);
    EXPECT_EQ(vertex(2)[4], 960);
    EXPECT_EQ(vertex(3)[4], 960);

    square(0.0f, 0.0f, 250.0f, 0x100 | 0, 0, 1.0f, 0x100);  // low bytes only: a width of 0, no flip
    EXPECT_EQ(vertex(1)[3], -64);
    EXPECT_EQ(vertex(0)[4], -64);
    EXPECT_EQ(qv::read_u16(rdram(), kVertices + 16 + 8), 0xFFC0);
}

TEST_F(GlobePlacementTest, AMarkerOnAnAxisKeepsItsOtherBytesAndDegeneratesOnTheYAxis) {
    for (uint32_t k = 0; k < 4; ++k) {
        qv::write_u16(rdram(), kVertices + 16 * k + 6, 0xABCD);
        qv::write_u32(rdram(), kVertices + 16 * k + 12, 0x11223344);
    }
    square(0.0f, 250.0f, 0.0f, 32, 32, 1.0f, 0);
    for (uint32_t k = 0; k < 4; ++k) {
        const std::vector<int16_t> v = vertex(k);
        EXPECT_EQ((std::vector<int16_t>{v[0], v[1], v[2]}), (std::vector<int16_t>{0, 250, 0})) << k;
        EXPECT_EQ(qv::read_u16(rdram(), kVertices + 16 * k + 6), 0xABCD);
        EXPECT_EQ(qv::read_u32(rdram(), kVertices + 16 * k + 12), 0x11223344u);
    }
    // A point on the x axis: the square lies in the plane x = 100, its corners
    // 25 x 1.2 from the point, turned about x.
    square(100.0f, 0.0f, 0.0f, 32, 32, 1.2f, 0);
    for (uint32_t k = 0; k < 4; ++k) {
        const std::vector<int16_t> v = vertex(k);
        EXPECT_EQ(v[0], 100) << k;
        EXPECT_EQ(std::abs(v[1]), 21) << k;  // 30 / sqrt(2), truncated
        EXPECT_EQ(std::abs(v[2]), 21) << k;
    }
}

TEST_F(GlobePlacementTest, ALevelMarkerIsPlacedAtTheLevelsAnglesPlusTheOffsets) {
    const uint32_t menu = LevelMenuRecord::at(7);
    qv::write_f32(rdram(), menu + LevelMenuRecord::kLatitude, 20.0f);
    qv::write_f32(rdram(), menu + LevelMenuRecord::kLongitude, 170.0f);
    qv::call_guest(rdram(), ctx(), func_801FCE74, kVertices, 0x107u, 2.5f, 14.0f, 32u, 32u, 2.25f, 1u);
    std::vector<std::vector<int16_t>> by_level;
    for (uint32_t k = 0; k < 4; ++k) by_level.push_back(vertex(k));
    // The angles 22.5 and 184 on the marker sphere: the longitude wraps to -176.
    place(22.5f, 184.0f, 262.0f);
    EXPECT_EQ(at(kLongitude), -176.0f);
    square(at(kPointX), at(kPointY), at(kPointZ), 32, 32, 2.25f, 1);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(by_level[k], vertex(k)) << k;
    EXPECT_EQ(qv::read_f32(rdram(), menu + LevelMenuRecord::kLatitude), 20.0f);  // the table keeps its angles
    EXPECT_EQ(qv::read_f32(rdram(), menu + LevelMenuRecord::kLongitude), 170.0f);
}

}  // namespace
