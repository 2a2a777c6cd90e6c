#include "renderer/textures/texture_map.h"

#include <algorithm>

#include "renderer/textures/texture.h"

namespace Kiln {

TextureMap::TextureMap() = default;

TextureMap::~TextureMap() {
    for (Texture* texture : textures) delete texture;
    deleteEvicted();
}

void TextureMap::add(uint64_t hash, uint64_t creationFrame, Texture* texture) {
    uint32_t index;
    if (!freeSpaces.empty()) {
        // The latest free index, or under an index limit it passes the lowest.
        auto free = freeSpaces.end() - 1;
        if (*free >= indexLimit) free = std::min_element(freeSpaces.begin(), freeSpaces.end());
        index = *free;
        freeSpaces.erase(free);
    } else {
        index = size();
        textures.push_back(nullptr);
        cachedTextureDimensions.push_back({0.0f, 0.0f, 0.0f});
        replacements.push_back(nullptr);
        cachedReplacementDimensions.push_back({0.0f, 0.0f, 0.0f});
        halfShifts.push_back(false);
        trackedUsage.push_back(false);
        textureScales.push_back({1.0f, 1.0f});
        hashes.push_back(0);
        versions.push_back(0);
        creationFrames.push_back(0);
        accessIterators.push_back(accessList.end());
    }
    // A hash already live at another index leaves that index to be evicted
    // on its own; it no longer answers lookups.
    hashMap.assign(hash, index);
    textures[index] = texture;
    cachedTextureDimensions[index] = {static_cast<float>(texture->width), static_cast<float>(texture->height), 1.0f};
    replacements[index] = nullptr;
    halfShifts[index] = false;
    trackedUsage[index] = false;
    textureScales[index] = {1.0f, 1.0f};
    hashes[index] = hash;
    creationFrames[index] = creationFrame;
    versions[index] += 1;
    globalVersion += 1;
    accessList.push_front({index, creationFrame});
    accessIterators[index] = accessList.begin();
}

bool TextureMap::use(uint64_t hash, uint64_t frame, UseResult& result) {
    result.textureScale = {1.0f, 1.0f};
    result.hasMipmaps = false;
    result.shiftedByHalf = false;
    const uint32_t* found = hashMap.find(hash);
    if (found == nullptr) {
        result.index = 0;
        result.textureReplaced = false;
        result.textureDimensions = {0.0f, 0.0f, 0.0f};
        return false;
    }
    const uint32_t index = *found;
    result.index = index;
    const Texture* replacement = replacements[index];
    if (replacementMapEnabled && replacement != nullptr) {
        result.textureReplaced = true;
        result.textureScale = textureScales[index];
        result.textureDimensions = cachedReplacementDimensions[index];
        result.hasMipmaps = replacement->mipmaps > 1;
        result.shiftedByHalf = halfShifts[index];
    } else {
        result.textureReplaced = false;
        result.textureDimensions = cachedTextureDimensions[index];
    }
    if (accessIterators[index] != accessList.end()) {
        // Moving the node keeps every other position valid and allocates nothing.
        accessList.splice(accessList.begin(), accessList, accessIterators[index]);
        accessIterators[index]->lastUse = frame;
    } else {
        accessList.push_front({index, frame});
        accessIterators[index] = accessList.begin();
    }
    return true;
}

std::list<TextureMap::Access>::iterator TextureMap::evictEntry(std::list<Access>::iterator it,
                                                               std::vector<uint64_t>& evictedHashes) {
    const uint32_t index = it->index;
    evictedTextures.push_back(textures[index]);
    textures[index] = nullptr;
    textureScales[index] = {1.0f, 1.0f};
    const uint64_t hash = hashes[index];
    hashes[index] = 0;
    creationFrames[index] = 0;
    freeSpaces.push_back(index);
    accessIterators[index] = accessList.end();
    const uint32_t* mapped = hashMap.find(hash);
    if (mapped != nullptr && *mapped == index) hashMap.erase(hash);
    evictedHashes.push_back(hash);
    if (trackedUsage[index] && replacements[index] != nullptr) replacementMap.removeUsage(replacements[index]);
    replacements[index] = nullptr;
    halfShifts[index] = false;
    trackedUsage[index] = false;
    return accessList.erase(it);
}

bool TextureMap::evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    evictedHashes.clear();
    auto it = accessList.end();
    while (it != accessList.begin()) {
        --it;
        const uint32_t index = it->index;
        const uint64_t lastUse = it->lastUse;
        const uint64_t age = lastUse - creationFrames[index];
        const uint64_t window = std::clamp<uint64_t>(age, 8, 128);
        if (frame - lastUse >= window) {
            it = evictEntry(it, evictedHashes);
        } else if (lastUse == frame) {
            break;
        }
    }
    if (size() > indexLimit) keepBelowIndexLimit(frame, evictedHashes);
    return !evictedHashes.empty();
}

void TextureMap::keepBelowIndexLimit(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    uint32_t above = 0;
    for (uint32_t index = indexLimit; index < size(); ++index) above += textures[index] != nullptr ? 1 : 0;
    uint32_t freeBelow = 0;
    for (const uint32_t index : freeSpaces) freeBelow += index < indexLimit ? 1 : 0;
    // Room below the limit for the textures above it and a few new ones:
    // the least recently used textures no recent frame used leave first.
    const uint32_t wanted = above + kIndexHeadroom;
    for (auto it = accessList.end(); freeBelow < wanted && it != accessList.begin();) {
        --it;
        if (it->index >= indexLimit || frame < it->lastUse + kRecentFrames) continue;
        it = evictEntry(it, evictedHashes);
        ++freeBelow;
    }
    // The textures above it leave while there is room for them below: their
    // next use brings them back there.
    for (auto it = accessList.begin(); it != accessList.end() && freeBelow > 0;) {
        if (it->index < indexLimit) {
            ++it;
            continue;
        }
        it = evictEntry(it, evictedHashes);
        --freeBelow;
    }
}

void TextureMap::replace(uint64_t hash, Texture* replacement, bool shiftedByHalf, [[maybe_unused]] bool trackUsage) {
    const uint32_t* found = hashMap.find(hash);
    if (found == nullptr) return;
    const uint32_t index = *found;
    if (replacement == replacements[index]) {
        halfShifts[index] = shiftedByHalf;
        return;
    }
    if (replacements[index] != nullptr && trackedUsage[index]) replacementMap.removeUsage(replacements[index]);
    // A texture of the pack's loaded set is always counted (even for a
    // preload check); a low-mip placeholder never is (it lives until unload).
    const bool counted = replacement != nullptr && replacementMap.isLoaded(replacement);
    replacements[index] = replacement;
    halfShifts[index] = shiftedByHalf;
    trackedUsage[index] = counted;
    const Texture* texture = textures[index];
    if (replacement != nullptr) {
        textureScales[index] = {static_cast<float>(replacement->width) / static_cast<float>(texture->width),
                                static_cast<float>(replacement->height) / static_cast<float>(texture->height)};
        cachedReplacementDimensions[index] = {static_cast<float>(replacement->width),
                                              static_cast<float>(replacement->height),
                                              static_cast<float>(replacement->mipmaps)};
    } else {
        textureScales[index] = {1.0f, 1.0f};
    }
    versions[index] += 1;
    globalVersion += 1;
    if (counted) replacementMap.addUsage(replacement);
}

void TextureMap::clearReplacement(uint32_t index) {
    if (replacements[index] == nullptr) return;
    if (trackedUsage[index]) replacementMap.removeUsage(replacements[index]);
    replacements[index] = nullptr;
    halfShifts[index] = false;
    trackedUsage[index] = false;
    textureScales[index] = {1.0f, 1.0f};
    versions[index] += 1;
}

void TextureMap::deleteEvicted() {
    for (Texture* texture : evictedTextures) delete texture;
    evictedTextures.clear();
}

}  // namespace Kiln
