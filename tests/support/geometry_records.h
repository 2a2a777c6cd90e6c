// The guest records the geometry commands read, as F3D lays them out: 16-byte
// vertices and 16-byte directional lights, written at a guest address.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace qv::test {

// s16 x, y, z, a flag half, s16 texture s and t (texels x 32) and the colour
// bytes.
struct GuestVertex {
    int16_t x = 0, y = 0, z = 0;
    uint16_t flag = 0;
    int16_t s = 0, t = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;  // with lighting on, r, g, b hold the normal
};

inline constexpr uint32_t kGuestVertexSize = 16;

// The vertex as the console stores it, big-endian.
std::array<uint8_t, kGuestVertexSize> guest_vertex_bytes(const GuestVertex& vertex);
// Written at a guest address, and a run of them one after another.
void write_guest_vertex(uint8_t* rdram, uint32_t address, const GuestVertex& vertex);
void write_guest_vertices(uint8_t* rdram, uint32_t address, std::initializer_list<GuestVertex> vertices);
// A light: colour, its copy, direction (s8) and the pad bytes. An ambient
// light reads only its first 8 bytes.
void write_guest_light(uint8_t* rdram, uint32_t address, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y,
                       int8_t z);

}  // namespace qv::test
