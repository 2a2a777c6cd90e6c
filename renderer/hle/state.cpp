#include "renderer/hle/state.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "core/guest/guest_numerics.h"
#include "renderer/base/application_configuration.h"
#include "renderer/base/log.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/frame_cost_trace.h"
#include "renderer/gpu/framebuffer_object_cache.h"
#include "renderer/gpu/framebuffer_renderer.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/rsp_processor.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/blender_approximation.h"
#include "renderer/hle/color_combiner.h"
#include "renderer/hle/draw_call_tiles.h"
#include "renderer/hle/interpreter.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_device.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {

namespace {

constexpr uint32_t kClampBit = 2;
constexpr uint32_t kTextureLODBit = 1u << 16;  // other mode H
constexpr uint32_t kTLUTTypeIA16 = 0x4000;     // other mode H: the palette holds IA16 colours

uint32_t sampleCountIndexOf(uint32_t sampleCount) {
    switch (sampleCount) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        default:
            return 0;
    }
}

template <size_t N>
void copyFloats(float (&to)[N], const float* from) {
    std::copy(from, from + N, to);
}

// What a reinterpretation of a tile copy is known by within a frame: the
// copy, the pixel size and format it is read as, its palette and the
// palette's type, and how it is sampled. Each of them changes the texels the
// reinterpretation writes.
struct TileReinterpretationKey {
    uint64_t copyId = 0;
    uint64_t paletteHash = 0;
    uint8_t copySiz = 0;
    uint8_t copyFmt = 0;
    uint8_t ulScaleS = 0;
    uint8_t ulScaleT = 0;
    uint32_t texelShift[2] = {};
    uint32_t texelMask[2] = {};
    uint8_t readSiz = 0;
    uint8_t readFmt = 0;
    uint8_t tlutType = 0;
    uint8_t padding = 0;  // hashed as bytes: no unnamed padding
};
static_assert(sizeof(TileReinterpretationKey) == 40);

bool clampsS(const TileDescriptor& d) { return (d.cms & kClampBit) != 0 || d.masks == 0; }
bool clampsT(const TileDescriptor& d) { return (d.cmt & kClampBit) != 0 || d.maskt == 0; }

// The texel span one axis of a tile can sample: [lo, hi] relative to the
// tile's upper-left texel, from the draw's texel bounds.
struct AxisSpan {
    int32_t lo;
    int32_t hi;
};

AxisSpan axisSpan(int32_t minCoord, int32_t maxCoord, uint8_t shift, uint16_t ul, uint16_t lr, bool clamps) {
    AxisSpan span{INT32_MIN, INT32_MAX};
    if (maxCoord >= minCoord) {
        const double factor = tileShiftFactor(shift);
        span.lo = qv::sub32(qv::trunc_w(double(minCoord) * factor), ul / 4);
        span.hi = qv::sub32(qv::ceil_w(double(maxCoord) * factor), ul / 4);
    }
    if (clamps) {
        span.lo = std::max(span.lo, 0);
        span.hi = std::min(span.hi, (int32_t(lr) - int32_t(ul) + 3) >> 2);
    }
    return span;
}

// The extent the sampled span needs, kept within a 16-bit sample size.
uint16_t sampledExtent(const AxisSpan& span, uint8_t mask) {
    const int64_t maskExtent = int64_t(1) << std::min<uint8_t>(mask, 15);
    const int64_t extent = (mask == 0 || (span.lo >= 0 && maskExtent >= span.hi)) ? span.hi : maskExtent;
    return static_cast<uint16_t>(std::clamp<int64_t>(extent, 0, 0xFFFF));
}

// A tile warning with its tile number.
std::string tileMessage(const char* format, uint32_t tile) {
    char text[256];
    std::snprintf(text, sizeof text, format, tile);
    return text;
}

}  // namespace

State::State(uint8_t* rdram, uint32_t* miInterruptRegister, void (*checkInterrupts)())
    : rdram(rdram),
      miInterruptRegister(miInterruptRegister),
      checkInterrupts(checkInterrupts),
      rsp(std::make_unique<RSP>(this)),
      rdp(std::make_unique<RDP>(this)) {
    rdp->reset();
}

State::~State() {
    // Framebuffer objects hold views of the targets: they go first.
    framebufferObjectCache.reset();
}

void State::setup(const External& links) {
    ext = links;
    const uint32_t sampleCount = static_cast<uint32_t>(ext.userConfig->antialiasingSampleCount());
    renderTargetManager.setMultisampling(
        makeMultisampling(sampleCount, ext.device->getCapabilities().sampleLocations));
    renderTargetManager.setUsesHDR(ext.shaderLibrary->usesHDR);
    sampleCountIndex = sampleCountIndexOf(sampleCount);
    rspProcessor = std::make_unique<RSPProcessor>(ext.device);
    framebufferRenderer = std::make_unique<FramebufferRenderer>(ext.shaderLibrary);
    framebufferObjectCache = std::make_unique<FramebufferObjectCache>(ext.device);
    // Every frame waits for its copies before the next one submits.
    for (BufferUploader* uploader : {ext.drawDataUploader, ext.transformsUploader}) {
        if (uploader != nullptr) uploader->useOneStagingBuffer();
    }
}

void State::updateMultisampling() {
    const uint32_t sampleCount = static_cast<uint32_t>(ext.userConfig->antialiasingSampleCount());
    const rhi::RenderMultisampling multisampling =
        makeMultisampling(sampleCount, ext.device->getCapabilities().sampleLocations);
    if (framebufferObjectCache != nullptr) framebufferObjectCache->entries.clear();
    renderTargetManager.destroyAll();
    renderTargetManager.setMultisampling(multisampling);
    dummyDepthTarget.reset();
    if (framebufferRenderer != nullptr) framebufferRenderer->destroyDummyTargets();
    sampleCountIndex = sampleCountIndexOf(sampleCount);
}

void State::pushReturnAddress(const CommandPointer& pointer) {
    if (displayListStack.size() >= displayListDepthLimit) {
        Kiln::logMessage("Display list 0x%X nests calls deeper than %u at 0x%X; the rest of the list is skipped.\n",
                         displayListAddress, displayListDepthLimit, pointer.offset());
        abandonWalk();
        return;
    }
    displayListStack.push_back(pointer);
}

void State::popReturnAddress(CommandPointer& pointer) {
    if (displayListStack.empty()) {
        pointer.clear();
        return;
    }
    pointer = displayListStack.back();
    displayListStack.pop_back();
}

void State::dpInterrupt() {
    dpInterruptRaised = true;
    if (miInterruptRegister != nullptr) *miInterruptRegister |= kMIInterruptDP;
    if (checkInterrupts != nullptr) checkInterrupts();
}

void State::spInterrupt() {
    if (miInterruptRegister != nullptr) *miInterruptRegister |= kMIInterruptSP;
    if (checkInterrupts != nullptr) checkInterrupts();
}

void State::enableExtendedGBI(uint8_t commandId) { ext.interpreter->extendedType = commandId; }

void State::disableExtendedGBI() {
    if (ext.interpreter != nullptr) ext.interpreter->extendedType = 0;
}

Workload& State::currentWorkload() { return ext.workloadQueue->workloads[ext.workloadQueue->writeCursor]; }

bool State::developerMode() const { return ext.userConfig != nullptr && ext.userConfig->developerMode; }

void State::addWarning(Workload& workload, uint32_t kind, std::string text, uint32_t a, uint32_t b, uint32_t c) {
    workload.messages.push_back({kind, std::move(text), {a, b, c}});
}

void State::loadDrawState() {
    using enum DrawStateChange;
    const DrawStateChangeMask changes = drawStateChanges;
    bool tilesNeeded = false;
    if (changes.isSet(Combine)) {
        const RDPCombine& combine = rdp->combine();
        drawCall.combine = uint64_t(combine.L & 0xFFFFFF) | (uint64_t(combine.H) << 32);
        tilesNeeded = true;
    }
    if (changes.isSet(OtherMode)) {
        drawCall.otherMode = uint64_t(rdp->otherMode.L) | (uint64_t(rdp->otherMode.H) << 32);
        tilesNeeded = true;
    }
    if (changes.isSet(GeometryMode)) drawCall.geometryMode = rsp->geometryMode();
    RDPParams& params = drawCall.rdpParams;
    if (changes.isSet(PrimColor)) {
        copyFloats(params.primColor, rdp->primColor());
        copyFloats(params.primLOD, rdp->primLOD());
    }
    if (changes.isSet(PrimDepth)) copyFloats(params.primDepth, rdp->primDepth());
    if (changes.isSet(EnvColor)) copyFloats(params.envColor, rdp->envColor());
    if (changes.isSet(FogColor)) copyFloats(params.fogColor, rdp->fogColor());
    if (changes.isSet(FillColor)) drawCall.fillColor = rdp->fillColor();
    if (changes.isSet(BlendColor)) copyFloats(params.blendColor, rdp->blendColor());
    if (changes.isSet(Convert)) std::copy(rdp->convertK.begin(), rdp->convertK.end(), params.convertK);
    if (changes.isSet(Key)) {
        copyFloats(params.keyCenter, rdp->keyCenter.data());
        copyFloats(params.keyScale, rdp->keyScale.data());
    }
    if (changes.isSet(Scissor)) {
        drawCall.scissor = rdp->scissor();
        drawCall.scissorMode = rdp->scissorMode();
        drawCall.scissorLeftOrigin = rdp->scissorLeftOrigin();
        drawCall.scissorRightOrigin = rdp->scissorRightOrigin();
    }
    if (changes.isSet(Texture) || tilesNeeded) loadTiles();
    if (changes.isSet(Lights)) lightsUsed = rsp->lightCount > 0;
    if (changes.isSet(RSPExtended)) drawCall.rspExtendedValue = rsp->extendedValue;
    if (changes.isSet(Extended)) {
        drawCall.vertexTestMode = rsp->vertexTestMode;
        drawCall.vertexTestIndex = rsp->vertexTestIndex;
    }
    if (changes.isSet(RDPExtended)) drawCall.extendedDrawFlags = rdp->extendedFlags;
    drawStateChanges.clear();
}

void State::loadTiles() {
    Workload& workload = currentWorkload();
    const uint32_t omH = drawCall.omH();
    uint32_t tileCount = 0;
    if ((omH & kTextureLODBit) != 0) {
        tileCount = drawCall.textureLevels;
    } else if (ColorCombiner::usesTexture(drawCall.combine, omH, 1, false)) {
        tileCount = 2;
    } else if (ColorCombiner::usesTexture(drawCall.combine, omH, 0, false)) {
        tileCount = 1;
    }
    drawCall.tileCount = tileCount;

    if (tileCount > 0) {
        const uint32_t tileIndex = static_cast<uint32_t>(workload.rdpTiles.size());
        drawCall.tileIndex = tileIndex;
        workload.rdpTiles.resize(tileIndex + tileCount);
        workload.callTiles.resize(tileIndex + tileCount);
        const bool copyWithGPU = ext.emulatorConfig != nullptr && ext.emulatorConfig->copyWithGPU;
        for (uint32_t i = 0; i < tileCount; ++i) {
            const uint32_t slot = (drawCall.textureTile + i) & 7;
            const TileDescriptor& d = rdp->tiles[slot];
            DrawCallTile& tile = workload.callTiles[tileIndex + i];
            RDPTile& gpuTile = workload.rdpTiles[tileIndex + i];
            buildDrawCallTile(d, omH, drawCall.textureOn != 0, tile, gpuTile);
            if (!tile.valid) continue;

            // The TMEM words the tile samples, in 64-bit words.
            const bool halfTMEM = isRGBA32(d.fmt, d.siz) || tile.tlut != 0;
            uint32_t start = halfTMEM ? (d.tmem & 0xFF) : d.tmem;
            uint32_t end = start + tmemSampleBytes(d.line, tile.sampleWidth, tile.sampleHeight, d.siz) / 8;
            const uint32_t half = isRGBA32(d.fmt, d.siz) ? 256 : 512;
            if (end > half) {
                start = 0;
                end = half;
            }
            const TileLookup lookup =
                framebufferManager.tileFromTMEM(start, end, tile.lineWidth, d.siz, d.fmt, tile.tlut != 0, d.palette);
            tile.fromFramebuffer = (lookup.framebufferData || lookup.width > 0) ? 1 : 0;
            if (copyWithGPU && lookup.width > 0) {
                tile.tmemHash = lookup.tileCopyId;
                tile.fromTileCopy = 1;
                tile.tileCopyWidth = static_cast<uint16_t>(lookup.width);
                tile.tileCopyHeight = static_cast<uint16_t>(lookup.height);
                tile.tileCopySiz = lookup.siz;
                tile.tileCopyFmt = lookup.fmt;
                tile.reinterpret = (lookup.reinterpret || tile.tlut != 0) ? 1 : 0;
                gpuTile.nativeSampler = 0;
            } else {
                tile.fromTileCopy = 0;
                tile.tmemHash = rdp->forcedHashes[slot];
                if (tile.fromFramebuffer) {
                    workload.framebufferPairs[workload.currentFramebufferPairIndex()].syncRequired = 1;
                }
            }
        }
    }

    const uint64_t loads = workload.loadOperations.size();
    drawCall.loadCount += static_cast<uint32_t>(loads - workload.loadOperationsRemembered);
    drawCall.loadIndex = static_cast<uint32_t>(loads) - drawCall.loadCount;
    workload.loadOperationsRemembered = loads;
}

void State::flush() {
    rdp->applyTileBounds();
    if (drawCall.triangleCount == 0) return;
    Workload& workload = currentWorkload();
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    if (pair.projectionCount == 0) pair.addProjection(Projection::Unknown, 0);

    drawCall.cullBothMask = rsp->cullBothMask;
    drawCall.smoothShadingMask = rsp->shadingSmoothBit;
    drawCall.noN = rsp->noN;
    drawCall.drawStateChanges = drawStateChanges.bits;
    drawCall.callIndex = workload.drawCallCount++;
    pair.addDrawCall(drawCall);

    if (extendedMarker.marker != nullptr) {
        if (extendedMarker.drawCount == 0) {
            extendedMarker.framebufferPairIndex = static_cast<int32_t>(workload.framebufferPairCount) - 1;
            extendedMarker.projectionIndex = static_cast<int32_t>(pair.projectionCount) - 1;
            extendedMarker.drawCallIndex = static_cast<int32_t>(pair.lastProjection().drawCallCount) - 1;
        }
        extendedMarker.drawCount += 1;
    }

    if (lightsUsed) {
        Projection& projection = pair.lastProjection();
        const GBI* gbi = ext.interpreter != nullptr ? ext.interpreter->hleGBI : nullptr;
        const bool positional = gbi != nullptr && gbi->pointLighting != 0 && (drawCall.geometryMode & 0x00400000) != 0;
        // The ambient colour sits in the slot after the last light, so at
        // most seven lights leave it inside the eight slots.
        const uint32_t count = std::min(rsp->lightCount, kRSPLightSlots - 1);
        for (uint32_t i = 0; i < count; ++i) {
            const RSPLightSlot& light = rsp->lights[i];
            if (positional && light.constantAttenuation() != 0) continue;
            const float direction[3] = {light.directionByte(0) / 127.0f, light.directionByte(1) / 127.0f,
                                        light.directionByte(2) / 127.0f};
            const float color[3] = {light.colorByte(0) / 255.0f, light.colorByte(1) / 255.0f,
                                    light.colorByte(2) / 255.0f};
            const float weight = color[0] * color[0] + color[1] * color[1] + color[2] * color[2];
            auto same = std::find_if(projection.lightSamples.begin(), projection.lightSamples.end(),
                                     [&](const LightSample& sample) {
                                         return sample.direction[0] == direction[0] &&
                                                sample.direction[1] == direction[1] &&
                                                sample.direction[2] == direction[2];
                                     });
            if (same == projection.lightSamples.end()) {
                LightSample sample;
                for (int c = 0; c < 3; ++c) {
                    sample.direction[c] = direction[c];
                    sample.color[c] = color[c] * weight;
                }
                sample.weight = weight;
                projection.lightSamples.push_back(sample);
            } else {
                for (int c = 0; c < 3; ++c) same->color[c] += color[c] * weight;
                same->weight += weight;
            }
        }
        const RSPLightSlot& ambient = rsp->lights[count];
        for (uint32_t c = 0; c < 3; ++c) projection.ambientSum[c] += ambient.colorByte(c) / 255.0f;
        projection.ambientSampleCount += 1;
    }

    if (drawCall.vertexTestMode == 1) {
        vertexTestActive = true;
    } else if (drawCall.vertexTestMode == 2) {
        vertexTestActive = false;
    } else if (vertexTestActive) {
        workload.vertexTestIndexCount += uint64_t(drawCall.triangleCount) * 3;
    }

    drawCall.triangleCount = 0;
    drawCall.minWorldTransformIndex = 0xFFFF;
    drawCall.maxWorldTransformIndex = 0;
    drawCall.dsdx = 0;
    drawCall.dtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
}

void State::beginExtendedMarker(const void* marker) {
    if (marker == extendedMarker.marker) return;
    flush();
    extendedMarker.drawCount = 0;
    extendedMarker.marker = marker;
}

const WorkloadMarker* State::endExtendedMarker() {
    if (extendedMarker.marker == nullptr) return nullptr;
    flush();
    const WorkloadMarker* appended = nullptr;
    if (extendedMarker.drawCount > 0) {
        std::vector<WorkloadMarker>& markers = currentWorkload().markers;
        markers.push_back(extendedMarker);
        appended = &markers.back();
    }
    extendedMarker.marker = nullptr;
    return appended;
}

void State::setTexcoordPeriod(int16_t s, int16_t t) {
    texcoordPeriod[0] = static_cast<float>(s) * 0.25f;
    texcoordPeriod[1] = static_cast<float>(t) * 0.25f;
    texcoordPeriod[2] = 0.0f;
    texcoordPeriod[3] = 0.0f;
}

void State::resetPerFrameValues() {
    texcoordPeriod[0] = 8092.0f;
    texcoordPeriod[1] = 8092.0f;
    texcoordPeriod[2] = 0.0f;
    texcoordPeriod[3] = 0.0f;
    refreshRateOverride = 0xFFFF;
    renderToRAMOverride = 0xFF;
    ditherNoiseStrength = 1.0f;
    extendedRDRAM = false;
    vertexTestActive = false;
}

void State::submitFramebufferPair(FlushReason reason) {
    Workload& workload = currentWorkload();
    if (workload.closedPairCount >= workload.framebufferPairCount) return;
    const uint32_t pairIndex = workload.framebufferPairCount - 1;
    WorkloadFramebufferPair& pair = workload.framebufferPairs[pairIndex];
    pair.flushReason = static_cast<uint32_t>(reason);
    movePendingInto(pair);

    Framebuffer* color = nullptr;
    uint32_t height = 0;
    uint32_t colorRowWidth = pair.colorWidth;
    if (!pair.drawColorRect.isEmpty()) {
        height = static_cast<uint32_t>(std::max(pair.drawColorRect.bottom(true), 0));
        if (height < 2) colorRowWidth = std::min<uint32_t>(colorRowWidth, std::max(pair.drawColorRect.right(true), 0));
        color = &framebufferManager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, height);
        pair.colorChanged = (color->widthChanged || color->sizChanged || color->overwritten) ? 1 : 0;
        color->clearChangeFlags();
        color->addToAccumulators(pair.ditherCounts);
    }

    Framebuffer* depth = nullptr;
    uint32_t depthRowWidth = 0;
    if (pair.depthRead || pair.depthWrite) {
        depth = &framebufferManager.get(pair.depthAddress, 2, pair.colorWidth, height);
        pair.depthChanged = (depth->widthChanged || depth->sizChanged || depth->overwritten) ? 1 : 0;
        depth->clearChangeFlags();
        if (!pair.drawDepthRect.isNull()) {
            depthRowWidth = pair.colorWidth;
            if (height <= 1) {
                depthRowWidth = std::min<uint32_t>(depthRowWidth, std::max(pair.drawDepthRect.right(true), 0));
            }
        }
        if (pairIndex > 0) {
            WorkloadFramebufferPair& previous = workload.framebufferPairs[pairIndex - 1];
            if (previous.fillRectsOnly && previous.colorAddress == pair.depthAddress && previous.colorSiz == 2) {
                previous.flags |= 1;
            }
        }
    }

    if (pair.colorChanged || pair.depthChanged) pair.syncRequired = 1;

    // What the draws wrote of each framebuffer in guest RAM.
    uint64_t timestamp = 0;
    const auto recordWrite = [&](Framebuffer& framebuffer, uint32_t rowWidth, uint8_t fmt) {
        const uint32_t bytes = framebuffer.height * framebuffer.imageRowBytes(rowWidth);
        framebuffer.ramBytes = std::max(framebuffer.ramBytes, bytes);
        framebuffer.changedBytes = framebuffer.changedBytes > bytes ? framebuffer.changedBytes - bytes : 0;
        if (timestamp == 0) timestamp = framebufferManager.nextWriteTimestamp();
        framebuffer.writeTimestamp = timestamp;
        framebuffer.lastWriteFmt = fmt;
        framebufferManager.markOverlapping(framebuffer, framebuffer.addressStart, framebuffer.addressStart + bytes);
    };
    if (color != nullptr) recordWrite(*color, colorRowWidth, pair.colorFmt);
    if (depth != nullptr && pair.depthWrite && depthRowWidth > 0) recordWrite(*depth, depthRowWidth, 5);

    if (pair.syncRequired) framebufferManager.resetTMEMRegionFlags();

    pair.displayListAddress = displayListAddress;
    pair.displayListCounter = displayListCounter;
    rdp->colorImage.changed = true;
    rdp->depthImage.changed = true;
    workload.closedPairCount += 1;
}

void State::movePendingInto(WorkloadFramebufferPair& pair) {
    pair.framebufferAddresses.insert(pair.framebufferAddresses.end(), pendingFramebufferAddresses.begin(),
                                     pendingFramebufferAddresses.end());
    pair.startOperations.insert(pair.startOperations.end(), pendingFramebufferOperations.begin(),
                                pendingFramebufferOperations.end());
    pendingFramebufferAddresses.clear();
    pendingFramebufferOperations.clear();
}

void State::movePendingIntoLastPair(Workload& workload) {
    if (pendingFramebufferOperations.empty() && pendingFramebufferAddresses.empty()) return;
    if (workload.framebufferPairCount == 0) {
        workload.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz,
                                    rdp->colorImage.width, rdp->depthImage.address);
    }
    WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.framebufferPairCount - 1];
    movePendingInto(pair);
}

bool State::renderToRAMEnabled() const {
    if (renderToRAMOverride != 0xFF) return renderToRAMOverride == 1;
    return ext.emulatorConfig != nullptr && ext.emulatorConfig->renderToRAM;
}

void State::checkTiles(Workload& workload) {
    const bool developer = developerMode();
    for (uint32_t i = 0; i < workload.callTiles.size(); ++i) {
        DrawCallTile& tile = workload.callTiles[i];
        if (!tile.valid) continue;
        const TileDescriptor& d = tile.descriptor;
        if (developer) {
            if (clampsS(d) && d.lrs < d.uls) {
                addWarning(workload, WorkloadMessage::Tile,
                           tileMessage("Texture tile #%u: The tile uses horizontal clamp, but the left coordinate "
                                         "is a higher value than the right coordinate. Only one column of pixels "
                                         "can be used.",
                                         i),
                           i);
            }
            if (clampsT(d) && d.lrt < d.ult) {
                addWarning(workload, WorkloadMessage::Tile,
                           tileMessage("Texture tile #%u: The tile uses vertical clamp, but the top coordinate is "
                                         "a higher value than the bottom coordinate. Only one row of pixels can be "
                                         "used.",
                                         i),
                           i);
            }
        }
        if (!tile.fromTileCopy && !tile.exceedsTMEM) continue;

        const AxisSpan s = axisSpan(tile.minS, tile.maxS, d.shifts, d.uls, d.lrs, clampsS(d));
        const AxisSpan t = axisSpan(tile.minT, tile.maxT, d.shiftt, d.ult, d.lrt, clampsT(d));
        const uint16_t width = sampledExtent(s, d.masks);
        const uint16_t height = sampledExtent(t, d.maskt);
        if (tile.fromTileCopy) {
            if (tile.tileCopyWidth >= width && tile.tileCopyHeight >= height) {
                tile.exceedsTMEM = 0;
            } else {
                tile.fromTileCopy = 0;
            }
        }
        if (tile.exceedsTMEM && (tile.sampleWidth > 4096 || tile.sampleHeight > 4096)) {
            tile.sampleWidth = width;
            tile.sampleHeight = height;
            tile.exceedsTMEM = tileExceedsTMEM(tile) ? 1 : 0;
        }
        if (developer && tile.exceedsTMEM) {
            addWarning(workload, WorkloadMessage::Tile,
                       tileMessage("Texture tile #%u: The tile can sample more bytes than what TMEM can hold due "
                                     "to using a big mask or big clamp coordinates. Unable to provide a fast path "
                                     "for texture sampling.",
                                     i),
                       i);
        }
    }
}

uint32_t State::shaderFlags(const DrawCall& call, uint32_t projectionType, const Workload& workload) const {
    const bool perspectiveOrOrthographic =
        projectionType == Projection::Perspective || projectionType == Projection::Orthographic;
    const bool rectangle = projectionType == Projection::Rectangle;
    const uint32_t omH = call.omH();
    const bool textureLOD = (omH & kTextureLODBit) != 0;
    uint32_t flags = 0;
    if (rectangle) flags |= 1u << 0;
    if (perspectiveOrOrthographic) {
        if (call.noN) flags |= 1u << 1;
        if ((call.geometryMode & call.cullBothMask) != 0) flags |= 1u << 2;
        if ((call.geometryMode & call.smoothShadingMask) != 0) flags |= 1u << 3;
    } else {
        flags |= (1u << 1) | (1u << 3);
    }
    const uint32_t trueBilerp = call.extendedDrawFlags & 6;
    const bool threePoint = ext.userConfig == nullptr || ext.userConfig->threePointFiltering;
    if (!threePoint || trueBilerp == 4 || (trueBilerp == 2 && ((omH >> 12) & 3) == 2)) flags |= 1u << 4;
    flags |= (blenderApproximation(call.omL(), call.cycleType()).approximation & 3) << 5;

    if (call.tileCount > 0) {
        const RDPTile& first = workload.rdpTiles[call.tileIndex];
        bool dynamicTiles = false;
        bool fallback = false;
        for (uint32_t i = 0; i < call.tileCount; ++i) {
            const RDPTile& tile = workload.rdpTiles[call.tileIndex + i];
            if (tile.cms != first.cms || tile.cmt != first.cmt || tile.fmt != first.fmt || tile.siz != first.siz) {
                dynamicTiles = true;
            }
            if (workload.callTiles[call.tileIndex + i].exceedsTMEM) fallback = true;
        }
        dynamicTiles = dynamicTiles && textureLOD && call.tileCount > 1;
        if (dynamicTiles) flags |= 1u << 7;
        if (fallback) flags |= kShaderFlagTMEMFallback;
        if (!dynamicTiles) {
            const RDPTile& second =
                (call.tileCount == 1 || textureLOD) ? first : workload.rdpTiles[call.tileIndex + 1];
            flags |= (first.cms & 3) << 9;
            flags |= (first.cmt & 3) << 11;
            flags |= (second.cms & 3) << 13;
            flags |= (second.cmt & 3) << 15;
            flags |= (first.nativeSampler & 15) << 19;
            flags |= (second.nativeSampler & 15) << 23;
        }
    }
    const bool oneCycle = call.cycleType() == CycleType::OneCycle;
    if (ColorCombiner::usesTexture(call.combine, omH, 0, oneCycle)) flags |= 1u << 17;
    if (ColorCombiner::usesTexture(call.combine, omH, 1, oneCycle)) flags |= 1u << 18;

    using Upscale2D = UserConfiguration::Upscale2D;
    const Upscale2D upscale = ext.userConfig != nullptr ? ext.userConfig->upscale2D : Upscale2D::ScaledOnly;
    if (!rectangle || upscale == Upscale2D::All || (call.extendedDrawFlags & 1) != 0 ||
        (upscale == Upscale2D::ScaledOnly && !DrawCall::isUnscaledTexRect(call))) {
        flags |= 1u << 27;
    }
    const bool scaleLOD = ext.enhancementConfig != nullptr && ext.enhancementConfig->scaleLOD;
    if (textureLOD && (scaleLOD || (call.extendedDrawFlags & 8) != 0)) flags |= 1u << 28;
    if (ext.shaderLibrary != nullptr && ext.shaderLibrary->usesHDR) flags |= 1u << 29;
    flags |= (sampleCountIndex & 3) << 30;
    return flags;
}

void State::finalizeDrawCalls(Workload& workload) {
    const bool developer = developerMode();
    uint32_t faceIndices = 0;
    uint32_t rawFaceIndices = 0;
    for (uint32_t q = 0; q < workload.framebufferPairCount; ++q) {
        WorkloadFramebufferPair& pair = workload.framebufferPairs[q];
        for (uint32_t p = 0; p < pair.projectionCount; ++p) {
            Projection& projection = pair.projections[p];
            for (uint32_t d = 0; d < projection.drawCallCount; ++d) {
                DrawCall& call = projection.drawCalls[d];
                if (projection.isPerspectiveOrOrthographic()) {
                    call.faceIndicesStart = faceIndices;
                    faceIndices += call.triangleCount * 3;
                } else {
                    call.rawFaceIndicesStart = rawFaceIndices;
                    rawFaceIndices += call.triangleCount * 3;
                }
                call.shaderDescription = {call.ccL(), call.ccH(), call.omL(), call.omH(),
                                          shaderFlags(call, projection.type, workload)};
                for (uint32_t i = 0; i < call.tileCount; ++i) {
                    const DrawCallTile& tile = workload.callTiles[call.tileIndex + i];
                    if (tile.fromFramebuffer && !tile.fromTileCopy) pair.syncRequired = 1;
                }
                const BlenderApproximation blender = blenderApproximation(call.omL(), call.cycleType());
                if (developer && !blender.simpleEmulation && blender.approximation == 0) {
                    addWarning(workload, WorkloadMessage::DrawCall,
                               "Unable to provide a fast rendering path for blender with non-standard behavior. "
                               "The render mode might not be intentional.",
                               q, p, d);
                }
                call.interpolationEnabled = 1;
                call.unusedZero = 0.0f;
                workload.rdpParams.push_back(call.rdpParams);
                workload.renderParams.push_back(call.shaderDescription);
                if (call.cycleType() != CycleType::Fill) ext.rasterShaderCache->submit(call.shaderDescription);
            }
        }
    }
}

void State::uploadWorkload(Workload& workload, bool renderToRAM) {
    workload.gpuTiles.assign(workload.callTiles.size(), {});
    workload.updateUploadRanges();
    workload.uploadDrawData(ext.device, ext.drawDataUploader);
    workload.updateOutputBuffers(ext.device);
    ext.transformsUploader->submit(ext.device, workload.transformRequests());
    if (renderToRAM) rspProcessor->setup({&workload, workload.outputBuffers.data(), 1.0f, 0.0f});
    workload.markUploaded();
}

void State::replayAndCopy(Workload& workload) {
    uint64_t loadCounter = 0;
    uint64_t tileCounter = 0;
    for (uint32_t q = 0; q < workload.framebufferPairCount; ++q) {
        replayTextureLoads(workload, workload.framebufferPairs[q], loadCounter, tileCounter);
    }
    // Both uploaders' copies sit between one barrier command before and one
    // after: the software device drains its pipeline at every one.
    BufferUploader* const uploaders[] = {ext.drawDataUploader, ext.transformsUploader};
    rhi::RenderCommandList* list = ext.framebufferGraphicsWorker->commandList.get();
    list->begin();
    BufferUploader::recordCopiesBetweenBarriers(list, uploaders, copyBarriers);
    list->end();
    ext.drawDataUploader->wait();
    ext.transformsUploader->wait();
    ext.framebufferGraphicsWorker->execute();
    ext.framebufferGraphicsWorker->wait();
    ext.textureCache->waitForUploadQueue();
}

void State::replayTextureLoads(Workload& workload, WorkloadFramebufferPair& pair, uint64_t& loadCounter,
                               uint64_t& tileCounter) {
    for (uint32_t p = 0; p < pair.projectionCount; ++p) {
        const Projection& projection = pair.projections[p];
        for (uint32_t d = 0; d < projection.drawCallCount; ++d) {
            const DrawCall& call = projection.drawCalls[d];
            const uint64_t loadsEnd = std::min<uint64_t>(uint64_t(call.loadIndex) + call.loadCount,
                                                         workload.loadOperations.size());
            for (; loadCounter < loadsEnd; ++loadCounter) {
                const LoadOperation& load = workload.loadOperations[loadCounter];
                rdp->tiles[load.tileIndex & 7] = load.tile;
                rdp->loadOperationTable[load.tile.tmem % rdp->loadOperationTable.size()] = load;
                switch (load.type) {
                    case LoadOperation::Block:
                        rdp->loadBlockTMEM(load.tile, load.texture, false);
                        break;
                    case LoadOperation::TLUT:
                        rdp->loadTLUTTMEM(load.tile, load.texture, false);
                        break;
                    default:
                        rdp->loadTileTMEM(load.tile, load.texture, false);
                        break;
                }
            }
            // A draw without tiles records none: its tile index may be left
            // from a draw of an earlier frame, past tiles whose loads come later.
            if (call.tileCount == 0) continue;
            const uint64_t tilesEnd =
                std::min<uint64_t>(uint64_t(call.tileIndex) + call.tileCount, workload.callTiles.size());
            for (; tileCounter < tilesEnd; ++tileCounter) {
                recordTileTexture(workload, workload.callTiles[tileCounter], pair, call);
            }
        }
    }
}

void State::recordTileTexture(Workload& workload, DrawCallTile& tile, WorkloadFramebufferPair& pair,
                              const DrawCall& call) {
    if (!tile.valid) return;
    if (!tile.fromTileCopy) {
        if (tile.tmemHash != 0) {  // a forced hash
            textureUploadTracker.uploadHash(ext.textureCache, workload.debugId, tile.sampleWidth, tile.sampleHeight,
                                            tile.tmemHash);
        } else if (tile.exceedsTMEM) {
            tile.tmemHash = textureUploadTracker.uploadTMEMRange(*this, tile.descriptor, ext.textureCache,
                                                                 workload.debugId, 0, kTMEMBytes, tile.sampleWidth,
                                                                 tile.sampleHeight, tile.tlut);
        } else {
            tile.tmemHash = textureUploadTracker.uploadTMEMTile(*this, tile.descriptor, ext.textureCache,
                                                                workload.debugId, tile.sampleWidth,
                                                                tile.sampleHeight, tile.tlut);
        }
        return;
    }
    if (!tile.reinterpret) return;  // the copy is sampled as it is

    // The copy read as the tile's pixel size and format: a copy of its own,
    // made once a frame before the pair's draws.
    const TileDescriptor& d = tile.descriptor;
    TileReinterpretationKey key;
    key.copyId = tile.tmemHash;
    key.copySiz = tile.tileCopySiz;
    key.copyFmt = tile.tileCopyFmt;
    key.readSiz = d.siz;
    key.readFmt = d.fmt;
    key.ulScaleS = 1;
    key.ulScaleT = 1;
    key.texelMask[0] = key.texelMask[1] = UINT32_MAX;
    // A rectangle that steps a whole power of two (at least 2) of texels a
    // pixel over a copy of a larger pixel size samples one texel of each
    // step, the one its left edge starts on.
    const int32_t step = call.dsdx >> 10;
    if (d.siz < tile.tileCopySiz && (call.dsdx & 0x3FF) == 0 && step >= 2 && (step & (step - 1)) == 0 &&
        d.uls % 4 == 0) {
        key.texelShift[0] = uint32_t(d.uls / 4) % uint32_t(step);
        key.texelMask[0] = uint32_t(-step);
        if (ext.enhancementConfig != nullptr && ext.enhancementConfig->reinterpretationFixULS) {
            key.ulScaleS = (1u << (tile.tileCopySiz - d.siz)) < uint32_t(d.uls / 4) ? 1 : 0;
        }
    }
    // The palette: a 4-bit tile's own 16 entries, else all 256.
    if (tile.tlut != 0) {
        const bool fourBit = d.siz == 0;
        const uint16_t offset = uint16_t(kTMEMBytes / 2 + (fourBit ? uint32_t(d.palette) * 128 : 0));
        const uint16_t count = uint16_t(fourBit ? 256 : kTMEMBytes / 2);
        key.paletteHash = textureUploadTracker.uploadTMEMRange(*this, d, ext.textureCache, workload.debugId, offset,
                                                               count, fourBit ? 16 : 256, 1, tile.tlut);
        key.tlutType = (tile.tlut & kTLUTTypeIA16) != 0 ? 1 : 0;
    }

    const uint64_t keyHash = XXH3_64bits(&key, sizeof key);
    auto [known, added] = tileReinterpretations.try_emplace(keyHash, 0);
    if (added) {
        known->second = framebufferManager.obtainTileCopy(tile.tileCopyWidth, tile.tileCopyHeight);
        pair.startOperations.push_back(FramebufferOperation::makeReinterpretTile(
            key.copyId, key.copySiz, key.copyFmt, known->second, d.siz, d.fmt, key.ulScaleS != 0, key.ulScaleT != 0,
            key.texelShift[0], key.texelShift[1], key.texelMask[0], key.texelMask[1], key.paletteHash, key.tlutType));
    }
    tile.tmemHash = known->second;
}

void State::setFrameRate(Workload& workload) {
    workload.gameRate = refreshRateOverride != 0xFFFF ? refreshRateOverride : viHistory.estimatedGameRate();
    if (lastVI.visible()) {
        const std::array<uint32_t, 2> size = lastVI.framebufferSize();
        workload.viSize[0] = size[0];
        workload.viSize[1] = size[1];
    }
}

void State::assignLightsAndMaterials(Workload& workload) {
    drawCallLibrary.appendEnabledLights(workload.lights);
    for (uint32_t q = 0; q < workload.framebufferPairCount; ++q) {
        WorkloadFramebufferPair& pair = workload.framebufferPairs[q];
        for (uint32_t p = 0; p < pair.projectionCount; ++p) {
            Projection& projection = pair.projections[p];
            for (uint32_t d = 0; d < projection.drawCallCount; ++d) {
                DrawCall& call = projection.drawCalls[d];
                call.material = DrawCall::defaultMaterial(call);
                if (!drawCallLibrary.presets.empty()) {
                    const DrawCallKey key = DrawCallKey::fromDrawCall(call, workload.callTiles);
                    const DrawCallLibrary::MatchRange matches = drawCallLibrary.findMatches(key, materialPresets);
                    for (auto match = matches.first; match != matches.second; ++match) {
                        applyMaterialPreset(workload, call, drawCallLibrary.materials[match->second]);
                    }
                }
                workload.materials.push_back(call.material);
            }
        }
    }
}

void State::applyMaterialPreset(Workload& workload, DrawCall& call, const PresetMaterial& material) {
    material.attributes.applyEnabled(call.material);
    call.interpolationEnabled = material.interpolationEnabled ? 1 : 0;
    if (material.lightPresetName.empty()) return;
    const LightPreset* preset = drawCallLibrary.findLightPreset(material.lightPresetName);
    if (preset == nullptr) return;

    // The lights sit around the draw's last world transform, their offsets
    // scaled; the draw's primitive and environment colours tint them by the
    // material's factors (0 leaves a light as it is, 1 multiplies it fully).
    float origin[3] = {};
    if (call.maxWorldTransformIndex < workload.worldTransforms.size()) {
        const Matrix4& world = workload.worldTransforms[call.maxWorldTransformIndex];
        for (int c = 0; c < 3; ++c) origin[c] = world[12 + c];
    }
    const float* prim = call.rdpParams.primColor;
    const float* env = call.rdpParams.envColor;
    auto tint = [](float by, float factor) { return 1.0f + (by - 1.0f) * factor; };
    const float attenuation =
        tint(prim[3], material.lightPrimAlphaAttenuation) * tint(env[3], material.lightEnvAlphaAttenuation);
    for (const PresetLight& light : preset->lights) {
        if (!light.enabled) continue;
        FrameLight placed = light.light;
        for (int c = 0; c < 3; ++c) {
            placed.position[c] = origin[c] + light.light.position[c] * material.lightScale;
            placed.color[c] = light.light.color[c] * tint(prim[c], material.lightPrimColorTint) *
                              tint(env[c], material.lightEnvColorTint) * attenuation;
        }
        workload.lights.push_back(placed);
    }
}

void State::endFrame() {
    framebufferManager.resetTileCopies();
    tileReinterpretations.clear();
    framebufferManager.resetFrameState();
    disableExtendedGBI();
    resetPerFrameValues();
    rsp->resetExtended();
    rdp->resetAlignment();
    // The next workload holds none of this one's tiles: its first draw loads
    // the whole draw state, as the first draw after construction does.
    drawStateChanges = DrawStateChangeMask{};
}

void State::fullSync() {
    ThreadCostClock cost;
    const bool costTraced = qv::frame_cost_trace_enabled();
    if (costTraced) cost.start();
    flush();
    submitFramebufferPair(FlushReason::ProcessDisplayListsEnd);
    Workload& workload = currentWorkload();
    movePendingIntoLastPair(workload);
    workload.ditherNoiseStrength = ditherNoiseStrength;
    std::copy(std::begin(texcoordPeriod), std::end(texcoordPeriod), workload.texcoordPeriod);
    const bool renderToRAM = renderToRAMEnabled();
    checkTiles(workload);
    finalizeDrawCalls(workload);
    uploadWorkload(workload, renderToRAM);
    ext.rasterShaderCache->getUber()->waitForPipelines();
    if (renderToRAM) {
        renderFrameToRAM(workload);
    } else {
        replayAndCopy(workload);
    }

    evictedTextureHashes.clear();
    if (ext.textureCache->evictUnused(workloadIdCounter, evictedTextureHashes)) {
        textureUploadTracker.forgetHashes(evictedTextureHashes);
    }
    if (renderToRAM) finishRenderToRAM();

    setFrameRate(workload);
    if (displayListTimer.isRunning()) displayListTimer.end();
    displayListTimer.log();
    updateScreenTimer.log();
    updateScreenTimer.clear();
    lastWorkloadCursor = ext.workloadQueue->writeCursor;
    if (developerMode()) drawGameEditor();

    assignLightsAndMaterials(workload);

    fillWorkloadHeader(workload, 0);
    ext.workloadQueue->advanceWriteCursor();

    displayListTimer.clear();
    displayListTimer.start();

    presentEarly(workload);

    currentWorkload().begin(workloadIdCounter);
    workloadIdCounter += 1;
    endFrame();
    if (costTraced) qv::trace_frame_cost("state", "workload", workloadCounter, cost);
}

void State::fillWorkloadHeader(Workload& workload, uint32_t repeat) {
    workloadCounter += 1;
    workload.workloadId = workloadCounter;
    workload.presentId = presentCounter;
    workload.debuggerCamera = debuggerInspector.camera;
    workload.repeat = repeat;
}

void State::presentEarly(const Workload& workload) {
    if (ext.enhancementConfig == nullptr ||
        ext.enhancementConfig->presentationMode != EnhancementConfiguration::PresentEarly ||
        ext.presentQueue == nullptr || ext.presentQueue->showRDRAM.load() || workload.framebufferPairCount == 0) {
        return;
    }
    // Only the last pair writing an address counts: it holds the picture.
    std::unordered_set<uint32_t> seenAddresses;
    for (uint32_t q = workload.framebufferPairCount; q-- > 0;) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[q];
        if (!seenAddresses.insert(pair.colorAddress).second) continue;
        if (!pair.allowsEarlySubmit()) continue;
        for (const VIHistory::Entry& entry : viHistory.entries) {
            if (entry.vi.framebufferAddress() == pair.colorAddress && entry.framebufferWidth == pair.colorWidth &&
                entry.vi.framebufferSiz() == pair.colorSiz) {
                updateScreen(entry.vi, true);
                return;
            }
        }
    }
}

bool State::presentEarlyOnly() const {
    return ext.presentQueue != nullptr && !ext.presentQueue->showRDRAM.load() && ext.enhancementConfig != nullptr &&
           ext.enhancementConfig->presentationMode == EnhancementConfiguration::PresentEarly;
}

void State::repeatLastFrame() {
    ext.workloadQueue->waitForWorkloadId(workloadCounter);
    ext.presentQueue->waitForPresentId(presentCounter);
    ext.workloadQueue->waitForIdle();
    ext.presentQueue->waitForIdle();
    fillWorkloadHeader(ext.workloadQueue->workloads[ext.workloadQueue->previousCursor()], 1);
    Present& previous = ext.presentQueue->presents[ext.presentQueue->previousCursor()];
    presentCounter += 1;
    previous.presentId = presentCounter;
    previous.workloadId = workloadCounter;
    previous.repeat = true;
    setForcedFramebuffer(previous);
    ext.workloadQueue->repeatLastWorkload();
    ext.presentQueue->repeatLastPresent();
}

void State::setForcedFramebuffer(Present& present) const {
    present.forcedAddress = debuggerInspector.viewAddress;
    present.forcedValid = debuggerInspector.viewFramebufferIndex >= 0;
}

void State::updateScreen(const VI& vi, bool early) {
    if (debuggerInspector.paused && !early) {
        if (developerMode()) drawGameEditor();
        repeatLastFrame();
        return;
    }

    Present& present = ext.presentQueue->presents[ext.presentQueue->writeCursor];
    present.ramBytes.clear();
    present.framebufferOperations.clear();
    const std::array<uint32_t, 2> viSize = vi.framebufferSize();
    bool changed = false;
    if (!early) {
        changed = vi.differsFrom(lastVI);
        lastVI = vi;
        if (vi.visible()) {
            if (changed) {
                updateScreenVITimer.logAndRestart();
                viHistory.push(vi, viSize[0]);
                viHistory.pushFrameDuration(lastVIRepeatCount + 1);
                lastVIRepeatCount = 0;
            } else {
                lastVIRepeatCount += 1;
            }
        }
        if (presentEarlyOnly()) return;
    }

    updateScreenTimer.start();
    bool ramChanged = false;
    Framebuffer* shown = vi.visible() ? framebufferManager.find(vi.framebufferAddress()) : nullptr;
    if (shown != nullptr && shown->width == viSize[0] && shown->siz == vi.framebufferSiz()) {
        const uint64_t hash = FramebufferManager::ramHash(rdram, *shown);
        if (hash != shown->ramHash) {
            // The CPU drew into the shown framebuffer since the GPU wrote it.
            std::lock_guard ramLock(ext.presentQueue->ramOperationsMutex);
            Framebuffer* const uploads[] = {shown};
            std::vector<uint32_t> discards;
            {
                CommandWorkerExecution execution(ext.framebufferGraphicsWorker);
                framebufferManager.uploadRAM(ext.framebufferGraphicsWorker, uploads, ext.presentQueue->texturePools[1],
                                             rdram, false, present.framebufferOperations, discards,
                                             ext.shaderLibrary);
                framebufferManager.performOperations(ext.framebufferGraphicsWorker, ext.presentQueue->texturePools[1],
                                                     nullptr, ext.shaderLibrary, ext.textureCache,
                                                     present.framebufferOperations, renderTargetManager, {1.0f, 1.0f},
                                                     0, 0);
            }
            if (!present.framebufferOperations.empty() &&
                present.framebufferOperations.front().kind == FramebufferOperation::WriteChanges) {
                shown->ramHash = hash;
                ramChanged = true;
            } else {
                present.framebufferOperations.clear();
            }
        }
    }

    bool ramImageChanged = false;
    const uint32_t siz = vi.framebufferSiz();
    if (siz == 2 || siz == 3) {
        // Through the bounds-checked view: a picture reaching past guest RAM
        // reads zeros there.
        const uint64_t bytes = uint64_t(viSize[0]) * viSize[1] * (siz == 2 ? 2 : 4);
        present.ramBytes.resize(size_t(bytes));
        if (!present.ramBytes.empty()) memory().copyRaw(vi.framebufferAddress(), present.ramBytes);
        const uint64_t hash = XXH3_64bits(present.ramBytes.data(), present.ramBytes.size());
        ramImageChanged = hash != lastPresentedRAMHash;
        lastPresentedRAMHash = hash;
    }

    if (early || changed || ramChanged || ramImageChanged) {
        present.vi = vi;
        presentCounter += 1;
        present.presentId = presentCounter;
        present.workloadId = workloadCounter;
        present.repeat = false;
        setForcedFramebuffer(present);
        ext.presentQueue->advanceWriteCursor();
        if (ramImageChanged && !early && !changed && !ramChanged) {
            viHistory.pushFrameDuration(lastVIRepeatCount);
            lastVIRepeatCount = 0;
        }
    }
    updateScreenTimer.end();
}

void State::preWalk() {
    if (!ramSyncPending) return;
    ramSyncPending = false;
    if (framebufferManager.framebuffers.empty()) return;
    Workload& workload = currentWorkload();
    framebufferManager.storeRAMContents(workload.ramChangeStore, rdram, workload.currentFramebufferPairIndex());
    std::vector<Framebuffer*> changed;
    framebufferManager.findChangedInRAM(rdram, changed, true);
    std::vector<uint32_t> discards;
    if (!changed.empty()) {
        std::vector<FramebufferOperation> operations;
        {
            CommandWorkerExecution execution(ext.framebufferGraphicsWorker);
            framebufferManager.uploadRAM(ext.framebufferGraphicsWorker, changed, workload.texturePool, rdram, true,
                                         operations, discards, ext.shaderLibrary);
        }
        pendingFramebufferOperations.insert(pendingFramebufferOperations.end(), operations.begin(),
                                            operations.end());
        pendingFramebufferAddresses.insert(pendingFramebufferAddresses.end(), discards.begin(), discards.end());
    }
    framebufferManager.discard(discards);
}

}  // namespace Kiln
