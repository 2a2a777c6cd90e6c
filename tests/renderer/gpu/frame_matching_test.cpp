#include "renderer/gpu/frame_matching.h"

#include <gtest/gtest.h>

#include "tests/support/frame_workload_builder.h"

namespace {

using Kiln::Matrix4;
using Kiln::Projection;
using Kiln::TransformGroup;
using namespace frame_test;

struct SceneWorld {
    Matrix4 matrix = Kiln::kIdentityMatrix;
    TransformGroup group;
    uint32_t triangles = 1;
    uint32_t geometryMode = 0;
    int32_t tile = -1;  // the draw's one tile, when set
};

const Matrix4 kSceneProjection = perspectiveMatrix(1.0f, 4.0f / 3.0f, 1.0f, 100.0f);

// One perspective camera and one draw per world transform; the world indices.
std::vector<uint32_t> buildScene(Kiln::Workload& workload, const std::vector<SceneWorld>& worlds) {
    WorkloadBuilder b(workload);
    const uint32_t camera = b.camera(Kiln::kIdentityMatrix, kSceneProjection);
    b.pair();
    b.projection(Projection::Perspective, camera);
    std::vector<uint32_t> indices;
    for (const SceneWorld& world : worlds) {
        const uint32_t index = b.world(world.matrix, b.group(world.group));
        Kiln::DrawCall& call = b.draw(index, index, world.triangles, world.geometryMode);
        if (world.tile >= 0) {
            call.tileIndex = static_cast<uint32_t>(world.tile);
            call.tileCount = 1;
        }
        indices.push_back(index);
    }
    return indices;
}

TransformGroup groupWithId(uint32_t id, uint8_t ordering = 1) {
    TransformGroup group;
    group.id = id;
    group.ordering = ordering;
    return group;
}

SceneWorld sceneWorld(const Matrix4& matrix, const TransformGroup& group = {}, uint32_t triangles = 1,
                      uint32_t geometryMode = 0) {
    SceneWorld world;
    world.matrix = matrix;
    world.group = group;
    world.triangles = triangles;
    world.geometryMode = geometryMode;
    return world;
}

TEST(FrameMatching, DrawCallsPairOnlyWithEqualKeysAndHandedness) {
    struct Case {
        const char* name;
        SceneWorld previous;
        SceneWorld current;
        bool matched;
    };
    const Matrix4 moved = translationMatrix(1, 0, -10);
    const Matrix4 mirrored = Kiln::multiplyMatrices(scaleMatrix(-1, 1, 1), moved);
    const Case cases[] = {
        {"automatic group", sceneWorld(moved), sceneWorld(translationMatrix(1.5f, 0, -10)), true},
        {"group id 0", sceneWorld(moved, groupWithId(0)), sceneWorld(moved, groupWithId(0)), false},
        {"id with ordering 1", sceneWorld(moved, groupWithId(5)), sceneWorld(moved, groupWithId(5)), true},
        {"determinant sign flip", sceneWorld(moved), sceneWorld(mirrored), false},
        {"other triangle count", sceneWorld(moved, {}, 2), sceneWorld(moved, {}, 3), false},
        {"other geometry mode", sceneWorld(moved, {}, 1, 0x200), sceneWorld(moved, {}, 1, 0x400), false},
        {"other group id sequence", sceneWorld(moved), sceneWorld(moved, groupWithId(5)), false},
    };
    for (const Case& c : cases) {
        MatchingSetup s;
        buildScene(s.workload(0), {c.previous});
        const uint32_t world = buildScene(s.workload(1), {c.current})[0];
        s.prepare(0, 0);
        s.prepare(1, 1);
        s.match(1, 0);
        const Kiln::GameFrameWorkload& record = s.frames[1].workloads[1];
        ASSERT_TRUE(record.valid) << c.name;
        EXPECT_EQ(record.previousWorkload, 0u) << c.name;
        EXPECT_EQ(record.worldTransforms[world].matched, c.matched) << c.name;
        if (c.matched) {
            EXPECT_EQ(record.worldTransforms[world].previousIndex, world) << c.name;
        }
        EXPECT_FALSE(s.uploadedVelocities) << c.name;
    }
}

TEST(FrameMatching, IdsWithOrderingZeroMatchInTransformOrder) {
    MatchingSetup s;
    WorkloadBuilder previous(s.workload(0));
    const uint32_t other = previous.group(groupWithId(9, 0));
    const uint32_t seven = previous.group(groupWithId(7, 0));
    previous.world(translationMatrix(9, 0, 0), other);
    const uint32_t p1 = previous.world(translationMatrix(1, 0, 0), seven);
    const uint32_t p2 = previous.world(translationMatrix(2, 0, 0), seven);
    WorkloadBuilder current(s.workload(1));
    const uint32_t currentSeven = current.group(groupWithId(7, 0));
    const uint32_t zero = current.group(groupWithId(0, 0));
    const uint32_t c1 = current.world(translationMatrix(1, 0, 0), currentSeven);
    const uint32_t c2 = current.world(translationMatrix(2, 0, 0), currentSeven);
    const uint32_t c3 = current.world(translationMatrix(3, 0, 0), currentSeven);
    const uint32_t c4 = current.world(translationMatrix(1, 0, 0), zero);
    s.prepare(0, 0);
    s.prepare(1, 1);
    s.match(1, 0);
    const Kiln::GameFrameWorkload& record = s.frames[1].workloads[1];
    EXPECT_TRUE(record.worldTransforms[c1].matched);
    EXPECT_EQ(record.worldTransforms[c1].previousIndex, p1);
    EXPECT_TRUE(record.worldTransforms[c2].matched);
    EXPECT_EQ(record.worldTransforms[c2].previousIndex, p2);
    EXPECT_FALSE(record.worldTransforms[c3].matched);
    EXPECT_FALSE(record.worldTransforms[c4].matched);
    EXPECT_TRUE(record.takenWorldTransforms[p1]);
    EXPECT_FALSE(record.takenWorldTransforms[0]);
    EXPECT_EQ(s.workload(1).worldTransformsWithIdZero, std::vector<uint32_t>{c4});
    EXPECT_EQ(s.workload(1).worldTransformsById.count(7), 3u);
}

TEST(FrameMatching, ACameraGroupsFirstMatchReachesItsLaterProjections) {
    MatchingSetup s;
    const Matrix4 view = translationMatrix(0, 0, -5);
    WorkloadBuilder previous(s.workload(0));
    const uint32_t previousCamera = previous.camera(view, kSceneProjection);
    previous.pair();
    previous.projection(Projection::Perspective, previousCamera);
    WorkloadBuilder current(s.workload(1));
    const Matrix4 moved = translationMatrix(0, 0, -5.5f);
    const uint32_t first = current.camera(moved, kSceneProjection);
    const uint32_t second = current.camera(moved, kSceneProjection);
    current.pair();
    current.projection(Projection::Perspective, first);
    current.projection(Projection::Perspective, second);
    s.prepare(0, 0);
    s.prepare(1, 1);
    ASSERT_EQ(s.frames[1].perspectiveGroups.size(), 1u);
    ASSERT_EQ(s.frames[1].perspectiveGroups[0].size(), 2u);
    s.match(1, 0);
    const Kiln::GameFrameWorkload& record = s.frames[1].workloads[1];
    for (const uint32_t camera : {first, second}) {
        EXPECT_TRUE(record.viewTransforms[camera].matched) << camera;
        EXPECT_EQ(record.viewTransforms[camera].previousIndex, previousCamera) << camera;
        // The automatic camera interpolates every component, by components.
        EXPECT_TRUE(record.viewTransforms[camera].interpolatePosition);
        EXPECT_FALSE(record.viewTransforms[camera].decompositionEnabled);
    }
}

TEST(FrameMatching, ACameraWithIdZeroStaysUnmatched) {
    MatchingSetup s;
    for (const uint32_t ring : {0u, 1u}) {
        WorkloadBuilder b(s.workload(ring));
        const uint32_t zero = b.camera(Kiln::kIdentityMatrix, kSceneProjection, b.group(groupWithId(0)));
        b.pair();
        b.projection(Projection::Perspective, zero);
    }
    s.prepare(0, 0);
    s.prepare(1, 1);
    s.match(1, 0);
    EXPECT_FALSE(s.frames[1].workloads[1].viewTransforms[1].matched);
}

Kiln::RDPTile scrollingTile(float s, float t) {
    Kiln::RDPTile tile;
    tile.masks = 32;
    tile.maskt = 32;
    tile.cmt = 2;  // t clamps
    tile.uls = s;
    tile.lrs = s + 124.0f;
    tile.ult = t;
    tile.lrt = t + 124.0f;
    return tile;
}

// Three frames of one tiled draw, each matched against the one before.
Kiln::TileMatch scrollThreeFrames(MatchingSetup& s, const float (&uls)[3], const float (&ult)[3]) {
    for (uint32_t ring = 0; ring < 3; ++ring) {
        WorkloadBuilder b(s.workload(ring));
        const int32_t tile = static_cast<int32_t>(b.tile(scrollingTile(uls[ring], ult[ring])));
        SceneWorld world;
        world.tile = tile;
        buildScene(s.workload(ring), {world});
        s.prepare(ring, ring);
        if (ring > 0) s.match(ring, ring - 1);
    }
    return s.frames[2].workloads[2].tiles[0];
}

TEST(FrameMatching, ATileScrollingAcrossItsPeriodKeepsItsStep) {
    MatchingSetup s;
    const Kiln::TileMatch match = scrollThreeFrames(s, {120.0f, 124.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(match.matched);
    EXPECT_TRUE(s.tilesChanged);
    EXPECT_FLOAT_EQ(match.delta[0], 4.0f);  // 124 + 4 wraps onto 0
    EXPECT_FLOAT_EQ(match.base[0], -4.0f);
    EXPECT_FLOAT_EQ(match.delta[1], 0.0f);

    Kiln::InterpolationContext context;
    context.workloads = s.workloads.get();
    context.currentFrame = &s.frames[2];
    context.previousFrame = &s.frames[1];
    context.currentWeight = 0.5f;
    Kiln::FrameInterpolator::interpolateTiles(context);
    ASSERT_EQ(s.workload(2).interpolatedTiles.size(), 1u);
    EXPECT_FLOAT_EQ(s.workload(2).interpolatedTiles[0].uls, -2.0f);
    EXPECT_FLOAT_EQ(s.workload(2).interpolatedTiles[0].lrs, 122.0f);
}

TEST(FrameMatching, AClampedAxisNeverCountsAsWrapped) {
    MatchingSetup s;
    // Both axes step 4 then 4.4: the wrapping s axis rounds onto its old step and keeps it.
    const Kiln::TileMatch match = scrollThreeFrames(s, {100.0f, 104.0f, 108.4f}, {100.0f, 104.0f, 108.4f});
    EXPECT_FLOAT_EQ(match.delta[0], 4.0f);
    EXPECT_NEAR(match.delta[1], 4.4f, 1e-5f);
    EXPECT_NEAR(match.base[1], 104.4f, 1e-5f);
}

TEST(FrameMatching, TilesOfOtherFormatsOrTextureHashesDoNotPair) {
    struct Case {
        const char* name;
        uint32_t previousFmt;
        uint64_t previousHash;
        bool matched;
    };
    const Case cases[] = {{"same", 0, 7, true}, {"other format", 2, 7, false}, {"other texture", 0, 8, false}};
    for (const Case& c : cases) {
        MatchingSetup s;
        for (const uint32_t ring : {0u, 1u}) {
            WorkloadBuilder b(s.workload(ring));
            Kiln::RDPTile tile = scrollingTile(ring * 4.0f, 0.0f);
            if (ring == 0) tile.fmt = c.previousFmt;
            SceneWorld world;
            world.tile = static_cast<int32_t>(b.tile(tile, ring == 0 ? c.previousHash : 7));
            buildScene(s.workload(ring), {world});
            s.prepare(ring, ring);
        }
        s.match(1, 0);
        EXPECT_EQ(s.frames[1].workloads[1].tiles[0].matched, c.matched) << c.name;
        EXPECT_EQ(s.tilesChanged, c.matched) << c.name;
    }
}

TEST(FrameMatching, LookAtsOfLitTexgenDrawsPairByTheirFirstVertex) {
    MatchingSetup s;
    for (const uint32_t ring : {0u, 1u}) {
        Kiln::Workload& w = s.workload(ring);
        WorkloadBuilder b(w);
        Kiln::RSPLookAt lookAt;
        lookAt.x[0] = 1.0f;
        lookAt.y[1] = ring == 0 ? 1.0f : 0.5f;
        b.lookAt({});
        const uint32_t entry = b.lookAt(lookAt);
        const uint32_t camera = b.camera(Kiln::kIdentityMatrix, kSceneProjection);
        b.pair();
        b.projection(Projection::Perspective, camera);
        const uint32_t world = b.world(translationMatrix(0, 0, -5), 0, {0, 0, 0, 1, 0, 0, 0, 1, 0});
        w.lookAtIndices = {0, static_cast<uint16_t>(entry << 2 | 1), 0};
        b.draw(world, world, 1, 0x60000);
        w.faceIndices = {1, 2, 0};
        // A draw whose first vertex names a lookAt past the records pairs nothing.
        w.lookAtIndices.push_back(static_cast<uint16_t>(9 << 2 | 1));
        Kiln::DrawCall& stray = b.draw(world, world, 2, 0x60000);
        stray.faceIndicesStart = 3;
        w.faceIndices.push_back(3);
        s.prepare(ring, ring);
    }
    s.match(1, 0);
    const Kiln::GameFrameWorkload& record = s.frames[1].workloads[1];
    ASSERT_EQ(record.lookAts.size(), 2u);
    EXPECT_FALSE(record.lookAts[0].matched);
    ASSERT_TRUE(record.lookAts[1].matched);
    EXPECT_TRUE(s.lookAtsChanged);
    EXPECT_FLOAT_EQ(record.lookAts[1].deltaY[1], -0.5f);
    EXPECT_FLOAT_EQ(record.lookAts[1].deltaX[0], 0.0f);

    Kiln::InterpolationContext context;
    context.workloads = s.workloads.get();
    context.currentFrame = &s.frames[1];
    context.currentWeight = 0.5f;
    Kiln::FrameInterpolator::interpolateLookAts(context);
    EXPECT_FLOAT_EQ(s.workload(1).interpolatedLookAts[1].y[1], 0.75f);
}

TEST(FrameMatching, SkippedMatchingLeavesTheNextFrameWithoutHistory) {
    MatchingSetup s;
    for (uint32_t ring = 0; ring < 3; ++ring) {
        SceneWorld world;
        world.matrix = translationMatrix(static_cast<float>(ring), 0, -10);
        buildScene(s.workload(ring), {world});
        s.prepare(ring, ring);
    }
    // Frame 0 was never matched: frame 1 pairs, but starts without history.
    s.match(1, 0);
    const Kiln::TransformMatch& first = s.frames[1].workloads[1].worldTransforms[1];
    ASSERT_TRUE(first.matched);
    EXPECT_FALSE(first.decompositions[first.currentSlot ^ 1].valid);
    EXPECT_TRUE(first.decompositions[first.currentSlot].valid);
    EXPECT_FALSE(first.interpolatePosition);  // the automatic mode has no step to compare with yet
    EXPECT_FLOAT_EQ(first.translationDelta[0], 1.0f);

    s.match(2, 1);
    const Kiln::TransformMatch& second = s.frames[2].workloads[2].worldTransforms[1];
    ASSERT_TRUE(second.matched);
    EXPECT_TRUE(second.decompositions[0].valid);
    EXPECT_TRUE(second.decompositions[1].valid);
    EXPECT_TRUE(second.interpolatePosition);  // the same step again

    // Rebuilding a frame clears its matched flag: the frame after it has no history again.
    s.prepare(1, 1);
    s.match(2, 1);
    EXPECT_FALSE(s.frames[2].workloads[2].worldTransforms[1].decompositions[0].valid &&
                 s.frames[2].workloads[2].worldTransforms[1].decompositions[1].valid);
}

TEST(FrameMatching, VertexRangesRunningBackwardsOrPastTheArraysGetNoVelocities) {
    struct Case {
        const char* name;
        uint32_t world;  // whose first vertex the current workload changes
        uint32_t firstVertex;
    };
    // World 1 owns vertices [first 1, first 2): [2, 1) runs backwards, [0, 7) past the two vertices.
    const Case cases[] = {{"backwards", 1, 2}, {"past the arrays", 2, 7}};
    for (const Case& c : cases) {
        MatchingSetup s;
        TransformGroup moving;
        moving.vertices = 1;
        moving.texcoords = 1;
        for (const uint32_t ring : {0u, 1u}) {
            WorkloadBuilder b(s.workload(ring));
            const uint32_t camera = b.camera(Kiln::kIdentityMatrix, kSceneProjection);
            b.pair();
            b.projection(Projection::Perspective, camera);
            const float x = static_cast<float>(ring);
            const uint32_t first = b.world(translationMatrix(x, 0, -10), b.group(moving), {x, 0, 0});
            const uint32_t second = b.world(translationMatrix(x, 1, -10), 0, {x, 1, 0});
            b.draw(first, first);
            b.draw(second, second, 2);
            s.prepare(ring, ring);
        }
        Kiln::Workload& current = s.workload(1);
        current.transformGroupIndices[Kiln::WorldFirstVertices][c.world] = c.firstVertex;
        s.match(1, 0);
        EXPECT_TRUE(s.frames[1].workloads[1].worldTransforms[1].matched) << c.name;
        EXPECT_FALSE(s.uploadedVelocities) << c.name;
        EXPECT_EQ(current.positionVelocities, std::vector<float>(6, 0.0f)) << c.name;
    }
}

TEST(FrameMatching, ScoresRejectFlipsAndMeasureThreeDistances) {
    const Matrix4 a = translationMatrix(1, 2, 3);
    const Matrix4 flipped = Kiln::multiplyMatrices(scaleMatrix(1, -1, 1), a);
    EXPECT_FALSE(Kiln::FrameInterpolator::scoreTransformPair(flipped, Kiln::kIdentityMatrix, a,
                                                             Kiln::kIdentityMatrix, nullptr)
                     .valid);
    Kiln::TransformMatch history;
    history.translationDelta = {1, 0, 0, 0};
    const Kiln::TransformPairScore score = Kiln::FrameInterpolator::scoreTransformPair(
        translationMatrix(2, 2, 3), Kiln::kIdentityMatrix, a, Kiln::kIdentityMatrix, &history);
    ASSERT_TRUE(score.valid);
    EXPECT_FLOAT_EQ(score.translation, 0.0f);  // exactly the predicted step
    EXPECT_FLOAT_EQ(score.rotation, 0.0f);
    EXPECT_FLOAT_EQ(score.screen, 1.0f);
    EXPECT_FLOAT_EQ(Kiln::matrixDistance(a, translationMatrix(0, 0, 0)), 6.0f);
}

TEST(FrameMatching, DrawsPastThePackedIdRangeAreNotHashed) {
    MatchingSetup s;
    for (const uint32_t ring : {0u, 1u}) {
        WorkloadBuilder b(s.workload(ring));
        const uint32_t camera = b.camera(Kiln::kIdentityMatrix, kSceneProjection);
        b.pair();
        // 1,025 projections of one camera in one group: the last one's position needs 11 bits.
        for (int i = 0; i < 1025; ++i) b.projection(Projection::Perspective, camera);
        const uint32_t world = b.world(translationMatrix(ring * 0.5f, 0, -10));
        b.draw(world, world);
        s.prepare(ring, ring);
    }
    ASSERT_EQ(s.frames[1].perspectiveGroups[0].size(), 1025u);
    s.match(1, 0);
    // Position 1024 would alias position 0 in the packed id; it stays unmatched.
    EXPECT_FALSE(s.frames[1].workloads[1].worldTransforms[1].matched);
}

TEST(FrameMatching, PreparingGroupsCamerasAndHandsOutExtraLights) {
    MatchingSetup s;
    Kiln::Workload& w = s.workload(0);
    WorkloadBuilder b(w);
    const uint32_t origin = b.camera(Kiln::kIdentityMatrix, kSceneProjection);
    const uint32_t back = b.camera(translationMatrix(0, 0, -3), kSceneProjection);
    const uint32_t flat = b.camera(Kiln::kIdentityMatrix, scaleMatrix(0.01f, 0.01f, 0.01f));
    b.pair();
    b.projection(Projection::Perspective, origin);
    b.projection(Projection::Perspective, back);
    b.projection(Projection::Orthographic, flat);
    b.projection(Projection::Rectangle, 0);
    b.draw(0, 0);           // a pair with a draw is not reused by the next one
    b.pair(0x180000);  // another colour image: another group
    b.projection(Projection::Perspective, origin);
    w.lights.resize(2);
    s.prepare(0, 0);
    const Kiln::GameFrame& frame = s.frames[0];
    EXPECT_FALSE(frame.matched);
    EXPECT_EQ(frame.workloadIndices, std::vector<uint32_t>{0});
    EXPECT_EQ(frame.perspectiveGroups.size(), 3u);
    EXPECT_EQ(frame.orthographicGroups.size(), 1u);
    EXPECT_EQ(w.framebufferPairs[0].projections[0].lightCount, 2u);
    EXPECT_EQ(w.framebufferPairs[0].projections[2].lightCount, 0u);
    EXPECT_FALSE(Kiln::FrameInterpolator::usesFreeCamera(frame, *s.workloads));
    w.debuggerCamera.enabled = true;
    EXPECT_TRUE(Kiln::FrameInterpolator::usesFreeCamera(frame, *s.workloads));
}

}  // namespace
