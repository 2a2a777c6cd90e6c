#include "core/hooks/frontend_texture_rects.h"

#include "core/guest/guest_memory.h"
#include "host/entry/program_state.h"

namespace qv {

namespace {

constexpr uint32_t kRangeLimit = 0x800000;  // the console's memory
constexpr uint32_t kRangeMost = 0x1000;
constexpr uint32_t kGroups = 2;

constexpr uint32_t kOpcodeMask = 0xFF000000;
constexpr uint32_t kSetTile = 0xF5000000, kTextureRect = 0xE4000000;
constexpr uint32_t kTileField = 0x07000000;
// The sprite's tile set-up: RGBA 16-bit, 16 words a line, T mask 6, and its
// size of 64 x 32 texels (lower right 252, 124 in 10.2).
constexpr uint32_t kSpriteTileW0 = 0xF5102000, kSpriteTileW1 = 0x00058200;
constexpr uint32_t kTileSizeW0 = 0xF2000000, kSpriteTileSizeW1 = 0x000FC07C;
// The two words that follow a texture rectangle.
constexpr uint32_t kRdpHalf2 = 0xB3000000, kRdpHalfCont = 0xB2000000;
constexpr uint32_t kStartT = 0x0800;  // 64.0 in s10.5

constexpr uint32_t kMaskTClear = 0x28000, kMaskTFive = 0x14000;  // T mask 6 -> 5
constexpr uint32_t kKeepS = 0xFFFF0400, kHalfT = 0x0400;         // T 64.0 -> 32.0

}  // namespace

double frontend_resolution_scale() { return program_state().published_scale; }

bool patch_frontend_texture_rects(uint8_t* rdram, uint32_t start, uint32_t end, bool enable) {
    if (!enable) return false;
    const uint32_t s = start & 0x1FFFFFFF;
    const uint32_t e = end & 0x1FFFFFFF;
    if (s % 8 != 0 || e % 8 != 0 || e <= s || e > kRangeLimit || e - s > kRangeMost) return false;
    auto word = [rdram](uint32_t offset) { return read_u32(rdram, kGuestBase | offset); };

    uint32_t tiles[kGroups] = {}, rects[kGroups] = {};
    uint32_t tile_count = 0, rect_count = 0;
    bool pending = false;  // a tile set-up waits for its rectangle
    for (uint32_t offset = s; offset < e;) {
        const uint32_t w0 = word(offset), w1 = word(offset + 4);
        const uint32_t opcode = w0 & kOpcodeMask;
        if (opcode == kSetTile && (w1 & kTileField) == 0) {
            if (tile_count >= kGroups || w0 != kSpriteTileW0 || w1 != kSpriteTileW1 || offset + 16 > e ||
                word(offset + 8) != kTileSizeW0 || word(offset + 12) != kSpriteTileSizeW1) {
                return false;
            }
            tiles[tile_count++] = offset + 4;
            pending = true;
            offset += 8;  // the tile size is passed over as any other command
        } else if (opcode == kTextureRect) {
            if (!pending || rect_count >= kGroups || (w1 & kTileField) != 0 || offset + 24 > e ||
                word(offset + 8) != kRdpHalf2 || word(offset + 16) != kRdpHalfCont ||
                (word(offset + 12) & 0xFFFF) != kStartT) {
                return false;
            }
            rects[rect_count++] = offset + 12;
            pending = false;
            offset += 24;
        } else {
            offset += 8;
        }
    }
    if (tile_count != kGroups || rect_count != kGroups) return false;

    for (uint32_t k = 0; k < kGroups; ++k) {
        const uint32_t tile = kGuestBase | tiles[k], rect = kGuestBase | rects[k];
        write_u32(rdram, tile, (read_u32(rdram, tile) & ~kMaskTClear) | kMaskTFive);
        write_u32(rdram, rect, (read_u32(rdram, rect) & kKeepS) | kHalfT);
    }
    return true;
}

}  // namespace qv
