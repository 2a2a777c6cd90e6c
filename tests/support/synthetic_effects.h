// The effect sprites of the synthetic image: the respawn effect (effect 19,
// which a vehicle put back at its respawn point and the failed level's spin
// start) as a camera-facing sprite of one 32 x 32 block, a white disc that
// shrinks over kSyntheticRespawnFrames frames, its entry in the game's table
// of effect descriptors and its frames' texels as ROM items. Made by the
// tests' own writers at the game's addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/rom_item_store.h"

namespace qv::test {

inline constexpr uint32_t kSyntheticRespawnEffect = 19;
// The effect descriptor table: one SpriteDef address per effect index.
inline constexpr uint32_t kSyntheticEffectDescriptors = 0x802C3FFC;
// The respawn effect's SpriteDef, in the code segment's data among the game's other sprites.
inline constexpr uint32_t kSyntheticRespawnSprite = 0x802C3F80;
inline constexpr uint16_t kSyntheticRespawnFrames = 8;
inline constexpr uint16_t kSyntheticRespawnBlock = 32;        // texels and model units a side
inline constexpr uint32_t kSyntheticRespawnRgb = 0xFFFFFF;    // the disc's texels
inline constexpr uint32_t kSyntheticRespawnFrameItem = 3002;  // the first frame's ROM item, then one per frame

// Frame k's texels, big-endian 16-bit RGBA: an opaque white disc whose
// radius shrinks from frame to frame, clear around it.
std::vector<uint8_t> synthetic_respawn_frame(uint32_t frame);
// The ROM items of the effect's frames, none for any other item.
std::optional<RomItem> synthetic_effect_item(uint32_t item);
// The respawn effect's SpriteDef and its entry in the descriptor table (code segment data).
void write_synthetic_effects(uint8_t* rdram);

}  // namespace qv::test
