// The level success trigger and its two objective checks.
#include <gtest/gtest.h>

#include <set>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::call_line;

class LevelSuccessTest : public test::GuestTest {
protected:
    LevelSuccessTest() : world(rdram()) {
        calls.on("func_80275390", 2);
        calls.on("func_8029D210").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("  group", {c->u32(reg::t4)}));
            c->set_u32(reg::t5, standing.count(c->u32(reg::t4)) != 0 ? 1 : 0);
        });
        gCurrentLevel.set(rdram(), 12);
    }
    uint32_t check(GuestFunction* routine) {
        routine(rdram(), ctx());
        return ctx()->u32(reg::t4);
    }
    void trigger() {
        gSuccessPending.set(rdram(), 1);
        func_802BC5E0(rdram(), ctx());
    }
    bool succeeded() { return gCompleteRequest.get(rdram()) == 1 && gPauseRequest.get(rdram()) == 1; }

    test::CollisionWorld world;
    test::CallRecorder calls;
    std::set<uint32_t> standing;
};

TEST_F(LevelSuccessTest, WithoutFurtherConditionsTheLevelIsWonAtOnce) {
    world.add_objective(0, 0, 0, 0);  // not looked at
    trigger();
    EXPECT_TRUE(succeeded());
    EXPECT_EQ(gSuccessPending.get(rdram()), 0);
    EXPECT_EQ(read_u8(rdram(), gDriverAboard.address), 1);
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(8));
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(LevelSuccessTest, InTheGameState64TheClosingFadeStarts) {
    gGameStateLo.set(rdram(), 64);
    trigger();
    EXPECT_TRUE(succeeded());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80275390(0, 0x40)"}));
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());
    gGameStateHi.set(rdram(), 1);  // 64 in the low word alone is not enough
    gCompleteRequest.set(rdram(), 0);
    calls.clear();
    trigger();
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(8));
}

TEST_F(LevelSuccessTest, ConditionsDecideOnlyWithTheChecksOn) {
    gFocusPointMode.set(rdram(), 1);
    trigger();
    EXPECT_FALSE(succeeded());
    EXPECT_EQ(gSuccessPending.get(rdram()), 0);
    EXPECT_TRUE(calls.lines().empty());
    gByte_803F7806.set(rdram(), 1);
    world.add_objective(0, 0, 0, 0);
    trigger();
    EXPECT_FALSE(succeeded());
    EXPECT_TRUE(calls.lines().empty());  // the structure check waits for the objectives
    write_u8(rdram(), ObjectiveRecord::at(0) + ObjectiveRecord::kDone, 1);
    world.add_level_target(12, 0, 0, 500, {4});
    standing = {4};
    trigger();
    EXPECT_FALSE(succeeded());
    standing.clear();
    trigger();
    EXPECT_TRUE(succeeded());
}

TEST_F(LevelSuccessTest, WhileTheTrackedObjectModeIsOnTheLevelCompletesWithoutFadeOrRequest) {
    gTrackedObjectMode.set(rdram(), 1);
    gByte_803F7806.set(rdram(), 1);
    gGameStateLo.set(rdram(), 64);
    trigger();
    EXPECT_TRUE(succeeded());
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());
    EXPECT_EQ(read_u8(rdram(), gDriverAboard.address), 0);
}

TEST_F(LevelSuccessTest, AllObjectivesDone) {
    EXPECT_EQ(check(func_802BC7DC), 1u);  // none
    for (int i = 0; i < 8; ++i) world.add_objective(0, 0, 0, 1);
    EXPECT_EQ(check(func_802BC7DC), 1u);
    write_u8(rdram(), ObjectiveRecord::kCountByte, 9);  // counts the 8 there are
    EXPECT_EQ(check(func_802BC7DC), 1u);
    write_u8(rdram(), ObjectiveRecord::at(5) + ObjectiveRecord::kDone, 0);
    EXPECT_EQ(check(func_802BC7DC), 0u);
}

TEST_F(LevelSuccessTest, RequiredStructuresAheadOfTheTrackedObject) {
    write_s32(rdram(), gRouteObjectPos.at(2), 1000);
    world.add_level_target(12, 0, 0, 999, {1});       // behind: ignored
    world.add_level_target(13, 0, 0, 5000, {2});      // another level
    world.add_level_target(12, 0, 0, 1000, {3, 5});  // at the tracked z
    standing = {1, 2, 3};
    EXPECT_EQ(check(func_802BC714), 0u);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029D210()", "  group(3)"}));
    standing = {1, 2};
    calls.clear();
    EXPECT_EQ(check(func_802BC714), 1u);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8029D210()", "  group(3)", "func_8029D210()", "  group(5)"}));
}

}  // namespace
}  // namespace qv
