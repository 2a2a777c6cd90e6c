#include "renderer/gpu/framebuffer_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include <xxhash.h>

#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"
#include "renderer/base/log.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/pipelines/shader_library.h"

namespace Kiln {

void Framebuffer::addToAccumulators(const int32_t counts[4]) {
    for (int i = 0; i < 4; ++i) ditherPatterns[i] += static_cast<uint32_t>(counts[i]);
}

void Framebuffer::clearLastWrite() {
    lastWriteType = 0;
    lastWriteRect.reset();
}

void Framebuffer::clearChangeFlags() {
    widthChanged = false;
    sizChanged = false;
    overwritten = false;
}

uint32_t Framebuffer::ditherPatternIndex() const {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (ditherPatterns[i] > ditherPatterns[best]) best = i;
    }
    return best;
}

uint32_t Framebuffer::convertRAMToTexture(CommandWorker* worker, PooledTexture* texture, const GuestMemoryView& memory,
                                          uint32_t sourceOffset, uint32_t, uint32_t rows, uint8_t fmt, bool noCompare,
                                          const ShaderLibrary* library) {
    const uint32_t n = rows * imageRowBytes(width);
    if (nativeBytes.size() < n) nativeBytes.resize(n, 0);
    // Whole words only, each byte-reversed into the console's order.
    const uint32_t wordBytes = n & ~3u;
    memory.copyRaw(sourceOffset, std::span<uint8_t>(nativeBytes.data(), wordBytes));
    for (uint32_t i = 0; i < wordBytes; i += 4) {
        std::swap(nativeBytes[i], nativeBytes[i + 3]);
        std::swap(nativeBytes[i + 1], nativeBytes[i + 2]);
    }
    return converter.convertRAM(worker, texture, width, rows, siz, fmt, nativeBytes.data(), noCompare, library);
}

PooledTexture* Framebuffer::copyRAMToTexture(CommandWorker* worker, TextureTempPool& pool, uint32_t kind, uint8_t fmt,
                                             const GuestMemoryView& memory, uint32_t sourceOffset, uint32_t firstRow,
                                             uint32_t rows, const ShaderLibrary* library) {
    PooledTexture* texture = pool.get(worker, kind == 2 ? kPooledTextureDepth : kPooledTextureColor, width, rows,
                                      library->usesHDR);
    const uint32_t converted =
        convertRAMToTexture(worker, texture, memory, sourceOffset, firstRow, rows, fmt, true, library);
    return converted == 0 ? nullptr : texture;
}

PooledTexture* Framebuffer::copyStoredRAMToTexture(CommandWorker* worker, const RAMChangeStore& store,
                                                   TextureTempPool& pool, uint32_t kind, uint8_t fmt, uint32_t tag,
                                                   uint32_t firstRow, uint32_t rows, const ShaderLibrary* library) {
    const std::optional<RAMChangeEntry> snapshot = store.find(tag, addressStart + firstRow * imageRowBytes(width));
    if (!snapshot) return nullptr;
    const GuestMemoryView bytes(store.data(*snapshot), snapshot->length);
    return copyRAMToTexture(worker, pool, kind, fmt, bytes, 0, firstRow, rows, library);
}

void Framebuffer::copyTargetToReadback(CommandWorker* worker, RenderTarget* target, uint32_t rowWidth,
                                       uint32_t firstRow, uint32_t endRow, uint8_t fmt, uint32_t ditherRandomSeed,
                                       const ShaderLibrary* library) {
    converter.convertTarget(worker, target, rowWidth, firstRow, endRow, siz, fmt, ditherPatternIndex(),
                            ditherRandomSeed, library);
}

void Framebuffer::copyReadbackToRAM(std::span<uint8_t> rdram, uint32_t rowWidth, uint32_t firstRow, uint32_t endRow) {
    const uint64_t r = imageRowBytes(rowWidth);
    const uint64_t start = uint64_t(addressStart) + firstRow * r;
    uint32_t keptEnd = endRow;
    if (r != 0 && endRow > firstRow) {
        // The address may name more than the block holds: keep the rows inside it.
        const uint64_t available = start < rdram.size() ? rdram.size() - start : 0;
        const uint64_t keptRows = std::min<uint64_t>(available / r, endRow - firstRow);
        if (keptRows < endRow - firstRow) {
            keptEnd = firstRow + uint32_t(keptRows);
            Kiln::logMessage("Framebuffer read-back of rows %u to %u at 0x%X reaches past guest memory; %u rows are dropped.\n",
                             firstRow, endRow, addressStart, endRow - keptEnd);
        }
    }
    const uint64_t s = uint64_t(keptEnd - std::min(firstRow, keptEnd)) * r;
    uint8_t* destination = s != 0 ? rdram.data() + start : nullptr;
    uint8_t remembered[4] = {};
    const uint64_t wordInside = s != 0 ? std::min<uint64_t>(4, rdram.size() - start) : 0;
    if (wordInside != 0) std::memcpy(remembered, destination, wordInside);
    if (!converter.copyReadback(firstRow, keptEnd, rowWidth, siz, destination) || s == 0) return;
    if (s >= 4) {
        for (uint64_t i = 0; i + 4 <= s; i += 4) {
            std::swap(destination[i], destination[i + 3]);
            std::swap(destination[i + 1], destination[i + 2]);
        }
        return;
    }
    // Fewer bytes than a word: they go to their byte-reversed places in the
    // word that was there, whose other bytes stay.
    uint8_t copied[3];
    std::memcpy(copied, destination, s);
    for (uint64_t i = 0; i < s; ++i) remembered[i ^ 3] = copied[i];
    std::memcpy(destination, remembered, wordInside);
}

Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer& record = framebuffers[address];
    record.widthChanged = width != record.width;
    record.sizChanged = siz != record.siz;
    uint32_t newHeight = height;
    if (!record.widthChanged && !record.sizChanged) {
        newHeight = std::max(record.maxHeight, height);
    } else {
        record.loadedRows = 0;
    }
    record.height = newHeight;
    record.maxHeight = newHeight;
    record.siz = siz;
    record.width = width;
    record.addressStart = address;
    record.addressEnd = address + newHeight * record.imageRowBytes(width);
    return record;
}

uint64_t FramebufferTile::hash() const { return XXH3_64bits(this, sizeof(FramebufferTile)); }

namespace {

// The bytes of [address, address + length) that lie inside guest RAM.
std::span<const uint8_t> framebufferRamBytes(const uint8_t* rdram, uint32_t address, uint32_t length) {
    const uint64_t end = std::min<uint64_t>(uint64_t(address) + length, qv::kRdramSize);
    const uint64_t start = std::min<uint64_t>(address, end);
    return {rdram + start, size_t(end - start)};
}

uint64_t framebufferRamHash(const uint8_t* rdram, const Framebuffer& record) {
    const std::span<const uint8_t> bytes = framebufferRamBytes(rdram, record.addressStart, record.ramBytes);
    return XXH3_64bits(bytes.data(), bytes.size());
}

uint32_t roundUpTo32(uint32_t value) { return uint32_t((uint64_t(value) + 31) & ~uint64_t(31)); }

}  // namespace

FramebufferManager::FramebufferManager() = default;

FramebufferManager::~FramebufferManager() { clearTileCopies(); }

Framebuffer* FramebufferManager::findMostRecentInRange(uint32_t start, uint32_t end) {
    // By address: of equal timestamps the record at the higher address wins.
    Framebuffer* newest = nullptr;
    for (auto& [address, record] : framebuffers) {
        if (!record.overlaps(start, end)) continue;
        if (newest == nullptr || record.writeTimestamp >= newest->writeTimestamp) newest = &record;
    }
    return newest;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    auto found = framebuffers.find(address);
    return found == framebuffers.end() ? nullptr : &found->second;
}

void FramebufferManager::markOverlapping(const Framebuffer& written, uint32_t start, uint32_t end) {
    for (auto& [address, record] : framebuffers) {
        if (&record != &written && record.overlaps(start, end)) record.overwritten = true;
    }
}

void FramebufferManager::discard(std::span<const uint32_t> addresses) {
    for (uint32_t address : addresses) framebuffers.erase(address);
}

void FramebufferManager::resetFrameState() {
    for (auto& [address, record] : framebuffers) {
        record.maxHeight = 0;
        for (uint32_t& count : record.ditherPatterns) count = 0;
    }
}

uint64_t FramebufferManager::ramHash(const uint8_t* rdram, const Framebuffer& framebuffer) {
    return framebufferRamHash(rdram, framebuffer);
}

void FramebufferManager::hashModifiedFramebuffers(const uint8_t* rdram) {
    for (auto& [address, record] : framebuffers) {
        if (record.maxHeight == 0 || record.ramBytes == 0) continue;
        record.ramHash = framebufferRamHash(rdram, record);
    }
}

void FramebufferManager::findChangedInRAM(const uint8_t* rdram, std::vector<Framebuffer*>& changed, bool update) {
    changed.clear();
    for (auto& [address, record] : framebuffers) {
        // A record never drawn (ramBytes 0) hashes no bytes, which is not 0:
        // it is reported, and the upload then discards it.
        const uint64_t hash = framebufferRamHash(rdram, record);
        if (hash == record.ramHash) continue;
        changed.push_back(&record);
        if (update) record.ramHash = hash;
    }
}

void FramebufferManager::storeRAMContents(RAMChangeStore& store, const uint8_t* rdram, uint32_t tag) {
    for (auto& [address, record] : framebuffers) {
        const std::span<const uint8_t> bytes = framebufferRamBytes(rdram, record.addressStart, record.ramBytes);
        store.store(tag, record.addressStart, bytes.data(), uint32_t(bytes.size()));
    }
}

void FramebufferManager::uploadRAM(CommandWorker* worker, std::span<Framebuffer* const> framebuffersToUpload,
                                   TextureTempPool& pool, const uint8_t* rdram, bool allowDiscard,
                                   std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& discards,
                                   const ShaderLibrary* library) {
    operations.clear();
    const GuestMemoryView memory = GuestMemoryView::guestRam(rdram);
    for (Framebuffer* framebuffer : framebuffersToUpload) {
        const uint32_t kind = framebuffer->lastWriteFmt == 5 ? kPooledTextureDepth : kPooledTextureColor;
        PooledTexture* texture = pool.get(worker, kind, framebuffer->width, framebuffer->height, library->usesHDR);
        const uint32_t count =
            framebuffer->convertRAMToTexture(worker, texture, memory, framebuffer->addressStart, 0,
                                             framebuffer->height, framebuffer->lastWriteFmt, false, library);
        framebuffer->changedBytes += uint32_t((uint64_t(count) << framebuffer->siz) / 2);
        if (allowDiscard && framebuffer->changedBytes >= (framebuffer->ramBytes >> 2)) {
            discards.push_back(framebuffer->addressStart);
        } else {
            operations.push_back(FramebufferOperation::makeWriteChanges(framebuffer->addressStart, texture->id));
        }
    }
}

void FramebufferManager::recordTMEMLoad(uint32_t framebufferAddress, uint32_t tmemAddress, uint32_t words,
                                        uint32_t mask, bool splitHalves, bool drawnThisFrame,
                                        std::vector<TMEMRegion*>* newRegions) {
    if (newRegions != nullptr) newRegions->clear();
    const uint32_t start = tmemAddress & mask;
    for (uint32_t offset : {0u, 256u}) {
        if (offset != 0 && !splitHalves) break;
        // A region starting past TMEM's end could never be overwritten again.
        if (start + offset >= kTMEMWords) continue;
        TMEMRegion region;
        region.start = start + offset;
        region.end = start + offset + words;  // not wrapped: may reach past mask + 1
        region.tile.address = framebufferAddress;
        region.drawnThisFrame = drawnThisFrame;
        tmemRegions.push_front(region);
        if (newRegions != nullptr) newRegions->push_back(&tmemRegions.front());
    }
}

void FramebufferManager::discardTMEMRegions(uint32_t tmemAddress, uint32_t words, uint32_t mask) {
    uint32_t s = tmemAddress & mask;
    uint32_t n = words;
    // A load running past the end wraps to position 0.
    while (uint64_t(s) + n > uint64_t(mask) + 1) {
        const uint32_t first = mask + 1 - s;
        discardTMEMRange(s, mask + 1);
        n = std::min(n - first, s);
        s = 0;
    }
    discardTMEMRange(s, s + n);
}

void FramebufferManager::discardTMEMRange(uint32_t s, uint32_t e) {
    for (auto it = tmemRegions.begin(); it != tmemRegions.end();) {
        TMEMRegion& region = *it;
        const uint32_t rs = region.start;
        const uint32_t re = region.end;
        if (rs >= e || re <= s) {
            ++it;
            continue;
        }
        bool keep = true;
        if (rs >= s && re <= e) {
            keep = false;
        } else if (rs > s && re > e) {
            region.tile = FramebufferTile{};
            region.start = e;
        } else if (rs < s && re <= e) {
            region.tile = FramebufferTile{};
            region.end = s;
        } else {
            // It holds the whole range: the part after it becomes a region of
            // its own at the back, the part before stays.
            region.tile = FramebufferTile{};
            TMEMRegion after = region;
            after.start = e;
            region.end = s;
            keep = rs != s;
            // Fragments at or past TMEM's end could never be overwritten again.
            if (after.start < kTMEMWords) tmemRegions.push_back(after);
        }
        if (keep && region.start >= kTMEMWords) keep = false;
        it = keep ? std::next(it) : tmemRegions.erase(it);
    }
}

void FramebufferManager::resetTMEMRegionFlags() {
    for (TMEMRegion& region : tmemRegions) region.drawnThisFrame = false;
}

TileLookup FramebufferManager::tileFromTMEM(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz,
                                            uint8_t fmt, bool usesTLUT, uint8_t palette) {
    // 32-bit RGBA texels sit half in each TMEM half.
    const bool bothHalves = siz == 3 && fmt == 0;
    TileLookup result;
    for (const TMEMRegion& region : tmemRegions) {
        if (!result.framebufferData && region.drawnThisFrame && region.start < tmemEnd && tmemStart < region.end) {
            result.framebufferData = true;
        }
        if (!region.tile.isValid() || region.start > tmemStart || tmemEnd > region.end) continue;

        const FramebufferTile& tile = region.tile;
        uint32_t w = tile.right - tile.left;
        uint32_t lw = tile.lineWidth;
        bool reinterpret;
        if (tile.siz == 2 && siz == 2) {
            const bool depthAsRGBA = (tile.fmt == 0 && fmt == 5) || (tile.fmt == 5 && fmt == 0);
            reinterpret = !(tile.fmt == fmt || depthAsRGBA);
        } else if (tile.siz == 1) {
            reinterpret = true;
        } else {
            reinterpret = tile.fmt != fmt;
        }
        if (lw == lineWidth && tile.siz == siz) {
        } else if (lw < lineWidth && tile.siz > siz && (lw << (tile.siz - siz)) == lineWidth) {
            lw <<= tile.siz - siz;
            w <<= tile.siz - siz;
            reinterpret = true;
        } else if (lw > lineWidth && tile.siz < siz && (lineWidth << (siz - tile.siz)) == lw) {
            lw >>= siz - tile.siz;
            w >>= siz - tile.siz;
            reinterpret = true;
        } else {
            return TileLookup{0, 0, 0, 0, 0, 0, false, result.framebufferData};
        }
        if (bothHalves) {
            const bool upperHalf = std::any_of(tmemRegions.begin(), tmemRegions.end(), [&](const TMEMRegion& other) {
                return other.tileCopyId == region.tileCopyId && other.start == region.start + 256 &&
                       other.end == region.end + 256;
            });
            if (!upperHalf) return TileLookup{0, 0, 0, 0, 0, 0, false, result.framebufferData};
        }
        result.tileCopyId = region.tileCopyId;
        result.width = w;
        result.height = tile.bottom - tile.top;
        result.lineWidth = lw;
        result.siz = tile.siz;
        result.fmt = tile.fmt;
        result.reinterpret = reinterpret;
        return result;
    }

    if (usesTLUT && !result.framebufferData) {
        uint32_t start = 256, end = 512;
        if (bothHalves) {
            start = tmemStart + 256;
            end = tmemEnd + 256;
        } else if (siz == 0) {
            start = (uint32_t(palette) + 16) * 16;
            end = start + 16;
        }
        for (const TMEMRegion& region : tmemRegions) {
            if (region.drawnThisFrame && region.start < end && start < region.end) {
                result.framebufferData = true;
                break;
            }
        }
    }
    return result;
}

bool FramebufferManager::rectFromAddressRange(const Framebuffer& framebuffer, uint32_t start, uint32_t end,
                                              uint32_t lineWidth, uint32_t rows, FramebufferTile& tile) {
    const uint32_t r = framebuffer.imageRowBytes(framebuffer.width);
    const uint32_t bpp = (1u << framebuffer.siz) >> 1;
    // Rows of no bytes (width 0, a one-pixel 4-bit row) and 4-bit pixels
    // cannot be told apart by address.
    if (r == 0 || bpp == 0) return false;
    uint64_t first = start;
    if (first < framebuffer.addressStart) {
        first += (uint64_t(framebuffer.addressStart - first) + r - 1) / r * r;
    }
    if (first >= framebuffer.addressEnd) return false;
    const uint32_t clampedEnd = std::min(end, framebuffer.addressEnd);
    if (clampedEnd <= first) return false;

    const uint32_t offset = uint32_t(first) - framebuffer.addressStart;
    if (offset % bpp != 0) return false;
    const uint32_t firstRow = offset / r;
    const uint32_t lastRow = (clampedEnd - framebuffer.addressStart + r - 1) / r;
    uint32_t top = offset / r;
    const uint32_t columnByte = offset % r;
    const uint32_t left = columnByte / bpp;
    uint32_t right = lineWidth != 0 ? left + lineWidth : left + (r - columnByte) / bpp;
    uint32_t bottom;
    if (rows != 0) {
        bottom = top + rows;
    } else {
        const uint32_t spanRows = end > first ? uint32_t((end - first) / r) : 0;
        bottom = top + std::max(1u, spanRows);
        // A load of more than one row must start on a row boundary.
        if (spanRows > 1 && columnByte != 0) return false;
    }
    top = std::max(top, firstRow);
    right = std::min(right, framebuffer.width);
    bottom = std::min({bottom, framebuffer.height, lastRow});
    if (bottom <= top || right <= left) return false;

    tile = FramebufferTile{};
    tile.address = framebuffer.addressStart;
    tile.siz = framebuffer.siz;
    tile.fmt = framebuffer.lastWriteFmt;
    tile.left = left;
    tile.top = top;
    tile.right = right;
    tile.bottom = bottom;
    tile.lineWidth = lineWidth != 0 ? lineWidth : right - left;
    tile.ditherPattern = framebuffer.ditherPatternIndex();
    return true;
}

uint64_t FramebufferManager::obtainTileCopy(uint32_t width, uint32_t height) {
    const uint32_t roundedWidth = roundUpTo32(width);
    const uint32_t roundedHeight = roundUpTo32(height);
    uint64_t largestId = 0;
    // TMEM keeps its contents from frame to frame: a copy a region still holds
    // is what later draws sample without loading again, and stays its own.
    auto heldByTMEM = [this](uint64_t id) {
        return std::any_of(tmemRegions.begin(), tmemRegions.end(),
                           [id](const TMEMRegion& region) { return region.tile.isValid() && region.tileCopyId == id; });
    };
    // By id: the free copy with the lowest id is reused.
    for (auto& [id, copy] : tileCopies) {
        largestId = std::max(largestId, id);
        if (copy.generation == tileCopyGeneration || heldByTMEM(id)) continue;
        // A copy without a texture (none was ever prepared in this manager)
        // serves any size; one with a texture the same rounded size.
        const bool fits = copy.texture == nullptr ||
                          (copy.textureWidth == roundedWidth && copy.textureHeight == roundedHeight);
        if (!fits) continue;
        copy.width = width;
        copy.height = height;
        copy.generation = tileCopyGeneration;
        return id;
    }
    const uint64_t id = largestId + 1;
    FramebufferTileCopy& copy = tileCopies[id];
    copy.id = id;
    copy.width = width;
    copy.height = height;
    copy.generation = tileCopyGeneration;
    return id;
}

void FramebufferManager::resetTileCopies() {
    texturePool.resetUsage();
    tileCopyGeneration += 1;
}

void FramebufferManager::clearTileCopies() {
    for (auto& [id, copy] : tileCopies) copy.framebuffer.reset();  // before their textures
    tileCopies.clear();
}

}  // namespace Kiln
