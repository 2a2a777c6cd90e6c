#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kLevelNow = 0x80364A6F;
constexpr uint32_t kLevelBefore = 0x803153F0;
constexpr uint32_t kHandle = 0x803156E8;

class TargetAlarmTest : public qv::test::GuestTest {
protected:
    TargetAlarmTest() {
        calls.on({{"func_8026A610", 4},
                  {"func_80277EDC", 4},
                  {"func_80260DFC"},
                  {"func_802608C8", 1},
                  {"func_80260650", 3},
                  {"func_802C1AA0"},
                  {"func_80261040"},
                  {"func_8026AD30", 1},
                  {"func_8026AF6C", 1},
                  {"func_8026B10C"}});
        gSfxBank.set(rdram(), 0x80500000);
        qv::write_u32(rdram(), kHandle, 0x4444);
        gCurrentLevel.set(rdram(), 12);  // near 20000, far 26000
        seed_words(gRouteObjectPos.address, {1000, 0, 2000});
        seed_words(gPlayerPos.address, {3000, 0, 4000});
        gWindowCurrentId.set(rdram(), -1);
    }
    uint8_t alarm(uint32_t distance, uint8_t before = 0) {
        calls.clear();
        qv::write_u8(rdram(), kLevelNow, before);
        qv::call_guest(rdram(), ctx(), func_8024A92C, distance);
        EXPECT_EQ(qv::read_u8(rdram(), kLevelBefore), before);
        return qv::read_u8(rdram(), kLevelNow);
    }
    CallRecorder calls;
};

// A distance equal to near is level 1, one equal to far level 0.
TEST_F(TargetAlarmTest, ThresholdsByLevel) {
    struct Case {
        int32_t level;
        int32_t z;
        uint32_t distance;
        uint8_t alarm_level;
    };
    const Case cases[] = {
        {12, 0, 19999, 2},     {12, 0, 20000, 1},     {12, 0, 25999, 1},      {12, 0, 26000, 0},
        {9, 100320, 5999, 2},  {9, 100320, 12000, 0}, {9, 100321, 17999, 2},  {9, 100321, 35999, 1},
        {13, 0, 35000, 1},     {13, 0, 55000, 0},     {14, 177601, 19999, 2}, {14, 177600, 19999, 1},
        {14, 80001, 17499, 2}, {14, 80000, 13999, 1}, {14, 80000, 14000, 0},  {15, 0, 23999, 1},
        {16, 0, 22999, 2},     {18, 0, 35999, 1},     {29, 0, 14000, 1},      {58, 0, 29999, 2},
        {3, 0, 6000, 1},       {3, 0, 12000, 0},      {3, 0, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        gCurrentLevel.set(rdram(), c.level);
        qv::write_s32(rdram(), gRouteObjectPos.at(2), c.z);
        EXPECT_EQ(alarm(c.distance, c.alarm_level), c.alarm_level);  // unchanged: only the windows
    }
}

TEST_F(TargetAlarmTest, TransitionsAsGoldenLists) {
    const std::string tracker_distance = "func_8026A610(0x3E8, 0x7D0, 0xBB8, 0xFA0)";
    const std::string stop = "func_802608C8(0x4444)";
    const std::string alarm_sound = "func_80260650(0x80500000, 0x26, 0x803156E8)";
    const std::string all_clear = "func_80260650(0x80500000, 0x68, 0)";
    struct Case {
        uint8_t from;
        uint32_t distance;
        uint32_t tracker_far;  // the 2D distance of the tracked object and the player
        uint8_t kind;
        uint32_t all_destroyed;
        Lines golden;
    };
    const Case cases[] = {
        {0,
         21000,
         20001,
         1,
         0,
         {tracker_distance, "func_80277EDC(1, 1, 7, 0x6C)", "func_80260DFC()", stop, "func_8026AD30(0x49)",
          "func_8026AF6C(0x8003)"}},
        {0, 100, 20000, 1, 0, {tracker_distance, "func_80260DFC()", alarm_sound, "func_8026AF6C(0x8002)"}},
        {1, 100, 0, 1, 0, {alarm_sound, "func_8026AF6C(0x8002)"}},
        {2, 21000, 0, 1, 0, {stop, "func_8026AD30(0x49)", "func_8026AF6C(0x8003)"}},
        {1, 30000, 0, 1, 1, {stop, "func_80261040()"}},
        {2, 30000, 0, 128, 1, {stop, "func_802C1AA0()", all_clear}},
        {2, 30000, 0, 128, 0, {stop, "func_802C1AA0()", "func_80261040()", all_clear}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.from});
        calls.on("func_8026A610").returns(c.tracker_far);
        calls.on("func_802C1AA0").returns(c.all_destroyed);
        qv::write_u8(rdram(), LevelMission::at(12), c.kind);
        alarm(c.distance, c.from);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
    }
}

TEST_F(TargetAlarmTest, WarningWindowsEveryCall) {
    struct Case {
        uint32_t distance;
        int16_t window;
        int16_t active;
        uint32_t message_shown;
        uint32_t pending;
        Lines golden;
    };
    const Case cases[] = {
        {21000, 5, 1, 0, 0, {"func_8026AD30(0x49)", "func_8026AF6C(0x8003)"}},
        {21000, 3, 1, 0, 0, {"func_8026AD30(0x49)"}},
        {21000, 5, 1, 1, 0, {"func_8026AD30(0x49)"}},
        {100, 5, 1, 0, 0, {"func_8026AF6C(0x8002)"}},
        {100, 2, 1, 0, 0, {}},
        {30000, 3, 2, 0, 0, {"func_8026B10C()", "func_8026AF6C(0x4000)"}},
        {30000, 73, 4, 0, 0, {"func_8026B10C()", "func_8026AF6C(0x4000)"}},
        {30000, 2, 2, 0, 0x8001, {"func_8026B10C()"}},
        {30000, 5, 2, 0, 0, {"func_8026B10C()"}},
        {30000, 3, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        gWindowCurrentId.set(rdram(), c.window);
        gWindowState.set(rdram(), c.active);
        calls.on("func_8026AD30").returns(c.message_shown);
        calls.on("func_8026B10C").returns(c.pending);
        const uint8_t level = c.distance < 20000 ? 2 : c.distance < 26000 ? 1 : 0;
        alarm(c.distance, level);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
    }
}

}  // namespace
