// The first driven level, through the game's own frame step: the driver walks
// to a vehicle of type 1, boards it by touching it, drives it into a wall,
// brakes it to a stop with Z and gets out, with every routine on the driving
// path the real one (tests/support/driven_level.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/driven_level.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::FrameState;
using qv::test::PadInput;

constexpr uint16_t kButtonA = 0x8000, kButtonZ = 0x2000;
constexpr int kFrames = 60;
constexpr int kWalkFrames = 10;  // then A until frame kBrakeFrame, then Z
constexpr int kBrakeFrame = 20;
constexpr uint8_t kOnFoot = 0, kType1 = 1;

// On one line along +z, both facing +z: the driver at z 7232, the vehicle
// 960 ahead at 8192, and the wall (facing -z, back toward them) at 9600, all
// in the grid's column 1 (x 12288); the wall stands in cell 5 (column 1, row
// 1). The vehicle stands on a floor 8 units above the terrain that reaches
// the wall, so that its record stays active and the parked pass updates it.
constexpr int16_t kX = 384, kDriverZ = 226, kVehicleZ = 256;  // units of 32
constexpr int32_t kWallZ = 9600;
constexpr uint32_t kWallCell = 5;
constexpr int32_t kFloorHeight = 8;
constexpr uint16_t kNoContactA = 0, kNoContactB = 4095;

// Walk: the stick up walks straight ahead (the camera's yaw is 0). Aboard:
// A drives forward, then Z brakes and, once the vehicle stands, gets out.
PadInput script(int frame) {
    PadInput pad;
    if (frame < kWalkFrames) {
        pad.stick_y = 70;
    } else if (frame < kBrakeFrame) {
        pad.buttons = kButtonA;
    } else {
        pad.buttons = kButtonZ;
    }
    return pad;
}

bool contact(const FrameState& f) { return f.range_a != kNoContactA || f.range_b != kNoContactB; }
int32_t z_of(const FrameState& f, uint8_t type) { return f.positions.at(type)[2]; }

// The first frame from `from` on that `test` accepts, -1 when none does.
template <class Test>
int first_frame(const std::vector<FrameState>& frames, int from, Test test) {
    for (int frame = from; frame < static_cast<int>(frames.size()); ++frame) {
        if (test(frames[frame])) return frame;
    }
    return -1;
}

class DrivenLevel : public qv::test::DrivenLevelTest {
protected:
    // Leaving type 1 here puts the driver behind it (-z), away from the wall.
    DrivenLevel() { set_get_out_rule(kType1, 1); }

    std::vector<FrameState> play(bool wall, int16_t vehicle_x = kX) {
        if (wall) add_wall(kWallCell, qv::test::wall_z(kWallZ, 8192, 16384, 2000));
        add_floor(32 * vehicle_x - 1024, 7680, 32 * vehicle_x + 1024, 11264, kFloorHeight);
        start_level({{kOnFoot, kX, 0, kDriverZ, 0}, {kType1, vehicle_x, 0, kVehicleZ, 0}});
        std::vector<FrameState> frames;
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(frame);
            frames.push_back(run_frame(script(frame)));
        }
        return frames;
    }

    // The driven type frame by frame, each run of equal types once.
    static std::vector<uint8_t> driven_types(const std::vector<FrameState>& frames) {
        std::vector<uint8_t> types;
        for (const FrameState& f : frames) {
            if (types.empty() || types.back() != f.vehicle_type) types.push_back(f.vehicle_type);
        }
        return types;
    }

    // gPlayerPos is the position of whatever is driven, every frame.
    static void expect_player_follows_the_driven(const std::vector<FrameState>& frames) {
        for (size_t frame = 0; frame < frames.size(); ++frame) {
            EXPECT_EQ(frames[frame].player, frames[frame].positions.at(frames[frame].vehicle_type)) << frame;
        }
    }

    int count_sound(int id) const {
        const std::vector<int> played = sounds_played();
        return static_cast<int>(std::count(played.begin(), played.end(), id));
    }

    // The frames that recorded the line.
    static std::vector<int> frames_with(const std::vector<FrameState>& frames, const std::string& line) {
        std::vector<int> found;
        for (size_t frame = 0; frame < frames.size(); ++frame) {
            const std::vector<std::string>& calls = frames[frame].calls;
            if (std::count(calls.begin(), calls.end(), line) != 0) found.push_back(static_cast<int>(frame));
        }
        return found;
    }

    void expect_no_events() const {
        std::string lines;
        for (const std::string& line : events()) lines += line + "\n";
        EXPECT_TRUE(events().empty()) << lines;
    }
};

TEST_F(DrivenLevel, WalkBoardDriveIntoTheWallStopAndLeave) {
    const std::vector<FrameState> frames = play(true);
    EXPECT_EQ(driven_types(frames), (std::vector<uint8_t>{kOnFoot, kType1, kOnFoot}));
    expect_player_follows_the_driven(frames);

    // The driver walks up to the vehicle; touching it asks to board, and the
    // next frame's boarding step boards.
    const int boarded = first_frame(frames, 0, [](const FrameState& f) { return f.vehicle_type == kType1; });
    ASSERT_GT(boarded, 1);
    EXPECT_LE(boarded, kWalkFrames);
    for (int frame = 1; frame < boarded; ++frame)
        EXPECT_GT(z_of(frames[frame], kOnFoot), z_of(frames[frame - 1], kOnFoot));
    EXPECT_EQ(frames[boarded - 1].board_request, kType1);
    EXPECT_EQ(frames[boarded - 2].board_request, 0);

    // The vehicle drives toward the wall until its box reaches it: on that
    // frame the free directions are the half-turn facing away from the wall.
    const int wall =
        first_frame(frames, boarded, [](const FrameState& f) { return f.vehicle_type == kType1 && contact(f); });
    ASSERT_GT(wall, boarded);
    EXPECT_EQ(frames[wall].range_a, 1024);
    EXPECT_EQ(frames[wall].range_b, 3072);
    EXPECT_LT(z_of(frames[wall - 1], kType1) + kType1BoxRadius, kWallZ);
    EXPECT_GE(z_of(frames[wall], kType1) + kType1BoxRadius, kWallZ);
    for (int frame = boarded + 1; frame <= wall; ++frame) {
        EXPECT_GT(z_of(frames[frame], kType1), z_of(frames[frame - 1], kType1)) << frame;
    }
    for (const FrameState& f : frames) EXPECT_LT(z_of(f, kType1), kWallZ);

    // Z brakes it to a stop; the frame after it stands the driver gets out
    // behind it and walks out 100 units a frame to the get-out distance.
    const int left = first_frame(frames, wall, [](const FrameState& f) { return f.vehicle_type == kOnFoot; });
    ASSERT_GT(left, kBrakeFrame);
    EXPECT_EQ(frames[left - 1].player_speed, 0);
    for (int frame = kBrakeFrame; frame < left - 1; ++frame) EXPECT_NE(frames[frame].player_speed, 0) << frame;
    const std::array<int32_t, 3> parked = frames[left].positions.at(kType1);
    EXPECT_EQ(parked, frames[left - 1].positions.at(kType1));
    const int walk_out = qv::test::kGetOutDistance / 100;
    for (int frame = left; frame < kFrames; ++frame) {
        const std::array<int32_t, 3> driver = frames[frame].positions.at(kOnFoot);
        const int32_t step = std::min(frame - left + 1, walk_out) * 100;
        EXPECT_EQ(driver[0], parked[0]) << frame;
        EXPECT_EQ(driver[2], parked[2] - step) << frame;
        EXPECT_EQ(frames[frame].positions.at(kType1), parked) << frame;
    }

    // The parked pass updated the vehicle on its floor whenever it was not
    // driven, once a frame; boarding and leaving put the control-mode marker
    // 64 (mode 0) into the input recording.
    std::vector<int> parked_frames;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame < boarded || frame >= left) parked_frames.push_back(frame);
    }
    EXPECT_EQ(frames_with(frames, "func_802B02A0()"), parked_frames);
    EXPECT_EQ(frames[0].positions.at(kType1)[1], kFloorHeight);
    EXPECT_EQ(frames_with(frames, "func_8025BBE8(0x40, 0, 0)"), (std::vector<int>{boarded, left}));

    // The slot remembers the type boarded, and the driver is on foot again.
    EXPECT_EQ(qv::read_u32(rdram(), SaveSlotRecord::current(rdram()) + SaveSlotRecord::kVehiclesBoarded), 1u << kType1);
    EXPECT_EQ(gDriverAboard.get(rdram()), 0u);

    // The engine ran from boarding to leaving; nothing was refused.
    EXPECT_EQ(count_sound(54), 1);
    EXPECT_EQ(count_sound(43), 0);
    EXPECT_EQ(sounds_->events().back().rfind("stop(", 0), 0u);
    expect_no_events();
}

TEST_F(DrivenLevel, WithoutTheWallTheVehicleDrivesOnWithoutAContact) {
    const std::vector<FrameState> frames = play(false);
    EXPECT_EQ(driven_types(frames), (std::vector<uint8_t>{kOnFoot, kType1, kOnFoot}));
    expect_player_follows_the_driven(frames);
    int32_t furthest = 0;
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        if (frames[frame].vehicle_type == kType1) {
            EXPECT_FALSE(contact(frames[frame])) << frame;
        }
        furthest = std::max(furthest, z_of(frames[frame], kType1));
    }
    EXPECT_GT(furthest, kWallZ - kType1BoxRadius / 2);  // its box well into where the wall stood
    EXPECT_EQ(count_sound(43), 0);
    expect_no_events();
}

TEST_F(DrivenLevel, AVehicleOutOfReachIsNeverBoarded) {
    const std::vector<FrameState> frames = play(true, kX + 60);  // 1920 units to the driver's side
    EXPECT_EQ(driven_types(frames), (std::vector<uint8_t>{kOnFoot}));
    expect_player_follows_the_driven(frames);
    for (size_t frame = 0; frame < frames.size(); ++frame) EXPECT_EQ(frames[frame].board_request, 0) << frame;
    EXPECT_GT(z_of(frames.back(), kOnFoot), 32 * kDriverZ);  // it walked
    EXPECT_EQ(frames.back().positions.at(kType1), frames.front().positions.at(kType1));
    EXPECT_TRUE(sounds_played().empty());  // no engine, and Z on foot asks nothing to refuse
    EXPECT_TRUE(frames_with(frames, "func_8025BBE8(0x40, 0, 0)").empty());
    expect_no_events();
}

}  // namespace
