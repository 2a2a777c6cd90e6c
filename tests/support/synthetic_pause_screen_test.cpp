#include "tests/support/synthetic_pause_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_memory.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/synthetic_rom.h"
#include "translated/game/game_records.h"

namespace synthetic_pause_screen_test {

using namespace qv;
using namespace qv::test;

constexpr uint32_t kCodeSegment = 0x802447C0;

// Guest memory holding only the image's code segment (overlays one and two):
// what play has of the game data once the front-end segment is gone.
class SyntheticPauseScreen : public GuestTest {
protected:
    SyntheticPauseScreen() {
        seed_bytes(kCodeSegment, synthetic_code_segment());
    }
    uint32_t window() const { return WindowRecord::at(kSyntheticPauseWindow); }
    uint32_t option(uint32_t index) const { return WindowOption::at(WindowOption::kMainTable, index); }
    uint16_t option_flags(uint32_t index) { return read_u16(rdram(), option(index) + WindowOption::kFlags); }
};

// The pause window shows options 0 and 1 of the main table, whose texts lie in
// the code segment itself; it pauses play as it opens and takes the
// controller, confirming at once.
TEST_F(SyntheticPauseScreen, ThePauseWindowShowsResumeAndTheOptionsEntryFromTheCodeSegment) {
    EXPECT_EQ(read_u16(rdram(), window() + WindowRecord::kFirstOption), kSyntheticResumeOption);
    EXPECT_EQ(read_u16(rdram(), window() + WindowRecord::kOptionCount), 2u);
    const uint32_t flags = read_u32(rdram(), window() + WindowRecord::kFlags);
    for (uint32_t flag : {WindowRecord::kFlagPauseRequest, WindowRecord::kFlagInteractive,
                          WindowRecord::kFlagConfirmAtOpen}) {
        EXPECT_NE(flags & flag, 0u) << std::hex << flag;
    }
    EXPECT_EQ(flags & WindowRecord::kFlagFrontEndOptions, 0u) << "the options are the main table's";
    EXPECT_GT(read_u16(rdram(), window() + WindowRecord::kWidth), 0u);
    EXPECT_GT(read_u16(rdram(), window() + WindowRecord::kHeight), 0u);

    struct Case {
        uint32_t index;
        const char* text;
        bool resumes;
    };
    for (const Case& c : {Case{kSyntheticResumeOption, kSyntheticResumeText, true},
                          Case{kSyntheticOptionsOption, kSyntheticOptionsText, false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(option_flags(c.index) & WindowOption::kFlagSelectable, 0u);
        EXPECT_EQ((option_flags(c.index) & WindowOption::kFlagResumes) != 0, c.resumes);
        const uint32_t text = read_u32(rdram(), option(c.index) + WindowOption::kText);
        EXPECT_GE(text, kCodeSegment);
        EXPECT_EQ(guest_string(text), c.text);
    }
}

}  // namespace synthetic_pause_screen_test
