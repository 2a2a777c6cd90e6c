#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kList = 0x80200000;
constexpr uint32_t kBuffer = 0x803156F8 + 0x21498;  // frame index 1
constexpr uint32_t kGlobeList = 0x80110000, kMarkerList = 0x80120000, kItemList = 0x80130000;
constexpr uint32_t kLights = 0x8020E3A8 + 24;  // frame index 1's

uint32_t node(uint32_t k) { return SceneNode::at(k); }
uint32_t picture(uint32_t i) { return 0x80180000 + 0x1000 * i; }

// Frame index 1, the globe of size 6; the projection is faked and puts every
// body at (screen_x, screen_y); distance factors 100 (bodies) and 50 (root).
class LevelSelectBodiesTest : public qv::test::GuestTest {
protected:
    LevelSelectBodiesTest() {
        gFrameIndex.set(rdram(), 1);
        gLevelSelectGlobeList.set(rdram(), kGlobeList);
        gLevelSelectMarkerList.set(rdram(), kMarkerList);
        gLevelSelectItemList.set(rdram(), kItemList);
        for (uint32_t i = 0; i < 6; ++i) qv::write_u32(rdram(), gLevelSelectMarkerTextures.at(i), picture(i));
        qv::write_f64(rdram(), 0x8020F0A0, 100.0);
        qv::write_f64(rdram(), 0x8020F0A8, 50.0);
        for (uint32_t k = 0; k < 7; ++k) {
            qv::write_f32(rdram(), node(k) + SceneNode::kBodySize, 3.0f);
            seed_bytes(node(k) + SceneNode::kHaloColour, {static_cast<uint8_t>(0x10 * k), 0x80, 0xF0});
        }
        qv::write_f32(rdram(), node(3) + SceneNode::kBodySize, 6.0f);
        calls.on("func_8027690C", 10).effect([this](uint8_t* ram, GuestCpuContext* c) {
            qv::write_s16(ram, qv::guest_arg_u32(ram, c, 4), screen_x);
            qv::write_s16(ram, qv::guest_arg_u32(ram, c, 5), screen_y);
        });
    }
    uint32_t halo(GuestFunction* routine, uint32_t k) {
        qv::call_guest(rdram(), ctx(), routine, kList, kBuffer, node(k));
        return qv::result_u32(ctx());
    }
    void distance(uint32_t k, float d) { qv::write_f32(rdram(), node(k) + SceneNode::kDepthKey, d); }
    // x, y, z, s, t of halo vertex v of node k (frame index 1).
    std::vector<int16_t> vertex(uint32_t k, uint32_t v) {
        const uint32_t at = SceneHaloVertices::at(k, 1) + 16 * v;
        return {qv::read_s16(rdram(), at), qv::read_s16(rdram(), at + 2), qv::read_s16(rdram(), at + 4),
                qv::read_s16(rdram(), at + 8), qv::read_s16(rdram(), at + 10)};
    }
    static GfxRows body_state(uint32_t k) {
        return {{0xE7000000, 0},          {0xFA00FFFF, (0x10 * k) << 24 | 0x80F0FF},
                {0xB900031D, 0x00504240}, {0xBA000C02, 0x00002000},
                {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204},
                {0xBB000001, 0x20002000}, {0xFC11FE23, 0xFFFFF3F9}};
    }
    static GfxRows square(uint32_t vertices) {
        return {{0x04300040, vertices}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x00001E14}, {0xE7000000, 0}};
    }

    CallRecorder calls;
    int16_t screen_x = 100, screen_y = 60;
};

TEST_F(LevelSelectBodiesTest, ABodysHaloAtItsProjectedPlace) {
    distance(1, 200.0f);  // 64 x 3 / 6 = 32, x 100 / 200: 16 wide
    const uint32_t end = halo(func_801F3964, 1);
    const uint32_t v = SceneHaloVertices::at(1, 1);
    const GfxRows load = {{0xFD700000, picture(4)}, {0xF5700000, 0x07058200}, {0xE6000000, 0},
                          {0xF3000000, 0x077FF100}, {0xE7000000, 0},          {0xF5681000, 0x00058200},
                          {0xF2000000, 0x000FC0FC}};
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, body_state(1) + load + square(v) + GfxRows{{0xE7000000, 0}}));
    const uint32_t m = SceneNodeMatrices::at(1);
    const uint32_t frame = kStackTop - 0x30;
    EXPECT_TRUE(
        same_calls(calls.lines(), {call_line("func_8027690C", {kBuffer, 0, 0, 0, frame + 0x28, frame + 0x2A, m + 64,
                                                               m + 128 + 64, kBuffer + 0x1280, bits(4.0f)})}));
    EXPECT_EQ(vertex(1, 0), (std::vector<int16_t>{92, 52, -10, 0, 0}));
    EXPECT_EQ(vertex(1, 1), (std::vector<int16_t>{92, 68, -10, 0, 0x3F00}));
    EXPECT_EQ(vertex(1, 2), (std::vector<int16_t>{108, 68, -10, 0x3F00, 0x3F00}));
    EXPECT_EQ(vertex(1, 3), (std::vector<int16_t>{108, 52, -10, 0x3F00, 0}));
}

TEST_F(LevelSelectBodiesTest, TheRootsHaloHasItsOwnPictureAndLook) {
    distance(6, 75.0f);  // 32 x 50 / 75 = 21.3: 21, a half side of 10
    const uint32_t end = halo(func_801F4110, 6);
    const uint32_t v = SceneHaloVertices::at(6, 1);
    GfxRows state = body_state(6);
    state[6].w1 = 0x10001000;
    state[7] = {0xFCFFB3FF, 0xFF64FE7F};
    const GfxRows load = {{0xFD180000, picture(5)}, {0xF5180000, 0x07080200}, {0xE6000000, 0},
                          {0xF3000000, 0x073FF080}, {0xE7000000, 0},          {0xF5181000, 0x00080200},
                          {0xF2000000, 0x0007C07C}};
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, state + load + square(v) + GfxRows{{0xE7000000, 0}}));
    EXPECT_EQ(vertex(6, 0), (std::vector<int16_t>{90, 50, -10, 0, 0}));
    EXPECT_EQ(vertex(6, 2), (std::vector<int16_t>{110, 70, -10, 0x3E00, 0x3E00}));
}

TEST_F(LevelSelectBodiesTest, AHaloIsSizedByItsDistanceAndDroppedAtTheEdge) {
    struct Case {
        const char* what;
        uint32_t k;
        float distance;
        int16_t x, y;
        int16_t half;  // of the square's side; -1 for no square
    };
    const Case cases[] = {
        {"distance 0 keeps 64 x 3 / 6", 0, 0.0f, 100, 60, 16},
        {"a negative distance too", 2, -5.0f, 100, 60, 16},
        {"200 away", 4, 200.0f, 100, 60, 8},
        {"picture 3 for node 5", 5, 50.0f, -200, 300, 32},
        {"edge at 4096 - 16 in x", 0, 0.0f, 4079, 0, 16},
        {"reaching 4096 in x", 0, 0.0f, 4080, 0, -1},
        {"reaching -4096 in x", 2, 0.0f, -4080, 0, -1},
        {"reaching 4096 in y", 4, 0.0f, 0, 4080, -1},
        {"behind the camera", 5, 0.0f, 0x4000, 0x4000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        distance(c.k, c.distance);
        screen_x = c.x;
        screen_y = c.y;
        for (uint32_t b = 0; b < 64; b += 4) qv::write_u32(rdram(), SceneHaloVertices::at(c.k, 1) + b, 0);
        const uint32_t end = halo(func_801F3964, c.k);
        if (c.half < 0) {
            EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, body_state(c.k) + GfxRows{{0xE7000000, 0}}));
            EXPECT_EQ(vertex(c.k, 0), (std::vector<int16_t>{0, 0, 0, 0, 0}));
            continue;
        }
        EXPECT_EQ(end, kList + 8 * (8 + 7 + 4 + 1));
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 8 + 4), picture(c.k == 1 || c.k == 4 ? 4 : 3));
        EXPECT_EQ(vertex(c.k, 0), (std::vector<int16_t>{static_cast<int16_t>(c.x - c.half),
                                                        static_cast<int16_t>(c.y - c.half), -10, 0, 0}));
        EXPECT_EQ(vertex(c.k, 2), (std::vector<int16_t>{static_cast<int16_t>(c.x + c.half),
                                                        static_cast<int16_t>(c.y + c.half), -10, 0x3F00, 0x3F00}));
    }
}

TEST_F(LevelSelectBodiesTest, TheGlobesListDiffersByRegionInTheLightsAndTheSecondCycleOnly) {
    gLevelSelectRegionAlpha.set(rdram(), 200);
    const GfxRows head = {{0xBA001001, 0x00010000}, {0xBA001402, 0x00100000}, {0xB900031D, 0x0C182048}};
    const GfxRows lights = {{0xBC000002, 0x80000040}, {0x03860010, kLights + 8}, {0x03880010, kLights}};
    const GfxRows tail = {{0x06000000, kGlobeList}, {0xE7000000, 0},   {0xB6000000, 0x00020000},
                          {0xFA000000, 200},        {0xFB000000, 133}, {0x06000000, kMarkerList},
                          {0x06000000, kItemList},  {0xB8000000, 0}};
    struct Case {
        int32_t region;
        GfxRows rows;
    };
    const Case cases[] = {
        {3, head + lights + GfxRows{{0xB7000000, 0x00022204}, {0xFC26A024, 0x1FFC93FC}} + tail},
        {5, head + GfxRows{{0xB7000000, 0x00022204}, {0xFC26A1FF, 0x1FFC927C}} + tail},
        {6, head + GfxRows{{0xB7000000, 0x00022204}, {0xFC26A1FF, 0x1FFC927C}} + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        gLevelSelectRegion.set(rdram(), c.region);
        qv::call_guest(rdram(), ctx(), func_801FE238, kList);
        EXPECT_TRUE(qv::test::same_list(rdram(), kList, qv::result_u32(ctx()), c.rows));
    }
}

TEST_F(LevelSelectBodiesTest, EachBodyGetsItsListItsEntryAndItsDistanceFromTheEye) {
    seed_floats(0x80217B54, {10.0f, 20.0f, 30.0f});
    for (uint32_t k = 0; k < 7; ++k) {
        seed_floats(node(k) + SceneNode::kPosition, {10.0f + 3.0f * float(k), 20.0f + 4.0f * float(k), 30.0f});
    }
    // Each sub-builder writes one command naming its node.
    for (const char* name : {"func_801F3964", "func_801F4110"}) {
        calls.on(name, 3).effect([](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t k = static_cast<uint32_t>(SceneNode::index_of(c->u32(qv::reg::a2)));
            c->set_u32(qv::reg::v0, qv::write_gfx_command(ram, c->u32(qv::reg::a0), 0xE7000000, k));
        });
    }
    calls.on("func_801FE238", 1).effect([](uint8_t* ram, GuestCpuContext* c) {
        c->set_u32(qv::reg::v0, qv::write_gfx_command(ram, c->u32(qv::reg::a0), 0xE7000000, 3));
    });
    calls.on("sqrtf", 0, true).real();

    qv::call_guest(rdram(), ctx(), func_801F4878, kList, kBuffer);
    const uint32_t end = qv::result_u32(ctx());

    // The squared distances: 3k and 4k apart in x and y.
    const char* const kSquares[] = {"sqrtf(f12=0.0)",   "sqrtf(f12=25.0)",  "sqrtf(f12=100.0)", "sqrtf(f12=225.0)",
                                    "sqrtf(f12=400.0)", "sqrtf(f12=625.0)", "sqrtf(f12=900.0)"};
    Lines golden;
    GfxRows rows;
    uint32_t p = kList;
    for (uint32_t k = 0; k < 7; ++k) {
        golden.push_back(kSquares[k]);
        EXPECT_EQ(qv::read_f32(rdram(), node(k) + SceneNode::kDepthKey), 5.0f * float(k)) << k;
        EXPECT_EQ(qv::read_u32(rdram(), SceneDrawEntry::at(k)), k);
        EXPECT_EQ(qv::read_u32(rdram(), SceneDrawEntry::at(k) + 4), p);
        if (k == 3) {
            const uint32_t m = SceneNodeMatrices::at(3);
            rows = rows + GfxRows{{0x01030040, kBuffer + 0x80},
                                  {0x01010040, kBuffer + 0x140},
                                  {0x01020040, m + 64},
                                  {0x01000040, m + 128 + 64},
                                  {0x01000040, kBuffer + 0x1280}};
            golden.push_back(call_line("func_801FE238", {p + 5 * 8}));
            p += 5 * 8;
        } else {
            rows = rows + GfxRows{{0x01030040, kBuffer + 0x100}, {0x01020040, kBuffer + 0x1C0}};
            golden.push_back(call_line(k == 6 ? "func_801F4110" : "func_801F3964", {p + 2 * 8, kBuffer, node(k)}));
            p += 2 * 8;
        }
        rows = rows + GfxRows{{0xE7000000, k}, {0xB8000000, 0}};
        p += 2 * 8;
    }
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, rows));
    EXPECT_TRUE(same_calls(calls.lines(), golden));
}

}  // namespace
