#pragma once

// The console's fixed-point matrices: sixteen signed 16-bit integer parts row
// by row, then sixteen 16-bit fraction parts, each element being
// (integer << 16 | fraction) / 65536. In host memory the two half-words of
// every 32-bit word are swapped.

#include <cstdint>

namespace Kiln {

using FloatMatrix = float[4][4];

// `guestMatrix` points at the matrix's 64 bytes in guest RAM (host word order).
void fixedMatrixToFloat(const void* guestMatrix, FloatMatrix& out);
// Replace the integer or the fraction part of one element.
void setMatrixElementInteger(FloatMatrix& matrix, int row, int column, int32_t value);
void setMatrixElementFraction(FloatMatrix& matrix, int row, int column, int32_t value);

}  // namespace Kiln
