#include "renderer/hle/fixed_matrix.h"

#include <cstring>

namespace Kiln {

void fixedMatrixToFloat(const void* guestMatrix, FloatMatrix& out) {
    uint16_t halves[32];
    std::memcpy(halves, guestMatrix, sizeof(halves));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int index = (4 * row + column) ^ 1;
            const int32_t integer = static_cast<int16_t>(halves[index]);
            const uint32_t fraction = halves[16 + index];
            const int32_t fixed = static_cast<int32_t>(static_cast<uint32_t>(integer) << 16 | fraction);
            out[row][column] = static_cast<float>(fixed) / 65536.0f;
        }
    }
}

void setMatrixElementInteger(FloatMatrix& matrix, int row, int column, int32_t value) {
    const int32_t current = static_cast<int32_t>(matrix[row][column] * 65536.0f);
    const uint32_t fixed = (static_cast<uint32_t>(value) & 0xFFFF) << 16 | (static_cast<uint32_t>(current) & 0xFFFF);
    matrix[row][column] = static_cast<float>(static_cast<int32_t>(fixed)) / 65536.0f;
}

void setMatrixElementFraction(FloatMatrix& matrix, int row, int column, int32_t value) {
    const int32_t current = static_cast<int32_t>(matrix[row][column] * 65536.0f);
    const uint32_t fixed = (static_cast<uint32_t>(current) & ~0xFFFFu) | (static_cast<uint32_t>(value) & 0xFFFF);
    matrix[row][column] = static_cast<float>(static_cast<int32_t>(fixed)) / 65536.0f;
}

}  // namespace Kiln
