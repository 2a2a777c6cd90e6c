// Vehicle type 15: its four puffs at two lifetimes, the marks, the turn rate
// off the ground and an enter that touches no channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ground_vehicle_fixture.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

class VehicleType15Test : public test::GroundVehicleTest {
protected:
    const test::GroundVehicleType& t_ = test::ground_vehicle_type(15);
};

TEST_F(VehicleType15Test, FourPuffsAtTwoLifetimesEverySecondFrameWhileSkidding) {
    std::vector<std::vector<uint32_t>> frames;
    calls_.on("func_802A6274").effect([&](uint8_t*, GuestCpuContext* ctx) {
        frames.back().push_back(ctx->u32(reg::t4) * 1000000 + ctx->u32(reg::t1));
    });
    write_u8(rdram(), t_.puff_countdown, 1);  // the first puff waits for the countdown
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    for (int frame = 0; frame < 5; ++frame) {
        frames.emplace_back();
        t_.control(rdram(), ctx());
    }
    const std::vector<uint32_t> four = {1170000, 2170000, 3120000, 4120000};
    EXPECT_EQ(frames, (std::vector<std::vector<uint32_t>>{{}, four, {}, four, {}}));
    frames.clear();
    used_slots_ = 15;
    for (int frame = 0; frame < 2; ++frame) {
        frames.emplace_back();
        t_.control(rdram(), ctx());
    }
    EXPECT_EQ(frames, (std::vector<std::vector<uint32_t>>{{}, {}}));
}

TEST_F(VehicleType15Test, WithAPointOffTheGroundTheTurnRateIsTheSpeedOverEleven) {
    for (float divisor : {5.0f, 0.5f, 1000.0f}) {
        write_f32(rdram(), t_.ground_divisor, divisor);
        set_contact_state(t_, 1, 1);
        set_speed(t_, 220);
        t_.turn_rate(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), 20) << divisor;
        set_contact_state(t_, 1, 0);
        t_.turn_rate(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), qv::round_w(220.0f / divisor)) << divisor;
    }
}

TEST_F(VehicleType15Test, EnterTouchesNoChannel) {
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    t_.enter(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(notes(), {"pitch(0)"}));
    EXPECT_EQ(read_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch), 0);
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{206});
    EXPECT_EQ(gCameraDistance.get(rdram()), 3000);
    EXPECT_EQ(gCameraHeightOffset.get(rdram()), 1000);
    // Nor does exit: the copy of its 256-byte buffers and the sounds.
    calls_.clear();
    t_.exit(rdram(), ctx());
    EXPECT_TRUE(notes().empty());
}

TEST_F(VehicleType15Test, MarksAndTheHeldSound) {
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    write_u32(rdram(), t_.motion + 28, 9);
    t_.control(rdram(), ctx());
    const uint32_t m400 = static_cast<uint32_t>(-400);
    EXPECT_EQ(lines_with("func_8027BE7C"),
              std::vector<std::string>{test::call_line("func_8027BE7C", {3, 9, 250, m400, m400, m400, 0, 0, 0, 3, 50, 50, 0})});
    calls_.clear();
    t_.driven(rdram(), ctx());
    EXPECT_EQ(notes().front(), "held(118)");
}

}  // namespace
}  // namespace qv
