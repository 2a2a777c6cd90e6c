// The synthetic image's level select as the game reads it: the globe's block
// inflates from its stored member to the layout the globe's list addresses,
// the level records and the slot a new game leaves open exactly the road's
// three levels and lead the first level to the vehicle selection, the new
// game's sequence plays and ranks the intro level, and every level the globe
// offers holds its block where the game's loader reads it.
#include "tests/support/synthetic_level_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/rom/executable_overlay.h"
#include "tests/support/call_recorder.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/inflate_tables.h"
#include "tests/support/loaded_level_block.h"
#include "tests/support/print_engine_data.h"
#include "tests/support/rgba5551_texel.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_rom.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace qv::test;

uint16_t be16(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1)); }

TEST(SyntheticLevelSelect, TheGlobeBlockInflatesToCellPicturesThenTheFieldAndMarkerPictures) {
    const Bytes block = synthetic_globe_block();
    ASSERT_EQ(block.size(), 6u * 49u * GlobeBlock::kCellBytes + GlobeBlock::kFieldPictures);
    const std::span<const uint8_t> member(synthetic_image().data() + kSyntheticGlobeBlock.rom, kSyntheticGlobeBlock.stored_length);
    const auto inflated = qv::inflate_executable_overlay(member, block.size());
    EXPECT_TRUE(std::equal(inflated.begin(), inflated.end(), block.begin(), block.end()));
    // A checker of the two colours: neighbouring cells differ, every mip level of a cell is its colour.
    const size_t cell = GlobeBlock::cell(0, 0, 0, 0), next = GlobeBlock::cell(0, 0, 0, 1);
    EXPECT_NE(be16(block, cell), be16(block, next));
    for (uint32_t offset : {0u, 0x248u, 0x2F0u, 0x328u, 0x340u}) {
        EXPECT_EQ(be16(block, cell + offset), be16(block, cell)) << offset;
    }
    EXPECT_EQ(be16(block, GlobeBlock::cell(0, 1, 0, 0)), be16(block, next)) << "the next row starts on the other colour";
    // The cursor marker's first frame: opaque yellow in the middle, clear in the corner (32-bit RGBA).
    const size_t marker = block.size() - GlobeBlock::kMarkerPictures;
    const size_t middle = marker + 4 * (32 * 16 + 16);
    EXPECT_EQ(block[middle], 0xFF);
    EXPECT_EQ(block[middle + 1], 0xFF);
    EXPECT_EQ(block[middle + 2], 0x00);
    EXPECT_EQ(block[middle + 3], 0xFF);
    EXPECT_EQ(block[marker + 3], 0x00);
}

// The count-in's images as the level start loads them (one member, five
// images of 0x8000 bytes): each shows its own count, in its colour on the
// band and nowhere else.
TEST(SyntheticLevelSelect, TheCountInsImagesShowTheirCountsOnTheBand) {
    constexpr size_t kImageBytes = 256 * 64 * 2;
    const std::span<const uint8_t> member(synthetic_image().data() + kSyntheticStartBanner.rom,
                                          kSyntheticStartBanner.stored_length);
    const auto images = qv::inflate_executable_overlay(member, kStartBannerImages * kImageBytes);
    const uint16_t count_texel = rgba5551_texel(kSyntheticStartBannerRgb);
    std::vector<Bytes> seen;
    for (uint32_t n = 0; n < kStartBannerImages; ++n) {
        SCOPED_TRACE(kSyntheticStartBannerCounts[n]);
        const Bytes picture(images.begin() + n * kImageBytes, images.begin() + (n + 1) * kImageBytes);
        size_t lit = 0;
        for (size_t y = 0; y < 64; ++y) {
            for (size_t x = 0; x < 256; ++x) {
                if (be16(picture, 2 * (256 * y + x)) != count_texel) continue;
                ++lit;
                EXPECT_TRUE(y >= 8 && y < 56) << x << ", " << y;
            }
        }
        EXPECT_GT(lit, 0u);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), picture), seen.end()) << "another count's picture";
        seen.push_back(picture);
    }
}

TEST(SyntheticLevelSelect, TheFirstIntroAndShortLevelsRangesHoldTheDemoLevelsStoredBlock) {
    const Bytes& rom = synthetic_image();
    const auto range = [&](const SyntheticRomBlock& block) {
        return Bytes(rom.begin() + block.rom, rom.begin() + block.rom + block.stored_length);
    };
    for (const SyntheticRomBlock& level : {kSyntheticFirstLevelData, kSyntheticIntroLevelData, kSyntheticShortLevelData}) {
        EXPECT_EQ(level.stored_length, kSyntheticDemoLevelData.stored_length);
        EXPECT_EQ(range(level), range(kSyntheticDemoLevelData));
    }
}

// The image's data of the two screens in guest memory, slot 0 as the new
// game leaves it: its vehicles, the intro level ranked 5, story step 0.
class SyntheticLevelSelectRoad : public GuestTest {
protected:
    SyntheticLevelSelectRoad() {
        seed_synthetic_level_code_data(rdram());
        write_synthetic_level_select_code_data(rdram());
        write_synthetic_level_select_segment(rdram());
        gSaveSlot.set(rdram(), 0);
        qv::write_u32(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kVehiclesBoarded, SaveSlotRecord::kNewSlotVehicles);
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + kSyntheticIntroLevel, 5);
    }
    uint32_t answer(GuestFunction* function, uint32_t level) {
        qv::call_guest(rdram(), ctx(), function, level);
        return qv::result_u32(ctx());
    }
};

TEST_F(SyntheticLevelSelectRoad, ANewGameOpensTheStartTheIntroAndTheFirstLevelOnly) {
    for (uint32_t level = 0; level < 60; ++level) {
        const bool road = level == kSyntheticStartLevel || level == kSyntheticIntroLevel || level == kSyntheticFirstLevel;
        EXPECT_EQ(answer(func_801F1DA8, level), road ? 1u : 0u) << "level " << level;
    }
    EXPECT_EQ(answer(func_801FE760, kSyntheticFirstLevel), 0u) << "the first level is not locked";
}

// A result in the first level opens the short level beside it, which is
// not locked; before it, the short level stays closed.
TEST_F(SyntheticLevelSelectRoad, TheFirstLevelsResultOpensTheShortLevel) {
    EXPECT_EQ(answer(func_801F1DA8, kSyntheticShortLevel), 0u);
    qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + kSyntheticFirstLevel, 1);
    for (uint32_t level = 0; level < 60; ++level) {
        const bool open = level == kSyntheticStartLevel || level == kSyntheticIntroLevel ||
                          level == kSyntheticFirstLevel || level == kSyntheticShortLevel;
        EXPECT_EQ(answer(func_801F1DA8, level), open ? 1u : 0u) << "level " << level;
    }
}

// Every level the globe offers on the road (a new game's three, and the
// short level the first level's result opens) has its block where the level
// start's loader looks: its range of the game's level table inflates to the
// demo level's block, or the start level's for level 0.
TEST_F(SyntheticLevelSelectRoad, EveryLevelTheGlobeOffersLoadsItsBlock) {
    qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + kSyntheticFirstLevel, 1);
    const Bytes demo = synthetic_demo_level(), start = synthetic_start_level();
    EXPECT_NE(start, demo);
    std::vector<uint32_t> offered;
    for (uint32_t level = 0; level < 60; ++level) {
        if (answer(func_801F1DA8, level) == 0) continue;
        offered.push_back(level);
        const Bytes block = loaded_level_block(rdram(), ctx(), synthetic_image(), level, 0x80400000);
        EXPECT_EQ(block, level == kSyntheticStartLevel ? start : demo)
            << "level " << level << ": a block of " << block.size() << " bytes";
    }
    EXPECT_EQ(offered, (std::vector<uint32_t>{kSyntheticStartLevel, kSyntheticFirstLevel, kSyntheticShortLevel,
                                              kSyntheticIntroLevel}));
}

// The new game's sequence (kind 4) as the game loop runs it: its set-up,
// the start level, the intro set-up that loads the first demo of the image's
// demo bank (which names the level played), and its end, which ranks the
// intro level and leads to the level select on the start level. The level
// select then offers the road's levels.
TEST_F(SyntheticLevelSelectRoad, TheNewGamesSequencePlaysTheIntroLevelRanksItAndOpensTheLevelSelectOnTheStart) {
    const uint32_t grade = SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + kSyntheticIntroLevel;
    qv::write_u8(rdram(), grade, 0);
    RomItemStore::install(synthetic_image());
    seed_inflate_tables(rdram());
    SyncMessageFakes dma;  // the demo bank by cartridge DMA
    FakeSoundPlayer sounds(rdram());
    gHeapTop.set(rdram(), 0x80400000);

    qv::call_guest(rdram(), ctx(), func_802995F0, 4u);
    qv::call_guest(rdram(), ctx(), func_80299C0C);
    EXPECT_EQ(gCurrentLevel.get(rdram()), kSyntheticIntroLevel);
    qv::call_guest(rdram(), ctx(), func_80299C20);
    EXPECT_EQ(gCurrentLevel.get(rdram()), kSyntheticIntroLevel) << "the first demo plays another level";

    qv::call_guest(rdram(), ctx(), func_80299E10, 1u);
    ASSERT_FALSE(sounds.events().empty());
    EXPECT_TRUE(sounds.events().back().starts_with("play(30)")) << "the success sound";
    EXPECT_EQ(qv::read_u8(rdram(), grade), 5);
    EXPECT_EQ(gCurrentLevel.get(rdram()), kSyntheticStartLevel);
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4000));
    for (uint8_t level : {kSyntheticStartLevel, kSyntheticIntroLevel, kSyntheticFirstLevel}) {
        EXPECT_EQ(answer(func_801F1DA8, level), 1u) << "level " << int{level};
    }
}

// The first level's start from the front end: the level status init and
// the briefing's first second write its two lines from the image's formats
// and point the briefing window's lines at them.
TEST_F(SyntheticLevelSelectRoad, TheFirstAndTheShortLevelsBriefingsNameTheirGoalAndTheirTime) {
    write_print_engine_data(rdram());
    for (const auto& [level, time] : {std::pair{kSyntheticFirstLevel, kSyntheticBriefingTime},
                                      std::pair{kSyntheticShortLevel, kSyntheticShortBriefingTime}}) {
        SCOPED_TRACE(int{level});
        CallRecorder calls;
        calls.on({{"func_8028B4C4", 6}, {"func_80272C5C", 6}, {"func_8026AF6C", 1}, {"func_8026205C", 1},
                  {"func_80260650", 3}});
        gCurrentLevel.set(rdram(), level);
        gLevelKind.set(rdram(), kSyntheticFirstLevelKind);
        gGameStatePending.set(rdram(), state_lo(0x2000));
        gHeapTop.set(rdram(), 0x80400000);
        qv::call_guest(rdram(), ctx(), func_80262320, uint32_t{level});
        qv::call_guest(rdram(), ctx(), func_80262840);

        const auto line = [&](uint32_t item) {
            return guest_string(qv::read_u32(rdram(), WindowOption::at(WindowOption::kMainTable, item) + WindowOption::kText));
        };
        EXPECT_EQ(line(36), kSyntheticBriefingGoal);
        EXPECT_EQ(line(37), time);
        const std::vector<std::string> lines = calls.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "func_8026AF6C(0x8009)"), lines.end()) << "the window's request";
    }
}

TEST_F(SyntheticLevelSelectRoad, ChoosingTheFirstLevelLeadsToTheVehicleSelection) {
    qv::call_guest(rdram(), ctx(), func_80299FE8, uint32_t{kSyntheticFirstLevel});
    EXPECT_EQ(ctx()->u32(qv::reg::v0), 0u);
    EXPECT_EQ(ctx()->u32(qv::reg::v1), 0x20000000u);
    // Two of its vehicles are the slot's, so the selection is shown.
    const uint32_t allowed = qv::read_u32(rdram(), LevelMission::at(kSyntheticFirstLevel) + LevelMission::kVehicleMask);
    EXPECT_EQ(__builtin_popcount(allowed & SaveSlotRecord::kNewSlotVehicles), 2);
}

}  // namespace
