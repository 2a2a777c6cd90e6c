#include "renderer/textures/replacement_map.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "renderer/textures/texture.h"

namespace Kiln {

uint64_t replacementPathKey(uint32_t fileSystemIndex, const std::string& relativePath) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    const uint8_t index[4] = {static_cast<uint8_t>(fileSystemIndex), static_cast<uint8_t>(fileSystemIndex >> 8),
                              static_cast<uint8_t>(fileSystemIndex >> 16), static_cast<uint8_t>(fileSystemIndex >> 24)};
    XXH3_64bits_update(&state, index, sizeof(index));
    XXH3_64bits_update(&state, relativePath.data(), relativePath.size());
    return XXH3_64bits_digest(&state);
}

ReplacementMap::ReplacementMap() {
    loadedTextureMap.rehash(8);
    loadedTextureReverseMap.rehash(8);
    lowMipCacheTextures.rehash(8);
}

ReplacementMap::~ReplacementMap() {
    for (auto& [key, entry] : loadedTextureMap) delete entry.texture;
    for (auto& [path, entry] : lowMipCacheTextures) delete entry.texture;
}

Texture* ReplacementMap::addLoadedTexture(Texture* texture, uint32_t fileSystemIndex, const std::string& relativePath,
                                          bool trackUsage, std::vector<Texture*>& pendingDeletion) {
    const uint64_t key = replacementPathKey(fileSystemIndex, relativePath);
    LoadedTexture& entry = loadedTextureMap[key];
    if (entry.texture != nullptr) {
        // Loaded twice (a second request raced the first): keep the one that
        // indexes may already show.
        if (entry.texture != texture) pendingDeletion.push_back(texture);
        return entry.texture;
    }
    entry.fileSystemIndex = fileSystemIndex;
    entry.relativePath = relativePath;
    entry.texture = texture;
    loadedTextureReverseMap[texture] = key;
    cachedMemory += texture->memorySize;
    if (trackUsage) {
        unusedTextureList.push_front(texture);
        entry.unusedIterator = unusedTextureList.begin();
        entry.inUnusedList = true;
    } else {
        entry.preloaded = true;
        usedMemory += texture->memorySize;
    }
    return texture;
}

Texture* ReplacementMap::getFromRelativePath(uint32_t fileSystemIndex, const std::string& relativePath) const {
    auto it = loadedTextureMap.find(replacementPathKey(fileSystemIndex, relativePath));
    return it == loadedTextureMap.end() ? nullptr : it->second.texture;
}

bool ReplacementMap::isLoaded(const Texture* texture) const { return loadedTextureReverseMap.contains(texture); }

void ReplacementMap::addUsage(Texture* texture) {
    auto reverse = loadedTextureReverseMap.find(texture);
    if (reverse == loadedTextureReverseMap.end()) return;
    LoadedTexture& entry = loadedTextureMap.at(reverse->second);
    if (entry.references == 0 && entry.inUnusedList) {
        unusedTextureList.erase(entry.unusedIterator);
        entry.inUnusedList = false;
        usedMemory += texture->memorySize;
    }
    entry.references += 1;
}

void ReplacementMap::removeUsage(Texture* texture) {
    auto reverse = loadedTextureReverseMap.find(texture);
    if (reverse == loadedTextureReverseMap.end()) return;
    LoadedTexture& entry = loadedTextureMap.at(reverse->second);
    if (entry.references == 0) return;
    entry.references -= 1;
    if (entry.references == 0 && !entry.preloaded) {
        unusedTextureList.push_front(texture);
        entry.unusedIterator = unusedTextureList.begin();
        entry.inUnusedList = true;
        usedMemory -= texture->memorySize;
    }
}

void ReplacementMap::evictToLimit(std::vector<Texture*>& pendingDeletion) {
    while (cachedMemory > memoryLimit && !unusedTextureList.empty()) {
        Texture* texture = unusedTextureList.back();
        unusedTextureList.pop_back();
        pendingDeletion.push_back(texture);
        auto reverse = loadedTextureReverseMap.find(texture);
        if (reverse != loadedTextureReverseMap.end()) {
            auto entry = loadedTextureMap.find(reverse->second);
            if (entry != loadedTextureMap.end()) {
                if (entry->second.fileSystemIndex < fileSystemStreamSets.size()) {
                    fileSystemStreamSets[entry->second.fileSystemIndex].erase(entry->second.relativePath);
                }
                loadedTextureMap.erase(entry);
            }
            loadedTextureReverseMap.erase(reverse);
        }
        cachedMemory -= texture->memorySize;
    }
}

void ReplacementMap::clear(std::vector<Texture*>& pendingDeletion) {
    for (auto& [key, entry] : loadedTextureMap) pendingDeletion.push_back(entry.texture);
    for (auto& [path, entry] : lowMipCacheTextures) pendingDeletion.push_back(entry.texture);
    loadedTextureMap.clear();
    loadedTextureReverseMap.clear();
    unusedTextureList.clear();
    lowMipCacheTextures.clear();
    directories.clear();
    hashVersions.clear();
    for (ReplacementStreamSet& set : fileSystemStreamSets) set.clear();
    fileSystemStreamSets.resize(fileSystems.size());
    for (auto& checks : fileSystemPendingChecks) checks.clear();
    fileSystemPendingChecks.resize(fileSystems.size());
    usedMemory = 0;
    cachedMemory = 0;
    singleDirectory = false;
}

}  // namespace Kiln
