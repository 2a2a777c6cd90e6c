// The synthetic image's level (tests/support/synthetic_level.h) through the
// level start's own steps and the game's frame step: its building and its
// vehicles come out where the layout puts them, and the driver walks ahead
// to the parked vehicle, boards it and drives it into the building, which
// the hit wrecks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/driven_level.h"
#include "tests/support/synthetic_effects.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_rom.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"
#include "translated/level/frame_world_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::test::FrameState;
using qv::test::lines_of;
using qv::test::PadInput;

constexpr uint8_t kOnFoot = 0, kType1 = 1;
constexpr uint16_t kButtonA = 0x8000;
constexpr float kStartYaw = 135.0f;  // the camera's yaw the game's level start leaves
constexpr uint32_t kBuilding = BuildingRecord::kFirst;
constexpr int32_t kUnit = 32;
constexpr uint32_t kSetTextureImage = 0xFD;

class SyntheticLevel : public qv::test::DrivenLevelTest {
protected:
    SyntheticLevel() {
        // The game data as the boot leaves it, the image's code segment, then
        // what of it play has set by the level start: the pause bytes as the
        // mode switch clears them (the second overlay's marker lies on them),
        // the demo level as the current one.
        seed_bytes(kCodeSegment, qv::test::synthetic_code_segment());
        for (const auto& pause : {gPaused, gResumeRequest, gPauseRequest}) pause.set(rdram(), 0);
        gCurrentLevel.set(rdram(), qv::test::kSyntheticDemoLevel);
        // The level's own kind, and the type the vehicle selection leaves for its type-1 placement.
        gLevelKind.set(rdram(), qv::test::kSyntheticLevelKind);
        gSelectedVehicleType.set(rdram(), kType1);
        gCameraYaw.set(rdram(), kStartYaw);
        start_level_block(qv::test::synthetic_demo_level(), qv::test::make_synthetic_rom());
    }

    uint8_t part_damage() { return qv::read_u8(rdram(), BuildingRecord::part_damage(kBuilding, 1)); }
    std::vector<uint8_t> faces_active() {
        std::vector<uint8_t> active;
        for (uint32_t face = qv::read_u32(rdram(), kBuilding + BuildingRecord::kFacesStart),
                      end = qv::read_u32(rdram(), kBuilding + BuildingRecord::kFacesEnd);
             face < end; face += StructureRecord::kSize) {
            active.push_back(qv::read_u8(rdram(), face + StructureRecord::kActive));
        }
        return active;
    }
};

TEST_F(SyntheticLevel, TheLevelStartPlacesTheBuildingsAndTheVehiclesOfTheLayout) {
    using qv::test::kSyntheticBuilding;
    // Two buildings of model 1: the first at its placement in grid cell 12
    // (column 0, row 3), of one part with its four wall faces standing; the
    // second in cell 3 (column 3, row 0).
    ASSERT_EQ(gWord_803F7654.get(rdram()), kBuilding + 2 * BuildingRecord::kSize);
    const uint32_t second = kBuilding + BuildingRecord::kSize;
    EXPECT_EQ(qv::read_s32(rdram(), second + BuildingRecord::kX), qv::test::kSyntheticSecondBuilding.x * kUnit);
    EXPECT_EQ(qv::read_s32(rdram(), second + BuildingRecord::kZ), qv::test::kSyntheticSecondBuilding.z * kUnit);
    EXPECT_EQ(qv::read_u8(rdram(), second + BuildingRecord::kCell), 3);
    EXPECT_EQ(qv::read_s32(rdram(), kBuilding + BuildingRecord::kKind), qv::test::kSyntheticBuildingModel);
    EXPECT_EQ(qv::read_s32(rdram(), kBuilding + BuildingRecord::kX), kSyntheticBuilding.x * kUnit);
    EXPECT_EQ(qv::read_s32(rdram(), kBuilding + BuildingRecord::kY), kSyntheticBuilding.y * kUnit);
    EXPECT_EQ(qv::read_s32(rdram(), kBuilding + BuildingRecord::kZ), kSyntheticBuilding.z * kUnit);
    EXPECT_EQ(qv::read_s32(rdram(), kBuilding + BuildingRecord::kCentreX), kSyntheticBuilding.x * kUnit);
    EXPECT_EQ(qv::read_s32(rdram(), kBuilding + BuildingRecord::kCentreZ), kSyntheticBuilding.z * kUnit);
    EXPECT_EQ(qv::read_u8(rdram(), kBuilding + BuildingRecord::kCell), 12);
    EXPECT_EQ(qv::read_u8(rdram(), kBuilding + BuildingRecord::kPartCount), 1);
    EXPECT_EQ(part_damage(), 0);
    EXPECT_EQ(faces_active(), (std::vector<uint8_t>{1, 1, 1, 1}));
    // Its display vertices moved with the placement (segment 9 of its lists).
    const uint32_t type = qv::read_u32(rdram(), kBuilding + BuildingRecord::kType);
    EXPECT_EQ(qv::read_s16(rdram(), type + BuildingType::kVertices),
              kSyntheticBuilding.x - qv::test::kSyntheticBuildingHalfSize);

    // The ground's texture commands name its loaded texels, which lie on 8 bytes.
    const std::vector<uint8_t> texels = qv::test::synthetic_ground_texture();
    uint32_t textured = 0;
    for (uint32_t at = LevelBlock::section(rdram(), kLevelBlock, LevelBlock::kDisplayLists),
                  end = LevelBlock::section(rdram(), kLevelBlock, LevelBlock::kDisplayListsEnd);
         at < end; at += 8) {
        if (qv::read_u32(rdram(), at) >> 24 != kSetTextureImage) continue;
        const uint32_t image = 0x80000000 | qv::read_u32(rdram(), at + 4);
        EXPECT_EQ(image % 8, 0u);
        std::vector<uint8_t> loaded;
        for (uint32_t i = 0; i < texels.size(); ++i) loaded.push_back(qv::read_u8(rdram(), image + i));
        EXPECT_EQ(loaded, texels);
        ++textured;
    }
    EXPECT_EQ(textured, qv::test::kSyntheticGridCells * qv::test::kSyntheticGridCells);

    // The driver at the start and the vehicle where the layout puts them, on the ground.
    const FrameState frame = run_frame({});
    EXPECT_EQ(frame.vehicle_type, kOnFoot);
    using qv::test::kSyntheticLevelStart;
    using qv::test::kSyntheticVehicle;
    EXPECT_EQ(frame.positions.at(kOnFoot), (std::array<int32_t, 3>{kSyntheticLevelStart.x * kUnit, 0,
                                                                    kSyntheticLevelStart.z * kUnit}));
    EXPECT_EQ(frame.positions.at(kType1),
              (std::array<int32_t, 3>{kSyntheticVehicle.x * kUnit, 0, kSyntheticVehicle.z * kUnit}));
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// Each of the driver and the vehicle starts on the flat ground at height 0,
// every word of its height history with it, and stays there as it becomes
// the player: the driver at rest from the first frame of play and on its
// walk, the vehicle at rest once boarded. A history below the ground would
// read as a rise on the first driven frame and launch the instance into the
// air.
TEST_F(SyntheticLevel, TheDriverAndTheVehicleStayOnTheGroundAsEachBecomesThePlayer) {
    for (uint8_t type : {kOnFoot, kType1}) {
        SCOPED_TRACE(static_cast<int>(type));
        const uint32_t motion = VehicleInstance::of_type(type)->motion;
        for (uint32_t word = 0; word < 9; ++word) {
            EXPECT_EQ(qv::read_s32(rdram(), motion + VehicleMotion::kHeightHistory + 4 * word), 0) << word;
        }
    }
    const auto expect_on_the_ground = [](const FrameState& state, uint8_t player) {
        EXPECT_EQ(state.vehicle_type, player);
        EXPECT_EQ(state.positions.at(player)[1], 0);
        EXPECT_EQ(state.player[1], 0);
    };
    constexpr int kSecond = 30;
    for (int frame = 0; frame < kSecond; ++frame) {
        SCOPED_TRACE(frame);
        expect_on_the_ground(run_frame({}), kOnFoot);
    }
    int boarded = -1;
    for (int frame = 0; frame < 150 && boarded < 0; ++frame) {
        SCOPED_TRACE(frame);
        PadInput pad;
        pad.stick_y = 70;
        const FrameState state = run_frame(pad);
        if (state.vehicle_type == kType1) {
            boarded = frame;
        } else {
            expect_on_the_ground(state, kOnFoot);
        }
    }
    ASSERT_GE(boarded, 0) << "the driver never reached the vehicle";
    for (int frame = 0; frame < kSecond; ++frame) {
        SCOPED_TRACE(frame);
        expect_on_the_ground(run_frame({}), kType1);
    }
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

TEST_F(SyntheticLevel, TheDriverWalksToTheVehicleBoardsItAndWrecksTheBuildingWithIt) {
    // The stick pushed up walks ahead, away from the camera, until the
    // driver touches the vehicle and boards it.
    int boarded = -1;
    for (int frame = 0; frame < 150 && boarded < 0; ++frame) {
        SCOPED_TRACE(frame);
        PadInput pad;
        pad.stick_y = 70;
        if (run_frame(pad).vehicle_type == kType1) boarded = frame;
    }
    ASSERT_GE(boarded, 0) << "the driver never reached the vehicle";

    // A drives it straight on into the building: the first hit of a type 1
    // vehicle at speed wrecks the building's one part of strength 2, whose
    // faces then stop colliding.
    int wrecked = -1;
    for (int frame = 0; frame < 200 && wrecked < 0; ++frame) {
        SCOPED_TRACE(frame);
        PadInput pad;
        pad.buttons = kButtonA;
        const FrameState state = run_frame(pad);
        ASSERT_EQ(state.vehicle_type, kType1);
        if (part_damage() == 100) wrecked = frame;
    }
    ASSERT_GE(wrecked, 0) << "the vehicle never hit the building";
    EXPECT_EQ(faces_active(), (std::vector<uint8_t>{0, 0, 0, 0}));
    // The objective's recount counts it: one of the two buildings destroyed.
    ctx()->set_u32(qv::reg::a0, 0);
    func_802C1DD0(rdram(), ctx());
    EXPECT_EQ(gBuildingsTotal.get(rdram()), qv::test::kSyntheticBuildings);
    EXPECT_EQ(qv::read_u8(rdram(), Tally::kCurrent + Tally::kBuildingsDestroyed), 1);
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// The follow camera stands back from the driver at its preset's distance
// (the view's zoom factor is 1 from the start): after a second of play, the
// camera run as the frame's display list runs it each frame, its eye is
// well away from the player, not on it.
TEST_F(SyntheticLevel, TheFollowCameraKeepsItsEyeAwayFromThePlayerInPlay) {
    constexpr uint32_t kReflectView = 0x80700000, kLookAt = 0x80700040, kView = 0x80700080;
    FrameState frame{};
    for (int k = 0; k < 30; ++k) {
        frame = run_frame({});
        qv::call_guest(rdram(), ctx(), func_802507C8, kReflectView, kLookAt, kView);
    }
    const double dx = qv::read_s32(rdram(), gCameraEye.at(0)) / 2048.0 - frame.player[0];
    const double dz = qv::read_s32(rdram(), gCameraEye.at(2)) / 2048.0 - frame.player[2];
    EXPECT_GT(std::hypot(dx, dz), 1000.0);
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// The four walls' faces hold the vehicle in: boarded and driven on with A
// for half a minute (through the building, into the corner), it never
// crosses a wall's inner side.
TEST_F(SyntheticLevel, TheWallsKeepTheVehicleInsideTheLevel) {
    int frame = 0;
    for (; frame < 150 && run_frame({.stick_y = 70}).vehicle_type != kType1; ++frame) {
    }
    ASSERT_LT(frame, 150) << "the driver never reached the vehicle";
    constexpr int32_t kInside = qv::test::kSyntheticWallInset * kUnit;
    constexpr int32_t kFarInside = (qv::test::kSyntheticGridCells * qv::test::kSyntheticCellUnits -
                                    qv::test::kSyntheticWallInset) * kUnit;
    for (int k = 0; k < 900; ++k) {
        SCOPED_TRACE(k);
        PadInput pad;
        pad.buttons = kButtonA;
        const FrameState state = run_frame(pad);
        ASSERT_EQ(state.vehicle_type, kType1);
        const std::array<int32_t, 3>& at = state.positions.at(kType1);
        ASSERT_GT(at[0], kInside);
        ASSERT_LT(at[0], kFarInside);
        ASSERT_GT(at[2], kInside);
        ASSERT_LT(at[2], kFarInside);
    }
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// A walker that leaves the level's bounds goes back to the respawn point,
// and the respawn effect (effect 19 of the image's descriptor table) starts
// there: the sprite takes a slot in the second sprite list, each frame's
// build draws its block with that frame's texels (the ROM item its
// deferred load names), and it frees its slot after its last frame.
TEST_F(SyntheticLevel, AWalkerOutOfBoundsRespawnsWithTheRespawnEffect) {
    for (const char* sprites : {"func_802A6274", "func_802A64A4"}) calls_.on(sprites).real();
    std::vector<uint32_t> loaded;
    calls_.on("func_802A1074").effect([&](uint8_t*, GuestCpuContext* c) { loaded.push_back(c->u32(qv::reg::t6)); });
    run_frame({});
    const VehicleInstance::Layout driver = *VehicleInstance::of_type(kOnFoot);
    const int32_t outside = (qv::read_s16(rdram(), gLevelBounds.at(1)) + 40) * kUnit;
    qv::write_s32(rdram(), driver.x(), outside);

    const FrameState respawned = run_frame({});
    using qv::test::kSyntheticVehicle;
    EXPECT_EQ(respawned.positions.at(kOnFoot),
              (std::array<int32_t, 3>{kSyntheticVehicle.x * kUnit, 0, kSyntheticVehicle.z * kUnit}))
        << "the respawn point of type 1, as a level of kind 4 takes it";
    const uint32_t slot = SpriteSlot::at(0);
    ASSERT_EQ(qv::read_u8(rdram(), slot + SpriteSlot::kInUse), 1);
    EXPECT_EQ(qv::read_u32(rdram(), slot + SpriteSlot::kDef), qv::test::kSyntheticRespawnSprite);
    EXPECT_EQ(qv::read_u8(rdram(), slot + SpriteSlot::kList), 1);

    // Its block's texture load in the second list of the frame just built.
    constexpr uint32_t kSpriteListsB[2] = {0x803C6F70, 0x803C7B70};  // of frame buffer 0 and 1
    const uint32_t list_b = kSpriteListsB[gFrameIndex.get(rdram()) == 0 ? 0 : 1];
    uint32_t loads = 0;
    for (uint32_t at = list_b; at < gSpriteListB.get(rdram()); at += 8) {
        loads += qv::read_u32(rdram(), at) >> 24 == kSetTextureImage;
    }
    EXPECT_EQ(loads, 1u);

    for (int frame = 1; frame < qv::test::kSyntheticRespawnFrames; ++frame) run_frame({});
    EXPECT_EQ(qv::read_u8(rdram(), slot + SpriteSlot::kInUse), 0) << "freed after its last frame";
    std::vector<uint32_t> frames;
    for (uint32_t k = 0; k < qv::test::kSyntheticRespawnFrames; ++k) {
        frames.push_back(qv::test::kSyntheticRespawnFrameItem + k);
    }
    EXPECT_EQ(loaded, frames);
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

}  // namespace
