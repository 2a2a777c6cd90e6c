// The microcode database: one row per known microcode (its family and
// options) and two tables of segment hashes, one for text segments and one
// for data segments. A segment row names the prefix length that is hashed
// (XXH3-64, seed 0, over the bytes as they lie in guest RAM) and lists the
// microcode rows that have exactly that segment.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "renderer/hle/ucode_family.h"

namespace Kiln {

struct GBIInfo {
    std::string_view label;  // names the microcode; no logic reads it
    UcodeFamily family = UcodeFamily::RDPCommandsOnly;
    std::array<uint8_t, 4> options{};
    uint8_t pointLighting = 0;
};

// A segment hash still to be measured: identification prints the digest it
// computes for such a row so that the row can be completed.
inline constexpr uint64_t kGBIUnknownHash = 0xFFFFFFFFFFFFFFFFull;

struct GBISegmentEntry {
    uint32_t size = 0;            // bytes of the segment that are hashed
    uint64_t hash = 0;            // XXH3-64 of those bytes
    std::vector<uint32_t> infos;  // indices into GBIDatabase::infos, in the database's order
};

class GBIDatabase {
public:
    GBIDatabase() = default;
    // Takes the rows and sorts both segment tables by size, ascending (rows of
    // equal size keep their order).
    GBIDatabase(std::vector<GBIInfo> infos, std::vector<GBISegmentEntry> textSegments,
                std::vector<GBISegmentEntry> dataSegments);

    // The rows built into the renderer. More rows are added by extending the
    // table in gbi_database.cpp: every microcode row must be listed by exactly
    // one text row and one data row.
    static const GBIDatabase& builtIn();
    // Appends one microcode row, listed by a text row and a data row of its
    // own, to the built-in rows. For programs that bring a microcode of their
    // own (the test programs' synthetic one): call it before any renderer is
    // set up, since identification reads the rows without a lock.
    static void addBuiltInRow(const GBIInfo& info, uint32_t textSize, uint64_t textHash, uint32_t dataSize,
                              uint64_t dataHash);

    std::vector<GBIInfo> infos;
    std::vector<GBISegmentEntry> textSegments;
    std::vector<GBISegmentEntry> dataSegments;
};

}  // namespace Kiln
