// Cost of one geometry-processor load of 256 vertices followed by 128
// triangles with no state change between them, against a host loop in the
// same run that copies the 256 guest positions to floats and transforms them
// by the same MVP with SSE2. The target: the load with its triangles costs at
// most 6 times the host loop, in wall and in CPU time ("load_over_loop" and
// "load_over_loop_cpu").
//
// The positions and the camera come from a generator seeded at run time, so
// the compiler cannot fold either side. The display processor's framebuffer
// check and tile bounds are the tests' stand-ins until they are built.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <random>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/state.h"

namespace {

constexpr uint32_t kVertices = 0x40000;
constexpr uint32_t kMatrix = 0x10000;
constexpr uint32_t kViewport = 0x10100;
constexpr uint32_t kProjection = 0x01, kLoad = 0x02;
constexpr uint32_t kTriangles = 128;

void write_fixed_matrix(uint8_t* rdram, uint32_t offset, const Kiln::Matrix4& m) {
    for (uint32_t i = 0; i < 16; ++i) {
        const int32_t fixed = static_cast<int32_t>(m[i] * 65536.0f);
        qv::write_u16(rdram, qv::kGuestBase + offset + 2 * i, static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
        qv::write_u16(rdram, qv::kGuestBase + offset + 32 + 2 * i, static_cast<uint16_t>(fixed & 0xFFFF));
    }
}

struct Scene {
    Scene() : state(ram.get(), nullptr, nullptr) {
        state.ext.workloadQueue = &queue;
        gbi.flagValues = {{Kiln::GBIFlag::MTX_PROJECTION, kProjection}, {Kiln::GBIFlag::MTX_LOAD, kLoad},
                          {Kiln::GBIFlag::CULL_BOTH, 0x3000}, {Kiln::GBIFlag::CULL_FRONT, 0x1000}};
        state.rsp->setGBIFlags(gbi);
        state.rdp->colorImage.width = 320;
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> coordinate(-1000, 1000);
        for (uint32_t i = 0; i < 256; ++i) {
            for (uint32_t axis = 0; axis < 3; ++axis) {
                qv::write_u16(ram.get(), qv::kGuestBase + kVertices + 16 * i + 2 * axis,
                              static_cast<uint16_t>(coordinate(random)));
            }
            qv::write_u32(ram.get(), qv::kGuestBase + kVertices + 16 * i + 12, 0xFF8040FFu);
        }
        const float s = 1.0f / static_cast<float>(1000 + coordinate(random) % 7);
        camera = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -s, -1, 0, 0, -2, 0};
        write_fixed_matrix(ram.get(), kMatrix, camera);
        write_fixed_matrix(ram.get(), kMatrix + 64, Kiln::kIdentityMatrix);
        const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; ++i) {
            qv::write_u16(ram.get(), qv::kGuestBase + kViewport + 2 * i, static_cast<uint16_t>(viewport[i]));
        }
        for (uint32_t t = 0; t < kTriangles; ++t) {
            corners[t][0] = static_cast<uint8_t>(2 * t);
            corners[t][1] = static_cast<uint8_t>(2 * t + 1);
            corners[t][2] = static_cast<uint8_t>((2 * t + 2) & 0xFF);
        }
        // The MVP the host loop uses is the one the load computes.
        begin_frame();
        load();
        mvp = state.rsp->mvp;
    }

    // A new frame with the camera set again (not timed).
    void begin_frame() {
        Kiln::Workload& workload = queue.workloads[queue.writeCursor];
        state.drawCall.triangleCount = 0;
        workload.begin(1);
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        state.rsp->reset();
        state.rsp->loadMatrix(kMatrix, static_cast<uint8_t>(kProjection | kLoad));
        state.rsp->loadMatrix(kMatrix + 64, static_cast<uint8_t>(kLoad));
        state.rsp->setViewport(kViewport);
    }

    void load() {
        state.rsp->setVertex(kVertices, 256, 0);
        for (const auto& t : corners) state.rsp->drawTri(t[0], t[1], t[2]);
        benchmark::DoNotOptimize(state.drawCall.triangleCount);
    }

    // The reference: guest positions to floats, times the MVP.
    void host_loop() {
        const __m128 r0 = _mm_loadu_ps(&mvp[0]), r1 = _mm_loadu_ps(&mvp[4]);
        const __m128 r2 = _mm_loadu_ps(&mvp[8]), r3 = _mm_loadu_ps(&mvp[12]);
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t at = qv::kGuestBase + kVertices + 16 * i;
            const float x = static_cast<int16_t>(qv::read_u16(ram.get(), at));
            const float y = static_cast<int16_t>(qv::read_u16(ram.get(), at + 2));
            const float z = static_cast<int16_t>(qv::read_u16(ram.get(), at + 4));
            __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), r0), _mm_mul_ps(_mm_set1_ps(y), r1));
            sum = _mm_add_ps(sum, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(z), r2), r3));
            _mm_storeu_ps(&clip[4 * i], sum);
        }
        benchmark::DoNotOptimize(clip);
    }

    qv::GuestRam ram = qv::allocate_guest_ram();
    Kiln::GBI gbi;
    Kiln::WorkloadQueue queue;
    Kiln::State state;
    Kiln::Matrix4 camera{};
    Kiln::Matrix4 mvp{};
    uint8_t corners[kTriangles][3] = {};
    alignas(16) float clip[4 * 256] = {};
};

void BM_RSPLoadAndTriangles(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.begin_frame();
        state.ResumeTiming();
        scene.load();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RSPLoadAndTriangles);

void BM_RSPHostLoop(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.host_loop();
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RSPHostLoop);

// Both in one run, alternating, with the ratios as counters.
void BM_RSPLoadOverHostLoop(benchmark::State& state) {
    Scene scene;
    qv::bench::report_same_run_ratio(
        state, "load_over_loop", [&] { scene.begin_frame(); }, [&] { scene.load(); }, [&] { scene.host_loop(); });
}
BENCHMARK(BM_RSPLoadOverHostLoop);

}  // namespace
