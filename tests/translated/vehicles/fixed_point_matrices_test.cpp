#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/code_segment.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/vehicles/fixed_point_matrices.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

using Matrix = std::array<int32_t, 16>;

constexpr int32_t kOne = 0x10000;
constexpr Matrix kIdentity = {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne};

class FixedPointMatricesTest : public test::GuestTest {
protected:
    static constexpr uint32_t kA = 0x80410000;
    static constexpr uint32_t kB = 0x80410100;

    void put(uint32_t address, const Matrix& m) {
        for (uint32_t k = 0; k < 16; ++k) write_s32(rdram(), address + 4 * k, m[k]);
    }
    Matrix get(uint32_t address) {
        Matrix m;
        for (uint32_t k = 0; k < 16; ++k) m[k] = read_s32(rdram(), address + 4 * k);
        return m;
    }
    // A matrix in the display-list layout: integer halves, then fraction halves.
    void put_split(uint32_t address, const Matrix& m) {
        for (uint32_t k = 0; k < 16; ++k) {
            write_u16(rdram(), address + 2 * k, static_cast<uint16_t>(static_cast<uint32_t>(m[k]) >> 16));
            write_u16(rdram(), address + 32 + 2 * k, static_cast<uint16_t>(m[k]));
        }
    }
    Matrix get_split(uint32_t address) {
        Matrix m;
        for (uint32_t k = 0; k < 16; ++k) {
            m[k] = static_cast<int32_t>(uint32_t{read_u16(rdram(), address + 2 * k)} << 16 |
                                        read_u16(rdram(), address + 32 + 2 * k));
        }
        return m;
    }
    // A := A x B through func_802ACCCC.
    void multiply(uint32_t a, uint32_t b) {
        ctx()->set_u32(reg::s2, a);
        ctx()->set_u32(reg::a0, b);
        func_802ACCCC(rdram(), ctx());
    }
    void build(GuestFunction* builder, uint32_t destination, int32_t t0, int32_t t1 = 0, int32_t t2 = 0) {
        ctx()->set_u32(reg::t3, destination);
        ctx()->set_s32(reg::t0, t0);
        ctx()->set_s32(reg::t1, t1);
        ctx()->set_s32(reg::t2, t2);
        builder(rdram(), ctx());
    }
};

TEST_F(FixedPointMatricesTest, ProductShiftsEachSumDownAndMayTakeOneMatrixTwice) {
    // -1 x 0x8000 rounds down to -1, not 0.
    Matrix a{};
    a[0] = -1;
    Matrix b{};
    b[0] = 0x8000;
    put(kA, a);
    put(kB, b);
    multiply(kA, kB);
    EXPECT_EQ(get(kA)[0], -1);

    const Matrix m = {0x18000, -0x4000, 3, 0, 0x7FFFFFFF, 2, -5, 0, 0, 0, -0x10000, 9, 0x123456, -0x654321, 0x10, kOne};
    put(kA, kIdentity);
    put(kB, m);
    multiply(kA, kB);
    EXPECT_EQ(get(kA), m);  // identity on the left
    put(kA, m);
    put(kB, kIdentity);
    multiply(kA, kB);
    EXPECT_EQ(get(kA), m);  // and on the right
    EXPECT_EQ(get(gProductScratch.address), m);

    // A x A with one matrix for both operands: every product is formed before A is overwritten.
    const Matrix half = {0x8000, 0x10000, 0, 0, -0x20000, 0x8000, 0, 0, 0, 0, kOne, 0, 0x30000, 0, 0, kOne};
    put(kA, half);
    multiply(kA, kA);
    const Matrix squared = {0x4000 - 0x20000, 0x8000 + 0x8000, 0, 0, -0x10000 - 0x10000, -0x20000 + 0x4000, 0, 0,
                            0, 0, kOne, 0, 0x18000 + 0x30000, 0x30000, 0, kOne};
    EXPECT_EQ(get(kA), squared);
}

// A product with a B of a known shape forms only the terms of its other
// elements and takes its ones as shifts: the same elements and the same last
// sum as the whole product, down to the wrap of extreme values.
TEST_F(FixedPointMatricesTest, ShapedProductsEqualTheWholeProduct) {
    using vehicles::FixedShape;
    const Matrix a = {INT32_MIN, INT32_MAX, -0x12345,  0x7FFF0000, 0x10001,  -1,        0x4000,     INT32_MIN,
                      0x2345,    -0x6789,   INT32_MAX, 3,          -0x50000, 0x1234567, -0x7654321, 0x10000};
    constexpr int32_t s = 0x5A82, c = -0xB504, big = 0x7FFFFFFF;
    Matrix scale = kIdentity, rotation_x = kIdentity, rotation_y = kIdentity, rotation_z = kIdentity,
           translation = kIdentity;
    scale[0] = -0x28000, scale[5] = big, scale[10] = 0x180;
    rotation_x[5] = c, rotation_x[6] = s, rotation_x[9] = -s, rotation_x[10] = c;
    rotation_y[0] = c, rotation_y[2] = -s, rotation_y[8] = s, rotation_y[10] = c;
    rotation_z[0] = c, rotation_z[1] = s, rotation_z[4] = -s, rotation_z[5] = c;
    translation[12] = big, translation[13] = INT32_MIN, translation[14] = -0x30000;
    auto same = [](const vehicles::FixedProduct& shaped, const vehicles::FixedProduct& whole) {
        EXPECT_EQ(shaped.m, whole.m);
        EXPECT_EQ(shaped.last_sum, whole.last_sum);
    };
    {
        SCOPED_TRACE("scale");
        same(vehicles::shaped_product<FixedShape::Scale>(a, scale), vehicles::matrix_product(a, scale));
    }
    {
        SCOPED_TRACE("rotation about X");
        same(vehicles::shaped_product<FixedShape::RotationX>(a, rotation_x), vehicles::matrix_product(a, rotation_x));
    }
    {
        SCOPED_TRACE("rotation about Y");
        same(vehicles::shaped_product<FixedShape::RotationY>(a, rotation_y), vehicles::matrix_product(a, rotation_y));
    }
    {
        SCOPED_TRACE("rotation about Z");
        same(vehicles::shaped_product<FixedShape::RotationZ>(a, rotation_z), vehicles::matrix_product(a, rotation_z));
    }
    {
        SCOPED_TRACE("translation");
        same(vehicles::shaped_product<FixedShape::Translation>(a, translation),
             vehicles::matrix_product(a, translation));
    }
    // In guest memory: the product over A and in the scratch, as func_802ACCCC leaves them.
    put(kA, a);
    put(kB, rotation_y);
    vehicles::multiply_in_place(rdram(), kA, kB, rotation_y, FixedShape::RotationY);
    const Matrix shaped = get(kA);
    put(kA, a);
    multiply(kA, kB);
    EXPECT_EQ(shaped, get(kA));
    EXPECT_EQ(shaped, get(gProductScratch.address));
}

TEST_F(FixedPointMatricesTest, BuildersAndTheLayoutChange) {
    build(func_802ACA60, kA, 0x50000, -7, 0x123);
    EXPECT_EQ(get(kA), (Matrix{kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0x50000, -7, 0x123, kOne}));
    build(func_802ACC68, kA, 0x20000, 0x8000, -kOne);
    EXPECT_EQ(get(kA), (Matrix{0x20000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, -kOne, 0, 0, 0, 0, kOne}));

    // The identity in the display-list layout: integer halves 1 at +0, +10, +20, +30, all else 0.
    put(kA, kIdentity);
    ctx()->set_u32(reg::s2, kA);
    func_802AC8CC(rdram(), ctx());
    std::vector<uint16_t> halves;
    for (uint32_t k = 0; k < 32; ++k) halves.push_back(read_u16(rdram(), kA + 2 * k));
    std::vector<uint16_t> expected(32, 0);
    expected[0] = expected[5] = expected[10] = expected[15] = 1;
    EXPECT_EQ(halves, expected);
    // Negative elements split into their high and low halves.
    put(kA, {-1, 0x12345678, -0x10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    func_802AC8CC(rdram(), ctx());
    EXPECT_EQ(read_u16(rdram(), kA + 0), 0xFFFF);
    EXPECT_EQ(read_u16(rdram(), kA + 32), 0xFFFF);
    EXPECT_EQ(read_u16(rdram(), kA + 2), 0x1234);
    EXPECT_EQ(read_u16(rdram(), kA + 34), 0x5678);
    EXPECT_EQ(read_u16(rdram(), kA + 4), 0xFFFF);
    EXPECT_EQ(read_u16(rdram(), kA + 36), 0x0000);
}

TEST_F(FixedPointMatricesTest, RotationsTurnRowVectorsAndUseTwelveBitAngles) {
    test::ExactSine exact;
    const int32_t s = test::ExactSine::sine(300), c = test::ExactSine::cosine(300);
    struct Case {
        GuestFunction* builder;
        Matrix expected;
    };
    const Case cases[] = {
        {func_802ACBDC, {kOne, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, kOne}},
        {func_802ACAC4, {c, 0, -s, 0, 0, kOne, 0, 0, s, 0, c, 0, 0, 0, 0, kOne}},
        {func_802ACB50, {c, s, 0, 0, -s, c, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne}},
    };
    for (const Case& row : cases) {
        build(row.builder, kA, 300);
        EXPECT_EQ(get(kA), row.expected);
        build(row.builder, kA, 4096 + 300);
        EXPECT_EQ(get(kA), row.expected);
        build(row.builder, kA, 0);
        EXPECT_EQ(get(kA), kIdentity);
    }
}

TEST_F(FixedPointMatricesTest, PlaneRotationsShiftEachTerm) {
    test::ExactSine exact;
    struct Case {
        GuestFunction* routine;
        int32_t x, y, z;
        uint32_t angle;
        int32_t a3, t0, t1;
    };
    const Case cases[] = {
        // A quarter turn about Y maps (65536, 5, 0) to (0, 5, -65536).
        {func_802ACE38, 65536, 5, 0, 1024, 0, 5, -65536},
        {func_802ACDB8, 7, 65536, 0, 1024, 7, 0, 65536},
        {func_802ACEB8, 65536, 0, 9, 1024, 0, 65536, 9},
        // Each term is shifted on its own, rounding down: -c >> 16 is -1, c >> 16 is 0.
        {func_802ACEB8, -1, 1, 0, 512, -1, -1, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.angle);
        ctx()->set_s32(reg::a0, row.x);
        ctx()->set_s32(reg::a1, row.y);
        ctx()->set_s32(reg::a2, row.z);
        ctx()->set_u32(reg::a3, row.angle);
        row.routine(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::a3), row.a3);
        EXPECT_EQ(ctx()->s32(reg::t0), row.t0);
        EXPECT_EQ(ctx()->s32(reg::t1), row.t1);
    }
}

TEST_F(FixedPointMatricesTest, PointThroughAChainOfDisplayListMatrices) {
    constexpr uint32_t kBase = 0x80420000;
    constexpr uint32_t kList = 0x80421000;
    // First: a translation by (1, 2, 3) position units << 11; second: a scale by 2.
    Matrix first = kIdentity;
    first[12] = 1 << 11;
    first[13] = 2 << 11;
    first[14] = -(3 << 11);
    Matrix second{};
    second[0] = second[5] = second[10] = 2 * kOne;
    second[15] = kOne;
    put_split(kBase + 0x40, first);
    put_split(kBase + 0x80, second);
    seed_words(kList, {0x40, 0x80});

    auto transform = [&](uint32_t count, int32_t x, int32_t y, int32_t z) {
        ctx()->set_s32(reg::v0, x);
        ctx()->set_s32(reg::v1, y);
        ctx()->set_s32(reg::a0, z);
        ctx()->set_u32(reg::a1, count);
        ctx()->set_u32(reg::a2, kList);
        ctx()->set_u32(reg::s4, kBase);
        func_802AA890(rdram(), ctx());
        return std::array<int32_t, 3>{ctx()->s32(reg::v0), ctx()->s32(reg::v1), ctx()->s32(reg::a0)};
    };
    // One matrix: the origin gives the translation row >> 11.
    EXPECT_EQ(transform(1, 0, 0, 0), (std::array<int32_t, 3>{1, 2, -3}));
    // Two: (x, y, z) in whole units (16.16 products) moved, then scaled by 2.
    EXPECT_EQ(transform(2, 10, 0, 1), (std::array<int32_t, 3>{(10 * kOne * 2 + (2 << 11)) >> 11, 4, (2 * kOne - (6 << 11)) >> 11}));
    EXPECT_EQ(get_split(gWorkMatrix.address)[12], 2 << 11);
    EXPECT_EQ(ctx()->u32(reg::a1), 2u);  // the count and list stay for the next point
    EXPECT_EQ(ctx()->u32(reg::a2), kList);
    // A count of 0 transforms through the first matrix, as 1 does.
    EXPECT_EQ(transform(0, 0, 0, 0), (std::array<int32_t, 3>{1, 2, -3}));
}

TEST_F(FixedPointMatricesTest, AngleLookupsInterpolateTheirTables) {
    test::code_segment::seed_arctan_table(rdram());
    test::code_segment::seed_arcsin_tables(rdram());
    using test::code_segment::arcsin_entry;
    using test::code_segment::arcsin_top_entry;
    using test::code_segment::arctan_entry;
    auto lookup = [&](GuestFunction* routine, uint32_t ratio) {
        ctx()->set_u32(reg::v1, ratio);
        routine(rdram(), ctx());
        return ctx()->u32(reg::fp);
    };
    auto between = [](uint32_t a, uint32_t b, uint32_t f, uint32_t bits) { return a + (((b - a) * f) >> bits); };
    EXPECT_EQ(lookup(func_802ACF64, 0), arctan_entry(0));
    EXPECT_EQ(lookup(func_802ACF64, 0x10000), 8192u);  // a tangent of 1.0 is an eighth of a turn
    EXPECT_EQ(lookup(func_802ACF64, 0x1280), between(arctan_entry(0x12), arctan_entry(0x13), 0x80, 8));
    EXPECT_EQ(lookup(func_802ACF64, 0x3FF00), arctan_entry(1023));
    EXPECT_EQ(lookup(func_802ACF64, 0x80000), between(arctan_entry(1023), arctan_entry(1024), 0, 8));
    EXPECT_EQ(lookup(func_802ACF64, 0x3FFFF), between(arctan_entry(1023), arctan_entry(1024), 0xFF, 8));

    EXPECT_EQ(lookup(func_802AD7FC, 0), 0u);
    EXPECT_EQ(lookup(func_802AD7FC, 0x8000), 65536u / 12);  // a sine of one half is a twelfth of a turn
    EXPECT_EQ(lookup(func_802AD7FC, 0xFFBF), between(arcsin_entry(1022), arcsin_entry(1023), 0x3F, 6));
    EXPECT_EQ(lookup(func_802AD7FC, 0xFFC0), arcsin_top_entry(0));
    EXPECT_EQ(lookup(func_802AD7FC, 0xFFFF), arcsin_top_entry(63));

    // The standard-convention forms: a0 in, v0 out.
    ctx()->set_u32(reg::a0, 0x10000);
    func_802ACF3C(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 8192u);
    ctx()->set_u32(reg::a0, 0xFFFF);
    func_802AD7D4(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), arcsin_top_entry(63));
}

}  // namespace
}  // namespace qv
