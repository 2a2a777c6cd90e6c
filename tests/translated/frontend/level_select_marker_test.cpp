// The level select's marker list, its move and its light on synthetic guest
// memory. The arc's constants are synthetic: a cosine of (A . B) / 250 / 250,
// an arc angle of 90 - r / 16 degrees wrapped into [-180, 180) and turned
// into radians, with the arctangent table routine func_802AD7D4 faked as
// r = 1.44 a0 (so a cosine of 1 gives 0 degrees). sqrtf and the sine
// func_802574F0 run for real; the quad's fill func_801FCF38 (its matrix work
// would hide the marker's point) and the screen fade func_80274BF0 are faked.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace frontend_level_select_marker_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer0 = 0x803156F8, kBuffer1 = kBuffer0 + 0x21498;
constexpr uint32_t kStatic = 0x80290000;
constexpr uint32_t kDepth = 0x80300000;
constexpr uint32_t kListStart = 0x80330000;
constexpr uint32_t kLengthWord = 0x8021AB5C;
constexpr uint32_t kTextures[3] = {0x80500000, 0x80501000, 0x80502000};
constexpr uint32_t kLevelA = 4, kLevelB = 9;

constexpr uint32_t field(uint32_t offset) { return LevelSelectMove::field(offset); }

class LevelSelectMarkerTest : public qv::test::GuestTest {
protected:
    LevelSelectMarkerTest() {
        qv::test::seed_trig_constants(rdram());
        gStaticListBlock.set(rdram(), kStatic);
        gDepthImage.set(rdram(), kDepth);
        seed_words(gColorImages.address, {0x00380000, 0x003A5800});
        gPerspNorm.set(rdram(), 0xBEEF);
        gLevelSelectRegionAlpha.set(rdram(), 0x9C);
        for (uint32_t k = 0; k < 3; ++k) qv::write_u32(rdram(), gLevelSelectMarkerTextures.at(k), kTextures[k]);
        // The arc: cosine divisors, the table argument's scale, 90 - r / 16 / 1 degrees, the wrap, radians.
        const double constants[] = {250.0,  250.0, 1000.0,          1.0,   90.0,
                                    180.0,  360.0, -180.0,          360.0, std::numbers::pi / 180.0,
                                    0.9375, 510.0, std::numbers::pi};
        for (uint32_t k = 0; k < std::size(constants); ++k) qv::write_f64(rdram(), 0x80210430 + 8 * k, constants[k]);

        calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) & 0x1FFFFFFF);
        });
        calls.on("func_802AD7D4", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) * 144 / 100);
        });
        calls.on("func_801FCF38", 8);
        calls.on("func_801FC5B8", 4).real();
        calls.on("func_801FDE98").real();
        calls.on("func_80274BF0", 2).effect([](uint8_t* ram, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, qv::write_gfx_command(ram, c->u32(qv::reg::a1), 0xE7000009, 0));
        });
    }

    void place(uint32_t level, float x, float y, float z) {
        const uint32_t menu = LevelMenuRecord::at(level);
        seed_floats(menu + LevelMenuRecord::kPointX, {x, y, z});
    }
    float move(uint32_t offset) { return qv::read_f32(rdram(), field(offset)); }
    float progress() { return move(LevelSelectMove::kProgress); }
    uint32_t marker_frame(uint32_t from, uint32_t to) {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801FC5B8, kBuffer0, kListStart, from, to);
        return qv::result_u32(ctx());
    }
    uint32_t list_frame() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801F9B84, kListStart, FrameRecord::at(gFrameIndex.get(rdram())),
                       kLengthWord);
        return qv::result_u32(ctx());
    }
    std::vector<float> marker_pos() {
        return {qv::read_f32(rdram(), gLevelSelectMarkerPos.at(0)), qv::read_f32(rdram(), gLevelSelectMarkerPos.at(1)),
                qv::read_f32(rdram(), gLevelSelectMarkerPos.at(2))};
    }

    CallRecorder calls;
};

GfxRows marker_rows(uint32_t texture, uint32_t vertices) {
    return {{0xFD180000, texture},    {0xF5180000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x073FF080},
            {0xE7000000, 0},          {0xF5181000, 0x00080200}, {0xF2000000, 0x0007C07C}, {0x04300040, vertices},
            {0xBF000000, 0x00000A14}, {0xBF000000, 0x00141E00}};
}

TEST_F(LevelSelectMarkerTest, TheListsCommandsWithNoPipeSyncBetweenTheDepthImageAndTheRenderMode) {
    gFrameIndex.set(rdram(), 1);
    gTickCount.set(rdram(), 4);  // the second picture
    gLevelSelectPrevLevel.set(rdram(), kLevelA);
    gLevelSelectLevel.set(rdram(), kLevelB);
    const uint32_t end = list_frame();

    const uint32_t marker = kListStart + 17 * 8, fade = marker + 10 * 8;
    const uint32_t vertices = 0x8021A840 + 64;
    const Lines golden = {call_line("osVirtualToPhysical", {kBuffer1}),
                          call_line("osVirtualToPhysical", {kStatic}),
                          call_line("func_801FC5B8", {kBuffer1, marker, kLevelA, kLevelB}),
                          call_line("func_801FCF38", {vertices, 0, 0, 0, 32, 32, 0x3FE00000, 1}),
                          "func_801FDE98()",
                          call_line("func_80274BF0", {kBuffer1, fade})};
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    const GfxRows head = {{0xBC000006, 0},
                          {0xBC000806, kBuffer1 & 0x1FFFFFFF},
                          {0xBC000406, kStatic & 0x1FFFFFFF},
                          {0x06000000, 0x01000010},
                          {0x06000000, 0x01000038},
                          {0xFF10013F, 0x003A5800},
                          {0xFE000000, kDepth},
                          {0xB900031D, 0x00504240},
                          {0xBB000001, 0x80008000},
                          {0xFA000000, 0x9C},
                          {0xFCFF97FF, 0xFF2CFE7F},
                          {0xB4000000, 0xBEEF},
                          {0x01030040, kBuffer1 + 0x80},
                          {0x01010040, kBuffer1 + 0x140},
                          {0x01020040, 0x80217E70 + 64},
                          {0x01000040, 0x80217EF0 + 64},
                          {0x01000040, kBuffer1 + 0x1280}};
    const GfxRows tail = {{0xE7000009, 0}, {0xE9000000, 0}, {0xB8000000, 0}};
    EXPECT_TRUE(qv::test::same_list(rdram(), kListStart, end, head + marker_rows(kTextures[1], vertices) + tail));
    EXPECT_EQ(qv::read_u32(rdram(), kLengthWord), 30u);
}

TEST_F(LevelSelectMarkerTest, ThePictureChangesEveryThreeTicks) {
    struct Case {
        uint32_t tick, picture;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{5, 1}, Case{6, 2}, Case{8, 2}, Case{9, 0},
                          Case{0xFFFFFFFF, 1}}) {  // 0xFFFFFFFF / 3 = 0x55555555, 1 mod 3
        SCOPED_TRACE(c.tick);
        gTickCount.set(rdram(), c.tick);
        const uint32_t end = marker_frame(kLevelA, kLevelA);
        EXPECT_TRUE(qv::test::same_list(rdram(), kListStart, end, marker_rows(kTextures[c.picture], 0x8021A840)));
    }
}

TEST_F(LevelSelectMarkerTest, AMoveToTheLevelItIsOnEndsInItsStartFrameOnTheLevel) {
    place(kLevelA, 150.0f, 200.0f, 0.0f);
    gLevelSelectMoving.set(rdram(), 1);
    marker_frame(kLevelA, kLevelA);
    EXPECT_EQ(gLevelSelectMoving.get(rdram()), 0);
    EXPECT_EQ(progress(), 0.0f);
    EXPECT_EQ(move(LevelSelectMove::kAngle), 0.0f);  // the arc between one point and itself
    EXPECT_EQ(move(LevelSelectMove::kLift), 1.0f);
    // Without its sine of 0 mended the point would be 0 / 0.
    EXPECT_EQ(marker_pos(), (std::vector<float>{150.0f, 200.0f, 0.0f}));
    EXPECT_EQ(calls.lines_of("func_801FCF38"),
              Lines{call_line("func_801FCF38", {0x8021A840, bits(150.0f), bits(200.0f), 0, 32, 32, 0x3FE00000, 1})});
}

TEST_F(LevelSelectMarkerTest, AMoveEndsInTheFirstFrameWhoseProgressPassesOne) {
    // The step 0.9375 / n: 0.3125 a frame on a short arc, 0.0625 on a long one; p passes 1.0
    // only in the frame after the one that reaches it.
    struct Case {
        const char* what;
        float bx, by, bz;
        int32_t segments;
        int frames;  // after the start frame, the last one ending the move
    };
    for (const Case& c : {Case{"short", 250.0f, 0.0f, 6.0f, 3, 4}, Case{"long", 0.0f, 250.0f, 0.0f, 15, 17}}) {
        SCOPED_TRACE(c.what);
        place(kLevelA, 250.0f, 0.0f, 0.0f);
        place(kLevelB, c.bx, c.by, c.bz);
        gLevelSelectMoving.set(rdram(), 1);
        gLevelSelectLevel.set(rdram(), kLevelB);
        gLevelSelectCaptionLevel.set(rdram(), kLevelA);
        marker_frame(kLevelA, kLevelB);
        EXPECT_EQ(qv::read_s32(rdram(), field(LevelSelectMove::kSegments)), c.segments);
        EXPECT_EQ(gLevelSelectMoving.get(rdram()), 2);
        EXPECT_EQ(move(LevelSelectMove::kLift), 1.0f);  // p = 0
        const double step = 0.9375 / c.segments;
        float p = 0.0f;
        for (int frame = 1; frame <= c.frames; ++frame) {
            SCOPED_TRACE(frame);
            marker_frame(kLevelA, kLevelB);
            p = static_cast<float>(double{p} + step);
            const bool ends = p > 1.0f;
            if (ends) p = 1.0f;
            EXPECT_EQ(gLevelSelectMoving.get(rdram()), ends ? 0 : 2);
            ASSERT_EQ(ends, frame == c.frames);
            EXPECT_EQ(progress(), p);
            EXPECT_EQ(gLevelSelectPanelAlpha.get(rdram()), static_cast<int16_t>(std::fabs(0.5 - double{p}) * 510.0));
            EXPECT_EQ(gLevelSelectCaptionLevel.get(rdram()), p >= 0.5f ? kLevelB : kLevelA);
        }
        // At rest on the level it moved to.
        marker_frame(kLevelA, kLevelB);
        const std::vector<float> at = marker_pos();
        EXPECT_NEAR(at[0], c.bx, 1e-3);
        EXPECT_NEAR(at[1], c.by, 1e-3);
        EXPECT_NEAR(at[2], c.bz, 1e-3);
    }
}

TEST_F(LevelSelectMarkerTest, TheCaptionSwitchesInTheFirstFrameAtHalfway) {
    place(kLevelA, 250.0f, 0.0f, 0.0f);
    place(kLevelB, 0.0f, 250.0f, 0.0f);  // 15 segments: 0.0625 a frame
    gLevelSelectLevel.set(rdram(), kLevelB);
    gLevelSelectCaptionLevel.set(rdram(), kLevelA);
    gLevelSelectMoving.set(rdram(), 1);
    marker_frame(kLevelA, kLevelB);
    for (int frame = 1; frame <= 8; ++frame) {
        marker_frame(kLevelA, kLevelB);
        EXPECT_EQ(gLevelSelectCaptionLevel.get(rdram()), frame < 8 ? kLevelA : kLevelB) << frame;
    }
    EXPECT_EQ(progress(), 0.5f);
    EXPECT_EQ(gLevelSelectPanelAlpha.get(rdram()), 0);  // at its lowest there
}

TEST_F(LevelSelectMarkerTest, ALongArcLiftsTheMarkerMoreAtMidMove) {
    // A quarter turn: at p = 0.5 both weights are sin 45 / sin 90, the lift n sin(pi / 2) / 64 + 1.
    place(kLevelA, 250.0f, 0.0f, 0.0f);
    place(kLevelB, 0.0f, 250.0f, 0.0f);
    gLevelSelectMoving.set(rdram(), 1);
    marker_frame(kLevelA, kLevelB);
    EXPECT_FLOAT_EQ(move(LevelSelectMove::kAngle), static_cast<float>(std::numbers::pi / 2));
    qv::write_f32(rdram(), field(LevelSelectMove::kProgress), 0.5f);
    gLevelSelectMoving.set(rdram(), 0);
    marker_frame(kLevelA, kLevelB);
    const float lift = 15.0f / 64.0f + 1.0f;
    EXPECT_NEAR(move(LevelSelectMove::kLift), lift, 1e-5);  // the guest sine of pi / 2 is 1 within a float step
    const std::vector<float> at = marker_pos();
    EXPECT_NEAR(at[0], 250.0 * std::sqrt(0.5) * lift, 1e-2);
    EXPECT_NEAR(at[1], 250.0 * std::sqrt(0.5) * lift, 1e-2);
    EXPECT_EQ(at[2], 0.0f);
}

TEST_F(LevelSelectMarkerTest, TheLightPointsAtTheMarkerAndNeverDividesByLessThanOne) {
    struct Case {
        float x, y, z;
        uint8_t frame;
        uint8_t dx, dy, dz;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0, 0, 0, 0},                                              // at the centre
        {0.5f, 0.0f, 0.0f, 0, 60, 0, 0},                                             // 0.5 / 1.0, not / 0.5
        {250.0f, 0.0f, 0.0f, 1, 120, 0, 0},    {0.0f, -10.0f, 0.0f, 0, 0, 0x88, 0},  // -120
        {30.0f, 0.0f, -40.0f, 1, 72, 0, 0xA0},                                       // 0.6 and -0.8 of 120
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        seed_floats(gLevelSelectMarkerPos.address, {c.x, c.y, c.z});
        gFrameIndex.set(rdram(), c.frame);
        seed_bytes(0x8020E3A8 + 0x10, {0xEE, 0xEE, 0xEE});
        seed_bytes(0x8020E3A8 + 24 + 0x10, {0xEE, 0xEE, 0xEE});
        qv::call_guest(rdram(), ctx(), func_801FDE98);
        const uint32_t light = 0x8020E3A8 + 24u * c.frame;
        EXPECT_EQ(guest_bytes(light + 0x10, 3), (std::vector<uint8_t>{c.dx, c.dy, c.dz}));
        EXPECT_EQ(guest_bytes(0x8020E3A8 + 24u * (c.frame ^ 1u) + 0x10, 3), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE}));
    }
}

// The developer keys: held buttons step the glow every frame while the debug
// controls are on, and each group prints its value as a double in a2:a3.
TEST_F(LevelSelectMarkerTest, TheDeveloperKeysActOnHeldButtonsWhileTheDebugControlsAreOn) {
    qv::write_f64(rdram(), 0x80210348, 0.5);
    qv::write_f64(rdram(), 0x80210350, 0.25);
    qv::write_f64(rdram(), 0x80210358, 2.0);
    qv::write_f64(rdram(), 0x80210360, 4.0);
    std::vector<std::string> prints;
    calls.on("func_8029A7E4", 1).effect([&prints](uint8_t*, GuestCpuContext* c) {
        const uint64_t value = uint64_t{c->u32(qv::reg::a2)} << 32 | c->u32(qv::reg::a3);
        prints.push_back(std::to_string(std::bit_cast<double>(value)));
    });
    struct Case {
        const char* what;
        uint32_t enabled;
        uint16_t held;
        float centre, width, gain;
        Lines formats;
        std::vector<std::string> values;
    };
    const auto print = [](uint32_t format) { return call_line("func_8029A7E4", {format}); };
    const Case cases[] = {
        {"off", 0, 0xFFFF, 10.0f, 20.0f, 1000.0f, {}, {}},
        {"up", 1, 0x0800, 10.5f, 20.0f, 1000.0f, {print(0x802102F0)}, {"10.500000"}},
        {"down", 1, 0x0400, 9.75f, 20.0f, 1000.0f, {print(0x802102F0)}, {"9.750000"}},
        {"both", 1, 0x0C00, 10.25f, 20.0f, 1000.0f, {print(0x802102F0)}, {"10.250000"}},
        {"right", 1, 0x0100, 10.0f, 22.0f, 1000.0f, {print(0x802102FC)}, {"22.000000"}},
        {"left", 1, 0x0200, 10.0f, 16.0f, 1000.0f, {print(0x802102FC)}, {"16.000000"}},
        {"R", 1, 0x0010, 10.0f, 20.0f, 1100.0f, {print(0x80210304)}, {"1100.000000"}},
        {"L", 1, 0x0020, 10.0f, 20.0f, 900.0f, {print(0x80210304)}, {"900.000000"}},
        {"all three groups",
         1,
         0x0910,
         10.5f,
         22.0f,
         1100.0f,
         {print(0x802102F0), print(0x802102FC), print(0x80210304)},
         {"10.500000", "22.000000", "1100.000000"}},
        {"other buttons", 1, 0xF0CF, 10.0f, 20.0f, 1000.0f, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gDebugControlsEnabled.set(rdram(), c.enabled);
        seed_halves(InputState::field(InputState::kPadButtons), {c.held, 0});
        gLevelSelectGlowCentre.set(rdram(), 10.0f);
        gLevelSelectGlowWidth.set(rdram(), 20.0f);
        gLevelSelectGlowGain.set(rdram(), 1000.0f);
        prints.clear();
        list_frame();
        EXPECT_EQ(gLevelSelectGlowCentre.get(rdram()), c.centre);
        EXPECT_EQ(gLevelSelectGlowWidth.get(rdram()), c.width);
        EXPECT_EQ(gLevelSelectGlowGain.get(rdram()), c.gain);
        EXPECT_EQ(calls.lines_of("func_8029A7E4"), c.formats);
        EXPECT_EQ(prints, c.values);
    }
}

}  // namespace

}  // namespace frontend_level_select_marker_test
