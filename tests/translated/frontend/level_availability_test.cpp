#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;

// Slot 2 in use, every level's requirement met and every list empty; the
// region routine answers the main region except for the levels set apart.
class LevelAvailabilityTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kSlot = 2;

    LevelAvailabilityTest() {
        gSaveSlot.set(rdram(), kSlot);
        stage(13);
        for (uint32_t n = 0; n < 60; ++n) lists(n, {}, {});
        calls.on("func_80264BA4", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, elsewhere.count(c->u32(qv::reg::a0)) ? 1 : 3);
        });
        calls.on("func_801FE760", 1).real();
    }
    uint32_t slot() const { return SaveSlotRecord::at(kSlot); }
    void stage(uint8_t s) { qv::write_u8(rdram(), slot() + SaveSlotRecord::kStoryStep, s); }
    void result(uint32_t level, uint8_t r) { qv::write_u8(rdram(), slot() + SaveSlotRecord::kLevelGrade + level, r); }
    void bonus_bits(uint32_t level, uint8_t bits) {
        qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + level, bits);
    }
    void level(uint32_t n, uint8_t kind, uint8_t requirement) {
        qv::write_u8(rdram(), LevelInfoRecord::at(static_cast<int32_t>(n)) + LevelInfoRecord::kKind, kind);
        qv::write_u8(rdram(), LevelInfoRecord::at(static_cast<int32_t>(n)) + LevelInfoRecord::kStoryStep, requirement);
    }
    void lists(uint32_t n, std::vector<uint8_t> neighbours, std::vector<uint8_t> bonuses) {
        neighbours.resize(8, 0xFF);
        bonuses.resize(4, 0xFF);
        seed_bytes(LevelMenuRecord::at(n) + LevelMenuRecord::kNeighbours, neighbours);
        seed_bytes(LevelMenuRecord::at(n) + LevelMenuRecord::kBonusLevels, bonuses);
    }
    uint32_t locked(uint32_t n) {
        qv::call_guest(rdram(), ctx(), func_801FE760, n);
        return qv::result_u32(ctx());
    }
    uint32_t open(uint32_t n) {
        qv::call_guest(rdram(), ctx(), func_801F1DA8, n);
        return qv::result_u32(ctx());
    }

    CallRecorder calls;
    std::set<uint32_t> elsewhere;
};

// Each of the five levels with a prerequisite is locked until the other level
// has a result (1..5), even with its requirement met; a byte of 0 or 6 and
// above is no result.
TEST_F(LevelAvailabilityTest, TheFivePrerequisitesLockUntilTheOtherLevelHasAResult) {
    const uint32_t pairs[][2] = {{10, 55}, {15, 28}, {58, 53}, {5, 7}, {16, 19}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "level " << pair[0]);
        for (const uint8_t r : {0, 6, 255}) {
            result(pair[1], r);
            EXPECT_EQ(locked(pair[0]), 1u) << "byte " << int{r};
        }
        for (const uint8_t r : {1, 5}) {
            result(pair[1], r);
            EXPECT_EQ(locked(pair[0]), 0u) << "byte " << int{r};
        }
        result(pair[1], 0);
    }
}

// With the progress below a level's requirement, only bits 0x81 of its flag
// byte or a number in 43..46 lock it; with the requirement met nothing does.
// The comparison is unsigned: a requirement of 200 is above a stage of 13.
TEST_F(LevelAvailabilityTest, AnUnmetRequirementLocksOnlyFlaggedLevelsAnd43To46) {
    struct Case {
        uint32_t n;
        uint8_t kind;
        uint8_t requirement;
        uint32_t locked;
    };
    const Case cases[] = {
        {20, 0x00, 14, 0},
        {20, 0x02, 14, 0},
        {20, 0x20, 14, 0},
        {20, 0x01, 14, 1},
        {20, 0x80, 14, 1},
        {20, 0x81, 14, 1},
        {20, 0x81, 13, 0},
        {20, 0x81, 200, 1},
        {43, 0x00, 14, 1},
        {46, 0x02, 14, 1},
        {42, 0x00, 14, 0},
        {47, 0x00, 14, 0},
        {44, 0x00, 13, 0},
        // Level 0 is never locked.
        {0, 0x81, 14, 0},
    };
    for (const Case& c : cases) {
        level(c.n, c.kind, c.requirement);
        EXPECT_EQ(locked(c.n), c.locked) << "level " << c.n << " kind " << int{c.kind} << " needs "
                                         << int{c.requirement};
        level(c.n, 0, 0);
    }
    // Only the low byte of a0 is the level: 256 + 43 is level 43.
    level(43, 0, 14);
    EXPECT_EQ(locked(256 + 43), 1u);
}

// The open test: a locked level or one outside the main region is closed;
// level 0 is open with no result anywhere; a level with its own result is open.
TEST_F(LevelAvailabilityTest, LevelZeroAndLevelsWithResultsAreOpenInTheMainRegion) {
    EXPECT_EQ(open(0), 1u);
    EXPECT_EQ(open(1), 0u);
    result(1, 2);
    EXPECT_EQ(open(1), 1u);
    result(1, 6);
    EXPECT_EQ(open(1), 0u);
    elsewhere = {0, 1};
    result(1, 2);
    EXPECT_EQ(open(0), 0u);
    EXPECT_EQ(open(1), 0u);
    elsewhere.clear();
    // A locked level with a result of its own stays closed; the region is not asked.
    result(10, 3);
    calls.clear();
    EXPECT_EQ(open(10), 0u);
    EXPECT_EQ(calls.lines_of("func_80264BA4").size(), 0u);
}

// A level is open when it is in the neighbour list of a level with a result,
// before the list's -1, or the target of a collected bonus of such a level at
// the list position whose bit is set.
TEST_F(LevelAvailabilityTest, NeighboursAndBonusLinksOpenLevelsOfRankedLevels) {
    lists(3, {4, 0xFF, 9}, {33, 34});
    lists(7, {11}, {12});
    bonus_bits(7, 1);  // level 7 has no result: its lists open nothing
    result(3, 1);
    EXPECT_EQ(open(4), 1u);
    EXPECT_EQ(open(9), 0u) << "after the list's -1";
    EXPECT_EQ(open(11), 0u);
    EXPECT_EQ(open(12), 0u);
    EXPECT_EQ(open(33), 0u);
    EXPECT_EQ(open(34), 0u);
    bonus_bits(3, 0x02);
    EXPECT_EQ(open(33), 0u) << "bit 0 clear";
    EXPECT_EQ(open(34), 1u) << "bit 1 set";
    bonus_bits(3, 0x01);
    EXPECT_EQ(open(33), 1u);
    EXPECT_EQ(open(34), 0u);
    // A locked neighbour stays closed.
    lists(3, {10}, {});
    EXPECT_EQ(open(10), 0u);
    result(55, 4);
    EXPECT_EQ(open(10), 1u);
}

}  // namespace
