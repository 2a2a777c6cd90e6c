// The layouts of the front end's own guest records, in the form of
// translated/game/game_records.h (the window records, which the whole game
// reads, are there).
#pragma once

#include <cstdint>

// One level of the level select, 48 bytes per level (front-end segment data;
// only the sphere point at +0x24..+0x2C is written at run time).
namespace LevelMenuRecord {
inline constexpr uint32_t kFirst = 0x8020D810;  // gLevelMenuTable
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kLatitude = 0x10;   // f32, degrees
inline constexpr uint32_t kLongitude = 0x14;  // f32, degrees
inline constexpr uint32_t kBonusLevels = 0x18;  // s8[4]: the level opened by bonus item b, -1 ends
inline constexpr uint32_t kBonusLevelCount = 4;
inline constexpr uint32_t kNeighbours = 0x1C;  // s8[8]: levels reached from this one, -1 ends
inline constexpr uint32_t kNeighbourCount = 8;
inline constexpr uint32_t kPointX = 0x24;  // f32: the level's point on a sphere of radius kSphereRadius
inline constexpr uint32_t kPointY = 0x28;
inline constexpr uint32_t kPointZ = 0x2C;
inline constexpr float kSphereRadius = 250.0f;
constexpr uint32_t at(uint32_t level) { return kFirst + level * kSize; }
static_assert(kBonusLevels + kBonusLevelCount == kNeighbours, "the neighbours follow the bonus levels");
static_assert(kNeighbours + kNeighbourCount == kPointX, "the sphere point follows the neighbours");
static_assert(kPointZ + 4 == kSize, "the point ends the record");
}  // namespace LevelMenuRecord

// The award names of the front-end data: one 8-byte record per award count,
// the word at +0 pointing at the name. Entries 0..30 exist.
namespace AwardNameRecord {
inline constexpr uint32_t kFirst = 0x802081C0;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kText = 0x00;  // u32: the name's byte string
inline constexpr uint32_t kLast = 30;
inline constexpr uint32_t kBreaks = 0x802082B8;  // byte per award: spaces before the line break
constexpr uint32_t at(uint32_t award) { return kFirst + award * kSize; }
}  // namespace AwardNameRecord
