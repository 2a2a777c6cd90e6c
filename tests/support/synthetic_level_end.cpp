#include "tests/support/synthetic_level_end.h"

#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "core/guest/guest_memory.h"
#include "tests/support/free_room.h"
#include "tests/support/frontend_data_builder.h"
#include "translated/game/game_records.h"

namespace qv::test {
namespace {

// Rooms of the two segments' data that no routine names, for the texts.
constexpr uint32_t kCodeTexts = 0x8030A480, kCodeTextsEnd = 0x8030A500;
constexpr uint32_t kFrontEndTexts = 0x8020FF00, kFrontEndTextsEnd = 0x8020FF80;

// The level kind's bit whose windows these are: kind 4, destroy buildings.
constexpr uint32_t kBuildingsKindBit = 2;

// After the result window has closed the level waits this long (retraces)
// for the result music before it fades out, for the levels of kinds with a
// bit of 0x81 (second word) and the others (first word).
constexpr uint32_t kResultWaits = 0x802E8CD0;
constexpr uint32_t kResultWait = 180;

// The result screen's level name and run time, as the tally prints them.
constexpr uint32_t kLevelNameText = 0x8036B980;
constexpr uint32_t kLevelNameFormat = 0x8020EEE8;
constexpr uint32_t kResultTimeText = 0x8036BA28;
constexpr uint32_t kResultTimeFormat = 0x8020EF88;

// Story step 4's line: its format in the code segment's data and the text it prints.
constexpr uint32_t kStoryFormat = 0x8030C9D0, kStoryText = 0x8036EBA0;
// The story steps' front-end load modes, a byte per step.
constexpr uint32_t kStoryLoadModes = 0x802FDA60;

// The rank pictures: the band items of the four coloured ones and the
// items of their colour tables (no rank, ranks 1, 2 and 3), then the fifth
// picture's two bands (rank 4), each a list of u16 item numbers.
constexpr uint32_t kRankBands = 0x802082E4, kRankColourTables = 0x802082D8, kFifthRankBands = 0x802082E8;
constexpr uint32_t kRankBandItem = 3010;         // two: the bands of the coloured pictures
constexpr uint32_t kRankColourTableItem = 3012;  // four, one per picture
constexpr uint32_t kFifthRankBandItem = 3016;    // two
constexpr uint32_t kColourTableBytes = 0x80;       // what the loader copies per picture
constexpr uint32_t kPictureSide = 64, kBandRows = 32;
constexpr uint8_t kClearEntry = 0, kRankEntry = 1, kRimEntry = 2;

// The menus' colours of tests/support/synthetic_frontend.cpp: white, the highlight green.
constexpr uint8_t kTextColour = 7, kHighlightColour = 4;

constexpr const char* kWriter = "the level end";

// The entry of a picture texel at (s, t): a square of the rank's colour, a
// black rim of four texels round it and a clear border of four more.
uint8_t picture_entry(uint32_t s, uint32_t t) {
    const auto within = [](uint32_t v, uint32_t inset) { return v >= inset && v < kPictureSide - inset; };
    if (within(s, 8) && within(t, 8)) return kRankEntry;
    if (within(s, 4) && within(t, 4)) return kRimEntry;
    return kClearEntry;
}

// A 15-bit colour table entry of an 0xRRGGBB colour (each channel 0 or 255).
uint16_t entry15(uint32_t rgb) {
    const auto five = [&](int shift) { return static_cast<uint16_t>(((rgb >> shift) & 0xFF) >> 3); };
    return static_cast<uint16_t>(five(16) << 10 | five(8) << 5 | five(0));
}

// One band of a coloured picture (rows band * 32 up), as tokens of the
// colour-table method: two texels per token, the table entry and the alpha
// bit of each.
std::vector<uint16_t> band_tokens(uint32_t band) {
    std::vector<uint16_t> tokens;
    for (uint32_t t = band * kBandRows; t < (band + 1) * kBandRows; ++t) {
        for (uint32_t s = 0; s < kPictureSide; s += 2) {
            const uint8_t first = picture_entry(s, t), second = picture_entry(s + 1, t);
            tokens.push_back(static_cast<uint16_t>(first << 9 | (first != kClearEntry ? 1 : 0) << 8 | second << 1 |
                                                   (second != kClearEntry ? 1 : 0)));
        }
    }
    return tokens;
}

// A colour table: the rank's colour, black for the rim, clear (entry 0) elsewhere.
std::vector<uint8_t> colour_table(uint32_t rgb) {
    std::vector<uint8_t> table(kColourTableBytes, 0);
    const auto put = [&](uint8_t entry, uint16_t value) {
        table[2 * entry] = static_cast<uint8_t>(value >> 8);
        table[2 * entry + 1] = static_cast<uint8_t>(value);
    };
    put(kRankEntry, entry15(rgb));
    put(kRimEntry, 0);
    return table;
}

// The fifth picture's band as stored 16-bit RGBA texels.
std::vector<uint8_t> stored_band(uint32_t band, uint32_t rgb) {
    std::vector<uint8_t> texels;
    for (uint32_t t = band * kBandRows; t < (band + 1) * kBandRows; ++t) {
        for (uint32_t s = 0; s < kPictureSide; ++s) {
            const uint8_t entry = picture_entry(s, t);
            const uint16_t texel = entry == kRankEntry ? static_cast<uint16_t>(entry15(rgb) << 1 | 1)
                                   : entry == kRimEntry ? uint16_t{1}
                                                        : uint16_t{0};
            texels.push_back(static_cast<uint8_t>(texel >> 8));
            texels.push_back(static_cast<uint8_t>(texel));
        }
    }
    return texels;
}

}  // namespace

void write_synthetic_level_end_code_data(uint8_t* rdram) {
    check_free(rdram, kCodeTexts, kCodeTextsEnd, kWriter);
    FrontEndData data(rdram, kCodeTexts);
    namespace O = ::WindowOption;
    namespace W = ::WindowRecord;
    write_u8(rdram, LevelKindTables::kWindowOutsidePlay + kBuildingsKindBit, kSyntheticLevelEndWindow);
    write_u8(rdram, LevelKindTables::kWindowInPlay + kBuildingsKindBit, kSyntheticRetryWindow);
    write_u32(rdram, kResultWaits, kResultWait);
    write_u32(rdram, kResultWaits + 4, kResultWait);

    // The two windows of play: one line each, closing by themselves.
    for (const auto& [window, option, text] : {std::tuple{kSyntheticResultWindow, kSyntheticResultOption, kSyntheticResultText},
                                               std::tuple{kSyntheticTimeUpWindow, kSyntheticTimeUpOption, kSyntheticTimeUpText}}) {
        data.window(window, {.width = 200, .height = 30, .x = 60, .y = 60, .flags = W::kFlagScaled,
                             .close_seconds = kSyntheticLevelEndWindowSeconds, .first = static_cast<uint16_t>(option),
                             .count = 1, .cursor = static_cast<uint16_t>(option)});
        data.option(O::kMainTable, option,
                    {.flags = O::kFlagCentred, .y = 8, .text_width = 14, .row_height = 13, .text = data.text(text),
                     .colour = kTextColour, .cursor_colour = kTextColour});
    }
    // The window in play after a lost run: try again or quit; B quits too.
    data.window(kSyntheticRetryWindow,
                {.width = 160, .height = 56, .x = 80, .y = 92,
                 .flags = W::kFlagScaled | W::kFlagInteractive | W::kFlagConfirmAtOpen | W::kFlagCancels,
                 .first = kSyntheticTryAgainOption, .count = 2, .cursor = kSyntheticTryAgainOption});
    for (const auto& [option, text, y] : {std::tuple{kSyntheticTryAgainOption, kSyntheticTryAgainText, 12},
                                          std::tuple{kSyntheticQuitOption, kSyntheticQuitText, 30}}) {
        data.option(O::kMainTable, option,
                    {.flags = static_cast<uint16_t>(O::kFlagSelectable | O::kFlagCentred), .y = static_cast<int16_t>(y),
                     .text_width = 14, .row_height = 13, .text = data.text(text), .colour = kTextColour,
                     .cursor_colour = kHighlightColour});
    }
    // The result screen's window, of the front-end options: the level's
    // name, the time line, then the four choices; the rank panel lies to its
    // left. The game puts its cursor before it asks for the window, which
    // keeps it.
    data.window(kSyntheticLevelEndWindow,
                {.width = 150, .height = 130, .x = 160, .y = 70,
                 .flags = W::kFlagScaled | W::kFlagInteractive | W::kFlagFrontEndOptions | W::kFlagConfirmAtOpen |
                          W::kFlagCancels | W::kFlagKeepCursor,
                 .first = kSyntheticLevelNameOption, .count = 6, .cursor = kSyntheticLevelSelectOption});
    // Story step 4's scene: one line of the front-end options, closing by itself.
    check_free(rdram, W::at(kSyntheticStoryWindow), W::at(kSyntheticStoryWindow) + W::kSize, kWriter);
    data.window(kSyntheticStoryWindow, {.width = 200, .height = 30, .x = 60, .y = 60,
                                        .flags = W::kFlagScaled | W::kFlagFrontEndOptions,
                                        .close_seconds = kSyntheticLevelEndWindowSeconds,
                                        .first = kSyntheticStoryOption, .count = 1, .cursor = kSyntheticStoryOption});
    check_free(rdram, kStoryFormat, kStoryFormat + 16, kWriter);
    data.text_at(kStoryFormat, kSyntheticStoryFormat);
    // The scene's front end loads the first background, as the level select's does.
    check_free(rdram, kStoryLoadModes + 4, kStoryLoadModes + 5, kWriter);
    write_u8(rdram, kStoryLoadModes + 4, 1);
    if (data.text("") > kCodeTextsEnd) throw std::logic_error("the level end's texts overrun their room");
}

void write_synthetic_level_end_segment(uint8_t* rdram) {
    check_free(rdram, kFrontEndTexts, kFrontEndTextsEnd, kWriter);
    FrontEndData data(rdram, kFrontEndTexts);
    namespace O = ::WindowOption;
    check_free(rdram, O::at(O::kFrontEndTable, kSyntheticLevelNameOption),
               O::at(O::kFrontEndTable, kSyntheticLevelSelectOption + 1), kWriter);
    data.text_at(kLevelNameFormat, "%s");
    data.text_at(kResultTimeFormat, kSyntheticResultTimeFormat);
    for (const auto& [option, text, y] : {std::tuple{kSyntheticLevelNameOption, kLevelNameText, 8},
                                          std::tuple{kSyntheticResultTimeOption, kResultTimeText, 24}}) {
        data.option(O::kFrontEndTable, option,
                    {.flags = O::kFlagCentred, .y = static_cast<int16_t>(y), .text_width = 12, .row_height = 12,
                     .text = text, .colour = kTextColour, .cursor_colour = kTextColour});
    }
    check_free(rdram, O::at(O::kFrontEndTable, kSyntheticStoryOption),
               O::at(O::kFrontEndTable, kSyntheticStoryOption + 1), kWriter);
    data.option(O::kFrontEndTable, kSyntheticStoryOption,
                {.flags = O::kFlagCentred, .y = 8, .text_width = 12, .row_height = 12, .text = kStoryText,
                 .colour = kTextColour, .cursor_colour = kTextColour});
    int16_t y = 46;
    for (const auto& [option, text] : {std::pair{kSyntheticSaveOption, kSyntheticSaveText},
                                       std::pair{kSyntheticVehicleOption, kSyntheticVehicleText},
                                       std::pair{kSyntheticReplayOption, kSyntheticReplayText},
                                       std::pair{kSyntheticLevelSelectOption, kSyntheticLevelSelectText}}) {
        data.option(O::kFrontEndTable, option,
                    {.flags = static_cast<uint16_t>(O::kFlagSelectable | O::kFlagCentred), .y = y, .text_width = 12,
                     .row_height = 12, .text = data.text(text), .colour = kTextColour,
                     .cursor_colour = kHighlightColour});
        y = static_cast<int16_t>(y + 18);
    }
    for (uint32_t band = 0; band < 2; ++band) {
        write_u16(rdram, kRankBands + 2 * band, static_cast<uint16_t>(kRankBandItem + band));
        write_u16(rdram, kFifthRankBands + 2 * band, static_cast<uint16_t>(kFifthRankBandItem + band));
    }
    for (uint32_t picture = 0; picture < 4; ++picture) {
        write_u16(rdram, kRankColourTables + 2 * picture, static_cast<uint16_t>(kRankColourTableItem + picture));
    }
    if (data.text("") > kFrontEndTextsEnd) throw std::logic_error("the level end's texts overrun their room");
}

std::optional<RomItem> synthetic_level_end_item(uint32_t item) {
    if (item >= kRankBandItem && item < kRankBandItem + 2) return token_item(4, band_tokens(item - kRankBandItem));
    if (item >= kRankColourTableItem && item < kRankColourTableItem + 4) {
        return stored_item(colour_table(kSyntheticRankRgb[item - kRankColourTableItem]));
    }
    if (item >= kFifthRankBandItem && item < kFifthRankBandItem + 2) {
        return stored_item(stored_band(item - kFifthRankBandItem, kSyntheticRankRgb[4]));
    }
    return std::nullopt;
}

}  // namespace qv::test
