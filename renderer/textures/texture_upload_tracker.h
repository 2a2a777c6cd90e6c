// The texture hashes the State has already queued to the texture cache, so
// that each texture is hashed and queued once.
//
// What is built so far: the set and `forgetHashes`. Hashing TMEM and queueing
// uploads come with the texture cache; reaching them ends with "not_built".
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace Kiln {

class State;
class TextureCache;
struct DrawCallTile;

class TextureUploadTracker {
public:
    // Records the hash and queues an upload without TMEM bytes when it is new.
    void uploadHash(State& state, TextureCache* cache, uint64_t workloadId, uint32_t width, uint32_t height,
                    uint64_t hash);
    // The hash of a TMEM byte range with the size; queued when new.
    uint64_t uploadTMEMRange(State& state, const DrawCallTile& tile, TextureCache* cache, uint64_t workloadId,
                             uint32_t byteOffset, uint32_t byteCount, uint32_t width, uint32_t height, bool tlut);
    // The hash of the tile's TMEM texture with its palette; queued when new.
    uint64_t uploadTMEMTile(State& state, const DrawCallTile& tile, TextureCache* cache, uint64_t workloadId,
                            uint32_t width, uint32_t height, bool tlut);
    void forgetHashes(const std::vector<uint64_t>& hashes);

    std::set<uint64_t> hashes;
};

}  // namespace Kiln
