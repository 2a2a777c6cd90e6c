// The synthetic image's start level (level 0, "START"), where the level
// select opens for a new game, confirmed there and played, on guest memory
// that holds the image's code segment: the choice leads to the vehicle
// selection, and from the vehicle chosen the game loop runs the level's start
// (its mode switch and level start, whose loader reads the level's block from
// level 0's range of the image and whose steps build it, with the span the
// game sags on level 0, and whose level status init writes its briefing),
// the count-in and play's entry, and the first frames of play: the driver
// stands at the start, walks to the parked vehicle and boards it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/driven_level.h"
#include "tests/support/inflate_tables.h"
#include "tests/support/rom_item_store.h"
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
constexpr uint32_t kFrameWait = 0x4D2;          // the game loop's wait for a frame's graphics tasks
constexpr uint32_t kClockAtStart = 1000;        // the unpaused retraces before the level start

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

    // The vehicle selection's choice of type 1 asks for the level start;
    // from there the game loop runs: the level start's entry (the mode
    // switch, the level start, which loads the level's block from its range
    // of the image and builds it, and the level status init, which writes
    // the briefing), its frames until the count-in asks for play, play's
    // entry and its frames. The scheduler thread's part, each frame's two
    // retraces, is the frame wait's; the pictures the level start draws of
    // its object types are graphics tasks, recorded with their waits (the
    // frame step's callees, as the fixture records them).
    gSelectedVehicleType.set(rdram(), kType1);
    const std::vector<uint8_t> rom = make_synthetic_rom();
    RomItemStore::install(rom);
    seed_inflate_tables(rdram());
    SyncMessageFakes dma;  // the level's block, the items and the models by cartridge DMA
    // The controller read's completion, which the serial interface sends to the queue it names.
    calls_.on("osContStartReadData").effect([&dma](uint8_t*, GuestCpuContext* c) { dma.push(c->u32(qv::reg::a0), 0); });
    calls_.on("func_80255AD0").effect([](uint8_t* r, GuestCpuContext*) {
        gGameState.set(r, state_lo(0x20000000));
        gGameStatePending.set(r, state_lo(0x2000));
    });
    calls_.on("func_802A396C").real();  // the models' sections, from the image
    // The matrix banks the game sags the level's span in, each frame of play
    // (the game's own span step and the movable sub-objects' rebuild run).
    calls_.on("func_8027D810").real();
    calls_.on("func_802C2054").real();
    calls_.on("func_80262BF4").real();  // the level status: the briefing and the count-in, the level's clock
    // Play: a second at rest on the ground at the level's start, then the
    // stick pushed up walks ahead to the parked vehicle, which the driver boards.
    constexpr int kAtRest = 30, kWalk = 150, kFrameLimit = 600;  // twenty seconds of frames
    std::vector<GameState> states;
    std::vector<std::array<int32_t, 3>> at_rest;
    int frames = 0, play_frames = 0, boarded = -1;
    uint32_t clock_at_play = 0, retraces_at_play = 0;
    const auto retraces = [](const uint8_t* r, uint32_t count) { return qv::read_u32(r, Scheduler::kInstance + count); };
    calls_.on("func_80285110", 1).effect([&](uint8_t* r, GuestCpuContext* c) {
        if (c->u32(qv::reg::a0) != kFrameWait) return;
        const GameState state = gGameState.get(r);
        if (states.empty() || states.back() != state) states.push_back(state);
        if (state == state_lo(0x4) && ++play_frames == 1) {
            clock_at_play = gLevelStartTick.get(r);
            retraces_at_play = retraces(r, Scheduler::kUnpausedRetraces);
        }
        for (uint32_t count : {Scheduler::kRetraceCount, Scheduler::kUnpausedRetraces}) {
            if (count == Scheduler::kRetraceCount || gPaused.get(r) == 0) {
                qv::write_u32(r, Scheduler::kInstance + count, retraces(r, count) + 2);
            }
        }
        sounds_->handle_events();
        if (++frames > kFrameLimit) throw qv::test::RoutineStopped{};
        if (play_frames == 0) return;
        if (play_frames <= kAtRest) {
            EXPECT_EQ(gVehicleType.get(r), kOnFoot) << "frame " << play_frames;
            at_rest.push_back({qv::read_s32(r, gPlayerPos.at(0)), qv::read_s32(r, gPlayerPos.at(1)),
                               qv::read_s32(r, gPlayerPos.at(2))});
        } else if (gVehicleType.get(r) == kType1) {
            boarded = play_frames - kAtRest;
        }
        if (boarded >= 0 || play_frames > kAtRest + kWalk) throw qv::test::RoutineStopped{};
        hold_pad(play_frames < kAtRest ? PadInput{} : PadInput{.stick_y = 70});
    });
    // The block as the game's loader leaves it in the heap, before the level
    // start's steps build it there.
    std::vector<uint8_t> loaded;
    const std::vector<uint8_t> block = synthetic_start_level();
    calls_.on("func_8025615C").real().effect([&](uint8_t* r, GuestCpuContext*) {
        loaded = guest_bytes(gHeapTop.get(r), static_cast<uint32_t>(block.size()));
    });
    qv::write_u32(rdram(), Scheduler::kInstance + Scheduler::kUnpausedRetraces, kClockAtStart);
    ASSERT_NO_THROW(run_guarded([&] { EXPECT_THROW(func_80244930(rdram(), ctx()), qv::test::RoutineStopped); }))
        << lines_of(events());

    // The level start: the level's kind from its record, its block as the
    // game's loader read it from the level's range, the briefing's lines.
    EXPECT_EQ(gLevelKind.get(rdram()), kSyntheticFirstLevelKind);
    EXPECT_EQ(loaded, block) << "level 0's range holds another block";
    EXPECT_EQ(briefing_line(0), kSyntheticBriefingGoal);
    EXPECT_EQ(briefing_line(1), kSyntheticBriefingTime);
    // Its frames, then play, whose clock starts as it is entered.
    EXPECT_EQ(states, (std::vector<GameState>{state_lo(0x2000), state_lo(0x4)}));
    EXPECT_EQ(clock_at_play, retraces_at_play);
    EXPECT_GE(clock_at_play, kClockAtStart);
    ASSERT_EQ(at_rest.size(), static_cast<size_t>(kAtRest));
    for (const std::array<int32_t, 3>& position : at_rest) {
        EXPECT_EQ(position, (std::array<int32_t, 3>{kSyntheticLevelStart.x * kUnit, 0, kSyntheticLevelStart.z * kUnit}));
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
