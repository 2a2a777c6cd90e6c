// What the drive reads of the gameplay trace: every "guest_state" event in
// order, also one that follows another thread's unfinished print on its line.
#include "tests/support/driving_road.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string event(unsigned lo, int x, int z, unsigned destroyed, unsigned type) {
    return "{\"event\":\"guest_state\",\"vi\":15,\"level\":3,\"state_hi\":0,\"state_lo\":" + std::to_string(lo) +
           ",\"paused\":0,\"failed\":0,\"complete\":0,\"window\":-1,\"x\":" + std::to_string(x) +
           ",\"y\":0,\"z\":" + std::to_string(z) +
           ",\"money\":0,\"buildings_destroyed\":" + std::to_string(destroyed) +
           ",\"rdus_found\":0,\"camera_yaw\":135.000,\"vehicle_heading\":3584,\"vehicle_type\":" + std::to_string(type) +
           "}\n";
}

TEST(GameplaySamples, EveryGuestStateEventInOrderWithItsPositionVehicleAndCount) {
    const std::string err = event(0x2000, 16384, 16384, 0, 0) + "{\"event\":\"kiln_metrics\",\"vi\":20}\n" +
                            "guest: guest: " + event(4, -12288, 20480, 0, 1) + event(4, 7104, 25664, 1, 1);
    const std::vector<qv::test::GameplaySample> samples = qv::test::gameplay_samples(err);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].state_lo, 0x2000u);
    EXPECT_EQ(samples[0].vehicle_type, 0u);
    EXPECT_EQ(samples[1].state_lo, 4u);
    EXPECT_EQ(samples[1].x, -12288);
    EXPECT_EQ(samples[1].z, 20480);
    EXPECT_EQ(samples[1].vehicle_type, 1u);
    EXPECT_EQ(samples[1].buildings_destroyed, 0u);
    EXPECT_EQ(samples[2].x, 7104);
    EXPECT_EQ(samples[2].buildings_destroyed, 1u);
    EXPECT_EQ(samples[2].level, 3);
    EXPECT_EQ(samples[2].vehicle_heading, 3584u);
    EXPECT_EQ(samples[2].window, -1);
}

// The level's end as the trace shows it: the level, failed or complete, the
// window shown and the money.
TEST(GameplaySamples, TheLevelItsEndFlagsTheWindowShownAndTheMoney) {
    const std::string err =
        "{\"event\":\"guest_state\",\"vi\":900,\"level\":2,\"state_hi\":0,\"state_lo\":67108864,\"paused\":0,"
        "\"failed\":1,\"complete\":0,\"window\":14,\"x\":-5,\"y\":7,\"z\":9,\"money\":250,"
        "\"buildings_destroyed\":2,\"rdus_found\":0,\"camera_yaw\":135.000,\"vehicle_heading\":17,"
        "\"vehicle_type\":1}\n";
    const std::vector<qv::test::GameplaySample> samples = qv::test::gameplay_samples(err);
    ASSERT_EQ(samples.size(), 1u);
    const qv::test::GameplaySample& s = samples[0];
    EXPECT_EQ(s.vi, 900u);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.state_lo, 0x4000000u);
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(s.complete, 0u);
    EXPECT_EQ(s.window, 14);
    EXPECT_EQ(s.money, 250u);
    EXPECT_EQ(s.buildings_destroyed, 2u);
    EXPECT_EQ(s.vehicle_heading, 17u);
    EXPECT_EQ(s.y, 7);
}

// An event cut short on its line by another print takes no field of the next one.
TEST(GameplaySamples, AnEventCutShortOnItsLineIsLeftOut) {
    std::string cut = event(4, 1, 2, 0, 1);
    cut.resize(cut.find("\"vehicle_type\""));
    const std::vector<qv::test::GameplaySample> samples =
        qv::test::gameplay_samples(cut + "\n" + event(4, 5, 6, 1, 0));
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].x, 5);
    EXPECT_EQ(samples[0].buildings_destroyed, 1u);
}

}  // namespace
