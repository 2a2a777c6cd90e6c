// The texture hashes the State has already queued to the texture cache, so
// that each texture is hashed and queued once, and the texture dumps: while
// the State has a dump directory, every texture passing through the tracker
// is written there once as raw TMEM, the RDRAM bytes its loads read, its
// palette bytes and small JSON descriptions, the raw material of texture packs.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

class State;
class TextureCache;

// The version of the TMEM hash the tracker computes; also part of dump names.
inline constexpr uint32_t kUploadHashVersion = 5;

class TextureUploadTracker {
public:
    // The hash of the texture the tile describes in the current TMEM (tlut is
    // the TLUT mode: 0, 0x8000 or 0xC000); queued with all of TMEM when new,
    // dumped while dumping is on whatever its size.
    uint64_t uploadTMEMTile(State& state, const TileDescriptor& tile, TextureCache* textureCache,
                            uint64_t creationFrame, uint16_t width, uint16_t height, uint32_t tlut);
    // The hash of a raw TMEM byte range with its offset and count (the range
    // is clipped to TMEM); its bytes are queued undecoded when new. `tile` is
    // used only by the dump, which needs both sides between 1 and 4096.
    uint64_t uploadTMEMRange(State& state, const TileDescriptor& tile, TextureCache* textureCache,
                             uint64_t creationFrame, uint16_t byteOffset, uint16_t byteCount, uint16_t width,
                             uint16_t height, uint32_t tlut);
    // A texture whose hash the caller knows: queued without bytes when new.
    void uploadHash(TextureCache* textureCache, uint64_t creationFrame, uint16_t width, uint16_t height,
                    uint64_t hash);
    // Hashes the cache has evicted: they are queued again when next used.
    void forgetHashes(const std::vector<uint64_t>& hashes);
    // Writes the dump files of one texture into the State's dump directory,
    // once per hash. A file that cannot be opened is skipped silently.
    void dumpTexture(uint64_t hash, State& state, const TileDescriptor& tile, uint16_t width, uint16_t height,
                     uint32_t tlut);

    // The dump's base name: "%016llx.v%u" of the hash and kUploadHashVersion.
    static std::string dumpBaseName(uint64_t hash);

    std::set<uint64_t> uploadedHashes;
    std::set<uint64_t> dumpedHashes;
};

}  // namespace Kiln
