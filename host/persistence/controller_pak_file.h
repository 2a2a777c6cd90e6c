// "controller-pak.bin": the sixteen note slots behind a "QVPK" header
// (magic, version 1, body size, CRC-32 of the body), with a ".bak" twin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "host/persistence/pak_notes.h"

namespace qv {

inline constexpr size_t kPakHeaderBytes = 16;
inline constexpr size_t kPakFileMaxBytes = 32016;

// Throws std::runtime_error with "Invalid Pak header", "Invalid Pak version or
// size", "Invalid Pak checksum", "Truncated Pak", "Invalid Pak slot",
// "Invalid Pak directory" or "Unexpected Pak trailing bytes".
PakNoteSlots parse_controller_pak(std::span<const uint8_t> bytes);

std::vector<uint8_t> serialize_controller_pak(const PakNoteSlots& slots);

class ControllerPakFile {
public:
    // Answers whether a slot array may be persisted (a save that is not
    // finished yet may not).
    using CompletenessTest = std::function<bool(const PakNoteSlots&)>;

    explicit ControllerPakFile(std::filesystem::path path, CompletenessTest test = {});

    const std::filesystem::path& path() const { return path_; }

    // The slots through the ".bak" rule (empty slots when neither file
    // exists); throws "Controller Pak and backup are invalid; restore a valid
    // Pak save".
    PakNoteSlots load() const;

    // Parses the file into the slots; true when it parsed and the
    // completeness test (if any) accepts it.
    bool try_read(const std::filesystem::path& path, PakNoteSlots& slots) const;

    // Keeps what a load returns now as ".bak" and writes the slots; refuses
    // slots the completeness test rejects.
    void save(const PakNoteSlots& slots) const;

private:
    std::filesystem::path path_;
    CompletenessTest test_;
};

}  // namespace qv
