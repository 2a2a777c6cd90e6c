// The front end's data in the synthetic image: what the title state reads of
// the front-end segment (its window options and texts, the slot ticker's
// panel, texts and camera values, the title picture's sounds and captions)
// and of the code segment's data (the title window, its frame mesh and
// colours, the picture's frame texture, the window and text constants), and
// the text printer's font in the ROM item store. The writers put everything
// at the game's addresses in a guest memory, from which the image copies the
// bytes into its overlays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tests/support/rom_item_store.h"

namespace qv::test {

// The title window (request 0x8035): "PRESS START" above the picture's
// caption, under the picture; START or A answers it.
inline constexpr uint32_t kSyntheticTitleWindow = 53;
// The slot menu (request 0x800A): the four slot rows "1. EMPTY" .. "4. EMPTY"
// (a slot's number and its name; an empty slot holds the default name) above
// "ERASE GAME". The name wheel (0x800B): "ENTER YOUR NAME" and the name
// field at the top, the dial's 33 characters below, A..Z, then 0..5 and the
// delete character.
inline constexpr uint32_t kSyntheticSlotWindow = 10, kSyntheticNameWindow = 11;
inline constexpr const char* kSyntheticDefaultSlotName = "EMPTY";
inline constexpr const char* kSyntheticDial = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\x7F";
// The captions of the four title pictures (the window's second line) and the
// ticker text shown with each (the title's simple text form, one per slot).
inline constexpr const char* kSyntheticTitleCaptions[4] = {"YELLOW PICTURE", "GREEN PICTURE", "RED PICTURE",
                                                           "BLUE PICTURE"};
inline constexpr const char* kSyntheticTitleTickers[4] = {
    "TEST TITLE: THE YELLOW PICTURE, 1 OF 4 - PRESS START",
    "TEST TITLE: THE GREEN PICTURE, 2 OF 4 - PRESS START",
    "TEST TITLE: THE RED PICTURE, 3 OF 4 - PRESS START",
    "TEST TITLE: THE BLUE PICTURE, 4 OF 4 - PRESS START",
};

// Colours of the title's frames (0xRRGGBB), as the window shows them where
// nothing is blended:
// - the picture's frame, white texels under primitive grey 200;
inline constexpr uint32_t kSyntheticTitleFrameRgb = 0xC8C8C8;
// - a window's frame mesh: its middle, and the rim it shades out to;
inline constexpr uint32_t kSyntheticWindowRgb = 0x004284;
inline constexpr uint32_t kSyntheticWindowRimRgb = 0x84C6FF;
// - the ticker's panel as its lights colour it; the window shows it blended
//   over the background at alpha 180 (the band behind the text) or 40 (the
//   band around it);
inline constexpr uint32_t kSyntheticTickerPanelRgb = 0x6060E0;
// - the texts: the title line white at the top of its glyphs and yellow at the
//   bottom, the caption cyan, the ticker white; the glyphs' intensity is 14/15.
inline constexpr uint32_t kSyntheticTitleTextTopRgb = 0xFFFFFF, kSyntheticTitleTextBottomRgb = 0xFFFF00;
inline constexpr uint32_t kSyntheticCaptionRgb = 0x00FFFF;
// - the menus' colours: the highlighted item green, the others white.
inline constexpr uint32_t kSyntheticMenuHighlightRgb = 0x00FF00, kSyntheticMenuTextRgb = 0xFFFFFF;

// The slot ticker's icons, which travel with their items' characters: the
// first one (drawn flipped) and one per ticker item, each a disc of its own
// colour in a clear 32 x 32 image; colours as the icon's texels hold them
// (16-bit, so 0x80 is 0x84 on the screen).
inline constexpr uint32_t kSyntheticTickerIconRgb[6] = {0xFF8000, 0x0080FF, 0x80FF00, 0xFF0080, 0x8000FF, 0x00FF80};

// The front-end segment's data (guest 0x801E7000 up).
void write_synthetic_frontend_segment(uint8_t* rdram);
// The front end's parts of the code segment's data, and the text printer's constants.
void write_synthetic_frontend_code_data(uint8_t* rdram);

// The glyph image an item of the ROM item store holds, when it is one of the
// font's: 32 x 32 4-bit texels, method 6 (two texels of 3 significant bits a
// byte), the bottom line first.
std::optional<RomItem> synthetic_glyph_item(uint32_t item);
// The 5 x 7 pattern a byte code is drawn with (rows from the top, bit 4 the
// left column); all zeros for a code the font leaves blank.
std::array<uint8_t, 7> synthetic_glyph_rows(uint8_t code);
// The ticker icon an item of the ROM item store holds, when it is one of
// them: 32 x 32 16-bit texels, stored as they are (method 0).
std::optional<RomItem> synthetic_ticker_icon_item(uint32_t item);

}  // namespace qv::test
