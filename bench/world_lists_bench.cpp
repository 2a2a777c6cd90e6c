// Cost of the per-frame world list build (func_802A4CDC) on a synthetic level
// of 60 grid A cells (four layers of cell chunks by material, span chunks,
// two animated materials, always-drawn sub-lists) with half the cells
// visible, against a plain copy of as many command words as the build writes,
// through the same checked accessors. The target: the build costs at most 2
// times the copy, in wall and in CPU time ("build_over_copy" and
// "build_over_copy_cpu", measured in the same run).
//
// Chunk sizes and the visible cells come from a generator seeded at run time,
// so the compiler cannot fold the walks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/world_list_level.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::WorldListLevel;

constexpr uint32_t kWorldBenchBlock = 0x80200000;
constexpr uint32_t kWorldBenchOutputs[5] = {0x80400000, 0x80410000, 0x80420000, 0x80430000, 0x80440000};
constexpr uint32_t kWorldBenchCopy = 0x80480000;
constexpr uint32_t kWorldBenchCells = 60;
constexpr uint32_t kWorldBenchMaterials = 12;

struct WorldBenchLevel {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    uint32_t copy_source = 0;
    uint32_t copy_words = 0;

    WorldBenchLevel() {
        uint8_t* rdram = ram.get();
        std::mt19937 random(static_cast<uint32_t>(std::random_device{}()));
        std::uniform_int_distribution<uint32_t> commands(16, 48);
        WorldListLevel level(rdram, kWorldBenchBlock);
        level.prologue({{0xE7000000, 0}, {0xB7000000, 0x2000}, {0xFC121824, 0xFF33FFFF}});
        auto setup = [](uint32_t m) {
            return WorldListLevel::Commands{{0xE7000000, 0}, {0xFD100000, 0x00100000 + 0x1000 * m},
                                            {0xF5100000, 0x07000000}, {0xFA000000, 0xFFFFFFFF}};
        };
        auto geometry = [&](uint32_t id) {
            WorldListLevel::Commands out;
            const uint32_t n = commands(random);
            for (uint32_t i = 0; i < n; ++i) out.push_back({i % 8 == 0 ? 0x04F00100u : 0xBF000000u, id + i});
            return out;
        };
        for (uint32_t layer = 0; layer < 4; ++layer) {
            for (uint32_t m = 0; m < kWorldBenchMaterials; ++m) {
                for (uint32_t cell = m; cell < kWorldBenchCells; cell += kWorldBenchMaterials) {
                    level.cell_chunk(layer, m, cell, setup(m), geometry(cell));
                }
            }
            for (uint32_t m = 0; m < 16; m += 2) {
                level.span_chunk(layer, m, {m, m + 17, m + 31}, setup(m), geometry(m));
            }
        }
        level.animation(3, 4, 1, 0, 0, 10, 0, {0x00A00000, 0x00A10000, 0x00A20000});
        level.animation(5, 3, 2, 1, 0, 12, 0, {0x00B00000, 0x00B10000});
        for (uint32_t k = 0; k < 6; ++k) level.always_drawn({{0xE7000000, k}, {0xB7000000, 0x2000}, {0xB8000000, 0}});
        level.finish();
        gLevelData.set(rdram, kWorldBenchBlock);

        std::vector<uint32_t> cells(kWorldBenchCells);
        for (uint32_t i = 0; i < kWorldBenchCells; ++i) cells[i] = i;
        std::shuffle(cells.begin(), cells.end(), random);
        cells.resize(kWorldBenchCells / 2);
        std::sort(cells.begin(), cells.end());
        for (uint32_t i = 0; i < cells.size(); ++i) qv::write_s16(rdram, gVisibleCells.at(i), static_cast<int16_t>(cells[i]));
        qv::write_s16(rdram, gVisibleCells.at(static_cast<uint32_t>(cells.size())), -1);

        copy_source = kWorldBenchBlock + 0x10000;
        build();
        for (const uint32_t output : kWorldBenchOutputs) copy_words += list_words(output);
    }

    uint32_t list_words(uint32_t output) const {
        uint32_t words = 0;
        for (uint32_t a = output;; a += 8) {
            words += 2;
            if (qv::read_u32(ram.get(), a) == 0xB8000000) return words;
        }
    }

    void build() {
        uint8_t* rdram = ram.get();
        qv::GuestStackFrame frame(rdram, &ctx, 0x18);
        qv::write_u32(rdram, frame.at(16), kWorldBenchOutputs[4]);
        qv::set_guest_args(rdram, &ctx, kWorldBenchOutputs[0], kWorldBenchOutputs[1], kWorldBenchOutputs[2],
                           kWorldBenchOutputs[3]);
        func_802A4CDC(rdram, &ctx);
    }

    // As many command words as the build writes, copied through the checked accessors.
    void copy() {
        uint8_t* rdram = ram.get();
        for (uint32_t i = 0; i < copy_words; ++i) {
            qv::write_u32(rdram, kWorldBenchCopy + 4 * i, qv::read_u32(rdram, copy_source + 4 * i));
        }
    }
};

void BM_WorldListBuild(benchmark::State& state) {
    WorldBenchLevel level;
    for (auto _ : state) {
        level.build();
        benchmark::ClobberMemory();
    }
    state.counters["words"] = level.copy_words;
}
BENCHMARK(BM_WorldListBuild);

void BM_WorldListBuildOverCopy(benchmark::State& state) {
    WorldBenchLevel level;
    qv::bench::report_same_run_ratio(
        state, "build_over_copy", [] {},
        [&] {
            level.build();
            benchmark::ClobberMemory();
        },
        [&] {
            level.copy();
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_WorldListBuildOverCopy);

}  // namespace
