// Identifies a task's microcode by hashing its text and data segments
// against the microcode database, and owns the command table of every family,
// each set up the first time it is selected.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "renderer/frame/guest_memory_view.h"
#include "renderer/hle/gbi.h"
#include "renderer/hle/gbi_database.h"
#include "renderer/hle/gbi_family_setups.h"

namespace Kiln {

// What identification hashes of a microcode: each segment's XXH3-64 over the
// longest prefix its table names (the sizes and hashes a database row takes).
struct UcodeDigests {
    uint32_t textSize = 0;
    uint64_t textHash = 0;
    uint32_t dataSize = 0;
    uint64_t dataHash = 0;

    bool operator==(const UcodeDigests&) const = default;
};

class GBIManager {
public:
    GBIManager();
    // A manager over another database (one with rows the built-in one lacks).
    explicit GBIManager(const GBIDatabase& database);

    // The table for the microcode whose segments start at these guest RAM
    // offsets, set up if this is its first selection; none when the database
    // does not know the microcode.
    GBI* getGBIForUCode(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress);
    // The raw RDP-list table.
    GBI& getGBIForRDP();
    GBIFunction getExtendedGBIHandler() const;

    // The database row that both segments name, printing the failure lines
    // (and the name report) when there is none and `report` is set.
    std::optional<uint32_t> identify(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress,
                                     bool report = true) const;
    // The digests identification computes for the microcode, whether it
    // is known or not.
    UcodeDigests digests(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress) const;
    // Diagnostic lines naming the microcode from the text in its data segment.
    void printNameReport(const uint8_t* rdram, uint32_t dataAddress) const;

    const GBIDatabase* database;
    GBISetups setups = GBISetups::defaults();  // replaceable, as the family handlers are written
    std::array<GBI, kUcodeFamilyCount> gbis{};

private:
    // Segment pairs whose failure has been reported: a game that switches
    // every frame between a known microcode and one the database lacks is
    // told about it once, not every frame.
    std::vector<std::pair<uint32_t, uint32_t>> reportedUnknownPairs;
};

}  // namespace Kiln
