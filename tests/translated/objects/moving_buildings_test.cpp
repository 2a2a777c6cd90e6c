#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::call_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kSlot = 0x80490000;
constexpr uint32_t kState = 0x80490100;
constexpr uint32_t kListA = 0x80490200;
constexpr uint32_t kListB = 0x80490300;
constexpr uint32_t kMatrix = 0x80490400;   // a kind routine's float matrix
constexpr uint32_t kOffsets = 0x80490500;  // oX, oY, oZ
constexpr uint32_t kOrbitAxisZ = 0x8030CD50;
constexpr uint32_t kSplineDivisor = 0x8030CD48;
// The transform's frame: outgoing words, the offsets at +0x28, the motion matrix at +0x30.
constexpr uint32_t kTransformFrame = 0x807F0000 - 0xB0;  // below the fixture's stack top

class MovingBuildingsTest : public qv::test::LevelObjectsTest {
protected:
    MovingBuildingsTest() {
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));  // guRotateF's degree
        qv::write_f32(rdram(), kOrbitAxisZ, 0.3f);
        qv::write_f64(rdram(), kSplineDivisor, 1000.0);
        // Path 1: four points (three in the loop), x = 10, 20, 30, 40; angle X = 0, 30, 60, 90.
        path(1, 4, 0.5f, 0, 0);
        for (uint32_t i = 0; i < 4; ++i)
            point(1, i, static_cast<int16_t>(10 * (i + 1)), 0, 0, static_cast<int16_t>(30 * i));
    }

    void path(uint32_t n, int32_t count, float tension, uint8_t speed, uint8_t water) {
        const uint32_t p = MotionPath::at(n);
        qv::write_s32(rdram(), p + MotionPath::kPointCount, count);
        qv::write_f32(rdram(), p + MotionPath::kTension, tension);
        qv::write_u8(rdram(), p + MotionPath::kSpeed, speed);
        qv::write_u8(rdram(), p + MotionPath::kWater, water);
    }
    void point(uint32_t n, uint32_t i, int16_t x, int16_t y, int16_t z, int16_t angle_x) {
        const uint32_t at = MotionPath::at(n) + MotionPath::kPoints + MotionPathPoint::kSize * i;
        qv::write_s16(rdram(), at + MotionPathPoint::kX, x);
        qv::write_s16(rdram(), at + MotionPathPoint::kY, y);
        qv::write_s16(rdram(), at + MotionPathPoint::kZ, z);
        qv::write_s16(rdram(), at + MotionPathPoint::kAngleX, angle_x);
    }
    void state(int32_t w0, int32_t w1 = 0, int32_t w2 = 0) {
        qv::write_s32(rdram(), kState, w0);
        qv::write_s32(rdram(), kState + 4, w1);
        qv::write_s32(rdram(), kState + 8, w2);
    }
    int32_t word(uint32_t n) { return qv::read_s32(rdram(), kState + 4 * n); }
    std::vector<int16_t> offsets() {
        return {qv::read_s16(rdram(), kOffsets), qv::read_s16(rdram(), kOffsets + 2),
                qv::read_s16(rdram(), kOffsets + 4)};
    }
    float m(uint32_t row, uint32_t column) { return qv::read_f32(rdram(), kMatrix + 16 * row + 4 * column); }
    void transform(int32_t x, int32_t y, int32_t z, uint32_t kind, uint32_t parameter, int32_t px = 0, int32_t py = 0,
                   int32_t pz = 0) {
        qv::call_guest(rdram(), ctx(), func_802933A0, x, y, z, kind, kSlot, kState, kListA, kListB, parameter, px, py,
                       pz);
    }
    std::vector<int32_t> position() {
        return {qv::read_s32(rdram(), gBuildingMotionPos.at(0)), qv::read_s32(rdram(), gBuildingMotionPos.at(1)),
                qv::read_s32(rdram(), gBuildingMotionPos.at(2))};
    }
    // The slot's translation, integer halves of row 3.
    std::vector<int16_t> slot_translation() {
        return {qv::read_s16(rdram(), kSlot + 24), qv::read_s16(rdram(), kSlot + 26),
                qv::read_s16(rdram(), kSlot + 28)};
    }
    void bob(uint32_t amplitude) {
        qv::call_guest(rdram(), ctx(), func_80294C50, kMatrix, kOffsets, kOffsets + 2, kOffsets + 4, kState, amplitude);
    }
    void orbit(uint32_t step) {
        qv::call_guest(rdram(), ctx(), func_80294D24, kMatrix, kOffsets, kOffsets + 2, kOffsets + 4, kState, step);
    }
    void swing(uint32_t delay) {
        qv::call_guest(rdram(), ctx(), func_80294B64, kMatrix, 90u, kOffsets, kOffsets + 2, kOffsets + 4, kState,
                       delay);
    }
    void spline(uint32_t n, uint32_t hx = 0, uint32_t hz = 0) {
        qv::call_guest(rdram(), ctx(), func_80293F84, kMatrix, hx, hz, kOffsets, kOffsets + 2, kOffsets + 4, kState, n);
    }
};

TEST_F(MovingBuildingsTest, TheTransformCallsTheKindsRoutineThenPlacesTheBuildingAtHome) {
    calls_.on({{"func_80294C50", 6},
               {"func_80294D24", 6},
               {"func_80293F84", 8},
               {"func_802936AC", 10},
               {"func_80294B64", 7}});
    calls_.on("func_80294C50", 6).effect([](uint8_t* r, GuestCpuContext* c) {
        qv::write_s16(r, c->u32(qv::reg::a2), 5);
    });
    const uint32_t m = kTransformFrame + 0x30, ox = kTransformFrame + 0x28, oy = ox + 2, oz = ox + 4;
    struct Case {
        uint32_t kind;
        std::string call;
        std::vector<int32_t> position;
    };
    const Case cases[] = {
        {1, call_line("func_80294C50", {m, ox, oy, oz, kState, 7}), {3200, 640 + 160, -960}},
        {2, call_line("func_80294D24", {m, ox, oy, oz, kState, 7}), {3200, 640, -960}},
        {3, call_line("func_80293F84", {m, 100, 0xFFFFFFE2, ox, oy, oz, kState, 7}), {3200, 640, -960}},
        {4,
         call_line("func_802936AC", {m, 100, 0xFFFFFFE2, 0x69, 0xFFFFFFE0, ox, oy, oz, kState, 7}),
         {3200, 640, -960}},
        {5, call_line("func_80294B64", {m, 0x5A, ox, oy, oz, kState, 7}), {3200, 640, -960}},
        {6, "", {3200, 640, -960}},
        {0x10001, "", {3200, 640, -960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        calls_.clear();
        for (uint32_t w = 0; w < 4; ++w) qv::write_u32(rdram(), kListA + 4 * w, 0xDDDDDDDD);
        for (uint32_t w = 0; w < 4; ++w) qv::write_u32(rdram(), kListB + 4 * w, 0xDDDDDDDD);
        transform(3200, 640, -960, c.kind, 7, 3360, 0, -1024);
        EXPECT_TRUE(same_calls(
            calls_.lines(), c.call.empty()
                                ? Lines{"osVirtualToPhysical(0x80490000)", "osVirtualToPhysical(0x80490000)"}
                                : Lines{c.call, "osVirtualToPhysical(0x80490000)", "osVirtualToPhysical(0x80490000)"}));
        EXPECT_EQ(position(), c.position);
        // Exactly one command in each list.
        EXPECT_EQ(guest_words(kListA, 3), (std::vector<uint32_t>{0x01040040, 0x00490000, 0xDDDDDDDD}));
        EXPECT_EQ(guest_words(kListB, 3), (std::vector<uint32_t>{0x01040040, 0x00490000, 0xDDDDDDDD}));
    }
    // The unmoved kinds: the slot holds the translation to home / 32.
    EXPECT_EQ(slot_translation(), (std::vector<int16_t>{100, 20, -30}));
    EXPECT_EQ(qv::read_s16(rdram(), kSlot), 1);
}

TEST_F(MovingBuildingsTest, AFloatingPathTakesItsHeightFromTheWaterOrStaysAtZero) {
    path(2, 4, 0.5f, 0, 1);
    for (uint32_t i = 0; i < 4; ++i) point(2, i, 8, 50, -4, 0);  // a still point 8, -4 from home
    state(0, 0);
    // No water surface in the level: the query writes nothing and the home height is dropped.
    transform(3200, 640, -960, 3, 2);
    EXPECT_EQ(position(), (std::vector<int32_t>{3200 + 8 * 32, 0, -960 - 4 * 32}));
    EXPECT_EQ(slot_translation()[1], 0);

    calls_.on("func_8027EED8", 3).returns(1).effect([](uint8_t* r, GuestCpuContext* c) {
        qv::write_s16(r, c->u32(qv::reg::a2), 42);
    });
    transform(3200, 640, -960, 3, 2);
    EXPECT_EQ(lines_with("func_8027EED8"),
              Lines{call_line("func_8027EED8", {108, 0xFFFFFFDE, kTransformFrame + 0x2A})});
    EXPECT_EQ(position(), (std::vector<int32_t>{3200 + 8 * 32, 42 * 32, -960 - 4 * 32}));
    EXPECT_EQ(slot_translation()[1], 42);

    // Without the flag the y points count and so does the home height.
    path(2, 4, 0.5f, 0, 0);
    transform(3200, 640, -960, 3, 2);
    EXPECT_EQ(position(), (std::vector<int32_t>{3200 + 8 * 32, 640 + 50 * 32, -960 - 4 * 32}));
    path(2, 4, 0.5f, 0, 2);  // another flag value: the offset stays 0
    transform(3200, 640, -960, 3, 2);
    EXPECT_EQ(position(), (std::vector<int32_t>{3200 + 8 * 32, 640, -960 - 4 * 32}));
}

TEST_F(MovingBuildingsTest, ABobWithoutAmplitudeStaysHomeWhileItsTicksAdvance) {
    state(7);
    qv::write_s16(rdram(), kOffsets, 99);
    bob(0);
    EXPECT_EQ(word(0), 8);
    EXPECT_EQ(offsets(), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(m(3, 1), 0.0f);
    bob(10);  // sin(9 / 5) = 0.974
    EXPECT_EQ(word(0), 9);
    EXPECT_EQ(offsets(), (std::vector<int16_t>{0, 9, 0}));
    EXPECT_EQ(m(3, 1), 9.0f);
    EXPECT_EQ(m(0, 0), 1.0f);
    gPaused.set(rdram(), 1);
    bob(10);
    EXPECT_EQ(word(0), 9);
    EXPECT_EQ(offsets(), (std::vector<int16_t>{0, 9, 0}));
}

TEST_F(MovingBuildingsTest, TheOrbitKeepsRadius90AndDoesNotTurnTheBuilding) {
    state(0);
    std::vector<float> heights;
    for (int frame = 1; frame <= 12; ++frame) {
        orbit(37);
        heights.push_back(m(3, 1));
        EXPECT_EQ(word(0), 37 * frame);
        const float px = m(3, 0), py = m(3, 1), pz = m(3, 2);
        EXPECT_NEAR(std::sqrt(px * px + py * py + pz * pz), 90.0, 1e-3) << frame;
        EXPECT_EQ(offsets(),
                  (std::vector<int16_t>{static_cast<int16_t>(std::trunc(px)), static_cast<int16_t>(std::trunc(py)),
                                        static_cast<int16_t>(std::trunc(pz))}));
        EXPECT_EQ(m(0, 0), 1.0f);
        EXPECT_EQ(m(1, 1), 1.0f);
    }
    EXPECT_NE(heights[0], heights[4]) << "the point circles";
    EXPECT_GT(*std::max_element(heights.begin(), heights.end()), 10.0f);
    EXPECT_LT(*std::min_element(heights.begin(), heights.end()), -10.0f);
    gPaused.set(rdram(), 1);
    orbit(37);
    EXPECT_EQ(word(0), 37 * 12);
}

TEST_F(MovingBuildingsTest, ASwingWithoutDelayStartsAtTheNextRetraceAndStopsAt90) {
    state(0, 0);
    gTickCount.set(rdram(), 500);
    gPaused.set(rdram(), 1);
    swing(0);
    EXPECT_EQ(word(0), 500) << "the start time is taken while paused";
    EXPECT_EQ(word(1), 0);
    gPaused.set(rdram(), 0);
    swing(0);
    EXPECT_EQ(word(1), 0) << "the same retrace";
    for (uint32_t tick = 501; tick <= 620; ++tick) {
        gTickCount.set(rdram(), tick);
        swing(0);
        EXPECT_EQ(word(1), std::min<int32_t>(static_cast<int32_t>(tick) - 500, 90));
    }
    gPaused.set(rdram(), 1);
    state(500, 40);
    swing(0);
    EXPECT_EQ(word(1), 40) << "no turn while paused";
    // Turned by -40 degrees about y; the offsets stay 0.
    EXPECT_NEAR(m(0, 0), std::cos(40.0 * M_PI / 180.0), 1e-5);
    EXPECT_NEAR(std::fabs(m(0, 2)), std::sin(40.0 * M_PI / 180.0), 1e-5);
    EXPECT_EQ(offsets(), (std::vector<int16_t>{0, 0, 0}));
}

TEST_F(MovingBuildingsTest, TheBasisAtTensionOneHalfAndTheTruncatedCoefficients) {
    qv::call_guest(rdram(), ctx(), func_802949B0, 1u);
    const std::vector<float> catmull_rom = {-0.5f, 1.0f, -0.5f, 0.0f, 1.5f, -2.5f, 0.0f, 1.0f,
                                            -1.5f, 2.0f, 0.5f,  0.0f, 0.5f, -0.5f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(qv::read_f32(rdram(), gObjectSplineBasis.at(i)), catmull_rom[i]) << i;
    gSplineT.set(rdram(), 0.5f);
    gSplineT2.set(rdram(), 0.25f);
    gSplineT3.set(rdram(), 0.125f);
    // Coefficients -7.5, 10, 12.5, 10 are taken as -7, 10, 12, 10: 17.625 (not 17.8125).
    qv::call_guest(rdram(), ctx(), func_80294840, 0.0f, 10.0f, std::bit_cast<uint32_t>(25.0f),
                   std::bit_cast<uint32_t>(30.0f));
    EXPECT_EQ(qv::result_f32(ctx()), 17.625f);
}

TEST_F(MovingBuildingsTest, TheSplineWalksItsSegmentsAndWrapsItsPointIndices) {
    std::vector<std::vector<float>> controls;
    calls_.on("func_80294840").effect([&controls](uint8_t*, GuestCpuContext* c) {
        controls.push_back({c->f32(12), c->f32(14), std::bit_cast<float>(c->u32(qv::reg::a2)),
                            std::bit_cast<float>(c->u32(qv::reg::a3))});
    });
    path(1, 4, 0.5f, 250, 0);
    // Three segments of a 4-point path; 250 a frame: a segment every four frames.
    struct Step {
        int32_t segment, time;
        std::vector<float> x;  // the x values of points i0..i3
    };
    state(0, 0);
    const Step steps[] = {{0, 250, {30, 10, 20, 30}}, {0, 500, {30, 10, 20, 30}}, {0, 750, {30, 10, 20, 30}},
                          {1, 0, {10, 20, 30, 10}},   {1, 250, {10, 20, 30, 10}}, {1, 500, {10, 20, 30, 10}},
                          {1, 750, {10, 20, 30, 10}}, {2, 0, {20, 30, 10, 20}},   {2, 250, {20, 30, 10, 20}},
                          {2, 500, {20, 30, 10, 20}}, {2, 750, {20, 30, 10, 20}}, {0, 0, {30, 10, 20, 30}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.segment) + " " + std::to_string(s.time));
        controls.clear();
        spline(1);
        EXPECT_EQ(word(0), s.segment);
        EXPECT_EQ(word(1), s.time);
        ASSERT_EQ(controls.size(), 6u);  // angles X, Y, Z, then x, z, y
        EXPECT_EQ(controls[3], s.x);
        EXPECT_FLOAT_EQ(gSplineT.get(rdram()), static_cast<float>(s.time) / 1000.0f);
    }
    // Paused: the segment stands; a speed of 0 as well.
    gPaused.set(rdram(), 1);
    spline(1);
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(word(1), 0);
}

TEST_F(MovingBuildingsTest, APathPointCountOutsideTwoToTenEndsTheProgramAtFirstUse) {
    for (int32_t count : {1, 0, 11, -3}) {
        path(3, count, 0.5f, 10, 0);
        state(0, 0);
        EXPECT_EXIT(spline(3), testing::ExitedWithCode(71), qv::test::fatal_line("gMotionPaths", MotionPath::at(3)));
    }
    for (int32_t count : {2, 10}) {
        path(3, count, 0.5f, 10, 0);
        state(0, 0);
        spline(3);
        EXPECT_EQ(word(1), 10) << count;
    }
}

}  // namespace
