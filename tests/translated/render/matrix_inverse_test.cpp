#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

constexpr uint32_t kSource = 0x80410000;
constexpr uint32_t kResult = 0x80410040;

using Matrix = std::array<float, 16>;

class MatrixInverseTest : public test::GuestTest {
protected:
    MatrixInverseTest() { test::code_segment::seed_render_core_data(rdram()); }
    uint32_t invert(const Matrix& m) {
        for (uint32_t i = 0; i < 16; ++i) write_f32(rdram(), kSource + 4 * i, m[i]);
        write_f32(rdram(), kResult, 7.0f);  // the result starts as garbage
        call_guest(rdram(), ctx(), func_8027B87C, kResult, kSource);
        return result_u32(ctx());
    }
    Matrix result() {
        Matrix m;
        for (uint32_t i = 0; i < 16; ++i) m[i] = read_f32(rdram(), kResult + 4 * i);
        return m;
    }
    // result x source, element by element within a tolerance of the identity.
    void expect_inverse_of(const Matrix& source) {
        const Matrix r = result();
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += r[4 * i + k] * source[4 * k + j];
                EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f) << "element " << i << ", " << j;
            }
        }
    }
};

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(MatrixInverseTest, AffineSourceGivesTheNegatedTranslationTimesTheInverseRotation) {
    // A rotation of 90 degrees about y with a translation: N is the transpose.
    const Matrix m = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, -2, 3, 1};
    EXPECT_EQ(invert(m), 1u);
    const Matrix expected = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, 2, -5, 1};
    EXPECT_EQ(result(), expected);
    expect_inverse_of(m);
    // A scaled, sheared block with every pivot row in a different place.
    const Matrix n = {0.5f, 2, 0, 0, 4, 1, 3, 0, 1, 0, 0.25f, 0, 1, 2, 3, 1};
    EXPECT_EQ(invert(n), 1u);
    expect_inverse_of(n);
}

TEST_F(MatrixInverseTest, SingularBlockGivesZeroAndTheIdentity) {
    struct Case {
        const char* what;
        Matrix m;
    };
    const Case cases[] = {
        {"two equal rows", {1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 4, 5, 6, 1}},
        {"zero column", {0, 2, 3, 0, 0, 1, 3, 0, 0, 5, 1, 0, 0, 0, 0, 1}},
        {"pivot within the tolerance", {1e-7f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(invert(c.m), 0u);
        EXPECT_EQ(result(), kIdentity);
    }
}

TEST_F(MatrixInverseTest, PerspectiveSourcesInvertThroughTheirPerspectivePart) {
    // m33 well away from zero: no swap.
    const Matrix general = {2, 0, 0, 0.5f, 0, 3, 0, 0, 0, 0, 4, 1, 1, 2, 3, 2};
    EXPECT_EQ(invert(general), 1u);
    expect_inverse_of(general);
    // A projection: m33 = 0, so row 2 (the largest |m[r][3]|) is swapped in,
    // and its index comes back as the column swapped into place.
    const Matrix projection = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.2f, -1, 0, 0, -2.2f, 0};
    EXPECT_EQ(invert(projection), 1u);
    expect_inverse_of(projection);
    // m33 = 0 and column 3 all zero: no row to swap in.
    const Matrix flat = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 0};
    EXPECT_EQ(invert(flat), 0u);
    EXPECT_EQ(result(), kIdentity);
}

TEST_F(MatrixInverseTest, SourceIsLeftUnchanged) {
    const Matrix projection = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.2f, -1, 0, 0, -2.2f, 0};
    invert(projection);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(read_f32(rdram(), kSource + 4 * i), projection[i]) << i;
}

}  // namespace
}  // namespace qv
