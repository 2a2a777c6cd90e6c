// The geometry processor on the fixture's guest RAM: a State over a workload
// ring with no threads, the 3D flag values of the classic family, and
// writers for guest matrices, vertices, viewports and lights. Segment 0 is
// left at 0, so a segmented address is a RAM offset (`guest` adds 0x80000000).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "renderer/base/application_configuration.h"
#include "renderer/base/matrix4.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/gbi.h"
#include "renderer/hle/state.h"
#include "tests/support/geometry_records.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

inline constexpr uint32_t kMtxProjection = 0x01;
inline constexpr uint32_t kMtxLoad = 0x02;
inline constexpr uint32_t kMtxPush = 0x04;
inline constexpr uint32_t kCullFront = 0x1000;
inline constexpr uint32_t kCullBack = 0x2000;
inline constexpr uint32_t kCullBoth = 0x3000;

// Guest records the geometry commands read, written at a guest address (the
// vertices and lights in geometry_records.h).
void write_fixed_matrix(uint8_t* rdram, uint32_t address, const Kiln::Matrix4& m);
// Scale x, y, z, pad and translate x, y, z, pad, in quarter pixels.
void write_viewport(uint8_t* rdram, uint32_t address, std::initializer_list<int16_t> values);

class RSPTest : public GuestTest {
protected:
    RSPTest();

    static constexpr uint32_t guest(uint32_t offset) { return 0x80000000u + offset; }

    Kiln::RSP& rsp() { return *state.rsp; }
    Kiln::Workload& workload() { return queue.workloads[queue.writeCursor]; }
    Kiln::WorkloadFramebufferPair& pair() { return workload().framebufferPairs[0]; }

    void seed_fixed_matrix(uint32_t offset, const Kiln::Matrix4& m);
    void seed_float_matrix(uint32_t offset, const Kiln::Matrix4& m);
    void seed_vertices(uint32_t offset, std::initializer_list<GuestVertex> vertices);
    void seed_viewport(uint32_t offset, std::initializer_list<int16_t> values);
    // A light record: colour, its copy, direction (s8) and the pad bytes.
    void seed_light(uint32_t offset, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z);

    // Identity modelview and projection with a viewport of scale and
    // translate (160, 120, 511, 511), so that (x, y) lands at (160 + 160x, 120 - 120y).
    void standard_camera();

    Kiln::GBI gbi;
    Kiln::EnhancementConfiguration enhancement;
    Kiln::WorkloadQueue queue;
    Kiln::State state;
};

}  // namespace qv::test
