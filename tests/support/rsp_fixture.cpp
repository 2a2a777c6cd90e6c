#include "tests/support/rsp_fixture.h"

#include <cmath>
#include <cstring>

namespace qv::test {

void write_fixed_matrix(uint8_t* rdram, uint32_t address, const Kiln::Matrix4& m) {
    for (int i = 0; i < 16; ++i) {
        const int32_t fixed = static_cast<int32_t>(std::lround(m[i] * 65536.0));
        write_u16(rdram, address + 2 * i, static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
        write_u16(rdram, address + 32 + 2 * i, static_cast<uint16_t>(fixed & 0xFFFF));
    }
}

void write_viewport(uint8_t* rdram, uint32_t address, std::initializer_list<int16_t> values) {
    for (int16_t value : values) {
        write_u16(rdram, address, static_cast<uint16_t>(value));
        address += 2;
    }
}

RSPTest::RSPTest() : state(rdram(), nullptr, nullptr) {
    state.ext.workloadQueue = &queue;
    state.ext.enhancementConfig = &enhancement;
    gbi.flagValues = {{Kiln::GBIFlag::CULL_BOTH, kCullBoth},      {Kiln::GBIFlag::CULL_FRONT, kCullFront},
                      {Kiln::GBIFlag::MTX_PROJECTION, kMtxProjection}, {Kiln::GBIFlag::MTX_LOAD, kMtxLoad},
                      {Kiln::GBIFlag::MTX_PUSH, kMtxPush},         {Kiln::GBIFlag::SHADING_SMOOTH, 0x200}};
    state.rsp->setGBIFlags(gbi);
    state.rdp->colorImage.width = 320;
    workload().addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
}

void RSPTest::seed_fixed_matrix(uint32_t offset, const Kiln::Matrix4& m) {
    write_fixed_matrix(rdram(), guest(offset), m);
}

void RSPTest::seed_float_matrix(uint32_t offset, const Kiln::Matrix4& m) {
    for (int i = 0; i < 16; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &m[i], 4);
        seed_words(guest(offset) + 4 * i, {bits});
    }
}

void RSPTest::seed_vertices(uint32_t offset, std::initializer_list<GuestVertex> vertices) {
    write_guest_vertices(rdram(), guest(offset), vertices);
}

void RSPTest::seed_viewport(uint32_t offset, std::initializer_list<int16_t> values) {
    write_viewport(rdram(), guest(offset), values);
}

void RSPTest::seed_light(uint32_t offset, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z) {
    write_guest_light(rdram(), guest(offset), r, g, b, x, y, z);
}

void RSPTest::standard_camera() {
    seed_fixed_matrix(0x10000, Kiln::kIdentityMatrix);
    rsp().loadMatrix(0x10000, static_cast<uint8_t>(kMtxProjection | kMtxLoad));
    rsp().loadMatrix(0x10000, static_cast<uint8_t>(kMtxLoad));
    seed_viewport(0x10100, {640, 480, 511, 0, 640, 480, 511, 0});
    rsp().setViewport(0x10100);
}

}  // namespace qv::test
