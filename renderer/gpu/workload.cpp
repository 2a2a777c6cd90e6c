#include "renderer/gpu/workload.h"

#include <algorithm>
#include <cmath>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_device.h"

namespace Kiln {

FixedRect viewportClipRect(const RSPViewport& vp, const int16_t* clipRatios) {
    const int32_t x1 = static_cast<int32_t>(std::lround((vp.translate[0] - clipRatios[0] * vp.scale[0]) * 4.0f));
    const int32_t y1 = static_cast<int32_t>(std::lround((vp.translate[1] - clipRatios[1] * vp.scale[1]) * 4.0f));
    const int32_t x2 = static_cast<int32_t>(std::lround((vp.translate[0] - clipRatios[2] * vp.scale[0]) * 4.0f));
    const int32_t y2 = static_cast<int32_t>(std::lround((vp.translate[1] - clipRatios[3] * vp.scale[1]) * 4.0f));
    return FixedRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

namespace {

// Appends to a list whose first `count` entries are in use, reusing storage.
template <typename T>
T& appendReused(std::vector<T>& list, uint32_t& count) {
    if (count == list.size()) list.emplace_back();
    return list[count++];
}

struct ArrayView {
    const void* data = nullptr;
    uint64_t count = 0;
};

template <typename T>
ArrayView view(const std::vector<T>& list) {
    return {list.data(), list.size()};
}

ArrayView arrayView(const Workload& w, DrawDataArray array) {
    switch (array) {
        case Positions:
            return view(w.positions);
        case PositionVelocities:
            return view(w.positionVelocities);
        case Texcoords:
            return view(w.texcoords);
        case TexcoordVelocities:
            return view(w.texcoordVelocities);
        case Colors:
            return view(w.colors);
        case ViewProjIndices:
            return view(w.viewProjIndices);
        case WorldIndices:
            return view(w.worldIndices);
        case FogIndices:
            return view(w.fogIndices);
        case LightIndices:
            return view(w.lightIndices);
        case LightCounts:
            return view(w.lightCounts);
        case LookAtIndices:
            return view(w.lookAtIndices);
        case FaceIndices:
            return view(w.faceIndices);
        case VertexModifications:
            return view(w.vertexModifications);
        case RDPParamsArray:
            return view(w.rdpParams);
        case Materials:
            return view(w.materials);
        case RenderParamsArray:
            return view(w.renderParams);
        case ViewProjTransforms:
            return view(w.viewProjTransforms);
        case WorldTransforms:
            return view(w.worldTransforms);
        case RDPTiles:
            return view(w.rdpTiles);
        case GPUTiles:
            return view(w.gpuTiles);
        case CallTiles:
            return view(w.callTiles);
        case RSPViewports:
            return view(w.rspViewports);
        case RSPFogs:
            return view(w.rspFogs);
        case RSPLights:
            return view(w.rspLights);
        case RSPLookAts:
            return view(w.rspLookAts);
        case LoadOperations:
            return view(w.loadOperations);
        case RDPPosFloats:
            return view(w.rdpPosFloats);
        case RDPTcFloats:
            return view(w.rdpTcFloats);
        case RDPColFloats:
            return view(w.rdpColFloats);
        case DrawDataArrayCount:
            break;
    }
    return {};
}

}  // namespace

const char* flushReasonText(FlushReason reason) {
    switch (reason) {
        case FlushReason::SamplingFromColorImage:
            return "The next framebuffer pair samples from this color image.";
        case FlushReason::SamplingFromDepthImage:
            return "The next framebuffer pair samples from this depth image.";
        case FlushReason::ColorImageChanged:
            return "The color image was changed.";
        case FlushReason::DepthImageChanged:
            return "The depth image was changed.";
        case FlushReason::ProcessDisplayListsEnd:
            return "All display lists were processed.";
        case FlushReason::None:
            break;
    }
    return "No valid reason provided.";
}

void Projection::reset() {
    type = Unknown;
    transformsIndex = 0;
    drawCallCount = 0;
    lightSamples.clear();
    for (float& value : ambientSum) value = 0.0f;
    ambientSampleCount = 0;
    lightCount = 0;
    scissorRect.reset();
}

void Projection::addDrawCall(const DrawCall& call) {
    appendReused(drawCalls, drawCallCount) = call;
    if (!call.scissor.isNull()) scissorRect.merge(call.scissor);
}

void Projection::addLight(const FrameLight& light) {
    if (lightCount == lights.size()) lights.resize(lights.empty() ? 1 : lights.size() * 2);
    lights[lightCount++] = light;
}

void WorkloadFramebufferPair::reset() {
    colorAddress = 0;
    colorFmt = 0;
    colorSiz = 0;
    colorWidth = 0;
    colorChanged = 0;
    depthAddress = 0;
    depthChanged = 0;
    flags = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = 0;
    depthWrite = 0;
    syncRequired = 0;
    fillRectsOnly = 1;
    framebufferAddresses.clear();
    startOperations.clear();
    endOperations.clear();
    for (int32_t& count : ditherCounts) count = 0;
    scissorRect.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
    flushReason = 0;
}

bool WorkloadFramebufferPair::isEmpty() const {
    return drawCallCount == 0 && startOperations.empty() && endOperations.empty() && framebufferAddresses.empty();
}

bool WorkloadFramebufferPair::allowsEarlySubmit() const {
    if (drawCallCount != 1) return true;
    for (uint32_t p = 0; p < projectionCount; ++p) {
        const Projection& projection = projections[p];
        if (projection.drawCallCount == 0) continue;
        if (projection.type != Projection::Rectangle) return true;
        const DrawCall& call = projection.drawCalls[0];
        // One-cycle mode computes the first cycle, two-cycle mode both; copy
        // and fill modes do not blend.
        const uint32_t cycleType = call.cycleType();
        const uint32_t cycles = cycleType == 0 ? 1 : cycleType == 1 ? 2 : 0;
        for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
            const uint32_t omL = call.omL() >> (cycle == 0 ? 2 : 0);
            const uint32_t a = (omL >> 24) & 3;
            const uint32_t m = (omL >> 20) & 3;
            const uint32_t b = (omL >> 16) & 3;
            if (a == 3 && m == 2 && b == 1) return false;
        }
        return true;
    }
    return true;
}

uint32_t WorkloadFramebufferPair::addProjection(uint32_t type, uint32_t transformsIndex) {
    Projection& projection = appendReused(projections, projectionCount);
    projection.reset();
    projection.type = type;
    projection.transformsIndex = transformsIndex;
    return projectionCount - 1;
}

void WorkloadFramebufferPair::addDrawCall(const DrawCall& call) {
    Projection& projection = lastProjection();
    projection.addDrawCall(call);
    depthRead |= (call.omL() >> 4) & 1;
    depthWrite |= (call.omL() >> 5) & 1;
    fillRectsOnly = fillRectsOnly && projection.type == Projection::Rectangle && call.cycleType() == CycleType::Fill;
    drawCallCount += 1;
    ditherCounts[(call.omH() >> 6) & 3] += 1;
}

OutputBuffer::OutputBuffer() = default;
OutputBuffer::~OutputBuffer() = default;
OutputBuffer::OutputBuffer(OutputBuffer&&) noexcept = default;
OutputBuffer& OutputBuffer::operator=(OutputBuffer&&) noexcept = default;

Workload::Workload() { reset(); }

Workload::~Workload() = default;

void Workload::reset() {
    ditherNoiseStrength = 1.0f;
    debugId = 0;
    framebufferPairCount = 0;
    closedPairCount = 0;
    drawCallCount = 0;
    gameRate = 0;
    workloadId = 0;
    vertexTestIndexCount = 0;
    loadOperationsRemembered = 0;
    messages.clear();
    s2dCommands.clear();
    markers.clear();
    lights.clear();
    worldTransformsById.clear();
    worldTransformsWithIdZero.clear();
    worldTransformsIndexed = false;
    texturePool.resetUsage();
    ramChangeStore.clear();
    if (resetHook) resetHook(*this);
    framebufferPairs.resize(1);
    framebufferPairs[0].reset();
    resetDrawData();
    uploadRanges.fill({});
    resetFirstBufferCounts();
    resetSecondBufferCounts();
}

void Workload::begin(uint64_t id) {
    reset();
    debugId = id;
}

void Workload::resetDrawData() {
    positions.clear();
    positionVelocities.clear();
    texcoords.clear();
    texcoordVelocities.clear();
    colors.clear();
    viewProjIndices.clear();
    worldIndices.clear();
    fogIndices.clear();
    lightIndices.clear();
    lightCounts.clear();
    lookAtIndices.clear();
    faceIndices.clear();
    vertexModifications.clear();
    rdpParams.clear();
    materials.clear();
    renderParams.clear();
    viewProjTransforms.clear();
    worldTransforms.clear();
    rdpTiles.clear();
    gpuTiles.clear();
    callTiles.clear();
    rspViewports.clear();
    rspFogs.clear();
    rspLights.clear();
    rspLookAts.clear();
    loadOperations.clear();
    rdpPosFloats.clear();
    rdpTcFloats.clear();
    rdpColFloats.clear();
    viewEstimates.clear();
    projEstimates.clear();
    clipRatios.clear();
    viewportOrigins.clear();
    transformGroups.clear();
    for (auto& indices : transformGroupIndices) indices.clear();
    clipPositions.clear();
    screenPositions.clear();
    transformAddresses.clear();

    clipRatios.assign({1, 1, -1, -1});
    RSPViewport viewport;
    for (float& scale : viewport.scale) scale = 1.0f;
    rspViewports.push_back(viewport);
    viewEstimates.push_back(kIdentityMatrix);
    projEstimates.push_back(kIdentityMatrix);
    viewProjTransforms.push_back(kIdentityMatrix);
    worldTransforms.push_back(kIdentityMatrix);
    transformGroups.push_back(TransformGroup{});
    for (auto& indices : transformGroupIndices) indices.push_back(0);
    viewportOrigins.push_back(0);
}

uint64_t Workload::arraySize(DrawDataArray array) const { return arrayView(*this, array).count; }

void Workload::updateUploadRanges() {
    for (uint32_t i = 0; i < DrawDataArrayCount; ++i) uploadRanges[i].end = arraySize(static_cast<DrawDataArray>(i));
}

void Workload::markUploaded() {
    for (UploadRange& range : uploadRanges) range.start = range.end;
}

BufferUploadRequest Workload::uploadRequest(DrawDataArray array, uint32_t flags,
                                            std::vector<rhi::RenderFormat> formats) {
    static constexpr uint64_t kStrides[DrawDataArrayCount] = {4,  4,  4,  4,  1,  2,  2,  2, 2,  1,  2,  4, 4, 128, 108,
                                                              20, 64, 64, 64, 52, 72, 24, 8, 48, 24, 48, 4, 4, 4};
    const UploadRange& range = uploadRanges[array];
    return {arrayView(*this, array).data, range.start,        range.end, kStrides[array], flags,
            std::move(formats),           &drawBuffers[array]};
}

void Workload::uploadDrawData(rhi::RenderDevice* device, BufferUploader* uploader) {
    using rhi::RenderFormat;
    constexpr uint32_t kFormatted = 16, kFormattedStorage = 20, kStorage = 4, kVertex = 1;
    const uint32_t faceFlags = raytracing ? 70 : 6;
    std::vector<BufferUploadRequest> requests;
    requests.reserve(23);
    requests.push_back(uploadRequest(Positions, kFormatted, {RenderFormat::R32_FLOAT}));
    requests.push_back(uploadRequest(PositionVelocities, kFormatted, {RenderFormat::R32_FLOAT}));
    requests.push_back(uploadRequest(Texcoords, kFormatted, {RenderFormat::R32_FLOAT}));
    requests.push_back(uploadRequest(TexcoordVelocities, kFormatted, {RenderFormat::R32_FLOAT}));
    requests.push_back(uploadRequest(Colors, kFormattedStorage, {RenderFormat::R8_UINT, RenderFormat::R8_SINT}));
    requests.push_back(uploadRequest(ViewProjIndices, kFormattedStorage, {RenderFormat::R16_UINT}));
    requests.push_back(uploadRequest(WorldIndices, kFormattedStorage, {RenderFormat::R16_UINT}));
    requests.push_back(uploadRequest(FogIndices, kFormattedStorage, {RenderFormat::R16_UINT}));
    requests.push_back(uploadRequest(LightIndices, kFormattedStorage, {RenderFormat::R16_UINT}));
    requests.push_back(uploadRequest(LightCounts, kFormattedStorage, {RenderFormat::R8_UINT}));
    requests.push_back(uploadRequest(LookAtIndices, kFormattedStorage, {RenderFormat::R16_UINT}));
    requests.push_back(uploadRequest(FaceIndices, faceFlags, {}));
    requests.push_back(uploadRequest(VertexModifications, kFormatted, {RenderFormat::R32_UINT}));
    requests.push_back(uploadRequest(RDPParamsArray, kStorage, {}));
    requests.push_back(uploadRequest(RenderParamsArray, kStorage, {}));
    requests.push_back(uploadRequest(RDPTiles, kStorage, {}));
    requests.push_back(uploadRequest(RSPViewports, kStorage, {}));
    requests.push_back(uploadRequest(RSPFogs, kStorage, {}));
    requests.push_back(uploadRequest(RSPLights, kStorage, {}));
    requests.push_back(uploadRequest(RSPLookAts, kStorage, {}));
    requests.push_back(uploadRequest(RDPPosFloats, kVertex, {}));
    requests.push_back(uploadRequest(RDPTcFloats, kVertex, {}));
    requests.push_back(uploadRequest(RDPColFloats, kVertex, {}));
    uploader->submit(device, requests);
}

std::vector<BufferUploadRequest> Workload::transformRequests() {
    return {uploadRequest(ViewProjTransforms, 4, {}), uploadRequest(WorldTransforms, 4, {})};
}

void Workload::updateOutputBuffers(rhi::RenderDevice* device) {
    const uint64_t n = worldIndices.size();
    const uint64_t needed[kOutputBufferCount] = {
        n * 16, n * 8, n * 16, n * 16, n * 16, n * 16, vertexTestIndexCount * 4};
    const uint32_t extraFlags[kOutputBufferCount] = {1, 1, 1, raytracing ? 64u : 0u, 0, 0, 6};
    for (uint32_t i = 0; i < kOutputBufferCount; ++i) {
        OutputBuffer& output = outputBuffers[i];
        if (output.capacity >= needed[i]) continue;
        output.capacity = (needed[i] * 3 / 2 + 255) / 256 * 256;
        output.buffer.reset();
        output.buffer = device->createBuffer({output.capacity, rhi::RenderHeapType::DEFAULT, extraFlags[i] | 516});
        output.size = 0;
    }
}

void Workload::resetFirstBufferCounts() {
    for (uint32_t i = 0; i < 3; ++i) outputBuffers[i].size = 0;
}

void Workload::resetSecondBufferCounts() {
    for (uint32_t i = 3; i < 6; ++i) outputBuffers[i].size = 0;
}

bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                                  uint32_t depthAddress) {
    bool appended = true;
    WorkloadFramebufferPair* pair;
    if (framebufferPairCount > 0 && framebufferPairs[framebufferPairCount - 1].isEmpty()) {
        pair = &framebufferPairs[framebufferPairCount - 1];
        appended = false;
        // A closed pair taken again is open again, so that closing it later
        // still does its framebuffer bookkeeping.
        if (closedPairCount == framebufferPairCount) closedPairCount -= 1;
    } else {
        pair = &appendReused(framebufferPairs, framebufferPairCount);
    }
    pair->reset();
    pair->colorAddress = colorAddress;
    pair->colorFmt = colorFmt;
    pair->colorSiz = colorSiz;
    pair->colorWidth = colorWidth;
    pair->depthAddress = depthAddress;
    return appended;
}

}  // namespace Kiln
