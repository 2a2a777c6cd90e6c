// The "Kiln Texture" thread: each batch copies the queued TMEM bytes on the
// copy queue, decodes them on the graphics queue after tmemUploadSemaphore,
// loads or requests the replacements, waits for the GPU and only then
// registers everything in the texture map.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>

#include "renderer/base/thread_utilities.h"
#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_device_limits.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/shaders/shader_layouts.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/textures/tmem_hash.h"

namespace Kiln {
namespace {

std::atomic<uint64_t> textureCacheTMEMNameCounter{0};
std::atomic<uint64_t> textureCacheRGBA32NameCounter{0};

// A decode needs a size the device can hold; otherwise only the raw TMEM texture is made.
bool textureCacheDecodeSizeValid(uint32_t limit, uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

}  // namespace

void TextureCache::registerStreamResults(std::vector<StreamResult>& results,
                                         std::vector<ReplacementResolvedPath>& checks,
                                         std::vector<Texture*>& shaderReadTextures) {
    ReplacementMap& replacements = textureMap.replacementMap;
    for (StreamResult& result : results) {
        Texture* texture = replacements.addLoadedTexture(result.texture, result.fileSystemIndex, result.relativePath,
                                                         !result.fromPreload, textureMap.evictedTextures);
        if (texture == result.texture) shaderReadTextures.push_back(texture);
        if (result.fileSystemIndex >= replacements.fileSystemPendingChecks.size()) continue;
        auto& pending = replacements.fileSystemPendingChecks[result.fileSystemIndex];
        auto [first, last] = pending.equal_range(result.relativePath);
        for (auto it = first; it != last; ++it) checks.push_back(it->second);
        pending.erase(first, last);
    }
}

void TextureCache::resolveChecks(const std::vector<ReplacementResolvedPath>& checks, std::vector<ReplacementUse>& uses,
                                 std::vector<Texture*>& shaderReadTextures, rhi::RenderCommandList* copyList,
                                 std::vector<uint8_t>& fileBuffer) {
    ReplacementMap& replacements = textureMap.replacementMap;
    for (const ReplacementResolvedPath& check : checks) {
        const uint32_t pack = check.fileSystemIndex;
        // A check queued before the packs changed may name a pack that is gone.
        if (pack >= replacements.fileSystems.size() || replacements.fileSystems[pack] == nullptr) continue;
        const uint32_t shift = static_cast<uint32_t>(check.shift);
        if (Texture* loaded = replacements.getFromRelativePath(pack, check.relativePath)) {
            uses.push_back({check.hash, loaded, shift, check.operation != ReplacementOperation::Preload});
            continue;
        }
        if (check.operation == ReplacementOperation::Stream) {
            Texture* placeholder = nullptr;
            auto lowMip = replacements.lowMipCacheTextures.find(check.relativePath);
            if (lowMip != replacements.lowMipCacheTextures.end()) {
                placeholder = lowMip->second.texture;
                if (!lowMip->second.transitioned) {
                    shaderReadTextures.push_back(placeholder);
                    lowMip->second.transitioned = true;
                }
            }
            if (pack < replacements.fileSystemStreamSets.size() &&
                replacements.fileSystemStreamSets[pack].insert(check.relativePath).second) {
                pushStreamRequest(pack, check.relativePath, false);
            }
            if (pack < replacements.fileSystemPendingChecks.size()) {
                replacements.fileSystemPendingChecks[pack].emplace(check.relativePath, check);
            }
            if (placeholder != nullptr) uses.push_back({check.hash, placeholder, shift, false});
            continue;
        }
        const FileSystem& fileSystem = *replacements.fileSystems[pack];
        const uint64_t size = fileSystem.getSize(check.relativePath);
        if (size == 0) continue;
        fileBuffer.resize(size);
        if (!fileSystem.load(check.relativePath, fileBuffer.data(), fileBuffer.size())) continue;
        replacementUploadResources.emplace_back();
        Texture* texture =
            loadTextureFromBytes(copyWorker->device, copyList, fileBuffer, replacementUploadResources.back());
        if (texture == nullptr) continue;
        Texture* registered =
            replacements.addLoadedTexture(texture, pack, check.relativePath, true, textureMap.evictedTextures);
        if (registered == texture) shaderReadTextures.push_back(texture);
        uses.push_back({check.hash, registered, shift, check.operation != ReplacementOperation::Preload});
    }
}

void TextureCache::uploadThreadLoop() {
    applyThreadName("Kiln Texture");
    rhi::RenderDevice* device = directWorker->device;
    const uint32_t sizeLimit = rhi::maxTextureDimension(device);
    std::vector<TextureUpload> batch;
    std::vector<ReplacementResolvedPath> checks;
    std::vector<StreamResult> results;
    std::vector<uint8_t> fileBuffer;
    while (uploadThreadRunning) {
        batch.clear();
        checks.clear();
        results.clear();
        uint64_t batchGeneration = 0;
        {
            std::unique_lock<std::mutex> lock(uploadQueueMutex);
            uploadQueueChanged.wait(lock, [this] {
                return !uploadThreadRunning || !textureUploadQueue.empty() || !replacementCheckQueue.empty() ||
                       !streamResultQueue.empty();
            });
            if (!uploadThreadRunning) break;
            batch = textureUploadQueue;
            checks.insert(checks.end(), replacementCheckQueue.begin(), replacementCheckQueue.end());
            replacementCheckQueue.clear();
            for (StreamResult& result : streamResultQueue) results.push_back(std::move(result));
            streamResultQueue.clear();
            batchGeneration = replacementGeneration;
        }

        // The batch holds evictions until its GPU work is done, so that an
        // unload meanwhile deletes none of the textures it records.
        std::vector<Texture*> shaderReadTextures;
        {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            if (batchGeneration == replacementGeneration) {
                registerStreamResults(results, checks, shaderReadTextures);
            } else {
                for (StreamResult& result : results) delete result.texture;
                checks.clear();
            }
            if (batch.empty() && checks.empty() && shaderReadTextures.empty()) continue;
            lockCounter += 1;
        }

        const size_t n = batch.size();
        {
            std::lock_guard<std::mutex> lock(uploadResourcePoolMutex);
            while (tmemUploadResources.size() < n) {
                tmemUploadResources.push_back(
                    device->createBuffer({kTMEMSize, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE}));
            }
        }
        while (descriptorSets.size() < n) descriptorSets.push_back(std::make_unique<TextureCopyDescriptorSet>(device));

        rhi::RenderCommandList* copyList = copyWorker->commandList.get();
        copyList->begin();
        std::vector<Texture*> added(n, nullptr);
        std::vector<rhi::RenderTextureBarrier> copyBarriers;
        for (size_t i = 0; i < n; ++i) {
            const TextureUpload& upload = batch[i];
            Texture* texture = new Texture();
            added[i] = texture;
            texture->creationFrame = upload.creationFrame;
            texture->format = static_cast<uint32_t>(rhi::RenderFormat::R8_UINT);
            texture->width = upload.width;
            texture->height = upload.height;
            texture->tlut = upload.tlut;
            texture->loadTile = upload.loadTile;
            texture->bytesTMEM = upload.bytesTMEM;
            texture->decodeTMEM = upload.decodeTMEM;
            rhi::RenderTextureDesc desc;
            desc.dimension = rhi::RenderTextureDimension::TEXTURE_1D;
            desc.width = std::max<uint32_t>(static_cast<uint32_t>(upload.bytesTMEM.size()), 1);
            desc.format = rhi::RenderFormat::R8_UINT;
            texture->tmem = copyWorker->device->createTexture(desc);
            texture->tmem->setName("Texture Cache TMEM #" + std::to_string(textureCacheTMEMNameCounter++));
            texture->tmemView = texture->tmem->createTextureView(
                {rhi::RenderFormat::UNKNOWN, rhi::RenderTextureViewDimension::TEXTURE_1D});
            if (!upload.bytesTMEM.empty()) {
                rhi::RenderBuffer* buffer = tmemUploadResources[i].get();
                void* mapped = buffer->map();
                std::memcpy(mapped, upload.bytesTMEM.data(), std::min<size_t>(upload.bytesTMEM.size(), kTMEMSize));
                buffer->unmap();
            }
            copyBarriers.push_back({texture->tmem.get(), rhi::RenderTextureLayout::COPY_DEST});
        }
        if (!copyBarriers.empty()) {
            copyList->barriers(rhi::RenderBarrierStage::COPY, nullptr, 0, copyBarriers.data(),
                               static_cast<uint32_t>(copyBarriers.size()));
        }

        std::vector<rhi::RenderTextureBarrier> startBarriers;
        std::vector<bool> decoded(n, false);
        for (size_t i = 0; i < n; ++i) {
            const TextureUpload& upload = batch[i];
            Texture* texture = added[i];
            if (!upload.bytesTMEM.empty()) {
                const uint32_t byteCount =
                    static_cast<uint32_t>(std::min<size_t>(upload.bytesTMEM.size(), kTMEMSize));
                copyList->copyTextureRegion(
                    rhi::RenderTextureCopyLocation::Subresource(texture->tmem.get()),
                    rhi::RenderTextureCopyLocation::PlacedFootprint(tmemUploadResources[i].get(),
                                                                    rhi::RenderFormat::R8_UINT, byteCount, 1, 1,
                                                                    byteCount));
            }
            startBarriers.push_back({texture->tmem.get(), rhi::RenderTextureLayout::SHADER_READ});
            if (upload.decodeTMEM && textureCacheDecodeSizeValid(sizeLimit, upload.width, upload.height)) {
                texture->format = static_cast<uint32_t>(rhi::RenderFormat::R8G8B8A8_UNORM);
                rhi::RenderTextureDesc desc;
                // A device that draws on the host's processors compiles a
                // pixel shader for each pipeline and each set of texture
                // shapes bound with it, power-of-two sides or not among them:
                // images of power-of-two sides keep that set the same as
                // textures come and go (a whole-game run's pixel shaders 220
                // -> 54). The decode writes width x height; the draws clamp
                // their texels to it and sample such a tile without the
                // hardware samplers (kGPUTileFlagPaddedImage). A texture
                // whose rounded sides the device cannot hold keeps its own.
                const uint32_t roundedWidth = std::bit_ceil(upload.width), roundedHeight = std::bit_ceil(upload.height);
                const bool roundUp = device->getCapabilities().cpuDevice &&
                                     textureCacheDecodeSizeValid(sizeLimit, roundedWidth, roundedHeight);
                desc.width = roundUp ? roundedWidth : upload.width;
                desc.height = roundUp ? roundedHeight : upload.height;
                texture->paddedImage = desc.width != upload.width || desc.height != upload.height;
                desc.format = rhi::RenderFormat::R8G8B8A8_UNORM;
                desc.flags = rhi::RenderTextureFlag::STORAGE;
                texture->texture = device->createTexture(desc);
                texture->texture->setName("Texture Cache RGBA32 #" + std::to_string(textureCacheRGBA32NameCounter++));
                TextureCopyDescriptorSet& set = *descriptorSets[i];
                set.get()->setTexture(set.TMEM, texture->tmem.get(), rhi::RenderTextureLayout::SHADER_READ,
                                      texture->tmemView.get());
                set.get()->setTexture(set.RGBA32, texture->texture.get(), rhi::RenderTextureLayout::GENERAL);
                startBarriers.push_back({texture->texture.get(), rhi::RenderTextureLayout::GENERAL});
                decoded[i] = true;
            } else {
                // Without a decode the texture is the raw TMEM one.
                texture->decodeTMEM = upload.decodeTMEM;
            }
        }

        // Replacement decisions and loads read the packs: under the map lock,
        // so that no pack load or unload changes them meanwhile.
        std::vector<ReplacementUse> uses;
        {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            if (batchGeneration == replacementGeneration) {
                for (size_t i = 0; i < n; ++i) {
                    const TextureUpload& upload = batch[i];
                    checkReplacement(upload.hash, upload.width, upload.height, upload.tlut, upload.loadTile,
                                     upload.bytesTMEM, upload.decodeTMEM, checks, 0);
                }
                resolveChecks(checks, uses, shaderReadTextures, copyList, fileBuffer);
            }
        }

        copyList->end();
        rhi::RenderCommandSemaphore* semaphore = tmemUploadSemaphore.get();
        copyWorker->commandQueue->executeCommandLists(&copyList, 1, nullptr, 0, &semaphore, 1, nullptr);

        rhi::RenderCommandList* directList = directWorker->commandList.get();
        directList->begin();
        if (!startBarriers.empty()) {
            directList->barriers(rhi::RenderBarrierStage::GRAPHICS | rhi::RenderBarrierStage::COMPUTE, nullptr, 0,
                                 startBarriers.data(), static_cast<uint32_t>(startBarriers.size()));
        }
        std::vector<rhi::RenderTextureBarrier> finalBarriers;
        for (Texture* texture : shaderReadTextures) {
            finalBarriers.push_back({texture->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        }
        for (size_t i = 0; i < n; ++i) {
            if (!decoded[i]) continue;
            const TextureUpload& upload = batch[i];
            const LibraryPipeline& pipeline = shaderLibrary->textureDecode;
            directList->setPipeline(pipeline.pipeline.get());
            directList->setComputePipelineLayout(pipeline.layout.get());
            const TextureDecodeCB cb{{upload.width, upload.height},
                                     upload.loadTile.fmt,
                                     upload.loadTile.siz,
                                     static_cast<uint32_t>(upload.loadTile.tmem) * 8u,
                                     static_cast<uint32_t>(upload.loadTile.line) * 8u,
                                     upload.tlut,
                                     upload.loadTile.palette};
            directList->setComputePushConstants(0, &cb);
            directList->setComputeDescriptorSet(descriptorSets[i]->get(), 0);
            directList->dispatch((upload.width + 7) / 8, (upload.height + 7) / 8, 1);
            finalBarriers.push_back({added[i]->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
        }
        if (!finalBarriers.empty()) {
            directList->barriers(rhi::RenderBarrierStage::GRAPHICS | rhi::RenderBarrierStage::COMPUTE, nullptr, 0,
                                 finalBarriers.data(), static_cast<uint32_t>(finalBarriers.size()));
        }
        directList->end();
        directWorker->commandQueue->executeCommandLists(&directList, 1, &semaphore, 1, nullptr, 0,
                                                        directWorker->commandFence.get());
        directWorker->wait();
        replacementUploadResources.clear();

        {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            for (size_t i = 0; i < n; ++i) textureMap.add(batch[i].hash, added[i]->creationFrame, added[i]);
            // Uses decided before an unload show textures it has let go.
            if (batchGeneration == replacementGeneration) {
                for (const ReplacementUse& use : uses) {
                    textureMap.replace(use.hash, use.texture, use.shift == static_cast<uint32_t>(ReplacementShift::Half),
                                       use.trackUsage);
                }
            }
            textureMap.replacementMap.evictToLimit(textureMap.evictedTextures);
            lockCounter -= 1;
            if (lockCounter == 0) textureMap.deleteEvicted();
        }
        {
            std::lock_guard<std::mutex> lock(uploadQueueMutex);
            textureUploadQueue.erase(textureUploadQueue.begin(), textureUploadQueue.begin() + static_cast<ptrdiff_t>(n));
        }
        uploadQueueFinished.notify_all();
    }
}

}  // namespace Kiln
