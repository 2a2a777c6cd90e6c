// The table of live TMEM textures: each has an index into parallel per-index
// arrays (reused through a free list, so the arrays only grow), its last use
// in an access list for eviction, and the replacement it currently shows.
// Plain bookkeeping; the texture cache's textureMapMutex guards it.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "renderer/textures/replacement_map.h"
#include "renderer/textures/texture_index_table.h"

namespace Kiln {

struct Texture;

class TextureMap {
public:
    struct Access {
        uint32_t index = 0;
        uint64_t lastUse = 0;
    };
    // What a use finds for a hash.
    struct UseResult {
        uint32_t index = 0;
        std::array<float, 2> textureScale = {1.0f, 1.0f};
        std::array<float, 3> textureDimensions = {0.0f, 0.0f, 0.0f};
        bool textureReplaced = false;
        bool hasMipmaps = false;
        bool shiftedByHalf = false;
    };

    TextureMap();
    ~TextureMap();
    TextureMap(const TextureMap&) = delete;
    TextureMap& operator=(const TextureMap&) = delete;

    // Takes ownership of the texture. A hash already live is re-pointed to
    // the new index.
    void add(uint64_t hash, uint64_t creationFrame, Texture* texture);
    // Marks the hash used in the frame; false (index 0, replaced false,
    // dimensions 0) when it is not live.
    bool use(uint64_t hash, uint64_t frame, UseResult& result);
    // Moves the textures unused for their window to evictedTextures and
    // lists their hashes; true when any went. With more indices in use than
    // the index limit, textures at or above it leave too, as far as least
    // recently used ones below it that no recent frame used make room for
    // them (and for kIndexHeadroom new ones).
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes);
    // Shows the replacement for the hash. Uses of textures loaded from a pack
    // always count a reference on them, whatever trackUsage asks, so that no
    // texture an index shows is evicted over the budget.
    void replace(uint64_t hash, Texture* replacement, bool shiftedByHalf, bool trackUsage);
    // Drops the replacement an index shows (its reference released).
    void clearReplacement(uint32_t index);
    // Deletes every texture waiting in evictedTextures.
    void deleteEvicted();
    uint32_t size() const { return static_cast<uint32_t>(textures.size()); }

    // The indices a frame can sample: a device without descriptor indexing
    // holds only a small texture array, and a tile whose texture lies past
    // it samples the fallback.
    static constexpr uint32_t kIndexHeadroom = 4;
    static constexpr uint64_t kRecentFrames = 8;  // more than the workloads in flight
    uint32_t indexLimit = UINT32_MAX;

    TextureIndexTable hashMap;  // texture hash -> index
    std::vector<Texture*> textures;
    std::vector<std::array<float, 3>> cachedTextureDimensions;
    std::vector<Texture*> replacements;
    std::vector<std::array<float, 3>> cachedReplacementDimensions;
    std::vector<bool> halfShifts;
    std::vector<bool> trackedUsage;
    std::vector<std::array<float, 2>> textureScales;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> freeSpaces;
    std::vector<uint32_t> versions;
    std::vector<uint64_t> creationFrames;
    uint32_t globalVersion = 0;
    std::list<Access> accessList;
    std::vector<std::list<Access>::iterator> accessIterators;
    std::vector<Texture*> evictedTextures;
    ReplacementMap replacementMap;
    bool replacementMapEnabled = true;

private:
    // Evicts the entry's texture; the next entry towards the list's end.
    std::list<Access>::iterator evictEntry(std::list<Access>::iterator it, std::vector<uint64_t>& evictedHashes);
    void keepBelowIndexLimit(uint64_t frame, std::vector<uint64_t>& evictedHashes);
};

}  // namespace Kiln
