// The synthetic image's start level (level 0, "START"), where the level
// select opens for a new game, confirmed there and played, on guest memory
// that holds the image's code segment: the choice leads to the vehicle
// selection, the game's own loader reads the level's block from level 0's
// range of the image, the level start's steps build it (with the span the
// game sags on level 0), the level status init writes its briefing, and its
// first frames of play run: the driver stands at the start, walks to the
// parked vehicle and boards it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/driven_level.h"
#include "tests/support/loaded_level_block.h"
#include "tests/support/sync_message_fakes.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_level_select.h"
#include "tests/support/synthetic_rom.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"

namespace start_level_test {

using namespace qv::test;

constexpr uint32_t kCodeSegment = 0x802447C0;
constexpr uint8_t kOnFoot = 0, kType1 = 1;
constexpr int32_t kUnit = 32;
constexpr uint32_t kBriefingGoalOption = 36;
constexpr uint32_t kHiddenItemModelKey = 152;  // the overlay module's model section

// The image's code segment, slot 0 as a new game leaves it (its vehicles,
// the intro level ranked 5) and the level select on the start level, as the
// new game's sequence opens it.
class StartLevel : public DrivenLevelTest {
protected:
    StartLevel() {
        seed_bytes(kCodeSegment, synthetic_code_segment());
        // What the level start clears of the segment's first words.
        gPaused.set(rdram(), 0);
        gResumeRequest.set(rdram(), 0);
        gSaveSlot.set(rdram(), 0);
        qv::write_u32(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kVehiclesBoarded,
                      SaveSlotRecord::kNewSlotVehicles);
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + kSyntheticIntroLevel, 5);
        gCurrentLevel.set(rdram(), kSyntheticStartLevel);
        gCameraYaw.set(rdram(), 135.0f);
    }

    std::string briefing_line(uint32_t line) {
        const uint32_t option = WindowOption::at(WindowOption::kMainTable, kBriefingGoalOption + line);
        return guest_string(qv::read_u32(rdram(), option + WindowOption::kText));
    }
};

TEST_F(StartLevel, ConfirmedOnTheLevelSelectItLoadsItsBlockStartsAndPlays) {
    // A: the start level is no sequence level and has no result, so its
    // state is the vehicle selection, which offers type 1.
    qv::call_guest(rdram(), ctx(), func_80299FE8, uint32_t{kSyntheticStartLevel});
    EXPECT_EQ(ctx()->u32(qv::reg::v0), 0u);
    EXPECT_EQ(ctx()->u32(qv::reg::v1), 0x20000000u);
    const uint32_t record = LevelMission::at(kSyntheticStartLevel);
    EXPECT_NE(qv::read_u32(rdram(), record + LevelMission::kVehicleMask) >> kType1 & 1, 0u);
    gSelectedVehicleType.set(rdram(), kType1);

    // The level start: the level's kind from its record, its block as the
    // game's loader reads it from the level's range.
    gLevelKind.set(rdram(), qv::read_u8(rdram(), record + LevelMission::kKind));
    EXPECT_EQ(gLevelKind.get(rdram()), kSyntheticFirstLevelKind);
    const std::vector<uint8_t> rom = make_synthetic_rom();
    const std::vector<uint8_t> block = loaded_level_block(rdram(), ctx(), rom, kSyntheticStartLevel, kHeap);
    EXPECT_EQ(block, synthetic_start_level()) << "level 0's range holds " << block.size() << " bytes of block";
    ASSERT_NO_THROW(start_level_block(block, rom)) << lines_of(events());
    // The matrix banks the game sags the level's span in, each frame of play
    // (the game's own span step and the movable sub-objects' rebuild run).
    ctx()->set_u32(qv::reg::t0, kLevelBlock);
    ASSERT_NO_THROW(func_802A1A9C(rdram(), ctx())) << lines_of(events());
    calls_.on("func_8027D810").real();
    calls_.on("func_802C2054").real();
    {
        // The level status init, as the level start from the vehicle
        // selection runs it, and the briefing's first second.
        SyncMessageFakes dma;
        gGameStatePending.set(rdram(), state_lo(0x2000));
        qv::call_guest(rdram(), ctx(), func_80262320, uint32_t{kSyntheticStartLevel});
        qv::call_guest(rdram(), ctx(), func_80262840);
        gGameStatePending.set(rdram(), GameState{});
    }
    EXPECT_EQ(briefing_line(0), kSyntheticBriefingGoal);
    EXPECT_EQ(briefing_line(1), kSyntheticBriefingTime);

    // Play: a second at rest on the ground at the level's start, then the
    // stick pushed up walks ahead to the parked vehicle, which the driver boards.
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        const FrameState state = run_frame({});
        ASSERT_EQ(state.vehicle_type, kOnFoot);
        EXPECT_EQ(state.positions.at(kOnFoot),
                  (std::array<int32_t, 3>{kSyntheticLevelStart.x * kUnit, 0, kSyntheticLevelStart.z * kUnit}));
    }
    int boarded = -1;
    for (int frame = 0; frame < 150 && boarded < 0; ++frame) {
        if (run_frame({.stick_y = 70}).vehicle_type == kType1) boarded = frame;
    }
    EXPECT_GE(boarded, 0) << "the driver never reached the vehicle";
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// The game's tables that give a level its features by the level's number
// (a zero-filled row names level 0) give the start level none, as they give
// the first level none: no objective route (so no level object C), no
// objective view, no ripple surface, drifting quads, fleeing item, wide view,
// start values or fixed camera eye. Only a hidden item lies in it (the
// story names its level), and its model section loads from the image.
TEST_F(StartLevel, TheLevelTablesGiveTheStartLevelNoFeatureButItsHiddenItem) {
    const std::vector<uint8_t> rom = make_synthetic_rom();
    ASSERT_NO_THROW(start_level_block(synthetic_demo_level(), rom)) << lines_of(events());
    for (const uint8_t level : {kSyntheticFirstLevel, kSyntheticStartLevel}) {
        SCOPED_TRACE(int{level});
        gCurrentLevel.set(rdram(), level);
        qv::call_guest(rdram(), ctx(), func_80268EE8, uint32_t{level});
        EXPECT_EQ(qv::result_u32(ctx()), 0u) << "an objective route";
        qv::call_guest(rdram(), ctx(), func_80268664, uint32_t{level});
        EXPECT_EQ(gObjectiveView.get(rdram()), 0) << "an objective view";
        ASSERT_NO_THROW(qv::call_guest(rdram(), ctx(), func_8027E344, uint32_t{level}));
        EXPECT_EQ(gRippleActive.get(rdram()), 0) << "a ripple surface";
        qv::call_guest(rdram(), ctx(), func_802807D8, uint32_t{level});
        EXPECT_EQ(gDriftQuadCount.get(rdram()), 0) << "drifting quads";
        qv::call_guest(rdram(), ctx(), func_80281A70, uint32_t{level});
        EXPECT_EQ(gFleeItemCount.get(rdram()), 0) << "a fleeing item";
        qv::call_guest(rdram(), ctx(), func_80262150, uint32_t{level});
        EXPECT_EQ(gWideView.get(rdram()), 0) << "the wide view";
        qv::call_guest(rdram(), ctx(), func_80262238, uint32_t{level});
        EXPECT_EQ(gByte_803EFEC8.get(rdram()), 0) << "start values";
        {
            SyncMessageFakes dma;
            gGameStatePending.set(rdram(), state_lo(0x2000));
            ASSERT_NO_THROW(qv::call_guest(rdram(), ctx(), func_80262320, uint32_t{level})) << lines_of(events());
            gGameStatePending.set(rdram(), GameState{});
        }
        EXPECT_EQ(gCameraFixedMode.get(rdram()), 0) << "a fixed camera eye";
        qv::call_guest(rdram(), ctx(), func_8029766C, uint32_t{level}, 0u);
        EXPECT_EQ(qv::result_u32(ctx()), level == kSyntheticStartLevel ? 1u : 0u) << "the hidden item";
    }
    // The hidden item's model section, as the level start's own loader reads it for the item.
    const std::vector<uint8_t> model = synthetic_hidden_item_model();
    const uint32_t section = gHeapTop.get(rdram());
    calls_.on("func_802A396C").real();
    {
        SyncMessageFakes dma;
        ctx()->set_u32(qv::reg::t3, kHiddenItemModelKey);
        func_802A396C(rdram(), ctx());
    }
    EXPECT_EQ(guest_bytes(section, static_cast<uint32_t>(model.size())), model);
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

}  // namespace start_level_test
