#include "renderer/hle/rsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "renderer/frame/guest_memory_view.h"
#include "tests/support/exact_line.h"
#include "tests/support/rsp_fixture.h"

namespace {

using Kiln::Matrix4;
using Kiln::kIdentityMatrix;
using qv::test::kMtxLoad;
using qv::test::kMtxProjection;
using qv::test::kMtxPush;

Matrix4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
Matrix4 scaling(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }
Matrix4 perspective(float m33) { return {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -2, m33}; }

void expectNear(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

// The camera split a test stands in for: it records what it was given.
Matrix4 estimatedFrom;
void fakeEstimate(const Matrix4& m, Matrix4& view, Matrix4& projection) {
    estimatedFrom = m;
    view = translation(0, 0, -5);
    projection = scaling(3);
}

class RSPState : public qv::test::RSPTest {};

TEST(RSPMatrices, ProductsInversesAndPredicates) {
    const Matrix4 a = {2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 5, 6, 7, 1};
    expectNear(Kiln::multiplyMatrices(a, kIdentityMatrix), a);
    // The product applies its left matrix first: translate, then scale.
    float point[4];
    Kiln::transformPoint(Kiln::multiplyMatrices(translation(1, 2, 3), scaling(2)), 1, 1, 1, point);
    EXPECT_EQ(point[0], 4.0f);
    EXPECT_EQ(point[1], 6.0f);
    EXPECT_EQ(point[2], 8.0f);
    EXPECT_EQ(point[3], 1.0f);
    expectNear(Kiln::multiplyMatrices(a, Kiln::invertMatrix(a)), kIdentityMatrix);
    expectNear(Kiln::invertMatrix(perspective(0)), Kiln::invertMatrix(perspective(0)));
    expectNear(Kiln::multiplyMatrices(Kiln::invertMatrix(perspective(0.5f)), perspective(0.5f)), kIdentityMatrix);
    // The checked form gives the same inverse, and keeps its output for a singular or non-finite matrix.
    Matrix4 inverse = scaling(7);
    ASSERT_TRUE(Kiln::invertRegularMatrix(a, inverse));
    EXPECT_EQ(inverse, Kiln::invertMatrix(a));
    for (const Matrix4& singular : {scaling(0), Matrix4{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1},
                                    scaling(std::numeric_limits<float>::infinity())}) {
        inverse = scaling(7);
        EXPECT_FALSE(Kiln::invertRegularMatrix(singular, inverse));
        EXPECT_EQ(inverse, scaling(7));
    }

    EXPECT_TRUE(Kiln::isAffineMatrix(a));
    EXPECT_FALSE(Kiln::isAffineMatrix(perspective(1)));
    EXPECT_TRUE(Kiln::isIdentityMatrix(kIdentityMatrix));
    EXPECT_FALSE(Kiln::isIdentityMatrix(scaling(1.0001f)));
    EXPECT_FALSE(Kiln::hasFractionalW(perspective(0)));
    EXPECT_FALSE(Kiln::hasFractionalW(perspective(1)));
    EXPECT_TRUE(Kiln::hasFractionalW(perspective(0.5f)));
}

TEST_F(RSPState, ModelviewPushStopsAt32AndPopStopsAt1) {
    for (int i = 0; i < 40; ++i) {
        seed_fixed_matrix(0x20000 + 64 * i, translation(float(i), 0, 0));
        rsp().loadMatrix(0x20000 + 64 * i, static_cast<uint8_t>(kMtxLoad | kMtxPush));
    }
    EXPECT_EQ(rsp().modelviewStackSize, 32);
    // The pushes past the depth overwrite the top: it holds the last matrix.
    EXPECT_EQ(rsp().modelview()[12], 39.0f);
    EXPECT_EQ(rsp().modelviewSegmentedAddresses[31], 0x20000u + 64 * 39);
    EXPECT_EQ(rsp().modelviewStack[30][12], 29.0f);
    rsp().mvpDirty = 0;
    rsp().popMatrix(100);
    EXPECT_EQ(rsp().modelviewStackSize, 1);
    EXPECT_EQ(rsp().mvpDirty, 1);
    EXPECT_EQ(rsp().modelview()[12], 0.0f);  // every load pushed: level 1 is the reset zero matrix
}

TEST_F(RSPState, ModelviewMultiplyAppliesTheNewMatrixFirst) {
    seed_fixed_matrix(0x20000, scaling(2));
    seed_fixed_matrix(0x20040, translation(1, 0, 0));
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(kMtxLoad));
    rsp().loadMatrix(0x20040, 0);
    expectNear(rsp().modelview(), Kiln::multiplyMatrices(translation(1, 0, 0), scaling(2)));
    EXPECT_EQ(rsp().modelviewPhysicalAddresses[0], 0x20040u);
}

TEST_F(RSPState, ProjectionLoadsKeepOrSplitTheView) {
    rsp().cameraEstimator = &fakeEstimate;
    seed_fixed_matrix(0x20000, perspective(1));
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(kMtxProjection | kMtxLoad | kMtxPush));
    EXPECT_EQ(rsp().projectionStackSize, 1);  // the push bit means nothing for projections
    expectNear(rsp().projection().projection, perspective(1));
    expectNear(rsp().projection().view, kIdentityMatrix);
    expectNear(rsp().projection().viewProjection, perspective(1));
    EXPECT_EQ(rsp().projectionChanged, 1);

    seed_fixed_matrix(0x20040, perspective(0.5f));
    rsp().loadMatrix(0x20040, static_cast<uint8_t>(kMtxProjection | kMtxLoad));
    expectNear(estimatedFrom, perspective(0.5f));
    expectNear(rsp().projection().view, translation(0, 0, -5));
    expectNear(rsp().projection().projection, scaling(3));
    expectNear(rsp().projection().viewProjection, perspective(0.5f));
    EXPECT_EQ(rsp().projectionPhysicalAddresses[0], 0x20040u);
}

TEST_F(RSPState, AFractionalWLoadGoesThroughTheCameraEstimate) {
    seed_fixed_matrix(0x20000, perspective(0.5f));
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(kMtxProjection | kMtxLoad));
    // No view folded in along x (M[0][2] = M[0][3] = 0): the split meets 0 / 0 and keeps the whole matrix.
    expectNear(rsp().projection().view, kIdentityMatrix);
    expectNear(rsp().projection().projection, perspective(0.5f));
}

TEST_F(RSPState, ProjectionMultipliesGoToTheViewOrTheProjection) {
    seed_fixed_matrix(0x20000, perspective(0));
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(kMtxProjection | kMtxLoad));
    seed_fixed_matrix(0x20040, translation(0, 0, -4));  // affine, not the identity: the view
    rsp().loadMatrix(0x20040, static_cast<uint8_t>(kMtxProjection));
    expectNear(rsp().projection().view, translation(0, 0, -4));
    expectNear(rsp().projection().projection, perspective(0));
    expectNear(rsp().projection().viewProjection, Kiln::multiplyMatrices(translation(0, 0, -4), perspective(0)));

    seed_fixed_matrix(0x20080, kIdentityMatrix);  // the identity: the projection (to itself)
    rsp().projectionChanged = 0;
    rsp().loadMatrix(0x20080, static_cast<uint8_t>(kMtxProjection));
    expectNear(rsp().projection().view, translation(0, 0, -4));
    expectNear(rsp().projection().projection, perspective(0));
    EXPECT_EQ(rsp().projectionChanged, 1);

    seed_fixed_matrix(0x200C0, perspective(0));  // not affine: the projection
    rsp().loadMatrix(0x200C0, static_cast<uint8_t>(kMtxProjection));
    expectNear(rsp().projection().projection, Kiln::multiplyMatrices(perspective(0), perspective(0)));
    expectNear(rsp().projection().view, translation(0, 0, -4));
}

TEST_F(RSPState, ProjectionStackPushCopiesAndPopMarksChanges) {
    seed_fixed_matrix(0x20000, scaling(2));
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(kMtxProjection | kMtxLoad));
    for (int i = 0; i < 20; ++i) rsp().pushProjection();
    EXPECT_EQ(rsp().projectionStackSize, 16);
    expectNear(rsp().projection().projection, scaling(2));
    EXPECT_EQ(rsp().projectionPhysicalAddresses[15], 0x20000u);
    rsp().projectionChanged = rsp().mvpDirty = 0;
    rsp().popProjection();
    EXPECT_EQ(rsp().projectionStackSize, 15);
    EXPECT_EQ(rsp().projectionChanged, 1);
    EXPECT_EQ(rsp().mvpDirty, 1);
}

TEST_F(RSPState, FloatAndForcedMatrices) {
    const Matrix4 m = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 3.5f, -2, 1, 1};
    seed_float_matrix(0x20000, m);
    rsp().loadFloatMatrix(0x20000, static_cast<uint8_t>(kMtxLoad));
    expectNear(rsp().modelview(), m);
    seed_fixed_matrix(0x20040, translation(7, 0, 0));
    rsp().forceMatrix(0x20040);
    expectNear(rsp().mvp, translation(7, 0, 0));
    EXPECT_EQ(rsp().mvpForced, 1);
    EXPECT_EQ(rsp().mvpDirty, 0);
}

TEST_F(RSPState, ElementModificationReachesTheThreeMatrices) {
    struct Case {
        uint16_t offset;
        int target;  // 0 MVP, 1 view-projection, 2 modelview, -1 none
        int row, column;
        bool fraction;
    };
    const Case cases[] = {
        {0x00, 0, 0, 0, false},  {0x18, 0, 3, 0, false},  {0x28, 0, 1, 0, true},   {0x3C, 0, 3, 2, true},
        {0xFFC0, 1, 0, 0, false}, {0xFFE4, 1, 0, 2, true}, {0xFF80, 2, 0, 0, false}, {0xFFB8, 2, 3, 0, true},
        {0x40, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        rsp().mvp = kIdentityMatrix;
        rsp().projection().viewProjection = kIdentityMatrix;
        rsp().modelview() = kIdentityMatrix;
        rsp().mvpForced = rsp().projectionChanged = 0;
        rsp().modifyMatrixElements(c.offset, 0x0003FFFF);
        Matrix4* targets[3] = {&rsp().mvp, &rsp().projection().viewProjection, &rsp().modelview()};
        for (int t = 0; t < 3; ++t) {
            Matrix4 expected = kIdentityMatrix;
            if (t == c.target) {
                float& first = expected[4 * c.row + c.column];
                float& second = expected[4 * c.row + c.column + 1];
                if (c.fraction) {
                    first = std::floor(first) + 3.0f / 65536.0f;
                    second = std::floor(second) + 65535.0f / 65536.0f;
                } else {
                    first = 3.0f;
                    second = -1.0f;
                }
            }
            expectNear(*targets[t], expected);
        }
        EXPECT_EQ(rsp().mvpForced, c.target == 0 ? 1 : 0) << c.offset;
        EXPECT_EQ(rsp().projectionChanged, c.target == 1 ? 1 : 0) << c.offset;
    }
}

TEST_F(RSPState, ViewportsAlignToTheColorImage) {
    seed_viewport(0x30000, {640, 480, 511, 0, 640, 480, 511, 0});
    rsp().setViewport(0x30000);
    EXPECT_EQ(rsp().viewport().scale[0], 160.0f);
    EXPECT_EQ(rsp().viewport().scale[1], 120.0f);
    EXPECT_EQ(rsp().viewport().scale[2], 511.0f / 1024.0f);
    EXPECT_EQ(rsp().viewport().translate[0], 160.0f);
    EXPECT_EQ(rsp().viewport().translate[2], 511.0f / 1024.0f);
    EXPECT_EQ(rsp().viewportChanged, 1);

    // Origin 512 on a 320-wide image: 320 * 512 * 4 / 1024 = 640 quarter pixels more.
    rsp().setViewportAlign(512, 8, -4);
    rsp().setViewport(0x30000);
    EXPECT_EQ(rsp().viewport().translate[0], (640.0f + 640.0f + 8.0f) / 4.0f);
    EXPECT_EQ(rsp().viewport().translate[1], (480.0f - 4.0f) / 4.0f);
    EXPECT_EQ(rsp().viewportOrigins[0], 512);
    rsp().setViewportAligned(0x30000, 2048, 0, 0);
    EXPECT_EQ(rsp().viewport().translate[0], 160.0f);

    rsp().pushViewport();
    rsp().setViewportAligned(0x30000, 0, 0, 0);
    rsp().popViewport();
    EXPECT_EQ(rsp().viewportStackSize, 1);
    EXPECT_EQ(rsp().viewport().translate[0], 160.0f);
}

TEST_F(RSPState, LightsLookAtAndFog) {
    seed_light(0x30000, 10, 20, 30, 0, 0, 0);
    rsp().setLookAt(0, 0x30000);
    EXPECT_EQ(rsp().lookAtX[0], 0.0f);
    EXPECT_EQ(rsp().lookAtX[1], 0.0f);
    EXPECT_EQ(rsp().lookAtX[2], 0.0f);
    EXPECT_FALSE(std::isnan(rsp().lookAtX[0]));
    seed_light(0x30010, 0, 0, 0, 3, 0, -4);
    rsp().setLookAt(1, 0x30010);
    EXPECT_FLOAT_EQ(rsp().lookAtY[0], 0.6f);
    EXPECT_FLOAT_EQ(rsp().lookAtY[2], -0.8f);

    rsp().setLight(2, 0x30000);
    EXPECT_EQ(rsp().lights[2].colorByte(1), 20);
    rsp().setLightColor(3, 0x11223344);
    EXPECT_EQ(rsp().lights[3].byte(0), 0x11);
    EXPECT_EQ(rsp().lights[3].byte(6), 0x33);
    rsp().setLightCount(0x1FF);
    EXPECT_EQ(rsp().lightCount, 0xFFu);
    EXPECT_EQ(rsp().usedLightCount(), 7u);
    EXPECT_EQ(rsp().lightsChanged, 1);

    rsp().setFog(-256, 300);
    EXPECT_EQ(rsp().fogMultiplier, -256.0f);
    EXPECT_EQ(rsp().fogOffset, 300.0f);
}

TEST_F(RSPState, ExtendedAddressesAreDirectOnlyWithTheFlag) {
    rsp().setSegment(0, 0x1000);
    EXPECT_EQ(rsp().fromSegmented(0x80123450), 0x124450u);  // segment 0 plus the low 24 bits
    state.setExtendedRDRAM(true);
    EXPECT_EQ(rsp().fromSegmented(0x80123454), 0x123454u);  // direct, unaligned
    EXPECT_EQ(rsp().fromSegmented(0x00123454), 0x124450u);
    rsp().setColorImage(0, 2, 320, 0x80200000);
    rsp().setDepthImage(0x00200000);
    rsp().setTextureImage(2, 1, 64, 0x80300004);
    // The images reach the display processor: extended addresses direct, the depth image through segment 0.
    const Kiln::RDP& rdp = *state.rdp;
    EXPECT_EQ(rdp.colorImage.fmt, 0u);
    EXPECT_EQ(rdp.colorImage.siz, 2u);
    EXPECT_EQ(rdp.colorImage.width, 320u);
    EXPECT_EQ(rdp.colorImage.address, 0x200000u);
    EXPECT_EQ(rdp.depthImage.address, 0x201000u);
    EXPECT_EQ(rdp.textureImage, (Kiln::TextureImage{0x300004, 2, 1, 64}));
}

TEST_F(RSPState, ModeStacks) {
    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
    EXPECT_EQ(rsp().otherMode().H, 0x00080CFFu);
    state.drawStateChanges.clear();
    rsp().setGeometryMode(0x5);
    rsp().pushGeometryMode();
    rsp().modifyGeometryMode(~0x1u, 0x100);
    EXPECT_EQ(rsp().geometryMode(), 0x00800104u);
    rsp().clearGeometryMode(0x00800000);
    EXPECT_EQ(rsp().geometryMode(), 0x104u);
    rsp().popGeometryMode();
    EXPECT_EQ(rsp().geometryMode(), 0x00800005u);
    EXPECT_TRUE(state.drawStateChanges.isSet(Kiln::DrawStateChange::GeometryMode));

    // Each other-mode change reaches the display processor, and the pop restores it there too.
    const Kiln::RDP& rdp = *state.rdp;
    rsp().setOtherModeL(2, 4, 0x20);
    EXPECT_EQ(rdp.otherMode.H, 0x80CFFu);
    EXPECT_EQ(rdp.otherMode.L, 0x20u);
    rsp().pushOtherMode();
    rsp().setOtherModeH(32, 0, 0x1234);
    EXPECT_EQ(rdp.otherMode.H, 0x1234u);
    EXPECT_EQ(rdp.otherMode.L, 0x20u);
    rsp().popOtherMode();
    EXPECT_EQ(rdp.otherMode.H, 0x80CFFu);
    EXPECT_EQ(rdp.otherMode.L, 0x20u);
}

TEST_F(RSPState, ExtendedMatricesAndTheirInverses) {
    const Matrix4 a = translation(1, 2, 3);
    const Matrix4 b = scaling(2);
    seed_float_matrix(0x20000, a);
    seed_float_matrix(0x20040, b);
    rsp().lightsChanged = rsp().lookAtChanged = rsp().projectionChanged = rsp().mvpDirty = 0;
    rsp().setExtendedMatrixA(0x20000);
    rsp().setExtendedMatrixB(0x20040);
    expectNear(rsp().extendedMatrixAB, Kiln::multiplyMatrices(a, b));
    expectNear(rsp().inverseExtendedMatrixA, translation(-1, -2, -3));
    expectNear(rsp().inverseExtendedMatrixB, scaling(0.5f));
    expectNear(Kiln::multiplyMatrices(rsp().extendedMatrixAB, rsp().inverseExtendedMatrixAB), kIdentityMatrix);
    EXPECT_EQ(rsp().lightsChanged + rsp().lookAtChanged + rsp().projectionChanged + rsp().mvpDirty, 4);
    rsp().resetExtended();
    expectNear(rsp().extendedMatrixAB, kIdentityMatrix);
    expectNear(rsp().inverseExtendedMatrixA, kIdentityMatrix);
}

TEST_F(RSPState, TransformGroupsPushPopAndEdit) {
    Kiln::TransformGroup group;
    group.id = 7;
    group.editable = 1;
    rsp().pushTransformGroup(group, true, false);
    EXPECT_EQ(rsp().modelviewGroups.depth, 2);
    EXPECT_EQ(rsp().modelviewGroups.changed, 1);
    rsp().popTransformGroup(5, false);
    EXPECT_EQ(rsp().modelviewGroups.depth, 1);
    rsp().pushTransformGroup(group, false, false);  // no push: the top is replaced
    EXPECT_EQ(rsp().modelviewGroups.top().id, 7u);

    // A vertex load records the group, the world transform and its address.
    standard_camera();
    seed_vertices(0x40000, {{}});
    rsp().setVertex(0x40000, 1, 0);
    ASSERT_EQ(workload().transformGroups.size(), 2u);
    Kiln::TransformGroup settings;
    settings.position = 0;
    settings.editable = 0;
    rsp().editTransformGroup(0x10000, false, settings);  // the modelview's address
    EXPECT_EQ(workload().transformGroups[1].id, 7u);
    EXPECT_EQ(workload().transformGroups[1].position, 0);
    EXPECT_EQ(workload().transformGroups[1].editable, 0);
    settings.position = 1;
    rsp().editTransformGroup(0x10000, false, settings);  // no longer editable
    EXPECT_EQ(workload().transformGroups[1].position, 0);
}

TEST_F(RSPState, ResetRestoresTheDefaults) {
    standard_camera();
    rsp().setLightCount(3);
    rsp().setSegment(4, 0x1234);
    rsp().setAlwaysBranch(true);
    rsp().reset();
    EXPECT_EQ(rsp().currentProjectionIndex, -1);
    EXPECT_EQ(rsp().lightCount, 0u);
    EXPECT_EQ(rsp().segments[4], 0u);
    EXPECT_EQ(rsp().alwaysBranch, 0);
    EXPECT_EQ(rsp().fogChanged, 1);
    EXPECT_EQ(rsp().lookAtChanged, 1);
    EXPECT_EQ(rsp().lightsChanged, 0);
    EXPECT_EQ(rsp().viewportOrigin, 2048);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{1, 1, -1, -1}));
    expectNear(rsp().modelview(), Matrix4{});
}

}  // namespace
