// The bridge between the game's framebuffers in guest RAM and the render
// targets they are drawn into: one record per address, CPU-write detection,
// TMEM regions and tile copies.
//
// What is built so far: the records' geometry and write bookkeeping that the
// State keeps while it closes framebuffer pairs (`get`, the change flags,
// write timestamps, overlap marks, dither counts, the per-frame reset and
// the RAM hashes of the frame's framebuffers) and a
// TMEM-region walk that answers "no framebuffer data" while no load has
// recorded a region, and the newest-writer search of a load's range. Region recording, tile copies, RAM change detection and
// the GPU conversions come with the framebuffer tracking; reaching them ends
// with "not_built".
#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <unordered_map>
#include <vector>

#include "renderer/gpu/framebuffer_converter.h"
#include "renderer/hle/fixed_rect.h"
#include "renderer/hle/guest_memory_view.h"

namespace Kiln {

class RAMChangeStore;
class TextureTempPool;

struct Framebuffer {
    uint32_t addressStart = 0;
    uint32_t addressEnd = 0;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0;  // 0: not drawn in this frame
    uint32_t loadedRows = 0;
    FramebufferConverter converter;
    std::vector<uint8_t> nativeBytes;  // byte-reversed copy of the rows last handed to the converter
    FixedRect lastWriteRect;
    uint8_t lastWriteFmt = 0;
    uint32_t lastWriteType = 0;  // 0 none, 1 colour, 2 depth
    uint64_t writeTimestamp = 0;
    uint32_t changedBytes = 0;
    uint32_t ramBytes = 0;
    uint64_t ramHash = 0;
    uint32_t ditherPatterns[4] = {};
    bool widthChanged = false;
    bool sizChanged = false;
    bool overwritten = false;
    bool selectedForPresent = false;
    bool usedAsDepth = false;
    // Tile copies made of this framebuffer, by tile hash, valid for one
    // tile-copy generation and one write timestamp.
    std::unordered_map<uint64_t, uint64_t> tileCopyLookup;
    uint64_t tileLookupGeneration = 0;
    uint64_t tileLookupTimestamp = 0;

    uint32_t imageRowBytes(uint32_t rowWidth) const { return Kiln::imageRowBytes(rowWidth, siz); }
    bool overlaps(uint32_t start, uint32_t end) const { return addressStart < end && start < addressEnd; }
    void addToAccumulators(const int32_t counts[4]);
    void clearChangeFlags();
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

// A framebuffer's pixel rectangle as a tile (32 bytes, hashed raw).
struct FramebufferTile {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint8_t padding[2] = {};
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;
    uint32_t ditherPattern = 0;

    // XXH3-64 of the 32 bytes.
    uint64_t hash() const;
};
static_assert(sizeof(FramebufferTile) == 32);

// TMEM words [start, end) last loaded from a framebuffer's bytes.
struct TMEMRegion {
    uint32_t start = 0;
    uint32_t end = 0;
    FramebufferTile tile;
    uint64_t tileCopyId = 0;
    bool drawnThisFrame = false;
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
    bool framebufferData = false;
};

class FramebufferManager {
public:
    FramebufferManager() = default;
    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;

    // The record at the address, created when missing, with the new geometry.
    Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    Framebuffer* find(uint32_t address);
    // The newest written record overlapping [start, end), or none.
    Framebuffer* findMostRecentInRange(uint32_t start, uint32_t end);
    // Marks every other record overlapping [start, end) as overwritten.
    void markOverlapping(const Framebuffer& written, uint32_t start, uint32_t end);
    // 1 on the first call.
    uint64_t nextWriteTimestamp() { return ++writeCounter; }
    // Every record's `maxHeight` and dither counts go to 0.
    void resetFrameState();

    // TMEM loads from framebuffers (words and addresses in 64-bit words).
    void discardTMEMRegions(uint32_t tmemAddress, uint32_t words, uint32_t mask);
    void recordTMEMLoad(uint32_t framebufferAddress, uint32_t tmemAddress, uint32_t words, uint32_t mask,
                        bool splitHalves, bool drawnThisFrame, std::vector<TMEMRegion*>* newRegions);
    bool rectFromAddressRange(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                              uint32_t rows, FramebufferTile& tile);
    void resetTMEMRegionFlags();
    TileLookup tileFromTMEM(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz, uint8_t fmt,
                            bool usesTLUT, uint8_t palette);
    uint64_t obtainTileCopy(uint32_t width, uint32_t height);
    void resetTileCopies();
    void hashModifiedFramebuffers(const uint8_t* rdram);

    std::unordered_map<uint32_t, Framebuffer> framebuffers;
    std::list<TMEMRegion> tmemRegions;  // most recent load first
    uint64_t writeCounter = 0;
    uint64_t tileCopyGeneration = 0;
};

}  // namespace Kiln
