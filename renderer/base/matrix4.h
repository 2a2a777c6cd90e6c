// 4x4 single-precision matrices stored as four rows of four, in row-vector
// convention: a point is transformed as (x, y, z, 1) times the matrix, and
// the product a·b applies a first. The products run four lanes wide (SSE2).
#pragma once

#include <array>

namespace Kiln {

using Matrix4 = std::array<float, 16>;  // four rows

inline constexpr Matrix4 kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a·b.
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b);
// The general inverse by cofactors: the adjugate times the determinant's
// reciprocal (a singular matrix gives non-finite elements).
Matrix4 invertMatrix(const Matrix4& m);
// The same inverse into out when the determinant is finite and not zero; out is kept otherwise.
bool invertRegularMatrix(const Matrix4& m, Matrix4& out);
// (x, y, z, 1)·m into out[0..3].
void transformPoint(const Matrix4& m, float x, float y, float z, float out[4]);

// The fourth column is exactly (0, 0, 0, 1).
bool isAffineMatrix(const Matrix4& m);
// Exactly the identity.
bool isIdentityMatrix(const Matrix4& m);
// |m33| >= 1e-6 and |1 - m33| >= 1e-6: a perspective matrix with a view folded in.
bool hasFractionalW(const Matrix4& m);

}  // namespace Kiln
