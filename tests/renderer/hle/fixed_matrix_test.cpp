#include "renderer/hle/fixed_matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Builds the matrix as it lies in guest RAM in host word order: half-word i
// of the console's layout sits at host half-word i ^ 1.
std::array<uint16_t, 32> guestMatrix(const int32_t (&fixed)[16]) {
    std::array<uint16_t, 32> halves{};
    for (int i = 0; i < 16; ++i) {
        halves[i ^ 1] = static_cast<uint16_t>(static_cast<uint32_t>(fixed[i]) >> 16);
        halves[(16 + i) ^ 1] = static_cast<uint16_t>(static_cast<uint32_t>(fixed[i]) & 0xFFFF);
    }
    return halves;
}

}  // namespace

TEST(FixedMatrix, ConvertsGuestMatricesToFloat) {
    struct Case {
        int32_t fixed[16];
        float expected[16];
    };
    const Case cases[] = {
        {{0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{0x8000, -0x8000, 0x18000, -0x10000, 1, -1, 0x7FFF0000, -0x7FFF0000, 0x4000, 0, 0, 0, 0x120000, -0x30000,
          0x50000, 0x10000},
         {0.5f, -0.5f, 1.5f, -1.0f, 1.0f / 65536, -1.0f / 65536, 32767.0f, -32767.0f, 0.25f, 0, 0, 0, 18.0f, -3.0f,
          5.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const auto halves = guestMatrix(c.fixed);
        Kiln::FloatMatrix matrix;
        Kiln::fixedMatrixToFloat(halves.data(), matrix);
        for (int i = 0; i < 16; ++i) {
            EXPECT_FLOAT_EQ(matrix[i / 4][i % 4], c.expected[i]) << "element " << i;
        }
    }
}

TEST(FixedMatrix, SetsIntegerAndFractionParts) {
    Kiln::FloatMatrix matrix{};
    matrix[1][2] = 2.75f;
    Kiln::setMatrixElementInteger(matrix, 1, 2, 5);
    EXPECT_FLOAT_EQ(matrix[1][2], 5.75f);
    Kiln::setMatrixElementInteger(matrix, 1, 2, 0xFFFF);  // -1 as a signed half-word
    EXPECT_FLOAT_EQ(matrix[1][2], -0.25f);
    Kiln::setMatrixElementFraction(matrix, 1, 2, 0x8000);
    EXPECT_FLOAT_EQ(matrix[1][2], -0.5f);
    matrix[3][0] = 7.0f;
    Kiln::setMatrixElementFraction(matrix, 3, 0, 0x4000);
    EXPECT_FLOAT_EQ(matrix[3][0], 7.25f);
    Kiln::setMatrixElementFraction(matrix, 3, 0, 0x1C000);  // only the low 16 bits count
    EXPECT_FLOAT_EQ(matrix[3][0], 7.75f);
}
