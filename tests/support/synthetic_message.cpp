#include "tests/support/synthetic_message.h"

#include <iterator>
#include <stdexcept>

#include "core/guest/guest_memory.h"
#include "tests/support/free_room.h"
#include "tests/support/rgba5551_texel.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace qv::test {
namespace {

constexpr const char* kWriter = "the message window";

// The five messages' image sequences in the code segment's data: their
// tables of s16 item numbers and the images each one plays.
struct Sequence {
    uint32_t table;
    uint32_t images;
};
constexpr Sequence kSequences[] = {
    {0x802FBDD0, 13}, {0x802FBDEC, 21}, {0x802FBE18, 21}, {0x802FBE44, 30}, {0x802FBE80, 34}};
constexpr uint32_t kSequencesEnd = kSequences[4].table + 2 * kSequences[4].images;
// The pictures a sequence plays, over and over: the mouth closes and opens.
constexpr uint32_t kTalk[] = {0, 1, 2, 1};

// The window's vertices: the picture's quad, then the frame's, each from
// the bottom left corner anticlockwise on the screen.
constexpr uint32_t kOutlineVertices = 8;
constexpr uint32_t kFrameTextureSide = 32;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// The face, in doubled texel units from the picture's centre (a texel's
// centre lies at odd values): the head's radius, the eyes' centres and
// radius, the mouth's columns and its first row; its rows by picture.
constexpr int32_t kHeadRadius2 = 34;
constexpr int32_t kEyeX2 = 13, kEyeY2 = -11, kEyeRadius2 = 5;
constexpr uint32_t kMouthLeft = 13, kMouthRight = 27, kMouthTop = 26;
constexpr uint32_t kMouthRows[kSyntheticMessagePictures] = {2, 4, 7};

bool face_texel(uint32_t picture, uint32_t s, uint32_t t) {
    const auto x2 = static_cast<int32_t>(2 * s + 1 - kSyntheticMessageSide);
    const auto y2 = static_cast<int32_t>(2 * t + 1 - kSyntheticMessageSide);
    const auto within = [](int32_t dx, int32_t dy, int32_t r) { return dx * dx + dy * dy <= r * r; };
    if (!within(x2, y2, kHeadRadius2)) return false;
    if (within(x2 - kEyeX2, y2 - kEyeY2, kEyeRadius2) || within(x2 + kEyeX2, y2 - kEyeY2, kEyeRadius2)) return false;
    const bool mouth = s >= kMouthLeft && s < kMouthRight && t >= kMouthTop && t < kMouthTop + kMouthRows[picture];
    return !mouth;
}

// A vertex's texture coordinate, 10.5 fixed point.
int16_t texels(uint32_t count) { return static_cast<int16_t>(count << 5); }

void write_outline(uint8_t* rdram) {
    check_free(rdram, gMessageOutline.address, ObjectVtx::at(gMessageOutline.address, kOutlineVertices), kWriter);
    // Bottom left, bottom right, top right, top left: s and t in picture or frame sides.
    constexpr uint32_t kCorners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (uint32_t v = 0; v < kOutlineVertices; ++v) {
        const uint32_t side = v < 4 ? kSyntheticMessageSide : kFrameTextureSide;
        const uint32_t vertex = ObjectVtx::at(gMessageOutline.address, v);
        write_s16(rdram, vertex + ObjectVtx::kS, texels(kCorners[v % 4][0] * side));
        write_s16(rdram, vertex + ObjectVtx::kT, texels(kCorners[v % 4][1] * side));
        write_u32(rdram, vertex + ObjectVtx::kColor, kOpaqueWhite);
    }
}

}  // namespace

std::vector<uint8_t> synthetic_message_picture(uint32_t picture) {
    if (picture >= kSyntheticMessagePictures) throw std::out_of_range("the message window has three pictures");
    const uint16_t face = rgba5551_texel(kSyntheticMessageFaceRgb);
    const uint16_t ground = rgba5551_texel(kSyntheticMessageGroundRgb);
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * kSyntheticMessageSide * kSyntheticMessageSide);
    for (uint32_t t = 0; t < kSyntheticMessageSide; ++t) {
        for (uint32_t s = 0; s < kSyntheticMessageSide; ++s) {
            const uint16_t texel = face_texel(picture, s, t) ? face : ground;
            bytes.push_back(static_cast<uint8_t>(texel >> 8));
            bytes.push_back(static_cast<uint8_t>(texel));
        }
    }
    return bytes;
}

std::optional<RomItem> synthetic_message_item(uint32_t item) {
    if (item < kSyntheticMessagePictureItem || item >= kSyntheticMessagePictureItem + kSyntheticMessagePictures) {
        return std::nullopt;
    }
    return stored_item(synthetic_message_picture(item - kSyntheticMessagePictureItem));
}

void write_synthetic_message_code_data(uint8_t* rdram) {
    check_free(rdram, kSequences[0].table, kSequencesEnd, kWriter);
    for (const Sequence& sequence : kSequences) {
        for (uint32_t image = 0; image < sequence.images; ++image) {
            const uint32_t item = kSyntheticMessagePictureItem + kTalk[image % std::size(kTalk)];
            write_s16(rdram, sequence.table + 2 * image, static_cast<int16_t>(item));
        }
    }
    write_outline(rdram);
}

}  // namespace qv::test
