#include "tests/support/synthetic_effects.h"

#include "core/guest/guest_memory.h"
#include "translated/level/frame_world_records.h"

namespace qv::test {
namespace {

constexpr uint16_t kRgba16 = 0x0002;  // the texture-load emitter's format word: RGBA, 16-bit texels
constexpr int16_t kNoColourTable = -1;
constexpr uint16_t kWhite = 0xFFFF, kClear = 0x0000;

}  // namespace

std::vector<uint8_t> synthetic_respawn_frame(uint32_t frame) {
    // Radius 15 in the first frame, two texels less in each next one.
    const int radius = 15 - 2 * static_cast<int>(frame);
    const int centre2 = kSyntheticRespawnBlock - 1;  // the block's centre, doubled
    std::vector<uint8_t> texels;
    texels.reserve(kSyntheticRespawnBlock * kSyntheticRespawnBlock * 2);
    for (int t = 0; t < kSyntheticRespawnBlock; ++t) {
        for (int s = 0; s < kSyntheticRespawnBlock; ++s) {
            const int dx = 2 * s - centre2, dy = 2 * t - centre2;
            const uint16_t texel = dx * dx + dy * dy <= 4 * radius * radius ? kWhite : kClear;
            texels.push_back(static_cast<uint8_t>(texel >> 8));
            texels.push_back(static_cast<uint8_t>(texel));
        }
    }
    return texels;
}

std::optional<RomItem> synthetic_effect_item(uint32_t item) {
    if (item < kSyntheticRespawnFrameItem || item >= kSyntheticRespawnFrameItem + kSyntheticRespawnFrames) {
        return std::nullopt;
    }
    return stored_item(synthetic_respawn_frame(item - kSyntheticRespawnFrameItem));
}

void write_synthetic_effects(uint8_t* rdram) {
    const uint32_t def = kSyntheticRespawnSprite;
    write_s16(rdram, def + SpriteDef::kColourTable, kNoColourTable);
    write_u8(rdram, def + SpriteDef::kColumns, 1);
    write_u8(rdram, def + SpriteDef::kRows, 1);
    write_u16(rdram, def + SpriteDef::kFormat, kRgba16);
    for (uint32_t channel = 0; channel < 4; ++channel) write_u8(rdram, def + SpriteDef::kColour + channel, 0xFF);
    write_u16(rdram, def + SpriteDef::kWidth, kSyntheticRespawnBlock);
    write_u16(rdram, def + SpriteDef::kHeight, kSyntheticRespawnBlock);
    write_u16(rdram, def + SpriteDef::kFrames, kSyntheticRespawnFrames);
    for (uint32_t frame = 0; frame < kSyntheticRespawnFrames; ++frame) {
        write_u16(rdram, def + SpriteDef::kBlockItems + 2 * frame,
                  static_cast<uint16_t>(kSyntheticRespawnFrameItem + frame));
    }
    write_u32(rdram, kSyntheticEffectDescriptors + 4 * kSyntheticRespawnEffect, def);
}

}  // namespace qv::test
