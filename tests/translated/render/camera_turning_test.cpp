#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated/render/camera_fixture.h"

namespace qv {
namespace {

using qv::test::CameraTest;

// The turn alone, func_80255190, in a state that neither locks nor silences
// it; the lock func_80255628 and the point-in-triangle test run for real.
class CameraTurningTest : public CameraTest {
protected:
    CameraTurningTest() { set_state(0, 4); }
    void turn() { func_80255190(rdram(), ctx()); }
    void frame(bool right_now, bool right_before, bool left_now = false, bool left_before = false) {
        press(kCRight, right_now, right_before);
        press(kCLeft, left_now, left_before);
        turn();
    }
    std::string sound(uint32_t id) { return qv::test::call_line("func_80260650", {kSoundBank, id, 0}); }
    bool turning_plus() { return gCameraTurnPlus.get(rdram()) != 0; }
    bool turning_minus() { return gCameraTurnMinus.get(rdram()) != 0; }
};

// A held C-right starts one turn, which moves 3.0 in the frame it starts.
TEST_F(CameraTurningTest, AHeldCRightStartsOneTurnThatMovesInItsFirstFrame) {
    gCameraYaw.set(rdram(), 10.0f);
    frame(true, false);
    EXPECT_EQ(gCameraYawGoal.get(rdram()), 100.0f);
    EXPECT_EQ(gCameraYaw.get(rdram()), 13.0f);
    frame(true, true);
    frame(true, true);
    EXPECT_EQ(gCameraYaw.get(rdram()), 19.0f);
    EXPECT_EQ(gCameraYawGoal.get(rdram()), 100.0f);
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {sound(0xDD), "func_802A45D4(2)", "func_802A45D4(2)",
                                                     "func_802A45D4(2)"}));
    for (int i = 0; i < 27; ++i) frame(true, true);
    EXPECT_EQ(gCameraYaw.get(rdram()), 100.0f);
    EXPECT_FALSE(turning_plus());
    calls.clear();
    frame(false, true);
    EXPECT_TRUE(calls.lines().empty()) << "no turn runs: nothing is reset";
}

TEST_F(CameraTurningTest, TurnsWrapAtTheFullCircle) {
    struct Case {
        uint32_t button;
        float yaw, goal, yaw_after_one;
        int frames;  // until the turn ends
    };
    for (const Case& c : {Case{kCRight, 300.0f, 30.0f, 303.0f, 30}, Case{kCLeft, 60.0f, 330.0f, 57.0f, 30},
                          Case{kCLeft, 200.0f, 110.0f, 197.0f, 30}}) {
        SCOPED_TRACE(std::to_string(c.yaw) + (c.button == kCRight ? " right" : " left"));
        gCameraYaw.set(rdram(), c.yaw);
        press(c.button, true, false);
        turn();
        EXPECT_EQ(gCameraYawGoal.get(rdram()), c.goal);
        EXPECT_EQ(gCameraYaw.get(rdram()), c.yaw_after_one);
        press(c.button, false, false);
        int frames = 1;
        while ((turning_plus() || turning_minus()) && frames < 200) {
            turn();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(gCameraYaw.get(rdram()), c.goal);
    }
}

// A turn toward larger yaw whose goal equals the yaw takes the wrap branch
// and goes the whole way round.
TEST_F(CameraTurningTest, AGoalEqualToTheYawMakesAFullCircle) {
    gCameraYaw.set(rdram(), 135.0f);
    gCameraYawGoal.set(rdram(), 135.0f);
    gCameraTurnPlus.set(rdram(), 1);
    int frames = 0;
    while (turning_plus() && frames < 500) {
        turn();
        ++frames;
    }
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(gCameraYaw.get(rdram()), 135.0f);
}

TEST_F(CameraTurningTest, ARunningTurnIgnoresTheOtherButton) {
    gCameraYaw.set(rdram(), 10.0f);
    frame(true, false);
    frame(false, true, true, false);
    EXPECT_TRUE(turning_plus());
    EXPECT_FALSE(turning_minus());
    EXPECT_EQ(gCameraYawGoal.get(rdram()), 100.0f);
    EXPECT_EQ(gCameraYaw.get(rdram()), 16.0f);
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {sound(0xDD), "func_802A45D4(2)", "func_802A45D4(2)"}));
}

// State 64 starts turns without their sound; state 0x2000 starts none;
// paused, nothing runs at all.
TEST_F(CameraTurningTest, StatesThatSilenceOrStopTheTurns) {
    struct Case {
        uint32_t lo;
        uint8_t paused;
        bool left;
        bool starts;
        std::vector<std::string> golden;
    };
    const Case cases[] = {
        {64, 0, false, true, {"func_802A45D4(2)"}},
        {64, 0, true, true, {"func_802A45D4(2)"}},
        {0x2000, 0, false, false, {}},
        {4, 1, false, false, {}},
        {4, 0, true, true, {qv::test::call_line("func_80260650", {kSoundBank, 0xDC, 0}), "func_802A45D4(2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + (c.left ? " left" : " right") + (c.paused ? " paused" : ""));
        calls.clear();
        set_state(0, c.lo);
        gPaused.set(rdram(), c.paused);
        gCameraTurnPlus.set(rdram(), 0);
        gCameraTurnMinus.set(rdram(), 0);
        gCameraYaw.set(rdram(), 180.0f);
        if (c.left) {
            frame(false, false, true, false);
        } else {
            frame(true, false);
        }
        EXPECT_EQ(turning_plus() || turning_minus(), c.starts);
        EXPECT_EQ(gCameraYaw.get(rdram()), c.starts ? (c.left ? 177.0f : 183.0f) : 180.0f);
        EXPECT_TRUE(qv::test::same_calls(calls.lines(), c.golden));
    }
}

// On level 59 the yaw is locked: a press only plays 0xD0 (in states with
// 0x104), and the lock drives the yaw to 135 and keeps it there.
TEST_F(CameraTurningTest, Level59PlaysTheLockedSoundAndSettlesAt135) {
    gCurrentLevel.set(rdram(), 59);
    gCameraYaw.set(rdram(), 30.0f);
    frame(true, false);
    EXPECT_EQ(gCameraYawGoal.get(rdram()), 135.0f);
    EXPECT_TRUE(turning_plus());
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {sound(0xD0), "func_802A45D4(2)"}));
    for (int i = 0; i < 40; ++i) frame(false, false);
    EXPECT_EQ(gCameraYaw.get(rdram()), 135.0f);
    EXPECT_FALSE(turning_plus() || turning_minus());
    calls.clear();
    frame(false, false, true, false);
    EXPECT_EQ(gCameraYaw.get(rdram()), 135.0f);
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {sound(0xD0)}));

    set_state(0, 0x10);  // without 0x104 a press is silent
    calls.clear();
    frame(true, false);
    EXPECT_TRUE(calls.lines().empty());
}

// The lock re-aims at 135 only a goal outside [134, 136]; the turn goes the
// short way unless the yaw is far past it.
TEST_F(CameraTurningTest, TheLockReAimsOnlyGoalsOutsideItsBand) {
    gCurrentLevel.set(rdram(), 59);
    struct Case {
        float yaw, goal;
        bool reaimed;
        bool plus;
    };
    for (const Case& c : {Case{100.0f, 135.0f, false, false}, Case{100.0f, 134.0f, false, false},
                          Case{100.0f, 136.0f, false, false}, Case{100.0f, 137.0f, true, true},
                          Case{200.0f, 20.0f, true, false}, Case{320.0f, 20.0f, true, true},
                          Case{135.0f, 133.5f, true, true}}) {
        SCOPED_TRACE(std::to_string(c.yaw) + " toward " + std::to_string(c.goal));
        gCameraYaw.set(rdram(), c.yaw);
        gCameraYawGoal.set(rdram(), c.goal);
        gCameraTurnPlus.set(rdram(), 0);
        gCameraTurnMinus.set(rdram(), 1);
        func_80255628(rdram(), ctx());
        EXPECT_EQ(result_u32(ctx()), 1u);
        EXPECT_EQ(gCameraYawGoal.get(rdram()), c.reaimed ? 135.0f : c.goal);
        EXPECT_EQ(turning_plus(), c.reaimed && c.plus);
        EXPECT_EQ(turning_minus(), !c.reaimed || !c.plus);
    }
}

TEST_F(CameraTurningTest, TheLockStatesTrianglesAndZones) {
    calls.on("func_802AC4C4", 8).real();
    struct Case {
        const char* name;
        uint32_t hi, lo;
        int32_t level;
        int32_t x, z;
        uint32_t locked;
        int triangle_tests;
    };
    const Case cases[] = {
        {"state hi 0x1000", 0x1000, 0, 1, 0, 0, 1, 0},
        {"state 2", 0, 2, 1, 0, 0, 1, 0},
        {"state 4", 0, 4, 1, 0, 0, 0, 0},
        {"level 4, first triangle", 0, 4, 4, 3623 * 32, 1495 * 32, 1, 1},
        {"level 4, second triangle", 0, 4, 4, 4257 * 32, 1328 * 32, 1, 2},
        {"level 4, outside", 0, 4, 4, 1000 * 32, 1000 * 32, 0, 2},
        {"level 13 zone", 0, 4, 13, 272001, 288001, 1, 0},
        {"level 13 edge", 0, 4, 13, 272000, 300000, 0, 0},
        {"level 16 zone", 0, 4, 16, 288001, 256001, 1, 0},
        {"level 16 edge", 0, 4, 16, 300000, 256000, 0, 0},
        {"level 59", 0, 4, 59, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        set_state(c.hi, c.lo);
        gCurrentLevel.set(rdram(), c.level);
        set_xyz(gPlayerPos, c.x, 0, c.z);
        gCameraYawGoal.set(rdram(), 135.0f);  // in the band: no re-aim
        func_80255628(rdram(), ctx());
        EXPECT_EQ(result_u32(ctx()), c.locked);
        const uint32_t px = static_cast<uint32_t>(c.x >> 5), pz = static_cast<uint32_t>(c.z >> 5);
        std::vector<std::string> golden;
        if (c.triangle_tests >= 1) {
            golden.push_back(qv::test::call_line("func_802AC4C4", {px, pz, 3670, 2284, 3000, 1700, 4200, 500}));
        }
        if (c.triangle_tests >= 2) {
            golden.push_back(qv::test::call_line("func_802AC4C4", {px, pz, 3670, 2284, 4200, 500, 4900, 1200}));
        }
        EXPECT_TRUE(qv::test::same_calls(calls.lines(), golden));
    }
}

}  // namespace
}  // namespace qv
