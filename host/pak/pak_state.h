// The one emulated Controller Pak of the process: what the game sees
// (`working`), what "controller-pak.bin" holds (`persisted`), and the notes
// whose changes are held back until the game finishes writing its save.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>

#include "host/persistence/controller_pak_file.h"
#include "host/persistence/pak_notes.h"

namespace qv {

struct PakState {
    PakNoteSlots working;
    PakNoteSlots persisted;
    std::array<bool, kPakSlotCount> staged{};
    bool loaded = false;
};

// The Controller Pak mutex: held by the start-up load and by each Pak bridge
// that touches the state for its whole run, file writes included.
std::mutex& controller_pak_mutex();

// The state, or the fatal event "pak_not_initialized" before the start-up
// load. The caller holds the Controller Pak mutex.
PakState& loaded_pak_state();

// False when a present note is the game's save note, written, and holds the
// in-progress marker at bytes 3552 to 3559.
bool pak_save_is_complete(const PakNoteSlots& slots);

ControllerPakFile make_controller_pak_file(const std::filesystem::path& data_directory);

// Persists slot `note` of the changed copy on top of `persisted`, then makes
// the copy the working state; throws (leaving the state as it was) when the
// save fails.
void commit_pak_note(PakState& state, int32_t note, const PakNoteSlots& changed);

// The operations behind the bridges, on the loaded state (caller holds the
// mutex). Each prints "pak_staged" or "pak_saved" on success; a failed save
// prints "Controller Pak save: %s\n" and gives 4 with the state unchanged.
int32_t run_pak_allocate(const PakNoteId& id, int32_t size, int32_t& note_number);
int32_t run_pak_delete(const PakNoteId& id);
int32_t run_pak_write(int32_t note_number, int32_t offset, std::span<const uint8_t> bytes);

// Start-up: the Pak from data directory / "controller-pak.bin", with the
// one-time import of legacy EEPROM progress. A failure prints
// "Controller Pak: %s\n" and ends with the fatal event "pak_load".
void load_controller_pak_at_startup();

// The same from a given data directory (the start-up load uses the
// program's).
void load_controller_pak(const std::filesystem::path& data_directory);

// Drops the loaded state, as before start-up (tests).
void reset_pak_state();

}  // namespace qv
