#include "renderer/base/matrix4.h"

#include <emmintrin.h>

#include <cmath>

namespace Kiln {

Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b) {
    const __m128 b0 = _mm_loadu_ps(&b[0]);
    const __m128 b1 = _mm_loadu_ps(&b[4]);
    const __m128 b2 = _mm_loadu_ps(&b[8]);
    const __m128 b3 = _mm_loadu_ps(&b[12]);
    Matrix4 result;
    for (int row = 0; row < 4; ++row) {
        const float* r = &a[4 * row];
        __m128 sum = _mm_mul_ps(_mm_set1_ps(r[0]), b0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[1]), b1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[2]), b2));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[3]), b3));
        _mm_storeu_ps(&result[4 * row], sum);
    }
    return result;
}

void transformPoint(const Matrix4& m, float x, float y, float z, float out[4]) {
    __m128 sum = _mm_mul_ps(_mm_set1_ps(x), _mm_loadu_ps(&m[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(y), _mm_loadu_ps(&m[4])));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(z), _mm_loadu_ps(&m[8])));
    sum = _mm_add_ps(sum, _mm_loadu_ps(&m[12]));
    _mm_storeu_ps(out, sum);
}

namespace {

// The adjugate of m (transposed cofactors) into inv; returns the determinant.
float adjugate(const Matrix4& m, Matrix4& inv) {
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

void scale(Matrix4& m, float factor) {
    const __m128 f = _mm_set1_ps(factor);
    for (int row = 0; row < 4; ++row) _mm_storeu_ps(&m[4 * row], _mm_mul_ps(_mm_loadu_ps(&m[4 * row]), f));
}

}  // namespace

Matrix4 invertMatrix(const Matrix4& m) {
    Matrix4 inv;
    const float determinant = adjugate(m, inv);
    scale(inv, 1.0f / determinant);
    return inv;
}

bool invertRegularMatrix(const Matrix4& m, Matrix4& out) {
    Matrix4 inv;
    const float determinant = adjugate(m, inv);
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    scale(inv, 1.0f / determinant);
    out = inv;
    return true;
}

bool isAffineMatrix(const Matrix4& m) { return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f; }

bool isIdentityMatrix(const Matrix4& m) { return m == kIdentityMatrix; }

bool hasFractionalW(const Matrix4& m) { return std::fabs(m[15]) >= 1e-6f && std::fabs(1.0f - m[15]) >= 1e-6f; }

}  // namespace Kiln
