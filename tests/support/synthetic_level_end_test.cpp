#include "tests/support/synthetic_level_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/guest/guest_memory.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/rgba5551_texel.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"
#include "tests/support/synthetic_level_select.h"
#include "tests/support/synthetic_rom.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace synthetic_level_end_test {

using namespace qv;
using namespace qv::test;

constexpr uint32_t kCodeSegment = 0x802447C0, kFrontEndSegment = 0x801E7000;

// Guest memory holding both of the image's segments, each of its two overlays.
class SyntheticLevelEnd : public GuestTest {
protected:
    SyntheticLevelEnd() {
        for (const auto& [base, first] : {std::pair{kCodeSegment, 0}, std::pair{kFrontEndSegment, 2}}) {
            std::vector<uint8_t> bytes = default_overlay_contents(first);
            const std::vector<uint8_t> second = default_overlay_contents(first + 1);
            bytes.insert(bytes.end(), second.begin(), second.end());
            seed_bytes(base, bytes);
        }
    }
    uint16_t window_u16(uint32_t window, uint32_t field) { return read_u16(rdram(), WindowRecord::at(window) + field); }
    uint32_t window_flags(uint32_t window) { return read_u32(rdram(), WindowRecord::at(window) + WindowRecord::kFlags); }
    uint16_t option_flags(uint32_t table, uint32_t index) {
        return read_u16(rdram(), WindowOption::at(table, index) + WindowOption::kFlags);
    }
    std::string option_text(uint32_t table, uint32_t index) {
        return guest_string(read_u32(rdram(), WindowOption::at(table, index) + WindowOption::kText));
    }
};

// The two windows of play that end a level show one line of the main table
// each, take no controller and close by themselves.
TEST_F(SyntheticLevelEnd, TheWindowsThatEndPlayShowOneLineAndCloseByThemselves) {
    for (const auto& [window, option, text] :
         {std::tuple{kSyntheticResultWindow, kSyntheticResultOption, kSyntheticResultText},
          std::tuple{kSyntheticTimeUpWindow, kSyntheticTimeUpOption, kSyntheticTimeUpText}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(window_u16(window, WindowRecord::kFirstOption), option);
        EXPECT_EQ(window_u16(window, WindowRecord::kOptionCount), 1u);
        EXPECT_EQ(window_u16(window, WindowRecord::kCloseSeconds), kSyntheticLevelEndWindowSeconds);
        EXPECT_EQ(window_flags(window) & (WindowRecord::kFlagInteractive | WindowRecord::kFlagFrontEndOptions), 0u);
        EXPECT_GT(window_u16(window, WindowRecord::kWidth), 0u);
        EXPECT_EQ(option_text(WindowOption::kMainTable, option), text);
        EXPECT_EQ(option_flags(WindowOption::kMainTable, option) & WindowOption::kFlagSelectable, 0u);
    }
}

// The level kinds' windows: the one in play after a lost run offers trying
// again and quitting, B answering too; the result screen's, of the front-end
// options, shows the level's name and the run's time above its four choices,
// the last of which is the level select.
TEST_F(SyntheticLevelEnd, TheLevelKindsWindowsOfferTheirChoicesInOrder) {
    struct Case {
        uint32_t window;
        uint32_t table;
        std::vector<std::pair<uint32_t, std::string>> lines;  // option, text ("" for a printed line)
        uint32_t first_choice;
    };
    const uint32_t main = WindowOption::kMainTable, front_end = WindowOption::kFrontEndTable;
    for (const Case& c :
         {Case{kSyntheticRetryWindow,
               main,
               {{kSyntheticTryAgainOption, kSyntheticTryAgainText}, {kSyntheticQuitOption, kSyntheticQuitText}},
               0},
          Case{kSyntheticLevelEndWindow,
               front_end,
               {{kSyntheticLevelNameOption, ""},
                {kSyntheticResultTimeOption, ""},
                {kSyntheticSaveOption, kSyntheticSaveText},
                {kSyntheticVehicleOption, kSyntheticVehicleText},
                {kSyntheticReplayOption, kSyntheticReplayText},
                {kSyntheticLevelSelectOption, kSyntheticLevelSelectText}},
               2}}) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(window_u16(c.window, WindowRecord::kFirstOption), c.lines.front().first);
        EXPECT_EQ(window_u16(c.window, WindowRecord::kOptionCount), c.lines.size());
        const uint32_t flags = window_flags(c.window);
        EXPECT_EQ((flags & WindowRecord::kFlagFrontEndOptions) != 0, c.table == front_end);
        for (uint32_t flag : {WindowRecord::kFlagInteractive, WindowRecord::kFlagConfirmAtOpen, WindowRecord::kFlagCancels}) {
            EXPECT_NE(flags & flag, 0u) << std::hex << flag;
        }
        for (uint32_t k = 0; k < c.lines.size(); ++k) {
            const auto& [option, text] = c.lines[k];
            SCOPED_TRACE(option);
            EXPECT_EQ(option, c.lines.front().first + k);
            EXPECT_EQ((option_flags(c.table, option) & WindowOption::kFlagSelectable) != 0, k >= c.first_choice);
            if (!text.empty()) {
                EXPECT_EQ(option_text(c.table, option), text);
            }
        }
    }
    // The printed lines take the tally's texts, the time by the format.
    EXPECT_EQ(read_u32(rdram(), WindowOption::at(front_end, kSyntheticLevelNameOption) + WindowOption::kText),
              0x8036B980u);
    EXPECT_EQ(read_u32(rdram(), WindowOption::at(front_end, kSyntheticResultTimeOption) + WindowOption::kText),
              0x8036BA28u);
    EXPECT_EQ(guest_string(0x8020EF88), kSyntheticResultTimeFormat);
    EXPECT_EQ(guest_string(0x8020EEE8), "%s");
    // The game puts the result screen's cursor (on the level select after a
    // first result) before it asks for the window: the window keeps it.
    EXPECT_NE(window_flags(kSyntheticLevelEndWindow) & WindowRecord::kFlagKeepCursor, 0u);
    // The kinds' windows by kind bit, in each segment's table.
    EXPECT_EQ(read_u8(rdram(), 0x802F4870 + 2), kSyntheticRetryWindow);
    EXPECT_EQ(read_u8(rdram(), 0x802F4868 + 2), kSyntheticLevelEndWindow);
}

// The rank pictures as the rank panel loads them, through the game's loader
// from the image's item store: four of the coloured bands, each slot with its
// colour table, then the fifth from its stored bands. Each shows its rank's
// colour inside the black rim, the border clear.
TEST_F(SyntheticLevelEnd, TheRankPicturesLoadInTheirRanksColours) {
    RomItemStore::install(synthetic_image());
    SyncMessageFakes dma;
    gHeapTop.set(rdram(), 0x80400000);
    call_guest(rdram(), ctx(), func_80272C5C, 0x802082E4u, 0x802082D8u, 4u, 2u, 0u, 1.0f);
    const uint32_t first = result_u32(ctx());
    call_guest(rdram(), ctx(), func_80272C5C, 0x802082E8u, 0u, 1u, 2u, 1u, 1.0f);
    for (uint32_t rank = 0; rank < 5; ++rank) {
        SCOPED_TRACE(rank);
        const uint32_t slot = first + rank;
        for (uint32_t band = 0; band < 2; ++band) {
            const uint32_t texels = read_u32(rdram(), gSpriteBandTex.at(2 * slot + band));
            // Row 16 of each band: the clear border, the rim, the rank's colour.
            const uint32_t row = texels + 2 * 64 * 16;
            EXPECT_EQ(read_u16(rdram(), row + 2 * 2) & 1, 0) << "band " << band;
            EXPECT_EQ(read_u16(rdram(), row + 2 * 6), 1) << "band " << band;
            EXPECT_EQ(read_u16(rdram(), row + 2 * 32), rgba5551_texel(kSyntheticRankRgb[rank])) << "band " << band;
        }
    }
}

// Story step 4's scene, which a first result leads to: the step's line names
// the level of the first hidden item still to find (the image places them
// all in level 0) in the story window, which shows that one line of the
// front-end options over the first background and closes by itself.
TEST_F(SyntheticLevelEnd, StoryStep4sSceneNamesTheNextLevelInAWindowThatClosesByItself) {
    CallRecorder calls;
    calls.on({{"func_80255DC8"}, {"func_80200714", 1}, {"func_8026AF6C", 1}});
    gSaveSlot.set(rdram(), 0);
    write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kStoryStep, 4);
    call_guest(rdram(), ctx(), func_802860F0);
    const std::vector<std::string> lines = calls.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "func_8026AF6C(0x801A)"), lines.end());
    // Its front end shows the first background.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "func_80200714(1)"), lines.end());
    static_assert(kSyntheticStoryWindow == 0x1A);
    const uint32_t option = WindowOption::at(WindowOption::kFrontEndTable, kSyntheticStoryOption);
    EXPECT_EQ(guest_string(read_u32(rdram(), option + WindowOption::kText)),
              std::string("NEXT: ") + kSyntheticStartLevelCaption);
    EXPECT_NE(window_flags(kSyntheticStoryWindow) & WindowRecord::kFlagFrontEndOptions, 0u);
    EXPECT_EQ(window_flags(kSyntheticStoryWindow) & WindowRecord::kFlagInteractive, 0u);
    EXPECT_EQ(window_u16(kSyntheticStoryWindow, WindowRecord::kFirstOption), kSyntheticStoryOption);
    EXPECT_EQ(window_u16(kSyntheticStoryWindow, WindowRecord::kOptionCount), 1);
    EXPECT_EQ(window_u16(kSyntheticStoryWindow, WindowRecord::kCloseSeconds), kSyntheticLevelEndWindowSeconds);
}

}  // namespace synthetic_level_end_test
