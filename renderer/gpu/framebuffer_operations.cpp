// The deferred framebuffer operations: their records, the preparation pass
// that sizes tile-copy textures and the render targets they read from, and
// the recording pass that draws RAM changes, copies target rectangles into
// tile copies and reinterprets tile copies as other pixel sizes or formats.
#include "renderer/gpu/framebuffer_operations.h"

#include <algorithm>
#include <cmath>

#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {

namespace RenderBarrierStage = rhi::RenderBarrierStage;
using rhi::RenderTextureBarrier;
using rhi::RenderTextureLayout;

FramebufferOperation FramebufferOperation::makeWriteChanges(uint32_t address, uint64_t textureId) {
    FramebufferOperation operation;
    operation.kind = WriteChanges;
    operation.writeChanges.address = address;
    operation.writeChanges.textureId = textureId;
    return operation;
}

FramebufferOperation FramebufferOperation::makeCreateTileCopy(uint64_t tileCopyId, const FramebufferTile& tile) {
    FramebufferOperation operation;
    operation.kind = CreateTileCopy;
    operation.createTileCopy.address = tile.address;
    operation.createTileCopy.tileCopyId = tileCopyId;
    operation.createTileCopy.tile = tile;
    return operation;
}

FramebufferOperation FramebufferOperation::makeReinterpretTile(uint64_t srcTileCopyId, uint8_t srcSiz, uint8_t srcFmt,
                                                               uint64_t dstTileCopyId, uint8_t dstSiz, uint8_t dstFmt,
                                                               bool ulScaleS, bool ulScaleT, uint32_t texelShiftS,
                                                               uint32_t texelShiftT, uint32_t texelMaskS,
                                                               uint32_t texelMaskT, uint64_t tlutHash,
                                                               uint32_t tlutType) {
    FramebufferOperation operation;
    operation.kind = ReinterpretTile;
    ReinterpretTileData& d = operation.reinterpretTile;
    d.srcTileCopyId = srcTileCopyId;
    d.srcSiz = srcSiz;
    d.srcFmt = srcFmt;
    d.dstTileCopyId = dstTileCopyId;
    d.dstSiz = dstSiz;
    d.dstFmt = dstFmt;
    d.ulScaleS = ulScaleS;
    d.ulScaleT = ulScaleT;
    d.texelShift[0] = texelShiftS;
    d.texelShift[1] = texelShiftT;
    d.texelMask[0] = texelMaskS;
    d.texelMask[1] = texelMaskT;
    d.tlutHash = tlutHash;
    d.tlutType = tlutType;
    return operation;
}

const char* framebufferOperationLabel(uint32_t kind) {
    switch (kind) {
        case FramebufferOperation::WriteChanges: return "WriteChanges";
        case FramebufferOperation::CreateTileCopy: return "CreateTileCopy";
        case FramebufferOperation::ReinterpretTile: return "ReinterpretTile";
        default: return "";
    }
}

namespace {

// The nearest integer of a single-precision product (halves away from
// zero), clamped to [low, kTileCopyMaxSize].
uint32_t tileCopyScaled(uint32_t value, float scale, uint32_t low) {
    const float product = float(value) * scale;
    const long rounded = std::lround(product);
    return uint32_t(std::clamp<long>(rounded, long(low), long(kTileCopyMaxSize)));
}

uint32_t tileCopyRoundUp(uint32_t value) { return (value + 31) & ~31u; }

}  // namespace

void FramebufferManager::prepareTileCopyTexture(CommandWorker* worker, FramebufferTileCopy& copy, bool usesHDR,
                                                bool withFramebuffer) {
    if (copy.texture != nullptr && (copy.textureWidth < copy.width || copy.textureHeight < copy.height)) {
        copy.framebuffer.reset();
        copy.texture.reset();
    }
    if (copy.texture == nullptr) {
        copy.textureWidth = tileCopyRoundUp(copy.width);
        copy.textureHeight = tileCopyRoundUp(copy.height);
        rhi::RenderTextureDesc desc;
        desc.width = copy.textureWidth;
        desc.height = copy.textureHeight;
        desc.format = colorBufferFormat(usesHDR);
        desc.flags = rhi::RenderTextureFlag::RENDER_TARGET | rhi::RenderTextureFlag::STORAGE;
        copy.texture = worker->device->createTexture(desc);
        copy.texture->setName("Tile Copy");
        copy.textureCreated = true;
    }
    if (withFramebuffer && copy.framebuffer == nullptr) {
        copy.framebuffer = worker->device->createFramebuffer({{copy.texture.get()}, nullptr});
    }
}

void FramebufferManager::performTileOperations(CommandWorker* worker, std::span<const FramebufferOperation> operations,
                                               ResolutionScale resolutionScale, RenderTargetManager& targets,
                                               std::set<RenderTarget*>& resizedTargets) {
    const float sx = resolutionScale[0];
    const float sy = resolutionScale[1];
    for (const FramebufferOperation& operation : operations) {
        if (operation.kind == FramebufferOperation::CreateTileCopy) {
            const FramebufferOperation::CreateTileCopyData& d = operation.createTileCopy;
            FramebufferTileCopy& copy = tileCopies[d.tileCopyId];
            copy.id = d.tileCopyId;
            Framebuffer* framebuffer = find(d.address);
            if (framebuffer == nullptr) {
                copy.invalid = true;
                continue;
            }
            const FramebufferTile& tile = d.tile;
            copy.width = tileCopyScaled(tile.right - tile.left, sx, 1);
            copy.height = tileCopyScaled(tile.bottom - tile.top, sy, 1);
            copy.left = tileCopyScaled(tile.left, sx, 0);
            copy.top = tileCopyScaled(tile.top, sy, 0);
            copy.address = d.address;
            copy.ulScaleS = true;
            copy.ulScaleT = true;
            copy.texelShift[0] = copy.texelShift[1] = 0;
            copy.texelMask[0] = copy.texelMask[1] = UINT32_MAX;
            copy.ditherOffset[0] = copy.left;
            copy.ditherOffset[1] = copy.top;
            copy.ditherPattern = tile.ditherPattern;
            copy.sampleScale = 1.0f;
            copy.depthTargetResized = false;
            copy.invalid = false;
            prepareTileCopyTexture(worker, copy, targets.usesHDR, true);

            // The targets the copy reads from, created or grown to the framebuffer's scaled size.
            const ScaledSize scaled = computeScaledSize(framebuffer->width, framebuffer->height, resolutionScale);
            auto growTarget = [&](uint32_t kind) {
                RenderTarget* target =
                    targets.get(RenderTargetKey{framebuffer->addressStart, framebuffer->width, framebuffer->siz, kind});
                if (!target->resize(worker, scaled.width, scaled.height)) return false;
                target->resolutionScale = resolutionScale;
                resizedTargets.insert(target);
                return true;
            };
            copy.colorTargetResized = growTarget(kRenderTargetUsageColor);
            if (framebuffer->usedAsDepth) copy.depthTargetResized = growTarget(kRenderTargetUsageDepth);
        } else if (operation.kind == FramebufferOperation::ReinterpretTile) {
            const FramebufferOperation::ReinterpretTileData& d = operation.reinterpretTile;
            FramebufferTileCopy& source = tileCopies[d.srcTileCopyId];
            source.id = d.srcTileCopyId;
            if (source.texture == nullptr) {
                source.invalid = true;
                continue;
            }
            uint64_t width = source.width;
            uint64_t height = source.height;
            float sampleScale = 1.0f;
            if (d.dstSiz > d.srcSiz) {
                width >>= d.dstSiz - d.srcSiz;
                sampleScale = float(1u << (d.dstSiz - d.srcSiz));
            } else if (d.dstSiz < d.srcSiz) {
                width <<= d.srcSiz - d.dstSiz;
                sampleScale = 1.0f / float(1u << (d.srcSiz - d.dstSiz));
            }
            FramebufferTileCopy& destination = tileCopies[d.dstTileCopyId];
            destination.id = d.dstTileCopyId;
            destination.ulScaleS = d.ulScaleS;
            destination.ulScaleT = d.ulScaleT;
            destination.texelShift[0] = d.texelShift[0];
            destination.texelShift[1] = d.texelShift[1];
            destination.texelMask[0] = d.texelMask[0];
            destination.texelMask[1] = d.texelMask[1];
            destination.width = uint32_t(std::clamp<uint64_t>(width, 1, kTileCopyMaxSize));
            destination.height = uint32_t(std::clamp<uint64_t>(height, 1, kTileCopyMaxSize));
            destination.sampleScale = sampleScale;
            destination.ditherOffset[0] = source.ditherOffset[0];
            destination.ditherOffset[1] = source.ditherOffset[1];
            destination.ditherPattern = source.ditherPattern;
            // The source's flag tells whether its own copy was prepared this
            // frame; what was prepared here is the destination.
            destination.invalid = false;
            prepareTileCopyTexture(worker, destination, targets.usesHDR, false);
        }
    }
}

rhi::RenderTextureView* FramebufferManager::dummyTLUTTexture(CommandWorker* worker) {
    if (dummyTLUT == nullptr) {
        rhi::RenderTextureDesc desc;
        desc.dimension = rhi::RenderTextureDimension::TEXTURE_1D;
        desc.width = 4;
        desc.format = rhi::RenderFormat::R8_UINT;
        dummyTLUT = worker->device->createTexture(desc);
        dummyTLUT->setName("Dummy TLUT");
        dummyTLUTView =
            dummyTLUT->createTextureView({rhi::RenderFormat::UNKNOWN, rhi::RenderTextureViewDimension::TEXTURE_1D});
        worker->commandList->barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE,
                                      RenderTextureBarrier{dummyTLUT.get(), RenderTextureLayout::SHADER_READ});
    }
    return dummyTLUTView.get();
}

void FramebufferManager::recordCreateTileCopy(CommandWorker* worker, const FramebufferOperation& operation,
                                              TextureTempPool& pool, const RAMChangeStore* store,
                                              const ShaderLibrary* library, RenderTargetManager& targets,
                                              uint32_t tag) {
    const FramebufferOperation::CreateTileCopyData& d = operation.createTileCopy;
    auto found = tileCopies.find(d.tileCopyId);
    if (found == tileCopies.end() || found->second.invalid || found->second.texture == nullptr) return;
    FramebufferTileCopy& copy = found->second;
    // The workload may have discarded the framebuffer since the preparation.
    Framebuffer* framebuffer = find(d.address);
    if (framebuffer == nullptr) return;
    RenderTarget* color =
        targets.get(RenderTargetKey{framebuffer->addressStart, framebuffer->width, framebuffer->siz, 1});
    if (color->isEmpty()) return;

    if (copy.colorTargetResized) {
        color->clearColorTarget(worker);
        if (store != nullptr) {
            PooledTexture* image = framebuffer->copyStoredRAMToTexture(
                worker, *store, pool, 1, framebuffer->lastWriteFmt, tag, 0, framebuffer->height, library);
            if (image != nullptr) {
                color->drawRAMChanges(worker, image, framebuffer->width, framebuffer->height, 0, library);
            }
        }
    }
    if (framebuffer->lastWriteType == 2) {
        RenderTarget* depth =
            targets.get(RenderTargetKey{framebuffer->addressStart, framebuffer->width, framebuffer->siz, 2});
        if (!depth->isEmpty()) {
            if (copy.depthTargetResized) {
                depth->clearDepthTarget(worker);
                if (store != nullptr) {
                    PooledTexture* image = framebuffer->copyStoredRAMToTexture(worker, *store, pool, 2, 5, tag, 0,
                                                                               framebuffer->height, library);
                    if (image != nullptr) {
                        depth->drawRAMChanges(worker, image, framebuffer->width, framebuffer->height, 0, library);
                    }
                }
            }
            if (!framebuffer->lastWriteRect.isEmpty()) {
                color->copyFromTargetOverRect(worker, depth, framebuffer->lastWriteRect, library);
            }
        }
        framebuffer->clearLastWrite();
    }
    color->resolveTarget(worker, library);  // only a multisampled target that was drawn to
    sourceTargets.insert(color);
    if (copy.textureCreated) {
        createdTextures.push_back(copy.texture.get());
        copy.textureCreated = false;
    }
    const float width = float(std::min(color->width, copy.left + copy.width)) - float(copy.left);
    const float height = float(std::min(color->height, copy.top + copy.height)) - float(copy.top);
    // A rectangle wholly outside the target copies nothing.
    if (width <= 0.0f || height <= 0.0f) return;
    CopyDraw draw;
    draw.source = color->getReadableTexture();
    draw.copy = &copy;
    draw.set = color->getTileCopySourceSet(worker);
    draw.rect[0] = float(copy.left);
    draw.rect[1] = float(copy.top);
    draw.rect[2] = width;
    draw.rect[3] = height;
    copyDraws.push_back(draw);
}

void FramebufferManager::recordReinterpretTile(CommandWorker* worker, const FramebufferOperation& operation,
                                               const ShaderLibrary* library, TextureCache* textureCache,
                                               uint64_t frame, ResolutionScale resolutionScale) {
    const FramebufferOperation::ReinterpretTileData& d = operation.reinterpretTile;
    auto source = tileCopies.find(d.srcTileCopyId);
    auto destination = tileCopies.find(d.dstTileCopyId);
    if (source == tileCopies.end() || source->second.invalid || source->second.texture == nullptr) return;
    if (destination == tileCopies.end() || destination->second.texture == nullptr) return;
    FramebufferTileCopy& dst = destination->second;

    ReinterpretDispatch dispatch;
    FbReinterpretCB& cb = dispatch.block;
    cb.resolution[0] = dst.width;
    cb.resolution[1] = dst.height;
    cb.sampleScale = dst.sampleScale;
    cb.srcSiz = d.srcSiz;
    cb.srcFmt = d.srcFmt;
    cb.dstSiz = d.dstSiz;
    cb.dstFmt = d.dstFmt;
    cb.tlutFormat = d.tlutHash != 0 ? d.tlutType + 1 : 0;
    cb.ditherPattern = dst.ditherPattern;
    cb.ditherRandomSeed = uint32_t(writeCounter) + uint32_t(d.dstTileCopyId);
    cb.ditherOffset[0] = dst.ditherOffset[0];
    cb.ditherOffset[1] = dst.ditherOffset[1];
    cb.usesHDR = library->usesHDR ? 1 : 0;
    // The copies were taken from targets drawn at the workload's scale.
    cb.resolutionScale[0] = resolutionScale[0];
    cb.resolutionScale[1] = resolutionScale[1];
    if (dst.textureCreated) {
        createdTextures.push_back(dst.texture.get());
        dst.textureCreated = false;
    }

    // One set per reinterpretation per frame; the pool only grows.
    if (reinterpretSetCount == reinterpretSets.size()) {
        reinterpretSets.push_back(std::make_unique<FbReinterpretDescriptorSet>(worker->device));
    }
    FbReinterpretDescriptorSet& set = *reinterpretSets[reinterpretSetCount++];
    set.get()->setTexture(set.gInputColor, source->second.texture.get(), RenderTextureLayout::SHADER_READ);
    set.get()->setTexture(set.gOutput, dst.texture.get(), RenderTextureLayout::GENERAL);
    // The palette's raw TMEM bytes; an unknown hash (the texture may be gone)
    // binds the dummy as no palette does.
    const rhi::RenderTexture* palette = nullptr;
    const rhi::RenderTextureView* paletteView = nullptr;
    uint32_t index = 0;
    if (d.tlutHash != 0 && textureCache != nullptr && textureCache->touchTexture(d.tlutHash, frame, index)) {
        const Texture* texture = textureCache->getTexture(index);
        if (texture != nullptr && texture->tmem != nullptr) {
            palette = texture->tmem.get();
            paletteView = texture->tmemView.get();
        }
    }
    if (palette == nullptr) {
        paletteView = dummyTLUTTexture(worker);
        palette = dummyTLUT.get();
    }
    set.get()->setTexture(set.gInputTLUT, palette, RenderTextureLayout::SHADER_READ, paletteView);

    dispatch.source = source->second.texture.get();
    dispatch.destination = dst.texture.get();
    dispatch.set = set.get();
    reinterpretDispatches.push_back(dispatch);
}

void FramebufferManager::performWriteChanges(CommandWorker* worker, TextureTempPool& pool,
                                             const RAMChangeStore* store, const ShaderLibrary* library,
                                             TextureCache* textureCache,
                                             std::span<const FramebufferOperation> operations,
                                             RenderTargetManager& targets, ResolutionScale resolutionScale,
                                             uint32_t tag, uint64_t frame) {
    sourceTargets.clear();
    copyDraws.clear();
    reinterpretDispatches.clear();
    createdTextures.clear();
    for (const FramebufferOperation& operation : operations) {
        switch (operation.kind) {
            case FramebufferOperation::WriteChanges: {
                Framebuffer* framebuffer = find(operation.writeChanges.address);
                if (framebuffer == nullptr || framebuffer->lastWriteType == 0) break;
                PooledTexture* image = pool.find(operation.writeChanges.textureId);
                if (image == nullptr) break;
                RenderTarget* target = targets.get(RenderTargetKey{framebuffer->addressStart, framebuffer->width,
                                                                   framebuffer->siz, framebuffer->lastWriteType});
                if (!target->isEmpty()) {
                    target->drawRAMChanges(worker, image, framebuffer->width, framebuffer->height, 0, library);
                }
                break;
            }
            case FramebufferOperation::CreateTileCopy:
                recordCreateTileCopy(worker, operation, pool, store, library, targets, tag);
                break;
            case FramebufferOperation::ReinterpretTile:
                recordReinterpretTile(worker, operation, library, textureCache, frame, resolutionScale);
                break;
            default: break;
        }
    }

    rhi::RenderCommandList* list = worker->commandList.get();
    std::vector<RenderTextureBarrier> barriers;
    if (!createdTextures.empty()) {
        for (rhi::RenderTexture* texture : createdTextures) barriers.push_back({texture, RenderTextureLayout::COLOR_WRITE});
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        for (rhi::RenderTexture* texture : createdTextures) list->discardTexture(texture);
    }

    if (!copyDraws.empty()) {
        barriers.clear();
        for (const CopyDraw& draw : copyDraws) barriers.push_back({draw.copy->texture.get(), RenderTextureLayout::COLOR_WRITE});
        for (RenderTarget* target : sourceTargets) {
            barriers.push_back({target->getReadableTexture(), RenderTextureLayout::SHADER_READ});
        }
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        list->setPipeline(library->textureCopy.pipeline.get());
        list->setGraphicsPipelineLayout(library->textureCopy.layout.get());
        rhi::RenderDescriptorSet* boundSet = nullptr;
        for (const CopyDraw& draw : copyDraws) {
            list->setFramebuffer(draw.copy->framebuffer.get());
            rhi::RenderViewport viewport;
            viewport.width = draw.rect[2];
            viewport.height = draw.rect[3];
            list->setViewports(viewport);
            list->setScissors(rhi::RenderRect{0, 0, int32_t(std::lround(draw.rect[2])),
                                              int32_t(std::lround(draw.rect[3]))});
            if (draw.set != boundSet) {
                list->setGraphicsDescriptorSet(draw.set, 0);
                boundSet = draw.set;
            }
            const TextureCopyCB cb{{draw.rect[0], draw.rect[1]}, {draw.rect[2], draw.rect[3]}};
            list->setGraphicsPushConstants(0, &cb);
            list->drawInstanced(3, 1, 0, 0);
        }
        barriers.clear();
        for (const CopyDraw& draw : copyDraws) barriers.push_back({draw.copy->texture.get(), RenderTextureLayout::SHADER_READ});
        list->barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(),
                       uint32_t(barriers.size()));
    }

    if (!reinterpretDispatches.empty()) {
        barriers.clear();
        for (const ReinterpretDispatch& dispatch : reinterpretDispatches) {
            barriers.push_back({dispatch.destination, RenderTextureLayout::GENERAL});
        }
        list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        list->setPipeline(library->fbReinterpret.pipeline.get());
        list->setComputePipelineLayout(library->fbReinterpret.layout.get());
        for (const ReinterpretDispatch& dispatch : reinterpretDispatches) {
            list->setComputeDescriptorSet(dispatch.set, 0);
            list->setComputePushConstants(0, &dispatch.block);
            list->dispatch((dispatch.block.resolution[0] + 7) / 8, (dispatch.block.resolution[1] + 7) / 8, 1);
        }
        barriers.clear();
        for (const ReinterpretDispatch& dispatch : reinterpretDispatches) {
            barriers.push_back({dispatch.destination, RenderTextureLayout::SHADER_READ});
        }
        list->barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(),
                       uint32_t(barriers.size()));
    }
}

void FramebufferManager::performOperations(CommandWorker* worker, TextureTempPool& pool, const RAMChangeStore* store,
                                           const ShaderLibrary* library, TextureCache* textureCache,
                                           std::span<const FramebufferOperation> operations,
                                           RenderTargetManager& targets, ResolutionScale resolutionScale,
                                           uint32_t tag, uint64_t frame) {
    resetOperationCount();
    std::set<RenderTarget*> resizedTargets;
    performTileOperations(worker, operations, resolutionScale, targets, resizedTargets);
    performWriteChanges(worker, pool, store, library, textureCache, operations, targets, resolutionScale, tag, frame);
}

}  // namespace Kiln
