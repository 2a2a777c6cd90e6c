#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"
#include "translated/render/render_records.h"

namespace qv {
namespace {

using test::GfxRows;

constexpr uint32_t kCursorWord = 0x80410000;
constexpr uint32_t kList = 0x80420000;
constexpr uint32_t kZones = 0x80430000;
constexpr uint32_t kSubList = 0x02003C30;
constexpr uint32_t kVertices = 0x02002000;

const GfxRows kTrackSetUp = {{0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x005041C8},
                             {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xBB000000, 0xFFFFFFFF},
                             {0xFCFFFFFF, 0xFFFDF8FC}, {0xFA000000, 0}};
const GfxRows kTrackSync = {{0xE7000000, 0}};

// The two triangles joining pair j, j + 1 of a batch to the next pair.
GfxRows quad(uint32_t j) {
    return {{0xBF000000, (10 * j) << 16 | (10 * j + 10) << 8 | (10 * j + 20)},
            {0xBF000000, (10 * j + 10) << 16 | (10 * j + 20) << 8 | (10 * j + 30)}};
}
GfxRows batch(uint32_t m, uint32_t first) {
    return {{0x04000000 | ((m - 1) * 16) << 16 | m * 16, kVertices + 16 * first}};
}
const GfxRows kEndList = {{0xB8000000, 0}};

class GroundTracksTest : public test::GuestTest {
protected:
    GroundTracksTest() {
        test::seed_trig_constants(rdram());
        write_f32(rdram(), 0x8030DA00, static_cast<float>(M_PI / 180.0));
        test::code_segment::seed_render_core_data(rdram());
        test::code_segment::seed_no_track_zones(rdram(), kZones, {});
        call_guest(rdram(), ctx(), func_8027BE4C);
    }
    // One sampling call in frame f: the vehicle at x = 100 + 10 f, z = 200,
    // y = 5 world units, heading 0, wheels (400, -300) and (-400, -300), half-width 4.
    void sample(uint32_t f, uint8_t interval = 1, uint8_t one_track = 0, int32_t x = -1) {
        gModeFrames.set(rdram(), f);
        const int32_t px = x >= 0 ? x : 32 * (100 + 10 * static_cast<int32_t>(f));
        call_guest(rdram(), ctx(), func_8027BE7C, interval, 32 * 5, 400, -300, -400, -300, px, 32 * 200, 0, 4, 40,
                   30, one_track);
    }
    uint32_t draw() {
        write_u32(rdram(), kCursorWord, kList);
        call_guest(rdram(), ctx(), func_8027C4C8, kCursorWord, block);
        return read_u32(rdram(), kCursorWord);
    }
    std::array<int16_t, 3> vertex(uint32_t i) {
        const uint32_t v = block + FrameRecord::kTrackVertices + 16 * i;
        return {read_s16(rdram(), v), read_s16(rdram(), v + 2), read_s16(rdram(), v + 4)};
    }
    uint8_t vertex_alpha(uint32_t i) { return read_u8(rdram(), block + FrameRecord::kTrackVertices + 16 * i + 0xF); }
    std::array<uint32_t, 3> ring() { return {gTrackRead.get(rdram()), gTrackWrite.get(rdram()), gTrackTick.get(rdram())}; }
    uint32_t block = FrameRecord::at(0);
};

TEST_F(GroundTracksTest, ResetEmptiesTheRingAndAnEmptyRingDrawsOnlyTheSetUp) {
    gTrackWrite.set(rdram(), 5);
    gTrackTick.set(rdram(), 1);
    call_guest(rdram(), ctx(), func_8027BE4C);
    EXPECT_EQ(ring(), (std::array<uint32_t, 3>{0, 0, 0}));
    EXPECT_EQ(gTrackLastFrame.get(rdram()), -1);
    EXPECT_TRUE(test::same_list(rdram(), kList, draw(), kTrackSetUp + kTrackSync));
}

TEST_F(GroundTracksTest, SampleWritesBothWheelsEdgesAndCommitsEveryIntervalCalls) {
    sample(1, 2);
    // A new strip: the empty live sample 0 ends it and sample 1 is live.
    EXPECT_EQ(read_u8(rdram(), TrackSample::at(0) + TrackSample::kStripEnd), 1u);
    EXPECT_EQ(ring(), (std::array<uint32_t, 3>{0, 1, 1}));
    const uint32_t s = TrackSample::at(1);
    // x = 3520 + 400 and 3520 - 400, z = 6400 - 300, in 1/32 units; the edges 4 to each side in x.
    EXPECT_EQ(guest_bytes(s, 0x18),
              (std::vector<uint8_t>{0, 126, 0, 5, 0, 190, 0, 118, 0, 5, 0, 190, 0, 101, 0, 5, 0, 190, 0, 93, 0, 5, 0, 190}));
    EXPECT_EQ(guest_bytes(s + 0x18, 4), (std::vector<uint8_t>{40, 30, 0, 0}));
    sample(2, 2);
    EXPECT_EQ(ring(), (std::array<uint32_t, 3>{0, 2, 0}));  // committed on the second call
    EXPECT_EQ(gTrackLastFrame.get(rdram()), 2);
    for (uint8_t interval : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "interval " << int{interval});
        call_guest(rdram(), ctx(), func_8027BE4C);
        sample(1, interval);
        sample(2, interval);
        EXPECT_EQ(ring(), (std::array<uint32_t, 3>{0, 3, 0}));
    }
}

TEST_F(GroundTracksTest, TwoSamplesWithTwoRibbonsDrawFourTriangles) {
    sample(1);
    sample(2);
    EXPECT_TRUE(test::same_list(rdram(), kList, draw(), kTrackSetUp + GfxRows{{0x06000000, kSubList}} + kTrackSync));
    EXPECT_TRUE(test::same_list(rdram(), block + 0x3C30, block + 0x3C30 + 6 * 8, batch(8, 0) + quad(0) + quad(4) + kEndList));
    // Wheel A's edges for samples 1 and 2, then wheel B's, with their alphas.
    EXPECT_EQ(vertex(0), (std::array<int16_t, 3>{126, 5, 190}));
    EXPECT_EQ(vertex(3), (std::array<int16_t, 3>{128, 5, 190}));
    EXPECT_EQ(vertex(4), (std::array<int16_t, 3>{101, 5, 190}));
    EXPECT_EQ(vertex(7), (std::array<int16_t, 3>{103, 5, 190}));
    EXPECT_EQ(vertex_alpha(3), 40u);
    EXPECT_EQ(vertex_alpha(4), 30u);
}

TEST_F(GroundTracksTest, OneSampleDrawsNoTriangleAndOneTrackDrawsWheelAOnly) {
    sample(1);
    draw();
    EXPECT_TRUE(test::same_list(rdram(), block + 0x3C30, block + 0x3C30 + 2 * 8, batch(4, 0) + kEndList));
    call_guest(rdram(), ctx(), func_8027BE4C);
    for (uint32_t f = 1; f <= 3; ++f) sample(f, 1, 1);
    draw();
    EXPECT_TRUE(test::same_list(rdram(), block + 0x3C30, block + 0x3C30 + 6 * 8, batch(6, 0) + quad(0) + quad(2) + kEndList));
    EXPECT_EQ(read_s16(rdram(), TrackSample::at(1) + TrackSample::kWheelBLeft), 101);  // B is still sampled
}

TEST_F(GroundTracksTest, TwelveSamplesGetTheCullingBoxAndFourBatches) {
    for (uint32_t f = 1; f <= 12; ++f) sample(f);
    EXPECT_TRUE(test::same_list(rdram(), kList, draw(), kTrackSetUp + GfxRows{{0x06000000, kSubList}} + kTrackSync));
    // 48 vertices in batches 0..15, 14..29, 28..43, 42..47; wheel A's last pair
    // (22, 23) is not joined to wheel B's first (24, 25): pair 8 of the second batch.
    const GfxRows expected = GfxRows{{0x04700080, kVertices + 16 * 48}, {0xBE000000, 0x140}} + batch(16, 0) + quad(0) +
                             quad(2) + quad(4) + quad(6) + quad(8) + quad(10) + quad(12) + batch(16, 14) + quad(0) +
                             quad(2) + quad(4) + quad(6) + quad(10) + quad(12) + batch(16, 28) + quad(0) + quad(2) +
                             quad(4) + quad(6) + quad(8) + quad(10) + quad(12) + batch(6, 42) + quad(0) + quad(2) +
                             kEndList;
    EXPECT_EQ(expected.size(), 2u + 4u + 2u * 22u + 1u);
    EXPECT_TRUE(test::same_list(rdram(), block + 0x3C30, block + 0x3C30 + 8 * static_cast<uint32_t>(expected.size()), expected));
    // The box: x from wheel B's right edge of sample 1 to wheel A's left edge of sample 12.
    EXPECT_EQ(vertex(48), (std::array<int16_t, 3>{93, 5, 190}));
    EXPECT_EQ(vertex(55), (std::array<int16_t, 3>{236, 5, 190}));
}

TEST_F(GroundTracksTest, ANoMarkZoneEndsTheStripAndANewOneBeginsAfterIt) {
    gCurrentLevel.set(rdram(), 3);
    // A triangle around x = 130, z = 200 (frame 3's position), from y 0 to 10.
    test::code_segment::seed_no_track_zones(rdram(), kZones, {{7, {}}, {3, {{125, 150, 135, 150, 130, 250, 0, 10}}}});
    for (uint32_t f = 1; f <= 5; ++f) sample(f);
    EXPECT_EQ(gTrackLastFrame.get(rdram()), 5);
    const uint32_t end = draw();
    EXPECT_TRUE(test::same_list(rdram(), kList, end,
                                kTrackSetUp + GfxRows{{0x06000000, kSubList}, {0x06000000, kSubList + 6 * 8}} + kTrackSync));
    EXPECT_EQ(vertex(8), (std::array<int16_t, 3>{156, 5, 190}));  // sample of frame 4: x = 140 + 12.5 + 4
}

TEST_F(GroundTracksTest, ZoneTestTakesTheLevelsFirstRowAndItsHeightBand) {
    test::CallRecorder calls;
    calls.on("func_802AC4C4", 8).real();
    test::code_segment::seed_no_track_zones(
        rdram(), kZones, {{3, {{0, 0, 100, 0, 0, 100, -5, 5}, {200, 0, 300, 0, 200, 100, 0, 50}}}, {3, {{0, 0, 0, 0, 0, 0, 0, 0}}}});
    struct Case {
        int32_t level, x, y, z;
        uint32_t inside;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {4, 10, 0, 10, 0, {}},
        {3, 10, 0, 10, 1, {"func_802AC4C4(0xA, 0xA, 0, 0, 0x64, 0, 0, 0x64)"}},
        {3, 10, 6, 10, 0, {"func_802AC4C4(0xA, 0xA, 0xC8, 0, 0x12C, 0, 0xC8, 0x64)"}},  // above the first zone's band
        {3, 210, 20, 10, 1, {"func_802AC4C4(0xD2, 0xA, 0xC8, 0, 0x12C, 0, 0xC8, 0x64)"}},
        {3, 90, 0, 90, 0,
         {"func_802AC4C4(0x5A, 0x5A, 0, 0, 0x64, 0, 0, 0x64)", "func_802AC4C4(0x5A, 0x5A, 0xC8, 0, 0x12C, 0, 0xC8, 0x64)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " point " << c.x << ", " << c.y << ", " << c.z);
        calls.clear();
        gCurrentLevel.set(rdram(), c.level);
        call_guest(rdram(), ctx(), func_8027BCF0, c.x, c.y, c.z);
        EXPECT_EQ(result_u32(ctx()), c.inside);
        EXPECT_TRUE(test::same_calls(calls.lines(), c.calls));
    }
}

TEST_F(GroundTracksTest, AgeingFadesTheOldestOnceSeventyOneSamplesAreHeld) {
    struct Case {
        uint8_t held;
        std::array<uint8_t, 4> before;  // alphas A, B of the oldest, then of the next
        std::array<uint8_t, 4> after;
        uint8_t read_after;
    };
    const Case cases[] = {
        {70, {3, 1, 2, 2}, {3, 1, 2, 2}, 10},
        {71, {3, 1, 2, 2}, {2, 0, 2, 2}, 10},
        {79, {1, 0, 1, 2}, {0, 0, 0, 1}, 10},
        {71, {0, 0, 1, 0}, {0, 0, 0, 0}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << int{c.held});
        gTrackRead.set(rdram(), 10);
        gTrackWrite.set(rdram(), static_cast<uint8_t>((10 + c.held) % 80));
        seed_bytes(TrackSample::at(10) + TrackSample::kAlphaA, {c.before[0], c.before[1]});
        seed_bytes(TrackSample::at(11) + TrackSample::kAlphaA, {c.before[2], c.before[3]});
        call_guest(rdram(), ctx(), func_8027D5AC);
        const std::vector<uint8_t> oldest = guest_bytes(TrackSample::at(10) + TrackSample::kAlphaA, 2);
        const std::vector<uint8_t> next = guest_bytes(TrackSample::at(11) + TrackSample::kAlphaA, 2);
        EXPECT_EQ((std::array<uint8_t, 4>{oldest[0], oldest[1], next[0], next[1]}), c.after);
        EXPECT_EQ(gTrackRead.get(rdram()), c.read_after);
    }
}

TEST_F(GroundTracksTest, TheFullestRingStaysInsideItsRooms) {
    // 79 committed samples in one strip: 316 vertices and the box, 338 sub-list commands.
    for (uint32_t f = 1; f <= 200; ++f) sample(f);
    EXPECT_EQ((gTrackWrite.get(rdram()) + 80 - gTrackRead.get(rdram())) % 80, 79u);
    gTrackRead.set(rdram(), static_cast<uint8_t>((gTrackWrite.get(rdram()) + 1) % 80));
    draw();
    const uint32_t last = block + 0x3C30 + 8 * 337;
    EXPECT_EQ(read_u32(rdram(), last), 0xB8000000u);
    EXPECT_LT(last + 8, block + FrameRecord::kMainDisplayList);
}

}  // namespace
}  // namespace qv
