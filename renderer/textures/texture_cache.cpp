#include "renderer/textures/texture_cache.h"

#include "renderer/base/thread_utilities.h"
#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/tmem_hash.h"

namespace Kiln {

TextureCache::TextureCache(CommandWorker* directWorker, CommandWorker* copyWorker, uint32_t streamThreadCount,
                           const ShaderLibrary* shaderLibrary)
    : shaderLibrary(shaderLibrary),
      directWorker(directWorker),
      copyWorker(copyWorker),
      streamThreadCount(streamThreadCount) {
    if (directWorker == nullptr || copyWorker == nullptr) return;
    loaderCommandList = copyWorker->commandQueue->createCommandList();
    loaderCommandFence = copyWorker->device->createCommandFence();
    tmemUploadSemaphore = directWorker->device->createCommandSemaphore();
    uploadThreadRunning = true;
    uploadThread = std::thread(&TextureCache::uploadThreadLoop, this);
    streamDescStackActiveCount = static_cast<int32_t>(streamThreadCount);
    for (uint32_t i = 0; i < streamThreadCount; ++i) streamThreads.push_back(std::make_unique<StreamThread>(this));
}

TextureCache::~TextureCache() {
    waitForAllStreamThreads(true);
    streamThreads.clear();
    if (uploadThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(uploadQueueMutex);
            uploadThreadRunning = false;
        }
        uploadQueueChanged.notify_all();
        uploadThread.join();
    }
    for (StreamResult& result : streamResultQueue) delete result.texture;
    streamResultQueue.clear();
    descriptorSets.clear();
    tmemUploadResources.clear();
    replacementUploadResources.clear();
    tmemUploadSemaphore.reset();
    loaderCommandFence.reset();
    loaderCommandList.reset();
}

void TextureCache::queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const void* bytes, int byteCount,
                                      uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& tile,
                                      bool decodeTMEM) {
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = tile;
    upload.decodeTMEM = decodeTMEM;
    if (bytes != nullptr && byteCount > 0) {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        upload.bytesTMEM.assign(first, first + byteCount);
    }
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        textureUploadQueue.push_back(std::move(upload));
    }
    uploadQueueChanged.notify_all();
}

void TextureCache::waitForUploadQueue() {
    std::unique_lock<std::mutex> lock(uploadQueueMutex);
    // Without an upload thread nothing would ever drain the queue.
    if (!uploadThread.joinable()) return;
    uploadQueueFinished.wait(lock, [this] { return textureUploadQueue.empty(); });
}

bool TextureCache::touchTexture(uint64_t hash, uint64_t frame, uint32_t& index) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    TextureMap::UseResult result;
    const bool found = textureMap.use(hash, frame, result);
    index = result.index;
    return found;
}

bool TextureCache::lookupTexture(uint64_t hash, uint64_t frame, uint32_t& index, std::array<float, 2>& textureScale,
                                 std::array<float, 3>& textureDimensions, bool& textureReplaced, bool& hasMipmaps,
                                 bool& shiftedByHalf) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    TextureMap::UseResult result;
    const bool found = textureMap.use(hash, frame, result);
    index = result.index;
    textureScale = result.textureScale;
    textureDimensions = result.textureDimensions;
    textureReplaced = result.textureReplaced;
    hasMipmaps = result.hasMipmaps;
    shiftedByHalf = result.shiftedByHalf;
    return found;
}

Texture* TextureCache::getTexture(uint32_t index) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return index < textureMap.size() ? textureMap.textures[index] : nullptr;
}

bool TextureCache::evictUnused(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.evict(frame, evictedHashes);
}

void TextureCache::holdEvictions() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    lockCounter += 1;
}

void TextureCache::releaseEvictions() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    lockCounter -= 1;
    if (lockCounter == 0) textureMap.deleteEvicted();
}

bool TextureCache::hasReplacement(uint64_t hash) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    const std::vector<ReplacementResolvedPathMap>& maps = textureMap.replacementMap.resolvedHashMaps;
    for (auto it = maps.rbegin(); it != maps.rend(); ++it) {
        if (it->contains(hash)) return true;
    }
    return false;
}

void TextureCache::getMemoryStats(uint64_t& used, uint64_t& cached, uint64_t& limit) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    used = textureMap.replacementMap.usedMemory;
    cached = textureMap.replacementMap.cachedMemory;
    limit = textureMap.replacementMap.memoryLimit;
}

void TextureCache::setIndexLimit(uint32_t limit) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    textureMap.indexLimit = limit;
}

void TextureCache::setMemoryLimit(uint64_t limit) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    textureMap.replacementMap.memoryLimit = limit;
}

uint64_t TextureCache::getAverageStreamMicroseconds() {
    std::lock_guard<std::mutex> lock(streamPerformanceMutex);
    return streamLoadTimeTotal == 0 || streamLoadCount == 0 ? 0 : streamLoadTimeTotal / streamLoadCount;
}

void TextureCache::unloadReplacements() {
    waitForAllStreamThreads(true);
    {
        std::lock_guard<std::mutex> lock(streamPerformanceMutex);
        streamLoadTimeTotal = 0;
        streamLoadCount = 0;
    }
    std::lock_guard<std::mutex> mapLock(textureMapMutex);
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        for (StreamResult& result : streamResultQueue) delete result.texture;
        streamResultQueue.clear();
        replacementCheckQueue.clear();
        replacementGeneration += 1;
    }
    for (uint32_t index = 0; index < textureMap.size(); ++index) textureMap.clearReplacement(index);
    textureMap.globalVersion += 1;
    textureMap.replacementMap.clear(textureMap.evictedTextures);
    if (lockCounter == 0) textureMap.deleteEvicted();
}

void TextureCache::waitForAllStreamThreads(bool clearQueueImmediately) {
    if (clearQueueImmediately) {
        std::lock_guard<std::mutex> lock(streamDescStackMutex);
        streamDescStack.clear();
    }
    while (true) {
        {
            std::lock_guard<std::mutex> lock(streamDescStackMutex);
            if (streamDescStackActiveCount <= 0 && streamDescStack.empty()) return;
            // No thread to serve what is left.
            if (streamThreads.empty()) {
                streamDescStack.clear();
                return;
            }
        }
        sleepMilliseconds(1);
    }
}

void TextureCache::checkReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                                    const TileDescriptor& tile, const std::vector<uint8_t>& bytesTMEM,
                                    bool decodeTMEM, std::vector<ReplacementResolvedPath>& requests,
                                    uint64_t onlyHash) {
    const ReplacementMap& replacements = textureMap.replacementMap;
    std::array<uint64_t, kCurrentTMEMHashVersion + 1> versionHashes = {};
    for (uint32_t version : replacements.hashVersions) {
        if (version > kCurrentTMEMHashVersion) continue;
        if (decodeTMEM && version < kCurrentTMEMHashVersion && bytesTMEM.size() >= kTMEMSize) {
            versionHashes[version] =
                hashTMEM(std::span<const uint8_t, kTMEMSize>(bytesTMEM.data(), kTMEMSize), tile,
                         static_cast<uint16_t>(width), static_cast<uint16_t>(height), tlut, version);
        } else {
            versionHashes[version] = hash;
        }
    }
    const size_t packCount = std::min(replacements.resolvedHashMaps.size(), replacements.fileSystemHashVersions.size());
    for (size_t p = packCount; p-- > 0;) {
        const uint32_t version = replacements.fileSystemHashVersions[p];
        if (version > kCurrentTMEMHashVersion) continue;
        const uint64_t versionHash = versionHashes[version];
        if (onlyHash != 0 && onlyHash != versionHash) continue;
        auto found = replacements.resolvedHashMaps[p].find(versionHash);
        if (found != replacements.resolvedHashMaps[p].end()) {
            requests.push_back(found->second);
            return;
        }
    }
}

void TextureCache::recheckReplacements(bool clearPendingChecks, uint64_t onlyHash) {
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        if (clearPendingChecks) replacementCheckQueue.clear();
        for (uint32_t index = 0; index < textureMap.size(); ++index) {
            const Texture* texture = textureMap.textures[index];
            if (texture == nullptr) continue;
            checkReplacement(textureMap.hashes[index], texture->width, texture->height, texture->tlut,
                             texture->loadTile, texture->bytesTMEM, texture->decodeTMEM, replacementCheckQueue,
                             onlyHash);
        }
    }
    uploadQueueChanged.notify_all();
}

void TextureCache::pushStreamRequest(uint32_t fileSystemIndex, const std::string& relativePath, bool fromPreload) {
    {
        std::lock_guard<std::mutex> lock(streamDescStackMutex);
        streamDescStack.push_back({fileSystemIndex, relativePath, fromPreload});
    }
    streamDescStackChanged.notify_all();
}

void TextureCache::snapshot(TextureCacheSnapshot& out) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    out.versions = textureMap.versions;
    out.textures = textureMap.textures;
    out.hashes = textureMap.hashes;
    out.replacements = textureMap.replacements;
    out.freeSpaces = textureMap.freeSpaces;
    out.version = textureMap.globalVersion;
    out.replacementsEnabled = textureMap.replacementMapEnabled;
}

}  // namespace Kiln
