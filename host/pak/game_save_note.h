// The game's own save note on the Controller Pak: the identity under which
// the game's save code creates and finds it, and the two 8-byte markers it
// writes at byte 3552 (in progress while a save is written, complete once the
// save is whole).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/guest/save_markers.h"
#include "host/persistence/pak_notes.h"
#include "translated/game/game_records.h"

namespace qv {

// The identity and layout as the game's save code has them.
inline constexpr uint16_t kGameSaveCompanyCode = SaveNote::kCompanyCode;  // "01"
inline constexpr uint32_t kGameSaveGameCode = SaveNote::kGameCode;        // "NQVE"
inline constexpr int32_t kGameSaveNoteBytes = SaveNote::kSize;
inline constexpr int32_t kSaveMarkerOffset = SaveNote::kMarkerBlock;
inline constexpr int32_t kSaveMarkerBytes = 8;

// Guest data of the front-end segment the save code names its note with.
inline constexpr uint32_t kPakGameNameAddress = SaveNote::kGameName;
inline constexpr uint32_t kPakCharTableAddress = SaveNote::kCharTable;
inline constexpr uint32_t kPakCharTableBytes = SaveNote::kCharCount;

using SaveMarker = std::array<uint8_t, kSaveMarkerBytes>;

constexpr SaveMarker save_marker_bytes(SaveMarkerWords words) {
    SaveMarker bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(words.first >> (24 - 8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(words.second >> (24 - 8 * i));
    }
    return bytes;
}

inline constexpr SaveMarker kSaveInProgressMarker = save_marker_bytes(kSaveInProgressMarkerWords);
inline constexpr SaveMarker kSaveCompletionMarker = save_marker_bytes(kSaveCompletionMarkerWords);
static_assert(kSaveInProgressMarker != kSaveCompletionMarker);

// The game name in Pak character codes, as the save code converts it from the
// ASCII text with its character table: the table's character 0 ends the name,
// a character found at position j (1 to 68) becomes j, any other becomes 15.
std::array<uint8_t, 16> pak_game_name_from_guest(const uint8_t* rdram);

// Sets the game name of the identity (start-up does it from guest memory once
// the front-end segment is in place).
void set_game_save_name(const std::array<uint8_t, 16>& name);

// The save note's identity with the extension of the Pak character "1".
PakNoteId game_save_note_id();

// Size 3,584, company 0x3031, the game code and name, extension "1" to "4".
bool is_game_save_note(const PakNote& note);

}  // namespace qv
