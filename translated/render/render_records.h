// Guest records of the render core and the ground tracks, in the form of
// translated/game/game_records.h: kSize, the field offsets, at(i).
#pragma once

#include <cstdint>

#include "translated/render/render_globals.h"

// One camera-history entry, six f32 in render units: the camera (its 16.16
// position / 65536) then the player (its position / 32).
namespace CameraHistoryEntry {
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kSlots = 11;  // the ring: at most 10 valid entries
inline constexpr uint32_t kCameraX = 0x00;
inline constexpr uint32_t kCameraY = 0x04;
inline constexpr uint32_t kCameraZ = 0x08;
inline constexpr uint32_t kPlayerX = 0x0C;
inline constexpr uint32_t kPlayerY = 0x10;
inline constexpr uint32_t kPlayerZ = 0x14;
constexpr uint32_t at(uint32_t slot) { return gCameraHistory.address + slot * kSize; }
static_assert(at(kSlots) == gCameraHistoryNext.address, "the ring indices follow the eleventh slot");
}  // namespace CameraHistoryEntry

// The afterimage's per-layer model-view matrices, ten per frame parity.
namespace AfterimageMatrix {
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kLayers = 10;
constexpr uint32_t at(uint32_t parity, uint32_t layer) {
    return gAfterimageMatrices.address + parity * kLayers * kSize + layer * kSize;
}
static_assert(at(2, 0) == gSnapshotImage.address, "twenty matrices up to the snapshot image word");
}  // namespace AfterimageMatrix

// One sample of the ground-track ring, 28 bytes: the left and right edge of
// each wheel's mark (s16 world units), the two ribbon alphas and two flags.
namespace TrackSample {
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kCount = 80;
inline constexpr uint32_t kWheelALeft = 0x00;   // s16 x, y, z
inline constexpr uint32_t kWheelARight = 0x06;
inline constexpr uint32_t kWheelBLeft = 0x0C;
inline constexpr uint32_t kWheelBRight = 0x12;
inline constexpr uint32_t kAlphaA = 0x18;
inline constexpr uint32_t kAlphaB = 0x19;
inline constexpr uint32_t kStripEnd = 0x1A;     // 1: the undrawn last sample of an interrupted strip
inline constexpr uint32_t kOneTrack = 0x1B;     // non-zero: wheel A's ribbon only
constexpr uint32_t at(uint32_t index) { return gTrackSamples.address + index * kSize; }
static_assert(at(kCount) == gTrackRead.address, "the ring indices follow the eightieth sample");
}  // namespace TrackSample

// One row of the no-mark zone table: a NoTrackZone list [start, end) and the
// level it belongs to.
namespace NoTrackZoneRow {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 11;
inline constexpr uint32_t kStart = 0x00;
inline constexpr uint32_t kEnd = 0x04;
inline constexpr uint32_t kLevel = 0x08;  // byte
constexpr uint32_t at(uint32_t index) { return gNoTrackZones.address + index * kSize; }
}  // namespace NoTrackZoneRow

// A no-mark zone, 16 bytes: a triangle in the x/z plane and a height band (s16 world units).
namespace NoTrackZone {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kX1 = 0x00;
inline constexpr uint32_t kZ1 = 0x02;
inline constexpr uint32_t kX2 = 0x04;
inline constexpr uint32_t kZ2 = 0x06;
inline constexpr uint32_t kX3 = 0x08;
inline constexpr uint32_t kZ3 = 0x0A;
inline constexpr uint32_t kYLow = 0x0C;
inline constexpr uint32_t kYHigh = 0x0E;
}  // namespace NoTrackZone
