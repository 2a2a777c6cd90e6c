// The bridge between the game's framebuffers in guest RAM and the render
// targets they are drawn into: one record per address with its geometry and
// write bookkeeping, CPU-write detection by hashing the covered bytes, the
// TMEM regions last loaded from framebuffer bytes, tile copies (GPU textures
// holding a rectangle of a render target) and their reinterpretation, and the
// deferred framebuffer operations of a workload (framebuffer_operations.cpp).
//
// The maps are ordered: framebuffers by address, tile copies by id. That
// order decides ties (the newest writer of a range, the free copy reused).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "renderer/base/fixed_rect.h"
#include "renderer/frame/guest_memory_view.h"
#include "renderer/gpu/framebuffer_converter.h"
#include "renderer/gpu/framebuffer_operations.h"
#include "renderer/gpu/render_target.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/shader_layouts.h"

namespace Kiln {

class RAMChangeStore;
class RenderTargetManager;
class TextureCache;
struct FbReinterpretDescriptorSet;

// TMEM holds 512 64-bit words; the upper half (256..511) holds palettes and
// the second halves of 32-bit RGBA texels.
inline constexpr uint32_t kTMEMWords = 512;
// Tile-copy sizes are clamped to [1, 16384] texels, positions to [0, 16384].
inline constexpr uint32_t kTileCopyMaxSize = 16384;

struct Framebuffer {
    uint32_t addressStart = 0;
    uint32_t addressEnd = 0;  // addressStart + height * imageRowBytes(width)
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0;  // 0: not drawn in this frame
    uint32_t loadedRows = 0;
    FramebufferConverter converter;
    std::vector<uint8_t> nativeBytes;  // byte-reversed copy of the rows last handed to the converter
    FixedRect lastWriteRect;
    uint8_t lastWriteFmt = 0;    // 5 when last used as a depth image
    uint32_t lastWriteType = 0;  // 0 none, 1 colour, 2 depth
    uint64_t writeTimestamp = 0;
    uint32_t changedBytes = 0;  // bytes the CPU changed since the GPU last drew over them
    uint32_t ramBytes = 0;      // bytes from addressStart covered by draws
    uint64_t ramHash = 0;
    uint32_t ditherPatterns[4] = {};
    // Tile copies made of this framebuffer, by tile hash, valid for one
    // tile-copy generation and one write timestamp.
    std::unordered_map<uint64_t, uint64_t> tileCopyLookup;
    uint64_t tileLookupGeneration = 0;
    uint64_t tileLookupTimestamp = 0;
    bool widthChanged = false;
    bool sizChanged = false;
    bool overwritten = false;
    bool selectedForPresent = false;  // the present queue's
    bool usedAsDepth = false;

    uint32_t imageRowBytes(uint32_t rowWidth) const { return Kiln::imageRowBytes(rowWidth, siz); }
    bool overlaps(uint32_t start, uint32_t end) const { return addressStart < end && start < addressEnd; }
    void addToAccumulators(const int32_t counts[4]);
    void clearChangeFlags();
    void clearLastWrite();
    // The newest contents are in the other kind (1 colour, 2 depth) of target.
    bool lastWriteDiffers(uint32_t kind) const { return lastWriteType != 0 && lastWriteType != kind; }
    // The most used dither mode (0..3), the first on ties.
    uint32_t ditherPatternIndex() const;

    // Converts `rows` rows of RAM starting at `sourceOffset` of `memory`
    // (host word order; bytes outside it read as zero) into the pooled
    // texture; returns the converter's count.
    uint32_t convertRAMToTexture(CommandWorker* worker, PooledTexture* texture, const GuestMemoryView& memory,
                                 uint32_t sourceOffset, uint32_t rowOffset, uint32_t rows, uint8_t fmt,
                                 bool noCompare, const ShaderLibrary* library);
    // A pooled texture of width x rows (kind 2: depth, else colour) holding
    // the RAM rows, converted without comparison; none when nothing converted.
    PooledTexture* copyRAMToTexture(CommandWorker* worker, TextureTempPool& pool, uint32_t kind, uint8_t fmt,
                                    const GuestMemoryView& memory, uint32_t sourceOffset, uint32_t firstRow,
                                    uint32_t rows, const ShaderLibrary* library);
    // The same from the snapshot stored for the rows' address with the tag.
    PooledTexture* copyStoredRAMToTexture(CommandWorker* worker, const RAMChangeStore& store, TextureTempPool& pool,
                                          uint32_t kind, uint8_t fmt, uint32_t tag, uint32_t firstRow, uint32_t rows,
                                          const ShaderLibrary* library);
    void copyTargetToReadback(CommandWorker* worker, RenderTarget* target, uint32_t rowWidth, uint32_t firstRow,
                              uint32_t endRow, uint8_t fmt, uint32_t ditherRandomSeed, const ShaderLibrary* library);
    // After the command list has run: writes the rows of the next read-back
    // entry into guest RAM at addressStart in host word order. Rows that
    // would reach past the block are dropped with one warning line.
    void copyReadbackToRAM(std::span<uint8_t> rdram, uint32_t rowWidth, uint32_t firstRow, uint32_t endRow);
};

// TMEM words [start, end) last loaded from a framebuffer's bytes. A zero
// tile: framebuffer data that cannot serve a tile copy.
struct TMEMRegion {
    uint32_t start = 0;
    uint32_t end = 0;
    FramebufferTile tile;
    uint64_t tileCopyId = 0;
    bool drawnThisFrame = false;
};

// A GPU copy of a rectangle of a render target, or its reinterpretation.
struct FramebufferTileCopy {
    uint64_t id = 0;
    std::unique_ptr<rhi::RenderTexture> texture;
    uint32_t textureWidth = 0;  // allocated, multiples of 32
    uint32_t textureHeight = 0;
    uint32_t address = 0;
    uint32_t left = 0;  // scaled position of the copied rectangle in the target
    uint32_t top = 0;
    uint32_t width = 0;  // texels: native from obtainTileCopy, then scaled
    uint32_t height = 0;
    uint64_t generation = 0;
    bool ulScaleS = true;
    bool ulScaleT = true;
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {UINT32_MAX, UINT32_MAX};
    uint32_t ditherOffset[2] = {0, 0};
    uint32_t ditherPattern = 0;
    float sampleScale = 1.0f;
    bool colorTargetResized = false;
    bool depthTargetResized = false;
    bool textureCreated = false;  // created this frame, not yet handed to the GPU
    bool invalid = false;         // preparing failed this frame; recording skips it
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
};

// Whether a TMEM range can be sampled from a tile copy; width 0: no copy.
struct TileLookup {
    uint64_t tileCopyId = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineWidth = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool framebufferData = false;  // TMEM holds bytes drawn this frame that no copy serves
};

class FramebufferManager {
public:
    FramebufferManager();
    ~FramebufferManager();
    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;

    // The record at the address, created when missing, with the new geometry.
    Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    Framebuffer* find(uint32_t address);
    // The newest written record overlapping [start, end), or none; of equal
    // timestamps the one at the higher address wins (visited later).
    Framebuffer* findMostRecentInRange(uint32_t start, uint32_t end);
    // Marks every other record overlapping [start, end) as overwritten.
    void markOverlapping(const Framebuffer& written, uint32_t start, uint32_t end);
    // 1 on the first call.
    uint64_t nextWriteTimestamp() { return ++writeCounter; }
    // Removes the records at the addresses (absent ones are skipped).
    void discard(std::span<const uint32_t> addresses);
    // Every record's `maxHeight` and dither counts go to 0.
    void resetFrameState();

    // RAM change detection over `rdram` (the guest RAM block): only the bytes
    // inside it are hashed, stored or converted.
    void hashModifiedFramebuffers(const uint8_t* rdram);
    // The XXH3-64 of the record's `ramBytes` bytes inside guest RAM, as `ramHash` keeps it.
    static uint64_t ramHash(const uint8_t* rdram, const Framebuffer& framebuffer);
    void findChangedInRAM(const uint8_t* rdram, std::vector<Framebuffer*>& changed, bool update);
    void storeRAMContents(RAMChangeStore& store, const uint8_t* rdram, uint32_t tag);
    // Converts each framebuffer's RAM image into a pooled texture and either
    // queues a WriteChanges of it or, with allowDiscard, discards the
    // framebuffer once the CPU changed a quarter or more of its bytes.
    void uploadRAM(CommandWorker* worker, std::span<Framebuffer* const> framebuffersToUpload, TextureTempPool& pool,
                   const uint8_t* rdram, bool allowDiscard, std::vector<FramebufferOperation>& operations,
                   std::vector<uint32_t>& discards, const ShaderLibrary* library);

    // TMEM loads from framebuffers (positions and counts in 64-bit words).
    void discardTMEMRegions(uint32_t tmemAddress, uint32_t words, uint32_t mask);
    void recordTMEMLoad(uint32_t framebufferAddress, uint32_t tmemAddress, uint32_t words, uint32_t mask,
                        bool splitHalves, bool drawnThisFrame, std::vector<TMEMRegion*>* newRegions);
    void resetTMEMRegionFlags();
    TileLookup tileFromTMEM(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz, uint8_t fmt,
                            bool usesTLUT, uint8_t palette);
    // Whether [start, end) of RAM maps to a pixel rectangle of the
    // framebuffer; lineWidth and rows 0 take them from the range.
    bool rectFromAddressRange(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                              uint32_t rows, FramebufferTile& tile);

    // The id of a tile-copy entry for a new copy of width x height native texels:
    // none of this generation's, nor one a TMEM region still holds.
    uint64_t obtainTileCopy(uint32_t width, uint32_t height);
    // Ends a generation: every copy no TMEM region holds may be handed out again, every lookup restarts.
    void resetTileCopies();
    // Destroys every tile copy with its texture and framebuffer object.
    void clearTileCopies();

    // The deferred operations (framebuffer_operations.cpp).
    void resetOperationCount() { reinterpretSetCount = 0; }
    // Preparation of the CreateTileCopy and ReinterpretTile operations of a
    // list: tile-copy textures and the render targets they read from.
    void performTileOperations(CommandWorker* worker, std::span<const FramebufferOperation> operations,
                               ResolutionScale resolutionScale, RenderTargetManager& targets,
                               std::set<RenderTarget*>& resizedTargets);
    // Records the GPU work of a list: RAM changes, then the copy draws, then
    // the reinterpretation dispatches. `store` may be none.
    void performWriteChanges(CommandWorker* worker, TextureTempPool& pool, const RAMChangeStore* store,
                             const ShaderLibrary* library, TextureCache* textureCache,
                             std::span<const FramebufferOperation> operations, RenderTargetManager& targets,
                             ResolutionScale resolutionScale, uint32_t tag, uint64_t frame);
    // Both passes on one list, outside the workload flow.
    void performOperations(CommandWorker* worker, TextureTempPool& pool, const RAMChangeStore* store,
                           const ShaderLibrary* library, TextureCache* textureCache,
                           std::span<const FramebufferOperation> operations, RenderTargetManager& targets,
                           ResolutionScale resolutionScale, uint32_t tag, uint64_t frame);

    std::map<uint32_t, Framebuffer> framebuffers;
    std::map<uint64_t, FramebufferTileCopy> tileCopies;
    std::unique_ptr<rhi::RenderTexture> dummyTLUT;  // created on first need
    std::unique_ptr<rhi::RenderTextureView> dummyTLUTView;
    std::vector<std::unique_ptr<FbReinterpretDescriptorSet>> reinterpretSets;
    uint32_t reinterpretSetCount = 0;  // in use this frame
    std::list<TMEMRegion> tmemRegions;  // most recent load first
    TextureTempPool texturePool;
    uint64_t tileCopyGeneration = 0;
    uint64_t writeCounter = 0;

private:
    void discardTMEMRange(uint32_t start, uint32_t end);
    void prepareTileCopyTexture(CommandWorker* worker, FramebufferTileCopy& copy, bool usesHDR, bool withFramebuffer);
    void recordCreateTileCopy(CommandWorker* worker, const FramebufferOperation& operation, TextureTempPool& pool,
                              const RAMChangeStore* store, const ShaderLibrary* library,
                              RenderTargetManager& targets, uint32_t tag);
    void recordReinterpretTile(CommandWorker* worker, const FramebufferOperation& operation,
                               const ShaderLibrary* library, TextureCache* textureCache, uint64_t frame,
                               ResolutionScale resolutionScale);
    rhi::RenderTextureView* dummyTLUTTexture(CommandWorker* worker);

    // Scratch lists of one recording pass, emptied at its start.
    struct CopyDraw {
        rhi::RenderTexture* source = nullptr;
        FramebufferTileCopy* copy = nullptr;
        rhi::RenderDescriptorSet* set = nullptr;
        float rect[4] = {};  // left, top, width, height
    };
    struct ReinterpretDispatch {
        rhi::RenderTexture* source = nullptr;
        rhi::RenderTexture* destination = nullptr;
        FbReinterpretCB block;
        rhi::RenderDescriptorSet* set = nullptr;
    };
    std::set<RenderTarget*> sourceTargets;
    std::vector<CopyDraw> copyDraws;
    std::vector<ReinterpretDispatch> reinterpretDispatches;
    std::vector<rhi::RenderTexture*> createdTextures;
};

}  // namespace Kiln
