// What the level end's road reads: the way to steer from a gameplay sample
// towards a point, the rank a picture of the rank panel shows, and how much
// of the view changed between two pictures.
#include "tests/support/level_end_road.h"

#include <gtest/gtest.h>

#include "tests/support/synthetic_level_end.h"

namespace {

using qv::test::GameplaySample;

GameplaySample at(int32_t x, int32_t z, unsigned heading) {
    GameplaySample s;
    s.x = x;
    s.z = z;
    s.vehicle_heading = heading;
    return s;
}

// A heading of 0 faces +z and 1024 faces +x; a point at a larger heading
// (the shorter way) takes the stick left, one at a smaller heading right,
// one within the dead band straight ahead.
TEST(SteerTowards, TurnsTheShorterWayAndHoldsWithinTheDeadBand) {
    struct Case {
        GameplaySample from;
        int32_t x, z;
        int want;
    };
    const Case cases[] = {
        {at(0, 0, 0), 0, 1000, 0},          // straight ahead
        {at(0, 0, 0), 1000, 0, -1},         // +x lies at 1024
        {at(0, 0, 0), -1000, 0, 1},         // -x at 3072: the shorter way is down through 0
        {at(0, 0, 1024), 1000, 30, 0},      // within 60 of the heading
        {at(0, 0, 4090), 0, 1000, 0},       // across the wrap
        {at(0, 0, 3584), 1000, 1000, -1},   // 512 wanted from 3584: 1024 up through the wrap
        {at(16384, 16384, 3584), 25600, 7168, 1},  // straight behind: a half turn either way
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv::test::steer_towards(c.from, c.x, c.z), c.want)
            << c.from.x << "," << c.from.z << " heading " << c.from.vehicle_heading << " to " << c.x << "," << c.z;
    }
}

// The rank whose colour covers most of the picture, when enough of it does.
TEST(RankShown, TheRankOfTheLargestColourOverTheLeast) {
    qv::test::WindowImage picture;
    picture.width = 100;
    picture.height = 10;
    picture.pixels.assign(1000, 0xFF000000);
    EXPECT_FALSE(qv::test::rank_shown(picture).has_value());
    for (int i = 0; i < 30; ++i) picture.pixels[i] = 0xFF000000 | qv::test::kSyntheticRankRgb[3];
    for (int i = 30; i < 40; ++i) picture.pixels[i] = 0xFF000000 | qv::test::kSyntheticRankRgb[1];
    EXPECT_EQ(qv::test::rank_shown(picture), 3u);
    EXPECT_FALSE(qv::test::rank_shown(picture, 0.05).has_value());
}

// The colour dither moves shaded pixels by a step or two from frame to frame:
// that is no change. A square of the checkerboard turned from green to blue
// is, and pictures of different sizes are wholly different.
TEST(ChangedShare, CountsPixelsMovedBeyondTheDither) {
    qv::test::WindowImage before;
    before.width = 100;
    before.height = 10;
    before.pixels.assign(1000, 0xFF00FE00);
    qv::test::WindowImage after = before;
    for (size_t i = 0; i < after.pixels.size(); i += 2) after.pixels[i] = 0xFF01FC01;  // dithered
    EXPECT_EQ(qv::test::changed_share(before, after), 0.0);
    for (size_t i = 0; i < 50; ++i) after.pixels[i] = 0xFF0000FE;  // blue over green
    EXPECT_DOUBLE_EQ(qv::test::changed_share(before, after), 0.05);
    EXPECT_DOUBLE_EQ(qv::test::changed_share(before, after, 255), 0.0);
    after.pixels.resize(900);
    EXPECT_EQ(qv::test::changed_share(before, after), 1.0);
}

}  // namespace
