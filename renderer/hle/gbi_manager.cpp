#include "renderer/hle/gbi_manager.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "renderer/base/log.h"
#include "renderer/hle/extended_gbi.h"

namespace Kiln {

namespace {

struct HashStateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

struct SegmentPass {
    const GBISegmentEntry* found = nullptr;  // the longest matching row
    uint32_t hashedLength = 0;               // the longest prefix hashed, and its digest
    uint64_t digest = 0;
};

// One pass over a segment table in ascending size: the segment is hashed once,
// growing the prefix to each row's size; the longest matching row wins. With
// `printUnknown` it prints the digest for each row whose hash is still to be
// measured.

SegmentPass passOverSegment(const GuestMemoryView& memory, uint32_t address, const std::vector<GBISegmentEntry>& rows,
                            bool printUnknown) {
    SegmentPass pass;
    std::unique_ptr<XXH3_state_t, HashStateFree> hashState(XXH3_createState());
    if (!hashState || XXH3_64bits_reset(hashState.get()) == XXH_ERROR) return pass;
    pass.digest = XXH3_64bits_digest(hashState.get());
    std::array<uint8_t, 1024> chunk;
    for (const GBISegmentEntry& row : rows) {
        if (row.size > pass.hashedLength) {
            while (pass.hashedLength < row.size) {
                const uint32_t count = std::min<uint32_t>(row.size - pass.hashedLength, chunk.size());
                std::span<uint8_t> bytes(chunk.data(), count);
                memory.copyRaw(address + pass.hashedLength, bytes);
                XXH3_64bits_update(hashState.get(), bytes.data(), bytes.size());
                pass.hashedLength += count;
            }
            pass.digest = XXH3_64bits_digest(hashState.get());
        }
        if (printUnknown && row.hash == kGBIUnknownHash) {
            std::printf("HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(pass.digest),
                        pass.hashedLength);
        }
        if (pass.digest == row.hash) pass.found = &row;
    }
    return pass;
}

}  // namespace

GBIManager::GBIManager() : GBIManager(GBIDatabase::builtIn()) {}

GBIManager::GBIManager(const GBIDatabase& database) : database(&database) { fillExtendedGBITable(); }

std::optional<uint32_t> GBIManager::identify(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress,
                                             bool report) const {
    const GuestMemoryView memory = GuestMemoryView::guestRam(rdram);
    const GBISegmentEntry* text = passOverSegment(memory, textAddress, database->textSegments, true).found;
    const GBISegmentEntry* data = passOverSegment(memory, dataAddress, database->dataSegments, true).found;
    if (text == nullptr || data == nullptr) {
        if (report) {
            Kiln::logMessage(
                "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
            printNameReport(rdram, dataAddress);
        }
        return std::nullopt;
    }
    std::optional<uint32_t> chosen;
    for (uint32_t info : text->infos) {
        if (std::find(data->infos.begin(), data->infos.end(), info) != data->infos.end()) chosen = info;
    }
    if (!chosen || *chosen >= database->infos.size()) {
        if (!report) return std::nullopt;
        Kiln::logMessage(
            "Unable to find a GBI that is shared between the text and data segment. Is the GBI database "
            "configured incorrectly?\n");
        return std::nullopt;
    }
    return chosen;
}

UcodeDigests GBIManager::digests(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress) const {
    const GuestMemoryView memory = GuestMemoryView::guestRam(rdram);
    const SegmentPass text = passOverSegment(memory, textAddress, database->textSegments, false);
    const SegmentPass data = passOverSegment(memory, dataAddress, database->dataSegments, false);
    return {text.hashedLength, text.digest, data.hashedLength, data.digest};
}

GBI* GBIManager::getGBIForUCode(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress) {
    const std::pair<uint32_t, uint32_t> pair{textAddress, dataAddress};
    const bool reported = std::find(reportedUnknownPairs.begin(), reportedUnknownPairs.end(), pair) !=
                          reportedUnknownPairs.end();
    const std::optional<uint32_t> row = identify(rdram, textAddress, dataAddress, !reported);
    if (!row) {
        if (!reported) reportedUnknownPairs.push_back(pair);
        return nullptr;
    }
    const GBIInfo& info = database->infos[*row];
    const uint32_t family = static_cast<uint32_t>(info.family);
    if (family >= kUcodeFamilyCount) return nullptr;
    GBI& gbi = gbis[family];
    if (gbi.family == UcodeFamily::RDPCommandsOnly) {
        // Family 0 stays "not set up", so its RDP commands are installed on every selection.
        gbi.family = info.family;
        if (setups.rdpCommands != nullptr) setups.rdpCommands(gbi);
        if (setups.families[family] != nullptr) setups.families[family](gbi);
    }
    gbi.options = info.options;
    gbi.pointLighting = info.pointLighting;
    return &gbi;
}

GBI& GBIManager::getGBIForRDP() {
    GBI& gbi = gbis[static_cast<uint32_t>(UcodeFamily::RawRDP)];
    if (gbi.family != UcodeFamily::RawRDP) {
        gbi.family = UcodeFamily::RawRDP;
        if (setups.rawRDP != nullptr) setups.rawRDP(gbi);
    }
    return gbi;
}

GBIFunction GBIManager::getExtendedGBIHandler() const { return dispatchExtendedGBI; }

void GBIManager::printNameReport(const uint8_t* rdram, uint32_t dataAddress) const {
    const GuestMemoryView memory = GuestMemoryView::guestRam(rdram);
    std::array<uint8_t, 2048> bytes;
    memory.copyGuestBytes(dataAddress, bytes);
    const std::string_view buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t start = buffer.find("RSP");
    if (start == std::string_view::npos) return;
    size_t end = start;
    while (end < buffer.size() && static_cast<uint8_t>(buffer[end]) > 0x0A) ++end;
    const std::string_view name = buffer.substr(start, end - start);
    Kiln::logMessage("Detected name in data: %.*s\n", static_cast<int>(name.size()), name.data());
    const bool isVersion2 = name.size() >= 5 && name.find("2.") != std::string_view::npos;
    if (isVersion2 && name.find("F3DEX") != std::string_view::npos) {
        Kiln::logMessage("Detected text size is 0x%X\n",
                         memory.word(dataAddress + 0x410) + memory.half(dataAddress + 0x414) + 1);
        Kiln::logMessage("Estimated data size is 0x%X\n", static_cast<uint32_t>(memory.half(dataAddress + 0x380)));
    }
    if (isVersion2 && name.find("S2DEX") != std::string_view::npos) {
        Kiln::logMessage("Detected text size is 0x%X\n",
                         memory.word(dataAddress + 0x31C) + memory.half(dataAddress + 0x320) + 1);
    }
}

}  // namespace Kiln
