// Builds the game's save note from the progress record an older version kept
// only in "eeprom.bin", all or nothing.
#pragma once

#include <cstdint>
#include <span>

#include "host/persistence/eeprom_file.h"
#include "host/persistence/pak_notes.h"

namespace qv {

// Zeroes the last 4 bytes of the span, then adds the Pak data CRC of every
// 32-byte block b into checksum byte b mod 4 and stores the four bytes there.
void set_block_checksum(std::span<uint8_t> bytes);

// True when the note was built into `slots` (changed only then); false when
// there is nothing to import (a Pak in use, no player, the default player).
// Throws std::runtime_error when the record is damaged or cannot be written.
bool import_legacy_progress(PakNoteSlots& slots, const EepromImage& eeprom);

}  // namespace qv
