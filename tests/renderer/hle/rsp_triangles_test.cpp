#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "renderer/hle/rsp.h"
#include "tests/support/rsp_fixture.h"

namespace {

using qv::test::GuestVertex;
using qv::test::kCullBack;
using qv::test::kCullBoth;
using qv::test::kCullFront;

// Three vertices on screen: (160, 120), (320, 120) and (160, 0) with the standard camera.
class RSPTriangles : public qv::test::RSPTest {
protected:
    RSPTriangles() {
        standard_camera();
        seed_vertices(0x40000, {{0, 0, 0, 0, 0, 0, 10, 20, 30, 40}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}});
        rsp().setVertex(0x40000, 4, 0);
        state.drawStateChanges.clear();
    }
    const Kiln::DrawCall& call() { return state.drawCall; }
    std::vector<uint32_t>& faces() { return workload().faceIndices; }
};

TEST_F(RSPTriangles, CullingAndWinding) {
    rsp().setGeometryMode(kCullBoth);
    rsp().drawTri(0, 1, 2);
    EXPECT_TRUE(faces().empty());
    EXPECT_EQ(call().triangleCount, 0u);
    EXPECT_TRUE(pair().drawColorRect.isNull());

    rsp().modifyGeometryMode(~kCullBoth, kCullFront);
    rsp().drawTri(0, 1, 2);
    EXPECT_EQ(faces(), (std::vector<uint32_t>{2, 1, 0}));
    rsp().modifyGeometryMode(~kCullBoth, kCullBack);
    rsp().drawTri(0, 1, 2);
    EXPECT_EQ(faces(), (std::vector<uint32_t>{2, 1, 0, 0, 1, 2}));
    // The geometry-mode change closed the first draw.
    EXPECT_EQ(pair().projections[0].drawCallCount, 1u);
    EXPECT_EQ(call().triangleCount, 1u);
    EXPECT_EQ(call().minWorldTransformIndex, 1);
    EXPECT_EQ(call().maxWorldTransformIndex, 1);
}

TEST_F(RSPTriangles, BoundsStayInsideScissorAndViewport) {
    state.rdp->scissorStack[0] = Kiln::FixedRect(0, 0, 1280, 960);
    rsp().drawTri(0, 1, 2);
    EXPECT_EQ(pair().drawColorRect, Kiln::FixedRect(640, 0, 1280, 480));
    EXPECT_TRUE(pair().drawDepthRect.isNull());  // no depth update in the other mode
    EXPECT_EQ(pair().scissorRect, Kiln::FixedRect(0, 0, 1280, 960));

    // Vertex 3 lies at (480, -120): the viewport (0..320, 0..240) cuts the rectangle.
    rsp().otherModeStack[0].L |= 0x20;
    rsp().drawTri(0, 1, 3);
    EXPECT_EQ(pair().drawColorRect, Kiln::FixedRect(640, 0, 1280, 480));
    EXPECT_EQ(pair().drawDepthRect, Kiln::FixedRect(640, 0, 1280, 480));

    // A back-facing triangle with a cull bit is appended but widens nothing.
    pair().drawColorRect.reset();
    rsp().setGeometryMode(kCullBack);
    rsp().drawTri(0, 2, 1);
    EXPECT_TRUE(pair().drawColorRect.isNull());
    EXPECT_EQ(faces().size(), 9u);
}

TEST_F(RSPTriangles, OutsideTheScissorAddsIndicesButNoBounds) {
    state.rdp->scissorStack[0] = Kiln::FixedRect(0, 600, 400, 960);
    rsp().drawTri(0, 1, 2);
    EXPECT_EQ(faces().size(), 3u);
    EXPECT_TRUE(pair().drawColorRect.isNull());
    EXPECT_TRUE(pair().drawDepthRect.isNull());

    state.rdp->scissorStack[0] = Kiln::FixedRect(0, 0, 0, 0);  // empty: no bounds at all
    pair().scissorRect.reset();
    rsp().drawTri(0, 1, 2);
    EXPECT_TRUE(pair().scissorRect.isNull());
}

TEST_F(RSPTriangles, InfiniteScreenPositionsWidenNoBounds) {
    // w = 0: the screen position is infinite.
    seed_fixed_matrix(0x20000, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(qv::test::kMtxLoad));
    rsp().setVertex(0x40000, 3, 0);
    ASSERT_TRUE(std::isinf(workload().screenPositions[4 * 5]));
    rsp().drawTri(0, 1, 2);
    EXPECT_EQ(call().triangleCount, 1u);
    EXPECT_TRUE(pair().drawColorRect.isNull());
}

TEST_F(RSPTriangles, TrianglesOnUnloadedVerticesAreDropped) {
    rsp().globalVertexIndices[7] = 1000;  // as after a reset of a later task, before any load
    rsp().drawTri(0, 1, 7);
    rsp().drawIndexedTri(0, 1, 4, true);
    EXPECT_TRUE(faces().empty());
    EXPECT_EQ(call().triangleCount, 0u);
    rsp().drawIndexedTri(3, 1, 0, true);
    EXPECT_EQ(faces(), (std::vector<uint32_t>{3, 1, 0}));
}

TEST_F(RSPTriangles, ProjectionAndTextureChangesCloseTheDraw) {
    rsp().drawTri(0, 1, 2);
    rsp().setTexture(2, 1, 1, 0x8000, 0x8000);
    rsp().drawTri(0, 1, 2);
    ASSERT_EQ(pair().projections[0].drawCallCount, 1u);
    // The closed draw keeps the texture state it was drawn with.
    EXPECT_EQ(pair().projections[0].drawCalls[0].textureOn, 0);
    EXPECT_EQ(call().textureOn, 1);
    EXPECT_EQ(call().textureTile, 2);
    EXPECT_EQ(call().textureLevels, 2);

    // A perspective projection is another projection of the pair.
    seed_fixed_matrix(0x20000, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0});
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(qv::test::kMtxProjection | qv::test::kMtxLoad));
    rsp().setVertex(0x40000, 3, 0);
    rsp().drawTri(0, 1, 2);
    ASSERT_EQ(pair().projectionCount, 2u);
    EXPECT_EQ(pair().projections[1].type, Kiln::Projection::Perspective);
    EXPECT_EQ(pair().projections[1].transformsIndex, 2u);
    EXPECT_EQ(pair().projections[0].drawCallCount, 2u);
}

TEST_F(RSPTriangles, TileBoundsSpanTheCornersFiniteTexcoords) {
    workload().callTiles.resize(1);
    state.drawCall.tileIndex = 0;
    state.drawCall.tileCount = 1;
    std::vector<float>& texcoords = workload().texcoords;
    // (s, t) of the three corners; the third corner's s is left out.
    const float corners[6] = {1.5f, -2.25f, -0.5f, 7.75f, std::nanf(""), 3.0f};
    std::copy(std::begin(corners), std::end(corners), texcoords.begin());
    rsp().drawTri(0, 1, 2);
    rsp().drawTri(0, 1, 1);  // within the first one's bounds
    const Kiln::DrawCallTile& tile = workload().callTiles[0];
    EXPECT_EQ(tile.minS, Kiln::DrawCallTile().minS);  // until the draw closes
    state.flush();
    EXPECT_EQ(tile.minS, 0);  // truncated towards zero
    EXPECT_EQ(tile.maxS, 2);
    EXPECT_EQ(tile.minT, -2);
    EXPECT_EQ(tile.maxT, 8);
}

// The extremes of in-range corners convert once; a corner outside [-2^31, 2^31)
// converts to INT32_MIN on both sides, and a non-finite one adds nothing.
TEST_F(RSPTriangles, TileBoundsAtTheEdgesOfTheIntegerRange) {
    constexpr int32_t kLowest = INT32_MIN;
    constexpr float kInf = INFINITY;
    struct Case {
        float corners[6];  // (s, t) of the three corners
        int32_t minS, maxS, minT, maxT;
    };
    const Case cases[] = {
        {{1.5f, -2.25f, -0.5f, 7.75f, 3.0f, 0.0f}, 0, 3, -2, 8},
        {{2147483648.0f, 0.0f, 1.5f, 0.0f, -2.5f, 0.0f}, kLowest, 2, 0, 0},
        {{2147483520.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f}, -1, 2147483520, 0, 0},
        {{-2147483648.0f, 0.0f, 5.5f, 0.0f, 0.0f, 0.0f}, kLowest, 6, 0, 0},
        {{-2147483904.0f, kInf, 5.5f, 1.25f, 0.0f, -3.5f}, kLowest, 6, -3, 2},
        // A NaN anywhere, or infinities of both signs, take the per-corner way.
        {{1.5f, 0.0f, std::nanf(""), 0.0f, -2.5f, 0.0f}, -2, 2, 0, 0},
        {{0.0f, std::nanf(""), 0.0f, 2.5f, 0.0f, -1.5f}, 0, 0, -1, 3},
        {{kInf, 0.0f, -kInf, 0.0f, 1.0f, 0.0f}, 1, 1, 0, 0},
        // Finite corners whose sum overflows: the extremes still tell the range.
        {{3e38f, 0.0f, 3e38f, 0.0f, 1.0f, 0.0f}, kLowest, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners[0]);
        workload().callTiles.assign(1, Kiln::DrawCallTile());
        state.drawCall.tileIndex = 0;
        state.drawCall.tileCount = 1;
        std::copy(std::begin(c.corners), std::end(c.corners), workload().texcoords.begin());
        rsp().drawTri(0, 1, 2);
        state.flush();
        const Kiln::DrawCallTile& tile = workload().callTiles[0];
        EXPECT_EQ(tile.minS, c.minS);
        EXPECT_EQ(tile.maxS, c.maxS);
        EXPECT_EQ(tile.minT, c.minT);
        EXPECT_EQ(tile.maxT, c.maxT);
    }
}

// trunc(4 min) and 4 ceil(max) of fractional, whole and far-off corners.
TEST_F(RSPTriangles, BoundsOfFractionalAndFarCorners) {
    state.rdp->scissorStack[0] = Kiln::FixedRect(0, 0, 1280, 960);
    struct Case {
        float xy[6];
        Kiln::FixedRect drawn;
    };
    const Case cases[] = {
        {{10.3f, 20.7f, 100.6f, 60.1f, 50.2f, 30.9f}, Kiln::FixedRect(41, 82, 404, 244)},
        {{10.0f, 20.0f, 100.0f, 60.0f, 50.0f, 30.0f}, Kiln::FixedRect(40, 80, 400, 240)},
        // Beyond 2^28 and beyond the saturating range: the viewport cuts it.
        {{-3e8f, 20.25f, 5e10f, 60.5f, 50.0f, 30.0f}, Kiln::FixedRect(0, 81, 1280, 244)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xy[0]);
        pair().drawColorRect.reset();
        std::vector<float>& screen = workload().screenPositions;
        for (size_t v = 0; v < 3; ++v) {
            screen[4 * v] = c.xy[2 * v];
            screen[4 * v + 1] = c.xy[2 * v + 1];
        }
        rsp().drawTri(0, 1, 2);
        EXPECT_EQ(pair().drawColorRect, c.drawn);
    }
}

TEST_F(RSPTriangles, ColorEditsOfUsedVerticesDuplicateThem) {
    rsp().drawTri(0, 1, 2);
    rsp().modifyVertex(0, 16, 0x11223344);  // used: a new copy takes the colour
    rsp().modifyVertex(3, 16, 0x55667788);  // unused: changed in place
    rsp().drawTri(0, 1, 3);
    const Kiln::Workload& w = workload();
    EXPECT_EQ(faces(), (std::vector<uint32_t>{0, 1, 2, 4, 1, 3}));
    EXPECT_EQ(w.worldIndices.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(w.colors.begin(), w.colors.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(std::vector<uint8_t>(w.colors.begin() + 16, w.colors.end()),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(std::vector<uint8_t>(w.colors.begin() + 12, w.colors.begin() + 16),
              (std::vector<uint8_t>{0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(w.positions.size(), 15u);
    EXPECT_EQ(w.screenPositions.size(), 20u);
    EXPECT_EQ(rsp().globalVertexIndices[0], 4u);
    EXPECT_TRUE(rsp().usedVertices.test(0));
}

TEST_F(RSPTriangles, TexcoordAndScreenEdits) {
    rsp().modifyVertex(1, 20, 0xFFE00040);  // s -1.0, t 2.0 in S10.5
    rsp().modifyVertex(1, 24, 0xFFFC0008);  // x -4, y 8 in quarter pixels
    rsp().modifyVertex(1, 28, 0x00018000);  // z 1.5
    rsp().modifyVertex(1, 12, 0);           // no field: nothing
    rsp().modifyVertex(256, 16, 0);         // past the buffer: nothing
    const Kiln::Workload& w = workload();
    EXPECT_EQ(w.texcoords[2], -1.0f);
    EXPECT_EQ(w.texcoords[3], 2.0f);
    EXPECT_EQ(w.screenPositions[4], -1.0f);
    EXPECT_EQ(w.screenPositions[5], 2.0f);
    EXPECT_EQ(w.screenPositions[6], 1.5f);
    EXPECT_EQ(w.vertexModifications, (std::vector<uint32_t>{2, 0xFFFC0008, 3, 0x00018000}));
    EXPECT_EQ(w.worldIndices.size(), 4u);
}

TEST_F(RSPTriangles, DepthBranches) {
    // Vertex 0 at screen z 511/1024, clip w 1.
    workload().clipPositions[3] = 99.5f;
    struct Case {
        bool w;
        uint32_t index, threshold;
        bool always, force, taken;
    };
    const Case cases[] = {
        {true, 0, 100, false, false, true},   {true, 0, 99, false, false, false},
        {false, 0, 0, false, false, false},   {false, 0, 0xFFFFFFFF, false, false, true},
        {false, 0, 0, true, false, true},     {true, 0, 0, false, true, true},
        {true, 256, 1000, true, true, false}, {false, 0x7FF, 0xFFFFFFFF, false, false, false},
    };
    rsp().setSegment(3, 0x70000);
    for (const Case& c : cases) {
        rsp().setAlwaysBranch(c.always);
        enhancement.forceBranch = c.force;
        const std::optional<uint32_t> target = c.w ? rsp().branchW(0x03000100, c.index, c.threshold)
                                                   : rsp().branchZ(0x03000100, c.index, c.threshold);
        EXPECT_EQ(target.has_value(), c.taken) << c.w << " " << c.index << " " << c.threshold;
        if (target) {
            EXPECT_EQ(*target, 0x70100u);
        }
    }
}

TEST_F(RSPTriangles, VertexDepthTests) {
    rsp().vertexTestZ(0x102);  // the index's low byte: vertex 2
    EXPECT_EQ(rsp().vertexTestIndex, 2u);
    EXPECT_EQ(rsp().vertexTestMode, 0);
    EXPECT_EQ(call().vertexTestMode, 1);
    EXPECT_EQ(call().vertexTestIndex, 2u);
    rsp().endVertexTestZ();
    EXPECT_EQ(faces(), (std::vector<uint32_t>{2, 2, 2, 2, 2, 2}));
    EXPECT_TRUE(state.drawStateChanges.isSet(Kiln::DrawStateChange::Extended));
    // The end closed the test's draw and drew in its own one.
    EXPECT_EQ(pair().projections[0].drawCallCount, 1u);
    EXPECT_EQ(call().vertexTestMode, 2);
}

}  // namespace
