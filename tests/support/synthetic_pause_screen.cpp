#include "tests/support/synthetic_pause_screen.h"

#include "tests/support/frontend_data_builder.h"
#include "translated/game/game_records.h"

namespace qv::test {
namespace {

// A stretch of the window texts that no routine of the game reads.
constexpr uint32_t kPauseTexts = 0x8030A400;

// The menus' colours of tests/support/synthetic_frontend.cpp: white, the highlight green.
constexpr uint8_t kTextColour = 7, kHighlightColour = 4;

}  // namespace

void write_synthetic_pause_screen(uint8_t* rdram) {
    FrontEndData data(rdram, kPauseTexts);
    namespace O = ::WindowOption;
    namespace W = ::WindowRecord;
    // A window of 320 x 240 screen units in the middle of the picture.
    data.window(kSyntheticPauseWindow,
                {.width = 160, .height = 56, .x = 80, .y = 92,
                 .flags = W::kFlagPauseRequest | W::kFlagScaled | W::kFlagInteractive | W::kFlagConfirmAtOpen |
                          W::kFlagCancels | W::kFlagResumeOnCancel,
                 .first = kSyntheticResumeOption, .count = 2, .cursor = kSyntheticResumeOption});
    const uint16_t selectable = O::kFlagSelectable | O::kFlagCentred;
    data.option(O::kMainTable, kSyntheticResumeOption,
                {.flags = static_cast<uint16_t>(selectable | O::kFlagResumes), .y = 12, .text_width = 14,
                 .row_height = 13, .text = data.text(kSyntheticResumeText), .colour = kTextColour,
                 .cursor_colour = kHighlightColour});
    data.option(O::kMainTable, kSyntheticOptionsOption,
                {.flags = selectable, .y = 30, .text_width = 14, .row_height = 13,
                 .text = data.text(kSyntheticOptionsText), .colour = kTextColour, .cursor_colour = kHighlightColour});
}

}  // namespace qv::test
