#include "renderer/gpu/framebuffer_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "renderer/app/log.h"
#include "renderer/app/command_worker.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/raster_shader.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/raster_shader_uber.h"
#include "renderer/gpu/shader_library.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/hle/draw_call.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/workload.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_texture.h"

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
                                              uint64_t frame) {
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
            gpu.flags = (gpu.flags & ~kSourceFlags) | 6u | (tile.reinterpret ? 0u : 1u);
        } else {
            uint32_t textureIndex = 0;
            std::array<float, 2> textureScale = {1.0f, 1.0f};
            std::array<float, 3> textureDimensions = {0.0f, 0.0f, 0.0f};
            bool textureReplaced = false;
            bool hasMipmaps = false;
            bool shiftedByHalf = false;
            const bool found = cache != nullptr && cache->lookupTexture(tile.tmemHash, frame, textureIndex, textureScale,
                                                                         textureDimensions, textureReplaced,
                                                                         hasMipmaps, shiftedByHalf);
            gpu.texelShift[0] = gpu.texelShift[1] = 0;
            gpu.texelMask[0] = gpu.texelMask[1] = UINT32_MAX;
            gpu.flags &= ~(1u | 2u | 4u | 8u | 16u | 32u);
            if (found) {
                gpu.textureIndex = capped(textureIndex);
                for (int k = 0; k < 2; ++k) gpu.tcScale[k] = gpu.ulScale[k] = textureScale[k];
                for (int k = 0; k < 3; ++k) gpu.textureDimensions[k] = textureDimensions[k];
                if (textureReplaced) gpu.flags |= 2u;
                if (tile.exceedsTMEM && !textureReplaced) gpu.flags |= 8u;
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
    pair.records.clear();
    const float scaledWidth = sx * float(params.framebufferWidth);
    pair.viewport = {0.0f, 0.0f, scaledWidth, float(params.targetHeight), 0.0f, 1.0f};

    const Workload& workload = *params.workload;
    const WorkloadFramebufferPair& p = workload.framebufferPairs[params.pairIndex];
    const float u = framebufferAspectCorrection(p.scissorRect, params.nativeAspect, params.targetAspect);
    const float Y = 1.0f / u;
    const float e = params.extendedAspectPercentage;
    const int32_t a = int32_t(params.framebufferWidth);
    const FixedRect framebufferRect(0, 0, a * 4, int32_t(params.framebufferHeight) * 4);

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
            renderIndices.push_back({call.callIndex, call.faceIndicesStart, call.tileIndex, call.tileCount, 0});
            const uint32_t recordIndex = uint32_t(drawRecords.size());
            pair.records.push_back(recordIndex);
            FramebufferDrawRecord& record = drawRecords.emplace_back();
            record.screenOffset[0] = defaultOffsetX;
            record.screenOffset[1] = -1.0f / float(params.targetHeight);

            if (call.cycleType() == CycleType::Fill) {
                record.type = FramebufferDrawRecord::FillRectangle;
                Float4 value;
                if (!params.hasColorTarget) {
                    value.x = Depth16ToFloat(call.fillColor & 0xFFFF);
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
            if (params.shaderCache != nullptr && !params.ubershadersOnly) {
                if (RasterShader* shader = params.shaderCache->getSpecialized(description)) {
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
                drawViewport = framebufferViewportRect(
                    framebufferRect, placement(factor, misalignment, call.rectLeftOrigin, call.rectRightOrigin));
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

}  // namespace Kiln
