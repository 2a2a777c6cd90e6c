// The run-time records the level start builds from the block's face, group,
// shaped-record, trigger-volume and point sections, read by the world code and
// the level object modules. The faces themselves are StructureRecords
// (translated/game/game_records.h); the point records are the PlacedTriangles
// of the ground code (translated/vehicles/vehicle_records.h).
#pragma once

#include <cstdint>

#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

// Level data halves are big-endian at any alignment: read and written a byte at a time.
namespace LevelData {
inline uint16_t read_u16(const uint8_t* rdram, uint32_t address) {
    return static_cast<uint16_t>(qv::read_u8(rdram, address) << 8 | qv::read_u8(rdram, address + 1));
}
inline int16_t read_s16(const uint8_t* rdram, uint32_t address) {
    return static_cast<int16_t>(read_u16(rdram, address));
}
inline void write_u16(uint8_t* rdram, uint32_t address, uint16_t value) {
    qv::write_u8(rdram, address, static_cast<uint8_t>(value >> 8));
    qv::write_u8(rdram, address + 1, static_cast<uint8_t>(value));
}
}  // namespace LevelData

// A source face in the level block or a building model: nine big-endian s16
// (three points), then a big-endian u16; read byte by byte, any alignment.
namespace StructureSource {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kPoints = 0x00;
inline constexpr uint32_t kWord = 0x12;
inline constexpr uint32_t kCellSize = 22;    // a cell face: +0x14 and +0x15 follow
inline constexpr uint32_t kSharedSize = 21;  // a shaped record's face: its id at +0x14
inline constexpr uint32_t kPartSize = 25;    // a building part face: five bytes from +0x14
inline constexpr uint32_t kByte14 = 0x14;
inline constexpr uint32_t kByte15 = 0x15;
inline constexpr uint32_t kByte16 = 0x16;
inline constexpr uint32_t kByte17 = 0x17;
inline constexpr uint32_t kByte18 = 0x18;
}  // namespace StructureSource

// Faces the world code collides with: the shared faces of the shaped records
// fill the fixed table from StructureRecord::kFirst up to gSharedStructuresEnd.
namespace SharedStructures {
inline constexpr uint32_t kFirst = StructureRecord::kFirst;
inline constexpr uint32_t kRoom = 110;
inline constexpr uint32_t kEnd = kFirst + kRoom * StructureRecord::kSize;
}  // namespace SharedStructures

// A labelled group of faces, 252 bytes; the table runs up to gStructureGroupsEnd.
namespace StructureGroup {
inline constexpr uint32_t kFirst = 0x803BD310;
inline constexpr uint32_t kSize = 252;
inline constexpr uint32_t kRoom = 8;
inline constexpr uint32_t kLabelLength = 0x00;  // byte: how many vehicle types the label lists
inline constexpr uint32_t kLabel = 0x01;        // bytes: the vehicle types a gate lets through
inline constexpr uint32_t kLabelRoom = 7;
inline constexpr uint32_t kFaces = 0x08;  // u32 per face
inline constexpr uint32_t kFaceRoom = 60;
inline constexpr uint32_t kFaceCount = 0xF8;  // byte
inline constexpr uint32_t kKey = 0xF9;  // byte: the source group's first byte; non-zero: vehicles passing are tracked
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(kLabel + kLabelRoom == kFaces && kFaces + 4 * kFaceRoom == kFaceCount);
static_assert(at(kRoom) == gStructureGroupsEnd.address, "the end word follows the eighth group");
}  // namespace StructureGroup

// A shaped record, 220 bytes: shape data and the ids of its shared faces; the
// table runs up to gShapedRecordsEnd.
namespace ShapedRecord {
inline constexpr uint32_t kFirst = 0x803BC1D0;
inline constexpr uint32_t kSize = 220;
inline constexpr uint32_t kRoom = 20;
inline constexpr uint32_t kShape = 0x00;  // kind != 0: N s16; kind 0: N boxes of six s32, then a u32
inline constexpr uint32_t kShapeRoom = 0xC4;
inline constexpr uint32_t kBoxSize = 24;
inline constexpr uint32_t kValueRoom = 98;
inline constexpr uint32_t kBoxRoom = 8;
inline constexpr uint32_t kGroup = 0xC4;       // byte
inline constexpr uint32_t kKind = 0xC5;        // byte
inline constexpr uint32_t kShapeCount = 0xC6;  // byte N
inline constexpr uint32_t kFaceCount = 0xC7;   // byte M
inline constexpr uint32_t kFaceIds = 0xC8;     // M bytes
inline constexpr uint32_t kFaceRoom = 8;
inline constexpr uint32_t kDataCount = 0xD0;  // byte P
inline constexpr uint32_t kData = 0xD1;       // P bytes
inline constexpr uint32_t kDataRoom = 11;
// A record acts for the vehicle type in kGroup: its faces (the shared ones of
// list kFaceIds, and the vehicle's own of list kOwnFaceIds) are off while its
// condition holds. Kind 0: the vehicle stands in one of the boxes (ground
// triangles x0, z0, x1, z1, x2, z2) with its heading in the u16 range lo, hi
// that follows the last one; other kinds: N (channel, key position) byte pairs.
inline constexpr uint32_t kOwnFaceCount = kDataCount;
inline constexpr uint32_t kOwnFaceIds = kData;
inline constexpr uint32_t kPairSize = 2;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(2 * kValueRoom == kShapeRoom && kBoxRoom * kBoxSize + 4 == kShapeRoom);
static_assert(kFaceIds + kFaceRoom == kDataCount && kData + kDataRoom == kSize);
static_assert(SharedStructures::kEnd == kFirst, "the shaped records follow the shared faces");
static_assert(at(kRoom) == gSharedStructuresEnd.address, "the end words follow the twentieth record");
}  // namespace ShapedRecord

// A trigger volume, 36 bytes; the table runs up to gTriggerVolumesEnd.
namespace TriggerVolume {
inline constexpr uint32_t kFirst = 0x803BDFD8;
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kRoom = 50;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z: source u16 x 32
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kRadius = 0x0C;     // s32
inline constexpr uint32_t kMode = 0x10;       // byte
inline constexpr uint32_t kByte11 = 0x11;     // byte: the first after the type list
inline constexpr uint32_t kBuilding = kByte11;  // byte: number of the building whose destruction disables it
inline constexpr uint32_t kEnabled = 0x12;    // byte: 1
inline constexpr uint32_t kTypeCount = 0x13;  // byte L
inline constexpr uint32_t kValue = 0x14;      // byte: the second after the type list
inline constexpr uint32_t kTypes = 0x15;      // L vehicle types
inline constexpr uint32_t kTypeRoom = 15;
// The source: four big-endian u16 (x, y, z, radius), mode, L, L types, two bytes.
inline constexpr uint32_t kSourceMode = 8;
inline constexpr uint32_t kSourceTypeCount = 9;
inline constexpr uint32_t kSourceTypes = 10;
constexpr uint32_t source_size(uint32_t types) { return 12 + types; }
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(kTypes + kTypeRoom == kSize);
static_assert(at(kRoom) == gLevelDisplayLists.address, "the volumes reach up to the entry list words");
}  // namespace TriggerVolume

// The point records that follow the matrix banks: the placed triangles.
namespace PointRecord = PlacedTriangle;

// The source of the point records after the bank size: groups of a 44-byte
// header and 68-byte items, up to the group whose id is -1.
namespace PointGroup {
inline constexpr uint32_t kHeaderSize = 44;
inline constexpr uint32_t kId = 0x00;         // s16
inline constexpr uint32_t kItemCount = 0x28;  // u32
inline constexpr uint32_t kItemSize = 68;     // nine s16 at +0, a byte at +0x12
inline constexpr uint32_t kItemByte = 0x12;
inline constexpr int16_t kLastId = -1;
}  // namespace PointGroup

// A target marker of the static table in the code segment's data, 48 bytes.
namespace MarkerQuad {
inline constexpr uint32_t kFirst = 0x80306480;
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z in 1/32 world unit
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kGroups = 0x0C;    // bytes: structure groups to clear, ended by 0xFF
inline constexpr uint32_t kHalfSize = 0x14;  // byte
inline constexpr uint32_t kLevel = 0x15;     // byte: 0xFF ends the table
inline constexpr uint32_t kCorners = 0x16;   // four s16 x, y, z triples
inline constexpr uint32_t kData = kCorners;   // what the objective display is handed
inline constexpr uint8_t kGroupsEnd = 0xFF;
inline constexpr uint8_t kTableEnd = 0xFF;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
}  // namespace MarkerQuad

// The console's 64-byte fixed-point matrix: sixteen s16 integer parts, then
// sixteen u16 fractions.
namespace FixedMatrix {
inline constexpr uint32_t kSize = 64;
// Identity matrices from `start`, one 64-byte matrix at a time while below `end`.
inline void fill_identity(uint8_t* rdram, uint32_t start, uint32_t end) {
    for (uint32_t matrix = start; matrix < end; matrix += kSize) {
        qv::fill_guest(rdram, matrix, 0, kSize);
        for (uint32_t diagonal = 0; diagonal < 4; ++diagonal) qv::write_u16(rdram, matrix + 10 * diagonal, 1);
    }
}
}  // namespace FixedMatrix
