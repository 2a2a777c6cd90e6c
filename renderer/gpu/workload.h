// One game frame's record: its framebuffer pairs, each an ordered list of
// projections holding ordered draw calls, and the per-frame draw-data arrays
// with their upload ranges and GPU buffers. The State fills the workload at
// the workload queue's write cursor; the workload thread renders it. Records
// are reused from frame to frame: lists keep their storage, counts go to 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "renderer/base/fixed_rect.h"
#include "renderer/base/matrix4.h"
#include "renderer/frame/draw_call.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/debugger_camera.h"
#include "renderer/gpu/framebuffer_operations.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/shaders/gpu_layouts.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

enum class FlushReason : uint32_t {
    None = 0,
    SamplingFromColorImage = 1,
    SamplingFromDepthImage = 2,
    ColorImageChanged = 3,
    DepthImageChanged = 4,
    ProcessDisplayListsEnd = 5,
};
// The inspector's text for a reason.
const char* flushReasonText(FlushReason reason);

// A viewport's rectangle within its clip ratios (-x, -y, +x, +y), in quarter pixels.
FixedRect viewportClipRect(const RSPViewport& viewport, const int16_t* clipRatios);

struct LightSample {
    float direction[4] = {};
    float color[4] = {};  // weighted by `weight`
    float weight = 0.0f;
    uint32_t padding[3] = {};
};
static_assert(sizeof(LightSample) == 48);

// A light of the frame's light list (80 bytes).
struct FrameLight {
    float position[4] = {};
    float color[4] = {};
    float attenuation[4] = {};
    float direction[4] = {};
    uint32_t flags[4] = {};
};
static_assert(sizeof(FrameLight) == 80);

struct Projection {
    enum Type : uint32_t { Unknown = 0, Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

    uint32_t type = Unknown;
    uint32_t transformsIndex = 0;
    std::vector<DrawCall> drawCalls;
    uint32_t drawCallCount = 0;
    std::vector<LightSample> lightSamples;
    float ambientSum[4] = {};
    uint32_t ambientSampleCount = 0;
    std::vector<FrameLight> lights;
    uint32_t lightCount = 0;
    FixedRect scissorRect;

    void reset();
    // Appends the draw, merging its scissor (when not null) into `scissorRect`.
    void addDrawCall(const DrawCall& call);
    void addLight(const FrameLight& light);
    bool isPerspectiveOrOrthographic() const { return type == Perspective || type == Orthographic; }
};

struct WorkloadFramebufferPair {
    uint32_t colorAddress = 0;
    uint8_t colorFmt = 0;
    uint8_t colorSiz = 0;
    uint16_t colorWidth = 0;
    uint8_t colorChanged = 0;
    uint32_t depthAddress = 0;
    uint8_t depthChanged = 0;
    uint8_t flags = 0;  // bit 0: a depth clear for the next pair
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    std::vector<Projection> projections;
    uint32_t projectionCount = 0;
    int32_t drawCallCount = 0;
    uint8_t depthRead = 0;
    uint8_t depthWrite = 0;
    uint8_t syncRequired = 0;
    uint8_t fillRectsOnly = 1;
    std::vector<uint32_t> framebufferAddresses;
    std::vector<FramebufferOperation> startOperations;  // run before the draws
    std::vector<FramebufferOperation> endOperations;    // run after them
    int32_t ditherCounts[4] = {};
    FixedRect scissorRect;
    FixedRect drawColorRect;
    FixedRect drawDepthRect;
    uint32_t flushReason = 0;

    void reset();
    bool isEmpty() const;
    // False only for a pair whose one draw is a rectangle blended with A zero,
    // M the blend colour and B the memory alpha in a cycle the blender
    // computes: such a pair does not finish a picture worth showing early.
    bool allowsEarlySubmit() const;
    uint32_t addProjection(uint32_t type, uint32_t transformsIndex);
    bool lastProjectionIs(uint32_t transformsIndex, uint32_t type) const {
        if (projectionCount == 0) return false;
        const Projection& last = projections[projectionCount - 1];
        return last.transformsIndex == transformsIndex && last.type == type;
    }
    Projection& lastProjection() { return projections[projectionCount - 1]; }
    void addDrawCall(const DrawCall& call);
};

struct WorkloadMessage {
    enum Kind : uint32_t { LoadOperation = 0, Tile = 1, DrawCall = 2 };
    uint32_t kind = 0;
    std::string text;
    uint32_t values[3] = {};
};

// A run of draws one S2D object command made, with its texture.
struct S2DCommand {
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t drawCallIndex = 0;  // the first
    uint32_t drawCallCount = 0;
    uint64_t textureHash = 0;
};

struct WorkloadMarker {
    int32_t framebufferPairIndex = 0;
    int32_t projectionIndex = 0;
    int32_t drawCallIndex = 0;
    uint32_t drawCount = 0;
    const void* marker = nullptr;
};

// A GPU buffer the vertex pass writes.
struct OutputBuffer {
    OutputBuffer();
    ~OutputBuffer();
    OutputBuffer(OutputBuffer&&) noexcept;
    OutputBuffer& operator=(OutputBuffer&&) noexcept;

    std::unique_ptr<rhi::RenderBuffer> buffer;
    uint64_t capacity = 0;
    uint64_t size = 0;
};

// The upload-range slots of the draw-data arrays, in table order.
enum DrawDataArray : uint32_t {
    Positions,
    PositionVelocities,
    Texcoords,
    TexcoordVelocities,
    Colors,
    ViewProjIndices,
    WorldIndices,
    FogIndices,
    LightIndices,
    LightCounts,
    LookAtIndices,
    FaceIndices,
    VertexModifications,
    RDPParamsArray,
    Materials,
    RenderParamsArray,
    ViewProjTransforms,
    WorldTransforms,
    RDPTiles,
    GPUTiles,
    CallTiles,
    RSPViewports,
    RSPFogs,
    RSPLights,
    RSPLookAts,
    LoadOperations,
    RDPPosFloats,
    RDPTcFloats,
    RDPColFloats,
    DrawDataArrayCount,
};
static_assert(DrawDataArrayCount == 29);

// The five per-transform lists of `transformGroupIndices`: the group of each
// view-projection transform, and for each world transform its group, its
// modelview's segmented and physical address and its first vertex.
enum TransformGroupList : uint32_t {
    ProjectionGroups,
    WorldGroups,
    WorldSegmentedAddresses,
    WorldPhysicalAddresses,
    WorldFirstVertices,
};

struct UploadRange {
    uint64_t start = 0;
    uint64_t end = 0;
};

struct Workload {
    static constexpr uint32_t kDrawBufferCount = 30;
    static constexpr uint32_t kOutputBufferCount = 7;

    Workload();
    ~Workload();
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    void reset();
    void begin(uint64_t id);
    void resetDrawData();
    void updateUploadRanges();
    void markUploaded();
    // Builds the uploads of every GPU-read draw-data array and submits them.
    void uploadDrawData(rhi::RenderDevice* device, BufferUploader* uploader);
    // The two transform arrays, for the transforms uploader.
    std::vector<BufferUploadRequest> transformRequests();
    void updateOutputBuffers(rhi::RenderDevice* device);
    void resetFirstBufferCounts();
    void resetSecondBufferCounts();

    // Reuses the last pair when it is empty; true when one was appended.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                            uint32_t depthAddress);
    uint32_t currentFramebufferPairIndex() const { return framebufferPairCount == 0 ? 0 : framebufferPairCount - 1; }
    // Element count of an array (bytes for the 1-byte arrays).
    uint64_t arraySize(DrawDataArray array) const;
    // The request for one array's upload through its draw buffer.
    BufferUploadRequest uploadRequest(DrawDataArray array, uint32_t flags, std::vector<rhi::RenderFormat> formats);

    uint64_t debugId = 0;
    std::vector<WorkloadFramebufferPair> framebufferPairs;
    uint32_t framebufferPairCount = 0;
    uint32_t closedPairCount = 0;
    uint32_t drawCallCount = 0;  // the running draw-call number
    std::vector<WorkloadMessage> messages;
    std::vector<S2DCommand> s2dCommands;
    std::vector<WorkloadMarker> markers;
    std::vector<FrameLight> lights;
    uint32_t gameRate = 0;
    uint32_t viSize[2] = {};
    uint64_t vertexTestIndexCount = 0;
    float ditherNoiseStrength = 1.0f;
    float texcoordPeriod[4] = {8092.0f, 8092.0f, 0.0f, 0.0f};
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    uint32_t repeat = 0;
    float repeatWeight = 1.0f;  // the current frame's weight when a repeat is shown
    // The debugger's limits as the State copies them: the last pair and the
    // last draw call drawn; negative draws everything.
    int32_t debuggerPairLimit = -1;
    int32_t debuggerCallLimit = -1;
    uint64_t loadOperationsRemembered = 0;  // load operations counted into draws so far
    bool raytracing = false;

    // The draw-data arrays.
    std::vector<float> positions;
    std::vector<float> positionVelocities;
    std::vector<float> texcoords;
    std::vector<float> texcoordVelocities;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> viewProjIndices;
    std::vector<uint16_t> worldIndices;
    std::vector<uint16_t> fogIndices;
    std::vector<uint16_t> lightIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint16_t> lookAtIndices;
    std::vector<uint32_t> faceIndices;
    std::vector<uint32_t> vertexModifications;
    std::vector<RDPParams> rdpParams;
    std::vector<DrawMaterial> materials;
    std::vector<RenderParams> renderParams;
    std::vector<Matrix4> viewProjTransforms;
    std::vector<Matrix4> worldTransforms;
    std::vector<RDPTile> rdpTiles;
    std::vector<std::array<uint32_t, 13>> gpuTiles;  // 52-byte tiles the workload thread fills
    std::vector<DrawCallTile> callTiles;
    std::vector<RSPViewport> rspViewports;
    std::vector<RSPFog> rspFogs;
    std::vector<RSPLight> rspLights;
    std::vector<RSPLookAt> rspLookAts;
    std::vector<LoadOperation> loadOperations;
    std::vector<float> rdpPosFloats;
    std::vector<float> rdpTcFloats;
    std::vector<float> rdpColFloats;

    // Further arrays, not uploaded through ranges.
    std::vector<Matrix4> viewEstimates;
    std::vector<Matrix4> projEstimates;
    std::vector<int16_t> clipRatios;
    std::vector<uint16_t> viewportOrigins;
    std::vector<TransformGroup> transformGroups;
    std::array<std::vector<uint32_t>, 5> transformGroupIndices;
    // The vertices' clip-space and screen positions (four floats each), which
    // triangles read for culling, bounds and depth branches.
    std::vector<float> clipPositions;
    std::vector<float> screenPositions;
    // Projection and modelview physical addresses, each to its position in the
    // projection-group or world-transform list (the extended group edit).
    std::multimap<uint32_t, uint32_t> transformAddresses;

    std::array<UploadRange, DrawDataArrayCount> uploadRanges{};
    std::array<DrawBuffer, kDrawBufferCount> drawBuffers;
    std::array<OutputBuffer, kOutputBufferCount> outputBuffers;

    // Frame matching: the world transforms of each group id other than 0 and
    // 0xFFFFFFFF with `ordering` 0 (equal ids in transform order), and those of
    // id 0; kept until the slot is reused, for the next game frame to match.
    std::multimap<uint32_t, uint32_t> worldTransformsById;
    std::vector<uint32_t> worldTransformsWithIdZero;
    bool worldTransformsIndexed = false;
    // The debugger's free camera as the frame was recorded with it.
    DebuggerCamera debuggerCamera;
    // Frame interpolation's outputs, rewritten every display frame; [0] at the
    // current weight, [1] at the previous weight.
    std::array<std::vector<Matrix4>, 2> interpolatedViews;
    std::array<std::vector<Matrix4>, 2> interpolatedProjections;
    std::array<std::vector<Matrix4>, 2> interpolatedViewProjections;
    std::vector<Matrix4> worldMats;
    std::vector<Matrix4> prevWorldMats;
    std::vector<Matrix4> invTWorldMats;  // inverse transpose of `worldMats`
    std::vector<RDPTile> interpolatedTiles;
    std::vector<RSPLookAt> interpolatedLookAts;
    // The GPU buffers of the two world arrays that have no draw-data slot.
    DrawBuffer prevWorldMatsBuffer;
    DrawBuffer invTWorldMatsBuffer;

    // Scratch of the framebuffer operations the State records for this
    // workload: the textures they upload, and the guest RAM snapshots of its
    // framebuffers that the workload thread draws into their targets.
    TextureTempPool texturePool;
    RAMChangeStore ramChangeStore;

    // What the frame-matching and framebuffer parts add to the reset: their
    // temporary pool, RAM-change store and id trees.
    std::function<void(Workload&)> resetHook;
};

}  // namespace Kiln
