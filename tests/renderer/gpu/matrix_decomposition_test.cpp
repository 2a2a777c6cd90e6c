#include "renderer/gpu/matrix_decomposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "renderer/gpu/frame_matching.h"
#include "tests/support/frame_workload_builder.h"

namespace {

using Kiln::Matrix4;
using namespace frame_test;

void expectNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

Matrix4 skewMatrix(float xy, float xz, float yz) {
    Matrix4 m = Kiln::kIdentityMatrix;
    m[4] = xy;  // the second row leans along the first
    m[8] = xz;
    m[9] = yz;
    return m;
}

Matrix4 recompose(const Kiln::DecomposedTransform& d) {
    return Kiln::recomposeMatrix(d.translation, d.rotation, d.skew, d.scale, d.perspective);
}

TEST(MatrixDecomposition, RoundTripsTranslationRotationScaleSkewAndPerspective) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), offset(-50.0f, 50.0f), scale(0.3f, 3.0f),
        skew(-0.5f, 0.5f), small(-0.01f, 0.01f);
    for (int round = 0; round < 50; ++round) {
        Matrix4 m = Kiln::multiplyMatrices(scaleMatrix(scale(random), scale(random), scale(random)),
                                           skewMatrix(skew(random), skew(random), skew(random)));
        m = Kiln::multiplyMatrices(m, rotationZ(angle(random)));
        m = Kiln::multiplyMatrices(m, rotationY(angle(random)));
        m = Kiln::multiplyMatrices(m, translationMatrix(offset(random), offset(random), offset(random)));
        if (round % 2 == 1) {
            Matrix4 perspective = Kiln::kIdentityMatrix;
            perspective[3] = small(random);
            perspective[7] = small(random);
            perspective[11] = small(random);
            m = Kiln::multiplyMatrices(m, perspective);
        }
        const Kiln::DecomposedTransform d = Kiln::decomposeMatrix(m);
        ASSERT_TRUE(d.valid) << round;
        EXPECT_FALSE(d.flipped);
        // The split works on the matrix divided by its w.
        Matrix4 normalized = m;
        for (float& value : normalized) value /= m[15];
        const Matrix4 back = recompose(d);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(back[i], normalized[i], 1e-5f * std::max(1.0f, std::fabs(normalized[i])))
                << round << " element " << i;
        }
    }
}

TEST(MatrixDecomposition, AMirroredMatrixIsFlippedAndStillRoundTrips) {
    const Matrix4 m =
        Kiln::multiplyMatrices(Kiln::multiplyMatrices(scaleMatrix(-2.0f, 1.0f, 1.0f), rotationZ(30.0f)),
                               translationMatrix(1, 2, 3));
    const Kiln::DecomposedTransform d = Kiln::decomposeMatrix(m);
    ASSERT_TRUE(d.valid);
    EXPECT_TRUE(d.flipped);
    expectNear(recompose(d), m, 1e-5f);
}

TEST(MatrixDecomposition, SingularOrZeroWMatricesAreInvalidAndInterpolateByComponents) {
    Matrix4 zeroW = translationMatrix(1, 2, 3);
    zeroW[15] = 1e-8f;
    for (const Matrix4& m : {scaleMatrix(1.0f, 0.0f, 1.0f), zeroW}) {
        EXPECT_FALSE(Kiln::decomposeMatrix(m).valid);
    }

    Kiln::TransformMatch match;
    match.interpolatePosition = true;
    match.interpolateRotation = true;
    match.decompositions[0] = Kiln::decomposeMatrix(Kiln::kIdentityMatrix);
    match.decompositions[1] = Kiln::decomposeMatrix(scaleMatrix(1.0f, 0.0f, 1.0f));
    const Matrix4 a = translationMatrix(0, 0, 0);
    const Matrix4 b = Kiln::multiplyMatrices(rotationZ(90.0f), translationMatrix(10, 0, 0));
    const Matrix4 half = match.interpolate(0.5f, a, b, true);
    // Element by element: the rotation rows are averaged, not turned.
    EXPECT_NEAR(half[0], 0.5f, 1e-6f);
    EXPECT_NEAR(half[1], 0.5f, 1e-6f);
    EXPECT_NEAR(half[12], 5.0f, 1e-6f);
}

TEST(MatrixDecomposition, ComponentInterpolationAtWeightOneIsBitExact) {
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    Kiln::TransformMatch match;
    match.decompositionEnabled = false;
    match.interpolatePosition = match.interpolateRotation = match.interpolatePerspective = true;
    for (int round = 0; round < 20; ++round) {
        Matrix4 a, b;
        for (int i = 0; i < 16; ++i) {
            a[i] = value(random);
            b[i] = value(random);
        }
        const Matrix4 result = match.interpolate(1.0f, a, b, true);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(result[i], b[i]) << round << " element " << i;
        const Matrix4 start = match.interpolate(0.0f, a, b, true);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(start[i], a[i]) << round << " element " << i;
    }
}

Kiln::TransformMatch decomposedMatch(const Matrix4& previous, const Matrix4& current) {
    Kiln::TransformMatch match;
    match.decompositions[0] = Kiln::decomposeMatrix(previous);
    match.decompositions[1] = Kiln::decomposeMatrix(current);
    match.currentSlot = 1;
    match.interpolatePosition = match.interpolateRotation = match.interpolateScale = match.interpolateSkew = true;
    return match;
}

TEST(MatrixDecomposition, ALargeTurnBlendsAlongTheShorterArc) {
    const Matrix4 a = Kiln::kIdentityMatrix;
    const Matrix4 b = rotationZ(270.0f);
    const Matrix4 half = decomposedMatch(a, b).interpolate(0.5f, a, b, true);
    const float degrees = std::atan2(half[1], half[0]) * 180.0f / 3.14159265f;
    EXPECT_NEAR(degrees, -48.9f, 0.2f);  // the weight sin(θ/2) / sin θ toward -90°, not +135°
    EXPECT_NEAR(std::hypot(half[0], half[1]), 1.0f, 1e-5f);
    expectNear(decomposedMatch(a, b).interpolate(1.0f, a, b, true), b, 1e-5f);
}

TEST(MatrixDecomposition, AHandednessFlipKeepsScaleSignsConsistent) {
    const Matrix4 a = Kiln::multiplyMatrices(scaleMatrix(-1.0f, 1.0f, 1.0f), translationMatrix(2, 0, 0));
    const Matrix4 b = Kiln::multiplyMatrices(rotationZ(30.0f), translationMatrix(4, 0, 0));
    const Kiln::TransformMatch match = decomposedMatch(a, b);
    ASSERT_TRUE(match.decompositions[0].flipped);
    ASSERT_FALSE(match.decompositions[1].flipped);

    Kiln::DecomposedTransform p = match.decompositions[0];
    Kiln::reconcileFlip(p, match.decompositions[1]);
    EXPECT_LT(p.scale[0], 0.0f);  // only the mirrored axis keeps a negative scale
    EXPECT_GT(p.scale[1], 0.0f);
    EXPECT_GT(p.scale[2], 0.0f);

    expectNear(match.interpolate(0.0f, a, b, true), a, 1e-5f);
    expectNear(match.interpolate(1.0f, a, b, true), b, 1e-5f);
    const Matrix4 half = match.interpolate(0.5f, a, b, true);
    EXPECT_NEAR(std::hypot(half[4], half[5]), 1.0f, 1e-5f);  // the unmirrored rows keep their length
    EXPECT_NEAR(half[10], 1.0f, 1e-5f);
    EXPECT_NEAR(half[12], 3.0f, 1e-5f);
}

TEST(MatrixDecomposition, AcosAndSinApproximationsStayWithinTenThousandths) {
    for (int i = 0; i <= 400; i += 4) {
        Kiln::Lanes4 x;
        for (int lane = 0; lane < 4; ++lane) x[lane] = -1.0f + static_cast<float>(i + lane) / 200.0f;
        const Kiln::Lanes4 acos = Kiln::approximateAcos(x);
        for (int lane = 0; lane < 4; ++lane) {
            if (x[lane] > 1.0f) continue;
            EXPECT_NEAR(acos[lane], std::acos(x[lane]), 1e-4f) << x[lane];
        }
    }
    EXPECT_NEAR(Kiln::approximateAcos({1.5f, -2.0f, 0, 0})[0], 0.0f, 1e-4f);  // clamped
    EXPECT_NEAR(Kiln::approximateAcos({1.5f, -2.0f, 0, 0})[1], 3.14159265f, 1e-4f);
    for (int i = -400; i <= 400; i += 4) {
        Kiln::Lanes4 x;
        for (int lane = 0; lane < 4; ++lane) x[lane] = static_cast<float>(i + lane) / 40.0f;
        const Kiln::Lanes4 sin = Kiln::approximateSin(x);
        for (int lane = 0; lane < 4; ++lane) EXPECT_NEAR(sin[lane], std::sin(x[lane]), 1e-4f) << x[lane];
    }
}

TEST(MatrixDecomposition, LerpMatrixBlendsEveryElement) {
    const Matrix4 a = translationMatrix(0, 0, 0);
    const Matrix4 b = Kiln::multiplyMatrices(scaleMatrix(3, 3, 3), translationMatrix(4, 8, 12));
    const Matrix4 quarter = Kiln::lerpMatrix(a, b, 0.25f);
    EXPECT_FLOAT_EQ(quarter[0], 1.5f);
    EXPECT_FLOAT_EQ(quarter[13], 2.0f);
    EXPECT_EQ(Kiln::lerpMatrix(a, b, 1.0f), b);
}

}  // namespace
