// The level block's world chunk and zone records and the sprite effect
// records: what the per-frame world lists and the sprite slots read.
#pragma once

#include <cstdint>

// A chunk of a layer's world geometry tied to one grid A cell, 20 bytes. Its
// three offsets are from the level block's start: the full list (material
// set-up, then geometry), the geometry alone, and the end of both.
namespace CellChunk {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kFull = 0x00;      // u32
inline constexpr uint32_t kGeometry = 0x04;  // u32
inline constexpr uint32_t kEnd = 0x08;       // u32, exclusive
inline constexpr uint32_t kMaterial = 0x0C;  // u32, 0 .. 0x7FFF
inline constexpr uint32_t kCell = 0x10;      // u32, grid A cell index
}  // namespace CellChunk

// A chunk tied to several cells: the CellChunk's first four words, a count
// and that many ascending grid A cell indices.
namespace SpanChunk {
inline constexpr uint32_t kCount = 0x10;  // u32
inline constexpr uint32_t kCells = 0x14;  // u32 each
constexpr uint32_t size(uint32_t count) { return 20 + 4 * count; }
}  // namespace SpanChunk

// A rectangle of the level with a height, 10 bytes (camera and level-object zones).
namespace HeightZone {
inline constexpr uint32_t kSize = 10;
inline constexpr uint32_t kMinX = 0, kMinZ = 2, kMaxX = 4, kMaxZ = 6;  // s16, inclusive
inline constexpr uint32_t kHeight = 8;                                 // s16
}  // namespace HeightZone

// A camera-facing sprite's description in the game's data; its address is
// the sprite's identity.
namespace SpriteDef {
inline constexpr uint32_t kColourTable = 0x00;  // s16 ROM item of the 256-byte colour table, -1 none
inline constexpr uint32_t kColumns = 0x02;      // byte: columns of texture blocks
inline constexpr uint32_t kRows = 0x03;         // byte: columns x rows <= 4
inline constexpr uint32_t kFormat = 0x04;       // u16: the texture-load emitter's format word
inline constexpr uint32_t kColour = 0x06;       // four bytes: red, green, blue, alpha of every corner
inline constexpr uint32_t kWidth = 0x0A;        // u16: block width, model units and texels
inline constexpr uint32_t kHeight = 0x0C;       // u16
inline constexpr uint32_t kFrames = 0x0E;       // u16: animation frames
inline constexpr uint32_t kBlockItems = 0x10;   // u16 per frame, row and column: the blocks' ROM items
}  // namespace SpriteDef

// One of the 16 sprite effect slots, 60 bytes.
namespace SpriteSlot {
inline constexpr uint32_t kFirst = 0x803C4B70;
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kCount = 16;
inline constexpr uint32_t kDef = 0x00;          // u32: its SpriteDef
inline constexpr uint32_t kScale = 0x04;        // s32 16.16
inline constexpr uint32_t kPosition = 0x08;     // s32 x, y, z in world units x 2048
inline constexpr uint32_t kAcceleration = 0x14;  // s32 x, y, z per frame per frame
inline constexpr uint32_t kVelocity = 0x20;     // s32 x, y, z: launch velocity; y rewritten at each bounce
inline constexpr uint32_t kFloor = 0x2C;        // s32 x 2048
inline constexpr uint32_t kGroup = 0x30;        // byte: followed record's group (kind 1)
inline constexpr uint32_t kIndex = 0x31;        // byte: its index within the group
inline constexpr uint32_t kFrame = 0x32;        // byte
inline constexpr uint32_t kInUse = 0x33;        // byte
inline constexpr uint32_t kKind = 0x34;         // byte: 1 follows a record, else ballistic
inline constexpr uint32_t kLoadOption = 0x35;   // byte: the texture-load emitter's option
inline constexpr uint32_t kTick = 0x36;         // byte: frames since launch or the last bounce
inline constexpr uint32_t kBlocks = 0x37;       // four bytes: reserved block numbers, in block order
inline constexpr uint32_t kList = 0x3B;         // byte: 0 list A, else list B
inline constexpr uint8_t kKindFollow = 1;
inline constexpr uint32_t kMaxBlocks = 4;
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
static_assert(at(kCount) <= 0x803C4F30, "the work matrix follows the slots");
}  // namespace SpriteSlot

// One block of the texture block cache, 0x1010 bytes.
namespace TextureCacheBlock {
inline constexpr uint32_t kSize = 0x1010;
inline constexpr uint32_t kTexels = 0x0000;  // 4096 bytes
inline constexpr uint32_t kKey = 0x1000;     // u32: the SpriteDef, 0 = free
inline constexpr uint32_t kAge = 0x1004;     // u16: builds since its last use
inline constexpr uint32_t kFrame = 0x1006;   // byte: the animation frame it holds
}  // namespace TextureCacheBlock
