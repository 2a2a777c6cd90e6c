// Turns the draw calls of a workload's framebuffer pairs into GPU commands:
// per pair a record (its constant buffer, descriptor sets and viewport) and
// per draw call a draw record (type, pipeline, scissor, screen transform),
// recorded later with state changes only where needed.
//
// The placement rules live here as free functions: the scissor rule (integer
// target pixels of a 10.2 rectangle) and the viewport rule (its float
// rectangle), both of which stretch or anchor the game's 4:3 image on a wider
// target around the centre or around an origin.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/base/fixed_rect.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/render_types.h"
#include "renderer/shaders/gpu_layouts.h"
#include "renderer/shaders/shader_layouts.h"
#include "renderer/textures/texture_cache.h"

namespace rhi {
class RenderBuffer;
class RenderCommandList;
class RenderDevice;
class RenderPipeline;
class RenderPipelineLayout;
class RenderTexture;
class RenderTextureView;
struct RenderTextureBarrier;
}  // namespace rhi

namespace Kiln {

class CommandWorker;
class FramebufferManager;
class RSPProcessor;
class RSPWorldProcessor;
class RasterShaderCache;
class RasterShaderUber;
class RenderTarget;
class ShaderLibrary;
class TextureCache;
struct DrawCallTile;
struct FramebufferObject;
struct OutputBuffer;
struct Texture;
struct Workload;
struct WorkloadFramebufferPair;

// The arguments the scissor and viewport rules share.
struct FramebufferPlacement {
    int32_t framebufferWidth = 0;  // a, in the console's pixels
    float factor = 1.0f;           // f: 1 stretches, 1 / u anchors
    float extendedAspect = 0.0f;   // e: how far an origin moves its anchor outwards
    float misalignment = 0.0f;     // m
    uint16_t leftOrigin = 0x800;   // 0x800: none
    uint16_t rightOrigin = 0x800;
    float scaleX = 1.0f;  // the resolution scale
    float scaleY = 1.0f;
};

// The scissor rule: the target-pixel rectangle of a 10.2 rectangle; a null
// rectangle gives (0, 0, 0, 0).
rhi::RenderRect framebufferScissorRect(const FixedRect& rect, const FramebufferPlacement& placement);
// The viewport rule: the same placement without the rounding to whole pixels
// of the anchors, depth 0 to 1.
rhi::RenderViewport framebufferViewportRect(const FixedRect& rect, const FramebufferPlacement& placement);
// u: the target aspect over the native one when the pair's scissor has the
// native aspect (within 10 %), else 1.
float framebufferAspectCorrection(const FixedRect& pairScissor, float nativeAspect, float targetAspect);
// Whether a rectangle covers the pair's scissor horizontally.
bool spansHorizontally(const FixedRect& rect, const FixedRect& pairScissor);

struct FramebufferDrawRecord {
    enum Type : uint32_t {
        VertexTestEnd = 0,
        ProjectedTriangles = 2,
        RawTriangles = 3,
        Rectangle = 4,
        FillRectangle = 5,
        VertexTestZ = 6,
    };
    enum Flags : uint8_t {
        InsideVertexTest = 1u << 0,
        PostBlendNoise = 1u << 1,
        NegativeNoise = 1u << 2,
    };
    struct Clear {
        int32_t rect[4];  // left, top, right, bottom in target pixels
        float value[4];   // the colour, or the depth in [0]
    };

    uint32_t type = VertexTestEnd;
    ShaderDescription shaderDescription;  // draws
    Clear clear{};                        // fill rectangles
    RSPVertexTestZCB vertexTest;          // vertex depth tests
    const rhi::RenderPipeline* pipeline = nullptr;
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {0.0f, 0.0f};
    rhi::RenderRect scissor;
    uint32_t indexStart = 0;
    uint32_t triangleCount = 0;
    uint8_t flags = 0;
    // The depth state the draw needs: -1 keeps the current one, 0 writes depth
    // (set B), 1 reads it (set A, a decal).
    int8_t depthState = -1;
    // A draw that decodes its texels from raw TMEM: the call tile whose TMEM
    // it reads, and the TMEM set bound for it (-1: the zeroed fallback TMEM).
    int32_t tmemTile = -1;
    int32_t tmemSetIndex = -1;
};

// What addFramebufferPair takes for one pair of a workload.
struct FramebufferPairParams {
    CommandWorker* worker = nullptr;  // none: the records only, no GPU state
    FramebufferObject* framebufferObject = nullptr;
    const Workload* workload = nullptr;
    uint32_t pairIndex = 0;
    uint32_t framebufferWidth = 0;  // the console's pixels
    uint32_t framebufferHeight = 0;
    uint32_t targetWidth = 0;  // the pair's target, in target pixels
    uint32_t targetHeight = 0;
    float resolutionScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float nativeAspect = 4.0f / 3.0f;
    float targetAspect = 4.0f / 3.0f;
    float extendedAspectPercentage = 0.0f;
    float horizontalMisalignment = 0.0f;
    uint64_t debugId = 0;
    float timeStep = 0.0f;
    bool hasColorTarget = true;
    bool ubershadersOnly = false;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
    uint32_t drawCount = UINT32_MAX;  // the number of draws to take
    // The specialised pipelines (none: the uber ones only) and the uber shader.
    RasterShaderCache* shaderCache = nullptr;
    const RasterShaderUber* uber = nullptr;
};

// One per pair added in the frame, reused across frames.
struct FramebufferPair {
    FramebufferPair();
    ~FramebufferPair();
    FramebufferPair(FramebufferPair&&) noexcept;
    FramebufferPair& operator=(FramebufferPair&&) noexcept;

    FramebufferParams params;
    std::vector<uint32_t> records;  // draw-record indices, in order
    // The render targets whose readable textures the pair's draws sample,
    // each once; recording the pair first moves those textures to the
    // shader-read layout. Adding the pair lists its own colour target when
    // that has a resolved copy (both framebuffer sets bind it); whoever knows
    // of other targets the pair reads adds them after addFramebufferPair.
    std::vector<RenderTarget*> sampledTargets;
    void addSampledTarget(RenderTarget* target);
    rhi::RenderViewport viewport;
    bool hasColorTarget = true;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;

    // GPU state, made on the first use of the pair: its 256-byte constant
    // buffer and two framebuffer sets, the read set with the depth target as
    // the background depth (for decals, depth state 1) and the write set with
    // the dummy depth (depth state 0).
    std::unique_ptr<rhi::RenderBuffer> paramsBuffer;
    std::unique_ptr<FramebufferDescriptorSet> depthReadSet;
    std::unique_ptr<FramebufferDescriptorSet> depthWriteSet;
    FramebufferObject* framebufferObject = nullptr;
    const rhi::RenderPipelineLayout* layout = nullptr;
    const rhi::RenderPipeline* ditherNoiseAddPipeline = nullptr;
    const rhi::RenderPipeline* ditherNoiseSubPipeline = nullptr;
    const rhi::RenderPipeline* ditherNoiseSubNegativePipeline = nullptr;
    // Positions, texture coordinates and colours: the vertex pass's outputs
    // for projected draws, the rectangle and raw-triangle floats otherwise.
    rhi::RenderBuffer* projectedVertexBuffers[3] = {};
    rhi::RenderBuffer* rawVertexBuffers[3] = {};
    rhi::RenderBuffer* faceIndexBuffer = nullptr;
    rhi::RenderBuffer* testedFaceIndexBuffer = nullptr;  // written by the vertex depth test
};

// The uber pipeline index of a draw: cvgAdd when the other mode L's coverage
// destination (bits 8-9) is 1 or 3; unless the cycle type is copy, depth
// update (bit 5) and depth compare (bit 4, not with Z mode 3).
uint32_t uberPipelineIndex(const ShaderDescription& description);

class FramebufferRenderer {
public:
    explicit FramebufferRenderer(const ShaderLibrary* shaderLibrary = nullptr);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    // Starts a frame: copies the cache's snapshot (none without a cache) and
    // clears the pending tile-copy descriptor writes and barriers.
    void beginFrame(TextureCache* cache);
    // Starts the frame's records (beginRecords) and creates the 4 x 4 dummy
    // colour and depth targets when missing; a new dummy needs its first
    // barrier again.
    void updateDummyTargets(CommandWorker* worker, uint32_t viewUbershaders, float ditherNoiseStrength,
                            const rhi::RenderMultisampling& multisampling);
    void destroyDummyTargets();
    // Starts the frame's records: clears them, the pairs and the running
    // vertex-test index, and stores the two frame constants.
    void beginRecords(uint32_t viewUbershaders, float ditherNoiseStrength);
    // Fills the GPU tile of every valid tile: tile copies take a texture index
    // of their own (a free one first), the rest the cache's answer. A texture
    // index the fixed texture array cannot hold samples the fallback texture,
    // with one warning line per frame. A tile larger than TMEM holds keeps
    // its texture's raw TMEM for the draws that decode from it; firstTile is
    // the workload's index of tiles[0].
    void resolveTileTextures(const DrawCallTile* tiles, uint32_t count, GPUTile* gpuTiles,
                             const FramebufferManager* framebufferManager, TextureCache* cache, uint64_t frame,
                             uint32_t firstTile = 0);
    // The texture set's capacity for count + 1 textures: half as much again,
    // at most the array size.
    static uint32_t textureSetCapacity(uint32_t count, uint32_t arraySize);
    // The last slot of the texture array: the fallback texture, never a cache's.
    uint32_t fallbackTextureIndex() const { return textureArraySize - 1; }
    // Builds the pair record and one draw record per draw call of the pair.
    void addFramebufferPair(const FramebufferPairParams& params);
    void advanceFrame() { ++frameParams.frameCount; }

    // Queues the render indices and the frame constants to the own uploader,
    // updates the texture descriptors and binds the vertex depth test's
    // buffers (the screen positions, the face indices and their tested copy).
    void uploadBuffers(CommandWorker* worker, DrawBuffer* drawBuffers, OutputBuffer* outputBuffers);
    // Makes the texture set again when it cannot hold one texture more than
    // the count (then every descriptor is bound again), binds the global
    // set's buffers, rebinds the textures whose version changed, binds the
    // fallback at every free index and every index past the cache's textures
    // (what they showed may be destroyed by now) and writes the queued
    // tile-copy descriptors, then gives every draw that decodes from TMEM
    // the set of its texture's TMEM.
    void updateTextureDescriptors(CommandWorker* worker, DrawBuffer* drawBuffers);
    // One TMEM set per distinct texture the frame's TMEM-decoding draws read.
    void bindDrawTMEM(rhi::RenderDevice* device);
    // Records the dummies' first barriers, the copies of every uploader of
    // the wait list and of the own one, the vertex passes and the barriers of
    // the tile-copy textures.
    void endFrame(CommandWorker* worker, const std::vector<BufferUploader*>& waitList, RSPProcessor* rspProcessor,
                  RSPWorldProcessor* worldProcessor, OutputBuffer* outputBuffers);
    // Records one pair's draws, clears and vertex depth tests.
    void recordFramebufferPair(CommandWorker* worker, uint32_t pairIndex);
    // Until the own uploader and every uploader of the last wait list are done.
    void waitForUploads();

    std::vector<RenderIndices> renderIndices;
    std::vector<FramebufferDrawRecord> drawRecords;
    std::vector<FramebufferPair> pairs;
    uint32_t pairCount = 0;
    uint32_t vertexTestIndex = 0;  // the running index into the vertex-test output indices
    FrameParams frameParams;

    // Texture descriptors.
    struct PendingTextureWrite {
        rhi::RenderTexture* texture = nullptr;
        uint32_t index = 0;
    };
    TextureCacheSnapshot cacheSnapshot;
    uint32_t textureCount = 0;
    uint32_t textureArraySize = TextureArrayDescriptorSet::kMaxTextures;
    std::vector<PendingTextureWrite> pendingTextureWrites;  // with a shader-read barrier each
    bool textureCapWarned = false;

    const ShaderLibrary* shaderLibrary = nullptr;
    std::unique_ptr<rhi::RenderTexture> dummyColorTarget;
    std::unique_ptr<rhi::RenderTextureView> dummyColorTargetView;
    std::unique_ptr<rhi::RenderTexture> dummyDepthTarget;
    std::unique_ptr<rhi::RenderTextureView> dummyDepthTargetView;
    bool dummyColorBarrierRecorded = false;
    bool dummyDepthBarrierRecorded = false;

    // GPU state.
    std::unique_ptr<BufferUploader> uploader;
    DrawBuffer renderIndicesBuffer;
    DrawBuffer frameParamsBuffer;
    std::vector<BufferUploader*> waitList;
    std::vector<BufferUploader*> frameUploaders;          // endFrame's, kept across frames
    std::vector<rhi::RenderBufferBarrier> copyBarriers;  // endFrame's, kept across frames
    // Scratch kept across frames: one barrier command's textures, and the
    // own uploader's requests.
    std::vector<rhi::RenderTextureBarrier> textureBarriers;
    std::vector<BufferUploadRequest> uploadRequests;
    std::unique_ptr<RasterGlobalDescriptorSet> globalSet;
    std::unique_ptr<TextureArrayDescriptorSet> textureSet;
    std::unique_ptr<TextureArrayDescriptorSet> tmemSet;  // the fallback TMEM
    // Per call tile of the frame, the texture whose raw TMEM a tile larger
    // than TMEM decodes from (null for every other tile), and the sets that
    // bind those textures' TMEM, reused across frames.
    std::vector<const Texture*> tileTMEM;
    std::vector<std::unique_ptr<TextureArrayDescriptorSet>> drawTMEMSets;
    std::vector<const Texture*> drawTMEMTextures;  // the texture of each set this frame
    std::unique_ptr<RSPVertexTestZDescriptorSet> vertexTestSet;
    // The texture of slots without a texture of their own, and the TMEM the
    // raster shaders read for TMEM-sampled tiles; both zeros, filled once.
    std::unique_ptr<rhi::RenderTexture> fallbackTexture;
    std::unique_ptr<rhi::RenderTexture> fallbackTMEM;
    std::unique_ptr<rhi::RenderTextureView> fallbackTMEMView;  // 1-D, as the raster shaders read TMEM
    std::unique_ptr<rhi::RenderBuffer> fallbackUpload;
    bool fallbackFilled = false;
    // The cache version bound per texture index (kUnboundTexture: bind again).
    static constexpr uint32_t kUnboundTexture = UINT32_MAX;
    std::vector<uint32_t> boundTextureVersions;
    // The texture each index shows, for the indices the cache no longer
    // vouches for (free ones, and tile copies past its textures).
    std::vector<const rhi::RenderTexture*> boundTextures;
    uint32_t boundCacheVersion = 0;
    bool boundReplacementsEnabled = false;
    uint32_t textureSetCreations = 0;  // how often the texture set was made
    // The depth state of the pair being recorded, and how often it switched
    // (the depth target's layout and framebuffer object flipped) in it.
    int32_t depthState = 0;
    uint32_t depthStateSwitches = 0;

private:
    void bindPairState(rhi::RenderCommandList* list, const FramebufferPair& pair);
    void switchDepthState(rhi::RenderCommandList* list, const FramebufferPair& pair, int32_t state);
    void createPairState(CommandWorker* worker, FramebufferPair& pair, const FramebufferPairParams& params);
};

}  // namespace Kiln
