// The guest records of part animation and texture animation, each laid out
// once: the descriptors the animation channels play, the keys of a part, the
// deferred matrix copies, and the texture slots and bindings. Guest
// big-endian layouts, read and written field by field through guest memory.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

// A part-animation descriptor: key count N, N byte rates, part count P, then
// P PartAnimRecords from the next multiple of 4 after +N+2.
namespace PartAnimDescriptor {
inline constexpr uint32_t kKeyCount = 0;  // byte
inline constexpr uint32_t kRates = 1;     // N bytes
constexpr uint32_t rate(uint32_t descriptor, uint32_t key) { return descriptor + kRates + key; }
constexpr uint32_t part_count(uint32_t descriptor, uint32_t keys) { return descriptor + kRates + keys; }
constexpr uint32_t first_record(uint32_t descriptor, uint32_t keys) { return (descriptor + keys + 2 + 3) & ~3u; }
}  // namespace PartAnimDescriptor

// One key of one part, 20 bytes: 8.8 scales, 16-bit angles, whole-unit translations.
namespace PartKey {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kScale = 0;         // s16 x, y, z
inline constexpr uint32_t kRotationX = 6;     // s16
inline constexpr uint32_t kRotationY = 8;     // s16
inline constexpr uint32_t kRotationZ = 10;    // s16
inline constexpr uint32_t kTranslation = 12;  // s16 x, y, z
inline constexpr uint32_t kHalves = 9;        // the s16 fields from +0 to +16
}  // namespace PartKey

// The animation of one part, 8 + 20 N bytes: where its matrix goes in a
// matrix buffer, where its base matrix (and the post matrix 64 bytes on) is,
// and its N keys.
namespace PartAnimRecord {
inline constexpr uint32_t kDestination = 0;  // u32, relative to a matrix buffer
inline constexpr uint32_t kBase = 4;         // u32, relative to the same buffer
inline constexpr uint32_t kKeys = 8;
constexpr uint32_t size(uint32_t keys) { return kKeys + PartKey::kSize * keys; }
constexpr uint32_t key(uint32_t record, uint32_t k) { return record + kKeys + PartKey::kSize * k; }
}  // namespace PartAnimRecord

// The model's animation header, which the set-up reads.
namespace PartAnimHeader {
inline constexpr uint32_t kDescriptorList = 0x10;  // u32 offset of 32 u16 descriptor offsets
inline constexpr uint32_t kMatrixImage = 0x18;     // u32 offset of the matrix image record
// The image record: u32 buffer bytes T, u32 image bytes L, L bytes.
inline constexpr uint32_t kImageBufferBytes = 0;
inline constexpr uint32_t kImageBytes = 4;
inline constexpr uint32_t kImage = 8;
}  // namespace PartAnimHeader

// A copy of one matrix into the other buffer, due at a frame parity; 120
// slots. A source of 0 marks a free slot.
namespace MatrixCopySlot {
inline constexpr uint32_t kFirst = gMatrixCopySlots.address;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 120;
inline constexpr uint32_t kSource = 0;
inline constexpr uint32_t kDestination = 4;
inline constexpr uint32_t kParity = 8;
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
static_assert(at(kCount) == gMatrixCopyMark.address, "the mark follows the last slot");
}  // namespace MatrixCopySlot

// The blend and merge descriptors: two keys of rate 1, then 48-byte records.
namespace PoseDescriptor {
inline constexpr uint32_t kArea = 6144;
inline constexpr uint32_t kPartCount = 3;  // byte
inline constexpr uint32_t kRecords = 4;
inline constexpr uint32_t kRecordSize = PartAnimRecord::size(2);     // 48
inline constexpr uint32_t kRoom = (kArea - kRecords) / kRecordSize;  // 127
inline constexpr uint32_t kBlendChannel = 31;
inline constexpr uint32_t kMergeChannel = 30;
static_assert(gPoseScratch.address + kArea == gSplineKeyIndex.address, "the scratch area ends at the key indices");
}  // namespace PoseDescriptor

// A texture animation: the vehicle type whose model it is on, key count N,
// textures per key M, the cross-fade flag, N u16 rates, then N x M u16
// texture numbers.
namespace TextureAnimDescriptor {
inline constexpr uint32_t kVehicleType = 0;    // byte
inline constexpr uint32_t kKeyCount = 1;       // byte
inline constexpr uint32_t kPerKey = 2;         // byte
inline constexpr uint32_t kCrossFade = 3;      // byte
inline constexpr uint32_t kRates = 4;          // N u16
inline constexpr uint32_t kList = 0x802C23B4;  // descriptor addresses, ended by -1
constexpr uint32_t rate(uint32_t descriptor, uint32_t key) { return descriptor + kRates + 2 * key; }
constexpr uint32_t textures(uint32_t descriptor, uint32_t keys, uint32_t per_key, uint32_t key) {
    return descriptor + kRates + 2 * keys + 2 * per_key * key;
}
}  // namespace TextureAnimDescriptor

// One 4 KiB texture held for a texture animation; 12 slots.
namespace TextureSlot {
inline constexpr uint32_t kFirst = gTextureSlots.address;
inline constexpr uint32_t kSize = 4112;
inline constexpr uint32_t kCount = 12;
inline constexpr uint32_t kOwner = 0;    // u32: descriptor
inline constexpr uint32_t kTexture = 4;  // u16: texture number
inline constexpr uint32_t kInUse = 6;    // byte
inline constexpr uint32_t kAge = 7;      // byte: frames of the owner since the last use
inline constexpr uint32_t kData = 16;    // 4096 bytes
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
static_assert(at(kCount) == gTextureBindings.address, "the bindings follow the last slot");
}  // namespace TextureSlot

// Where a vehicle's display list loads an animated texture: the descriptor,
// the offset of the SETTIMG command's address word from the list's start,
// and the texture's index within a key. Room for 20.
namespace TextureBinding {
inline constexpr uint32_t kFirst = gTextureBindings.address;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kRoom = 20;
inline constexpr uint32_t kDescriptor = 0;
inline constexpr uint32_t kOffset = 4;
inline constexpr uint32_t kIndex = 8;
static_assert(kFirst + kRoom * kSize == gTextureBindingEnd.address, "the end word follows the twentieth binding");
}  // namespace TextureBinding

static_assert(AnimChannel::kKeyedTable == gKeyedChannels.address);
