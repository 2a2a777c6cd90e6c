#include "renderer/gpu/render_target.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <xxhash.h>

#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/shaders/shader_layouts.h"

namespace Kiln {

namespace RenderBarrierStage = rhi::RenderBarrierStage;
using rhi::RenderTextureBarrier;
using rhi::RenderTextureLayout;

rhi::RenderFormat colorBufferFormat(bool usesHDR) {
    return usesHDR ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
}

rhi::RenderFormat depthBufferFormat() { return rhi::RenderFormat::D32_FLOAT; }

uint64_t RenderTargetKey::hash() const { return XXH3_64bits(this, sizeof(RenderTargetKey)); }

namespace {

// The nearest integer of a single-precision product (halves away from
// zero), clamped to a texture side.
uint32_t renderTargetScaledSide(uint32_t native, float scale) {
    const float product = float(native) * scale;
    const float rounded = std::round(product);
    if (!(rounded >= 1.0f)) return 1;  // also NaN
    if (rounded >= float(kMaxScaledSize)) return kMaxScaledSize;
    return uint32_t(rounded);
}

uint32_t renderTargetNearest(float value) {
    const float rounded = std::round(value);
    if (!(rounded >= 0.0f)) return 0;
    if (rounded >= float(kMaxScaledSize)) return kMaxScaledSize;
    return uint32_t(rounded);
}

rhi::RenderTextureDesc renderTargetTextureDesc(uint32_t width, uint32_t height, uint32_t samples,
                                               rhi::RenderFormat format, uint32_t flags) {
    rhi::RenderTextureDesc desc;
    desc.dimension = rhi::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.sampleCount = samples;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

std::unique_ptr<rhi::RenderTextureView> renderTargetView(rhi::RenderTexture* texture) {
    return texture->createTextureView({rhi::RenderFormat::UNKNOWN, rhi::RenderTextureViewDimension::TEXTURE_2D});
}

}  // namespace

ScaledSize computeScaledSize(uint32_t nativeWidth, uint32_t nativeHeight, ResolutionScale resolutionScale) {
    ScaledSize size;
    size.width = renderTargetScaledSide(nativeWidth, resolutionScale[0]);
    size.height = renderTargetScaledSide(nativeHeight, resolutionScale[1]);
    const uint32_t n = std::max(1u, renderTargetNearest(resolutionScale[1]));
    const uint32_t widthAtY = renderTargetScaledSide(nativeWidth, resolutionScale[1]);
    const uint32_t difference = size.width > widthAtY ? size.width - widthAtY : widthAtY - size.width;
    size.misalignX = (n - (difference / 2) % n) % n;
    return size;
}

ResolutionScale evenScaledWidth(uint32_t nativeWidth, ResolutionScale resolutionScale) {
    // A zero width has no scaled width to make even; the scale stays.
    if (nativeWidth == 0) return resolutionScale;
    const uint32_t c = renderTargetScaledSide(nativeWidth, resolutionScale[0]);
    resolutionScale[0] = float(c + (c % 2)) / float(nativeWidth);
    return resolutionScale;
}

RenderTarget::RenderTarget(uint32_t addressForName, uint32_t usage, const rhi::RenderMultisampling& multisampling,
                           bool usesHDR)
    : multisampling(multisampling), addressForName(addressForName), usage(usage), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() { releaseTextures(); }

void RenderTarget::releaseTextures() {
    // Sets and framebuffer objects refer to the textures: they go first.
    copySourceSet.reset();
    tileCopySourceSet.reset();
    resolveSourceSet.reset();
    downsampleSet.reset();
    ramReadSet.reset();
    framebuffer.reset();
    resolvedFramebuffer.reset();
    textureView.reset();
    resolvedTextureView.reset();
    dummyTexture.reset();
    downsampledTexture.reset();
    resolvedTexture.reset();
    texture.reset();
}

void RenderTarget::setupColor(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    downsampledMultiplier = 0;
    format = colorBufferFormat(usesHDR);
    rhi::RenderDevice* device = worker->device;
    const rhi::RenderTextureDesc desc = renderTargetTextureDesc(width, height, multisampling.sampleCount, format,
                                                                rhi::RenderTextureFlag::RENDER_TARGET);
    texture = device->createTexture(desc);
    textureView = renderTargetView(texture.get());
    texture->setName("Render Target Color #" + std::to_string(addressForName));
    ++textureRevision;
    if (multisampling.sampleCount >= 2) {
        rhi::RenderTextureDesc single = desc;
        single.sampleCount = 1;
        resolvedTexture = device->createTexture(single);
        resolvedTextureView = renderTargetView(resolvedTexture.get());
        resolvedTexture->setName("Render Target Color Resolved #" + std::to_string(addressForName));
    }
}

void RenderTarget::setupDepth(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    downsampledMultiplier = 0;
    format = depthBufferFormat();
    texture = worker->device->createTexture(renderTargetTextureDesc(width, height, multisampling.sampleCount, format,
                                                                    rhi::RenderTextureFlag::DEPTH_TARGET));
    textureView = renderTargetView(texture.get());
    texture->setName("Render Target Depth #" + std::to_string(addressForName));
    ++textureRevision;
}

bool RenderTarget::resize(CommandWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    if (width >= newWidth && height >= newHeight) return false;
    const uint32_t grownWidth = std::max(width, newWidth);
    const uint32_t grownHeight = std::max(height, newHeight);
    if (usage == kRenderTargetUsageDepth) {
        setupDepth(worker, grownWidth, grownHeight);
    } else {
        setupColor(worker, grownWidth, grownHeight);
    }
    return true;
}

void RenderTarget::createDummyTexture(rhi::RenderDevice* device) {
    dummyTexture = device->createTexture(renderTargetTextureDesc(
        width, height, multisampling.sampleCount, colorBufferFormat(usesHDR), rhi::RenderTextureFlag::RENDER_TARGET));
    dummyTexture->setName("Render Target Dummy");
}

rhi::RenderFramebuffer* RenderTarget::getFramebuffer(CommandWorker* worker) {
    if (framebuffer != nullptr) return framebuffer.get();
    if (usage == kRenderTargetUsageDepth) {
        if (dummyTexture == nullptr) createDummyTexture(worker->device);
        framebuffer = worker->device->createFramebuffer({{dummyTexture.get()}, texture.get()});
    } else {
        framebuffer = worker->device->createFramebuffer({{texture.get()}, nullptr});
    }
    return framebuffer.get();
}

rhi::RenderTexture* RenderTarget::getReadableTexture() const {
    return resolvedTexture != nullptr ? resolvedTexture.get() : texture.get();
}

rhi::RenderTextureView* RenderTarget::getReadableTextureView() const {
    return resolvedTexture != nullptr ? resolvedTextureView.get() : textureView.get();
}

RenderTargetSourceDescriptorSet* RenderTarget::sourceSet(std::unique_ptr<RenderTargetSourceDescriptorSet>& set,
                                                         rhi::RenderDevice* device, rhi::RenderTexture* bound,
                                                         rhi::RenderTextureView* view) {
    if (set == nullptr) {
        set = std::make_unique<RenderTargetSourceDescriptorSet>(device);
        set->get()->setTexture(set->gInput, bound, RenderTextureLayout::SHADER_READ, view);
    }
    return set.get();
}

rhi::RenderDescriptorSet* RenderTarget::getRamReadSet(CommandWorker* worker) {
    if (ramReadSet == nullptr) {
        ramReadSet = std::make_unique<FbWriteInputDescriptorSet>(worker->device);
        ramReadSet->get()->setTexture(ramReadSet->gInput, getReadableTexture(), RenderTextureLayout::SHADER_READ,
                                      getReadableTextureView());
    }
    return ramReadSet->get();
}

rhi::RenderDescriptorSet* RenderTarget::getTileCopySourceSet(CommandWorker* worker) {
    return sourceSet(tileCopySourceSet, worker->device, getReadableTexture(), getReadableTextureView())->get();
}

void RenderTarget::clearColorTarget(CommandWorker* worker) {
    rhi::RenderCommandList* list = worker->commandList.get();
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier{texture.get(), RenderTextureLayout::COLOR_WRITE});
    list->setFramebuffer(getFramebuffer(worker));
    list->clearColor(0, rhi::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
    dirty = true;
}

void RenderTarget::clearDepthTarget(CommandWorker* worker) {
    rhi::RenderCommandList* list = worker->commandList.get();
    rhi::RenderFramebuffer* depthFramebuffer = getFramebuffer(worker);
    const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::DEPTH_WRITE},
                                             {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
    list->setFramebuffer(depthFramebuffer);
    list->clearDepth(true, 1.0f);
    dirty = true;
}

void RenderTarget::drawRAMChanges(CommandWorker* worker, PooledTexture* ramTexture, uint32_t imageWidth,
                                  uint32_t rows, uint32_t firstRow, const ShaderLibrary* library) {
    const bool depth = format == depthBufferFormat();
    rhi::RenderCommandList* list = worker->commandList.get();
    rhi::RenderFramebuffer* target = getFramebuffer(worker);
    RenderTextureBarrier barriers[4] = {
        {texture.get(), depth ? RenderTextureLayout::DEPTH_WRITE : RenderTextureLayout::COLOR_WRITE},
        {ramTexture->texture.get(), RenderTextureLayout::SHADER_READ},
        {ramTexture->changeMask.get(), RenderTextureLayout::SHADER_READ},
        {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, depth ? 4 : 3);
    list->setFramebuffer(target);

    // Keep the image's aspect: the larger scale leaves a margin on its axis.
    const float sx = resolutionScale[0];
    const float sy = resolutionScale[1];
    rhi::RenderViewport viewport;
    if (sx > sy) {
        viewport.x = (float(imageWidth) * sx - float(imageWidth) * sy) / 2.0f;
        viewport.y = float(firstRow) * sy;
        viewport.width = float(imageWidth) * sy;
        viewport.height = float(rows) * sy;
    } else {
        viewport.x = 0.0f;
        viewport.y = float(firstRow) * sy + (float(rows) * sy - float(rows) * sx) / 2.0f;
        viewport.width = float(imageWidth) * sx;
        viewport.height = float(rows) * sx;
    }
    viewport.minDepth = 0.0f;
    viewport.maxDepth = 1.0f;
    const rhi::RenderRect scissor{int32_t(std::floor(viewport.x)), int32_t(std::floor(viewport.y)),
                                  int32_t(std::ceil(viewport.x + viewport.width)),
                                  int32_t(std::ceil(viewport.y + viewport.height))};
    list->setViewports(viewport);
    list->setScissors(scissor);

    const LibraryPipeline& pass = depth ? library->fbChangesDrawDepth : library->fbChangesDrawColor;
    list->setPipeline(pass.pipeline.get());
    list->setGraphicsPipelineLayout(pass.layout.get());
    const FbChangesDrawCommonCB push{{imageWidth, rows}};
    list->setGraphicsPushConstants(0, &push);
    list->setGraphicsDescriptorSet(ramTexture->readSet->get(), 0);
    list->drawInstanced(3, 1, 0, 0);
    dirty = true;
}

void RenderTarget::copyFromTargetOverRect(CommandWorker* worker, RenderTarget* source, const FixedRect& rect,
                                          const ShaderLibrary* library) {
    const int32_t left = std::max(rect.left(false), 0);
    const int32_t top = std::max(rect.top(false), 0);
    const int32_t right = std::max(rect.right(true), left);
    const int32_t bottom = std::max(rect.bottom(true), top);
    copyFromTarget(worker, source, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                   static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top), library);
}

void RenderTarget::copyFromTarget(CommandWorker* worker, RenderTarget* source, uint32_t left, uint32_t top,
                                  uint32_t copyWidth, uint32_t copyHeight, const ShaderLibrary* library) {
    // Only this target's pixels can be written: an area outside it, or of no
    // size, copies nothing (an empty viewport is no valid draw).
    const uint32_t right = uint32_t(std::min<uint64_t>(uint64_t(left) + copyWidth, width));
    const uint32_t bottom = uint32_t(std::min<uint64_t>(uint64_t(top) + copyHeight, height));
    if (left >= right || top >= bottom) return;
    copyWidth = right - left;
    copyHeight = bottom - top;
    const bool depthDestination = usage == kRenderTargetUsageDepth;
    const bool multisampledSource = source->multisampling.sampleCount >= 2;
    RenderTargetSourceDescriptorSet* set =
        source->sourceSet(source->copySourceSet, worker->device, source->texture.get(), source->textureView.get());
    rhi::RenderCommandList* list = worker->commandList.get();
    rhi::RenderFramebuffer* target = getFramebuffer(worker);
    RenderTextureBarrier barriers[3] = {
        {texture.get(), depthDestination ? RenderTextureLayout::DEPTH_WRITE : RenderTextureLayout::COLOR_WRITE},
        {source->texture.get(), RenderTextureLayout::SHADER_READ},
        {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, depthDestination ? 3 : 2);
    list->setFramebuffer(target);
    list->setViewports(rhi::RenderViewport{float(left), float(top), float(copyWidth), float(copyHeight), 0.0f, 1.0f});
    list->setScissors(
        rhi::RenderRect{int32_t(left), int32_t(top), int32_t(left + copyWidth), int32_t(top + copyHeight)});
    const LibraryPipeline& pass =
        depthDestination ? (multisampledSource ? library->renderTargetCopyColorToDepthMS
                                               : library->renderTargetCopyColorToDepth)
                         : (multisampledSource ? library->renderTargetCopyDepthToColorMS
                                               : library->renderTargetCopyDepthToColor);
    list->setPipeline(pass.pipeline.get());
    list->setGraphicsPipelineLayout(pass.layout.get());
    list->setGraphicsDescriptorSet(set->get(), 0);
    const RenderTargetCopyCB push{usesHDR ? 1u : 0u};
    list->setGraphicsPushConstants(0, &push);
    list->drawInstanced(3, 1, 0, 0);
    dirty = true;
}

void RenderTarget::resolveTarget(CommandWorker* worker, const ShaderLibrary* library) {
    if (!dirty || resolvedTexture == nullptr) return;
    rhi::RenderCommandList* list = worker->commandList.get();
    if (library->usesHardwareResolve) {
        const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                 {resolvedTexture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list->barriers(RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
        list->resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::SHADER_READ},
                                                 {resolvedTexture.get(), RenderTextureLayout::COLOR_WRITE}};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
        RenderTargetSourceDescriptorSet* set =
            sourceSet(resolveSourceSet, worker->device, texture.get(), textureView.get());
        drawResolveCopy(worker, set->get(), 0, 0, width, height, library);
    }
    dirty = false;
}

void RenderTarget::resolveFromTarget(CommandWorker* worker, RenderTarget* source, const ShaderLibrary* library) {
    const bool hardware = library->usesHardwareResolve && worker->device->getCapabilities().regionResolve;
    rhi::RenderCommandList* list = worker->commandList.get();
    const RenderTextureBarrier barriers[] = {
        {source->texture.get(), hardware ? RenderTextureLayout::RESOLVE_SOURCE : RenderTextureLayout::SHADER_READ},
        {texture.get(), hardware ? RenderTextureLayout::RESOLVE_DEST : RenderTextureLayout::COLOR_WRITE}};
    list->barriers(hardware ? RenderBarrierStage::COPY : RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
    const uint32_t regionWidth = std::min(source->width, width);
    const uint32_t regionHeight = std::min(source->height, height);
    if (hardware) {
        const rhi::RenderRect region{0, 0, int32_t(regionWidth), int32_t(regionHeight)};
        list->resolveTextureRegion(texture.get(), 0, 0, source->texture.get(), &region);
    } else {
        RenderTargetSourceDescriptorSet* set = source->sourceSet(source->resolveSourceSet, worker->device,
                                                                 source->texture.get(), source->textureView.get());
        drawResolveCopy(worker, set->get(), 0, 0, regionWidth, regionHeight, library);
    }
    resolutionScale = source->resolutionScale;
    downsampleMultiplier = source->downsampleMultiplier;
    misalignX = source->misalignX;
    invMisalignX = source->invMisalignX;
}

void RenderTarget::drawResolveCopy(CommandWorker* worker, rhi::RenderDescriptorSet* set, uint32_t left, uint32_t top,
                                   uint32_t copyWidth, uint32_t copyHeight, const ShaderLibrary* library) {
    rhi::RenderFramebuffer* target;
    if (resolvedTexture != nullptr) {
        if (resolvedFramebuffer == nullptr) {
            resolvedFramebuffer = worker->device->createFramebuffer({{resolvedTexture.get()}, nullptr});
        }
        target = resolvedFramebuffer.get();
    } else {
        target = getFramebuffer(worker);
    }
    rhi::RenderCommandList* list = worker->commandList.get();
    list->setFramebuffer(target);
    const LibraryPipeline& pass = library->textureResolve;
    list->setPipeline(pass.pipeline.get());
    list->setGraphicsPipelineLayout(pass.layout.get());
    list->setViewports(rhi::RenderViewport{float(left), float(top), float(copyWidth), float(copyHeight), 0.0f, 1.0f});
    list->setScissors(
        rhi::RenderRect{int32_t(left), int32_t(top), int32_t(left + copyWidth), int32_t(top + copyHeight)});
    list->setGraphicsDescriptorSet(set, 0);
    const TextureCopyCB push{{float(left), float(top)}, {float(copyWidth), float(copyHeight)}};
    list->setGraphicsPushConstants(0, &push);
    list->drawInstanced(3, 1, 0, 0);
}

void RenderTarget::downsampleTarget(CommandWorker* worker, const ShaderLibrary* library) {
    resolveTarget(worker, library);
    const uint32_t m = std::max(1u, downsampleMultiplier);
    if (m != downsampledMultiplier) {
        downsampleSet.reset();
        downsampledTexture.reset();
        downsampledMultiplier = 0;
    }
    if (downsampledTexture == nullptr) {
        downsampledTexture = worker->device->createTexture(
            renderTargetTextureDesc(std::max(1u, width / m), std::max(1u, height / m), 1, colorBufferFormat(usesHDR),
                                    rhi::RenderTextureFlag::STORAGE));
        downsampledTexture->setName("Render Target Downsampled");
        downsampledMultiplier = m;
    }
    if (downsampleSet == nullptr) {
        downsampleSet = std::make_unique<RenderTargetDownsampleDescriptorSet>(worker->device);
        downsampleSet->get()->setTexture(downsampleSet->gInput, getReadableTexture(), RenderTextureLayout::SHADER_READ,
                                         getReadableTextureView());
        downsampleSet->get()->setTexture(downsampleSet->gOutput, downsampledTexture.get(),
                                         RenderTextureLayout::GENERAL);
    }
    rhi::RenderCommandList* list = worker->commandList.get();
    const RenderTextureBarrier barriers[] = {{getReadableTexture(), RenderTextureLayout::SHADER_READ},
                                             {downsampledTexture.get(), RenderTextureLayout::GENERAL}};
    list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers, 2);
    const LibraryPipeline& pass = library->boxFilter;
    list->setPipeline(pass.pipeline.get());
    list->setComputePipelineLayout(pass.layout.get());
    BoxFilterCB push{};
    push.Resolution[0] = int32_t(width);
    push.Resolution[1] = int32_t(height);
    push.ResolutionScale[0] = int32_t(m);
    push.ResolutionScale[1] = int32_t(m);
    push.Misalignment[0] = int32_t(invMisalignX);
    push.Misalignment[1] = 0;
    list->setComputePushConstants(0, &push);
    list->setComputeDescriptorSet(downsampleSet->get(), 0);
    list->dispatch(std::max(1u, (width / m + 7) / 8), std::max(1u, (height / m + 7) / 8), 1);
}

}  // namespace Kiln
