#include "host/pak/pak_state.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "host/entry/program_state.h"
#include "host/pak/game_save_note.h"
#include "host/pak/legacy_progress_import.h"
#include "host/persistence/backed_up_file.h"
#include "host/persistence/eeprom_file.h"

namespace qv {
namespace {

PakState pak_state;                        // guarded by controller_pak_mutex()
std::filesystem::path pak_data_directory;  // guarded by controller_pak_mutex()
// The last "Controller Pak save" message printed: a failure that keeps
// coming back with the same reason while the game retries prints once.
std::optional<std::string> last_save_failure;  // guarded by controller_pak_mutex()

bool holds_marker(const PakNote& note, const SaveMarker& marker) {
    return std::equal(marker.begin(), marker.end(), note.data.begin() + kSaveMarkerOffset);
}

void print_pak_event(bool staged, const char* operation, const PakNoteSlots& working) {
    write_event_line(format_text("{\"event\":\"%s\",\"operation\":\"%s\",\"free_bytes\":%d}\n",
                                 staged ? "pak_staged" : "pak_saved", operation, pak_free_bytes(working)),
                     true);
}

int32_t save_failed(const std::exception& error) {
    const std::string message = error.what();
    if (last_save_failure != message) {
        write_event_line(format_text("Controller Pak save: %s\n", plain_text(message).c_str()), true);
        last_save_failure = message;
    }
    return kPakFailure;
}

bool staged_flag(const PakState& state, int32_t note) {
    return note >= 0 && note < kPakSlotCount && state.staged[static_cast<size_t>(note)];
}

}  // namespace

std::mutex& controller_pak_mutex() {
    static std::mutex mutex;
    return mutex;
}

PakState& loaded_pak_state() {
    if (!pak_state.loaded) fatal_event("pak_not_initialized", 0);
    return pak_state;
}

bool pak_save_is_complete(const PakNoteSlots& slots) {
    return std::none_of(slots.begin(), slots.end(), [&](const std::optional<PakNote>& note) {
        return note && is_game_save_note(*note) && note->written && holds_marker(*note, kSaveInProgressMarker);
    });
}

ControllerPakFile make_controller_pak_file(const std::filesystem::path& data_directory) {
    return ControllerPakFile(data_directory / "controller-pak.bin", pak_save_is_complete);
}

void commit_pak_note(PakState& state, int32_t note, const PakNoteSlots& changed) {
    PakNoteSlots persisted = state.persisted;
    persisted[static_cast<size_t>(note)] = changed[static_cast<size_t>(note)];
    make_controller_pak_file(pak_data_directory).save(persisted);
    last_save_failure.reset();
    state.persisted = std::move(persisted);
    state.working = changed;
}

int32_t run_pak_allocate(const PakNoteId& id, int32_t size, int32_t& note_number) {
    PakState& state = loaded_pak_state();
    try {
        PakNoteSlots changed = state.working;
        const int32_t status = allocate_pak_note(changed, id, size, note_number);
        if (status != kPakDone) return status;
        commit_pak_note(state, note_number, changed);
        print_pak_event(false, "allocate", state.working);
        return kPakDone;
    } catch (const std::exception& error) {
        note_number = -1;
        return save_failed(error);
    }
}

int32_t run_pak_delete(const PakNoteId& id) {
    PakState& state = loaded_pak_state();
    try {
        int32_t note = -1;
        if (find_pak_note(state.working, id, note) != kPakDone) return kPakInvalid;
        PakNoteSlots changed = state.working;
        const int32_t status = delete_pak_note(changed, id);
        if (status != kPakDone) return status;
        commit_pak_note(state, note, changed);
        state.staged[static_cast<size_t>(note)] = false;
        print_pak_event(false, "delete", state.working);
        return kPakDone;
    } catch (const std::exception& error) {
        return save_failed(error);
    }
}

int32_t run_pak_write(int32_t note_number, int32_t offset, std::span<const uint8_t> bytes) {
    PakState& state = loaded_pak_state();
    try {
        PakNoteSlots changed = state.working;
        const int32_t status = write_pak_note(changed, note_number, offset, bytes);
        if (status != kPakDone) return status;
        const size_t index = static_cast<size_t>(note_number);
        bool completes_save = false;
        const PakNote& note = *changed[index];
        const int64_t end = static_cast<int64_t>(offset) + static_cast<int64_t>(bytes.size());
        if (is_game_save_note(note) && offset <= kSaveMarkerOffset && end >= kSaveMarkerOffset + kSaveMarkerBytes) {
            if (holds_marker(note, kSaveInProgressMarker)) {
                state.working = std::move(changed);
                state.staged[index] = true;
                print_pak_event(true, "write", state.working);
                return kPakDone;
            }
            completes_save = holds_marker(note, kSaveCompletionMarker);
        }
        if (!state.staged[index] || completes_save) {
            commit_pak_note(state, note_number, changed);
            state.staged[index] = false;
        } else {
            state.working = std::move(changed);
        }
        print_pak_event(staged_flag(state, note_number), "write", state.working);
        return kPakDone;
    } catch (const std::exception& error) {
        return save_failed(error);
    }
}

void load_controller_pak(const std::filesystem::path& data_directory) {
    std::lock_guard lock(controller_pak_mutex());
    try {
        const ControllerPakFile file = make_controller_pak_file(data_directory);
        const bool neither_exists = !path_exists(file.path()) && !path_exists(backup_path(file.path()));
        PakNoteSlots slots = file.load();
        if (neither_exists) {
            const EepromImage eeprom = load_eeprom_file(data_directory / "eeprom.bin");
            if (import_legacy_progress(slots, eeprom)) {
                file.save(slots);
                write_event_line("{\"event\":\"legacy_progress_imported\",\"source\":\"eeprom\",\"slot\":0}\n", true);
            }
        }
        pak_state = PakState{};
        pak_data_directory = data_directory;
        last_save_failure.reset();
        pak_state.working = slots;
        pak_state.persisted = std::move(slots);
        pak_state.loaded = true;
    } catch (const std::exception& error) {
        write_event_line(format_text("Controller Pak: %s\n", plain_text(error.what()).c_str()), true);
        fatal_event("pak_load", 0);
    }
}

void load_controller_pak_at_startup() { load_controller_pak(program_state().data_directory); }

void reset_pak_state() {
    std::lock_guard lock(controller_pak_mutex());
    pak_state = PakState{};
    last_save_failure.reset();
}

}  // namespace qv
