#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/render/render_globals.h"
#include "translated/render/render_records.h"

namespace qv {
namespace {

using test::GfxRows;

constexpr uint32_t kCursorWord = 0x80410000;
constexpr uint32_t kList = 0x80420000;
constexpr uint32_t kImage = 0x80123440;

const GfxRows kLayerSetUp = {{0xE7000000, 0},          {0xBA000602, 0x00000080}, {0xBA000402, 0x00000010},
                             {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xBA001402, 0},
                             {0xB900031D, 0x00504240}, {0xFC119623, 0xFF2FFFFF}, {0xBA000C02, 0x00002000},
                             {0xBB000001, 0xFFFFFFFF}};
const GfxRows kLayerTail = {{0xE7000000, 0}, {0xBA000602, 0}, {0xE7000000, 0}};

// The strip draw's nine commands for an image offset and a first vertex slot.
GfxRows strip(uint32_t offset, uint32_t v) {
    return {{0xFD100000, kImage + offset - 0x80000000},
            {0xF5100000, 0x07080200},
            {0xE6000000, 0},
            {0xF3000000, 0x07707045},
            {0xE7000000, 0},
            {0xF5103C00, 0x00080200},
            {0xF2000000, 0x001DC038},
            {0xBF000000, (10 * v) << 16 | (10 * v + 10) << 8 | (10 * v + 20)},
            {0xBF000000, (10 * v) << 16 | (10 * v + 20) << 8 | (10 * v + 30)}};
}

class AfterimageTest : public test::GuestTest {
protected:
    AfterimageTest() {
        test::seed_trig_constants(rdram());
        write_f32(rdram(), 0x8030DA00, static_cast<float>(M_PI / 180.0));
        test::code_segment::seed_render_core_data(rdram());
        gSnapshotImage.set(rdram(), kImage);
        write_u32(rdram(), kCursorWord, kList);
    }
    void start(int32_t limit, float rate, int32_t size = 100) {
        call_guest(rdram(), ctx(), func_80278EB0, limit, std::bit_cast<uint32_t>(rate), size);
    }
    // Records `entries` history entries: camera 200 units behind the player, moving along x.
    void history(int entries) {
        for (int k = 0; k < entries; ++k) {
            call_guest(rdram(), ctx(), func_80279514, 32 * 10 * k, 0, 32 * 1000, 65536 * 10 * k, 65536 * 50,
                       65536 * 1200);
        }
    }
    uint32_t draw(uint32_t parity = 0) {
        write_u32(rdram(), kCursorWord, kList);
        call_guest(rdram(), ctx(), func_80279EE8, kCursorWord, 0u, parity);
        return read_u32(rdram(), kCursorWord);
    }
    // The second words of the commands with opcode `op` between kList and end.
    std::vector<uint32_t> second_words(uint8_t op, uint32_t end) {
        std::vector<uint32_t> words;
        for (uint32_t at = kList; at < end; at += 8) {
            if (read_u32(rdram(), at) >> 24 == op) words.push_back(read_u32(rdram(), at + 4));
        }
        return words;
    }
    std::array<int16_t, 3> vertex(uint32_t i) {
        const uint32_t v = gAfterimageScreenVertices.address + 16 * i;
        return {read_s16(rdram(), v), read_s16(rdram(), v + 2), read_s16(rdram(), v + 4)};
    }
};

TEST_F(AfterimageTest, StartClampsItsArgumentsAndAnEmptyHistoryGivesTwentyFiveDegrees) {
    struct Case {
        int32_t limit;
        float rate;
        int32_t limit_after;
        float rate_after;
    };
    for (const Case& c : {Case{15, 2.0f, 10, 1.0f}, Case{11, 0.25f, 10, 0.25f}, Case{6, 1.0f, 6, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        gAfterimageLayerCount.set(rdram(), 4);
        start(c.limit, c.rate);
        EXPECT_EQ(gAfterimageLayerLimit.get(rdram()), c.limit_after);
        EXPECT_EQ(gAfterimageStepRate.get(rdram()), c.rate_after);
        EXPECT_EQ(gAfterimageLayerCount.get(rdram()), 0);
        EXPECT_EQ(gAfterimageState.get(rdram()), 1u);
        EXPECT_EQ(gSnapshotFovy.get(rdram()), 25.0f);
    }
}

TEST_F(AfterimageTest, ScreenVerticesLieOnTheSphereBandOfTheFieldOfView) {
    start(6, 0.25f);
    const double deg = M_PI / 180.0;
    const double top = 12.5, step = 25.0 / 6.0, half = 12.5 * 1.3333334;
    for (uint32_t row = 0; row < 6; ++row) {
        const double upper = top - step * row, lower = upper - step;
        // Corners 0 and 3 on the upper edge, 1 and 2 on the lower; 0 and 1 turned by +half.
        const double pitch[4] = {upper, lower, lower, upper};
        const double yaw[4] = {half, half, -half, -half};
        for (uint32_t corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(testing::Message() << "vertex " << 4 * row + corner);
            const double y = 100.0 * std::sin(pitch[corner] * deg);
            const double z = -100.0 * std::cos(pitch[corner] * deg);
            const std::array<int16_t, 3> v = vertex(4 * row + corner);
            EXPECT_LE(std::abs(v[0] - z * std::sin(yaw[corner] * deg)), 1.0);
            EXPECT_LE(std::abs(v[1] - y), 1.0);
            EXPECT_LE(std::abs(v[2] - z * std::cos(yaw[corner] * deg)), 1.0);
        }
    }
    EXPECT_EQ(read_u32(rdram(), gAfterimageScreenVertices.address + 12), 0xFFFFFFFFu);  // colour kept
}

TEST_F(AfterimageTest, FieldOfViewFollowsTheSizeToDistanceRatio) {
    test::CallRecorder calls;
    calls.on("func_8026A6F0", 6).returns({0, 400});
    calls.on("func_802ACF3C", 1).returns(0x1000);  // 1/16 turn
    history(2);
    start(6, 0.25f);
    start(6, 0.25f, 50);
    // The newest entry: camera (10, 50, 1200), player (10, 0, 1000); a distance of 0 counts as 1.
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8026A6F0(0xA, 0x32, 0x4B0, 0xA, 0, 0x3E8)", "func_802ACF3C(0x640000)",
                                                 "func_8026A6F0(0xA, 0x32, 0x4B0, 0xA, 0, 0x3E8)", "func_802ACF3C(0x2000)"}));
    EXPECT_EQ(gSnapshotFovy.get(rdram()), 45.0f);  // 0x1000 / 65536 x 720
}

TEST_F(AfterimageTest, FirstDrawAfterAStartGivesOneLayerOfAlphaTen) {
    history(3);
    start(6, 0.25f);
    const uint32_t end = draw();
    EXPECT_EQ(gAfterimageLayerCount.get(rdram()), 1);
    EXPECT_EQ(gAfterimageState.get(rdram()), 1u);
    const GfxRows layer = GfxRows{{0xFA000000, 0xFFFFFF0A},
                                  {0x01040040, 0x0036CC70},
                                  {0x04F00100, 0x002FBEE0}} +
                          strip(0, 0) + strip(0xE10, 4) + strip(0x1C20, 8) + strip(0x2A30, 12) +
                          GfxRows{{0x04700000, 0x002FBFE0}} + strip(0x3840, 0) + strip(0x4650, 4) +
                          GfxRows{{0xBD000000, 0}};
    EXPECT_TRUE(test::same_list(rdram(), kList, end, kLayerSetUp + layer + kLayerTail));
}

TEST_F(AfterimageTest, FullStrengthLayersFadeBySix) {
    history(10);
    start(6, 0.25f);
    for (int frame = 0; frame < 6; ++frame) draw(1);
    EXPECT_EQ(gAfterimageState.get(rdram()), 3u);
    const uint32_t end = draw(1);
    EXPECT_EQ(second_words(0xFA, end),
              (std::vector<uint32_t>{0xFFFFFF28, 0xFFFFFF22, 0xFFFFFF1C, 0xFFFFFF16, 0xFFFFFF10, 0xFFFFFF0A}));
    std::vector<uint32_t> matrices;
    for (uint32_t layer = 0; layer < 6; ++layer) matrices.push_back(AfterimageMatrix::at(1, layer) & 0x1FFFFFFF);
    EXPECT_EQ(second_words(0x01, end), matrices);
}

TEST_F(AfterimageTest, AShortHistoryEndsTheLayersEarlyAndKeepsTheTail) {
    history(8);
    start(10, 1.0f);
    gAfterimageState.set(rdram(), 3);
    gAfterimageLayerCount.set(rdram(), 10);
    const uint32_t end = draw();
    EXPECT_EQ(second_words(0x01, end).size(), 7u);  // the eighth needs nine entries
    EXPECT_EQ(second_words(0xFA, end).size(), 8u);  // its colour is set before the query fails
    EXPECT_TRUE(test::same_list(rdram(), end - 3 * 8, end, kLayerTail));
}

TEST_F(AfterimageTest, LayerPosesFollowTheHistoryAtTheStepRate) {
    // Rate 0.5: layers at 0, 0.5, 1.0 entries back; each layer's model-view is the inverse look-at.
    history(4);
    start(3, 0.5f);
    gAfterimageState.set(rdram(), 3);
    gAfterimageLayerCount.set(rdram(), 3);
    draw();
    // The second layer's pose: halfway between the newest (k = 3) and the one before.
    const float eye_x = 30.0f + (20.0f - 30.0f) * 0.5f, target_x = eye_x;
    constexpr uint32_t kLook = 0x80430000, kInverse = 0x80430040, kFixed = 0x80430080;
    call_guest(rdram(), ctx(), guLookAtF, kLook, eye_x, 50.0f, 1200.0f, target_x, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f);
    call_guest(rdram(), ctx(), func_8027B87C, kInverse, kLook);
    call_guest(rdram(), ctx(), guMtxF2L, kInverse, kFixed);
    EXPECT_EQ(guest_words(AfterimageMatrix::at(0, 1), 16), guest_words(kFixed, 16));
}

TEST_F(AfterimageTest, FadingOutToNothingWritesNothing) {
    gAfterimageState.set(rdram(), 2);
    gAfterimageLayerLimit.set(rdram(), 6);
    gAfterimageLayerCount.set(rdram(), 1);
    EXPECT_EQ(draw(), kList);
    EXPECT_EQ(gAfterimageState.get(rdram()), 0u);
    EXPECT_EQ(read_u32(rdram(), kList), 0u);
}

TEST_F(AfterimageTest, ALayerLimitOfOneReachesTheDivisionTrap) {
    gAfterimageState.set(rdram(), 3);
    gAfterimageLayerLimit.set(rdram(), 1);
    gAfterimageLayerCount.set(rdram(), 1);
    EXPECT_EXIT(draw(), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x80279EE8));
}

TEST_F(AfterimageTest, AFailedInverseOnlyPrintsItsDebugLine) {
    test::CallRecorder calls;
    calls.on("func_8027B87C", 2);  // returns 0
    calls.on("func_8029A7E4", 4);
    history(3);
    start(6, 0.25f);
    const uint32_t end = draw();
    const std::vector<std::string> lines = calls.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "func_8029A7E4(0x8030C64C, 0x8030C678, 0x8030C680, 0x223)");
    EXPECT_EQ(second_words(0x01, end).size(), 1u);  // the layer is still drawn
}

}  // namespace
}  // namespace qv
