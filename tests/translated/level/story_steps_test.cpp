#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kStorySlot = 1;
constexpr uint32_t kStoryRecord = 0x80364AF0 + kStorySlot * 256;

// Slot 1; every level belongs to step 0 unless a test says otherwise.
class StoryStepsTest : public qv::test::GuestTest {
protected:
    StoryStepsTest() {
        gSaveSlot.set(rdram(), kStorySlot);
        for (uint32_t level = 0; level < 60; ++level) mission(level, 2, 0);
        calls.on({{"func_80261570", 0, true}, {"func_8028B3E0"}, {"func_801ECF5C"}, {"func_801ED4B8"}, {"func_80255DC8"},
                  {"func_80200714", 1}, {"func_801ECC8C"}, {"func_8026AF6C", 1}, {"func_802995F0", 1}, {"func_801F8354", 1},
                  {"func_80260C20", 2}});
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
    }

    void mission(uint32_t level, uint8_t kind, uint8_t step) {
        qv::write_u8(rdram(), LevelMission::at(static_cast<int32_t>(level)) + LevelMission::kKind, kind);
        qv::write_u8(rdram(), LevelMission::at(static_cast<int32_t>(level)) + LevelMission::kStoryStep, step);
    }
    void grade(uint32_t level, uint8_t value) { qv::write_u8(rdram(), kStoryRecord + SaveSlotRecord::kLevelGrade + level, value); }
    void step(uint8_t value) { qv::write_u8(rdram(), kStoryRecord + SaveSlotRecord::kStoryStep, value); }
    uint8_t step() { return qv::read_u8(rdram(), kStoryRecord + SaveSlotRecord::kStoryStep); }
    void points(uint16_t value) { qv::write_u16(rdram(), kStoryRecord + SaveSlotRecord::kProgressPoints, value); }
    uint32_t advance() {
        func_8028653C(rdram(), ctx());
        return qv::result_u32(ctx());
    }

    CallRecorder calls;
};

TEST_F(StoryStepsTest, LevelStepsWaitForTheirKindOneLevels) {
    mission(3, 1, 1);
    mission(4, 1, 2);
    mission(5, 1, 2);
    mission(6, 4, 2);  // another kind, not completed: does not hold step 2 back
    mission(7, 1, 3);
    mission(8, 1, 3);
    grade(3, 1);
    grade(4, 5);
    grade(5, 2);
    grade(7, 3);
    grade(8, 6);  // not completed
    step(1);
    EXPECT_EQ(advance(), 1u);
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(advance(), 0u);
    EXPECT_EQ(step(), 3);
    grade(8, 4);
    // Step 3 passes; step 4 waits for all six overlay flags.
    qv::write_u8(rdram(), kStoryRecord + SaveSlotRecord::kOverlayFlags, 0x1F);
    EXPECT_EQ(advance(), 1u);
    EXPECT_EQ(step(), 4);
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(StoryStepsTest, StepZeroWaitsOutTheSequenceState) {
    step(0);
    gGameState.set(rdram(), state_hi(0x1000));
    EXPECT_EQ(advance(), 0u);
    gGameState.set(rdram(), state_lo(0x4000));
    advance();
    EXPECT_EQ(step(), 4);  // steps 1 to 3 have no levels here
}

TEST_F(StoryStepsTest, PointStepsAndTheirScenes) {
    struct Case {
        uint8_t from;
        uint16_t points;
        uint8_t to;
        uint16_t points_after;
        Lines golden;
    };
    grade(49, 1);
    grade(50, 1);
    grade(40, 2);
    const Lines save_file = {"func_80261570(f12=0.0)", "func_8028B3E0()", "func_801ECF5C()"};
    const Lines second_file = {"func_80261570(f12=0.0)", "func_8028B3E0()", "func_801ED4B8()"};
    const Case cases[] = {
        {5, 221, 8, 221, {}},
        {8, 222, 9, 222, {}},
        {9, 233, 9, 233, {}},
        {9, 234, 10, 234, save_file},  // the call ends after the scene
        {10, 296, 11, 296, {}},
        {11, 297, 12, 297, second_file},
        {12, 353, 12, 353, {}},
        {12, 354, 13, 360, {}},
        {13, 360, 13, 360, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.from} << " with " << c.points);
        calls.clear();
        step(c.from);
        points(c.points);
        qv::write_u8(rdram(), kStoryRecord + SaveSlotRecord::kRank, 3);
        EXPECT_EQ(advance(), c.to != c.from ? 1u : 0u);
        EXPECT_EQ(step(), c.to);
        EXPECT_EQ(qv::read_u16(rdram(), kStoryRecord + SaveSlotRecord::kProgressPoints), c.points_after);
        EXPECT_EQ(qv::read_u8(rdram(), kStoryRecord + SaveSlotRecord::kRank), c.points_after == 360 && c.from == 12 ? 30 : 3);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
    }
}

// With the debug word a call passes at most one step, and only when a pickup
// finished a level of the slot; steps 9 and 12 run with any points.
TEST_F(StoryStepsTest, DebugWordBypassesTheConditions) {
    struct Case {
        uint8_t from;
        uint8_t pickup_finish;
        uint8_t to;
        Lines golden;
    };
    gWord_802FA26C.set(rdram(), 1);
    points(0);
    const Case cases[] = {
        {2, 0, 2, {}},
        {2, 13, 3, {}},
        {8, 13, 9, {}},
        {9, 13, 10, {"func_80261570(f12=0.0)", "func_8028B3E0()", "func_801ECF5C()"}},
        {11, 13, 12, {}},  // the second save-file scene never runs with the debug word
        {13, 13, 13, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.from});
        calls.clear();
        step(c.from);
        qv::write_u8(rdram(), gByte_8039C53C.at(kStorySlot), c.pickup_finish);
        advance();
        EXPECT_EQ(step(), c.to);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
    }
}

TEST_F(StoryStepsTest, SceneOfANewStep) {
    seed_bytes(0x802FDA60, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    for (uint8_t s = 0; s <= 13; ++s) {
        if (s == 4) continue;
        SCOPED_TRACE(int{s});
        calls.clear();
        gGameStatePending.set(rdram(), state_lo(0x1));
        step(s);
        func_802860F0(rdram(), ctx());
        Lines golden;
        if (s != 1 && s != 8 && s != 13) {
            golden = {"func_80255DC8()", qv::test::call_line("func_80200714", {s})};
            if (s == 6) golden.push_back("func_801ECC8C()");
            golden.push_back(qv::test::call_line("func_8026AF6C", {0x8000u + s + 22u}));
        }
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gGameStatePending.get(rdram()), golden.empty() ? state_lo(0x1) : state_hi(0x8000));
    }
}

// Step 4 names the first level, in level order, whose hidden item is not yet
// found; the name is entry (level + 1) of the front-end table, 60 when none.
TEST_F(StoryStepsTest, StepFourTextNamesTheFirstMissingItem) {
    struct Case {
        uint8_t found;
        uint32_t entry;
    };
    const uint8_t item_levels[6] = {30, 5, 17, 5, 44, 9};  // the second record of level 5 is never searched
    for (uint32_t i = 0; i < 6; ++i) qv::write_u8(rdram(), 0x802E8F38 + 8 * i, item_levels[i]);
    for (uint32_t entry = 0; entry <= 60; ++entry) qv::write_u32(rdram(), 0x8020D7E4 + 48 * entry, 1000 + entry);
    seed_string(0x8030C9D0, "GO %d");
    for (const Case c : {Case{0x00, 6}, Case{0x02, 10}, Case{0x02 | 0x20, 18}, Case{0x02 | 0x20 | 0x04 | 0x08, 31},
                         Case{0x3F - 0x10, 45}, Case{0x3F, 60}, Case{0x3F - 0x08, 60}}) {
        SCOPED_TRACE(int{c.found});
        calls.clear();
        step(4);
        qv::write_u8(rdram(), kStoryRecord + SaveSlotRecord::kOverlayFlags, c.found);
        func_802860F0(rdram(), ctx());
        EXPECT_EQ(guest_string(0x8036EBA0), "GO " + std::to_string(1000 + c.entry));
        EXPECT_EQ(qv::read_u32(rdram(), 0x8020C974), 0x8036EBA0u);
        EXPECT_EQ(calls.lines().back(), "func_8026AF6C(0x801A)");
    }
}

TEST_F(StoryStepsTest, StateAfterALevel) {
    struct Case {
        uint8_t step;
        GameState requested;
        Lines golden;
    };
    const GameState untouched = state_lo(0x1);
    const Case cases[] = {
        {0, untouched, {}},
        {1, untouched, {}},
        {2, state_lo(0x4000), {}},
        {3, state_lo(0x4000), {}},
        {4, state_lo(0x4000), {}},
        {5, state_hi(0x1000), {"func_802995F0(0)"}},
        {6, state_lo(0x800), {"func_801F8354(1)"}},
        {7, state_hi(0x1000), {"func_802995F0(1)"}},
        {8, untouched, {}},
        {9, state_hi(0x1000), {"func_802995F0(3)"}},
        {10, state_hi(0x40000), {}},
        {11, state_lo(0x4000), {}},
        {12, state_lo(0x4000), {}},
        {13, untouched, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.step});
        calls.clear();
        gGameStatePending.set(rdram(), untouched);
        gByte_803643D5.set(rdram(), 1);
        step(c.step);
        func_80286330(rdram(), ctx());
        EXPECT_EQ(gGameStatePending.get(rdram()), c.requested);
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(gByte_803643D5.get(rdram()), c.step == 6 ? 0 : 1);
    }
}

TEST_F(StoryStepsTest, StepMusicOnTheModesFirstFrame) {
    seed_bytes(0x802FDA70, {20, 21, 22, 23, 24, 25, 26});
    step(6);
    gModeFrames.set(rdram(), 1);
    func_802862DC(rdram(), ctx());
    EXPECT_TRUE(calls.lines().empty());
    gModeFrames.set(rdram(), 0);
    func_802862DC(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"func_80260C20(0x1A, 0x3F800000)"}));
}

}  // namespace
