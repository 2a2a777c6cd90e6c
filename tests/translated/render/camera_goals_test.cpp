#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated/render/camera_fixture.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

using qv::test::CameraTest;

// The player, the tracked object and the focus point stand apart; the lead
// is zero (nothing boarded) unless a test boards; the focus yaw is 0, so a
// snapped orbit has sine 0 and cosine 1.
class CameraGoalsTest : public CameraTest {
protected:
    static constexpr uint32_t kViewBox = 0x80610000;
    static constexpr uint32_t kBeacons = 0x80600000;

    CameraGoalsTest() {
        set_xyz(gPlayerPos, 1000, 2000, 3000);
        set_xyz(gRouteObjectPos, 10000, 20000, 30000);
        set_xyz(qv::GuestVar<int32_t>{0x803FCD48}, 100000, 200000, 300000);  // focus point
        qv::write_s32(rdram(), 0x803EF2EC, 40000);                          // level view point x
        qv::write_s32(rdram(), 0x803EF2F4, 60000);                          // and z
        qv::write_s32(rdram(), 0x803EF314, 5000);                           // its look height
        gMapScroll.set(rdram(), 700);
        gCameraDistance.set(rdram(), 1000);
        gCameraHeight.set(rdram(), 4000);
        gCameraHeightMin.set(rdram(), 3500);
        gCameraCollideEnabled.set(rdram(), 1);
        gCameraYaw.set(rdram(), 150.0f);  // the probe runs and finds nothing: the height stays
        qv::write_s8(rdram(), InputState::field(InputState::kProcessedY), -3);
        qv::write_u32(rdram(), 0x8036BED8, kBeacons);
        qv::write_s16(rdram(), 0x8036BBB0 + 2 * 2, 1);  // after two RDUs found, beacon 1
        qv::write_u16(rdram(), Tally::kCurrent + Tally::kRdusFound, 2);
        seed_halves(kBeacons + 136, {400, 500, 600});
        gModeFrames.set(rdram(), 0);
    }
};

TEST_F(CameraGoalsTest, EyeAndLookGoalsByStateAndSubState) {
    struct Case {
        const char* name;
        uint32_t lo;
        uint32_t play_state;
        uint8_t focus, tracked, failed;
        int32_t level;
        int32_t eye[3];
        float look[3];  // world units
    };
    // Orbits snapped to yaw 0 have sine 0 and the game's cosine of 0 (c): the focus orbit puts the
    // eye at (focus.x, focus.y + 3500, focus.z - 8000 c), behind and in front of the player at
    // z -/+ 2 x distance x c.
    const float c = game_cos(0.0f);
    const int32_t orbit_z = qv::trunc_w(300000.0f - 8000.0f * c);
    const int32_t behind_z = qv::trunc_w(3000.0f - 2000.0f * c);
    const int32_t front_z = qv::trunc_w(3000.0f + 2000.0f * c);
    const Case cases[] = {
        {"1", 1, 0, 0, 0, 0, 1, {500, 8000, 3500}, {40000, 5000, 60000}},
        {"2048 focus", 2048, 0, 1, 0, 0, 1, {100000, 203500, orbit_z}, {100000, 202000, 300000}},
        {"4096", 4096, 0, 0, 0, 0, 1, {-3000, 7000, 7000}, {40000, 5000, 60000}},
        {"256", 256, 0, 0, 0, 0, 1, {14000, 45000, 37700}, {10000, 20000, 41700}},
        {"256 focus", 256, 0, 1, 0, 0, 1, {100000, 203500, orbit_z}, {100000, 202000, 300000}},
        {"512 focus", 512, 0, 1, 0, 1, 1, {94000, 203400, 306000}, {100000, 202000, 300000}},
        {"512 failed", 512, 0, 0, 0, 1, 1, {26000, 35000, 27000}, {10000, 20000, 30000}},
        {"512", 512, 0, 0, 0, 0, 1, {14000, 22400, 26000}, {10000, 20000, 30000}},
        {"512 on level 0", 512, 0, 0, 0, 0, 0, {14000, 25400, 26000}, {10000, 20000, 30000}},
        {"1024 focus", 1024, 0, 1, 0, 0, 1, {106000, 203400, 294000}, {100000, 202000, 300000}},
        {"1024 failed", 1024, 0, 0, 0, 1, 1, {-6000, 35000, 33000}, {10000, 20000, 30000}},
        {"1024", 1024, 0, 0, 0, 0, 1, {6000, 22400, 34000}, {10000, 20000, 30000}},
        // The playing state: behind and in front of the player (orbit toward heading 0), the tracked
        // object, the focus orbit, the next beacon; the look follows the player unless focused.
        {"64 sub 4", 64, 4, 0, 0, 0, 1, {1000, 5500, behind_z}, {1000, 2500, 3000}},
        {"64 sub 8", 64, 8, 0, 0, 0, 1, {1000, 5500, behind_z}, {1000, 2500, 3000}},
        {"64 sub 2", 64, 2, 0, 0, 0, 1, {1000, 5350, front_z}, {1000, 2500, 3000}},
        {"64 sub 32", 64, 32, 0, 0, 0, 1, {1000, 5350, front_z}, {1000, 2500, 3000}},
        {"64 sub 1 tracked", 64, 1, 0, 1, 0, 1, {10000, 22000, 30000}, {1000, 2500, 3000}},
        {"64 sub 128 focus", 64, 128, 1, 0, 0, 1, {100000, 203500, orbit_z}, {100000, 202000, 300000}},
        {"64 sub 128 neither", 64, 128, 0, 0, 0, 1, {1000, 5500, behind_z}, {1000, 2500, 3000}},
        {"64 sub 16", 64, 16, 0, 0, 0, 1, {12800, 18000, 19200}, {1000, 2500, 3000}},
        {"64 sub 64", 64, 64, 0, 0, 0, 1, {12800, 18000, 19200}, {1000, 2500, 3000}},
        // The follow view at yaw 150: circle offset of 1000 at 150 degrees.
        {"follow", 0x10, 0, 0, 0, 0, 1, {1707, 6000, 1776}, {1000, 2500, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_state(0, c.lo);
        gLevelKind.set(rdram(), c.play_state);
        gFocusPointMode.set(rdram(), c.focus);
        gTrackedObjectMode.set(rdram(), c.tracked);
        gLevelFailed.set(rdram(), c.failed);
        gCurrentLevel.set(rdram(), c.level);
        gCameraOrbitYaw.set(rdram(), 0);
        run_camera();
        EXPECT_EQ(s32s(gCameraEyeGoal), fixed(c.eye[0], c.eye[1], c.eye[2]));
        EXPECT_EQ(look_goal_world(), (std::vector<float>{c.look[0], c.look[1], c.look[2]}));
    }
}

// The follow view's eye: the circle offset of func_80255034, and the yaws of
// the raised band lift the eye to 14600 above the player.
TEST_F(CameraGoalsTest, TheFollowEyeTakesTheCircleOffsetAndTheRaisedBand) {
    set_state(0, 0x10);
    gCameraCollideEnabled.set(rdram(), 0);
    gCameraHeight.set(rdram(), 3500);  // where the disabled collision keeps it
    for (float yaw : {0.0f, 90.0f, 100.0f, 150.0f}) {
        for (uint8_t raise : {0, 1}) {
            SCOPED_TRACE(std::to_string(yaw) + (raise ? " raised" : ""));
            gCameraYaw.set(rdram(), yaw);
            gByte_80364411.set(rdram(), raise);
            run_camera();
            call_guest(rdram(), ctx(), func_80255034, 1000, yaw, 0x80620000u, 0x80620004u);
            const int32_t ox = read_s32(rdram(), 0x80620000), oz = read_s32(rdram(), 0x80620004);
            const bool raised = raise != 0 && yaw >= 44.0f && yaw <= 136.0f;
            EXPECT_EQ(s32s(gCameraEyeGoal), fixed(1000 + ox, 2000 + (raised ? 14600 : 3500), 3000 + oz));
        }
    }
}

TEST_F(CameraGoalsTest, FixedEyeObjectiveViewsAndWindowViews) {
    const int32_t offset_2500 = 3535;  // the circle offset of 2500 at yaw 0: (0, 3535)
    set_state(0, 0x10);
    gCameraYaw.set(rdram(), 0.0f);
    gCameraCollideEnabled.set(rdram(), 0);
    set_xyz(gObjectiveViewOffset, 11, 22, 33);
    set_xyz(qv::GuestVar<int32_t>{0x803F7670}, 7000, 8000, 9000);  // nearest target
    seed_halves(gModel56Position.address, {70, 80, 90});
    seed_halves(kViewBox, {10, 20, 30});
    seed_halves(kViewBox + 0x12, {21, 40, 60});
    struct Case {
        const char* name;
        uint8_t fixed_mode, focus, tracked, objective;
        int16_t window;
        int16_t record_half;
        uint32_t box;
        int32_t eye[3];
        float look[3];  // world units
    };
    const Case cases[] = {
        {"fixed", 1, 0, 0, 0, -1, 0, 0, {5, 6, 7}, {1000, 2500, 3000}},
        {"objective focus", 0, 1, 0, 1, -1, 0, 0, {100011, 200022, 300033}, {100000, 206000, 300000}},
        {"objective tracked", 0, 0, 1, 1, -1, 0, 0, {10011, 20022, 30033}, {10000, 20000, 30000}},
        {"window 75", 0, 0, 0, 0, 75, 333, 0, {2240, 7560, 2880 + offset_2500}, {70 * 32, 80 * 32, 90 * 32}},
        {"window 73", 0, 0, 0, 0, 73, 304, 0, {7000, 13000, 9000 + offset_2500}, {7000, 8000, 9000}},
        {"window 77", 0, 0, 0, 0, 77, 1, kViewBox, {15 * 32, 30 * 32 + 5000, 45 * 32 + offset_2500},
         {15.5f * 32, 30 * 32, 45 * 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCameraFixedMode.set(rdram(), c.fixed_mode);
        set_xyz(gCameraFixedEye, 5 << 11, 6 << 11, 7 << 11);
        gFocusPointMode.set(rdram(), c.focus);
        gTrackedObjectMode.set(rdram(), c.tracked);
        gObjectiveView.set(rdram(), c.objective);
        gWindowCurrentId.set(rdram(), c.window);
        gWindowState.set(rdram(), 2);
        qv::write_s16(rdram(), WindowRecord::at(75) + WindowRecord::kCursor, c.window == 75 ? c.record_half : 0);
        qv::write_s16(rdram(), WindowRecord::at(73) + WindowRecord::kCursor, c.window == 73 ? c.record_half : 0);
        qv::write_u32(rdram(), 0x8036C794, c.box);
        run_camera();
        EXPECT_EQ(s32s(gCameraEyeGoal), fixed(c.eye[0], c.eye[1], c.eye[2]));
        EXPECT_EQ(look_goal_world(), (std::vector<float>{c.look[0], c.look[1], c.look[2]}));
    }
}

// Goals that a row leaves alone stay: a sub-state of the playing state
// outside the table, and the window-77 view without a view box.
TEST_F(CameraGoalsTest, RowsWithoutAGoalKeepLastFramesGoal) {
    struct Case {
        uint32_t lo;
        uint32_t play_state;
        int16_t window;
        bool look_kept;
    };
    for (const Case& c : {Case{64, 3, -1, false}, Case{64, 17, -1, false}, Case{64, 0, -1, false},
                          Case{64, 200, -1, false}, Case{0x10, 0, 77, true}}) {
        SCOPED_TRACE(std::to_string(c.play_state) + " window " + std::to_string(c.window));
        set_state(0, c.lo);
        gLevelKind.set(rdram(), c.play_state);
        gWindowCurrentId.set(rdram(), c.window);
        gWindowState.set(rdram(), 2);
        set_xyz(gCameraEyeGoal, 123, 456, 789);
        set_xyz(gCameraLookGoal, 1.5f, 2.5f, 3.5f);
        run_camera();
        EXPECT_EQ(s32s(gCameraEyeGoal), (std::vector<int32_t>{123, 456, 789}));
        if (c.look_kept) {
            EXPECT_EQ(f32s(gCameraLookGoal), (std::vector<float>{1.5f, 2.5f, 3.5f}));
        }
    }
}

// With a lead: the failed state 1024 is the one row that subtracts the
// lead's z, and the window-88 view clears the lead for both goals.
TEST_F(CameraGoalsTest, TheLeadInState1024FailedAndInTheWindow88View) {
    gByte_803649EC.set(rdram(), 1);
    gVehicleType.set(rdram(), 0);
    gPlayerSpeed.set(rdram(), 50);
    gLeadDistance.set(rdram(), 10.0f);
    gLeadAngle.set(rdram(), 0.0f);
    gModeFrames.set(rdram(), 10);

    set_state(0, 1024);
    gLevelFailed.set(rdram(), 1);
    run_camera();
    const int32_t lead_z = static_cast<int32_t>(look_goal_world()[2]) - 30000;
    ASSERT_GT(lead_z, 0);
    EXPECT_EQ(s32s(gCameraEyeGoal), fixed(-6000, 35000, 30000 - lead_z + 3000));

    gLevelFailed.set(rdram(), 0);
    set_state(0, 0x10);
    gWindowCurrentId.set(rdram(), 88);
    gWindowState.set(rdram(), 2);
    gCameraYaw.set(rdram(), 0.0f);
    gCameraCollideEnabled.set(rdram(), 0);
    run_camera();
    EXPECT_EQ(gCameraViewWin88.get(rdram()), 1);
    // Heading 0 at yaw 0: the circle offset of half the distance at 180 degrees, (0, -707).
    EXPECT_EQ(s32s(gCameraEyeGoal), fixed(1000, 2000 + 3 * 4000 / 5, 3000 - 707));
    EXPECT_EQ(look_goal_world(), (std::vector<float>{1000, 2000, 3000}));
}

// The orbit yaw snaps to its target in the first two frames of a mode
// (states 1 and 2048, sub-states 1 and 128) or on a cut (state 256 and the
// late focus orbit, which always cuts); otherwise it moves a tenth of the way.
TEST_F(CameraGoalsTest, TheFocusOrbitSnapsOnlyByItsRule) {
    qv::write_s16(rdram(), 0x803FCD68, 1024);  // a quarter turn: target 16384
    gFocusPointMode.set(rdram(), 1);
    struct Case {
        const char* name;
        uint32_t lo;
        uint32_t play_state;
        uint8_t focus_orbit;
        uint32_t mode_frames;
        int16_t orbit;
    };
    const Case cases[] = {
        {"1, first frames", 1, 0, 0, 1, 16384},    {"1, later", 1, 0, 0, 5, 1638},
        {"2048, later", 2048, 0, 0, 5, 1638},      {"256 cuts", 256, 0, 0, 5, 16384},
        {"64/1, first frames", 64, 1, 0, 0, 16384}, {"64/128, later", 64, 128, 0, 5, 1638},
        {"late orbit cuts", 0x10, 0, 1, 5, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_state(0, c.lo);
        gLevelKind.set(rdram(), c.play_state);
        gCameraFocusOrbit.set(rdram(), c.focus_orbit);
        gModeFrames.set(rdram(), c.mode_frames);
        gCameraOrbitYaw.set(rdram(), 0);
        run_camera();
        EXPECT_EQ(gCameraOrbitYaw.get(rdram()), c.orbit);
    }
}

TEST_F(CameraGoalsTest, TheCircleOffset) {
    struct Case {
        int32_t distance;
        float yaw;
        int32_t x, z;
    };
    // A distance of 70 never leaves |z| above 100 (70 x 1.41421 = 98.99): z is 0, x has no dead zone.
    const Case cases[] = {
        {70, 0.0f, 0, 0},      {70, 30.0f, 49, 0},     {70, 90.0f, 98, 0},       {70, 200.0f, -33, 0},
        {1000, 0.0f, 0, 1414}, {1000, 180.0f, 0, -1414}, {1000, 270.0f, -1414, 0}, {1000, 300.0f, -1224, 708},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.yaw));
        call_guest(rdram(), ctx(), func_80255034, c.distance, c.yaw, 0x80620000u, 0x80620004u);
        EXPECT_EQ(read_s32(rdram(), 0x80620000), c.x);
        EXPECT_EQ(read_s32(rdram(), 0x80620004), c.z);
    }
}

}  // namespace
}  // namespace qv
