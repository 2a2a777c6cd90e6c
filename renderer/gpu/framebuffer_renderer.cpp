#include "renderer/gpu/framebuffer_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "renderer/base/log.h"
#include "renderer/frame/draw_call.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/framebuffer_object_cache.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/rsp_processor.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/gpu/workload.h"
#include "renderer/pipelines/raster_shader.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/textures/texture.h"

namespace Kiln {

namespace {

constexpr uint16_t kNoFramebufferOrigin = 0x800;

// The anchor of an edge: the centre, or with an origin the point the origin
// names on the framebuffer moved outwards by the extended aspect.
float framebufferAnchor(const FramebufferPlacement& p, uint16_t origin, bool rounded) {
    const int32_t centre = p.framebufferWidth / 2;
    if (origin >= kNoFramebufferOrigin) return rounded ? float(centre) : float(p.framebufferWidth) * 0.5f;
    const float moved = float((p.framebufferWidth * int32_t(origin)) / 1024) * p.extendedAspect +
                        (1.0f - p.extendedAspect) * float(centre);
    return rounded ? float(std::lroundf(moved)) : moved;
}

float placeFramebufferEdge(float edge, float anchor, const FramebufferPlacement& p) {
    return ((edge - anchor) * p.factor + anchor) * p.scaleX;
}

// A vertical scale step of at least one pixel: scales below 0.5 round to 0.
int32_t framebufferAlignmentStep(float scaleY) { return std::max<int32_t>(1, std::lroundf(scaleY)); }

}  // namespace

rhi::RenderRect framebufferScissorRect(const FixedRect& rect, const FramebufferPlacement& p) {
    if (rect.isNull()) return {};
    const float leftAnchor = framebufferAnchor(p, p.leftOrigin, true);
    const float rightAnchor = framebufferAnchor(p, p.rightOrigin, true);
    rhi::RenderRect out;
    out.left = int32_t(std::floor(placeFramebufferEdge(float(rect.left(true)), leftAnchor, p)));
    out.right = int32_t(std::ceil(placeFramebufferEdge(float(rect.right(true)), rightAnchor, p)));
    out.top = int32_t(std::lroundf(p.scaleY * float(rect.top(true))));
    out.bottom = int32_t(std::lroundf(p.scaleY * float(rect.bottom(true))));
    const int32_t step = framebufferAlignmentStep(p.scaleY);
    const int32_t misalignment = int32_t(p.misalignment);
    if (p.leftOrigin < kNoFramebufferOrigin) out.left -= (out.left % step) + misalignment;
    if (p.rightOrigin < kNoFramebufferOrigin) out.right -= (out.right % step) + misalignment;
    return out;
}

rhi::RenderViewport framebufferViewportRect(const FixedRect& rect, const FramebufferPlacement& p) {
    const float leftAnchor = framebufferAnchor(p, p.leftOrigin, false);
    const float rightAnchor = framebufferAnchor(p, p.rightOrigin, false);
    float left = std::roundf(placeFramebufferEdge(float(rect.left(true)), leftAnchor, p));
    float right = std::roundf(placeFramebufferEdge(float(rect.right(true)), rightAnchor, p));
    const float top = std::roundf(p.scaleY * float(rect.top(true)));
    const float bottom = std::roundf(p.scaleY * float(rect.bottom(true)));
    if (p.leftOrigin < kNoFramebufferOrigin) left -= std::fmod(left, p.scaleY) + p.misalignment;
    if (p.rightOrigin < kNoFramebufferOrigin) right -= std::fmod(right, p.scaleY) + p.misalignment;
    return {left, top, right - left, bottom - top, 0.0f, 1.0f};
}

float framebufferAspectCorrection(const FixedRect& pairScissor, float nativeAspect, float targetAspect) {
    if (pairScissor.isEmpty() || nativeAspect <= 0.0f) return 1.0f;
    const int32_t width = pairScissor.lrx - pairScissor.ulx, height = pairScissor.lry - pairScissor.uly;
    const float ratio = (float(width) / float(height)) / nativeAspect;
    return std::fabs(ratio - 1.0f) < 0.1f ? targetAspect / nativeAspect : 1.0f;
}

bool spansHorizontally(const FixedRect& rect, const FixedRect& pairScissor) {
    return rect.ulx <= pairScissor.ulx && rect.lrx >= pairScissor.lrx;
}

uint32_t uberPipelineIndex(const ShaderDescription& d) {
    const uint32_t coverage = (d.omL >> 8) & 3;
    const bool cvgAdd = coverage == 1 || coverage == 3;
    bool zUpd = false, zCmp = false;
    if (((d.omH >> 20) & 3) != CycleType::Copy) {
        zUpd = (d.omL & (1u << 5)) != 0;
        zCmp = (d.omL & (1u << 4)) != 0 && ((d.omL >> 10) & 3) != 3;
    }
    return (cvgAdd ? 4u : 0u) + (zUpd ? 2u : 0u) + (zCmp ? 1u : 0u);
}

FramebufferPair::FramebufferPair() = default;
FramebufferPair::~FramebufferPair() = default;
FramebufferPair::FramebufferPair(FramebufferPair&&) noexcept = default;
FramebufferPair& FramebufferPair::operator=(FramebufferPair&&) noexcept = default;

void FramebufferPair::addSampledTarget(RenderTarget* target) {
    if (target == nullptr) return;
    if (std::find(sampledTargets.begin(), sampledTargets.end(), target) == sampledTargets.end()) {
        sampledTargets.push_back(target);
    }
}

FramebufferRenderer::FramebufferRenderer(const ShaderLibrary* shaderLibrary) : shaderLibrary(shaderLibrary) {}

FramebufferRenderer::~FramebufferRenderer() = default;

void FramebufferRenderer::beginFrame(TextureCache* cache) {
    if (cache != nullptr) {
        cache->snapshot(cacheSnapshot);
    } else {
        cacheSnapshot = TextureCacheSnapshot();
    }
    textureCount = uint32_t(cacheSnapshot.textures.size());
    pendingTextureWrites.clear();
    tileTMEM.clear();
    textureCapWarned = false;
}

void FramebufferRenderer::updateDummyTargets(CommandWorker* worker, uint32_t viewUbershaders, float ditherNoiseStrength,
                                             const rhi::RenderMultisampling& multisampling) {
    beginRecords(viewUbershaders, ditherNoiseStrength);
    auto makeDummy = [&](rhi::RenderFormat format, uint32_t flags, const char* name,
                         std::unique_ptr<rhi::RenderTexture>& texture, std::unique_ptr<rhi::RenderTextureView>& view,
                         bool& barrierRecorded) {
        if (texture != nullptr) return;
        rhi::RenderTextureDesc desc;
        desc.width = 4;
        desc.height = 4;
        desc.sampleCount = multisampling.sampleCount;
        desc.format = format;
        desc.flags = flags;
        texture = worker->device->createTexture(desc);
        if (texture == nullptr) return;
        texture->setName(name);
        view = texture->createTextureView({});
        barrierRecorded = false;
    };
    const rhi::RenderFormat colorFormat =
        shaderLibrary != nullptr ? shaderLibrary->colorFormat() : rhi::RenderFormat::R8G8B8A8_UNORM;
    makeDummy(colorFormat, rhi::RenderTextureFlag::RENDER_TARGET, "Framebuffer Renderer Color Dummy",
              dummyColorTarget, dummyColorTargetView, dummyColorBarrierRecorded);
    makeDummy(rhi::RenderFormat::D32_FLOAT, rhi::RenderTextureFlag::DEPTH_TARGET, "Framebuffer Renderer Depth Dummy",
              dummyDepthTarget, dummyDepthTargetView, dummyDepthBarrierRecorded);

    // The texture array of the raster layout on this device, and the two
    // fallbacks its slots and the TMEM set fall back to.
    if (fallbackTexture == nullptr) {
        textureArraySize = rasterTextureArraySize(worker->device);
        rhi::RenderTextureDesc desc;
        desc.width = 4;
        desc.height = 4;
        desc.format = rhi::RenderFormat::R8G8B8A8_UNORM;
        fallbackTexture = worker->device->createTexture(desc);
        desc.dimension = rhi::RenderTextureDimension::TEXTURE_1D;
        desc.width = 4096;
        desc.height = 1;
        desc.format = rhi::RenderFormat::R8_UINT;
        fallbackTMEM = worker->device->createTexture(desc);
        if (fallbackTMEM != nullptr) {
            fallbackTMEMView = fallbackTMEM->createTextureView(
                {rhi::RenderFormat::UNKNOWN, rhi::RenderTextureViewDimension::TEXTURE_1D});
        }
        fallbackUpload = worker->device->createBuffer({4096, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
        if (fallbackTexture != nullptr) fallbackTexture->setName("Framebuffer Renderer Fallback Texture");
        if (fallbackTMEM != nullptr) fallbackTMEM->setName("Framebuffer Renderer Fallback TMEM");
        if (fallbackUpload != nullptr) {
            std::memset(fallbackUpload->map(), 0, 4096);
            fallbackUpload->unmap();
        }
        fallbackFilled = false;
    }
}

void FramebufferRenderer::destroyDummyTargets() {
    dummyColorTargetView.reset();
    dummyColorTarget.reset();
    dummyDepthTargetView.reset();
    dummyDepthTarget.reset();
}

uint32_t FramebufferRenderer::textureSetCapacity(uint32_t count, uint32_t arraySize) {
    return std::min(TextureArrayDescriptorSet::grownCapacity(count), arraySize);
}

void FramebufferRenderer::resolveTileTextures(const DrawCallTile* tiles, uint32_t count, GPUTile* gpuTiles,
                                              const FramebufferManager* framebufferManager, TextureCache* cache,
                                              uint64_t frame, uint32_t firstTile) {
    constexpr uint32_t kSourceFlags = 0x1F;
    // An index the array cannot hold (its last slot is the fallback's).
    auto capped = [&](uint32_t index) {
        if (index < fallbackTextureIndex()) return index;
        if (!textureCapWarned) {
            logMessage("Texture array full: tiles beyond %u textures sample the fallback texture.\n",
                       fallbackTextureIndex());
            textureCapWarned = true;
        }
        return fallbackTextureIndex();
    };
    if (tileTMEM.size() < size_t(firstTile) + count) tileTMEM.resize(size_t(firstTile) + count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const DrawCallTile& tile = tiles[i];
        if (!tile.valid) continue;
        GPUTile& gpu = gpuTiles[i];
        if (tile.fromTileCopy) {
            const FramebufferTileCopy* copy = nullptr;
            if (framebufferManager != nullptr) {
                auto found = framebufferManager->tileCopies.find(tile.tmemHash);
                if (found != framebufferManager->tileCopies.end()) copy = &found->second;
            }
            if (copy == nullptr) continue;
            const float scale[2] = {tile.tileCopyWidth != 0 ? float(copy->width) / float(tile.tileCopyWidth) : 1.0f,
                                    tile.tileCopyHeight != 0 ? float(copy->height) / float(tile.tileCopyHeight) : 1.0f};
            gpu.tcScale[0] = scale[0];
            gpu.tcScale[1] = scale[1];
            gpu.ulScale[0] = copy->ulScaleS ? scale[0] : 1.0f;
            gpu.ulScale[1] = copy->ulScaleT ? scale[1] : 1.0f;
            gpu.texelShift[0] = copy->texelShift[0];
            gpu.texelShift[1] = copy->texelShift[1];
            gpu.texelMask[0] = copy->texelMask[0];
            gpu.texelMask[1] = copy->texelMask[1];
            uint32_t index;
            if (!cacheSnapshot.freeSpaces.empty()) {
                index = cacheSnapshot.freeSpaces.back();
                cacheSnapshot.freeSpaces.pop_back();
            } else {
                index = textureCount++;
            }
            gpu.textureIndex = capped(index);
            if (gpu.textureIndex == index) pendingTextureWrites.push_back({copy->texture.get(), index});
            gpu.textureDimensions[0] = float(copy->width);
            gpu.textureDimensions[1] = float(copy->height);
            gpu.textureDimensions[2] = 1.0f;
            gpu.flags = (gpu.flags & ~(kSourceFlags | kGPUTileFlagPaddedImage)) | 6u | (tile.reinterpret ? 0u : 1u);
        } else {
            uint32_t textureIndex = 0;
            std::array<float, 2> textureScale = {1.0f, 1.0f};
            std::array<float, 3> textureDimensions = {0.0f, 0.0f, 0.0f};
            bool textureReplaced = false;
            bool hasMipmaps = false;
            bool shiftedByHalf = false;
            // The cache's upload thread may add (and its owner evict) textures
            // after the frame's snapshot: an index the snapshot does not hold
            // with this hash would sample what the frame binds there instead,
            // another texture or none. The tile waits a frame for it.
            const bool found = cache != nullptr &&
                               cache->lookupTexture(tile.tmemHash, frame, textureIndex, textureScale,
                                                    textureDimensions, textureReplaced, hasMipmaps, shiftedByHalf) &&
                               textureIndex < cacheSnapshot.hashes.size() &&
                               cacheSnapshot.hashes[textureIndex] == tile.tmemHash;
            gpu.texelShift[0] = gpu.texelShift[1] = 0;
            gpu.texelMask[0] = gpu.texelMask[1] = UINT32_MAX;
            gpu.flags &= ~(1u | 2u | 4u | 8u | 16u | 32u | kGPUTileFlagPaddedImage);
            if (found) {
                gpu.textureIndex = capped(textureIndex);
                for (int k = 0; k < 2; ++k) gpu.tcScale[k] = gpu.ulScale[k] = textureScale[k];
                for (int k = 0; k < 3; ++k) gpu.textureDimensions[k] = textureDimensions[k];
                if (textureReplaced) gpu.flags |= 2u;
                const Texture* texture =
                    textureIndex < cacheSnapshot.textures.size() ? cacheSnapshot.textures[textureIndex] : nullptr;
                if (!textureReplaced && texture != nullptr && texture->paddedImage) {
                    gpu.flags |= kGPUTileFlagPaddedImage;
                }
                if (tile.exceedsTMEM && !textureReplaced) {
                    gpu.flags |= 8u;
                    if (textureIndex < cacheSnapshot.textures.size()) tileTMEM[firstTile + i] = texture;
                }
                if (hasMipmaps) gpu.flags |= 16u;
                if (shiftedByHalf) gpu.flags |= 32u;
            } else {
                gpu.textureIndex = fallbackTextureIndex();
                for (int k = 0; k < 2; ++k) gpu.tcScale[k] = gpu.ulScale[k] = 1.0f;
                gpu.textureDimensions[0] = gpu.textureDimensions[1] = gpu.textureDimensions[2] = 1.0f;
            }
        }
    }
}

void FramebufferRenderer::beginRecords(uint32_t viewUbershaders, float ditherNoiseStrength) {
    renderIndices.clear();
    drawRecords.clear();
    pairCount = 0;
    vertexTestIndex = 0;
    frameParams.viewUbershaders = viewUbershaders;
    frameParams.ditherNoiseStrength = ditherNoiseStrength;
}

namespace {

// The screen transform that maps a draw's clip space onto a viewport
// rectangle of the pair's viewport.
void framebufferScreenTransform(const rhi::RenderViewport& v, const rhi::RenderViewport& pairViewport,
                                FramebufferDrawRecord& record) {
    const float W = pairViewport.width, H = pairViewport.height;
    record.screenScale[0] = v.width / W;
    record.screenScale[1] = v.height / H;
    record.screenOffset[0] = (v.width / 2 + v.x - W / 2) / (W / 2) + 1 / W;
    record.screenOffset[1] = (H / 2 - (v.height / 2 + v.y)) / (H / 2) - 1 / H;
}

FixedRect viewportRectOf(const RSPViewport& viewport) {
    static const int16_t kUnitClipRatios[4] = {1, 1, -1, -1};
    return viewportClipRect(viewport, kUnitClipRatios);
}

}  // namespace

void FramebufferRenderer::addFramebufferPair(const FramebufferPairParams& params) {
    ++pairCount;
    if (pairs.size() < pairCount) pairs.resize(pairCount);
    FramebufferPair& pair = pairs[pairCount - 1];
    const float sx = params.resolutionScale[0], sy = params.resolutionScale[1];
    pair.params.resolution[0] = float(params.targetWidth) / sx;
    pair.params.resolution[1] = float(params.targetHeight) / sy;
    pair.params.resolutionScale[0] = sx;
    pair.params.resolutionScale[1] = sy;
    pair.params.horizontalMisalignment = params.horizontalMisalignment;
    pair.hasColorTarget = params.hasColorTarget;
    pair.targetWidth = params.targetWidth;
    pair.targetHeight = params.targetHeight;
    pair.records.clear();
    pair.sampledTargets.clear();
    if (params.worker != nullptr) createPairState(params.worker, pair, params);
    const float scaledWidth = sx * float(params.framebufferWidth);
    pair.viewport = {0.0f, 0.0f, scaledWidth, float(params.targetHeight), 0.0f, 1.0f};

    const Workload& workload = *params.workload;
    const WorkloadFramebufferPair& p = workload.framebufferPairs[params.pairIndex];
    const float u = framebufferAspectCorrection(p.scissorRect, params.nativeAspect, params.targetAspect);
    const float Y = 1.0f / u;
    const float e = params.extendedAspectPercentage;
    const int32_t a = int32_t(params.framebufferWidth);

    auto placement = [&](float factor, float misalignment, uint16_t left, uint16_t right) {
        return FramebufferPlacement{a, factor, e, misalignment, left, right, sx, sy};
    };

    uint32_t taken = 0;
    int64_t group = -1;  // the open vertex-test record
    for (uint32_t j = 0; j < p.projectionCount && taken < params.drawCount; ++j) {
        const Projection& projection = p.projections[j];
        if (projection.scissorRect.isNull()) continue;
        float projectionFactor = Y;
        float defaultOffsetX = 1.0f / scaledWidth;
        rhi::RenderViewport projectionViewport = pair.viewport;
        const bool projected = projection.isPerspectiveOrOrthographic();
        if (projected) {
            const uint32_t t = projection.transformsIndex;
            const RSPViewport& viewport = workload.rspViewports[t];
            const FixedRect clip = viewportClipRect(viewport, &workload.clipRatios[4 * t]);
            const FixedRect inside = clip.intersection(projection.scissorRect);
            const uint16_t X = t < workload.viewportOrigins.size() ? workload.viewportOrigins[t] : kNoFramebufferOrigin;
            const bool wide = !inside.isNull() && int64_t(inside.lrx) - inside.ulx > int64_t(inside.lry) - inside.uly;
            projectionFactor = X >= kNoFramebufferOrigin && spansHorizontally(inside, p.scissorRect) && wide ? 1.0f : Y;
            if (X < kNoFramebufferOrigin) {
                const float half = scaledWidth / 2;
                const float Z = half - float(a) * sy / 2;
                defaultOffsetX = (float(X) * Z / 512 * e + (1 - e) * Z - Z) / half + 1.0f / scaledWidth;
            }
            projectionViewport = framebufferViewportRect(viewportRectOf(viewport), placement(projectionFactor, 0, X, X));
        }

        for (uint32_t d = 0; d < projection.drawCallCount && taken < params.drawCount; ++d, ++taken) {
            const DrawCall& call = projection.drawCalls[d];
            renderIndices.push_back(
                {call.callIndex, call.faceIndicesStart, call.tileIndex, call.tileCount, call.highlightColor});
            const uint32_t recordIndex = uint32_t(drawRecords.size());
            pair.records.push_back(recordIndex);
            FramebufferDrawRecord& record = drawRecords.emplace_back();
            record.screenOffset[0] = defaultOffsetX;
            record.screenOffset[1] = -1.0f / float(params.targetHeight);

            if (call.cycleType() == CycleType::Fill) {
                record.type = FramebufferDrawRecord::FillRectangle;
                Float4 value;
                if (!params.hasColorTarget) {
                    // A depth clear keeps its depth: a highlight colour is no depth value.
                    value.x = Depth16ToFloat(call.fillColor & 0xFFFF);
                } else if (call.highlightColor != 0) {
                    value = RGBA32ToFloat4(call.highlightColor);
                } else if (p.colorSiz == 3) {
                    value = RGBA32ToFloat4(call.fillColor);
                } else {
                    value = RGBA16ToFloat4(call.fillColor & 0xFFFF);
                }
                record.clear.value[0] = value.x;
                record.clear.value[1] = value.y;
                record.clear.value[2] = value.z;
                record.clear.value[3] = value.w;
                const bool spans = spansHorizontally(call.rect, p.scissorRect);
                const rhi::RenderRect r = framebufferScissorRect(
                    call.rect, placement(spans ? 1.0f : Y, spans ? 0.0f : params.horizontalMisalignment,
                                         call.rectLeftOrigin, call.rectRightOrigin));
                record.clear.rect[0] = r.left;
                record.clear.rect[1] = r.top;
                record.clear.rect[2] = r.right;
                record.clear.rect[3] = r.bottom;
                record.scissor = r;
                continue;
            }
            if (call.vertexTestMode == 1) {
                record.type = FramebufferDrawRecord::VertexTestZ;
                record.vertexTest.resolutionScale[0] = sx;
                record.vertexTest.resolutionScale[1] = sy;
                record.vertexTest.vertexIndex = call.vertexTestIndex;
                record.vertexTest.srcIndexStart = call.faceIndicesStart + 3;
                record.vertexTest.dstIndexStart = vertexTestIndex;
                record.indexStart = vertexTestIndex;
                group = recordIndex;
                continue;
            }
            if (call.vertexTestMode == 2) {
                record.type = FramebufferDrawRecord::VertexTestEnd;
                group = -1;
                continue;
            }

            record.shaderDescription = call.shaderDescription;
            const ShaderDescription& description = call.shaderDescription;
            if ((description.flags & kShaderFlagTMEMFallback) != 0) {
                for (uint32_t k = 0; k < call.tileCount; ++k) {
                    const uint32_t tile = call.tileIndex + k;
                    if (tile < workload.callTiles.size() && workload.callTiles[tile].exceedsTMEM) {
                        record.tmemTile = int32_t(tile);
                        break;
                    }
                }
            }
            if (params.shaderCache != nullptr && !params.ubershadersOnly) {
                if (RasterShader* shader = params.shaderCache->shaderForDraw(description)) {
                    record.pipeline = shader->pipeline.get();
                }
            }
            if (record.pipeline == nullptr && params.uber != nullptr) {
                const uint32_t index = uberPipelineIndex(description);
                record.pipeline = params.uber->getPipeline((index & 1) != 0, (index & 2) != 0, (index & 4) != 0);
            }
            if (group >= 0) record.flags |= FramebufferDrawRecord::InsideVertexTest;

            float factor = Y, misalignment = params.horizontalMisalignment;
            rhi::RenderViewport drawViewport = pair.viewport;
            bool ownTransform = false;
            if (projected) {
                record.type = FramebufferDrawRecord::ProjectedTriangles;
                record.indexStart = group >= 0 ? vertexTestIndex : call.faceIndicesStart;
                factor = projectionFactor;
                misalignment = 0;
                drawViewport = projectionViewport;
                ownTransform = true;
            } else if (projection.type == Projection::Triangle) {
                record.type = FramebufferDrawRecord::RawTriangles;
                record.indexStart = call.rawFaceIndicesStart;
            } else {
                record.type = FramebufferDrawRecord::Rectangle;
                record.indexStart = call.rawFaceIndicesStart;
                bool tileCopy = false;
                for (uint32_t k = 0; k < call.tileCount; ++k) {
                    const uint32_t tile = call.tileIndex + k;
                    if (tile < workload.callTiles.size() && workload.callTiles[tile].fromTileCopy) tileCopy = true;
                }
                const bool noOrigins =
                    call.rectLeftOrigin >= kNoFramebufferOrigin && call.rectRightOrigin >= kNoFramebufferOrigin;
                const bool stretched =
                    call.rectExtensionMode == 1 ||
                    (call.rectExtensionMode != 2 && (tileCopy || (noOrigins && spansHorizontally(call.rect, p.scissorRect))));
                factor = stretched ? 1.0f : Y;
                misalignment = stretched ? 0.0f : params.horizontalMisalignment;
                // The rectangle's six positions are in rectangle space: its viewport places them.
                drawViewport = framebufferViewportRect(
                    call.rect, placement(factor, misalignment, call.rectLeftOrigin, call.rectRightOrigin));
                ownTransform = true;
            }
            record.triangleCount = call.triangleCount;
            if (ownTransform) framebufferScreenTransform(drawViewport, pair.viewport, record);
            if (params.postBlendNoise) {
                const bool depthOff = (description.omL & 0x30u) == 0;
                if (((description.omH >> 6) & 3) == 2 && depthOff) record.flags |= FramebufferDrawRecord::PostBlendNoise;
                if (params.postBlendNoiseNegative) record.flags |= FramebufferDrawRecord::NegativeNoise;
            }

            record.scissor = framebufferScissorRect(
                call.scissor, placement(factor, factor == 1.0f ? 0.0f : misalignment, call.scissorLeftOrigin,
                                        call.scissorRightOrigin));
            if (projected) {
                record.scissor.left = std::max(record.scissor.left, int32_t(std::floor(drawViewport.x)));
                record.scissor.top = std::max(record.scissor.top, int32_t(std::floor(drawViewport.y)));
                record.scissor.right =
                    std::min(record.scissor.right, int32_t(std::ceil(drawViewport.x + drawViewport.width)));
                record.scissor.bottom =
                    std::min(record.scissor.bottom, int32_t(std::ceil(drawViewport.y + drawViewport.height)));
            }
            if (((description.omL >> 10) & 3) == 3) {
                record.depthState = 1;
            } else if ((description.omL & (1u << 5)) != 0) {
                record.depthState = 0;
            }
            if (projected && group >= 0) {
                FramebufferDrawRecord& test = drawRecords[size_t(group)];
                test.vertexTest.indexCount += 3 * call.triangleCount;
                test.triangleCount += 3 * call.triangleCount;
                vertexTestIndex += 3 * call.triangleCount;
            }
        }
    }
}

namespace {

rhi::RenderBuffer* framebufferGpuBuffer(const DrawBuffer& buffer) { return buffer.gpuBuffer.get(); }

void bindFramebufferStructured(DescriptorSetBuilder& set, uint32_t index, const rhi::RenderBuffer* buffer,
                               uint32_t stride) {
    if (buffer == nullptr) return;
    const rhi::RenderBufferStructuredView view{stride, 0};
    set.setBuffer(index, buffer, 0, &view);
}

bool sameFramebufferRect(const rhi::RenderRect& a, const rhi::RenderRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A rectangle of target pixels inside a target: negative edges start at 0,
// the far edges stop at the target's size.
rhi::RenderRect clampedFramebufferRect(const rhi::RenderRect& r, uint32_t width, uint32_t height) {
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int32_t(width)),
            std::min(r.bottom, int32_t(height))};
}

bool emptyFramebufferRect(const rhi::RenderRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void FramebufferRenderer::createPairState(CommandWorker* worker, FramebufferPair& pair,
                                          const FramebufferPairParams& params) {
    rhi::RenderDevice* device = worker->device;
    if (pair.paramsBuffer == nullptr) {
        pair.paramsBuffer = device->createBuffer({256, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::CONSTANT});
        pair.depthReadSet = std::make_unique<FramebufferDescriptorSet>(device);
        pair.depthWriteSet = std::make_unique<FramebufferDescriptorSet>(device);
    }
    if (pair.paramsBuffer != nullptr) {
        void* mapped = pair.paramsBuffer->map();
        std::memcpy(mapped, &pair.params, sizeof(FramebufferParams));
        pair.paramsBuffer->unmap();
    }
    FramebufferObject* object = params.framebufferObject;
    pair.framebufferObject = object;
    const RenderTarget* colorTarget = object != nullptr ? object->colorTarget : nullptr;
    const RenderTarget* depthTarget = object != nullptr ? object->depthTarget : nullptr;
    const rhi::RenderTexture* colorTexture =
        colorTarget != nullptr ? colorTarget->getReadableTexture() : dummyColorTarget.get();
    const rhi::RenderTextureView* colorView =
        colorTarget != nullptr ? colorTarget->getReadableTextureView() : dummyColorTargetView.get();
    const rhi::RenderTexture* depthTexture = depthTarget != nullptr ? depthTarget->texture.get() : dummyDepthTarget.get();
    for (FramebufferDescriptorSet* set : {pair.depthReadSet.get(), pair.depthWriteSet.get()}) {
        if (set == nullptr || set->get() == nullptr) continue;
        if (pair.paramsBuffer != nullptr) set->setBuffer(set->FbParams, pair.paramsBuffer.get());
        if (colorTexture != nullptr) {
            set->get()->setTexture(set->texture, colorTexture, rhi::RenderTextureLayout::SHADER_READ, colorView);
        }
        const rhi::RenderTexture* background = set == pair.depthReadSet.get() ? depthTexture : dummyDepthTarget.get();
        if (background != nullptr) {
            set->get()->setTexture(set->gBackgroundDepth, background, rhi::RenderTextureLayout::DEPTH_READ);
        }
    }
    if (object != nullptr && colorTarget != nullptr && colorTarget->resolvedTexture != nullptr) {
        pair.addSampledTarget(object->colorTarget);
    }
    if (params.uber != nullptr) {
        pair.layout = params.uber->pipelineLayout.get();
        pair.ditherNoiseAddPipeline = params.uber->ditherNoiseAddPipeline.get();
        pair.ditherNoiseSubPipeline = params.uber->ditherNoiseSubPipeline.get();
        pair.ditherNoiseSubNegativePipeline = params.uber->ditherNoiseSubNegativePipeline.get();
    }
    const Workload& workload = *params.workload;
    for (uint32_t i = 0; i < 3; ++i) pair.projectedVertexBuffers[i] = workload.outputBuffers[i].buffer.get();
    pair.rawVertexBuffers[0] = framebufferGpuBuffer(workload.drawBuffers[RDPPosFloats]);
    pair.rawVertexBuffers[1] = framebufferGpuBuffer(workload.drawBuffers[RDPTcFloats]);
    pair.rawVertexBuffers[2] = framebufferGpuBuffer(workload.drawBuffers[RDPColFloats]);
    pair.faceIndexBuffer = framebufferGpuBuffer(workload.drawBuffers[FaceIndices]);
    pair.testedFaceIndexBuffer = workload.outputBuffers[6].buffer.get();
}

void FramebufferRenderer::uploadBuffers(CommandWorker* worker, DrawBuffer* drawBuffers, OutputBuffer* outputBuffers) {
    rhi::RenderDevice* device = worker->device;
    if (uploader == nullptr) uploader = std::make_unique<BufferUploader>(device);
    std::vector<BufferUploadRequest>& requests = uploadRequests;
    requests.clear();
    requests.push_back({renderIndices.data(), 0, renderIndices.size(), sizeof(RenderIndices),
                        rhi::RenderBufferFlag::STORAGE, {}, &renderIndicesBuffer});
    requests.push_back({&frameParams, 0, 1, sizeof(FrameParams), rhi::RenderBufferFlag::CONSTANT, {}, &frameParamsBuffer});
    uploader->submit(device, requests);
    updateTextureDescriptors(worker, drawBuffers);

    const bool testsVertices = std::any_of(drawRecords.begin(), drawRecords.end(), [](const FramebufferDrawRecord& r) {
        return r.type == FramebufferDrawRecord::VertexTestZ;
    });
    if (testsVertices && vertexTestSet == nullptr) vertexTestSet = std::make_unique<RSPVertexTestZDescriptorSet>(device);
    if (vertexTestSet != nullptr && outputBuffers != nullptr) {
        bindFramebufferStructured(*vertexTestSet, vertexTestSet->screenPos, outputBuffers[0].buffer.get(), 16);
        bindFramebufferStructured(*vertexTestSet, vertexTestSet->srcFaceIndices,
                                  framebufferGpuBuffer(drawBuffers[FaceIndices]), 4);
        bindFramebufferStructured(*vertexTestSet, vertexTestSet->dstFaceIndices, outputBuffers[6].buffer.get(), 4);
    }
}

void FramebufferRenderer::updateTextureDescriptors(CommandWorker* worker, DrawBuffer* drawBuffers) {
    rhi::RenderDevice* device = worker->device;
    if (shaderLibrary == nullptr) return;
    if (globalSet == nullptr) {
        globalSet = std::make_unique<RasterGlobalDescriptorSet>(device, shaderLibrary->samplerLibrarySamplers(), false);
    }
    if (tmemSet == nullptr) {
        tmemSet = std::make_unique<TextureArrayDescriptorSet>(device, 1, 1);
        if (fallbackTMEM != nullptr && tmemSet->get() != nullptr) {
            tmemSet->get()->setTexture(tmemSet->gTextures, fallbackTMEM.get(), rhi::RenderTextureLayout::SHADER_READ,
                                       fallbackTMEMView.get());
        }
    }

    // With descriptor indexing the set holds its capacity; without it, the
    // whole array.
    const bool indexing = device->getCapabilities().descriptorIndexing;
    const uint32_t wanted = std::min(textureCount + 1, textureArraySize);
    bool rebindAll = false;
    if (textureSet == nullptr || textureSet->capacity < wanted) {
        // Without descriptor indexing a set must match the raster layout's
        // whole array; it keeps the capacity it was grown for all the same.
        const uint32_t capacity = textureSetCapacity(textureCount, textureArraySize);
        textureSet = std::make_unique<TextureArrayDescriptorSet>(device, indexing ? capacity : textureArraySize,
                                                                 textureArraySize);
        textureSet->capacity = capacity;
        ++textureSetCreations;
        const uint32_t slots = indexing ? textureSet->capacity : textureArraySize;
        boundTextureVersions.assign(slots, kUnboundTexture);
        boundTextures.assign(slots, fallbackTexture.get());
        if (fallbackTexture != nullptr) {
            for (uint32_t i = 0; i < slots; ++i) {
                textureSet->get()->setTexture(textureSet->gTextures + i, fallbackTexture.get(),
                                              rhi::RenderTextureLayout::SHADER_READ);
            }
        }
        rebindAll = true;
    }
    if (cacheSnapshot.replacementsEnabled != boundReplacementsEnabled) {
        boundReplacementsEnabled = cacheSnapshot.replacementsEnabled;
        std::fill(boundTextureVersions.begin(), boundTextureVersions.end(), kUnboundTexture);
        rebindAll = true;
    }

    auto bindGlobal = [&](uint32_t index, const rhi::RenderBuffer* buffer) {
        if (buffer != nullptr) globalSet->setBuffer(index, buffer);
    };
    bindGlobal(globalSet->FrParams, framebufferGpuBuffer(frameParamsBuffer));
    bindGlobal(globalSet->instanceRenderIndices, framebufferGpuBuffer(renderIndicesBuffer));
    if (drawBuffers != nullptr) {
        bindGlobal(globalSet->instanceRDPParams, framebufferGpuBuffer(drawBuffers[RDPParamsArray]));
        bindGlobal(globalSet->RDPTiles, framebufferGpuBuffer(drawBuffers[RDPTiles]));
        bindGlobal(globalSet->GPUTiles, framebufferGpuBuffer(drawBuffers[GPUTiles]));
        bindGlobal(globalSet->DynamicRenderParams, framebufferGpuBuffer(drawBuffers[RenderParamsArray]));
    }

    const uint32_t slots = uint32_t(boundTextureVersions.size());
    const bool stale = std::find(boundTextureVersions.begin(), boundTextureVersions.end(), kUnboundTexture) !=
                       boundTextureVersions.end();
    const uint32_t count = std::min({uint32_t(cacheSnapshot.textures.size()), slots, fallbackTextureIndex()});
    if (rebindAll || stale || cacheSnapshot.version != boundCacheVersion) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t version = i < cacheSnapshot.versions.size() ? cacheSnapshot.versions[i] : 0;
            if (boundTextureVersions[i] == version) continue;
            const Texture* chosen = cacheSnapshot.textures[i];
            if (cacheSnapshot.replacementsEnabled && i < cacheSnapshot.replacements.size() &&
                cacheSnapshot.replacements[i] != nullptr && cacheSnapshot.replacements[i]->texture != nullptr) {
                chosen = cacheSnapshot.replacements[i];
            }
            const rhi::RenderTexture* texture =
                chosen != nullptr && chosen->texture != nullptr ? chosen->texture.get() : fallbackTexture.get();
            if (texture == nullptr) continue;
            textureSet->get()->setTexture(textureSet->gTextures + i, texture, rhi::RenderTextureLayout::SHADER_READ);
            boundTextureVersions[i] = version;
            boundTextures[i] = texture;
        }
        boundCacheVersion = cacheSnapshot.version;
    }

    // An evicted texture leaves its index free with the version unchanged,
    // and it is deleted once no frame holds evictions; a tile copy's texture
    // lives only as long as its copy. Such an index shows the fallback again
    // (unless this frame writes a tile copy there): a set bound for drawing
    // must never keep a view of a destroyed image.
    auto showFallback = [&](uint32_t index) {
        if (index >= slots || boundTextures[index] == fallbackTexture.get()) return;
        const bool written = std::any_of(pendingTextureWrites.begin(), pendingTextureWrites.end(),
                                         [&](const PendingTextureWrite& write) { return write.index == index; });
        if (written) return;
        textureSet->get()->setTexture(textureSet->gTextures + index, fallbackTexture.get(),
                                      rhi::RenderTextureLayout::SHADER_READ);
        boundTextures[index] = fallbackTexture.get();
    };
    if (fallbackTexture != nullptr) {
        for (const uint32_t index : cacheSnapshot.freeSpaces) showFallback(index);
        for (uint32_t index = count; index < slots; ++index) showFallback(index);
    }

    for (const PendingTextureWrite& write : pendingTextureWrites) {
        if (write.index >= slots || write.texture == nullptr) continue;
        textureSet->get()->setTexture(textureSet->gTextures + write.index, write.texture,
                                      rhi::RenderTextureLayout::SHADER_READ);
        boundTextureVersions[write.index] = kUnboundTexture;
        boundTextures[write.index] = write.texture;
    }
    bindDrawTMEM(device);
}

void FramebufferRenderer::bindDrawTMEM(rhi::RenderDevice* device) {
    drawTMEMTextures.clear();
    for (FramebufferDrawRecord& record : drawRecords) {
        if (record.tmemTile < 0) continue;
        record.tmemSetIndex = -1;
        const size_t tile = size_t(record.tmemTile);
        const Texture* texture = tile < tileTMEM.size() ? tileTMEM[tile] : nullptr;
        if (texture == nullptr || texture->tmem == nullptr || texture->tmemView == nullptr) continue;
        const auto held = std::find(drawTMEMTextures.begin(), drawTMEMTextures.end(), texture);
        const size_t index = size_t(held - drawTMEMTextures.begin());
        if (held == drawTMEMTextures.end()) {
            if (index == drawTMEMSets.size()) {
                drawTMEMSets.push_back(std::make_unique<TextureArrayDescriptorSet>(device, 1, 1));
            }
            TextureArrayDescriptorSet& set = *drawTMEMSets[index];
            if (set.get() == nullptr) continue;
            set.get()->setTexture(set.gTextures, texture->tmem.get(), rhi::RenderTextureLayout::SHADER_READ,
                                  texture->tmemView.get());
            drawTMEMTextures.push_back(texture);
        }
        record.tmemSetIndex = int32_t(index);
    }
}

void FramebufferRenderer::endFrame(CommandWorker* worker, const std::vector<BufferUploader*>& frameWaitList,
                                   RSPProcessor* rspProcessor, RSPWorldProcessor* worldProcessor,
                                   OutputBuffer* outputBuffers) {
    rhi::RenderCommandList* list = worker->commandList.get();
    std::vector<rhi::RenderTextureBarrier>& first = textureBarriers;
    first.clear();
    if (dummyColorTarget != nullptr && !dummyColorBarrierRecorded) {
        first.push_back({dummyColorTarget.get(), rhi::RenderTextureLayout::SHADER_READ});
        dummyColorBarrierRecorded = true;
    }
    if (dummyDepthTarget != nullptr && !dummyDepthBarrierRecorded) {
        first.push_back({dummyDepthTarget.get(), rhi::RenderTextureLayout::DEPTH_READ});
        dummyDepthBarrierRecorded = true;
    }
    if (!first.empty()) list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, first.data(), uint32_t(first.size()));
    if (!fallbackFilled && fallbackTexture != nullptr && fallbackTMEM != nullptr && fallbackUpload != nullptr) {
        const rhi::RenderTextureBarrier toCopy[] = {{fallbackTexture.get(), rhi::RenderTextureLayout::COPY_DEST},
                                                    {fallbackTMEM.get(), rhi::RenderTextureLayout::COPY_DEST}};
        list->barriers(rhi::RenderBarrierStage::COPY, nullptr, 0, toCopy, 2);
        list->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(fallbackTexture.get()),
                                rhi::RenderTextureCopyLocation::PlacedFootprint(
                                    fallbackUpload.get(), rhi::RenderFormat::R8G8B8A8_UNORM, 4, 4, 1, 4));
        list->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(fallbackTMEM.get()),
                                rhi::RenderTextureCopyLocation::PlacedFootprint(
                                    fallbackUpload.get(), rhi::RenderFormat::R8_UINT, 4096, 1, 1, 4096));
        const rhi::RenderTextureBarrier toRead[] = {{fallbackTexture.get(), rhi::RenderTextureLayout::SHADER_READ},
                                                    {fallbackTMEM.get(), rhi::RenderTextureLayout::SHADER_READ}};
        list->barriers(rhi::RenderBarrierStage::GRAPHICS | rhi::RenderBarrierStage::COMPUTE, nullptr, 0, toRead, 2);
        fallbackFilled = true;
    }
    waitList = frameWaitList;
    // All uploaders' copies of the frame (the wait list's, then the own one)
    // between one pair of barrier commands.
    frameUploaders.assign(waitList.begin(), waitList.end());
    frameUploaders.push_back(uploader.get());
    BufferUploader::recordCopiesBetweenBarriers(list, frameUploaders, copyBarriers);
    if (rspProcessor != nullptr) rspProcessor->run(list, shaderLibrary, outputBuffers);
    if (worldProcessor != nullptr) worldProcessor->run(list, shaderLibrary, outputBuffers);
    std::vector<rhi::RenderTextureBarrier>& copies = textureBarriers;
    copies.clear();
    for (const PendingTextureWrite& write : pendingTextureWrites) {
        if (write.texture != nullptr) copies.push_back({write.texture, rhi::RenderTextureLayout::SHADER_READ});
    }
    if (!copies.empty()) {
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, copies.data(), uint32_t(copies.size()));
    }
}

void FramebufferRenderer::waitForUploads() {
    if (uploader != nullptr) uploader->wait();
    for (BufferUploader* each : waitList) each->wait();
}

void FramebufferRenderer::bindPairState(rhi::RenderCommandList* list, const FramebufferPair& pair) {
    list->setGraphicsPipelineLayout(pair.layout);
    rhi::RenderDescriptorSet* const sets[] = {globalSet->get(), textureSet->get(), tmemSet->get(),
                                              depthState == 1 ? pair.depthReadSet->get() : pair.depthWriteSet->get()};
    list->setGraphicsDescriptorSets(sets, 0, 4);
    // Clip space has y up, as the vertex pass and the rectangle vertices
    // write it: the viewport is bound upside down so that y = +1 is the
    // target's top row.
    rhi::RenderViewport flipped = pair.viewport;
    flipped.y = pair.viewport.y + pair.viewport.height;
    flipped.height = -pair.viewport.height;
    list->setViewports(flipped);
}

void FramebufferRenderer::switchDepthState(rhi::RenderCommandList* list, const FramebufferPair& pair, int32_t state) {
    if (state == depthState) return;
    FramebufferObject* object = pair.framebufferObject;
    if (object->depthTarget == nullptr) return;
    depthState = state;
    ++depthStateSwitches;
    const bool reads = state == 1;
    list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                   rhi::RenderTextureBarrier{object->depthTarget->texture.get(),
                                             reads ? rhi::RenderTextureLayout::DEPTH_READ
                                                   : rhi::RenderTextureLayout::DEPTH_WRITE});
    list->setFramebuffer(reads ? object->framebufferReadOnlyDepth.get() : object->framebuffer.get());
    if (pair.layout != nullptr) {
        list->setGraphicsDescriptorSet(reads ? pair.depthReadSet->get() : pair.depthWriteSet->get(), 3);
    }
}

void FramebufferRenderer::recordFramebufferPair(CommandWorker* worker, uint32_t pairIndex) {
    rhi::RenderCommandList* list = worker->commandList.get();
    const FramebufferPair& pair = pairs[pairIndex];
    FramebufferObject* object = pair.framebufferObject;
    depthStateSwitches = 0;
    depthState = 0;
    if (object == nullptr || object->framebuffer == nullptr) return;
    std::vector<rhi::RenderTextureBarrier>& targets = textureBarriers;
    targets.clear();
    const rhi::RenderTexture* colorTexture = object->colorTarget != nullptr ? object->colorTarget->texture.get() : nullptr;
    const rhi::RenderTexture* depthTexture = object->depthTarget != nullptr ? object->depthTarget->texture.get() : nullptr;
    for (RenderTarget* sampled : pair.sampledTargets) {
        // A texture the pair draws into cannot be sampled by it as well.
        rhi::RenderTexture* readable = sampled->getReadableTexture();
        if (readable == nullptr || readable == colorTexture || readable == depthTexture) continue;
        targets.push_back({readable, rhi::RenderTextureLayout::SHADER_READ});
    }
    if (object->colorTarget != nullptr) {
        targets.push_back({object->colorTarget->texture.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    }
    if (object->depthTarget != nullptr) {
        targets.push_back({object->depthTarget->texture.get(), rhi::RenderTextureLayout::DEPTH_WRITE});
    }
    if (!targets.empty()) {
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, targets.data(), uint32_t(targets.size()));
    }
    list->setFramebuffer(object->framebuffer.get());

    // Draws need the raster layout and every set; without them only the
    // clears are recorded.
    const bool canDraw = pair.hasColorTarget && pair.layout != nullptr && globalSet != nullptr && textureSet != nullptr &&
                         tmemSet != nullptr && pair.depthReadSet != nullptr && pair.depthWriteSet != nullptr;
    uint32_t boundType = UINT32_MAX;
    bool boundTested = false;
    const rhi::RenderPipeline* boundPipeline = nullptr;
    bool scissorSet = false;
    rhi::RenderRect boundScissor;
    int32_t boundTMEM = -1;  // the pair's state binds the fallback TMEM
    auto rebind = [&] {
        bindPairState(list, pair);
        boundTMEM = -1;
        boundType = UINT32_MAX;
        boundPipeline = nullptr;
        scissorSet = false;
    };
    if (canDraw) rebind();

    for (const uint32_t recordIndex : pair.records) {
        const FramebufferDrawRecord& record = drawRecords[recordIndex];
        switch (record.type) {
            case FramebufferDrawRecord::ProjectedTriangles:
            case FramebufferDrawRecord::RawTriangles:
            case FramebufferDrawRecord::Rectangle: {
                if (!canDraw || record.pipeline == nullptr || record.triangleCount == 0) break;
                const bool projected = record.type == FramebufferDrawRecord::ProjectedTriangles;
                const bool tested = (record.flags & FramebufferDrawRecord::InsideVertexTest) != 0;
                rhi::RenderBuffer* const* vertexBuffers = projected ? pair.projectedVertexBuffers : pair.rawVertexBuffers;
                rhi::RenderBuffer* indexBuffer = tested ? pair.testedFaceIndexBuffer : pair.faceIndexBuffer;
                if (std::find(vertexBuffers, vertexBuffers + 3, nullptr) != vertexBuffers + 3) break;
                if (projected && indexBuffer == nullptr) break;
                const rhi::RenderRect scissor = clampedFramebufferRect(record.scissor, pair.targetWidth, pair.targetHeight);
                if (emptyFramebufferRect(scissor)) break;
                if (record.type != boundType || (projected && tested != boundTested)) {
                    const uint64_t offsets[3] = {0, 0, 0};
                    list->setVertexBuffers(0, vertexBuffers, offsets, 3);
                    if (projected) list->setIndexBuffer(indexBuffer, 0, rhi::RenderIndexFormat::UINT32);
                    boundType = record.type;
                    boundTested = tested;
                }
                if (record.depthState >= 0) switchDepthState(list, pair, record.depthState);
                const int32_t drawTMEM =
                    record.tmemSetIndex >= 0 && size_t(record.tmemSetIndex) < drawTMEMTextures.size()
                        ? record.tmemSetIndex
                        : -1;
                if (drawTMEM != boundTMEM) {
                    list->setGraphicsDescriptorSet(
                        drawTMEM >= 0 ? drawTMEMSets[size_t(drawTMEM)]->get() : tmemSet->get(), 2);
                    boundTMEM = drawTMEM;
                }
                if (!scissorSet || !sameFramebufferRect(scissor, boundScissor)) {
                    list->setScissors(scissor);
                    boundScissor = scissor;
                    scissorSet = true;
                }
                auto draw = [&](const rhi::RenderPipeline* pipeline) {
                    if (pipeline == nullptr) return;
                    if (pipeline != boundPipeline) {
                        list->setPipeline(pipeline);
                        boundPipeline = pipeline;
                    }
                    RasterParams push;
                    push.renderIndex = recordIndex;
                    push.screenScale[0] = record.screenScale[0];
                    push.screenScale[1] = record.screenScale[1];
                    push.screenOffset[0] = record.screenOffset[0];
                    push.screenOffset[1] = record.screenOffset[1];
                    list->setGraphicsPushConstants(0, &push);
                    if (projected) {
                        list->drawIndexedInstanced(3 * record.triangleCount, 1, record.indexStart, 0, 0);
                    } else {
                        list->drawInstanced(3 * record.triangleCount, 1, record.indexStart, 0);
                    }
                };
                draw(record.pipeline);
                if ((record.flags & FramebufferDrawRecord::PostBlendNoise) != 0) {
                    if ((record.flags & FramebufferDrawRecord::NegativeNoise) != 0) {
                        draw(pair.ditherNoiseSubNegativePipeline);
                    } else {
                        draw(pair.ditherNoiseAddPipeline);
                        draw(pair.ditherNoiseSubPipeline);
                    }
                }
                break;
            }
            case FramebufferDrawRecord::FillRectangle: {
                const rhi::RenderRect asked{record.clear.rect[0], record.clear.rect[1], record.clear.rect[2],
                                            record.clear.rect[3]};
                const bool full = asked.left == 0 && asked.top == 0 && asked.right == int32_t(pair.targetWidth) &&
                                  asked.bottom == int32_t(pair.targetHeight);
                const rhi::RenderRect rect = clampedFramebufferRect(asked, pair.targetWidth, pair.targetHeight);
                if (!full && emptyFramebufferRect(rect)) break;
                if (pair.hasColorTarget) {
                    const rhi::RenderColor color{record.clear.value[0], record.clear.value[1], record.clear.value[2],
                                                 record.clear.value[3]};
                    list->clearColor(0, color, full ? nullptr : &rect, full ? 0 : 1);
                } else if (object->depthTarget != nullptr) {
                    // A depth clear needs the writable depth layout.
                    switchDepthState(list, pair, 0);
                    list->clearDepth(true, record.clear.value[0], full ? nullptr : &rect, full ? 0 : 1);
                }
                break;
            }
            case FramebufferDrawRecord::VertexTestZ: {
                if (!canDraw || vertexTestSet == nullptr || pair.testedFaceIndexBuffer == nullptr ||
                    shaderLibrary == nullptr) {
                    break;
                }
                const bool multisampled =
                    object->depthTarget != nullptr && object->depthTarget->multisampling.sampleCount > 1;
                const LibraryPipeline& test = multisampled ? shaderLibrary->rspVertexTestZMS : shaderLibrary->rspVertexTestZ;
                if (!test) break;
                switchDepthState(list, pair, 1);
                list->barriers(rhi::RenderBarrierStage::COMPUTE,
                               rhi::RenderBufferBarrier{pair.testedFaceIndexBuffer, rhi::RenderBufferAccess::WRITE});
                list->setPipeline(test.pipeline.get());
                list->setComputePipelineLayout(test.layout.get());
                list->setComputePushConstants(0, &record.vertexTest);
                list->setComputeDescriptorSet(vertexTestSet->get(), 0);
                list->setComputeDescriptorSet(pair.depthReadSet->get(), 1);
                list->dispatch(1, 1, 1);
                list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                               rhi::RenderBufferBarrier{pair.testedFaceIndexBuffer, rhi::RenderBufferAccess::READ});
                rebind();
                break;
            }
            default:
                break;
        }
    }
    if (object->colorTarget != nullptr) object->colorTarget->markDirty();
    if (object->depthTarget != nullptr) object->depthTarget->markDirty();
}

}  // namespace Kiln
