#include "renderer/tools/debug_draw_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Kiln {
namespace {

class DebugDrawTest : public ::testing::Test {
protected:
    // A fresh context for each test; the program's own is left alone.
    std::unique_ptr<DebugDraw3D> draw = std::make_unique<DebugDraw3D>();

    // A primitive whose vertices lie at the given distances along x from the
    // reference point at the origin.
    void primitive(DebugDraw3D::PrimitiveType type, bool sorted, std::initializer_list<float> xs) {
        draw->begin(type, sorted);
        for (float x : xs) draw->vertex(x, 0.0f, 0.0f);
        draw->end();
    }
};

TEST_F(DebugDrawTest, AnEmptyFrameHasNoEntries) {
    draw->newFrame();
    draw->endFrame();
    EXPECT_EQ(draw->drawList.size(), 0u);
    EXPECT_EQ(draw->textDrawList.size(), 0u);
    EXPECT_TRUE(draw->endOfFrame);
    EXPECT_TRUE(draw->sortDone);
}

TEST_F(DebugDrawTest, UnsortedListsComeFirstThenSortedBackToFront) {
    draw->newFrame();
    primitive(DebugDraw3D::Lines, false, {5.0f, 6.0f});
    // Squared distances 1, 4 and 7 give the triangle key 4; the point is at 3.
    primitive(DebugDraw3D::Points, true, {std::sqrt(3.0f)});
    primitive(DebugDraw3D::Triangles, true, {1.0f, 2.0f, std::sqrt(7.0f)});
    primitive(DebugDraw3D::Points, true, {std::sqrt(2.0f)});
    primitive(DebugDraw3D::Points, true, {10.0f});
    draw->endFrame();
    const auto& list = draw->drawList;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].primitiveType, DebugDraw3D::Lines);
    EXPECT_EQ(list[0].vertexCount, 2u);
    // Sorted: the point at 100, the triangle at 4, then the points at 3 and 2
    // merged into one entry.
    EXPECT_EQ(list[1].primitiveType, DebugDraw3D::Points);
    EXPECT_EQ(list[1].vertexCount, 1u);
    EXPECT_FLOAT_EQ(list[1].vertices[0].position[0], 10.0f);
    EXPECT_EQ(list[2].primitiveType, DebugDraw3D::Triangles);
    EXPECT_EQ(list[2].vertexCount, 3u);
    EXPECT_EQ(list[3].primitiveType, DebugDraw3D::Points);
    EXPECT_EQ(list[3].vertexCount, 2u);
    EXPECT_FLOAT_EQ(list[3].vertices[0].position[0] * list[3].vertices[0].position[0], 3.0f);
    EXPECT_FLOAT_EQ(list[3].vertices[1].position[0] * list[3].vertices[1].position[0], 2.0f);
}

TEST_F(DebugDrawTest, TiesGoToThePreviousPicksType) {
    draw->newFrame();
    primitive(DebugDraw3D::Lines, true, {2.0f, 2.0f});
    primitive(DebugDraw3D::Points, true, {2.0f});
    primitive(DebugDraw3D::Lines, true, {1.0f, 1.0f});
    primitive(DebugDraw3D::Triangles, true, {1.0f, 1.0f, 1.0f});
    draw->endFrame();
    const auto& list = draw->drawList;
    // Key 4: points start the cycle, then lines; key 1: lines (the previous
    // pick) before triangles, and the two lines merge.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].primitiveType, DebugDraw3D::Points);
    EXPECT_EQ(list[1].primitiveType, DebugDraw3D::Lines);
    EXPECT_EQ(list[1].vertexCount, 4u);
    EXPECT_EQ(list[2].primitiveType, DebugDraw3D::Triangles);
}

TEST_F(DebugDrawTest, LayersKeepTheirListsAndIdsAreReused) {
    draw->newFrame();
    draw->pushLayerId(7);
    primitive(DebugDraw3D::Points, false, {1.0f});
    draw->pushLayerId(0);
    primitive(DebugDraw3D::Points, false, {2.0f});
    draw->pushLayerId(7);
    primitive(DebugDraw3D::Points, false, {3.0f});
    draw->text(0.0f, 0.0f, 0.0f, "seven");
    draw->endFrame();
    ASSERT_EQ(draw->layerIds.size(), 2u);
    EXPECT_EQ(draw->layerIds[0], 0u);
    EXPECT_EQ(draw->layerIds[1], 7u);
    EXPECT_EQ(draw->unsortedLists.size(), 6u);
    ASSERT_EQ(draw->drawList.size(), 2u);
    EXPECT_EQ(draw->drawList[0].layerId, 0u);
    EXPECT_EQ(draw->drawList[1].layerId, 7u);
    EXPECT_EQ(draw->drawList[1].vertexCount, 2u);
    ASSERT_EQ(draw->textDrawList.size(), 1u);
    EXPECT_EQ(draw->textDrawList[0].layerId, 7u);
    EXPECT_STREQ(draw->textDrawList[0].textData + draw->textDrawList[0].records[0].textOffset, "seven");
    // The next frame starts empty.
    draw->newFrame();
    draw->endFrame();
    EXPECT_EQ(draw->drawList.size(), 0u);
    EXPECT_EQ(draw->textDrawList.size(), 0u);
}

TEST_F(DebugDrawTest, OnlyWholePrimitivesStay) {
    draw->newFrame();
    primitive(DebugDraw3D::Triangles, false, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    draw->endFrame();
    ASSERT_EQ(draw->drawList.size(), 1u);
    EXPECT_EQ(draw->drawList[0].vertexCount, 3u);
}

TEST_F(DebugDrawTest, ArraysGrowByHalfFromEight) {
    DebugDrawArray<uint32_t> array;
    array.push(1);
    EXPECT_EQ(array.capacity(), 8u);
    for (uint32_t i = 1; i < 9; ++i) array.push(i);
    EXPECT_EQ(array.capacity(), 12u);
    for (uint32_t i = 9; i < 13; ++i) array.push(i);
    EXPECT_EQ(array.capacity(), 18u);
    array.clear();
    EXPECT_EQ(array.capacity(), 18u);
}

TEST_F(DebugDrawTest, ModeKeysActOnPressOnly) {
    draw->appInput.keyDown[2] = true;
    draw->gizmo.activeId = 5;
    draw->newFrame();
    EXPECT_EQ(draw->gizmo.mode, 1u);
    EXPECT_EQ(draw->gizmo.activeId, 0u);
    // Held down and unchanged: the mode stays, nothing is cleared.
    draw->gizmo.activeId = 5;
    draw->newFrame();
    EXPECT_EQ(draw->gizmo.mode, 1u);
    EXPECT_EQ(draw->gizmo.activeId, 5u);
    // Key 4 wins over key 3 pressed in the same frame.
    draw->appInput.keyDown[2] = false;
    draw->appInput.keyDown[3] = true;
    draw->appInput.keyDown[4] = true;
    draw->newFrame();
    EXPECT_EQ(draw->gizmo.mode, 0u);
    draw->appInput.keyDown[1] = true;
    draw->newFrame();
    EXPECT_TRUE(draw->gizmo.enabled);
    EXPECT_EQ(draw->gizmo.distance, std::numeric_limits<float>::max());
}

TEST_F(DebugDrawTest, CullingPlanesNeedAFiniteDistance) {
    draw->newFrame();
    EXPECT_EQ(draw->cullingPlaneCount, 0u);
    for (int plane = 0; plane < 6; ++plane) {
        for (int i = 0; i < 4; ++i) draw->appInput.planes[plane][i] = static_cast<float>(plane);
    }
    draw->appInput.planes[2][3] = std::numeric_limits<float>::infinity();
    draw->newFrame();
    ASSERT_EQ(draw->cullingPlaneCount, 5u);
    EXPECT_EQ(draw->cullingPlanes[0][0], 0.0f);
    EXPECT_EQ(draw->cullingPlanes[2][0], 3.0f);
    draw->appInput.orthographic = true;
    draw->newFrame();
    ASSERT_EQ(draw->cullingPlaneCount, 4u);
    EXPECT_EQ(draw->cullingPlanes[0][0], 1.0f);
}

TEST_F(DebugDrawTest, TheDirectionIsNormalised) {
    draw->appInput.direction[1] = 4.0f;
    draw->newFrame();
    EXPECT_FLOAT_EQ(draw->appInput.direction[1], 1.0f);
    draw->appInput.direction[1] = 0.0f;
    draw->newFrame();
    EXPECT_EQ(draw->appInput.direction[1], 0.0f);
}

TEST(DebugDrawContextTest, TheProgramHasOneContextWithItsInitialState) {
    ASSERT_NE(DebugDraw3D::current, nullptr);
    DebugDraw3D fresh;
    EXPECT_EQ(fresh.colorStack.back(), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.idStack.back(), 0x811C9DC5u);
    EXPECT_EQ(fresh.layerIdStack.back(), 0u);
    EXPECT_EQ(fresh.layerIds.size(), 1u);
    EXPECT_EQ(fresh.gizmo.sizePixels, 64.0f);
    EXPECT_EQ(fresh.gizmo.snap, 5.0f);
    EXPECT_TRUE(std::isinf(fresh.appInput.planes[5][3]));
}

}  // namespace
}  // namespace Kiln
