// Cost of the ground probe (func_802A9B1C) on a world of 20 placed triangles
// and a terrain cell of 7, against a host loop that runs the same triangle
// tests (bounds, inside, plane height) on the same guest data through the
// checked accessors and keeps the nearest height. The target: the probe costs
// at most 3 times the host loop, in wall and in CPU time ("probe_over_loop"
// and "probe_over_loop_cpu", measured in the same run).
//
// The triangles' heights and places come from a generator seeded at run
// time, so the compiler cannot fold the walks.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/world_fixture.h"
#include "translated/vehicles/triangle_tests.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::test::WorldFixture;

constexpr int32_t kX = 200 * 32, kZ = 300 * 32;
constexpr uint32_t kMotion = 0x80400300;
constexpr int kProbes = 256;

struct World {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);

    World() {
        std::mt19937 random(static_cast<uint32_t>(std::random_device{}()));
        std::uniform_int_distribution<int32_t> height(900, 1400), spread(-3000, 3000);
        WorldFixture world(ram.get());
        // 20 placed triangles: a quarter of them under the point, the rest around it.
        for (int k = 0; k < 20; ++k) {
            const bool under = k % 4 == 0;
            const int32_t x = under ? kX : kX + 2000 + spread(random);
            world.add_placed_flat(x, kZ + (under ? 0 : spread(random)), height(random), 1);
        }
        // A cell of 7 terrain triangles, three of them under the point.
        std::vector<qv::test::SurfaceSpec> cell;
        for (int k = 0; k < 7; ++k) {
            const int16_t x = static_cast<int16_t>(kX / 32 + (k % 2 == 0 ? 0 : 60));
            cell.push_back(WorldFixture::flat_surface(x, kZ / 32, static_cast<int16_t>(height(random) / 32), 2));
        }
        world.set_terrain(0x100000, 0x100000, 1, 1, {cell});
        ctx.set_u32(qv::reg::gp, kMotion);
    }

    int32_t probe() {
        ctx.set_u32(qv::reg::v0, 0);
        ctx.set_s32(qv::reg::t0, kX);
        ctx.set_s32(qv::reg::t1, kZ);
        ctx.set_s32(qv::reg::t2, 1000);
        ctx.set_u32(qv::reg::t8, 1);
        func_802A9B1C(ram.get(), &ctx);
        return ctx.s32(qv::reg::t3);
    }

    // The same tests on the same records, nearest height kept.
    int32_t host_loop() {
        const uint8_t* rdram = ram.get();
        const int32_t reference = 1120;
        uint32_t best = qv::vehicles::kNoGround;
        int32_t found = qv::vehicles::kNoGround;
        auto offer = [&](const qv::vehicles::Triangle& t) {
            if (!qv::vehicles::within_bounds(kX, kZ, t) || !qv::vehicles::inside_triangle(kX, kZ, t)) return;
            const int32_t h = qv::vehicles::plane_height(rdram, kX, kZ, t);
            const uint32_t d = qv::vehicles::distance(reference, h);
            if (d <= best) best = d, found = h;
        };
        const uint32_t placed_end = gPlacedTrianglesEnd.get(rdram);
        for (uint32_t r = gPlacedTriangles.get(rdram); r < placed_end; r += PlacedTriangle::kSize) {
            offer(qv::vehicles::read_word_triangle(rdram, r));
        }
        const uint32_t cell_end = qv::read_u32(rdram, gTerrainCells.at(1)) - 4;
        for (uint32_t r = qv::read_u32(rdram, gTerrainCells.at(0)); r != cell_end; r += SurfaceTriangle::kSize) {
            offer(qv::vehicles::read_half_triangle(rdram, r));
        }
        return found;
    }
};

void BM_GroundProbe(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        for (int k = 0; k < kProbes; ++k) benchmark::DoNotOptimize(world.probe());
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_GroundProbe);

void BM_GroundProbeHostLoop(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        for (int k = 0; k < kProbes; ++k) benchmark::DoNotOptimize(world.host_loop());
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_GroundProbeHostLoop);

// Both in one run, alternating, with the ratios as counters.
void BM_GroundProbeOverHostLoop(benchmark::State& state) {
    World world;
    qv::bench::report_same_run_ratio(
        state, "probe_over_loop", [] {},
        [&] {
            for (int k = 0; k < kProbes; ++k) benchmark::DoNotOptimize(world.probe());
        },
        [&] {
            for (int k = 0; k < kProbes; ++k) benchmark::DoNotOptimize(world.host_loop());
        });
}
BENCHMARK(BM_GroundProbeOverHostLoop);

}  // namespace
