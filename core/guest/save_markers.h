// The two markers of a save: 8 bytes at byte 3552 of the game's save note
// (block 63 on the EEPROM), two 32-bit words stored big-endian. The game's
// save code writes the in-progress marker before a save and the completion
// marker once the save is whole; the port's Pak state holds a note's changes
// back until it sees the completion marker. Both sides use these words.
#pragma once

#include <cstdint>

namespace qv {

struct SaveMarkerWords {
    uint32_t first;
    uint32_t second;
};

inline constexpr SaveMarkerWords kSaveInProgressMarkerWords{0x53415649, 0x4E472E2E};  // "SAVING.."
inline constexpr SaveMarkerWords kSaveCompletionMarkerWords{0x53415645, 0x44204F4B};  // "SAVED OK"

}  // namespace qv
