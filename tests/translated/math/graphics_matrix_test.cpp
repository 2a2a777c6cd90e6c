#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/support/code_segment.h"
#include "tests/translated/math/float_math_seed.h"

namespace qv {
namespace {

constexpr uint32_t kMtxF = 0x80100000;
constexpr uint32_t kMtx = 0x80100100;
constexpr uint32_t kOther = 0x80100200;
constexpr uint32_t kPerspNorm = 0x80100300;
constexpr uint32_t kLookAt = 0x80100400;
constexpr double kPi = 3.141592653589793;

class GraphicsMatrixTest : public test::GuestTest {
protected:
    GraphicsMatrixTest() {
        test::seed_trig_constants(rdram());
        test::code_segment::seed_graphics_matrix_constants(rdram());
    }
    float m(uint32_t mf, int row, int column) { return read_f32(rdram(), mf + 4 * (4 * row + column)); }
    void set_m(uint32_t mf, int row, int column, float v) { write_f32(rdram(), mf + 4 * (4 * row + column), v); }
    std::array<float, 16> matrix(uint32_t mf) {
        std::array<float, 16> values;
        for (int i = 0; i < 16; ++i) values[i] = read_f32(rdram(), mf + 4 * i);
        return values;
    }
    static uint32_t b(float v) { return std::bit_cast<uint32_t>(v); }
};

TEST_F(GraphicsMatrixTest, IdentityWords) {
    call_guest(rdram(), ctx(), guMtxIdent, kMtx);
    EXPECT_EQ(guest_words(kMtx, 16), (std::vector<uint32_t>{0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001,
                                                            0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GraphicsMatrixTest, FloatToFixedAtTheLimits) {
    struct Case {
        float value;
        uint16_t integer, fraction;
    };
    const Case cases[] = {
        {0.5f, 0x0000, 0x8000},      {-0.5f, 0xFFFF, 0x8000}, {-1.0f, 0xFFFF, 0x0000}, {40000.0f, 0x8000, 0x0000},
        {-40000.0f, 0x8000, 0x0000}, {1e-6f, 0, 0},           {-1e-6f, 0, 0},          {32767.99f, 0x7FFF, 0xFD80},
        {-32768.0f, 0x8000, 0x0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        call_guest(rdram(), ctx(), guMtxIdentF, kMtxF);
        set_m(kMtxF, 2, 0, c.value);  // even column: upper halves
        set_m(kMtxF, 2, 1, c.value);  // odd column: lower halves
        call_guest(rdram(), ctx(), guMtxF2L, kMtxF, kMtx);
        EXPECT_EQ(read_u32(rdram(), kMtx + 4 * 4), (uint32_t{c.integer} << 16) | c.integer);
        EXPECT_EQ(read_u32(rdram(), kMtx + 4 * 12), (uint32_t{c.fraction} << 16) | c.fraction);
    }
    // A NaN gives the integer indefinite value.
    set_m(kMtxF, 0, 0, std::nanf(""));
    call_guest(rdram(), ctx(), guMtxF2L, kMtxF, kMtx);
    EXPECT_EQ(read_u32(rdram(), kMtx) >> 16, 0x8000u);
}

TEST_F(GraphicsMatrixTest, FixedToFloatTruncatesToSixteenthBits) {
    const float values[16] = {1.3f,     -2.7f,     100.001f, -0.00001f, 255.99f, -255.5f, 0.0f,  1.0f,
                              3.14159f, -3.14159f, 17.25f,   -0.75f,    0.1f,    -0.1f,   42.0f, 1.0f / 65536.0f};
    for (int i = 0; i < 16; ++i) write_f32(rdram(), kMtxF + 4 * i, values[i]);
    call_guest(rdram(), ctx(), guMtxF2L, kMtxF, kMtx);
    call_guest(rdram(), ctx(), guMtxL2F, kOther, kMtx);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(read_f32(rdram(), kOther + 4 * i), std::trunc(values[i] * 65536.0f) / 65536.0f) << values[i];
    }
}

TEST_F(GraphicsMatrixTest, PerspectiveNormTable) {
    struct Case {
        float near, far;
        uint16_t norm;
    };
    for (Case c : {Case{0.5f, 1.5f, 0xFFFF}, Case{1.0f, 3.0f, 0x8000}, Case{1.0f, 2.0f, 43690},
                   Case{10.0f, 199990.0f, 1}, Case{0.1f, 0.2f, 0xFFFF}}) {
        SCOPED_TRACE(c.near + c.far);
        call_guest(rdram(), ctx(), guPerspectiveF, kMtxF, kPerspNorm, 60.0f, 1.5f, c.near, c.far, 1.0f);
        EXPECT_EQ(read_u16(rdram(), kPerspNorm), c.norm);
    }
    // The matrix itself, against double precision.
    const double cot = 1.0 / std::tan(60.0 * kPi / 360.0);
    EXPECT_NEAR(m(kMtxF, 0, 0), cot / 1.5, 1e-5);
    EXPECT_NEAR(m(kMtxF, 1, 1), cot, 1e-5);
    EXPECT_NEAR(m(kMtxF, 2, 2), (0.2 + 0.1) / (0.1 - 0.2), 1e-5);
    EXPECT_EQ(m(kMtxF, 2, 3), -1.0f);
    EXPECT_NEAR(m(kMtxF, 3, 2), (0.2 * 0.2) / (0.1 - 0.2), 1e-6);
    EXPECT_EQ(m(kMtxF, 3, 3), 0.0f);

    // A null address writes only the matrix (address 0 is outside guest memory).
    call_guest(rdram(), ctx(), guPerspectiveF, kMtxF, 0u, 60.0f, 1.5f, 1.0f, 100.0f, 2.0f);
    EXPECT_NEAR(m(kMtxF, 1, 1), 2.0 * cot, 1e-5);
}

TEST_F(GraphicsMatrixTest, LookAtAgainstDoublePrecision) {
    const double eye[3] = {100.0, 50.0, -30.0}, at[3] = {-20.0, 5.0, 60.0}, up[3] = {0.1, 1.0, 0.2};
    // Reference view matrix.
    auto normalise = [](std::array<double, 3> v) {
        double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& c) {
        return std::array<double, 3>{a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
    };
    std::array<double, 3> look = normalise({eye[0] - at[0], eye[1] - at[1], eye[2] - at[2]});
    std::array<double, 3> right = normalise(cross({up[0], up[1], up[2]}, look));
    std::array<double, 3> up2 = normalise(cross(look, right));
    double reference[4][4] = {};
    for (int i = 0; i < 3; ++i) {
        reference[i][0] = right[i];
        reference[i][1] = up2[i];
        reference[i][2] = look[i];
    }
    for (int j = 0; j < 3; ++j) {
        const std::array<double, 3>& axis = j == 0 ? right : j == 1 ? up2 : look;
        reference[3][j] = -(eye[0] * axis[0] + eye[1] * axis[1] + eye[2] * axis[2]);
    }
    reference[3][3] = 1.0;

    auto f = [](double v) { return static_cast<float>(v); };
    call_guest(rdram(), ctx(), guLookAtF, kMtxF, f(eye[0]), f(eye[1]), f(eye[2]), f(at[0]), f(at[1]), f(at[2]),
               f(up[0]), f(up[1]), f(up[2]));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(kMtxF, r, c), reference[r][c], 1e-4 * (r == 3 ? 100 : 1)) << r << c;
    }
    // The up argument words receive the corrected up vector.
    EXPECT_NEAR(read_f32(rdram(), stack_arg_address(7)), up2[0], 1e-6);
    EXPECT_NEAR(read_f32(rdram(), stack_arg_address(9)), up2[2], 1e-6);

    // The fixed-point version, within the fixed-point step plus float rounding.
    call_guest(rdram(), ctx(), guLookAt, kMtx, f(eye[0]), f(eye[1]), f(eye[2]), f(at[0]), f(at[1]), f(at[2]), f(up[0]),
               f(up[1]), f(up[2]));
    call_guest(rdram(), ctx(), guMtxL2F, kOther, kMtx);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(kOther, r, c), reference[r][c], 1e-4 * (r == 3 ? 100 : 1)) << r << c;
    }
}

TEST_F(GraphicsMatrixTest, LookAtReflectLights) {
    fill_guest(rdram(), kLookAt, 0xEE, 32);
    call_guest(rdram(), ctx(), guLookAtReflectF, kMtxF, kLookAt, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // right = (-1, 0, 0), up' = (0, 1, 0): D(-1) = 0x80, D(1) = the clamp 127.
    EXPECT_EQ(guest_bytes(kLookAt, 32),
              (std::vector<uint8_t>{0, 0,    0, 0, 0, 0,    0, 0, 0x80, 0,    0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                    0, 0x80, 0, 0, 0, 0x80, 0, 0, 0,    0x7F, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(GraphicsMatrixTest, ProductsAndTransforms) {
    call_guest(rdram(), ctx(), guRotateF, kMtxF, 30.0f, 1.0f, 2.0f, 3.0f);
    call_guest(rdram(), ctx(), guTranslateF, kOther, 5.0f, -6.0f, 7.0f);
    const uint32_t separate = 0x80100500;
    call_guest(rdram(), ctx(), guMtxCatF, kMtxF, kOther, separate);
    call_guest(rdram(), ctx(), guMtxCatF, kMtxF, kOther, kMtxF);  // result = A
    EXPECT_EQ(matrix(kMtxF), matrix(separate));

    // A point through the product: rotated, then translated.
    const uint32_t out = 0x80100600;
    call_guest(rdram(), ctx(), guMtxXFMF, separate, 1.0f, 0.0f, 0.0f, out, out + 4, out + 8);
    EXPECT_NEAR(read_f32(rdram(), out), m(separate, 0, 0) + 5.0f, 1e-6);
    EXPECT_NEAR(read_f32(rdram(), out + 4), m(separate, 0, 1) - 6.0f, 1e-6);

    // The axis is normalised first: (0, 0, 2) is (0, 0, 1).
    call_guest(rdram(), ctx(), guRotateF, kMtxF, 90.0f, 0.0f, 0.0f, 2.0f);
    call_guest(rdram(), ctx(), guRotateF, kOther, 90.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(matrix(kMtxF), matrix(kOther));
    EXPECT_NEAR(m(kMtxF, 0, 1), 1.0f, 5e-6);  // the seeded sine polynomial is good to 4e-6
    EXPECT_NEAR(m(kMtxF, 1, 0), -1.0f, 5e-6);
    EXPECT_EQ(read_f32(rdram(), 0x803FDF60), static_cast<float>(kPi / 180.0));

    // Fixed-point product and transform agree with the float ones.
    call_guest(rdram(), ctx(), guScale, kMtx, 2.0f, 3.0f, 4.0f);
    call_guest(rdram(), ctx(), guTranslate, kMtx + 64, 1.0f, 1.0f, 1.0f);
    call_guest(rdram(), ctx(), guMtxCatL, kMtx, kMtx + 64, kMtx + 128);
    call_guest(rdram(), ctx(), guMtxXFML, kMtx + 128, 1.0f, 1.0f, 1.0f, out, out + 4, out + 8);
    EXPECT_EQ(read_f32(rdram(), out), 3.0f);
    EXPECT_EQ(read_f32(rdram(), out + 4), 4.0f);
    EXPECT_EQ(read_f32(rdram(), out + 8), 5.0f);
}

TEST_F(GraphicsMatrixTest, OrthoAndNormalize) {
    call_guest(rdram(), ctx(), guOrtho, kMtx, -160.0f, 160.0f, -120.0f, 120.0f, 1.0f, 11.0f, 2.0f);
    call_guest(rdram(), ctx(), guMtxL2F, kMtxF, kMtx);
    EXPECT_EQ(m(kMtxF, 0, 0), std::trunc(2.0f / 320.0f * 2.0f * 65536.0f) / 65536.0f);
    EXPECT_EQ(m(kMtxF, 2, 2), std::trunc((-2.0f / 10.0f) * 2.0f * 65536.0f) / 65536.0f);
    EXPECT_EQ(m(kMtxF, 3, 2), std::trunc((-12.0f / 10.0f) * 2.0f * 65536.0f) / 65536.0f);
    EXPECT_EQ(m(kMtxF, 3, 3), 2.0f);

    seed_floats(kOther, {3.0f, 0.0f, 4.0f});
    call_guest(rdram(), ctx(), guNormalize, kOther, kOther + 4, kOther + 8);
    EXPECT_NEAR(read_f32(rdram(), kOther), 0.6f, 1e-7);
    EXPECT_EQ(read_f32(rdram(), kOther + 4), 0.0f);
    EXPECT_NEAR(read_f32(rdram(), kOther + 8), 0.8f, 1e-7);
}

}  // namespace
}  // namespace qv
