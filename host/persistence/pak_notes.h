// The emulated Controller Pak at the level of notes: sixteen note slots with
// their identities and data, and the note operations with the status codes of
// the console's Pak library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv {

// Status codes returned to the game.
enum PakStatus : int32_t {
    kPakDone = 0,
    kPakNoPak = 1,
    kPakFailure = 4,
    kPakInvalid = 5,  // invalid argument, or no such note
    kPakNeverWritten = 6,
    kPakNoSpace = 7,
    kPakNoSlot = 8,
    kPakNoteExists = 9,
};

inline constexpr int32_t kPakSlotCount = 16;
inline constexpr int32_t kPakCapacity = 31488;  // 123 pages of 256 bytes
inline constexpr int32_t kPakPageBytes = 256;

// The identity under which the game names a note.
struct PakNoteId {
    uint16_t company_code = 0;
    uint32_t game_code = 0;
    std::array<uint8_t, 16> game_name{};  // Pak character set, zero-padded
    std::array<uint8_t, 4> ext_name{};

    bool operator==(const PakNoteId&) const = default;
};

struct PakNote : PakNoteId {
    bool written = false;       // data written at least once since creation
    std::vector<uint8_t> data;  // a multiple of 256 bytes, 256 to 31,488

    bool operator==(const PakNote&) const = default;
};

using PakNoteSlots = std::array<std::optional<PakNote>, kPakSlotCount>;

// A new zero-filled note of the size rounded up to whole pages, in the lowest
// empty slot; note_number is its slot, or -1 on failure.
int32_t allocate_pak_note(PakNoteSlots& slots, const PakNoteId& id, int32_t size, int32_t& note_number);
// The lowest slot holding the identity: kPakDone, or kPakInvalid (note number -1) when absent.
int32_t find_pak_note(const PakNoteSlots& slots, const PakNoteId& id, int32_t& note_number);
int32_t read_pak_note(const PakNoteSlots& slots, int32_t note_number, int32_t offset, std::span<uint8_t> destination);
int32_t write_pak_note(PakNoteSlots& slots, int32_t note_number, int32_t offset, std::span<const uint8_t> source);
int32_t delete_pak_note(PakNoteSlots& slots, const PakNoteId& id);
// The note in the slot, or nullptr for an empty slot or a number outside 0-15.
const PakNote* get_pak_note(const PakNoteSlots& slots, int32_t note_number);
int32_t pak_free_bytes(const PakNoteSlots& slots);

}  // namespace qv
