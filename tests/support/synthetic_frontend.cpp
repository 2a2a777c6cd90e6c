#include "tests/support/synthetic_frontend.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_memory.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/geometry_records.h"
#include "tests/support/rgba5551_texel.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace qv::test {
namespace {

// --- the font -----------------------------------------------------------------

// Glyph images are items of the store: glyph index + 3916 for the byte
// characters, the code + 3360 for the six lower-case letters the printer has.
constexpr uint32_t kGlyphItems = 3916;
constexpr uint32_t kGlyphCount = 51;
constexpr uint32_t kLowerCaseItems = 3360;
constexpr uint8_t kLowerCase[] = {'a', 'b', 'd', 'e', 'k', 'm'};
constexpr uint8_t kDelete = 0x7F;
// The byte code of each glyph index; index 37 serves no character.
constexpr uint8_t kGlyphCodes[kGlyphCount] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', kDelete, 'E', 'F',
    'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
    'W', 'X', 'Y', 'Z', 0,   '\'', ')', ':', ',', '$', '!', '.', '-', '(', '%', '?', '#', '/'};

struct GlyphPattern {
    uint8_t code;
    std::array<uint8_t, 7> rows;
};

constexpr GlyphPattern kPatterns[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {kDelete, {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}}, {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
};

// Each pattern cell is a 3 x 3 block of the 32 x 32 glyph, the pattern's top
// left at (9, 5): the 15 pixels' width is less than the 0.6 of a cell the
// printer moves on by, so neighbours do not touch.
constexpr uint32_t kGlyphSide = 32, kCellPixels = 3, kPatternLeft = 9, kPatternTop = 5;
constexpr uint32_t kGlyphIntensity = 7;  // of 3 bits: the texel 14 of 15

bool glyph_pixel(const std::array<uint8_t, 7>& rows, uint32_t x, uint32_t y) {
    if (x < kPatternLeft || y < kPatternTop) return false;
    const uint32_t column = (x - kPatternLeft) / kCellPixels, row = (y - kPatternTop) / kCellPixels;
    return column < 5 && row < 7 && (rows[row] & (0x10 >> column)) != 0;
}

// --- the front-end segment ------------------------------------------------------

// The texts the tables point at lie in a stretch of the segment's data that
// no routine of the game reads.
constexpr uint32_t kFrontEndTexts = 0x80209000;

constexpr uint32_t kTickerSlotNames = 0x80208358;  // u32[4]
// The ticker icons' item lists (u16 item numbers): one per ticker item, and the first icon's.
constexpr uint32_t kTickerItemImages = 0x802082EC, kTickerIcon0Images = 0x802082F8;
constexpr uint32_t kTickerIconItems = 3018;  // the first icon's item, then the five items' icons
constexpr uint32_t kTickerIconSide = 32, kTickerIconRadius = 11;
constexpr uint32_t kTickerPanelList = 0x80208400;
constexpr uint32_t kTickerAmbient = 0x80208448, kTickerLight1 = 0x80208450, kTickerLight2 = 0x80208460;
constexpr uint32_t kTickerNameFormat = 0x8020EA6C;
constexpr uint32_t kTickerFarPlane = 0x8020ECDC;   // f32
constexpr uint32_t kTickerSpeedBlend = 0x8020ECE0;  // f64
constexpr uint32_t kTitleSounds = 0x8020E3E0;       // s16[4]
constexpr uint32_t kTitleCaptions = 0x8020E3E8, kTitleCaptionBytes = 18;
constexpr uint32_t kTitleLineOption = 174, kTitleCaptionOption = 175;
constexpr int16_t kTitlePictureSounds[4] = {106, 107, 108, 109};

// The panel, seen by its camera (eye (0, 277, 480), target (0, 189, 200),
// the model moved 88 up): two bands across the screen in the plane facing the
// eye 285 units away, the outer one from y 186 to 234, the inner one from 194
// to 224 around the text. Every x is rewritten to fit the screen's width.
constexpr int16_t kPanelHalfWidth = 160;
constexpr int8_t kPanelNormal[3] = {0, 38, 121};  // toward the eye
struct PanelPoint {
    int16_t y, z;
};
constexpr PanelPoint kOuterTop{165, 189}, kOuterBottom{211, 174}, kInnerTop{173, 186}, kInnerBottom{201, 177};
// Lit by an ambient and one light along the normal (the second is dark).
constexpr uint8_t kPanelAmbient[3] = {0x20, 0x20, 0x40};
constexpr uint8_t kPanelLight[3] = {0x40, 0x40, 0xA0};
static_assert(((kPanelAmbient[0] + kPanelLight[0]) << 16 | (kPanelAmbient[1] + kPanelLight[1]) << 8 |
               (kPanelAmbient[2] + kPanelLight[2])) == kSyntheticTickerPanelRgb);

GuestVertex panel_vertex(int16_t x, PanelPoint point, uint8_t alpha) {
    return {.x = x, .y = point.y, .z = point.z, .r = static_cast<uint8_t>(kPanelNormal[0]),
            .g = static_cast<uint8_t>(kPanelNormal[1]), .b = static_cast<uint8_t>(kPanelNormal[2]), .a = alpha};
}

void write_ticker_panel(uint8_t* rdram) {
    constexpr int16_t w = kPanelHalfWidth;
    // Vertices 1, 2, 6 and 7 are the right side, as the fit to the screen has it.
    const GuestVertex vertices[TickerPanelVertex::kCount] = {
        panel_vertex(-w, kOuterTop, 40),     panel_vertex(w, kOuterTop, 40),      panel_vertex(w, kOuterBottom, 40),
        panel_vertex(-w, kOuterBottom, 40),  panel_vertex(-w, kInnerTop, 180),    panel_vertex(-w, kInnerBottom, 180),
        panel_vertex(w, kInnerBottom, 180),  panel_vertex(w, kInnerTop, 180)};
    for (uint32_t v = 0; v < TickerPanelVertex::kCount; ++v) {
        write_guest_vertex(rdram, TickerPanelVertex::at(v), vertices[v]);
    }
    GfxCursor c(rdram, kTickerPanelList);
    f3d::vertices(c, TickerPanelVertex::kCount, 0, TickerPanelVertex::kFirst);
    f3d::triangle(c, 0, 1, 2);
    f3d::triangle(c, 0, 2, 3);
    f3d::triangle(c, 4, 5, 6);
    f3d::triangle(c, 4, 6, 7);
    f3d::end_list(c);
    if (c.address() > kTickerAmbient) throw std::logic_error("the panel's list runs into its lights");
    const auto [nx, ny, nz] = kPanelNormal;
    write_guest_light(rdram, kTickerAmbient, kPanelAmbient[0], kPanelAmbient[1], kPanelAmbient[2], 0, 0, 0);
    write_guest_light(rdram, kTickerLight1, kPanelLight[0], kPanelLight[1], kPanelLight[2], nx, ny, nz);
    write_guest_light(rdram, kTickerLight2, 0, 0, 0, nx, ny, nz);
}

// --- the slot menus and the name wheel --------------------------------------------

// Colour records of the texts (the code segment's data below).
constexpr uint8_t kTitleLineColour = 1, kCaptionColour = 2;

// A text in a field of the segment's data that holds `room` bytes.
void fixed_text(FrontEndData& data, uint32_t address, uint32_t room, std::string_view text) {
    if (text.size() + 1 > room) throw std::logic_error("a text runs out of its field");
    data.text_at(address, text);
}

// The slot check's names, labels and row-6 texts (each in its field of the
// segment's data): an empty slot holds the default name.
constexpr uint32_t kDefaultNameFormat = 0x8020EB54, kDefaultName = 0x8020EB58, kDefaultNameCompared = 0x8020EB64;
constexpr uint32_t kUnusableFormat = 0x8020EB70, kUnusableText = 0x8020EB78, kUsableFormat = 0x8020EB84;
constexpr uint32_t kEraseRowText = 0x8020EB8C, kNoSlotRowText = 0x8020EB98, kLoadFormat = 0x8020EBA4;
constexpr uint32_t kBackRowText = 0x8020EBB4;
// The ticker's texts of a slot: the saved slot's header and the appended
// counts keep the text so far, the empty slot's and no slot's stand alone.
constexpr uint32_t kTickerHeaderPrefixes = 0x80208378;  // u32[2]
constexpr uint32_t kTickerHeaderFormat = 0x8020EA70;
constexpr uint32_t kTickerAppendFormats[] = {0x8020EA88, 0x8020EA94, 0x8020EAA0, 0x8020EAAC, 0x8020EAB4};
constexpr uint32_t kTickerNoteText = 0x8020EAC0, kTickerEmptySlot = 0x8020EAEC, kTickerNoSlot = 0x8020EAFC;
// The rows of the front-end table: the four slot rows, the row under them,
// the name field and its prompt.
constexpr uint32_t kSlotRows = 2, kRowUnderSlots = 6, kNameRow = 7, kPromptRow = 8;
// The dial: 33 characters, the first table's then the second's.
constexpr uint32_t kDialSecondTable = 0x802082FC, kDialFirstTable = 0x80208314, kDialFirstCount = 0x80208350;
constexpr uint32_t kDialFirstLength = 26;
static_assert(std::string_view(kSyntheticDial).size() == 33, "the dial holds 33 characters");
// The flight of a picked character and the field's layout ease a third of
// the way a frame; a character lands within a pixel of its place.
constexpr uint32_t kFlightEases = 0x8020ECE8, kLandings = 0x8020ED08, kLayoutEases = 0x8020ED18;  // f64 each

void write_slot_menus(uint8_t* rdram, FrontEndData& data) {
    fixed_text(data, kDefaultNameFormat, 4, "%s");
    fixed_text(data, kDefaultName, 12, kSyntheticDefaultSlotName);
    fixed_text(data, kDefaultNameCompared, 12, kSyntheticDefaultSlotName);
    fixed_text(data, kUnusableFormat, 8, "%d.%s");
    fixed_text(data, kUnusableText, 12, " NO SAVE");
    fixed_text(data, kUsableFormat, 8, "%d. %s");
    fixed_text(data, kEraseRowText, 12, "ERASE GAME");
    fixed_text(data, kNoSlotRowText, 12, "NO SAVES");
    fixed_text(data, kLoadFormat, 16, "%d. %s");
    fixed_text(data, kBackRowText, 8, "BACK");
    for (uint32_t i = 0; i < 2; ++i) write_u32(rdram, kTickerHeaderPrefixes + 4 * i, data.text("GAME "));
    // The saved slot's line: its name, the levels at ranks 4 down to 1, its
    // money and its awards, each part closed by a separator so that the
    // line reads on where it starts again.
    fixed_text(data, kTickerHeaderFormat, 24, "%s%s - RANKS ");
    fixed_text(data, kTickerAppendFormats[0], 12, "%s%d/");    // ranks 4 to 2
    fixed_text(data, kTickerAppendFormats[1], 12, "%s%d - ");  // rank 1
    fixed_text(data, kTickerAppendFormats[2], 12, "%s$%d - ");
    fixed_text(data, kTickerAppendFormats[3], 8, "%s%d - ");   // awards
    fixed_text(data, kTickerAppendFormats[4], 12, "%s%s");
    fixed_text(data, kTickerNoteText, 4, "");
    fixed_text(data, kTickerEmptySlot, 16, "NEW GAME - ");
    fixed_text(data, kTickerNoSlot, 4, "");

    namespace O = ::WindowOption;
    // The slot rows' texts, flags, x and colours are the slot check's.
    for (uint32_t i = 0; i < 4; ++i) {
        data.option(O::kFrontEndTable, kSlotRows + i,
                    {.y = static_cast<int16_t>(10 + 20 * i), .text_width = 14, .row_height = 14});
    }
    data.option(O::kFrontEndTable, kRowUnderSlots,
                {.flags = static_cast<uint16_t>(O::kFlagSelectable | O::kFlagCentred | O::kFlagShadow), .y = 92,
                 .text_width = 14, .row_height = 14, .colour = 0, .cursor_colour = 4});
    // The name field's x and size are the wheel's; it lies inside the dial's
    // ring, under the prompt.
    data.option(O::kFrontEndTable, kNameRow, {.y = 104, .colour = 0, .cursor_colour = 0});
    data.option(O::kFrontEndTable, kPromptRow,
                {.flags = O::kFlagCentred, .y = 84, .text_width = 12, .row_height = 12, .colour = kCaptionColour,
                 .cursor_colour = kCaptionColour});

    const std::string_view dial = kSyntheticDial;
    fixed_text(data, kDialFirstTable, kDialFirstCount - kDialFirstTable, dial.substr(0, kDialFirstLength));
    fixed_text(data, kDialSecondTable, kDialFirstTable - kDialSecondTable, dial.substr(kDialFirstLength));
    write_u32(rdram, kDialFirstCount, kDialFirstLength);
    for (uint32_t i = 0; i < 4; ++i) write_f64(rdram, kFlightEases + 8 * i, 1.0 / 3.0);
    for (uint32_t i = 0; i < 2; ++i) write_f64(rdram, kLandings + 8 * i, 1.0);
    for (uint32_t i = 0; i < 2; ++i) write_f64(rdram, kLayoutEases + 8 * i, 1.0 / 3.0);
}

// --- the code segment's data ----------------------------------------------------

// The text codes of the image: '*' takes no room, the space and '~' (the
// ticker's empty place) are never drawn.
constexpr TextCodes kImageTextCodes{'*', ' ', '~', 0, '-'};

constexpr uint32_t kColourCount = 23;

Rgba opaque(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

void write_colours(FrontEndData& data) {
    for (uint32_t i = 0; i < kColourCount; ++i) data.colour(i, opaque(kSyntheticMenuTextRgb), opaque(kSyntheticMenuTextRgb));
    data.colour(kTitleLineColour, opaque(kSyntheticTitleTextTopRgb), opaque(kSyntheticTitleTextBottomRgb))
        .colour(kCaptionColour, opaque(kSyntheticCaptionRgb), opaque(kSyntheticCaptionRgb))
        .colour(4, opaque(kSyntheticMenuHighlightRgb), opaque(0x00C600))  // highlight
        .colour(8, opaque(0x848484), opaque(0x848484));  // dimmed
}

// A 4 x 4 grid (vertex 4r + c) whose corner cells are cut to one triangle
// each: a frame with chamfered corners, its rim shading into the middle.
WindowFrameMesh window_frame_mesh() {
    constexpr int16_t xs[4] = {-1000, -940, 940, 1000};
    constexpr int16_t ys[4] = {-1000, -800, 800, 1000};
    WindowFrameMesh mesh{};
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            const bool middle = (r == 1 || r == 2) && (c == 1 || c == 2);
            const uint32_t rgb = middle ? kSyntheticWindowRgb : kSyntheticWindowRimRgb;
            mesh.vertices[4 * r + c] = {.x = xs[c], .y = ys[r], .r = static_cast<uint8_t>(rgb >> 16),
                                        .g = static_cast<uint8_t>(rgb >> 8), .b = static_cast<uint8_t>(rgb), .a = 255};
        }
    }
    uint32_t t = 0;
    for (uint8_t r = 0; r < 3; ++r) {
        for (uint8_t c = 0; c < 3; ++c) {
            const auto a = static_cast<uint8_t>(4 * r + c), b = static_cast<uint8_t>(a + 1);
            const auto d = static_cast<uint8_t>(a + 4), e = static_cast<uint8_t>(a + 5);  // e below b, d below a
            const bool top = r == 0, bottom = r == 2, left = c == 0, right = c == 2;
            if (top && left) {
                mesh.triangles[t++] = {b, e, d};
            } else if (top && right) {
                mesh.triangles[t++] = {a, e, d};
            } else if (bottom && left) {
                mesh.triangles[t++] = {a, b, e};
            } else if (bottom && right) {
                mesh.triangles[t++] = {a, b, d};
            } else {
                mesh.triangles[t++] = {a, b, e};
                mesh.triangles[t++] = {a, e, d};
            }
        }
    }
    return mesh;
}

// The picture's frame: a 32 x 32 32-bit texture, opaque white around a clear
// middle, where the picture shows. The frame's rectangle (64, 8)-(264, 176)
// stretches a texel to 6.25 pixels across and 5.25 down around the picture
// at (80, 32)-(240, 152): two texels on the left, three on the right, four
// at the top and the bottom. The clear texels are white too, so that the
// filtered edge does not darken.
constexpr uint32_t kTitleFrameTexture = 0x802FAD50;
constexpr uint32_t kFrameLeft = 2, kFrameRight = 3, kFrameTopBottom = 4;

void write_title_frame_texture(uint8_t* rdram) {
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const bool border = x < kFrameLeft || x >= 32 - kFrameRight || y < kFrameTopBottom || y >= 32 - kFrameTopBottom;
            write_u32(rdram, kTitleFrameTexture + 4 * (32 * y + x), border ? 0xFFFFFFFF : 0xFFFFFF00);
        }
    }
}

// The name wheel's prompt (its 16-bit form is never drawn).
constexpr uint32_t kNamePrompt = 0x80307F28;

constexpr uint32_t kScreenOrthoNear = 0x80308798, kLargeOrthoNear = 0x803087A0;  // f32 near, then far

// The text printer's spacing and margins: every glyph moves on by 0.6 of its
// size; the proportional layout trims a fifth of the cell on each side, more
// for the narrow characters and less for the wide ones.
void write_text_constants(uint8_t* rdram) {
    for (uint32_t i = 0; i < 2; ++i) write_f32(rdram, gTextCharSpacing.at(i), 0.6f);
    gTextDefaultMargin.set(rdram, 0.2f);
    const float margins[7] = {0.2f, 0.35f, 0.1f, 0.1f, 0.35f, 0.35f, 0.3f};  // DEL, I, M, W, colon, full stop, space
    for (uint32_t i = 0; i < 7; ++i) write_f32(rdram, gTextCharMargins.at(i), margins[i]);
}

}  // namespace

std::array<uint8_t, 7> synthetic_glyph_rows(uint8_t code) {
    for (const GlyphPattern& pattern : kPatterns) {
        if (pattern.code == code) return pattern.rows;
    }
    return {};
}

std::optional<RomItem> synthetic_glyph_item(uint32_t item) {
    uint8_t code = 0;
    if (item >= kGlyphItems && item < kGlyphItems + kGlyphCount) {
        code = kGlyphCodes[item - kGlyphItems];
    } else if (std::find(std::begin(kLowerCase), std::end(kLowerCase), item - kLowerCaseItems) != std::end(kLowerCase)) {
        code = static_cast<uint8_t>(item - kLowerCaseItems);
    } else {
        return std::nullopt;
    }
    const std::array<uint8_t, 7> rows = synthetic_glyph_rows(code);
    // Four texels a token (bits 11-13, 8-10, 3-5 and 0-2), 32 to a line, the
    // bottom line first.
    std::vector<uint16_t> tokens;
    for (uint32_t line = 0; line < kGlyphSide; ++line) {
        const uint32_t y = kGlyphSide - 1 - line;
        for (uint32_t x = 0; x < kGlyphSide; x += 4) {
            uint16_t token = 0;
            const uint32_t shifts[4] = {11, 8, 3, 0};
            for (uint32_t i = 0; i < 4; ++i) {
                if (glyph_pixel(rows, x + i, y)) token = static_cast<uint16_t>(token | kGlyphIntensity << shifts[i]);
            }
            tokens.push_back(token);
        }
    }
    return token_item(6, tokens);
}

std::optional<RomItem> synthetic_ticker_icon_item(uint32_t item) {
    if (item < kTickerIconItems || item >= kTickerIconItems + std::size(kSyntheticTickerIconRgb)) return std::nullopt;
    const uint32_t rgb = kSyntheticTickerIconRgb[item - kTickerIconItems];
    const uint16_t colour = rgba5551_texel(rgb);
    std::vector<uint8_t> texels;
    for (uint32_t t = 0; t < kTickerIconSide; ++t) {
        for (uint32_t s = 0; s < kTickerIconSide; ++s) {
            const int32_t dx = 2 * static_cast<int32_t>(s) + 1 - static_cast<int32_t>(kTickerIconSide);
            const int32_t dy = 2 * static_cast<int32_t>(t) + 1 - static_cast<int32_t>(kTickerIconSide);
            const bool inside = dx * dx + dy * dy <= static_cast<int32_t>(4 * kTickerIconRadius * kTickerIconRadius);
            const uint16_t texel = inside ? colour : 0;
            texels.push_back(static_cast<uint8_t>(texel >> 8));
            texels.push_back(static_cast<uint8_t>(texel));
        }
    }
    return stored_item(texels);
}

void write_synthetic_frontend_segment(uint8_t* rdram) {
    FrontEndData data(rdram, kFrontEndTexts);
    write_u16(rdram, kTickerIcon0Images, static_cast<uint16_t>(kTickerIconItems));
    for (uint32_t k = 0; k < 5; ++k) {
        write_u16(rdram, kTickerItemImages + 2 * k, static_cast<uint16_t>(kTickerIconItems + 1 + k));
    }
    namespace O = ::WindowOption;
    const uint16_t centred = O::kFlagCentred;
    data.option(O::kFrontEndTable, kTitleLineOption,
                {.flags = static_cast<uint16_t>(O::kFlagSelectable | O::kFlagBlinks | centred), .y = 2,
                 .text_width = 14, .row_height = 13, .text = data.text("PRESS START"),
                 .colour = kTitleLineColour, .cursor_colour = kTitleLineColour});
    // The caption's text is the first picture's until the title's set-up picks one.
    data.option(O::kFrontEndTable, kTitleCaptionOption,
                {.flags = centred, .y = 15, .text_width = 14, .row_height = 13, .text = kTitleCaptions,
                 .colour = kCaptionColour, .cursor_colour = kCaptionColour});
    for (uint32_t n = 0; n < 4; ++n) {
        data.text_at(kTitleCaptions + kTitleCaptionBytes * n, kSyntheticTitleCaptions[n]);
        write_s16(rdram, kTitleSounds + 2 * n, kTitlePictureSounds[n]);
        write_u32(rdram, kTickerSlotNames + 4 * n, data.text(kSyntheticTitleTickers[n]));
    }
    data.text_at(kTickerNameFormat, "%s");
    write_slot_menus(rdram, data);
    write_ticker_panel(rdram);
    write_f32(rdram, kTickerFarPlane, 1000.0f);
    write_f64(rdram, kTickerSpeedBlend, 0.25);
}

void write_synthetic_frontend_code_data(uint8_t* rdram) {
    FrontEndData data(rdram);
    data.rom_constants(kImageTextCodes);
    data.window(kSyntheticTitleWindow,
                {.width = 168, .height = 30, .x = 76, .y = 154,
                 .flags = WindowRecord::kFlagScaled | WindowRecord::kFlagInteractive |
                          WindowRecord::kFlagFrontEndOptions | WindowRecord::kFlagConfirmAtOpen |
                          WindowRecord::kFlagStartConfirms,
                 .first = kTitleLineOption, .count = 2, .cursor = kTitleLineOption});
    // Window 10: the four slot rows and the row under them; window 11: the
    // whole screen, whose middle is the dial's (the wheel prints its texts
    // from the middle of the shown window), the prompt and the name field
    // inside the ring.
    data.window(kSyntheticSlotWindow,
                {.width = 200, .height = 120, .x = 60, .y = 40,
                 .flags = WindowRecord::kFlagScaled | WindowRecord::kFlagInteractive |
                          WindowRecord::kFlagFrontEndOptions | WindowRecord::kFlagConfirmAtOpen |
                          WindowRecord::kFlagCancels,
                 .first = kSlotRows, .count = 5, .cursor = kSlotRows});
    data.window(kSyntheticNameWindow,
                {.width = 320, .height = 240, .x = 0, .y = 0,
                 .flags = WindowRecord::kFlagScaled | WindowRecord::kFlagFrontEndOptions,
                 .first = kNameRow, .count = 2, .cursor = kNameRow});
    data.text_at(kNamePrompt, "ENTER YOUR NAME");
    write_colours(data);
    data.window_frame(window_frame_mesh());
    write_title_frame_texture(rdram);
    write_text_constants(rdram);
    // A screen that begins black (the title among them) clears in half a second.
    gFadeInRate.set(rdram, 255.0f / 30.0f);
    // The depth range of the two screen-space projections the world frames
    // build, under which the front end's texts are drawn too (at depth -10).
    for (uint32_t address : {kScreenOrthoNear, kLargeOrthoNear}) {
        write_f32(rdram, address, -100.0f);
        write_f32(rdram, address + 4, 100.0f);
    }
}

}  // namespace qv::test
