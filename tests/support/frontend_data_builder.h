// Synthetic front-end data for tests of the window system and the front-end
// screens: the window, option, colour and image tables, the level tables the
// window set-up reads, save-slot bytes, texts, and the constants of the game
// data (durations, animation doubles, reveal codes) with values that keep the
// arithmetic of a test easy to follow. Everything is written into guest
// memory at the game's own addresses.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tests/support/geometry_records.h"

namespace qv::test {

struct WindowSpec {
    uint16_t width = 200, height = 100;
    int16_t x = 60, y = 70;
    uint32_t flags = 0;
    uint16_t close_seconds = 0;
    uint16_t first = 0, count = 0;
    uint16_t open_sound = 0, close_sound = 0, move_sound = 0;
    uint16_t cursor = 0;
    uint8_t confirm = 0;
};

struct OptionSpec {
    uint16_t flags = 0;
    int16_t x = 0, y = 0;
    uint16_t text_width = 0, row_height = 0;
    uint32_t text = 0, wide_text = 0;
    uint8_t image = 0;
    uint16_t confirm_sound = 0;
    uint8_t colour = 0, cursor_colour = 0;
    uint8_t first_image = 0;
};

struct ImageSpec {
    int16_t x = 0, y = 0;
    uint8_t slot_count = 1;
    std::vector<uint8_t> rom_range{};  // the bytes at +6 handed to the loader
    uint8_t frame_count = 1;
    std::vector<uint8_t> frames{1};
    uint8_t mode = 0, period = 1;
    float scale = 1.0f;
    uint8_t per_slot = 1, load_flags = 0;
    uint8_t loaded_slot = 255;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The character codes of 8-bit texts that the text printer and the window's
// reveal share (a 16-bit text's codes are these plus 0x100): the printer never
// draws a, b or c and moves on by no room for a; the reveal sounds b apart
// from the others; the terminator ends a text (and the ticker's line); the
// cursor glyph blinks where the reveal is.
struct TextCodes {
    uint16_t a, b, c, terminator, cursor;
};

// The game-data constants the window routines read, as rom_constants() writes them.
struct WindowConstants {
    static constexpr uint32_t kDurationAddress = 0x8030BF74;  // f32: ticks of an animation without flag 0x18
    static constexpr float kDuration = 20.0f;
    static constexpr double kCloseEnd = 0.05;      // 0x8030BF78: progress below which closing ends
    static constexpr double kAlphaRate = 3.14159265358979;  // 0x8030BF80
    static constexpr double kAlphaPhase = -1.5707963267949;  // 0x8030BF88
    static constexpr double kAlphaScale = 127.5;   // 0x8030BF90
    static constexpr double kDrawMinimum = 0.01;   // 0x8030BF98: drawn above this size
    static constexpr double kTurnRate = 90.0;      // 0x8030BFA0
    static constexpr double kTurnStart = 90.0;     // 0x8030BFA8
    static constexpr double kScrollEase = 0.25;    // 0x8030BFB0
    static constexpr double kDimmed = 0.5;         // 0x8030BFB8: alpha factor of a dimmed sprite
    // The reveal codes of 8-bit texts (the 16-bit ones are the same plus 0x100).
    static constexpr uint16_t kCodeA = ' ', kCodeB = '!', kCodeC = '*', kTerminator = 0, kCursorGlyph = '_';
    static constexpr TextCodes kCodes{kCodeA, kCodeB, kCodeC, kTerminator, kCursorGlyph};
    static constexpr int32_t kArrowBobStep = 1;
};

// The window frame's mesh: 16 vertices in units of 1/1000 of the window's half
// size, drawn as 14 triangles (vertex slots) by the static display list.
struct WindowFrameMesh {
    static constexpr uint32_t kVertices = 0x802F97B0;
    static constexpr uint32_t kList = 0x802F98B0;
    std::array<GuestVertex, 16> vertices;
    std::array<std::array<uint8_t, 3>, 14> triangles;
};

class FrontEndData {
public:
    // Texts made by text() start here unless the data names another place;
    // the default lies away from every table of the game.
    static constexpr uint32_t kTextArea = 0x80780000;

    explicit FrontEndData(uint8_t* rdram, uint32_t text_area = kTextArea) : rdram_(rdram), next_text_(text_area) {}

    // The constants of WindowConstants at their game addresses, with these text codes.
    FrontEndData& rom_constants(const TextCodes& codes = WindowConstants::kCodes);
    FrontEndData& window(uint32_t number, const WindowSpec& spec);
    // The frame's mesh and the display list that draws it.
    FrontEndData& window_frame(const WindowFrameMesh& mesh);
    // An option of a table (WindowOption::kMainTable, kFrontEndTable or a run-time one).
    FrontEndData& option(uint32_t table, uint32_t index, const OptionSpec& spec);
    FrontEndData& colour(uint32_t index, Rgba top, Rgba bottom);
    FrontEndData& image(uint32_t number, const ImageSpec& spec);
    // A level's kind byte (LevelInfoRecord +0, one bit set).
    FrontEndData& level_kind(int32_t level, uint8_t kind);
    // A save slot's state byte for a level (0 not open, 1..5 rank, 8 open).
    FrontEndData& slot_level(uint32_t slot, int32_t level, uint8_t state);
    // A LevelMenuRecord: globe place, bonus levels and neighbours (-1 ends each list).
    FrontEndData& level_menu(uint32_t level, float latitude, float longitude, std::initializer_list<int8_t> bonus,
                             std::initializer_list<int8_t> neighbours);
    // A byte table of the game data (windows or pictures by level-kind bit).
    FrontEndData& bytes(uint32_t address, std::initializer_list<uint8_t> values);
    // A zero-ended 8-bit text, or a 16-bit one, in the text area; returns its address.
    uint32_t text(std::string_view characters);
    // A zero-ended 8-bit text at a place of the game data.
    FrontEndData& text_at(uint32_t address, std::string_view characters);
    uint32_t wide_text(std::string_view characters);

private:
    uint8_t* rdram_;
    uint32_t next_text_;
};

}  // namespace qv::test
