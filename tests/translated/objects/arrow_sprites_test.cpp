#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/objects/object_records.h"

namespace {

using qv::test::GfxRows;
using qv::test::same_calls;

constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kBuffer = 0x80490000;  // a FrameGfxBuffer; sprite slot n at +0x1E00 + 16n

const GfxRows kArrowMatrices = {{0x01030040, 0x020000C0}, {0x01020040, 0x020001C0}};
const GfxRows kArrowSetUp = {{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xE7000000, 0},
                             {0xBA001402, 0},          {0xB900031D, 0x00504240}, {0xFC121824, 0xFF33FFFF},
                             {0xBB000001, 0xFFFFFFFF}, {0xFD700000, 0x002FA940}, {0xF5700000, 0x07080200},
                             {0xE6000000, 0},          {0xF3000000, 0x071FF200}, {0xE7000000, 0},
                             {0xF5680800, 0x00080200}, {0xF2000000, 0x0007C07C}};

class ArrowSpritesTest : public qv::test::LevelObjectsTest {
protected:
    using Vertex = LevelObjectsTest::Vertex;

    uint32_t slot(uint32_t n) { return kBuffer + 0x1E00 + 16 * n; }
    // Four corner colours: corner c is (c + 1, c + 2, c + 3, c + 4) with high bits the quad ignores.
    uint32_t quad(uint32_t orientation, uint32_t first, int32_t x, int32_t y, int32_t hw, int32_t hh) {
        qv::call_guest(rdram(), ctx(), func_80276130, kBuffer, orientation, first, static_cast<uint32_t>(x),
                       static_cast<uint32_t>(y), static_cast<uint32_t>(hw), static_cast<uint32_t>(hh), 0x101u, 2u, 3u,
                       4u, 2u, 3u, 4u, 5u, 3u, 4u, 5u, 6u, 4u, 5u, 6u, 7u);
        return qv::result_u32(ctx());
    }
};

TEST_F(ArrowSpritesTest, TheSetUpLoadsTheMatricesOnlyForFlagZero) {
    struct Case {
        uint32_t flag;
        GfxRows rows;
    };
    const Case cases[] = {{0, kArrowMatrices + kArrowSetUp},
                          {0x100, kArrowMatrices + kArrowSetUp},
                          {1, kArrowSetUp},
                          {0xFF, kArrowSetUp}};
    for (const Case& c : cases) {
        qv::call_guest(rdram(), ctx(), func_80275DA4, kList, c.flag);
        EXPECT_TRUE(same_f3d(kList, qv::result_u32(ctx()), c.rows)) << c.flag;
    }
}

TEST_F(ArrowSpritesTest, EachOrientationTurnsTheTextureAndOthersKeepIt) {
    struct Case {
        uint32_t orientation;
        int16_t st[4][2];  // texels
    };
    const Case cases[] = {
        {0, {{0, 0}, {31, 0}, {31, 31}, {0, 31}}},     {1, {{0, 31}, {31, 31}, {31, 0}, {0, 0}}},
        {2, {{0, 0}, {0, 31}, {31, 31}, {31, 0}}},     {3, {{0, 31}, {0, 0}, {31, 0}, {31, 31}}},
        {4, {{-1, -2}, {-3, -4}, {-5, -6}, {-7, -8}}}, {0x100, {{0, 0}, {31, 0}, {31, 31}, {0, 31}}},
    };
    for (const Case& c : cases) {
        for (uint32_t v = 0; v < 4; ++v) {
            write_vertices(slot(6 + v), {{77, 77, 77, 0x7777, static_cast<int16_t>(-1 - 2 * v),
                                          static_cast<int16_t>(-2 - 2 * v), 0x77777777}});
        }
        EXPECT_EQ(quad(c.orientation, 6, 160, 120, 8, 8), 10u);
        const int16_t corners[4][2] = {{152, 112}, {168, 112}, {168, 128}, {152, 128}};
        for (uint32_t v = 0; v < 4; ++v) {
            const Vertex got = read_vertex(slot(6 + v));
            const int16_t scale = c.orientation == 4 ? 1 : 32;
            EXPECT_EQ(got.x, corners[v][0]) << c.orientation << " corner " << v;
            EXPECT_EQ(got.y, corners[v][1]) << c.orientation << " corner " << v;
            EXPECT_EQ(got.z, -10);
            EXPECT_EQ(got.flag, 0);
            EXPECT_EQ(got.s, scale * c.st[v][0]) << c.orientation << " corner " << v;
            EXPECT_EQ(got.t, scale * c.st[v][1]) << c.orientation << " corner " << v;
            EXPECT_EQ(got.rgba, (v + 1) << 24 | (v + 2) << 16 | (v + 3) << 8 | (v + 4)) << c.orientation;
        }
    }
}

TEST_F(ArrowSpritesTest, CoordinatesKeepTheLowSixteenBitsAndTheNeighbourSlotsStay) {
    write_vertices(slot(3), {{1, 2, 3, 4, 5, 6, 0x01020304}});
    write_vertices(slot(8), {{1, 2, 3, 4, 5, 6, 0x01020304}});
    EXPECT_EQ(quad(2, 4, 0x12345, -40000, 16, 0x10000), 8u);
    EXPECT_EQ(read_vertex(slot(4)).x, static_cast<int16_t>(0x12345 - 16));
    EXPECT_EQ(read_vertex(slot(4)).y, static_cast<int16_t>(-40000 - 0x10000));
    EXPECT_EQ(read_vertex(slot(6)).y, static_cast<int16_t>(-40000 + 0x10000));
    EXPECT_EQ(read_vertex(slot(3)).x, 1);
    EXPECT_EQ(read_vertex(slot(8)).rgba, 0x01020304u);
}

TEST_F(ArrowSpritesTest, TheOneColourQuadPassesItsColourToAllFourCorners) {
    calls_.on("func_80276130", 23).real();
    qv::call_guest(rdram(), ctx(), func_80276080, kBuffer, 3u, 12u, 40u, 50u, 6u, 7u, 0x1FFu, 128u, 0u, 255u);
    EXPECT_EQ(qv::result_u32(ctx()), 16u);
    EXPECT_TRUE(same_calls(
        calls_.lines(),
        {qv::test::call_line("func_80276130", {kBuffer, 3, 12,  40,    50,  6, 7,   0x1FF, 128, 0, 255, 0x1FF,
                                               128,     0, 255, 0x1FF, 128, 0, 255, 0x1FF, 128, 0, 255})}));
    for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(read_vertex(slot(12 + v)).rgba, 0xFF8000FFu);
    EXPECT_EQ(read_vertex(slot(13)).s, 0);
    EXPECT_EQ(read_vertex(slot(13)).t, 0);
    EXPECT_EQ(read_vertex(slot(14)).x, 46);
}

}  // namespace
