#include "renderer/gpu/frame_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/frame_workload_builder.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace {

using Kiln::FrameInterpolator;
using Kiln::Matrix4;
using Kiln::Projection;
using Kiln::TransformGroup;
using namespace frame_test;

const Matrix4 kInterpolationProjection = perspectiveMatrix(1.0f, 4.0f / 3.0f, 1.0f, 100.0f);

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

TEST(CameraEstimate, ATurnedViewTimesAPerspectiveSplitsBack) {
    const Matrix4 view = Kiln::multiplyMatrices(rotationY(30.0f), translationMatrix(1, 2, -5));
    Matrix4 v, p;
    Kiln::estimateViewAndProjection(Kiln::multiplyMatrices(view, kInterpolationProjection), v, p);
    expectMatrixNear(v, view, 1e-5f);
    expectMatrixNear(p, kInterpolationProjection, 1e-4f);
}

TEST(CameraEstimate, ANaNSplitFallsBackToIdentityAndTheMatrix) {
    Matrix4 m = Kiln::multiplyMatrices(translationMatrix(0, 0, -5), kInterpolationProjection);
    m[3] = 0.0f;  // M[0][3]
    m[2] = 0.0f;  // M[0][2]: 0 / 0
    Matrix4 v, p;
    Kiln::estimateViewAndProjection(m, v, p);
    EXPECT_EQ(v, Kiln::kIdentityMatrix);
    EXPECT_EQ(p, m);
}

TEST(CameraEstimate, NearFarAndFieldOfViewHaveTheirFloors) {
    struct Case {
        const char* name;
        Matrix4 projection;
        float nearPlane, farPlane, fieldOfView;
    };
    Matrix4 degenerate = kInterpolationProjection;
    degenerate[14] = -degenerate[14];  // a plane behind the eye
    degenerate[5] = 1e6f;              // a field of view of nearly nothing
    const Case cases[] = {
        {"standard", kInterpolationProjection, 1.0f, 100.0f, 1.0f},
        {"floors", degenerate, 1e-5f, 1e-4f, 0.01f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Kiln::estimateNearPlane(c.projection), c.nearPlane, 1e-4f) << c.name;
        EXPECT_NEAR(Kiln::estimateFarPlane(c.projection), c.farPlane, 1e-3f) << c.name;
        EXPECT_NEAR(Kiln::estimateFieldOfView(c.projection), c.fieldOfView, 1e-5f) << c.name;
    }
}

struct CameraScene {
    MatchingSetup setup;
    uint32_t camera = 0;
    Kiln::InterpolationContext context;
};

// One workload with one perspective projection of a camera with aspect mode `aspect`.
void buildCameraScene(CameraScene& scene, uint8_t aspect) {
    WorkloadBuilder b(scene.setup.workload(0));
    TransformGroup group;
    group.aspect = aspect;
    scene.camera = b.camera(translationMatrix(0, 0, -5), kInterpolationProjection, b.group(group));
    b.pair();
    b.projection(Projection::Perspective, scene.camera);
    b.draw(0, 0);
    scene.setup.prepare(0, 0);
    scene.context.workloads = scene.setup.workloads.get();
    scene.context.currentFrame = &scene.setup.frames[0];
    scene.context.previousFrame = &scene.setup.frames[1];
    scene.context.aspectScale = 0.75f;
}

TEST(CameraPass, TheAspectModeDecidesWhichProjectionsAreWidened) {
    struct Case {
        const char* name;
        uint8_t aspect;
        Kiln::FixedRect scissor;
        Kiln::FixedRect pairScissor;
        uint16_t origin;
        bool scaled;
    };
    const Kiln::FixedRect full(0, 0, 1280, 960);
    const Kiln::FixedRect left(0, 0, 640, 960);
    const Kiln::FixedRect tall(0, 0, 400, 960);
    const Case cases[] = {
        {"none", 1, full, full, 2048, false},
        {"adjust", 2, left, full, 0, true},
        {"auto, wide full-width centred", 0, full, full, 2048, true},
        {"auto, part of the width", 0, left, full, 2048, false},
        {"auto, edge-aligned origin", 0, full, full, 0, false},
        {"auto, taller than wide", 0, tall, tall, 2048, false},
    };
    for (const Case& c : cases) {
        CameraScene scene;
        buildCameraScene(scene, c.aspect);
        Kiln::Workload& w = scene.setup.workload(0);
        w.framebufferPairs[0].projections[0].scissorRect = c.scissor;
        w.framebufferPairs[0].scissorRect = c.pairScissor;
        w.viewportOrigins[scene.camera] = c.origin;
        FrameInterpolator::interpolateCameras(scene.context);
        const float expected = kInterpolationProjection[0] * (c.scaled ? 1.0f / 0.75f : 1.0f);
        for (int weight = 0; weight < 2; ++weight) {
            EXPECT_FLOAT_EQ(w.interpolatedProjections[weight][scene.camera][0], expected) << c.name;
            EXPECT_FLOAT_EQ(w.interpolatedProjections[weight][scene.camera][5], kInterpolationProjection[5])
                << c.name;
        }
        EXPECT_EQ(w.interpolatedViews[0][scene.camera], w.viewEstimates[scene.camera]) << c.name;
    }
}

TEST(CameraPass, ANullScissorKeepsTheMergedMatrix) {
    CameraScene scene;
    buildCameraScene(scene, 2);
    Kiln::Workload& w = scene.setup.workload(0);
    w.framebufferPairs[0].projections[0].scissorRect.reset();
    w.viewProjTransforms[scene.camera] = scaleMatrix(2, 2, 2);  // as the geometry processor merged it
    FrameInterpolator::interpolateCameras(scene.context);
    EXPECT_EQ(w.interpolatedViewProjections[0][scene.camera], scaleMatrix(2, 2, 2));
    EXPECT_EQ(w.interpolatedProjections[1][scene.camera], kInterpolationProjection);
}

TEST(CameraPass, TheFreeCameraReplacesItsGroupsCamera) {
    CameraScene scene;
    buildCameraScene(scene, 1);
    Kiln::Workload& w = scene.setup.workload(0);
    w.debuggerCamera.enabled = true;
    w.debuggerCamera.projectionIndex = 0;
    w.debuggerCamera.view = translationMatrix(0, 3, 0);
    w.debuggerCamera.projection = scaleMatrix(2, 2, 2);
    FrameInterpolator::interpolateCameras(scene.context);
    EXPECT_EQ(w.interpolatedViews[0][scene.camera], translationMatrix(0, 3, 0));
    EXPECT_EQ(w.interpolatedProjections[0][scene.camera], scaleMatrix(2, 2, 2));
    EXPECT_EQ(w.interpolatedViewProjections[0][scene.camera],
              Kiln::multiplyMatrices(translationMatrix(0, 3, 0), scaleMatrix(2, 2, 2)));
}

// Two game frames of one camera and one world transform moving along x.
struct MovingScene {
    MatchingSetup setup;
    Kiln::InterpolationContext context;
    uint32_t camera = 0;
    uint32_t world = 0;
};

void buildMovingScene(MovingScene& scene) {
    for (const uint32_t ring : {0u, 1u}) {
        Kiln::Workload& w = scene.setup.workload(ring);
        WorkloadBuilder b(w);
        scene.camera = b.camera(translationMatrix(0, 0, ring == 0 ? -5.0f : -6.0f), kInterpolationProjection);
        b.pair();
        b.projection(Projection::Perspective, scene.camera);
        scene.world = b.world(translationMatrix(ring == 0 ? 1.0f : 2.0f, 0, -10));
        Kiln::DrawCall& call = b.draw(scene.world, scene.world, 1, 0x60000);
        Kiln::RDPTile tile;
        tile.masks = tile.maskt = 32;
        tile.uls = ring == 0 ? 0.0f : 8.0f;
        call.tileIndex = b.tile(tile);
        call.tileCount = 1;
        Kiln::RSPLookAt lookAt;
        lookAt.x[0] = ring == 0 ? 0.0f : 1.0f;
        b.lookAt(lookAt);
        w.lookAtIndices = {1};
        w.faceIndices = {0};
        scene.setup.prepare(ring, ring);
    }
    scene.setup.match(1, 0);
    scene.context.workloads = scene.setup.workloads.get();
    scene.context.currentFrame = &scene.setup.frames[1];
    scene.context.previousFrame = &scene.setup.frames[0];
    scene.context.currentWeight = 0.5f;
    scene.context.previousWeight = 0.25f;
}

TEST(InterpolationPasses, MatchedCamerasAndWorldsMoveBetweenTheFrames) {
    MovingScene scene;
    buildMovingScene(scene);
    ASSERT_TRUE(scene.setup.frames[1].workloads[1].viewTransforms[scene.camera].matched);
    FrameInterpolator::interpolateCameras(scene.context);
    FrameInterpolator::interpolateWorlds(scene.context);
    const Kiln::Workload& w = scene.setup.workload(1);
    EXPECT_NEAR(w.interpolatedViews[0][scene.camera][14], -5.5f, 1e-6f);
    EXPECT_NEAR(w.interpolatedViews[1][scene.camera][14], -5.25f, 1e-6f);
    expectMatrixNear(w.interpolatedViewProjections[0][scene.camera],
                     Kiln::multiplyMatrices(translationMatrix(0, 0, -5.5f), kInterpolationProjection), 1e-5f);
    ASSERT_EQ(w.worldMats.size(), w.worldTransforms.size());
    // The automatic mode has no earlier step to compare the first one with: the
    // translation is not blended, the rest is (and stays the identity).
    EXPECT_FLOAT_EQ(w.worldMats[scene.world][12], 2.0f);
    EXPECT_EQ(w.invTWorldMats.size(), w.worldTransforms.size());
    expectMatrixNear(Kiln::multiplyMatrices(w.worldMats[scene.world],
                                            [&] {
                                                Matrix4 t;
                                                for (int r = 0; r < 4; ++r)
                                                    for (int c = 0; c < 4; ++c)
                                                        t[4 * r + c] = w.invTWorldMats[scene.world][4 * c + r];
                                                return t;
                                            }()),
                     Kiln::kIdentityMatrix, 1e-5f);
}

TEST(InterpolationPasses, AWorkloadWithoutAPreviousOneKeepsItsRawWorlds) {
    MatchingSetup s;
    WorkloadBuilder b(s.workload(0));
    b.world(scaleMatrix(2, 2, 2));
    s.prepare(0, 0);
    Kiln::InterpolationContext context;
    context.workloads = s.workloads.get();
    context.currentFrame = &s.frames[0];
    context.currentWeight = 0.5f;
    FrameInterpolator::interpolateWorlds(context);
    const Kiln::Workload& w = s.workload(0);
    EXPECT_TRUE(w.worldMats.empty());
    ASSERT_EQ(w.invTWorldMats.size(), 2u);
    EXPECT_FLOAT_EQ(w.invTWorldMats[1][0], 0.5f);
    FrameInterpolator::interpolateTiles(context);
    EXPECT_TRUE(w.interpolatedTiles.empty());
}

class InterpolationUploadTest : public VulkanDeviceTest {
protected:
    void copyUploads(Kiln::BufferUploader& uploader) {
        runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
            uploader.recordPreCopyBarriers(list);
            uploader.recordCopies(list);
            uploader.recordPostCopyBarriers(list);
            uploader.wait();
        });
    }

    template <typename T>
    void expectUploaded(Kiln::DrawBuffer& buffer, const std::vector<T>& data, const char* name) {
        const size_t size = data.size() * sizeof(T);
        ASSERT_NE(buffer.gpuBuffer, nullptr) << name;
        ASSERT_GT(size, 0u) << name;
        auto readback = device->createBuffer({size, rhi::RenderHeapType::READBACK, rhi::RenderBufferFlag::NONE});
        runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
            list->copyBufferRegion(readback.get(), 0, buffer.gpuBuffer.get(), 0, size);
        });
        const std::vector<uint8_t> bytes = readBuffer(readback.get(), size);
        EXPECT_EQ(std::memcmp(bytes.data(), data.data(), size), 0) << name;
    }
};

TEST_F(InterpolationUploadTest, ChangedVerticesGetVelocitiesThatReachTheirBuffers) {
    MatchingSetup s;
    TransformGroup group;
    group.vertices = 1;
    group.texcoords = 1;
    const std::vector<float> positions[2] = {{0, 0, 0, 1, 1, 1}, {0.5f, 0, 0, 1, 1, 3}};
    const std::vector<float> texcoords[2] = {{0, 0, 1, 1}, {10, 0, 1, 1.5f}};
    for (const uint32_t ring : {0u, 1u}) {
        Kiln::Workload& w = s.workload(ring);
        WorkloadBuilder b(w);
        const uint32_t camera = b.camera(Kiln::kIdentityMatrix, kInterpolationProjection);
        b.pair();
        b.projection(Projection::Perspective, camera);
        const uint32_t world = b.world(translationMatrix(0, 0, -10), b.group(group), positions[ring], texcoords[ring]);
        b.draw(world, world);
        w.texcoordPeriod[0] = w.texcoordPeriod[1] = 8.0f;
        s.prepare(ring, ring);
    }
    Kiln::BufferUploader uploader(device.get());
    FrameInterpolator::matchFrames(s.frames[1], device.get(), *s.workloads, s.frames[0], &uploader,
                                   s.uploadedVelocities, s.tilesChanged, s.lookAtsChanged);
    ASSERT_TRUE(s.uploadedVelocities);
    copyUploads(uploader);
    Kiln::Workload& w = s.workload(1);
    EXPECT_EQ(w.positionVelocities, (std::vector<float>{0.5f, 0, 0, 0, 0, 2}));
    EXPECT_EQ(w.texcoordVelocities, (std::vector<float>{2, 0, 0, 0.5f}));  // 10 wraps by the period 8
    expectUploaded(w.drawBuffers[Kiln::PositionVelocities], w.positionVelocities, "position velocities");
    expectUploaded(w.drawBuffers[Kiln::TexcoordVelocities], w.texcoordVelocities, "texcoord velocities");
}

TEST_F(InterpolationUploadTest, TheFourPassesUploadIntoTheWorkloadsBuffers) {
    MovingScene scene;
    buildMovingScene(scene);
    // A third workload in the current frame has no previous partner.
    WorkloadBuilder extra(scene.setup.workload(2));
    extra.world(scaleMatrix(3, 3, 3));
    const uint32_t indices[2] = {1, 2};
    Kiln::FrameInterpolator::prepareFrame(scene.setup.frames[1], *scene.setup.workloads, indices, 2);
    scene.setup.match(1, 0);
    scene.context.device = device.get();
    ASSERT_TRUE(scene.setup.tilesChanged);
    ASSERT_TRUE(scene.setup.lookAtsChanged);

    std::array<Kiln::UploadSet, 4> sets;
    for (Kiln::UploadSet& set : sets) set.setup(device.get());
    FrameInterpolator::interpolateCameras(scene.context);
    FrameInterpolator::uploadCameras(scene.context, sets[0]);
    FrameInterpolator::interpolateWorlds(scene.context);
    FrameInterpolator::uploadWorlds(scene.context, sets[1]);
    FrameInterpolator::interpolateTiles(scene.context);
    FrameInterpolator::uploadTiles(scene.context, sets[2]);
    FrameInterpolator::interpolateLookAts(scene.context);
    FrameInterpolator::uploadLookAts(scene.context, sets[3]);
    EXPECT_EQ(sets[2].requests.size(), 1u);  // the unpaired workload adds no tile upload
    for (Kiln::UploadSet& set : sets) copyUploads(*set.uploader);

    Kiln::Workload& w = scene.setup.workload(1);
    EXPECT_FLOAT_EQ(w.interpolatedTiles[0].uls, 8.0f);  // a first step has no earlier step to start from
    EXPECT_FLOAT_EQ(w.interpolatedLookAts[0].x[0], 0.5f);
    expectUploaded(w.drawBuffers[Kiln::ViewProjTransforms], w.interpolatedViewProjections[0], "view-projections");
    expectUploaded(w.drawBuffers[Kiln::WorldTransforms], w.worldMats, "worlds");
    expectUploaded(w.prevWorldMatsBuffer, w.prevWorldMats, "previous worlds");
    expectUploaded(w.invTWorldMatsBuffer, w.invTWorldMats, "inverse transposes");
    expectUploaded(w.drawBuffers[Kiln::RDPTiles], w.interpolatedTiles, "tiles");
    expectUploaded(w.drawBuffers[Kiln::RSPLookAts], w.interpolatedLookAts, "lookAts");
    Kiln::Workload& unpaired = scene.setup.workload(2);
    expectUploaded(unpaired.drawBuffers[Kiln::WorldTransforms], unpaired.worldTransforms, "raw worlds");
    expectUploaded(unpaired.prevWorldMatsBuffer, unpaired.worldTransforms, "raw previous worlds");
    expectUploaded(unpaired.invTWorldMatsBuffer, unpaired.invTWorldMats, "raw inverse transposes");
}

}  // namespace
