#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kBlock = 0x80490000;  // the FrameGfxBuffer
constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kDegreesToRadians = 0x8030DA00;
constexpr uint32_t kBackgroundRows = 32, kTileOneRow = 18;
constexpr uint32_t kNeedleRows = 7;
constexpr int32_t kNoTarget = 9999999;

GfxRows background_rows(uint32_t shift, uint32_t capped_alpha, uint32_t alpha) {
    return {{0x01030040, 0x020000C0}, {0x01020040, 0x020001C0},
            {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204},
            {0xE7000000, 0},          {0xBA001001, 0},
            {0xBB000001, 0xFFFFFFFF}, {0xFD700000, 0x002FC5B0},
            {0xF5700000, 0x07000000}, {0xE6000000, 0},
            {0xF3000000, 0x0707F400}, {0xFD700000, 0x002FC6B0},
            {0xE8000000, 0},          {0xF5700100, 0x07000000},
            {0xE6000000, 0},          {0xF3000000, 0x073FF200},
            {0xF5680400, 0x00050140}, {0xF2002002, 0x0003E03E},
            {0xF5600900, 0x01058060 + (shift << 10) + shift}, {0xF2002002, 0x010FC0FC},
            {0xBA001402, 0x00100000}, {0xB900031D, 0x0C184340},
            {0xFC3497FF, 0x4FFE7E38}, {0xFA000000, 0xFFFFFF00 + capped_alpha},
            {0x04300040, 0x002FD7B0}, {0xBF000000, 0x00000A14},
            {0xBF000000, 0x0000141E}, {0xBB000000, 0xFFFFFFFF},
            {0xE7000000, 0},          {0xBA001402, 0},
            {0xFCFFFFFF, 0xFFFE773B}, {0xFA000000, alpha}};
}
GfxRows quad_rows(uint32_t vertices) {
    return {{0x04300040, vertices}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}};
}
GfxRows needle_rows(uint32_t render_mode, uint32_t matrix, uint32_t block) {
    return GfxRows{{0xE7000000, 0}, {0xB900031D, render_mode}, {0x01040040, matrix}} + quad_rows(block + 0x80) +
           GfxRows{{0xBD000000, 0}};
}
GfxRows sweep_rows(uint32_t alpha) {
    return {{0xBB000001, 0xFFFFFFFF}, {0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x00504340},
            {0xFCFF97FF, 0xFF2E7F3F}, {0xFA000000, alpha},      {0xFD700000, 0x002FD6B0}, {0xF5700000, 0x07080000},
            {0xE6000000, 0},          {0xF3000000, 0x0707F800}, {0xE7000000, 0},          {0xF5680200, 0x00080200},
            {0xF2000000, 0x0001C07C}, {0x01020040, 0x020005C0}, {0x04300040, 0x002FD7F0}, {0xBF000000, 0x00000A14},
            {0xBF000000, 0x000A141E}};
}
const GfxRows kBlips = {{0xB900031D, 0x005041C8}};
const GfxRows kEnd = {{0xE7000000, 0}};

struct Pixels {
    int32_t u, w;  // the blip's offset from the radar's centre, in radar pixels
};

class RadarTest : public qv::test::LevelObjectsTest {
protected:
    RadarTest() {
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), kDegreesToRadians, static_cast<float>(3.141592653589793 / 180.0));
        // Bearing factors by quadrant i: the ratio scale 1000 (i + 1), the result scale 10 (i + 1).
        for (uint32_t i = 0; i < 4; ++i) {
            qv::write_f64(rdram(), 0x8030C850 + 16 * i, 1000.0 * (i + 1));
            qv::write_f64(rdram(), 0x8030C858 + 16 * i, 10.0 * (i + 1));
        }
        gTrackedObjectMode.set(rdram(), 1);
        gHudAlpha.set(rdram(), 255);
        gTargetDistance.set(rdram(), 1234);
        gRadarSweepAngle.set(rdram(), 10.0f);
        distance_ = &calls_.on("func_8026A610", 4).returns(1000);
        calls_.on("func_802C1B9C");
        calls_.on("sqrtf", 0, true).real();
        calls_.on("func_802AD7D4", 1).returns(0x1000);
        calls_.on("guTranslateF", 4).real();
        calls_.on("guTranslate", 4).real();
        calls_.on("guMtxXFMF", 7).real();
        calls_.on("guMtxCatF", 3).real();
        calls_.on("guMtxF2L", 2).real();
        calls_.on("guMtxCatL", 3).real();
        // The rotation in double precision, so that no turn is exactly the identity.
        calls_.on("guRotateF", 5).effect([](uint8_t* ram, GuestCpuContext* c) {
            const double angle = std::bit_cast<float>(c->u32(qv::reg::a1)) * 3.141592653589793 / 180.0;
            double x = std::bit_cast<float>(c->u32(qv::reg::a2)), y = std::bit_cast<float>(c->u32(qv::reg::a3));
            double z = std::bit_cast<float>(qv::guest_arg_u32(ram, c, 4));
            const double length = std::sqrt(x * x + y * y + z * z);
            x /= length, y /= length, z /= length;
            const double co = std::cos(angle), si = std::sin(angle), t = 1.0 - co;
            const double m[16] = {x * x * t + co,     x * y * t + z * si, x * z * t - y * si, 0,
                                  x * y * t - z * si, y * y * t + co,     y * z * t + x * si, 0,
                                  x * z * t + y * si, y * z * t - x * si, z * z * t + co,     0,
                                  0,                  0,                  0,                  1};
            for (uint32_t i = 0; i < 16; ++i) qv::write_f32(ram, c->u32(qv::reg::a0) + 4 * i, static_cast<float>(m[i]));
        });
        calls_.on("guRotate", 5).real();
    }

    // The player at (0, 0) and the blips' points `pixels` radar pixels from the centre at the
    // scale's divisor (the rotation is none at yaw 0).
    uint32_t draw(Pixels object, Pixels target, int32_t divisor = 1200, uint32_t buffer = 0) {
        qv::write_s32(rdram(), gTargetPoint.at(0), -target.u * divisor);
        qv::write_s32(rdram(), gTargetPoint.at(2), -target.w * divisor);
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_8028376C, kCursorWord, kBlock, 0x100u | buffer, 0, 0,
                       -object.u * divisor, -object.w * divisor);
        return qv::read_u32(rdram(), kCursorWord);
    }
    uint32_t rows(uint32_t end) const { return (end - kList) / 8; }
    // The primitive colour word that follows the combiner w0 given.
    uint32_t alpha_after(uint32_t end, uint32_t combine) {
        for (uint32_t at = kList; at + 8 < end; at += 8) {
            if (qv::read_u32(rdram(), at) == combine) return qv::read_u32(rdram(), at + 12);
        }
        return 0xDEAD;
    }
    std::string line_of(const std::string& name, size_t nth = 0) { return lines_with(name + "(").at(nth); }
    int16_t vertex_x(uint32_t block, uint32_t v) { return qv::read_s16(rdram(), 0x802FD830 + 192 * block + 16 * v); }
    int16_t vertex_y(uint32_t block, uint32_t v) { return qv::read_s16(rdram(), 0x802FD832 + 192 * block + 16 * v); }

    qv::test::CallRecorder::Callee* distance_ = nullptr;
};

TEST_F(RadarTest, TheScaleFollowsThePlayersDistanceToLevelObjectB) {
    struct Case {
        uint32_t e;
        uint32_t shift;
        int32_t divisor;
    };
    for (const Case& c : {Case{21999, 10, 1200}, Case{22000, 0, 2400}, Case{43999, 0, 2400}, Case{44000, 15, 4800}}) {
        distance_->returns(c.e);
        calls_.clear();
        const uint32_t end = draw({10, 5}, {-3, 1}, c.divisor);
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * kTileOneRow + 4), 0x01058060 + (c.shift << 10) + c.shift) << c.e;
        // One pixel per divisor: level object B at (68, 200), the target at (55, 196).
        EXPECT_EQ(vertex_x(0, 0), 68 - 2) << c.e;
        EXPECT_EQ(vertex_y(0, 0), 200 - 2) << c.e;
        EXPECT_EQ(vertex_x(0, 6), 55 + 1) << c.e;
        EXPECT_EQ(vertex_y(0, 6), 196 + 1) << c.e;
        EXPECT_EQ(line_of("func_8026A610"), qv::test::call_line("func_8026A610", {0, 0, static_cast<uint32_t>(-10 * c.divisor),
                                                                                  static_cast<uint32_t>(-5 * c.divisor)}));
        EXPECT_GT(rows(end), kBackgroundRows + kNeedleRows + 1) << c.e;
    }
}

TEST_F(RadarTest, TheFullListAtTheMiddleScaleForDrawBufferOne) {
    distance_->returns(30000);
    gHudAlpha.set(rdram(), 200);
    const uint32_t end = draw({10, 5}, {-3, 1}, 2400, 1);
    EXPECT_TRUE(same_f3d(kList, end,
                         background_rows(0, 63, 200) + kBlips + quad_rows(0x002FD8F0) + quad_rows(0x002FD930) +
                             needle_rows(0x005041C8, 0x0036E620, 0x002FD8F0) + sweep_rows(127) + kEnd));
    // The blip corners of buffer 1; buffer 0's block is left alone.
    const int16_t corners[8][2] = {{66, 198}, {66, 201}, {69, 201}, {69, 198}, {53, 194}, {53, 197}, {56, 197}, {56, 194}};
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_EQ(vertex_x(1, v), corners[v][0]) << v;
        EXPECT_EQ(vertex_y(1, v), corners[v][1]) << v;
        EXPECT_EQ(vertex_x(0, v), 0) << v;
    }
    EXPECT_EQ(line_of("guMtxF2L").substr(line_of("guMtxF2L").find(", ")), ", 0x8036E620)");  // the needle's
}

TEST_F(RadarTest, WithoutLevelObjectBOnlyTheBackgroundAndNeedleShowAtTheNearestScale) {
    gTrackedObjectMode.set(rdram(), 0);
    distance_->returns(50000);
    const uint32_t end = draw({10, 5}, {-3, 1}, 1200);
    EXPECT_TRUE(same_f3d(kList, end,
                         background_rows(10, 63, 255) + needle_rows(0x00552048, 0x0036E5E0, 0x002FD830) + kEnd));
    EXPECT_EQ(gRadarSweepAngle.get(rdram()), 10.0f);
    EXPECT_EQ(vertex_x(0, 0), 68 - 2);  // the blips are still placed, at divisor 1200
    EXPECT_EQ(line_of("func_802C1B9C"), "func_802C1B9C()");
}

TEST_F(RadarTest, AtTheNearestScaleLevelObjectBsBlipBlinks) {
    for (uint32_t tick = 0; tick < 80; ++tick) {
        set_retraces(tick);
        distance_->returns(1000);
        const bool shown = tick % 40 >= 21;
        EXPECT_EQ(rows(draw({10, 5}, {-3, 1}, 1200)), kBackgroundRows + 1 + (shown ? 6u : 3u) + kNeedleRows + 17 + 1)
            << tick;
        distance_->returns(30000);
        EXPECT_EQ(rows(draw({10, 5}, {-3, 1}, 2400)), kBackgroundRows + 1 + 6 + kNeedleRows + 17 + 1) << tick;
    }
}

TEST_F(RadarTest, ABlipOutsideItsWindowIsNotDrawnButItsVerticesAreRewritten) {
    set_retraces(30);
    struct Case {
        Pixels at;
        bool object_shown, target_shown;
    };
    // Level object B's window is 34..82 by 171..219, the target's 34..82 by 176..214.
    const Case cases[] = {{{-24, 0}, true, true},   {{-25, 0}, false, false}, {{24, 0}, true, true},
                          {{25, 0}, false, false},  {{0, -24}, true, false},  {{0, -19}, true, true},
                          {{0, -20}, true, false},  {{0, 24}, true, false},   {{0, 19}, true, true},
                          {{0, 20}, true, false},   {{0, 25}, false, false}};
    for (const Case& c : cases) {
        const uint32_t end = draw(c.at, c.at, 1200);
        const uint32_t blips = (c.object_shown ? 3u : 0u) + (c.target_shown ? 3u : 0u);
        EXPECT_EQ(rows(end), kBackgroundRows + 1 + blips + kNeedleRows + 17 + 1) << c.at.u << ", " << c.at.w;
        EXPECT_EQ(vertex_x(0, 2), 58 + c.at.u + 1) << c.at.u;
        EXPECT_EQ(vertex_y(0, 2), 195 + c.at.w + 1) << c.at.w;
        EXPECT_EQ(vertex_x(0, 4), 58 + c.at.u - 2) << c.at.u;
        EXPECT_EQ(vertex_y(0, 5), 195 + c.at.w + 1) << c.at.w;
    }
}

TEST_F(RadarTest, WithoutATargetItsBlipIsNotDrawn) {
    set_retraces(30);
    gTargetDistance.set(rdram(), kNoTarget);
    EXPECT_EQ(rows(draw({0, 0}, {0, 0}, 1200)), kBackgroundRows + 1 + 3 + kNeedleRows + 17 + 1);
}

TEST_F(RadarTest, OnlyTheBackgroundAndSweepAlphasAreCapped) {
    set_retraces(30);
    struct Case {
        int16_t hud;
        uint32_t background, plain, sweep, needle_mode;
    };
    for (const Case& c : {Case{50, 0xFFFFFF32, 0x32, 0x32, 0x005041C8}, Case{200, 0xFFFFFF3F, 0xC8, 0x7F, 0x005041C8},
                          Case{255, 0xFFFFFF3F, 0xFF, 0x7F, 0x00552048}}) {
        gHudAlpha.set(rdram(), c.hud);
        const uint32_t end = draw({0, 0}, {0, 0}, 1200);
        EXPECT_EQ(alpha_after(end, 0xFC3497FF), c.background) << c.hud;
        EXPECT_EQ(alpha_after(end, 0xFCFFFFFF), c.plain) << c.hud;
        EXPECT_EQ(alpha_after(end, 0xFCFF97FF), c.sweep) << c.hud;
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * (kBackgroundRows + 7 + 1) + 4), c.needle_mode) << c.hud;
    }
}

TEST_F(RadarTest, TheSweepMatrixIsBuiltInTheFrameBlockAndItsAngleGrowsWithoutWrapping) {
    gRadarSweepAngle.set(rdram(), 358.0f);
    draw({0, 0}, {0, 0}, 1200);
    EXPECT_EQ(gRadarSweepAngle.get(rdram()), 362.0f);
    const std::string rotate = line_of("guRotate");
    EXPECT_EQ(rotate, "guRotate(0x804905C0, " + recorded_float(358.0f) + ", 0, 0, " + recorded_float(1.0f) + ")");
    const std::string cat = line_of("guMtxCatL");
    const std::string temporary = cat.substr(cat.find(", ") + 2, cat.rfind(", ") - cat.find(", ") - 2);
    EXPECT_EQ(cat, "guMtxCatL(0x804905C0, " + temporary + ", 0x804905C0)");
    EXPECT_EQ(line_of("guTranslate").substr(0, 13 + temporary.size()), "guTranslate(" + temporary + ",");
    EXPECT_EQ(qv::read_s16(rdram(), kBlock + 0x5C0 + 24), 58);
    EXPECT_EQ(qv::read_s16(rdram(), kBlock + 0x5C0 + 26), 195);
}

TEST_F(RadarTest, TheRadarAndNeedleTurnWithTheCameraYaw) {
    qv::write_f64(rdram(), 0x8030C828, 10.0);  // R0
    qv::write_f64(rdram(), 0x8030C830, 30.0);  // R1
    qv::write_f64(rdram(), 0x8030C838, 1.0);   // N0
    qv::write_f64(rdram(), 0x8030C840, 2.0);   // N1
    qv::write_f64(rdram(), 0x8030C848, 3.0);   // N2
    gCameraYaw.set(rdram(), 50.0f);
    // The player within a level unit of the goal building: the bearing is 0.
    qv::write_s16(rdram(), gModel56Position.at(0), 7);
    qv::write_s16(rdram(), gModel56Position.at(2), -2);
    qv::write_u32(rdram(), kCursorWord, kList);
    qv::call_guest(rdram(), ctx(), func_8028376C, kCursorWord, kBlock, 0u, 7 * 32 + 31, -2 * 32 + 5, 0, 0);
    // 30 - (50 - 10) = -10 about y; the needle -((0 + 3) + (2 - (50 - 1))) = 44 about z.
    const std::string radar = line_of("guRotateF", 0);
    EXPECT_EQ(radar.substr(radar.find(", ")), ", " + recorded_float(-10.0f) + ", 0, " + recorded_float(1.0f) + ", 0)");
    EXPECT_TRUE(lines_with("func_802AD7D4(").empty());
    std::string needle;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind("guRotateF(", 0) == 0 && line.find(recorded_float(44.0f)) != std::string::npos) needle = line;
    }
    EXPECT_EQ(needle.substr(needle.find(", ")), ", " + recorded_float(44.0f) + ", 0, 0, " + recorded_float(1.0f) + ")");
}

TEST_F(RadarTest, TheBearingRoutineTakesEachQuadrantsFactors) {
    struct Case {
        uint32_t x1, z1, x2, z2;
        uint32_t table_input;
        float bearing;
    };
    // Point 1 at the origin, point 2 at distance 5; the angle table answers 0x1000.
    const Case cases[] = {{0, 0, 3, 4, 600, 0.625f},
                          {0, 0, 3, 0xFFFFFFFC, 1600, 6.25f},
                          {0, 0, 0xFFFFFFFD, 0xFFFFFFFC, 1800, 16.875f},
                          {0, 0, 0xFFFFFFFD, 4, 3200, 32.5f},
                          {0x12340000, 0x00010000, 0xABCDFFFD, 0x7FFF0004, 3200, 32.5f},  // low halves only
                          {0, 0, 0, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        calls_.clear();
        ctx()->set_f32(0, 99.0f);
        qv::call_guest(rdram(), ctx(), func_80284ADC, c.x1, c.z1, c.x2, c.z2);
        EXPECT_EQ(qv::result_f32(ctx()), c.bearing) << c.x2 << ", " << c.z2;
        const Lines expected = c.bearing == 0.0f ? Lines{"sqrtf(f12=0.0)"}
                                                 : Lines{"sqrtf(f12=25.0)", qv::test::call_line("func_802AD7D4", {c.table_input})};
        EXPECT_TRUE(same_calls(calls_.lines(), expected)) << c.x2;
    }
}

}  // namespace
