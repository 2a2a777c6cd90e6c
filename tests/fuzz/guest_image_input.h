// The guest-memory images of the fuzz targets over guest-driven interpreters:
// after a target's own header, the input is a run of chunks, each
//     space (1 byte), offset (4 bytes, big-endian), length (2 bytes, big-endian), bytes
// laid into guest RAM (space 0) or the RSP's DMEM (space 1; targets without
// DMEM treat it as guest RAM), in the guest's byte order, the offset taken
// modulo the space's size and the bytes cut at its end. Everything else stays
// zero, so a few kilobytes of input shape the whole 9 MiB block: a display list
// at one address, its vertices, matrices and textures far apart.
// The seed writer builds its images with the same chunk encoding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/guest/guest_memory.h"

namespace qv::fuzz {

inline constexpr size_t kChunkHeaderBytes = 7;

struct ImageChunk {
    uint8_t space = 0;
    uint32_t offset = 0;
    std::span<const uint8_t> bytes;
};

inline uint32_t read_big_endian(std::span<const uint8_t> bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[at + i];
    return value;
}

// Calls `lay` for every whole chunk header; a length past the input's end is cut to what is there.
template <typename Lay>
void for_each_image_chunk(std::span<const uint8_t> input, Lay&& lay) {
    size_t at = 0;
    while (input.size() - at >= kChunkHeaderBytes) {
        const uint8_t space = input[at];
        const uint32_t offset = read_big_endian(input, at + 1, 4);
        size_t length = read_big_endian(input, at + 5, 2);
        at += kChunkHeaderBytes;
        if (length > input.size() - at) length = input.size() - at;
        lay(ImageChunk{space, offset, input.subspan(at, length)});
        at += length;
    }
}

// Lays a chunk into guest RAM: its offset modulo the block's size, its bytes cut at the block's end.
inline void lay_guest_ram_chunk(uint8_t* rdram, const ImageChunk& chunk) {
    const uint32_t offset = chunk.offset % kRdramSize;
    const size_t length = std::min<size_t>(chunk.bytes.size(), kRdramSize - offset);
    copy_to_guest(rdram, kGuestBase + offset, chunk.bytes.first(length));
}

// One chunk's encoding, for the seed writer.
inline void append_image_chunk(std::vector<uint8_t>& input, uint8_t space, uint32_t offset,
                               std::span<const uint8_t> bytes) {
    input.push_back(space);
    for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<uint8_t>(offset >> shift));
    input.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    input.push_back(static_cast<uint8_t>(bytes.size()));
    input.insert(input.end(), bytes.begin(), bytes.end());
}

inline void append_big_endian(std::vector<uint8_t>& input, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace qv::fuzz
