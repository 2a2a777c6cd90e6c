// Cost of the detailed world pass (func_8029B02C) over a grid cell of 2,000
// faces, against a host loop that reads each face's plane (its four 64-bit
// words and its length) through the toolkit's checked accessors and sums
// them. The target: the pass costs at most 3 times the loop, in wall and in
// CPU time ("pass_over_loop" and "pass_over_loop_cpu", measured in the same
// run).
//
// The faces lie at places drawn from a generator seeded at run time, about
// one in twenty within reach of the sphere, so the compiler cannot fold the
// walk; touched faces go to the game's own first hit list, which holds the
// box's number after the first pass.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/world_fixture.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr int kFaces = 2000;
constexpr uint32_t kFirstFace = qv::test::CollisionWorld::kCellArea + 0x8000;  // cell set B, cell 0

struct World {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    qv::GuestFake impact{"func_802A6274", [](uint8_t*, GuestCpuContext*) {}};

    World() {
        std::mt19937 random(static_cast<uint32_t>(std::random_device{}()));
        std::uniform_int_distribution<int32_t> far(4000, 60000), near(900, 1100), side(0, 1), heading(0, 4095);
        qv::test::CollisionWorld world(ram.get());
        world.set_grid(0x100000, 0x100000, 1, 1);
        std::vector<qv::test::FaceSpec> faces;
        for (int k = 0; k < kFaces; ++k) {
            const bool close = k % 20 == 0;
            const int32_t x = close ? near(random) : (side(random) ? far(random) : -far(random));
            faces.push_back(qv::test::wall_x(x / 32 * 32, 0, 1024, 512, static_cast<uint16_t>(heading(random))));
        }
        world.set_cells(false, {faces});
    }

    void pass() {
        ctx.set_s32(qv::reg::t3, 900 >> 2);
        ctx.set_s32(qv::reg::t4, 100 >> 2);
        ctx.set_s32(qv::reg::t5, 300 >> 2);
        ctx.set_s32(qv::reg::t6, 200 >> 2);
        ctx.set_u32(qv::reg::t8, 3);
        ctx.set_u32(qv::reg::fp, 1);
        func_8029B02C(ram.get(), &ctx);
    }

    int64_t plane_loop() {
        const uint8_t* rdram = ram.get();
        int64_t sum = 0;
        for (uint32_t face = kFirstFace; face < kFirstFace + kFaces * StructureRecord::kSize; face += StructureRecord::kSize) {
            sum += qv::read_s64(rdram, face + StructureRecord::kPlaneA) + qv::read_s64(rdram, face + StructureRecord::kPlaneB) +
                   qv::read_s64(rdram, face + StructureRecord::kPlaneC) + qv::read_s64(rdram, face + StructureRecord::kPlaneD) +
                   static_cast<int64_t>(qv::read_f32(rdram, face + StructureRecord::kNormalLength));
        }
        return sum;
    }
};

void BM_DetailedWorldPass(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.pass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_DetailedWorldPass);

void BM_FacePlaneLoop(benchmark::State& state) {
    World world;
    for (auto _ : state) benchmark::DoNotOptimize(world.plane_loop());
    state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_FacePlaneLoop);

// Both in one run, alternating, with the ratios as counters.
void BM_DetailedWorldPassOverPlaneLoop(benchmark::State& state) {
    World world;
    qv::bench::report_same_run_ratio(
        state, "pass_over_loop", [] {},
        [&] {
            world.pass();
            benchmark::ClobberMemory();
        },
        [&] { benchmark::DoNotOptimize(world.plane_loop()); });
}
BENCHMARK(BM_DetailedWorldPassOverPlaneLoop);

}  // namespace
