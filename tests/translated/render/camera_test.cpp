#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated/render/camera_fixture.h"

namespace qv {
namespace {

using qv::test::CameraTest;
using namespace qv::test::camera_constants;

// The player stands at the origin; the eye starts at 0 and its goal is
// whatever the state's rows make of that.
class CameraPhasesTest : public CameraTest {
protected:
    CameraPhasesTest() {
        gCameraHeight.set(rdram(), 3000);
        gCameraDistance.set(rdram(), 1000);
        gCameraHeightMin.set(rdram(), 3000);
        gCameraHeightMax.set(rdram(), 9000);
    }
    // The lead as the look goal of the follow view shows it: (x, look height, z) in world units.
    std::vector<float> lead_seen() { return look_goal_world(); }
};

TEST_F(CameraPhasesTest, TheCameraCutsWhileTheModeIsInItsFirstTwoFrames) {
    struct Case {
        uint32_t mode_frames;
        bool cut;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{50, false}}) {
        SCOPED_TRACE(c.mode_frames);
        set_state(0, 0x10);
        gCameraFixedMode.set(rdram(), 1);
        set_xyz(gCameraFixedEye, 0x100000, 0x200000, 0x300000);
        set_xyz(gCameraEye, 0, 0, 0);
        gCameraCut.set(rdram(), 0);
        gModeFrames.set(rdram(), c.mode_frames);
        run_camera();
        const std::vector<int32_t> moved = {static_cast<int32_t>(0x100000 * 0.5f),
                                            static_cast<int32_t>(0x200000 * kEyeY),
                                            static_cast<int32_t>(0x300000 * 0.5f)};
        EXPECT_EQ(s32s(gCameraEye), c.cut ? std::vector<int32_t>({0x100000, 0x200000, 0x300000}) : moved);
        EXPECT_EQ(gCameraCut.get(rdram()), 0) << "the request lasts one run";
    }
}

// A window view that holds for one frame changes the view twice: the look
// lag is reset (and the settled flag cleared) in that frame and the next,
// and not in the one after.
TEST_F(CameraPhasesTest, AViewForOneFrameResetsTheLookLagInThatFrameAndTheNext) {
    set_state(0, 4);
    gByte_803649EC.set(rdram(), 1);
    gCameraModeSeen.set(rdram(), 0);  // the mode of vehicle type 0
    qv::write_s16(rdram(), WindowRecord::at(73) + WindowRecord::kCursor, 304);
    struct Frame {
        int16_t window;
        bool reset;
    };
    for (const Frame& f : {Frame{73, true}, Frame{-1, true}, Frame{-1, false}}) {
        SCOPED_TRACE(f.window);
        gWindowCurrentId.set(rdram(), f.window);
        gWindowState.set(rdram(), 2);
        gCameraLookSettled.set(rdram(), 1);
        set_xyz(gCameraLook, 1000.0f, 1000.0f, 1000.0f);  // far from any goal: a reset lag never settles at once
        run_camera();
        EXPECT_EQ(gCameraLookSettled.get(rdram()), f.reset ? 0 : 1);
    }
}

TEST_F(CameraPhasesTest, EyeFactorsFollowTheFirstMatchingRow) {
    struct Case {
        const char* name;
        uint32_t hi, lo;
        uint8_t failed, complete;
        int16_t window, window_state;
        uint32_t play_state;
        uint8_t vehicle_type;
        int32_t level;
        float factors[3];
    };
    const Case cases[] = {
        {"failed and ending", 0x1000, 0, 1, 0, -1, 1, 0, 0, 1, {kEyeFailed[0], kEyeFailed[1], kEyeFailed[2]}},
        {"window 75 open", 0x4000, 0, 0, 0, 75, 2, 0, 0, 1, {kEyeWindow[0], kEyeWindow[1], kEyeWindow[2]}},
        {"complete and ending", 0x1000, 0, 0, 1, -1, 1, 0, 0, 1, {kEyeWindow[0], kEyeWindow[1], kEyeWindow[2]}},
        {"state 8", 0, 8, 0, 0, -1, 1, 0, 0, 1, {kEyeWindow[0], kEyeWindow[1], kEyeWindow[2]}},
        {"title bits", 0x4000, 0x800, 0, 0, -1, 1, 0, 0, 1, {kEyeTitle[0], kEyeTitle[1], kEyeTitle[2]}},
        {"failed without ending", 0x4000, 0x1, 1, 0, -1, 1, 0, 0, 1, {kEyeTitle[0], kEyeTitle[1], kEyeTitle[2]}},
        {"type 9", 0x4000, 0, 0, 0, -1, 1, 0, 9, 1, {0.5f, kEyeYType9, 0.5f}},
        {"otherwise", 0x4000, 0, 0, 0, 73, 1, 0, 3, 1, {0.5f, kEyeY, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_state(c.hi, c.lo);
        gLevelFailed.set(rdram(), c.failed);
        gLevelComplete.set(rdram(), c.complete);
        gWindowCurrentId.set(rdram(), c.window);
        gWindowState.set(rdram(), c.window_state);
        gLevelKind.set(rdram(), c.play_state);
        gVehicleType.set(rdram(), c.vehicle_type);
        gCurrentLevel.set(rdram(), c.level);
        gCameraFixedMode.set(rdram(), 1);  // the follow rules then take the fixed eye as the goal
        set_xyz(gCameraFixedEye, 0x100000, 0x200000, 0x300000);
        set_xyz(gCameraEye, 0, 0, 0);
        run_camera();
        EXPECT_EQ(s32s(gCameraEye), (std::vector<int32_t>{static_cast<int32_t>(0x100000 * c.factors[0]),
                                                          static_cast<int32_t>(0x200000 * c.factors[1]),
                                                          static_cast<int32_t>(0x300000 * c.factors[2])}));
    }
}

// Sub-state 16 of the playing state takes its own factors, and level 59 in
// the playing state takes all of them as 1.0 (the eye jumps to its goal).
TEST_F(CameraPhasesTest, ThePlayingStateHasItsOwnEyeFactorsAndLevel59NoSmoothing) {
    const uint32_t beacons = 0x80600000;
    qv::write_u32(rdram(), 0x8036BED8, beacons);
    seed_halves(beacons, {100, 200, 300});
    set_state(0, 64);
    gLevelKind.set(rdram(), 16);
    run_camera();
    const std::vector<int32_t> goal = fixed(3200, 8400, 9600);
    EXPECT_EQ(s32s(gCameraEyeGoal), goal);
    EXPECT_EQ(s32s(gCameraEye), (std::vector<int32_t>{static_cast<int32_t>(goal[0] * kEyePlay[0]),
                                                      static_cast<int32_t>(goal[1] * kEyePlay[1]),
                                                      static_cast<int32_t>(goal[2] * kEyePlay[2])}));

    set_xyz(gCameraEye, 0, 0, 0);
    gCurrentLevel.set(rdram(), 59);
    set_xyz(gPlayerPos, 100, 200, 300);
    run_camera();
    EXPECT_EQ(s32s(gCameraEye), fixed(6500, 12600, -6100));
}

TEST_F(CameraPhasesTest, TheCameraModeComesFromTheStateOrTheVehicleType) {
    struct Case {
        uint32_t hi, lo;
        uint8_t focus;
        int16_t mode;
    };
    const Case cases[] = {
        {0, 1, 0, 254},     {0, 2048, 0, 254}, {0, 4096, 1, 253}, {0, 256, 0, 255}, {0, 512, 0, 255},
        {0, 1024, 1, 253}, {0, 64, 1, 7},     {0x1000, 1, 0, 7}, {0, 4, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hi) + "/" + std::to_string(c.lo));
        set_state(c.hi, c.lo);
        gFocusPointMode.set(rdram(), c.focus);
        gVehicleType.set(rdram(), 7);
        run_camera();
        EXPECT_EQ(gCameraMode.get(rdram()), c.mode);
    }
}

// Every row of the lead table, seen through one frame of the slow follow:
// the lead distance grows by the row's speed step, the lead angle turns by
// its angle step toward the heading, the row sets the look height and the
// speed clamps, and the lead offset is the row's scale times the distance.
TEST_F(CameraPhasesTest, EachCameraModeAppliesItsRowOfTheLeadTable) {
    struct Row {
        int16_t mode;
        float step_speed, step_angle;
        int32_t look_height;
        int16_t speed_max;
        int32_t scale;
        int16_t speed_min;
    };
    const Row rows[] = {
        {0, 0.25f, 15.0f, 0, 85, 20, -25},     {1, 0.75f, 30.0f, 0, 205, 11, -165},
        {2, 0.75f, 30.0f, 2000, 145, 11, -85}, {3, 3.0f, 30.0f, 0, 235, 7, -165},
        {4, 0.75f, 30.0f, 0, 235, 9, -165},    {5, 0.75f, 30.0f, 0, 205, 9, -105},
        {7, 0.75f, 30.0f, 0, 235, 11, -165},   {8, 3.0f, 30.0f, 0, 335, 7, -165},
        {9, 0.75f, 30.0f, 1000, 135, 11, -85}, {10, 0.75f, 30.0f, 0, 245, 9, -135},
        {11, 0.75f, 30.0f, 0, 235, 11, -165},  {13, 3.0f, 30.0f, 0, 325, 7, -165},
        {14, 3.0f, 30.0f, 0, 315, 7, -165},    {15, 3.0f, 30.0f, 0, 305, 7, -165},
        {16, 0.75f, 30.0f, 600, 145, 2, -85},  {17, 0.75f, 30.0f, 0, 235, 11, -165},
        {18, 0.75f, 30.0f, 0, 235, 11, -165},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        set_state(0, 4);
        gByte_803649EC.set(rdram(), 1);
        gVehicleType.set(rdram(), static_cast<uint8_t>(row.mode));
        gPlayerSpeed.set(rdram(), 1000);
        write_u8(rdram(), InputState::field(InputState::kButtonFlags + 7), 1);  // A held
        gLeadDistance.set(rdram(), 0.0f);
        gLeadAngle.set(rdram(), 0.0f);
        gPlayerHeading.set(rdram(), 1000);
        gCameraLookHeight.set(rdram(), -1);
        run_camera();
        EXPECT_EQ(gLeadDistance.get(rdram()), row.step_speed);
        EXPECT_EQ(gLeadAngle.get(rdram()), row.step_angle);
        EXPECT_EQ(gCameraLookHeight.get(rdram()), row.look_height);
        EXPECT_EQ(gLeadSpeedMax.get(rdram()), row.speed_max);
        EXPECT_EQ(gLeadSpeedMin.get(rdram()), row.speed_min);
        const float radius = static_cast<float>(row.scale) * row.step_speed;
        const double turn = static_cast<double>(static_cast<int16_t>(row.step_angle)) / 1024.0;
        const int32_t c = static_cast<int16_t>(qv::trunc_w(radius * game_cos(static_cast<float>(turn * kQuarterTurn))));
        const int32_t s = static_cast<int16_t>(qv::trunc_w(radius * game_sin(static_cast<float>(turn * kQuarterTurn))));
        EXPECT_EQ(lead_seen(), (std::vector<float>{static_cast<float>(s), static_cast<float>(row.look_height),
                                                   static_cast<float>(c)}));
    }
}

// The object modes: no lead speed (both clamps 0), mode 253 halves the speed
// and the heading, mode 254 takes both from level object A, mode 255 keeps
// the look height.
TEST_F(CameraPhasesTest, TheObjectModesClampTheSpeedAndSteerTheHeading) {
    struct Case {
        uint32_t lo;
        uint8_t focus;
        int16_t heading_after;
        int32_t look_height;
    };
    qv::write_s16(rdram(), 0x803EF32A, 2000);
    qv::write_s16(rdram(), 0x803EF328, 77);
    for (const Case& c : {Case{256, 1, 501, 0}, Case{1, 0, 2000, 0}, Case{256, 0, 1003, -1}}) {
        SCOPED_TRACE(c.lo * 10 + c.focus);
        set_state(0, c.lo);
        gFocusPointMode.set(rdram(), c.focus);
        gByte_803649EC.set(rdram(), 1);
        gPlayerHeading.set(rdram(), 1003);
        gPlayerSpeed.set(rdram(), 500);
        gLeadSpeedMax.set(rdram(), 100);
        gLeadSpeedMin.set(rdram(), -100);
        gCameraLookHeight.set(rdram(), -1);
        gLeadDistance.set(rdram(), 0.0f);
        run_camera();
        EXPECT_EQ(gPlayerHeading.get(rdram()), c.heading_after);
        EXPECT_EQ(gCameraLookHeight.get(rdram()), c.look_height);
        EXPECT_EQ(gLeadSpeedMax.get(rdram()), 0);
        EXPECT_EQ(gLeadSpeedMin.get(rdram()), 0);
        EXPECT_EQ(gLeadDistance.get(rdram()), 0.0f);
    }
}

// Mode 6 clamps the lead speed to [0, 0]: the distance shrinks ten steps a frame.
TEST_F(CameraPhasesTest, Mode6ShrinksTheLeadTenStepsAFrame) {
    set_state(0, 4);
    gByte_803649EC.set(rdram(), 1);
    gVehicleType.set(rdram(), 6);
    gPlayerSpeed.set(rdram(), 300);
    gLeadDistance.set(rdram(), 100.0f);
    for (float expected : {92.5f, 85.0f, 77.5f}) {
        run_camera();
        EXPECT_EQ(gLeadDistance.get(rdram()), expected);
    }
    gLeadDistance.set(rdram(), 3.0f);
    run_camera();
    EXPECT_EQ(gLeadDistance.get(rdram()), 0.0f) << "it stops at the clamped speed";
}

// In the playing state the lead scale is halved.
TEST_F(CameraPhasesTest, ThePlayingStateHalvesTheLeadScale) {
    for (uint32_t lo : {4u, 64u}) {
        SCOPED_TRACE(lo);
        set_state(0, lo);
        gLevelKind.set(rdram(), 4);
        gByte_803649EC.set(rdram(), 1);
        gVehicleType.set(rdram(), 0);  // scale 20
        gPlayerSpeed.set(rdram(), 50);
        gLeadDistance.set(rdram(), 10.0f);  // below the speed: no slow follow, no shrink
        gLeadAngle.set(rdram(), 0.0f);
        gPlayerHeading.set(rdram(), 0);
        run_camera();
        const float radius = (lo == 64 ? 10.0f : 20.0f) * 10.0f;
        EXPECT_EQ(lead_seen()[2], static_cast<float>(qv::trunc_w(radius * game_cos(0.0f))));
    }
}

// The lead angle's quadrant turns the offset; an angle of 1024 is in the
// second row (x = c, z = -s). Modes without a row (12, 19..252) and an angle
// outside [0, 4096) give no lead at all.
TEST_F(CameraPhasesTest, TheLeadAngleQuadrantAndTheModesWithoutARow) {
    struct Case {
        uint8_t vehicle_type;
        float angle;
        int16_t heading;
        bool lead;
        bool x_is_c;
    };
    for (const Case& c : {Case{0, 1024.0f, 1024, true, true}, Case{0, 0.0f, 0, true, false},
                          Case{12, 0.0f, 0, false, false}, Case{20, 0.0f, 0, false, false},
                          Case{0, 4096.0f, 4096, false, false}}) {
        SCOPED_TRACE(std::to_string(c.vehicle_type) + " at " + std::to_string(c.angle));
        set_state(0, 4);
        gByte_803649EC.set(rdram(), 1);
        gVehicleType.set(rdram(), c.vehicle_type);
        gPlayerSpeed.set(rdram(), 50);
        gLeadSpeedMax.set(rdram(), 100);
        gLeadSpeedMin.set(rdram(), -100);
        gLeadDistance.set(rdram(), 10.0f);
        gLeadAngle.set(rdram(), c.angle);
        gPlayerHeading.set(rdram(), c.heading);
        gCameraLookHeight.set(rdram(), 0);
        run_camera();
        const float c_value = static_cast<float>(qv::trunc_w(200.0f * game_cos(0.0f)));
        const std::vector<float> seen = lead_seen();
        if (!c.lead) {
            EXPECT_EQ(seen[0], 0.0f);
            EXPECT_EQ(seen[2], 0.0f);
        } else if (c.x_is_c) {
            EXPECT_EQ(seen[0], c_value);
            EXPECT_EQ(seen[2], 0.0f);
        } else {
            EXPECT_EQ(seen[0], 0.0f);
            EXPECT_EQ(seen[2], c_value);
        }
    }
}

// Not boarded, the lead is zero whatever the type and the look height comes
// from the on-foot preset.
TEST_F(CameraPhasesTest, OnFootTheLeadIsZeroAndThePresetGivesTheLookHeight) {
    set_state(0, 4);
    gVehicleType.set(rdram(), 3);
    gPlayerSpeed.set(rdram(), 200);
    gLeadDistance.set(rdram(), 10.0f);
    gLeadAngle.set(rdram(), 0.0f);
    run_camera();
    EXPECT_EQ(lead_seen(), (std::vector<float>{0.0f, static_cast<float>(kPresetLookHeight), 0.0f}));
    EXPECT_EQ(calls.on("func_802A56C4").calls(), 1);
}

}  // namespace
}  // namespace qv
