#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"

namespace objects_screen_projection_test {

namespace {

using qv::test::same_calls;
using Matrix = std::vector<float>;  // 16 floats, row by row; points are row vectors

constexpr uint32_t kBuffer = 0x80490000;  // FrameGfxBuffer: projection +0x80, view +0x140
constexpr uint32_t kScratch = 0x80480000;
constexpr uint32_t kOut = 0x80488000;  // s16 screen x, then y
constexpr uint32_t kCallerMatrices = 0x80484000;

const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// x, y and z kept, w = -z: a plain perspective divide.
const Matrix kPerspective = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

Matrix translate_x(float dx) {
    Matrix m = kIdentity;
    m[12] = dx;
    return m;
}
Matrix scale_x(float factor) {
    Matrix m = kIdentity;
    m[0] = factor;
    return m;
}

class ScreenProjectionTest : public qv::test::LevelObjectsTest {
protected:
    ScreenProjectionTest() {
        write_mtx(kBuffer + 0x140, kIdentity);
        write_mtx(kBuffer + 0x80, kPerspective);
    }

    // An Mtx made from floats through the game's own conversion.
    void write_mtx(uint32_t address, const Matrix& m) {
        for (uint32_t i = 0; i < 16; ++i) qv::write_f32(rdram(), kScratch + 4 * i, m[i]);
        qv::call_guest(rdram(), ctx(), guMtxF2L, kScratch, address);
    }

    struct Screen {
        int16_t x, y;
        bool operator==(const Screen&) const = default;
    };
    Screen project(float x, float y, float z, float scale = 1.0f, uint32_t m24 = 0, uint32_t m28 = 0,
                   uint32_t m32 = 0) {
        qv::write_u32(rdram(), kOut, 0xDEADBEEF);
        qv::call_guest(rdram(), ctx(), func_8027690C, kBuffer, bits(x), bits(y), bits(z), kOut, kOut + 2, m24, m28, m32,
                       bits(scale));
        return {qv::read_s16(rdram(), kOut), qv::read_s16(rdram(), kOut + 2)};
    }
};

TEST_F(ScreenProjectionTest, PointsInFrontLandOnTheScaledScreen) {
    struct Case {
        float x, y, z, scale;
        int16_t sx, sy;
    };
    const Case cases[] = {
        {0, 0, -10, 1, 160, 120},     {5, 0, -10, 1, 240, 120},           {0, 5, -10, 1, 160, 60},
        {-5, -2.5f, -10, 1, 80, 150}, {5, 0, -10, 4, 960, 480},           {0.1f, 0, -10, 1, 161, 120},
        {-0.1f, 0, -10, 1, 158, 120}, {1000, -1000, -1, 1, 16384, 16384}, {-1000, 1000, -1, 1, -16384, -16384},
        {100, 0, -1, 1, 16160, 120},  {102.5f, 0, -1, 1, 16384, 120},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(project(c.x, c.y, c.z, c.scale), (Screen{c.sx, c.sy})) << c.x << ", " << c.y << " x " << c.scale;
    }
}

TEST_F(ScreenProjectionTest, APointBehindTheCameraGivesTheSentinelWhateverTheScale) {
    write_mtx(kCallerMatrices, translate_x(3));
    for (float z : {0.0f, -0.0f, 5.0f, 1e30f}) {
        for (float scale : {1.0f, 4.0f, 0.0f}) {
            EXPECT_EQ(project(7, -3, z, scale), (Screen{0x4000, 0x4000})) << z << " " << scale;
            EXPECT_EQ(project(7, -3, z, scale, kCallerMatrices), (Screen{0x4000, 0x4000})) << z << " " << scale;
        }
    }
}

TEST_F(ScreenProjectionTest, AZeroWGivesTheSentinelForNanAndTheLimitForInfinity) {
    const Matrix flat = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};  // w is 0
    write_mtx(kBuffer + 0x80, flat);
    EXPECT_EQ(project(0, 0, -10), (Screen{0x4000, 0x4000}));
    EXPECT_EQ(project(5, -5, -10), (Screen{16384, 16384}));
    EXPECT_EQ(project(-5, 0, -10), (Screen{-16384, 0x4000}));
}

TEST_F(ScreenProjectionTest, CallerMatricesApplyFromTheInnermostBeforeTheViewAndProjection) {
    const uint32_t a = kCallerMatrices, b = a + 64, c = a + 128;
    write_mtx(c, translate_x(1));  // sp+32
    write_mtx(b, scale_x(3));      // sp+28
    write_mtx(a, translate_x(2));  // sp+24
    calls_.on("func_80276D1C", 9).real();
    // ((1 + 1) x 3 + 2) / 10 = 0.8 of the half width.
    EXPECT_EQ(project(1, 0, -10, 1, a, b, c), (Screen{288, 120}));
    const std::vector<std::string> lines = calls_.lines();
    ASSERT_EQ(lines.size(), 5u);
    const uint32_t order[] = {c, b, a, kBuffer + 0x140, kBuffer + 0x80};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].substr(0, 25), "func_80276D1C(" + hex(order[i]) + ",") << i;
    calls_.clear();
    EXPECT_EQ(project(1, 0, -10, 1, a, 0, 0), (Screen{208, 120}));  // (1 + 2) / 10
    EXPECT_EQ(project(1, 0, -10, 1, 0, 0, c), (Screen{192, 120}));  // (1 + 1) / 10
    EXPECT_EQ(calls_.lines().size(), 6u);
}

TEST_F(ScreenProjectionTest, ThePointTransformReadsItsInputsBeforeWritingAliasedOutputs) {
    const Matrix m = {0.5f, 2, 0, 1, 0, 1, -1, 0, 1.25f, 0, 1, 0, 10, -20, 30.5f, 2};
    const uint32_t fixed = kCallerMatrices;
    write_mtx(fixed, m);
    const float x = 2, y = -3, z = 4;
    const float expected[4] = {x * 0.5f + z * 1.25f + 10, x * 2 + y - 20, -y + z + 30.5f, x + 2};
    // Outputs on the variables the inputs came from; the w word at sp+16 holds NaN and is not read.
    const uint32_t vars = kScratch + 0x100;
    seed_floats(vars, {x, y, z, 1.0f});
    qv::call_guest(rdram(), ctx(), func_80276D1C, fixed, qv::read_u32(rdram(), vars), qv::read_u32(rdram(), vars + 4),
                   qv::read_u32(rdram(), vars + 8), bits(std::numeric_limits<float>::quiet_NaN()), vars + 4, vars + 0,
                   vars + 8, vars + 12);
    EXPECT_EQ(qv::read_f32(rdram(), vars + 4), expected[0]);
    EXPECT_EQ(qv::read_f32(rdram(), vars + 0), expected[1]);
    EXPECT_EQ(qv::read_f32(rdram(), vars + 8), expected[2]);
    EXPECT_EQ(qv::read_f32(rdram(), vars + 12), expected[3]);
}

}  // namespace

}  // namespace objects_screen_projection_test
