#include "renderer/hle/texture_upload_tracker.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <span>

#include "core/guest/guest_memory.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/state.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/textures/tmem_hash.h"

namespace Kiln {
namespace {

// Sides above this are not dumped from a raw TMEM range.
constexpr uint32_t kDumpMaxSide = 4096;

nlohmann::json dumpTileJSON(const TileDescriptor& tile) {
    return {{"cms", tile.cms},         {"cmt", tile.cmt},       {"fmt", tile.fmt},     {"line", tile.line},
            {"lrs", tile.lrs},         {"lrt", tile.lrt},       {"masks", tile.masks}, {"maskt", tile.maskt},
            {"palette", tile.palette}, {"shifts", tile.shifts}, {"shiftt", tile.shiftt}, {"siz", tile.siz},
            {"tmem", tile.tmem},       {"uls", tile.uls},       {"ult", tile.ult}};
}

nlohmann::json dumpTextureJSON(const TextureImage& texture) {
    return {{"address", texture.address}, {"fmt", texture.fmt}, {"siz", texture.siz}, {"width", texture.width}};
}

const char* dumpLoadTypeName(uint32_t type) {
    switch (type) {
        case LoadOperation::Block:
            return "Block";
        case LoadOperation::TLUT:
            return "TLUT";
        default:
            return "Tile";
    }
}

nlohmann::json dumpLoadJSON(const LoadOperation& load) {
    return {{"texture", dumpTextureJSON(load.texture)}, {"tile", dumpTileJSON(load.tile)},
            {"type", dumpLoadTypeName(load.type)}};
}

// Keys come out sorted (the json object is an ordered map), 4-space indent,
// one final line break.
void dumpWriteJSON(const std::filesystem::path& path, const nlohmann::json& document) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) return;
    stream << document.dump(4) << '\n';
}

void dumpWriteBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t count) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) return;
    stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// The part of [start, start + count) that lies in the console's RDRAM; a
// range from recorded load parameters can point anywhere.
void dumpWriteRDRAM(const std::filesystem::path& path, const uint8_t* rdram, uint32_t start, uint32_t count) {
    const uint64_t end = std::min<uint64_t>(uint64_t(start) + count, qv::kConsoleRamSize);
    const uint64_t first = std::min<uint64_t>(start, end);
    dumpWriteBytes(path, rdram + first, static_cast<size_t>(end - first));
}

// The load-operation record of a TMEM word address; TMEM wraps.
const LoadOperation& dumpLoadAt(const State& state, uint32_t wordAddress) {
    return state.rdp->loadOperationTable[wordAddress % state.rdp->loadOperationTable.size()];
}

// Texel sizes are two-bit fields: a larger stored value cannot shift by 32 or more.
uint32_t dumpSiz(uint8_t siz) { return siz & 3u; }

}  // namespace

uint64_t TextureUploadTracker::uploadTMEMTile(State& state, const TileDescriptor& tile, TextureCache* textureCache,
                                              uint64_t creationFrame, uint16_t width, uint16_t height, uint32_t tlut) {
    const std::array<uint8_t, kTMEMBytes>& tmem = state.rdp->tmem;
    const uint64_t hash = hashTMEM(std::span<const uint8_t, kTMEMSize>(tmem.data(), kTMEMSize), tile, width, height,
                                   tlut, kUploadHashVersion);
    if (uploadedHashes.insert(hash).second) {
        textureCache->queueGPUUploadTMEM(hash, creationFrame, tmem.data(), static_cast<int>(tmem.size()), width,
                                         height, tlut, tile, true);
    }
    if (!state.dumpDirectory.empty()) dumpTexture(hash, state, tile, width, height, tlut);
    return hash;
}

uint64_t TextureUploadTracker::uploadTMEMRange(State& state, const TileDescriptor& tile, TextureCache* textureCache,
                                               uint64_t creationFrame, uint16_t byteOffset, uint16_t byteCount,
                                               uint16_t width, uint16_t height, uint32_t tlut) {
    const std::array<uint8_t, kTMEMBytes>& tmem = state.rdp->tmem;
    // A range reaching past TMEM hashes the bytes TMEM has.
    const uint32_t first = std::min<uint32_t>(byteOffset, kTMEMBytes);
    const uint32_t count = std::min<uint32_t>(byteCount, kTMEMBytes - first);
    XXH3_state_t hashState;
    XXH3_64bits_reset(&hashState);
    XXH3_64bits_update(&hashState, tmem.data() + first, count);
    const uint8_t parameters[4] = {static_cast<uint8_t>(byteOffset), static_cast<uint8_t>(byteOffset >> 8),
                                   static_cast<uint8_t>(byteCount), static_cast<uint8_t>(byteCount >> 8)};
    XXH3_64bits_update(&hashState, parameters, sizeof parameters);
    const uint64_t hash = XXH3_64bits_digest(&hashState);
    if (uploadedHashes.insert(hash).second) {
        // The range's own bytes: a palette's texture starts at its first entry.
        textureCache->queueGPUUploadTMEM(hash, creationFrame, tmem.data() + first, static_cast<int>(count), width,
                                         height, 0, TileDescriptor{}, false);
    }
    const bool dumpable = width >= 1 && width <= kDumpMaxSide && height >= 1 && height <= kDumpMaxSide;
    if (!state.dumpDirectory.empty() && dumpable) dumpTexture(hash, state, tile, width, height, tlut);
    return hash;
}

void TextureUploadTracker::uploadHash(TextureCache* textureCache, uint64_t creationFrame, uint16_t width,
                                      uint16_t height, uint64_t hash) {
    if (!uploadedHashes.insert(hash).second) return;
    textureCache->queueGPUUploadTMEM(hash, creationFrame, nullptr, 0, width, height, 0, TileDescriptor{}, false);
}

void TextureUploadTracker::forgetHashes(const std::vector<uint64_t>& hashes) {
    for (uint64_t hash : hashes) uploadedHashes.erase(hash);
}

std::string TextureUploadTracker::dumpBaseName(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.v%u", static_cast<unsigned long long>(hash), kUploadHashVersion);
    return name;
}

void TextureUploadTracker::dumpTexture(uint64_t hash, State& state, const TileDescriptor& tile, uint16_t width,
                                       uint16_t height, uint32_t tlut) {
    if (!dumpedHashes.insert(hash).second) return;
    const std::string base = dumpBaseName(hash);
    const auto file = [&](const char* suffix) { return state.dumpDirectory / (base + suffix); };
    dumpWriteBytes(file(".tmem"), state.rdp->tmem.data(), state.rdp->tmem.size());

    // Everything below is unsigned 32-bit arithmetic, as the loads recorded it.
    const LoadOperation& load = dumpLoadAt(state, tile.tmem);
    const uint32_t loadSiz = dumpSiz(load.texture.siz);
    const uint32_t stride = uint32_t(load.texture.width) << loadSiz >> 1;
    const uint32_t ulsBytes = (uint32_t(load.tile.uls) >> 2) << loadSiz >> 1;
    uint32_t start = load.texture.address;
    uint32_t loadBytes = 0;
    uint32_t rowBytes = stride;
    if (load.type == LoadOperation::Block) {
        start = load.texture.address + uint32_t(load.tile.ult) * stride + ulsBytes;
        loadBytes = ((uint32_t(load.tile.lrs) - load.tile.uls) >> (4 - dumpSiz(load.tile.siz))) * 8 + 8;
        rowBytes = std::max(stride, uint32_t(tile.line) * 8);
    } else if (load.type == LoadOperation::Tile) {
        start = load.texture.address + (uint32_t(load.tile.ult) >> 2) * stride + ulsBytes;
        loadBytes = ((uint32_t(load.tile.lrt) >> 2) - (uint32_t(load.tile.ult) >> 2) + 1) * stride;
    }
    const uint32_t drawBytes = std::max(uint32_t(width) << dumpSiz(tile.siz) >> 1, rowBytes) * height;
    const uint32_t size = std::max(loadBytes, drawBytes);
    if (size != 0) {
        dumpWriteRDRAM(file(".rice.rdram"), state.rdram, start, size);
        dumpWriteJSON(file(".rice.json"), dumpLoadJSON(load));
    }

    if (tlut != 0) {
        const uint32_t paletteAddress = tile.siz == 0 ? 256 + 16 * uint32_t(tile.palette) : 256;
        const LoadOperation& palette = dumpLoadAt(state, paletteAddress);
        const uint32_t paletteSiz = dumpSiz(palette.texture.siz);
        const uint32_t pstride = uint32_t(palette.texture.width) << paletteSiz >> 1;
        const uint32_t pstart = palette.texture.address + (uint32_t(palette.tile.ult) >> 2) * pstride +
                                ((uint32_t(palette.tile.uls) >> 2) << paletteSiz >> 1);
        const uint32_t pbytes = ((uint32_t(palette.tile.lrt) >> 2) - (uint32_t(palette.tile.ult) >> 2)) * pstride +
                                ((uint32_t(palette.tile.lrs) >> 2) - (uint32_t(palette.tile.uls) >> 2) + 1) * 8;
        if (pbytes != 0) dumpWriteRDRAM(file(".rice.palette.rdram"), state.rdram, pstart, pbytes);
        dumpWriteJSON(file(".rice.palette.json"), dumpLoadJSON(palette));
    }

    const char* tlutName = tlut == 0x8000 ? "RGBA16" : tlut == 0xC000 ? "IA16" : "None";
    dumpWriteJSON(file(".tile.json"),
                  {{"height", height}, {"tile", dumpTileJSON(tile)}, {"tlut", tlutName}, {"width", width}});
}

}  // namespace Kiln
