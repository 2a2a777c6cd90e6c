#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/part_animation_fixture.h"
#include "tests/translated/frontend/globe_sphere_seed.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr double kDegree = qv::test::kGlobeDegree;
constexpr uint32_t kList = 0x80200000;
constexpr uint32_t kBuffer = 0x803156F8 + 0x21498;  // frame index 1
constexpr uint32_t kStack = 0x80217A10;             // the walk's float matrices, 64 bytes each
constexpr float kZoom = 500.0f;

uint32_t node(uint32_t k) { return SceneNode::at(k); }

// The seven bodies on a sphere's placement constants: node 3 (size 10) under
// the root, node 2 beside it; nodes 0 and 1 circle the globe, 4 and 5 node 2.
// A turn step is globe period x 3 / period (the rate doubles 3 and 1).
class LevelSelectSceneTest : public qv::test::GuestTest {
protected:
    struct Node {
        float size, period, distance, angle;
        int32_t next, child;  // node indices, -1 none
    };

    LevelSelectSceneTest() {
        qv::test::seed_globe_sphere(rdram());
        qv::test::seed_trig_constants(rdram());
        qv::write_f64(rdram(), 0x8020F090, 3.0);
        qv::write_f64(rdram(), 0x8020F098, 1.0);
        gFrameIndex.set(rdram(), 1);
        gPerspNorm.set(rdram(), 0x1234);
        gLevelSelectZoom.set(rdram(), kZoom);
        gLevelSelectAngleA.set(rdram(), 20.0f);
        gLevelSelectAngleB.set(rdram(), -35.0f);
        gLevelSelectRegion.set(rdram(), 3);
        tree({{
            {2.0f, 0.0f, 60.0f, 30.0f, 1, -1},    // 0
            {4.0f, 4.0f, 90.0f, 10.0f, -1, -1},   // 1
            {5.0f, 8.0f, 400.0f, 120.0f, -1, 4},  // 2
            {10.0f, 2.0f, 0.0f, 0.0f, 2, 0},      // 3, the globe
            {1.0f, 0.0f, 30.0f, -45.0f, 5, -1},   // 4
            {2.5f, 0.0f, 45.0f, 75.0f, -1, -1},   // 5
            {20.0f, 0.0f, 0.0f, 0.0f, -1, 3},     // 6, the root
        }});
        calls.on("func_801F4878", 2);
        calls.on("func_802595E0", 4);
    }

    void tree(const std::vector<Node>& nodes) {
        for (uint32_t k = 0; k < nodes.size(); ++k) {
            const Node& n = nodes[k];
            const uint32_t at = node(k);
            qv::write_f32(rdram(), at + SceneNode::kBodySize, n.size);
            qv::write_f32(rdram(), at + SceneNode::kTurnPeriod, n.period);
            qv::write_f32(rdram(), at + SceneNode::kDistance, n.distance);
            qv::write_f32(rdram(), at + SceneNode::kAngle, n.angle);
            qv::write_u32(rdram(), at + SceneNode::kNextSibling, n.next < 0 ? 0 : node(static_cast<uint32_t>(n.next)));
            qv::write_u32(rdram(), at + SceneNode::kFirstChild, n.child < 0 ? 0 : node(static_cast<uint32_t>(n.child)));
        }
    }
    void link(uint32_t k, uint32_t field, uint32_t to) { qv::write_u32(rdram(), node(k) + field, to); }
    float at(uint32_t address) { return qv::read_f32(rdram(), address); }
    float field(uint32_t k, uint32_t offset) { return at(node(k) + offset); }

    uint32_t scene() {
        qv::call_guest(rdram(), ctx(), func_801F3450, kList, kBuffer);
        return qv::result_u32(ctx());
    }
    // Where the placement puts a body circling its parent: latitude 0, longitude = its angle.
    std::vector<double> circle(uint32_t k) {
        const double d = field(k, SceneNode::kDistance), lon = field(k, SceneNode::kAngle) * kDegree;
        return {d * std::cos(lon), 0.0, -d * std::sin(lon)};
    }

    CallRecorder calls;
};

TEST_F(LevelSelectSceneTest, TheWalkVisitsEachNodeDepthFirstOneStackLevelBelowItsParent) {
    link(6, SceneNode::kFirstChild, node(3));
    link(3, SceneNode::kNextSibling, 0);
    link(3, SceneNode::kFirstChild, 0);
    qv::write_f32(rdram(), node(3) + SceneNode::kDistance, 100.0f);
    qv::write_f32(rdram(), node(6) + SceneNode::kDistance, 10.0f);
    // The points the placement gives, taken from it beforehand.
    auto placed = [this](float longitude, float radius) {
        constexpr uint32_t kScratch = 0x80100000;
        seed_floats(kScratch, {0.0f, longitude});
        qv::call_guest(rdram(), ctx(), func_801FD484, kScratch, kScratch + 4, kScratch + 8, kScratch + 12,
                       kScratch + 16, radius);
        return std::vector<uint32_t>{bits(-at(kScratch + 8)), bits(-at(kScratch + 12)), bits(-at(kScratch + 16))};
    };
    // The globe turns 2 x 3 / 2 = 3 degrees before it is placed.
    const std::vector<uint32_t> root = placed(0.0f, 10.0f), globe = placed(3.0f, 100.0f);
    calls.on("func_801F374C", 1).real();
    calls.on("func_801F4C3C", 2).real();
    calls.on("func_801FD484", 6).real();
    // The matrix routines only recorded: what they compute is not what this list is about.
    calls.on({{"guMtxIdentF", 1},
              {"guTranslateF", 4},
              {"guScale", 4},
              {"guMtxCatF", 3},
              {"guMtxF2L", 2},
              {"guLookAt", 10},
              {"guest_empty_function", 2}});

    scene();
    // Frames: the scene's 0x30 bytes, each walk's 0x70 (latitude +0x18, point +0x1C, translation
    // +0x28) and the position routine's 0x28 (its two angles at +0x18).
    const uint32_t walk = kStackTop - 0x30 - 0x70, inner = walk - 0x70;
    const uint32_t m6 = SceneNodeMatrices::at(6), m3 = SceneNodeMatrices::at(3);
    const uint32_t eye6 = node(6) + SceneNode::kEye, eye3 = node(3) + SceneNode::kEye;
    const float s6 = 2.0f;
    const float eye_x = field(3, SceneNode::kEye);
    const Lines golden = {
        call_line("guMtxIdentF", {kStack + 256}),
        call_line("func_801F374C", {node(6)}),
        call_line("func_801FD484", {walk + 0x18, node(6) + 0x1C, walk + 0x1C, walk + 0x20, walk + 0x24, bits(10.0f)}),
        call_line("guTranslateF", {walk + 0x28, root[0], root[1], root[2]}),
        call_line("guScale", {m6 + 128 + 64, bits(s6), bits(s6), bits(s6)}),
        call_line("guMtxCatF", {kStack + 256, walk + 0x28, kStack + 192}),
        call_line("guMtxF2L", {kStack + 192, m6 + 64}),
        call_line("guest_empty_function", {m6, 256}),
        call_line("func_801F4C3C", {node(6), bits(s6)}),
        call_line("func_801FD484",
                  {walk - 0x28 + 0x18, walk - 0x28 + 0x1C, eye6, eye6 + 4, eye6 + 8, bits(kZoom * s6)}),
        call_line("func_801F374C", {node(3)}),
        call_line("func_801FD484",
                  {inner + 0x18, node(3) + 0x1C, inner + 0x1C, inner + 0x20, inner + 0x24, bits(100.0f)}),
        call_line("guTranslateF", {inner + 0x28, globe[0], globe[1], globe[2]}),
        call_line("guScale", {m3 + 128 + 64, bits(1.0f), bits(1.0f), bits(1.0f)}),
        call_line("guMtxCatF", {kStack + 192, inner + 0x28, kStack + 128}),
        call_line("guMtxF2L", {kStack + 128, m3 + 64}),
        call_line("guest_empty_function", {m3, 256}),
        call_line("func_801F4C3C", {node(3), bits(1.0f)}),
        call_line("func_801FD484", {0x8021A920, 0x8021A91C, eye3, eye3 + 4, eye3 + 8, bits(kZoom)}),
        call_line("func_801F374C", {0}),
        call_line("guLookAt", {kBuffer + 0x140, bits(eye_x + 1.0f), bits(field(3, SceneNode::kEye + 4)),
                               bits(field(3, SceneNode::kEye + 8)), bits(field(3, SceneNode::kPosition)),
                               bits(field(3, SceneNode::kPosition + 4)), bits(field(3, SceneNode::kPosition + 8)), 0,
                               bits(1.0f), 0}),
        call_line("func_801F4878", {kBuffer + 0xACB0, kBuffer}),
        call_line("func_802595E0", {0x80218270, 7, 8, 0x801F36B0}),
    };
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(qv::read_s32(rdram(), 0x80217B50), 4);  // the depth is back at the top
}

TEST_F(LevelSelectSceneTest, APeriodZeroNodeKeepsItsAngleWhileItsMatricesAreRebuilt) {
    for (uint32_t k = 0; k < 7; ++k) {
        for (uint32_t b = 0; b < 256; b += 4) qv::write_u32(rdram(), SceneNodeMatrices::at(k) + b, 0xA5A5A5A5);
    }
    scene();
    scene();
    EXPECT_EQ(field(0, SceneNode::kAngle), 30.0f);         // period 0
    EXPECT_EQ(field(1, SceneNode::kAngle), 10.0f + 3.0f);  // 2 x 3 / 4 per frame
    EXPECT_EQ(field(2, SceneNode::kAngle), 120.0f + 1.5f);

    // Node 0 sits where its matrix puts the origin: the root's, the globe's and its own circle, negated.
    const std::vector<double> own = circle(0);
    const uint32_t accumulated = SceneNodeMatrices::accumulated(0, 1), scale = SceneNodeMatrices::scale(0, 1);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(field(0, SceneNode::kPosition + 4 * i), -own[i], 0.05) << i;
        EXPECT_NEAR(qv::test::layout_element(rdram(), accumulated, 12 + i) / 65536.0, -own[i], 0.05) << i;
    }
    // Its scale is its size over the globe's, 0.2, on the diagonal.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(qv::test::layout_element(rdram(), scale, 5 * i) / 65536.0, 0.2, 1e-4);
    EXPECT_EQ(qv::read_u32(rdram(), SceneNodeMatrices::accumulated(0, 0)), 0xA5A5A5A5u);  // frame 0's are left
    EXPECT_EQ(qv::read_u32(rdram(), SceneNodeMatrices::scale(0, 0)), 0xA5A5A5A5u);
}

TEST_F(LevelSelectSceneTest, TheCameraLooksFromTheEyeOfTheRegionsBody) {
    calls.on("guLookAt", 10);
    struct Case {
        int32_t region;
        uint32_t body;
    };
    for (const Case c : {Case{3, 3}, Case{5, 5}, Case{0, 0}}) {
        SCOPED_TRACE(c.region);
        gLevelSelectRegion.set(rdram(), c.region);
        calls.clear();
        scene();
        const double scale = field(c.body, SceneNode::kBodySize) / 10.0, r = kZoom * scale;
        // On the globe under the two view angles; elsewhere at latitude 0, longitude 0.
        const double lat = c.region == 3 ? 20.0 * kDegree : 0.0, lon = c.region == 3 ? -35.0 * kDegree : 0.0;
        const double offset[3] = {r * std::cos(lat) * std::cos(lon), r * std::sin(lat),
                                  -r * std::cos(lat) * std::sin(lon)};
        float eye[3], target[3];
        for (uint32_t i = 0; i < 3; ++i) {
            target[i] = field(c.body, SceneNode::kPosition + 4 * i);
            eye[i] = field(c.body, SceneNode::kEye + 4 * i);
            EXPECT_NEAR(eye[i], target[i] + offset[i], 0.05) << i;
            EXPECT_EQ(at(0x80217B54 + 4 * i), eye[i]);
            EXPECT_EQ(at(0x80217B60 + 4 * i), target[i]);
        }
        EXPECT_EQ(calls.lines_of("guLookAt"),
                  Lines{call_line("guLookAt", {kBuffer + 0x140, bits(eye[0] + 1.0f), bits(eye[1]), bits(eye[2]),
                                               bits(target[0]), bits(target[1]), bits(target[2]), 0, bits(1.0f), 0})});
    }
}

// The body lists at 0x80400000 + 0x100 k, sorted into the order the test gives.
class LevelSelectSceneOrderTest : public LevelSelectSceneTest {
protected:
    static uint32_t list_of(uint32_t k) { return 0x80400000 + 0x100 * k; }

    void bodies(std::vector<float> distances) {
        calls.on("func_801F4878", 2).effect([distances](uint8_t* ram, GuestCpuContext*) {
            for (uint32_t k = 0; k < 7; ++k) {
                qv::write_f32(ram, SceneNode::at(k) + SceneNode::kDepthKey, distances[k]);
                qv::write_u32(ram, SceneDrawEntry::at(k), k);
                qv::write_u32(ram, SceneDrawEntry::at(k) + 4, list_of(k));
            }
        });
    }
    void sorted_into(std::vector<uint32_t> order) {
        calls.on("func_802595E0", 4).effect([order](uint8_t* ram, GuestCpuContext*) {
            for (uint32_t j = 0; j < 7; ++j) {
                qv::write_u32(ram, SceneDrawEntry::at(j), order[j]);
                qv::write_u32(ram, SceneDrawEntry::at(j) + 4, list_of(order[j]));
            }
        });
    }
    GfxRows calls_of(std::vector<uint32_t> nodes) {
        GfxRows rows = {{0xB4000000, 0x1234}};
        for (const uint32_t k : nodes) rows.push_back({0x06000000, list_of(k)});
        return rows;
    }
};

TEST_F(LevelSelectSceneOrderTest, OnTheGlobeTheBodiesNearerThanTheGlobeAreNotDrawn) {
    bodies({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        int32_t region;
        std::vector<uint32_t> order, drawn;
    };
    const Case cases[] = {
        {3, {2, 6, 3, 0, 1, 4, 5}, {2, 6, 3}},
        {5, {2, 6, 3, 0, 1, 4, 5}, {2, 6, 3, 0, 1, 4, 5}},
        {3, {3, 6, 2, 0, 1, 4, 5}, {3}},
        {3, {6, 2, 0, 1, 4, 5, 3}, {6, 2, 0, 1, 4, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        gLevelSelectRegion.set(rdram(), c.region);
        sorted_into(c.order);
        const uint32_t end = scene();
        EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, calls_of(c.drawn)));
    }
}

TEST_F(LevelSelectSceneOrderTest, BodiesLessThanOneUnitApartKeepTheSortsOrder) {
    calls.on("func_802595E0", 4).real();
    gLevelSelectRegion.set(rdram(), 5);
    bodies({50.0f, 50.5f, 300.0f, 100.0f, 10.0f, 20.0f, 1000.0f});
    const uint32_t end = scene();
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, calls_of({6, 2, 3, 0, 1, 5, 4})));
}

using LevelSelectSceneDeathTest = LevelSelectSceneTest;

TEST_F(LevelSelectSceneDeathTest, ATreeDeeperThanTheMatrixStackEndsTheProgram) {
    // Root, globe, 0, 1 fill the four levels; node 2 under node 1 would take a fifth.
    link(0, SceneNode::kNextSibling, 0);
    link(0, SceneNode::kFirstChild, node(1));
    link(1, SceneNode::kFirstChild, node(2));
    link(2, SceneNode::kFirstChild, 0);
    EXPECT_EXIT(scene(), testing::ExitedWithCode(71), qv::test::fatal_line("scene_depth", node(2)));
}

TEST_F(LevelSelectSceneDeathTest, ACycleThroughChildrenOrSiblingsEndsTheProgram) {
    link(4, SceneNode::kFirstChild, node(2));  // 2 -> 4 -> 2 -> ...
    EXPECT_EXIT(scene(), testing::ExitedWithCode(71), qv::test::fatal_line("scene_depth", node(4)));
    link(4, SceneNode::kFirstChild, 0);
    link(5, SceneNode::kNextSibling, node(4));  // 4 -> 5 -> 4 -> ... among the siblings
    EXPECT_EXIT(scene(), testing::ExitedWithCode(71), qv::test::fatal_line("scene_depth", node(5)));
}

}  // namespace
