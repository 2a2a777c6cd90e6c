#include "tests/support/geometry_records.h"

#include "core/guest/guest_memory.h"

namespace qv::test {

std::array<uint8_t, kGuestVertexSize> guest_vertex_bytes(const GuestVertex& v) {
    const uint16_t halves[] = {static_cast<uint16_t>(v.x), static_cast<uint16_t>(v.y), static_cast<uint16_t>(v.z),
                               v.flag, static_cast<uint16_t>(v.s), static_cast<uint16_t>(v.t)};
    std::array<uint8_t, kGuestVertexSize> bytes{};
    for (int i = 0; i < 6; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(halves[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(halves[i]);
    }
    bytes[12] = v.r;
    bytes[13] = v.g;
    bytes[14] = v.b;
    bytes[15] = v.a;
    return bytes;
}

void write_guest_vertex(uint8_t* rdram, uint32_t address, const GuestVertex& v) {
    const std::array<uint8_t, kGuestVertexSize> bytes = guest_vertex_bytes(v);
    for (uint32_t i = 0; i < kGuestVertexSize; ++i) write_u8(rdram, address + i, bytes[i]);
}

void write_guest_vertices(uint8_t* rdram, uint32_t address, std::initializer_list<GuestVertex> vertices) {
    for (const GuestVertex& v : vertices) {
        write_guest_vertex(rdram, address, v);
        address += kGuestVertexSize;
    }
}

void write_guest_light(uint8_t* rdram, uint32_t address, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y,
                       int8_t z) {
    const uint8_t bytes[16] = {r, g, b, 0, r, g, b, 0, static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                               static_cast<uint8_t>(z), 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) write_u8(rdram, address + i, bytes[i]);
}

}  // namespace qv::test
