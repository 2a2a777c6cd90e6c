#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace objects_target_pointer_test {

namespace {

using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kBlock = 0x80490000;  // the FrameGfxBuffer
constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kDegreesToRadians = 0x8030DA00;
constexpr uint32_t kPointerRows = 29;
constexpr uint32_t kColourRow = 9;
constexpr float kFar = 5000.0f;

GfxRows pointer_rows(uint32_t colour, uint32_t render_mode) {
    return {{0x01030040, 0x02000080}, {0xB4000000, 0x0000ABCD}, {0x01020040, 0x02001580},
            {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00061204}, {0xE7000000, 0},
            {0xBA001402, 0},          {0xB900031D, render_mode}, {0xFC119623, 0xFF2FFFFF},
            {0xFA000000, colour},     {0xBB000001, 0x07C007C0}, {0xFD100000, 0x002FCEB0},
            {0xF5100000, 0x07080000}, {0xE6000000, 0},          {0xF3000000, 0x073FF100},
            {0xE7000000, 0},          {0xF5101000, 0x00080200}, {0xF2000000, 0x0007C07C},
            {0x049000A0, 0x002FD9B8}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E},
            {0xBF000000, 0x001E0A00}, {0xBF000000, 0x000A2814}, {0xBF000000, 0x00283214},
            {0xBF000000, 0x00321E14}, {0xBF000000, 0x003C4650}, {0xBF000000, 0x005A3C50},
            {0xBF000000, 0x00465A50}, {0xE7000000, 0}};
}

struct Point {
    int32_t x, z;  // level units
};

class TargetPointerTest : public qv::test::LevelObjectsTest {
protected:
    TargetPointerTest() {
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), kDegreesToRadians, static_cast<float>(3.141592653589793 / 180.0));
        // The turn: g1 = bearing x K0, g2 = (K1 - g1) - K2, g3 = (heading x K3 / K4 - K5) + g2.
        for (const auto& [address, value] : std::vector<std::pair<uint32_t, double>>{
                 {0x8030C7F0, 1.0}, {0x8030C7F8, 0.0}, {0x8030C800, 0.0}, {0x8030C808, 0.0}, {0x8030C810, 1.0},
                 {0x8030C818, 0.0}}) {
            qv::write_f64(rdram(), address, value);
        }
        qv::write_f32(rdram(), 0x8030C820, kFar);
        qv::write_f32(rdram(), 0x8030C824, 256.0f);  // the ramp: v = (e - 500) / 1000 x 256
        gPerspNorm.set(rdram(), 0xABCD);
        gHudAlpha.set(rdram(), 255);
        gTargetDistance.set(rdram(), 1234);
        calls_.on("sqrtf", 0, true).real();
        angles_ = &calls_.on("func_802AD7D4", 1).returns(0x1000);  // 0x100 in 4096 per turn
        calls_.on("guTranslateF", 4).real();
        calls_.on("guRotateF", 5).real();
        calls_.on("guMtxCatF", 3).real();
        calls_.on("guMtxF2L", 2).real();
        for (uint32_t b = 0; b < 64; ++b) qv::write_u8(rdram(), kBlock + 0x1580 + b, 0x77);
    }

    // Player, level object B and the target in level units; world units inside the unit are dropped.
    uint32_t draw(Point player, Point object, Point target) {
        qv::write_s32(rdram(), gTargetPoint.at(0), target.x * 32 + 31);
        qv::write_s32(rdram(), gTargetPoint.at(1), 0x7777);
        qv::write_s32(rdram(), gTargetPoint.at(2), target.z * 32 + 31);
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_80282C80, kCursorWord, kBlock, player.x * 32 + 31, 0x5555,
                       player.z * 32 + 31, object.x * 32 + 31, 0x6666, object.z * 32 + 31);
        return qv::read_u32(rdram(), kCursorWord);
    }
    // Level object B at distance e from a target at the origin, the player elsewhere.
    uint32_t draw_at_distance(int32_t e) { return draw({-40, -30}, {e, 0}, {0, 0}); }
    uint32_t colour() { return qv::read_u32(rdram(), kList + 8 * kColourRow + 4); }
    std::string line_of(const std::string& name, size_t nth = 0) { return lines_with(name + "(").at(nth); }

    qv::test::CallRecorder::Callee* angles_ = nullptr;
};

TEST_F(TargetPointerTest, TheColourRampsFromRedThroughYellowToGreen) {
    struct Case {
        int32_t e;
        uint32_t red, green;
    };
    // v = (e - 500) / 1000 x 256; green v below 256, then red 0x1FE - v.
    const Case cases[] = {{250, 255, 0},  {499, 255, 0},   {500, 255, 0},   {1000, 255, 128}, {1496, 255, 254},
                          {1500, 254, 255}, {2000, 126, 255}, {2492, 1, 255}, {5000, 0x7E, 255}, {5001, 0, 255},
                          {9000, 0, 255}};
    set_retraces(16);
    for (const Case& c : cases) {
        ASSERT_EQ(draw_at_distance(c.e), kList + 8 * kPointerRows) << c.e;
        EXPECT_EQ(colour(), c.red << 24 | c.green << 16 | 0xFF) << c.e;
    }
}

TEST_F(TargetPointerTest, WithinTheBlinkDistanceTheArrowIsHidden16RetracesOfEach30) {
    for (uint32_t tick = 0; tick < 90; ++tick) {
        set_retraces(tick);
        const bool shown = tick % 30 >= 16;
        EXPECT_EQ(draw_at_distance(249) != kList, shown) << tick;
        EXPECT_EQ(draw_at_distance(250) != kList, true) << tick;  // 250 itself does not blink
    }
}

TEST_F(TargetPointerTest, WithoutATargetNothingIsAppendedAndNoMatrixWritten) {
    gTargetDistance.set(rdram(), 9999999);
    EXPECT_EQ(draw({0, 0}, {1000, 0}, {30, 40}), kList);
    EXPECT_EQ(guest_bytes(kBlock + 0x1580, 64), std::vector<uint8_t>(64, 0x77));
    Lines names;
    for (const std::string& line : calls_.lines()) names.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(names, (Lines{"sqrtf", "func_802AD7D4", "sqrtf"}));  // the bearing and colour are still found
    EXPECT_EQ(line_of("sqrtf"), "sqrtf(f12=2500.0)");
}

TEST_F(TargetPointerTest, TheBearingIsFoundByQuadrant) {
    struct Case {
        Point target;  // the player at the origin
        float ratio;   // of the angle table's input
        int32_t offset;
    };
    const Case cases[] = {{{3, 4}, 3.0f / 5.0f, 0},      {{3, -4}, 4.0f / 5.0f, 0x400}, {{-3, -4}, 3.0f / 5.0f, 0x800},
                          {{-3, 4}, 4.0f / 5.0f, 0xC00}, {{0, -4}, 4.0f / 4.0f, 0x400}, {{-3, 0}, 0.0f, 0xC00},
                          {{5, 0}, 1.0f, 0}};
    set_retraces(16);
    for (const Case& c : cases) {
        calls_.clear();
        draw({0, 0}, {2000, 2000}, c.target);
        EXPECT_EQ(line_of("func_802AD7D4"),
                  qv::test::call_line("func_802AD7D4", {static_cast<uint32_t>(static_cast<int32_t>(c.ratio * 65536.0))}))
            << c.target.x << ", " << c.target.z;
        // With these constants the arrow turns by the bearing itself, in 4096 per turn.
        const std::string turn = line_of("guRotateF", 1);
        EXPECT_EQ(turn.substr(turn.find(", ")), ", " + recorded_float(static_cast<float>(0x100 + c.offset)) + ", 0, 0, " +
                                                    recorded_float(1.0f) + ")")
            << c.target.x;
    }
}

TEST_F(TargetPointerTest, ThePlayerOnTheTargetTakesTheFirstQuadrantWithInputZero) {
    set_retraces(16);
    draw({7, 9}, {2000, 2000}, {7, 9});
    EXPECT_EQ(line_of("sqrtf"), "sqrtf(f12=0.0)");
    EXPECT_EQ(line_of("func_802AD7D4"), "func_802AD7D4(0)");
    const std::string turn = line_of("guRotateF", 1);
    EXPECT_EQ(turn.substr(turn.find(", ")), ", " + recorded_float(256.0f) + ", 0, 0, " + recorded_float(1.0f) + ")");
}

TEST_F(TargetPointerTest, TheTurnFollowsTheCameraHeadingThroughTheConstantChain) {
    qv::write_f64(rdram(), 0x8030C7F0, 0.087890625);  // 360 / 4096
    qv::write_f64(rdram(), 0x8030C7F8, 90.0);
    qv::write_f64(rdram(), 0x8030C800, 10.0);
    qv::write_f64(rdram(), 0x8030C808, 0.087890625);
    qv::write_f64(rdram(), 0x8030C810, 2.0);
    qv::write_f64(rdram(), 0x8030C818, 5.0);
    gCameraHeading.set(rdram(), 1024);
    set_retraces(16);
    draw({0, 0}, {2000, 2000}, {3, 4});
    // g1 = 256 x 360 / 4096 = 22.5; g2 = 90 - 22.5 - 10 = 57.5; g3 = 1024 x 360 / 4096 / 2 - 5 + 57.5 = 97.5.
    const std::string turn = line_of("guRotateF", 1);
    EXPECT_EQ(turn.substr(turn.find(", ")), ", " + recorded_float(-97.5f) + ", 0, 0, " + recorded_float(1.0f) + ")");
    const std::string tilt = line_of("guRotateF", 0);
    EXPECT_EQ(tilt.substr(tilt.find(", ")), ", " + recorded_float(20.0f) + ", " + recorded_float(1.0f) + ", 0, 0)");
}

TEST_F(TargetPointerTest, TheMatrixGoesToTheFrameBlockAndTheListIsTheArrow) {
    set_retraces(16);
    EXPECT_TRUE(same_f3d(kList, draw({0, 0}, {1000, 0}, {0, 0}), pointer_rows(0xFF8000FF, 0x00552008)));
    EXPECT_EQ(line_of("guMtxF2L").substr(line_of("guMtxF2L").find(", ")), ", 0x80491580)");
    // The arrow stands 150 left, 230 down and 800 into the view.
    EXPECT_EQ(qv::read_s16(rdram(), kBlock + 0x1580 + 24), -150);
    EXPECT_EQ(qv::read_s16(rdram(), kBlock + 0x1580 + 26), -230);
    EXPECT_EQ(qv::read_s16(rdram(), kBlock + 0x1580 + 28), -800);
    EXPECT_EQ(line_of("osVirtualToPhysical"), "osVirtualToPhysical(0x802FD9B8)");
}

TEST_F(TargetPointerTest, BelowFullHudAlphaTheArrowIsTranslucent) {
    set_retraces(16);
    gHudAlpha.set(rdram(), 180);
    EXPECT_TRUE(same_f3d(kList, draw({0, 0}, {9000, 0}, {0, 0}), pointer_rows(0x00FF00B4, 0x005041C8)));
}

}  // namespace

}  // namespace objects_target_pointer_test
