// The RDP's texture-memory loads: the load commands record a load operation
// and do the framebuffer bookkeeping; the same routines in copy mode fill
// TMEM when the State replays the operations at the frame's end.
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/events/fatal_event.h"
#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/state.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {

namespace {

// 32-bit RGBA texels keep red and green in the low half of TMEM and blue and
// alpha at the same address in the high half.
bool splitMode(const TileDescriptor& tile) { return tile.siz == 3 && tile.fmt == 0; }
uint32_t tmemMask(bool split) { return split ? 0x7FF : 0xFFF; }
uint32_t regionMask(bool split) { return split ? 0xFF : 0x1FF; }
uint32_t rowBytes(const TextureImage& image) { return (uint32_t(image.width) << image.siz) >> 1; }

// The source range of a tile or TLUT load (integer texel coordinates).
struct LoadRange {
    int32_t s0, t0, s1, t1;
    int32_t rows;
    uint32_t start;  // guest RAM offset of the first texel
};

LoadRange tileLoadRange(const TileDescriptor& tile, const TextureImage& image) {
    LoadRange range;
    range.s0 = tile.uls >> 2;
    range.t0 = tile.ult >> 2;
    range.s1 = tile.lrs >> 2;
    range.t1 = tile.lrt >> 2;
    range.rows = range.t1 - range.t0 + 1;
    range.start = image.address + uint32_t(range.t0) * rowBytes(image) + ((uint32_t(range.s0) << image.siz) >> 1);
    return range;
}

// 64-bit words per row of a tile load.
int32_t tileWordsPerRow(const TileDescriptor& tile, const LoadRange& range) {
    return ((range.s1 - range.s0) >> (4 - tile.siz)) + 1;
}

// Where a tile or TLUT copy starts. When a row fits in a TMEM line, the rows
// that wrap-around would overwrite are skipped, with the swizzle parity a
// full copy would have reached.
struct RowWalk {
    uint32_t source;     // guest RAM offset of the first row copied
    uint32_t tmemStart;  // TMEM byte of that row
    uint32_t x;          // its swizzle
    int32_t rows;
};
RowWalk survivingRows(const TileDescriptor& tile, const LoadRange& range, uint32_t imageRow, uint32_t lineBytes,
                      uint32_t rowTMEMBytes, uint32_t mask) {
    RowWalk walk{range.start, (uint32_t(tile.tmem) * 8) & mask, 0, range.rows};
    if (lineBytes == 0 || rowTMEMBytes > lineBytes) return walk;
    const int32_t fit = static_cast<int32_t>((lineBytes + mask) / lineBytes);
    if (walk.rows <= fit) return walk;
    const uint32_t skipped = uint32_t(walk.rows - fit);
    walk.x = (skipped & 1) * 4;
    walk.source += skipped * imageRow;
    walk.tmemStart = (walk.tmemStart + skipped * lineBytes) & mask;
    walk.rows = fit;
    return walk;
}

uint32_t clampedWords(int64_t words) { return static_cast<uint32_t>(std::clamp<int64_t>(words, 0, 0xFFFFFFFF)); }

// One 8-byte source word into TMEM at t with swizzle x.
void copyWord(std::array<uint8_t, kTMEMBytes>& tmem, const uint8_t* b, uint32_t t, uint32_t x, bool split) {
    if (!split) {
        for (uint32_t j = 0; j < 8; ++j) tmem[((t + j) ^ x) & 0xFFF] = b[j];
        return;
    }
    const uint8_t low[4] = {b[0], b[1], b[4], b[5]};
    const uint8_t high[4] = {b[2], b[3], b[6], b[7]};
    for (uint32_t j = 0; j < 4; ++j) {
        tmem[((t + j) ^ x) & 0x7FF] = low[j];
        tmem[(((t + j) ^ x) & 0x7FF) | 0x800] = high[j];
    }
}

// One TLUT entry (guest bytes p, q) written four times.
void copyEntry(std::array<uint8_t, kTMEMBytes>& tmem, uint8_t p, uint8_t q, uint32_t t, uint32_t x, bool split) {
    if (!split) {
        for (uint32_t i = 0; i < 4; ++i) {
            tmem[((t + 2 * i) ^ x) & 0xFFF] = p;
            tmem[((t + 2 * i + 1) ^ x) & 0xFFF] = q;
        }
        return;
    }
    const uint8_t bytes[4] = {p, q, p, q};
    for (uint32_t j = 0; j < 4; ++j) {
        tmem[((t + j) ^ x) & 0x7FF] = bytes[j];
        tmem[(((t + j) ^ x) & 0x7FF) | 0x800] = bytes[j];
    }
}

struct HashStateFree {
    void operator()(XXH3_state_t* hashState) const { XXH3_freeState(hashState); }
};

}  // namespace

void RDP::loadWarning(const char* format, uint32_t a, uint32_t b, uint32_t c) {
    Workload& workload = state->currentWorkload();
    const uint32_t number = static_cast<uint32_t>(workload.loadOperations.size());
    char text[256];
    std::snprintf(text, sizeof text, format, number, a, b, c);
    workload.messages.push_back({WorkloadMessage::LoadOperation, text, {number, 0, 0}});
}

void RDP::recordLoad(LoadOperation::Type type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadOperation operation;
    operation.type = type;
    operation.tile = tiles[tile & 7];
    operation.texture = textureImage;
    operation.tileIndex = tile & 7;
    operation.uls = uls;
    operation.ult = ult;
    operation.lrs = lrs;
    operation.lrt = lrt;
    state->currentWorkload().loadOperations.push_back(operation);
    state->updateDrawStatusAttribute(DrawStateChange::Texture);
}

bool RDP::developerMode() const { return state->ext.userConfig != nullptr && state->ext.userConfig->developerMode; }

void RDP::warnPixelSizeMismatch(const char* command, uint8_t tile) {
    const TileDescriptor& d = tiles[tile & 7];
    if (!developerMode() || textureImage.siz == d.siz) return;
    const std::string format = std::string("Load Operation #%u: RDP::") + command +
                               " called with texture image siz %u and tile descriptor #%u with siz %u. Pixel size "
                               "mismatch might not work correctly.";
    loadWarning(format.c_str(), textureImage.siz, tile & 7, d.siz);
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    TileDescriptor& d = storeTileCoordinates(tile, uls, ult, lrs, dxt);
    if (lrs < uls || lrs >= 2048) return;
    warnPixelSizeMismatch("loadBlock", tile);
    loadBlockTMEM(d, textureImage, true);
    recordLoad(LoadOperation::Block, tile, uls, ult, lrs, dxt);
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& d = storeTileCoordinates(tile, uls, ult, lrs, lrt);
    if (lrs < uls) return;
    warnPixelSizeMismatch("loadTile", tile);
    loadTileTMEM(d, textureImage, true);
    recordLoad(LoadOperation::Tile, tile, uls, ult, lrs, lrt);
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& d = storeTileCoordinates(tile, uls, ult, lrs, lrt);
    if (developerMode() && textureImage.siz != 2) {
        loadWarning(
            "Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading TLUTs that don't "
            "use 16-bit formats might not work correctly.",
            textureImage.siz);
    }
    if (developerMode() && d.siz != 0) {
        loadWarning(
            "Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. Loading TLUTs "
            "that don't use 4-bit formats as their tile size might not work correctly.",
            tile & 7, d.siz);
    }
    loadTLUTTMEM(d, textureImage, true);
    recordLoad(LoadOperation::TLUT, tile, uls, ult, lrs, lrt);
}

void RDP::loadBlockTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand) {
    const bool split = splitMode(tile);
    const uint32_t words = ((uint32_t(tile.lrs) - tile.uls) >> (4 - tile.siz)) + 1;
    const uint32_t start = image.address + uint32_t(tile.ult) * rowBytes(image) + ((uint32_t(tile.uls) << image.siz) >> 1);
    const uint32_t end = start + 8 * words;
    if (fromCommand) {
        checkTextureReadOverlap(start, end);
        const uint32_t tmemWords = (words << (split ? 2 : 3)) >> 3;
        state->framebufferManager.discardTMEMRegions(tile.tmem, tmemWords, regionMask(split));
        recordFramebufferLoad(tile.tmem, tmemWords, regionMask(split), start, end, 0, 0, split, true);
        return;
    }

    sourceBytes.resize(8 * size_t(words));
    state->memory().copyGuestBytes(start, sourceBytes);
    const uint32_t mask = tmemMask(split);
    uint32_t t = (uint32_t(tile.tmem) * 8) & mask;
    uint32_t x = 0;
    uint32_t c = 0;
    for (uint32_t k = 0; k < words; ++k) {
        copyWord(tmem, sourceBytes.data() + 8 * k, t, x, split);
        c += tile.lrt;  // dxt
        while (c >= 2048) {
            c -= 2048;
            x ^= 4;
            t += uint32_t(tile.line) * 8;
        }
        t = split ? (t + 4) & 0x7FF : (t + 8) & 0xFFF;
    }
}

void RDP::loadTileTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand) {
    const bool split = splitMode(tile);
    const LoadRange range = tileLoadRange(tile, image);
    const int32_t words = tileWordsPerRow(tile, range);
    const uint32_t imageRow = rowBytes(image);
    if (fromCommand) {
        const uint32_t end = range.start + uint32_t(range.rows - 1) * imageRow + 8 * uint32_t(words);
        checkTextureReadOverlap(range.start, end);
        const uint32_t tmemWords =
            clampedWords((int64_t(range.rows - 1) * tile.line * 8 + (int64_t(words) << (split ? 2 : 3))) >> 3);
        state->framebufferManager.discardTMEMRegions(tile.tmem, tmemWords, regionMask(split));
        recordFramebufferLoad(tile.tmem, tmemWords, regionMask(split), range.start, end,
                              uint32_t(tile.line) << (4 - tile.siz + (split ? 1 : 0)), uint32_t(range.rows), split,
                              true);
        return;
    }

    const uint32_t mask = tmemMask(split);
    const uint32_t lineBytes = uint32_t(tile.line) * 8;
    RowWalk walk = survivingRows(tile, range, imageRow, lineBytes, uint32_t(words) * (split ? 4 : 8), mask);
    uint32_t& rowStart = walk.tmemStart;
    uint32_t& x = walk.x;
    uint32_t& source = walk.source;
    const int32_t rows = walk.rows;
    sourceBytes.resize(8 * size_t(words));
    for (int32_t row = 0; row < rows; ++row) {
        state->memory().copyGuestBytes(source, sourceBytes);
        uint32_t t = rowStart;
        for (int32_t k = 0; k < words; ++k) {
            copyWord(tmem, sourceBytes.data() + 8 * k, t, x, split);
            t = split ? (t + 4) & 0x7FF : (t + 8) & 0xFFF;
        }
        x ^= 4;
        rowStart = (rowStart + lineBytes) & mask;
        source += imageRow;
    }
}

void RDP::loadTLUTTMEM(const TileDescriptor& tile, const TextureImage& image, bool fromCommand) {
    const bool split = splitMode(tile);
    const LoadRange range = tileLoadRange(tile, image);
    const int32_t entries = range.s1 - range.s0 + 1;
    const uint32_t imageRow = rowBytes(image);
    if (fromCommand) {
        const uint32_t end = range.start + uint32_t(range.rows - 1) * imageRow + 8 * uint32_t(entries);
        checkTextureReadOverlap(range.start, end);
        const uint32_t tmemWords =
            clampedWords((int64_t(range.rows - 1) * tile.line * 32 + (int64_t(entries) << (split ? 0 : 1))) >> 3);
        state->framebufferManager.discardTMEMRegions(tile.tmem, tmemWords, regionMask(split));
        recordFramebufferLoad(tile.tmem, tmemWords, regionMask(split), range.start, end, 0, 0, split, false);
        return;
    }

    const uint32_t mask = tmemMask(split);
    const uint32_t lineBytes = uint32_t(tile.line) * 32;
    RowWalk walk =
        survivingRows(tile, range, imageRow, lineBytes, uint32_t(std::max(entries, 0)) * (split ? 4 : 8), mask);
    uint32_t& rowStart = walk.tmemStart;
    uint32_t& x = walk.x;
    uint32_t& source = walk.source;
    const int32_t rows = walk.rows;
    if (entries <= 0) return;
    sourceBytes.resize(2 * size_t(entries));
    for (int32_t row = 0; row < rows; ++row) {
        state->memory().copyGuestBytes(source, sourceBytes);
        uint32_t t = rowStart;
        for (int32_t i = 0; i < entries; ++i) {
            copyEntry(tmem, sourceBytes[2 * i], sourceBytes[2 * i + 1], t, x, split);
            t = split ? (t + 4) & 0x7FF : (t + 8) & 0xFFF;
        }
        x ^= 4;
        rowStart = (rowStart + lineBytes) & mask;
        source += imageRow;
    }
}

void RDP::checkTextureReadOverlap(uint32_t start, uint32_t end) {
    Workload& workload = state->currentWorkload();
    if (workload.framebufferPairCount == 0) return;
    const WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    const FixedRect& colorBounds = pair.drawColorRect;
    if (colorBounds.isEmpty()) return;
    const uint64_t rowSize = (uint64_t(pair.colorWidth) << pair.colorSiz) / 2;
    const uint64_t top = uint64_t(std::max(colorBounds.top(false), 0));
    const uint64_t bottom = uint64_t(std::max(colorBounds.bottom(true), 0));
    bool colorRead = false;
    bool depthRead = false;
    if (start < pair.colorAddress + bottom * rowSize && top * rowSize + pair.colorAddress < end) {
        colorRead = true;
        colorImage.changed = true;
    } else if (!pair.drawDepthRect.isEmpty()) {
        const uint64_t depthTop = uint64_t(std::max(pair.drawDepthRect.top(false), 0));
        const uint64_t depthBottom = uint64_t(std::max(pair.drawDepthRect.bottom(true), 0));
        const uint64_t depthRowSize = uint64_t(pair.colorWidth) * 2;
        const uint64_t m = depthRowSize * depthTop + pair.depthAddress;
        if (start < (depthBottom - std::min(depthTop, depthBottom)) * depthRowSize + m && m < end) {
            depthRead = true;
            depthImage.changed = true;
        }
    }
    if (!colorRead && !depthRead) return;
    state->flush();
    state->submitFramebufferPair(colorRead ? FlushReason::SamplingFromColorImage : FlushReason::SamplingFromDepthImage);
}

void RDP::checkFramebufferPair() {
    Workload& workload = state->currentWorkload();
    // A workload without a pair (the first draw ever, with default images) opens one as well.
    if (!colorImage.changed && !depthImage.changed && workload.framebufferPairCount > 0) return;
    state->flush();
    state->submitFramebufferPair(colorImage.changed ? FlushReason::ColorImageChanged : FlushReason::DepthImageChanged);
    workload.addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                depthImage.address);
    colorImage.changed = false;
    depthImage.changed = false;
    state->updateDrawStatusAttribute(DrawStateChange::FramebufferPair);
}

void RDP::recordFramebufferLoad(uint32_t tmemAddress, uint32_t words, uint32_t mask, uint32_t start, uint32_t end,
                                uint32_t rowWidth, uint32_t rows, bool split, bool createTileCopy) {
    // Without GPU copies nothing is recorded; asked first, so that a load
    // then costs no framebuffer search.
    if (state->ext.emulatorConfig == nullptr || !state->ext.emulatorConfig->copyWithGPU) return;
    FramebufferManager& manager = state->framebufferManager;
    Framebuffer* framebuffer = manager.findMostRecentInRange(start, end);
    if (framebuffer == nullptr) return;

    FramebufferTile tile;
    const bool tileCopy = createTileCopy && manager.rectFromAddressRange(*framebuffer, start, end, rowWidth, rows, tile);
    const uint32_t drawnEnd =
        framebuffer->addressStart + framebuffer->maxHeight * framebuffer->imageRowBytes(framebuffer->width);
    const bool drawnThisFrame = framebuffer->addressStart < end && start < drawnEnd;
    manager.recordTMEMLoad(framebuffer->addressStart, tmemAddress, std::min<uint32_t>(words, 512), mask, split,
                           drawnThisFrame, tileCopy ? &tmemRegions : nullptr);
    if (!tileCopy) return;

    if (manager.tileCopyGeneration != framebuffer->tileLookupGeneration ||
        framebuffer->writeTimestamp != framebuffer->tileLookupTimestamp) {
        framebuffer->tileCopyLookup.clear();
        framebuffer->tileLookupGeneration = manager.tileCopyGeneration;
        framebuffer->tileLookupTimestamp = framebuffer->writeTimestamp;
    }
    const uint64_t key = tile.hash();
    auto found = framebuffer->tileCopyLookup.find(key);
    if (found == framebuffer->tileCopyLookup.end()) {
        const uint64_t id = manager.obtainTileCopy(tile.right - tile.left, tile.bottom - tile.top);
        state->pendingFramebufferOperations.push_back(FramebufferOperation::makeCreateTileCopy(id, tile));
        found = framebuffer->tileCopyLookup.emplace(key, id).first;
    }
    for (TMEMRegion* region : tmemRegions) {
        region->tile = tile;
        region->tileCopyId = found->second;
    }
}

bool RDP::loadTileFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (lrs < uls) return false;
    if (state->ext.emulatorConfig == nullptr || !state->ext.emulatorConfig->copyWithGPU) return false;
    TileDescriptor d = tiles[tile & 7];
    d.uls = uls;
    d.ult = ult;
    d.lrs = lrs;
    d.lrt = lrt;
    const bool split = splitMode(d);
    const LoadRange range = tileLoadRange(d, textureImage);
    const uint32_t end =
        range.start + uint32_t(range.rows - 1) * rowBytes(textureImage) + 8 * uint32_t(tileWordsPerRow(d, range));
    checkTextureReadOverlap(range.start, end);
    FramebufferManager& manager = state->framebufferManager;
    Framebuffer* framebuffer = manager.findMostRecentInRange(range.start, end);
    if (framebuffer == nullptr) return false;
    FramebufferTile key;
    return manager.rectFromAddressRange(*framebuffer, range.start, end,
                                        uint32_t(d.line) << (4 - d.siz + (split ? 1 : 0)), uint32_t(range.rows), key);
}

bool RDP::hashTileLoad(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t a, uint8_t b,
                       uint16_t c, uint16_t d, uint64_t& hash) {
    if (lrs < uls) return false;
    TileDescriptor descriptor = tiles[tile & 7];
    descriptor.uls = uls;
    descriptor.ult = ult;
    descriptor.lrs = lrs;
    descriptor.lrt = lrt;
    const LoadRange range = tileLoadRange(descriptor, textureImage);
    const int64_t bytes = int64_t((range.s1 - range.s0) >> (4 - descriptor.siz)) * 8 +
                          int64_t(rowBytes(textureImage)) * (range.t1 - range.t0) + 8;

    std::unique_ptr<XXH3_state_t, HashStateFree> hashState(XXH3_createState());
    XXH3_64bits_reset(hashState.get());
    const GuestMemoryView memory = state->memory();
    std::array<uint8_t, 1024> chunk;
    for (int64_t done = 0; done < bytes;) {
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(bytes - done, chunk.size()));
        std::span<uint8_t> part(chunk.data(), count);
        memory.copyRaw(range.start + static_cast<uint32_t>(done), part);
        XXH3_64bits_update(hashState.get(), part.data(), part.size());
        done += count;
    }
    XXH3_64bits_update(hashState.get(), &a, 1);
    XXH3_64bits_update(hashState.get(), &b, 1);
    XXH3_64bits_update(hashState.get(), &c, 2);
    XXH3_64bits_update(hashState.get(), &d, 2);
    hash = XXH3_64bits_digest(hashState.get());
    return state->ext.textureCache != nullptr && state->ext.textureCache->hasReplacement(hash);
}

}  // namespace Kiln
