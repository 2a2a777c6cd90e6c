#include "renderer/gpu/framebuffer_manager.h"

#include <algorithm>

#include <xxhash.h>

#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"

namespace Kiln {

void Framebuffer::addToAccumulators(const int32_t counts[4]) {
    for (int i = 0; i < 4; ++i) ditherPatterns[i] += static_cast<uint32_t>(counts[i]);
}

void Framebuffer::clearChangeFlags() {
    widthChanged = false;
    sizChanged = false;
    overwritten = false;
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
