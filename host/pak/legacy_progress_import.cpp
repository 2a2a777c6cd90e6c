#include "host/pak/legacy_progress_import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "core/checksums/pak_data_crc.h"
#include "host/pak/game_save_note.h"

namespace qv {
namespace {

constexpr int kLevelCount = 60;
constexpr size_t kPlayerBytes = 256;
constexpr size_t kLevelStateOffset = 24;
constexpr size_t kVehicleCodeOffset = 146;
constexpr size_t kGameChecksumOffset = 252;
constexpr size_t kBestTimeOffset = 256;
constexpr size_t kEepromMarkerOffset = 504;
constexpr int32_t kTimesOffset = 256;
constexpr int32_t kDemolitionOffset = 2176;
constexpr size_t kTimesBlockBytes = 32;
constexpr size_t kDemolitionBlockBytes = 64;
constexpr size_t kCompletionBlockBytes = 32;

// Level kinds; a level of kind 1 has a demolition block in the note.
constexpr std::array<uint8_t, kLevelCount> kLevelKinds = {
    1,  1,  1, 1, 1, 1, 8,  4,  16, 1, 1, 2, 1, 1, 1, 1,  1, 1, 1,  4, 2, 2, 2, 64, 64, 2, 1, 2, 4, 1,
    32, 32, 4, 1, 4, 2, 32, 32, 1,  4, 4, 2, 2, 2, 4, 32, 2, 1, 32, 1, 1, 4, 4, 4,  32, 4, 2, 1, 1, 4};

// Time slot of each EEPROM vehicle code; slots above 13 are not valid.
constexpr std::array<uint8_t, 16> kVehicleTimeSlots = {0, 1, 2, 3, 4, 5, 14, 7, 8, 9, 10, 11, 15, 13, 6, 12};
constexpr uint8_t kLastTimeSlot = 13;

constexpr std::array<uint8_t, 8> kDemolitionHeader = {0x12, 0x34, 0x56, 0x78, 0x87, 0x65, 0x43, 0x21};

bool level_never_imported(int level) { return level == 38 || level == 47 || level == 49; }

[[noreturn]] void refuse(const char* field) {
    throw std::runtime_error(std::string("Legacy EEPROM ") + field +
                             " is invalid; restore a valid save before importing");
}

uint16_t big_endian_u16(const EepromImage& eeprom, size_t offset) {
    return static_cast<uint16_t>((eeprom[offset] << 8) | eeprom[offset + 1]);
}

void write_or_throw(PakNoteSlots& slots, int32_t note, int32_t offset, std::span<const uint8_t> bytes,
                    const char* message) {
    if (write_pak_note(slots, note, offset, bytes) != kPakDone) {
        throw std::runtime_error(message);
    }
}

}  // namespace

void set_block_checksum(std::span<uint8_t> bytes) {
    const size_t checksum_bytes = std::min<size_t>(4, bytes.size());
    std::fill(bytes.end() - static_cast<std::ptrdiff_t>(checksum_bytes), bytes.end(), 0);
    if (bytes.size() < 32) return;
    std::array<uint8_t, 4> sums{};
    for (size_t block = 0; block * 32 + 32 <= bytes.size(); ++block) {
        sums[block % 4] = static_cast<uint8_t>(sums[block % 4] + pak_data_crc8(bytes.subspan(block * 32, 32)));
    }
    std::copy(sums.begin(), sums.end(), bytes.end() - 4);
}

bool import_legacy_progress(PakNoteSlots& slots, const EepromImage& eeprom) {
    // Step 1-2: nothing to import.
    if (pak_free_bytes(slots) != kPakCapacity || eeprom[0] == 0) return false;
    if (std::memcmp(eeprom.data(), "NEW GAME", 8) == 0 && eeprom[8] == 0) return false;

    // Step 3: the player name.
    const auto name_end = std::find(eeprom.begin(), eeprom.begin() + 16, uint8_t{0});
    if (name_end == eeprom.begin() + 16 ||
        std::any_of(eeprom.begin(), name_end, [](uint8_t c) { return c < 32 || c > 126; })) {
        refuse("player name");
    }
    // Step 4: the game checksum of the player record.
    std::array<uint8_t, kPlayerBytes> player{};
    std::copy_n(eeprom.begin(), kPlayerBytes, player.begin());
    set_block_checksum(player);
    if (!std::equal(player.begin() + kGameChecksumOffset, player.end(), eeprom.begin() + kGameChecksumOffset)) {
        refuse("game checksum");
    }
    // Step 5: the record must be a whole save.
    if (!std::equal(kSaveCompletionMarker.begin(), kSaveCompletionMarker.end(), eeprom.begin() + kEepromMarkerOffset)) {
        refuse("completion marker");
    }

    // Step 6: the note with the player record.
    PakNoteSlots copy = slots;
    int32_t note = -1;
    if (allocate_pak_note(copy, game_save_note_id(), kGameSaveNoteBytes, note) != kPakDone ||
        write_pak_note(copy, note, 0, std::span(eeprom.data(), kPlayerBytes)) != kPakDone) {
        throw std::runtime_error("Cannot import EEPROM player into Controller Pak");
    }

    // Step 7: best times and demolition blocks. Every level of kind 1 that is
    // not skipped moves the demolition offset on, imported or not.
    int32_t demolition = kDemolitionOffset;
    for (int level = 0; level < kLevelCount; ++level) {
        if (level_never_imported(level)) continue;
        const uint8_t state = eeprom[kLevelStateOffset + level];
        if (state >= 1 && state <= 5) {
            const uint8_t vehicle = eeprom[kVehicleCodeOffset + level];
            if (vehicle > 15 || kVehicleTimeSlots[vehicle] > kLastTimeSlot) refuse("completed-level vehicle");
            const size_t entry = kBestTimeOffset + 4 * static_cast<size_t>(level);
            const uint16_t time = big_endian_u16(eeprom, entry);
            if (big_endian_u16(eeprom, entry + 2) != (time ^ 0x55AA)) refuse("best-time checksum");

            std::array<uint8_t, kTimesBlockBytes> times{};
            const size_t slot = kVehicleTimeSlots[vehicle];
            times[2 * slot] = static_cast<uint8_t>(time >> 8);
            times[2 * slot + 1] = static_cast<uint8_t>(time);
            set_block_checksum(times);
            write_or_throw(copy, note, kTimesOffset + 32 * level, times, "Cannot import EEPROM best time");

            if (kLevelKinds[level] == 1) {
                std::array<uint8_t, kDemolitionBlockBytes> block{};
                std::copy(kDemolitionHeader.begin(), kDemolitionHeader.end(), block.begin());
                set_block_checksum(block);
                write_or_throw(copy, note, demolition, block, "Cannot import EEPROM demolition state");
                demolition += static_cast<int32_t>(kDemolitionBlockBytes);
            }
        } else if (kLevelKinds[level] == 1) {
            demolition += static_cast<int32_t>(kDemolitionBlockBytes);
        }
    }

    // Step 8: the completion block.
    std::array<uint8_t, kCompletionBlockBytes> completion{};
    std::copy(kSaveCompletionMarker.begin(), kSaveCompletionMarker.end(), completion.begin());
    write_or_throw(copy, note, kSaveMarkerOffset, completion, "Cannot import EEPROM completion marker");

    slots = std::move(copy);
    return true;
}

}  // namespace qv
