// What the texture cache keeps of the loaded texture packs: their file
// systems and resolved databases, the replacement textures in memory (owned
// here) with their usage references, the low-resolution placeholders and the
// memory budget. Plain data and bookkeeping; the cache's textureMapMutex
// guards it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/textures/file_system.h"
#include "renderer/textures/replacement_database.h"
#include "renderer/textures/replacement_directory.h"

namespace Kiln {

struct Texture;

// XXH3-64 (seed 0) over the pack index as 4 little-endian bytes, then the path bytes.
uint64_t replacementPathKey(uint32_t fileSystemIndex, const std::string& relativePath);

class ReplacementMap {
public:
    struct LoadedTexture {
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        Texture* texture = nullptr;
        uint32_t references = 0;
        std::list<Texture*>::iterator unusedIterator;
        bool inUnusedList = false;
        // Loaded at pack load: counted as used for as long as the pack is
        // loaded, never in the unused list, so never evicted over the budget.
        bool preloaded = false;
    };
    struct LowMipCacheTexture {
        Texture* texture = nullptr;
        bool transitioned = false;
    };

    ReplacementMap();
    ~ReplacementMap();
    ReplacementMap(const ReplacementMap&) = delete;
    ReplacementMap& operator=(const ReplacementMap&) = delete;

    // Takes ownership. A path already loaded keeps its texture: the new one
    // goes to pendingDeletion and the registered one is returned. Without
    // trackUsage (a preload) the texture counts as used and cached at once.
    Texture* addLoadedTexture(Texture* texture, uint32_t fileSystemIndex, const std::string& relativePath,
                              bool trackUsage, std::vector<Texture*>& pendingDeletion);
    Texture* getFromRelativePath(uint32_t fileSystemIndex, const std::string& relativePath) const;
    // Whether the texture is one of loadedTextureMap's (so uses count references on it).
    bool isLoaded(const Texture* texture) const;
    void addUsage(Texture* texture);
    void removeUsage(Texture* texture);
    // Drops unreferenced textures, released longest ago first, while the
    // cached bytes exceed the limit.
    void evictToLimit(std::vector<Texture*>& pendingDeletion);
    // Forgets every loaded and low-mip texture (into pendingDeletion) and the
    // state of the loaded packs, keeping fileSystems, resolvedHashMaps,
    // fileSystemHashVersions and db; the per-pack stream sets and pending
    // checks are emptied but stay one per file system.
    void clear(std::vector<Texture*>& pendingDeletion);

    std::unordered_map<uint64_t, LoadedTexture> loadedTextureMap;
    std::unordered_map<const Texture*, uint64_t> loadedTextureReverseMap;  // texture -> path key
    std::list<Texture*> unusedTextureList;
    std::vector<uint32_t> hashVersions;
    std::unordered_map<std::string, LowMipCacheTexture> lowMipCacheTextures;
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedPathMap> resolvedHashMaps;
    std::vector<uint32_t> fileSystemHashVersions;
    std::vector<ReplacementStreamSet> fileSystemStreamSets;
    std::vector<std::multimap<std::string, ReplacementResolvedPath>> fileSystemPendingChecks;
    std::vector<ReplacementDirectory> directories;
    uint64_t usedMemory = 0;
    uint64_t cachedMemory = 0;
    uint64_t memoryLimit = 0;
    ReplacementDatabase db;
    bool singleDirectory = false;
};

}  // namespace Kiln
