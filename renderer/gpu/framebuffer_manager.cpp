#include "renderer/gpu/framebuffer_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include <xxhash.h>

#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"
#include "renderer/app/log.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/shader_library.h"
#include "renderer/gpu/texture_temp_pool.h"

namespace Kiln {

void Framebuffer::addToAccumulators(const int32_t counts[4]) {
    for (int i = 0; i < 4; ++i) ditherPatterns[i] += static_cast<uint32_t>(counts[i]);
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

Framebuffer* FramebufferManager::findMostRecentInRange(uint32_t start, uint32_t end) {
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

void FramebufferManager::resetFrameState() {
    for (auto& [address, record] : framebuffers) {
        record.maxHeight = 0;
        for (uint32_t& count : record.ditherPatterns) count = 0;
    }
}

void FramebufferManager::discardTMEMRegions(uint32_t, uint32_t, uint32_t) {
    // Regions come only from recorded framebuffer loads; with none there is nothing to trim.
    if (!tmemRegions.empty()) qv::not_built("Kiln::FramebufferManager::discardTMEMRegions");
}

void FramebufferManager::recordTMEMLoad(uint32_t, uint32_t, uint32_t, uint32_t, bool, bool,
                                        std::vector<TMEMRegion*>*) {
    qv::not_built("Kiln::FramebufferManager::recordTMEMLoad");
}

bool FramebufferManager::rectFromAddressRange(const Framebuffer&, uint32_t, uint32_t, uint32_t, uint32_t,
                                              FramebufferTile&) {
    qv::not_built("Kiln::FramebufferManager::rectFromAddressRange");
}

void FramebufferManager::resetTMEMRegionFlags() {
    for (TMEMRegion& region : tmemRegions) region.drawnThisFrame = false;
}

TileLookup FramebufferManager::tileFromTMEM(uint32_t tmemStart, uint32_t tmemEnd, uint32_t, uint8_t siz, uint8_t fmt,
                                            bool, uint8_t) {
    // 32-bit RGBA texels sit half in each TMEM half.
    const bool bothHalves = siz == 3 && fmt == 0;
    for (const TMEMRegion& region : tmemRegions) {
        const bool low = region.start < tmemEnd && tmemStart < region.end;
        const bool high = bothHalves && region.start < tmemEnd + 256 && tmemStart + 256 < region.end;
        if (low || high) qv::not_built("Kiln::FramebufferManager::tileFromTMEM");
    }
    return {};
}

uint64_t FramebufferManager::obtainTileCopy(uint32_t, uint32_t) {
    qv::not_built("Kiln::FramebufferManager::obtainTileCopy");
}

void FramebufferManager::resetTileCopies() {
    // Tile copies and the manager's temporary texture pool come with the
    // framebuffer tracking; ending the generation is all there is until then.
    tileCopyGeneration += 1;
}

void FramebufferManager::hashModifiedFramebuffers(const uint8_t* rdram) {
    for (auto& [address, record] : framebuffers) {
        if (record.maxHeight == 0 || record.ramBytes == 0) continue;
        // A record reaching past guest RAM hashes the part inside it.
        const uint64_t end = std::min<uint64_t>(uint64_t(record.addressStart) + record.ramBytes, qv::kRdramSize);
        const uint64_t start = std::min<uint64_t>(record.addressStart, end);
        record.ramHash = XXH3_64bits(rdram + start, end - start);
    }
}

}  // namespace Kiln
