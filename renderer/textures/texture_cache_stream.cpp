// The "Kiln Stream" threads, which read streamed replacement files and
// create their textures on copy queues of their own, and the low-mip cache
// of placeholders ("kiln-low-mip-cache.bin").
#include <algorithm>
#include <bit>
#include <cstring>

#include "renderer/base/sample_timer.h"
#include "renderer/base/thread_utilities.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_device_limits.h"
#include "renderer/textures/dds_header.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {
namespace {

uint32_t lowMipReadU32(const uint8_t* bytes, uint64_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

uint64_t lowMipAlign512(uint64_t offset) { return (offset + 511) / 512 * 512; }

}  // namespace

TextureCache::StreamThread::StreamThread(TextureCache* textureCache) : textureCache(textureCache) {
    worker = std::make_unique<CommandWorker>(textureCache->directWorker->device, "Kiln Stream Worker",
                                             rhi::RenderCommandListType::COPY);
    running = true;
    thread = std::thread(&StreamThread::loop, this);
}

TextureCache::StreamThread::~StreamThread() {
    {
        std::lock_guard<std::mutex> lock(textureCache->streamDescStackMutex);
        running = false;
    }
    textureCache->streamDescStackChanged.notify_all();
    thread.join();
    uploadResource.reset();
    worker.reset();
}

void TextureCache::StreamThread::loop() {
    applyThreadName("Kiln Stream");
    applyThreadPriority(ThreadPriority::BelowNormal);
    TextureCache& cache = *textureCache;
    std::vector<uint8_t> fileBytes;
    while (running) {
        StreamDescription request;
        bool taken = false;
        {
            std::unique_lock<std::mutex> lock(cache.streamDescStackMutex);
            cache.streamDescStackActiveCount -= 1;
            cache.streamDescStackChanged.wait(lock, [&] { return !running || !cache.streamDescStack.empty(); });
            cache.streamDescStackActiveCount += 1;
            if (!cache.streamDescStack.empty()) {
                request = std::move(cache.streamDescStack.back());
                cache.streamDescStack.pop_back();
                taken = true;
            }
        }
        if (!taken || request.relativePath.empty()) continue;

        // Read without the map lock (a pack load holds it while it waits for
        // this thread): the packs are only replaced while every stream thread
        // is idle, and requests are pushed after they are in place.
        const FileSystem* fileSystem = nullptr;
        const auto& fileSystems = cache.textureMap.replacementMap.fileSystems;
        if (request.fileSystemIndex < fileSystems.size()) fileSystem = fileSystems[request.fileSystemIndex].get();
        ElapsedTimer timer;
        timer.start();
        bool read = false;
        if (fileSystem != nullptr) {
            const uint64_t size = fileSystem->getSize(request.relativePath);
            if (size != 0) {
                fileBytes.resize(size);
                read = fileSystem->load(request.relativePath, fileBytes.data(), fileBytes.size());
            }
        }
        const int64_t elapsed = timer.elapsedMicroseconds();
        {
            std::lock_guard<std::mutex> lock(cache.streamPerformanceMutex);
            cache.streamLoadTimeTotal += static_cast<uint64_t>(std::max<int64_t>(elapsed, 0));
            cache.streamLoadCount += 1;
        }
        if (!read) continue;
        worker->commandList->begin();
        Texture* texture = loadTextureFromBytes(worker->device, worker->commandList.get(), fileBytes, uploadResource);
        worker->commandList->end();
        if (texture == nullptr) continue;
        worker->execute();
        worker->wait();
        {
            std::lock_guard<std::mutex> lock(cache.uploadQueueMutex);
            cache.streamResultQueue.push_back({texture, request.fileSystemIndex, request.relativePath,
                                               request.fromPreload});
        }
        cache.uploadQueueChanged.notify_all();
    }
}

bool TextureCache::loadLowMipCache(rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                                   const uint8_t* fileBytes, uint64_t byteCount,
                                   std::unique_ptr<rhi::RenderBuffer>& uploadResource,
                                   std::unordered_map<std::string, ReplacementMap::LowMipCacheTexture>& lowMipCacheTextures,
                                   uint64_t& totalMemory) {
    uploadResource = device->createBuffer({byteCount, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
    void* mapped = uploadResource->map();
    std::memcpy(mapped, fileBytes, byteCount);
    uploadResource->unmap();

    struct LowMipCopy {
        Texture* texture;
        uint32_t level;
        rhi::RenderTextureCopyLocation source;
    };
    std::vector<std::pair<std::string, Texture*>> created;
    std::vector<rhi::RenderTextureBarrier> barriers;
    std::vector<LowMipCopy> copies;
    const uint32_t sizeLimit = rhi::maxTextureDimension(device);
    uint64_t createdMemory = 0;
    auto fail = [&] {
        for (auto& [path, texture] : created) delete texture;
        return false;
    };
    uint64_t offset = 0;
    while (offset < byteCount) {
        if (byteCount - offset < 28) return fail();
        const uint8_t* record = fileBytes + offset;
        const uint32_t version = lowMipReadU32(record, 4);
        const uint32_t width = lowMipReadU32(record, 8);
        const uint32_t height = lowMipReadU32(record, 12);
        const uint32_t dxgiFormat = lowMipReadU32(record, 16);
        const uint32_t mipCount = lowMipReadU32(record, 20);
        const uint32_t pathLength = lowMipReadU32(record, 24);
        if (std::memcmp(record, "LOMC", 4) != 0 || version > 3) return fail();
        const uint64_t tables = offset + 28;
        if (mipCount > 32 || tables + 8ull * mipCount + pathLength > byteCount) return fail();
        std::vector<uint32_t> mipSizes(mipCount), rowPitches(mipCount);
        for (uint32_t i = 0; i < mipCount; ++i) {
            mipSizes[i] = lowMipReadU32(fileBytes, tables + 4ull * i);
            rowPitches[i] = lowMipReadU32(fileBytes, tables + 4ull * (mipCount + i));
        }
        const uint64_t pathOffset = tables + 8ull * mipCount;
        std::string path(reinterpret_cast<const char*>(fileBytes + pathOffset), pathLength);
        for (char& c : path) {
            if (c == '\\') c = '/';
        }
        // Where each level lies, and whether every level is inside the file.
        uint64_t levelOffset = pathOffset + pathLength;
        std::vector<uint64_t> levelOffsets(mipCount);
        for (uint32_t i = 0; i < mipCount; ++i) {
            levelOffset = lowMipAlign512(levelOffset);
            levelOffsets[i] = levelOffset;
            levelOffset += mipSizes[i];
            if (levelOffset > byteCount) return fail();
        }
        offset = levelOffset;
        if (lowMipCacheTextures.contains(path)) continue;

        // A record must describe a texture that can be made from it.
        const rhi::RenderFormat format = toRenderFormat(dxgiFormat);
        const uint32_t bytesPerBlock = getDDSBytesPerBlock(dxgiFormat);
        uint32_t blockWidth = 1, blockHeight = 1;
        getDDSBlockSize(dxgiFormat, blockWidth, blockHeight);
        const uint32_t maxLevels = static_cast<uint32_t>(std::bit_width(std::max(width, height)));
        if (format == rhi::RenderFormat::UNKNOWN || bytesPerBlock == 0 || width == 0 || height == 0 ||
            width > sizeLimit || height > sizeLimit || mipCount == 0 || mipCount > maxLevels ||
            !rhi::canSampleFormat(device, format)) {
            return fail();
        }
        for (uint32_t i = 0; i < mipCount; ++i) {
            const uint64_t levelWidth = std::max(width >> i, 1u), levelHeight = std::max(height >> i, 1u);
            const uint64_t rowBytes = (levelWidth + blockWidth - 1) / blockWidth * bytesPerBlock;
            const uint64_t rows = (levelHeight + blockHeight - 1) / blockHeight;
            if (rowPitches[i] < rowBytes || static_cast<uint64_t>(rowPitches[i]) * rows > mipSizes[i]) return fail();
        }

        Texture* texture = new Texture();
        rhi::RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.mipLevels = mipCount;
        desc.format = format;
        texture->texture = device->createTexture(desc);
        texture->format = static_cast<uint32_t>(format);
        texture->width = width;
        texture->height = height;
        texture->mipmaps = mipCount;
        created.emplace_back(path, texture);
        for (uint32_t i = 0; i < mipCount; ++i) {
            if (i == 0) barriers.push_back({texture->texture.get(), rhi::RenderTextureLayout::COPY_DEST});
            const uint32_t rowWidth = blockWidth * ((rowPitches[i] + bytesPerBlock - 1) / bytesPerBlock);
            copies.push_back({texture, i,
                              rhi::RenderTextureCopyLocation::PlacedFootprint(
                                  uploadResource.get(), format, std::max(width >> i, 1u), std::max(height >> i, 1u),
                                  1, rowWidth, levelOffsets[i])});
            texture->memorySize += mipSizes[i];
        }
        createdMemory += texture->memorySize;
    }
    if (!created.empty()) {
        for (auto& [path, texture] : created) {
            auto existing = lowMipCacheTextures.find(path);
            if (existing != lowMipCacheTextures.end()) {
                // A path given twice in one file keeps the later texture.
                createdMemory -= existing->second.texture->memorySize;
                std::erase_if(barriers, [&](const rhi::RenderTextureBarrier& b) {
                    return b.texture == existing->second.texture->texture.get();
                });
                std::erase_if(copies, [&](const LowMipCopy& c) { return c.texture == existing->second.texture; });
                delete existing->second.texture;
                existing->second = {texture, false};
            } else {
                lowMipCacheTextures.emplace(path, ReplacementMap::LowMipCacheTexture{texture, false});
            }
        }
        commandList->barriers(rhi::RenderBarrierStage::COPY, nullptr, 0, barriers.data(),
                              static_cast<uint32_t>(barriers.size()));
        for (const LowMipCopy& copy : copies) {
            commandList->copyTextureRegion(
                rhi::RenderTextureCopyLocation::Subresource(copy.texture->texture.get(), copy.level), copy.source);
        }
    }
    totalMemory += createdMemory;
    return true;
}

}  // namespace Kiln
