#include "renderer/gpu/matrix_decomposition.h"

#include <emmintrin.h>

#include <cmath>

namespace Kiln {

namespace {

constexpr float kDecompositionEpsilon = 1.1920929e-7f;  // 2^-23
constexpr float kDecompositionPi = 3.14159265358979f;

using Vector3 = std::array<float, 3>;

float dot3(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float length3(const Vector3& a) { return std::sqrt(dot3(a, a)); }

void normalize3(Vector3& a) {
    const float length = length3(a);
    for (float& value : a) value /= length;
}

Vector3 cross3(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot4(const Lanes4& a, const Lanes4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// The rotation matrix of q, one row per basis vector (row-vector convention).
std::array<Vector3, 3> rotationRows(const Lanes4& q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)},
             {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)},
             {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)}}};
}

// The quaternion of an orthonormal, right-handed set of rows.
Lanes4 quaternionFromRows(const std::array<Vector3, 3>& r) {
    Lanes4 q{};
    const float trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        s = 0.5f / s;
        q[0] = s * (r[1][2] - r[2][1]);
        q[1] = s * (r[2][0] - r[0][2]);
        q[2] = s * (r[0][1] - r[1][0]);
        return q;
    }
    int i = 0;
    if (r[1][1] > r[0][0]) i = 1;
    if (r[2][2] > r[i][i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float s = std::sqrt(r[i][i] - r[j][j] - r[k][k] + 1.0f);
    q[i] = s * 0.5f;
    s = 0.5f / s;
    q[j] = s * (r[i][j] + r[j][i]);
    q[k] = s * (r[i][k] + r[k][i]);
    q[3] = s * (r[j][k] - r[k][j]);
    return q;
}

float blendValue(float p, float c, float x) { return std::lerp(p, c, x); }

}  // namespace

DecomposedTransform decomposeMatrix(const Matrix4& input) {
    DecomposedTransform result;
    if (std::fabs(input[15]) < kDecompositionEpsilon) return result;
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m[i] = input[i] / input[15];

    // The determinant of the matrix without its perspective column is that of its 3x3 part.
    const Vector3 row0 = {m[0], m[1], m[2]}, row1 = {m[4], m[5], m[6]}, row2 = {m[8], m[9], m[10]};
    const float determinant = dot3(row0, cross3(row1, row2));
    if (std::fabs(determinant) < kDecompositionEpsilon) return result;

    if (std::fabs(m[3]) > kDecompositionEpsilon || std::fabs(m[7]) > kDecompositionEpsilon ||
        std::fabs(m[11]) > kDecompositionEpsilon) {
        Matrix4 q = m;
        q[3] = q[7] = q[11] = 0.0f;
        q[15] = 1.0f;
        const Matrix4 inverse = invertMatrix(q);
        const Lanes4 rightSide = {m[3], m[7], m[11], m[15]};
        for (int i = 0; i < 4; ++i) {
            result.perspective[i] = inverse[4 * i] * rightSide[0] + inverse[4 * i + 1] * rightSide[1] +
                                    inverse[4 * i + 2] * rightSide[2] + inverse[4 * i + 3] * rightSide[3];
        }
    } else {
        result.perspective = {0.0f, 0.0f, 0.0f, 1.0f};
    }

    result.translation = {m[12], m[13], m[14], 0.0f};

    std::array<Vector3, 3> rows = {row0, row1, row2};
    Lanes4& scale = result.scale;
    Lanes4& skew = result.skew;
    scale[0] = length3(rows[0]);
    normalize3(rows[0]);
    skew[2] = dot3(rows[0], rows[1]);
    for (int c = 0; c < 3; ++c) rows[1][c] -= skew[2] * rows[0][c];
    scale[1] = length3(rows[1]);
    normalize3(rows[1]);
    skew[2] /= scale[1];
    skew[1] = dot3(rows[0], rows[2]);
    for (int c = 0; c < 3; ++c) rows[2][c] -= skew[1] * rows[0][c];
    skew[0] = dot3(rows[1], rows[2]);
    for (int c = 0; c < 3; ++c) rows[2][c] -= skew[0] * rows[1][c];
    scale[2] = length3(rows[2]);
    normalize3(rows[2]);
    skew[1] /= scale[2];
    skew[0] /= scale[2];

    if (dot3(rows[0], cross3(rows[1], rows[2])) < 0.0f) {
        for (int i = 0; i < 3; ++i) {
            scale[i] = -scale[i];
            for (float& value : rows[i]) value = -value;
        }
        result.flipped = true;
    }
    result.rotation = quaternionFromRows(rows);
    result.valid = true;
    return result;
}

Matrix4 recomposeMatrix(const Lanes4& translation, const Lanes4& rotation, const Lanes4& skew, const Lanes4& scale,
                        const Lanes4& perspective) {
    const std::array<Vector3, 3> r = rotationRows(rotation);
    Matrix4 m = kIdentityMatrix;
    for (int c = 0; c < 3; ++c) {
        m[c] = scale[0] * r[0][c];
        m[4 + c] = scale[1] * (skew[2] * r[0][c] + r[1][c]);
        m[8 + c] = scale[2] * (skew[1] * r[0][c] + skew[0] * r[1][c] + r[2][c]);
        m[12 + c] = translation[c];
    }
    if (perspective == Lanes4{0.0f, 0.0f, 0.0f, 1.0f}) return m;
    Matrix4 perspectiveMatrix = kIdentityMatrix;
    for (int i = 0; i < 4; ++i) perspectiveMatrix[4 * i + 3] = perspective[i];
    return multiplyMatrices(m, perspectiveMatrix);
}

Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t) {
    Matrix4 result;
    for (int i = 0; i < 16; ++i) result[i] = std::lerp(a[i], b[i], t);
    return result;
}

void reconcileFlip(DecomposedTransform& p, const DecomposedTransform& c) {
    const float x = p.rotation[0], y = p.rotation[1], z = p.rotation[2], w = p.rotation[3];
    // p's rotation followed by a half turn about X, Y and Z.
    const std::array<Lanes4, 3> candidates = {Lanes4{w, z, -y, -x}, Lanes4{-z, w, x, -y}, Lanes4{y, -x, w, -z}};
    float best = std::fabs(dot4(p.rotation, c.rotation));
    int chosen = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const float value = std::fabs(dot4(candidates[axis], c.rotation));
        if (value > best) {
            best = value;
            chosen = axis;
        }
    }
    if (chosen < 0) return;
    p.rotation = candidates[chosen];
    for (int i = 0; i < 3; ++i) {
        if (i != chosen) p.scale[i] = -p.scale[i];
    }
}

DecomposedTransform interpolateDecomposed(const DecomposedTransform& p, const DecomposedTransform& c, float x,
                                          const DecomposedBlend& blend, bool spherical) {
    DecomposedTransform result = c;
    if (blend.position) {
        for (int i = 0; i < 3; ++i) result.translation[i] = blendValue(p.translation[i], c.translation[i], x);
    }
    if (blend.rotation) {
        Lanes4 target = c.rotation;
        float d = dot4(p.rotation, target);
        if (d <= 0.0f) {
            for (float& value : target) value = -value;
            d = -d;
        }
        float weight = x;
        if (spherical) {
            const float theta = approximateAcos({d, d, d, d})[0];
            const Lanes4 sines = approximateSin({theta, x * theta, 0.0f, 0.0f});
            weight = sines[0] == 0.0f ? x : sines[1] / sines[0];
        }
        Lanes4 q;
        for (int i = 0; i < 4; ++i) q[i] = p.rotation[i] + (target[i] - p.rotation[i]) * weight;
        const float length = std::sqrt(dot4(q, q));
        if (length > 0.0f) {
            for (float& value : q) value /= length;
        }
        result.rotation = q;
    }
    if (blend.scale) {
        for (int i = 0; i < 3; ++i) result.scale[i] = blendValue(p.scale[i], c.scale[i], x);
    }
    if (blend.skew) {
        for (int i = 0; i < 3; ++i) result.skew[i] = blendValue(p.skew[i], c.skew[i], x);
    }
    if (blend.perspective) {
        for (int i = 0; i < 4; ++i) result.perspective[i] = blendValue(p.perspective[i], c.perspective[i], x);
    }
    result.valid = true;
    return result;
}

Lanes4 approximateAcos(const Lanes4& input) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 x = _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(one, _mm_loadu_ps(input.data())));
    const __m128 ax = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    __m128 poly = _mm_set1_ps(-0.00436013f);
    poly = _mm_add_ps(_mm_mul_ps(poly, ax), _mm_set1_ps(0.01946747f));
    poly = _mm_add_ps(_mm_mul_ps(poly, ax), _mm_set1_ps(-0.04513027f));
    poly = _mm_add_ps(_mm_mul_ps(poly, ax), _mm_set1_ps(0.08797309f));
    poly = _mm_add_ps(_mm_mul_ps(poly, ax), _mm_set1_ps(-0.21453293f));
    poly = _mm_add_ps(_mm_mul_ps(poly, ax), _mm_set1_ps(kDecompositionPi * 0.5f));
    const __m128 r = _mm_mul_ps(_mm_sqrt_ps(_mm_sub_ps(one, ax)), poly);
    const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
    const __m128 reflected = _mm_sub_ps(_mm_set1_ps(kDecompositionPi), r);
    Lanes4 result;
    _mm_storeu_ps(result.data(), _mm_or_ps(_mm_and_ps(negative, reflected), _mm_andnot_ps(negative, r)));
    return result;
}

Lanes4 approximateSin(const Lanes4& input) {
    const __m128 twoPi = _mm_set1_ps(2.0f * kDecompositionPi);
    const __m128 pi = _mm_set1_ps(kDecompositionPi);
    const __m128 halfPi = _mm_set1_ps(0.5f * kDecompositionPi);
    __m128 x = _mm_loadu_ps(input.data());
    // Round x / 2π to the nearest integer (the default rounding mode) and take it off.
    const __m128 turns = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_div_ps(x, twoPi)));
    x = _mm_sub_ps(x, _mm_mul_ps(turns, twoPi));
    // Fold [π/2, π] and [-π, -π/2] back onto [-π/2, π/2].
    const __m128 above = _mm_cmpgt_ps(x, halfPi);
    const __m128 below = _mm_cmplt_ps(x, _mm_sub_ps(_mm_setzero_ps(), halfPi));
    x = _mm_or_ps(_mm_and_ps(above, _mm_sub_ps(pi, x)), _mm_andnot_ps(above, x));
    x = _mm_or_ps(_mm_and_ps(below, _mm_sub_ps(_mm_sub_ps(_mm_setzero_ps(), pi), x)), _mm_andnot_ps(below, x));
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 poly = _mm_set1_ps(-0.00018448f);
    poly = _mm_add_ps(_mm_mul_ps(poly, x2), _mm_set1_ps(0.00831094f));
    poly = _mm_add_ps(_mm_mul_ps(poly, x2), _mm_set1_ps(-0.16665578f));
    poly = _mm_add_ps(_mm_mul_ps(poly, x2), _mm_set1_ps(1.0f));
    Lanes4 result;
    _mm_storeu_ps(result.data(), _mm_mul_ps(x, poly));
    return result;
}

}  // namespace Kiln
