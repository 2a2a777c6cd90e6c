#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"

namespace objects_target_marker_test {

namespace {

using qv::test::call_line;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kBuffer = 0x80490000;  // the FrameGfxBuffer
constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kQuadA = 0x80470000;  // marker quads: four points of s16 x, y, z
constexpr uint32_t kQuadB = 0x80470100;
constexpr uint32_t kRecordA = 0x80471000;
constexpr uint32_t kColourRamp = 0x8030C540;

// The 25 commands of a locked frame.
GfxRows locked_rows() {
    GfxRows rows = {{0x01030040, 0x020000C0}, {0x01020040, 0x020001C0}, {0xB6000000, 0xFFFFFFFF},
                    {0xB7000000, 0x00000204}, {0xE7000000, 0},          {0xBA001402, 0},
                    {0xB900031D, 0x00504240}, {0xFC121824, 0xFF33FFFF}, {0xBB000001, 0xFFFFFFFF},
                    {0xFD700000, 0x002FA940}, {0xF5700000, 0x07080200}, {0xE6000000, 0},
                    {0xF3000000, 0x071FF200}, {0xE7000000, 0},          {0xF5680800, 0x00080200},
                    {0xF2000000, 0x0007C07C}, {0x04F00100, 0x02001F00}};
    for (uint32_t j = 0; j < 16; j += 4) {
        rows.push_back({0xBF000000, (10 * j) << 16 | (10 * j + 10) << 8 | (10 * j + 20)});
        rows.push_back({0xBF000000, (10 * j) << 16 | (10 * j + 20) << 8 | (10 * j + 30)});
    }
    return rows;
}

class TargetMarkerTest : public qv::test::LevelObjectsTest {
protected:
    TargetMarkerTest() {
        gLevelKind.set(rdram(), 2);
        gLevelDoneBefore.set(rdram(), 1);
        qv::write_f32(rdram(), kColourRamp, 510.0f);
        // The nearest-target search finds the quad and record the test sets.
        calls_.on("func_802BCE40").effect([this](uint8_t* ram, GuestCpuContext* c) {
            gNearestTargetQuad.set(ram, nearest_quad_);
            gNearestTargetKind.set(ram, nearest_quad_ == 0 ? 0 : 2);
            c->set_u32(qv::reg::v0, nearest_quad_ == 0 ? 0 : kRecordA);
        });
        calls_.on("func_802BD10C", 1).effect([this](uint8_t* ram, GuestCpuContext*) {
            gMarkerDistance.set(ram, distance_);
        });
        calls_.on({{"func_8026AF6C", 1}, {"func_80277EDC", 4}});
        calls_.on("func_80276080", 11).real();
        // The projection: a point's level x and y are its screen x and y; behind the camera (z >= 0)
        // it gives the sentinel, as the real projection does.
        auto self = std::make_shared<qv::GuestFake*>(nullptr);
        projection_ = std::make_unique<qv::GuestFake>("func_8027690C", [](uint8_t* ram, GuestCpuContext* c) {
            const float x = std::bit_cast<float>(c->u32(qv::reg::a1));
            const float y = std::bit_cast<float>(c->u32(qv::reg::a2));
            const float z = std::bit_cast<float>(c->u32(qv::reg::a3));
            const bool behind = z >= 0.0f;
            qv::write_s16(ram, qv::guest_arg_u32(ram, c, 4), behind ? 0x4000 : static_cast<int16_t>(x));
            qv::write_s16(ram, qv::guest_arg_u32(ram, c, 5), behind ? 0x4000 : static_cast<int16_t>(y));
        });
    }

    // A quad whose screen box is (x0..x1, y0..y1).
    void quad(uint32_t address, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t z = -5) {
        const int16_t points[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (uint32_t i = 0; i < 4; ++i)
            seed_halves(address + 6 * i, {static_cast<uint16_t>(points[i][0]), static_cast<uint16_t>(points[i][1]),
                                          static_cast<uint16_t>(z)});
    }
    uint32_t draw(uint32_t revisit = 0) {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_80275478, kBuffer, kCursorWord, revisit);
        return qv::read_u32(rdram(), kCursorWord);
    }
    Lines arrow_calls() const {
        Lines arrows;
        for (const std::string& line : calls_.lines())
            if (line.rfind("func_80276080", 0) == 0) arrows.push_back(line);
        return arrows;
    }
    void pulse(int32_t offset, int32_t count, uint8_t out) {
        gMarkerPulseOffset.set(rdram(), offset);
        gMarkerPulseCount.set(rdram(), count);
        gMarkerPulseOut.set(rdram(), out);
    }

    uint32_t nearest_quad_ = 0;
    int32_t distance_ = 9999;
    std::unique_ptr<qv::GuestFake> projection_;
};

TEST_F(TargetMarkerTest, AFreshLockPulsesFiftyFramesThenLocksAgain) {
    quad(kQuadA, 100, 140, 80, 120);  // sides at (120, 80 - d), (120, 120 + d), (100 - d, 100), (140 + d, 100)
    nearest_quad_ = kQuadA;
    pulse(0, 3, 0);
    std::vector<int32_t> offsets;
    for (int frame = 1; frame <= 50; ++frame) {
        calls_.clear();
        EXPECT_EQ(gMarkedTargetQuad.get(rdram()), frame == 1 ? 0u : kQuadA) << frame;
        const uint32_t end = draw();
        EXPECT_TRUE(same_f3d(kList, end, locked_rows())) << frame;
        const Lines arrows = arrow_calls();
        ASSERT_EQ(arrows.size(), 4u);
        // Side 0's arrow stands d above the box: y = 80 - d.
        offsets.push_back(80 - static_cast<int32_t>(qv::read_s16(rdram(), kBuffer + 0x1E00 + 16 * 16 + 2) + 8));
    }
    std::vector<int32_t> expected;
    for (int leg = 0; leg < 5; ++leg)
        for (int i = 0; i < 10; ++i) expected.push_back(leg % 2 == 0 ? i : 10 - i);
    EXPECT_EQ(offsets, expected);
    EXPECT_EQ(gMarkedTargetQuad.get(rdram()), 0u);
    EXPECT_EQ(gMarkerPulseOffset.get(rdram()), 10);
    EXPECT_EQ(gMarkerPulseOut.get(rdram()), 1);
    EXPECT_EQ(gMarkerPulseCount.get(rdram()), 5);
    EXPECT_EQ(gMarkedTarget.get(rdram()), kRecordA);
    EXPECT_EQ(gMarkedTargetKind.get(rdram()), 2);

    // The pointed-out list stays empty: the next frame locks again, shrinking from 10.
    calls_.clear();
    draw();
    EXPECT_EQ(gMarkedTargetQuad.get(rdram()), kQuadA);
    EXPECT_EQ(gMarkerPulseOffset.get(rdram()), 9);
    EXPECT_EQ(gMarkerPulseCount.get(rdram()), 0);
    EXPECT_EQ(arrow_calls()[1], call_line("func_80276080", {kBuffer, 1, 20, 120, 130, 8, 8, 0, 255, 0, 255}));
}

TEST_F(TargetMarkerTest, ASidePointLocksOnlyInsideTheScreenBounds) {
    struct Case {
        int16_t x, y;
        bool locks;
    };
    const Case cases[] = {{309, 229, true}, {11, 11, true},   {310, 100, false}, {100, 230, false},
                          {10, 100, false}, {100, 10, false}, {160, 120, true}};
    for (const Case& c : cases) {
        gMarkedTargetQuad.set(rdram(), 0);
        calls_.clear();
        quad(kQuadA, c.x, c.x, c.y, c.y);  // every side point is (x, y) at offset 0
        nearest_quad_ = kQuadA;
        const uint32_t end = draw();
        EXPECT_EQ(gMarkedTargetQuad.get(rdram()), c.locks ? kQuadA : 0u) << c.x << ", " << c.y;
        EXPECT_EQ(end, c.locks ? kList + 200 : kList) << c.x << ", " << c.y;
        EXPECT_EQ(arrow_calls().size(), c.locks ? 4u : 0u);
    }
}

TEST_F(TargetMarkerTest, ATargetBehindTheCameraNeverLocks) {
    quad(kQuadA, 100, 140, 80, 120, 0);
    nearest_quad_ = kQuadA;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(draw(), kList);
    EXPECT_EQ(gMarkedTargetQuad.get(rdram()), 0u);
    EXPECT_EQ(gMarkerArrowsOnScreen.get(rdram()), 0);
}

TEST_F(TargetMarkerTest, TheArrowColourFollowsTheDistanceFromLevelObjectB) {
    struct Case {
        uint8_t object_b;
        int32_t distance;
        uint32_t r, g;
    };
    const Case cases[] = {{1, 0, 255, 0},      {1, 499, 255, 0},  {1, 500, 255, 0},  {1, 1000, 255, 255},
                          {1, 1250, 128, 255}, {1, 1500, 0, 255}, {1, 1501, 0, 255}, {1, 800, 255, 153},
                          {0, 0, 0, 255},      {0, 499, 0, 255}};
    quad(kQuadA, 100, 140, 80, 120);
    nearest_quad_ = kQuadA;
    for (const Case& c : cases) {
        gTrackedObjectMode.set(rdram(), c.object_b);
        distance_ = c.distance;
        pulse(3, 0, 0);
        calls_.clear();
        draw();
        EXPECT_EQ(calls_.lines()[1], call_line("func_802BD10C", {kRecordA})) << c.distance;
        EXPECT_EQ(arrow_calls()[0], call_line("func_80276080", {kBuffer, 0, 16, 120, 77, 8, 8, c.r, c.g, 0, 255}))
            << c.distance << " " << int(c.object_b);
    }
}

TEST_F(TargetMarkerTest, TheAllTargetsGoneEventFiresOnceOnRunningLevelsOfKindOne) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint8_t paused, done;
        uint32_t shown;  // what the one-time message returns
        Lines golden;
        uint8_t done_after;
    };
    const Case cases[] = {
        {"message 75 shown", 1, 0, 0, 1, {"func_802BCE40()", "func_8026AD30(0x4B)"}, 1},
        {"not shown",
         1,
         0,
         0,
         0,
         {"func_802BCE40()", "func_8026AD30(0x4B)", "func_8026AF6C(0x803D)", "func_80277EDC(3, 1, 2, 0x82)"},
         1},
        {"paused", 1, 1, 0, 0, {"func_802BCE40()"}, 0},
        {"a level of kind 2", 2, 0, 0, 0, {"func_802BCE40()"}, 0},
        {"a level of kind 0x81", 0x81, 0, 0, 0, {"func_802BCE40()"}, 0},
        {"already fired", 1, 0, 1, 0, {"func_802BCE40()"}, 1},
    };
    nearest_quad_ = 0;
    for (const Case& c : cases) {
        gLevelKind.set(rdram(), c.kind);
        gPaused.set(rdram(), c.paused);
        gLevelDoneBefore.set(rdram(), c.done);
        calls_.on("func_8026AD30", 1).returns(c.shown);
        calls_.clear();
        EXPECT_EQ(draw(), kList) << c.name;
        EXPECT_TRUE(same_calls(calls_.lines(), c.golden)) << c.name;
        EXPECT_EQ(gLevelDoneBefore.get(rdram()), c.done_after) << c.name;
        calls_.clear();
        draw();
        EXPECT_TRUE(same_calls(calls_.lines(), {"func_802BCE40()"})) << c.name << ": once";
    }
}

TEST_F(TargetMarkerTest, ALockTakenEarlierRunsOutWithoutATarget) {
    quad(kQuadA, 100, 140, 80, 120);
    gMarkedTargetQuad.set(rdram(), kQuadA);
    gMarkedTarget.set(rdram(), kRecordA);
    pulse(1, 4, 1);
    nearest_quad_ = 0;
    EXPECT_EQ(draw(), kList + 200);
    EXPECT_EQ(gMarkedTargetQuad.get(rdram()), 0u);  // its fifth turning point
    EXPECT_TRUE(
        same_calls(calls_.lines(), {"func_802BCE40()", call_line("func_802BD10C", {kRecordA}),
                                    call_line("func_80276080", {kBuffer, 0, 16, 120, 79, 8, 8, 0, 255, 0, 255}),
                                    call_line("func_80276080", {kBuffer, 1, 20, 120, 121, 8, 8, 0, 255, 0, 255}),
                                    call_line("func_80276080", {kBuffer, 2, 24, 99, 100, 8, 8, 0, 255, 0, 255}),
                                    call_line("func_80276080", {kBuffer, 3, 28, 141, 100, 8, 8, 0, 255, 0, 255})}));
    EXPECT_EQ(draw(), kList);
}

TEST_F(TargetMarkerTest, OnlyArrowsWhoseCentreIsOnScreenAreCounted) {
    struct Case {
        int16_t x0, x1, y0, y1;
        int32_t offset;
        uint8_t on_screen;
    };
    const Case cases[] = {
        {100, 140, 80, 120, 5, 4},  // all inside
        {14, 140, 80, 120, 5, 3},   // the left arrow at x = 9
        {14, 306, 16, 120, 5, 2},   // and the right one at x = 311; the top one at y = 11 stays
        {14, 306, 15, 225, 5, 0},   // left 9, right 311, top 10, bottom 230
    };
    for (const Case& c : cases) {
        gMarkedTargetQuad.set(rdram(), 0);
        quad(kQuadA, c.x0, c.x1, c.y0, c.y1);
        nearest_quad_ = kQuadA;
        pulse(0, 0, 0);
        draw();  // locks with offset 0 and moves the pulse to 1
        pulse(c.offset, 0, 0);
        calls_.clear();
        draw();
        EXPECT_EQ(gMarkerArrowsOnScreen.get(rdram()), c.on_screen) << c.x0 << " " << c.x1;
        EXPECT_EQ(arrow_calls().size(), 4u);
    }
    nearest_quad_ = 0;
    gMarkedTargetQuad.set(rdram(), 0);
    draw();
    EXPECT_EQ(gMarkerArrowsOnScreen.get(rdram()), 0);
}

TEST_F(TargetMarkerTest, APointedOutTargetLocksOnlyWithTheRevisitFlag) {
    quad(kQuadA, 100, 140, 80, 120);
    nearest_quad_ = kQuadA;
    qv::write_u32(rdram(), gPointedOutQuads.at(4), kQuadA);
    EXPECT_EQ(draw(0), kList);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802BCE40()"}));
    EXPECT_EQ(draw(0x100), kList);  // the low byte
    EXPECT_EQ(draw(1), kList + 200);
    EXPECT_EQ(gMarkedTargetQuad.get(rdram()), kQuadA);
}

TEST_F(TargetMarkerTest, ThePointedOutList) {
    // The prune keeps a slot whose quad shows a side and frees one that does not.
    quad(kQuadA, 100, 140, 80, 120);
    quad(kQuadB, 400, 500, 300, 400);
    qv::write_u32(rdram(), gPointedOutQuads.at(0), kQuadB);
    qv::write_u32(rdram(), gPointedOutQuads.at(3), kQuadA);
    qv::call_guest(rdram(), ctx(), func_8027656C, kBuffer);
    EXPECT_EQ(guest_words(gPointedOutQuads.address, 10), (std::vector<uint32_t>{0, 0, 0, kQuadA, 0, 0, 0, 0, 0, 0}));

    // The membership test and the add (reached only through the lookup).
    struct Case {
        uint32_t nearest;
        uint32_t v0;
    };
    for (const Case& c : {Case{kQuadA, 1}, Case{kQuadB, 0}, Case{0, 0}}) {
        gNearestTargetQuad.set(rdram(), c.nearest);
        qv::call_guest(rdram(), ctx(), func_802768A8);
        EXPECT_EQ(qv::result_u32(ctx()), c.v0) << std::hex << c.nearest;
    }
    ASSERT_TRUE(qv::is_guest_function_address(0x8027684C));
    gMarkedTargetQuad.set(rdram(), kQuadB);
    qv::call_guest_indirect(rdram(), ctx(), 0x8027684C);
    EXPECT_EQ(guest_words(gPointedOutQuads.address, 4), (std::vector<uint32_t>{kQuadB, 0, 0, kQuadA}));
    for (uint32_t i = 0; i < 10; ++i) qv::write_u32(rdram(), gPointedOutQuads.at(i), 0x80470000 + 0x100 * (i + 2));
    const std::vector<uint32_t> full = guest_words(gPointedOutQuads.address, 10);
    qv::call_guest_indirect(rdram(), ctx(), 0x8027684C);
    EXPECT_EQ(guest_words(gPointedOutQuads.address, 10), full);
}

}  // namespace

}  // namespace objects_target_marker_test
