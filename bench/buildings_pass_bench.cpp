// Cost of the buildings pass (func_802BD1F8) over a level's 55 static
// buildings, against writing the same commands with qv::GfxCursor into the
// same lists. The target: the pass costs at most 2 times the writes, in wall
// and in CPU time ("pass_over_writes" and "pass_over_writes_cpu", measured in
// the same run).
//
// The buildings' commands, part conditions and damage come from a generator
// seeded at run time, so the compiler cannot fold the copies; the effect
// records' routines are faked empty.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/building_type_builder.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr uint32_t kBuildingsBenchTypes = 0x80600000;
constexpr uint32_t kBuildingsBenchTypeRoom = 0x1000;

struct BuildingsLevel {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    qv::GuestFake effects_a{"func_802C08C4", [](uint8_t*, GuestCpuContext*) {}};
    qv::GuestFake effects_b{"func_802C0CBC", [](uint8_t*, GuestCpuContext*) {}};
    qv::GuestFake effects_main{"func_802C12E0", [](uint8_t*, GuestCpuContext*) {}};
    uint32_t block = FrameRecord::at(0);
    struct List {
        uint32_t start;
        std::vector<uint32_t> words;
    };
    std::vector<List> lists;

    BuildingsLevel() {
        std::mt19937 random(static_cast<uint32_t>(std::random_device{}()));
        std::uniform_int_distribution<uint32_t> word(0, 0xFFFFFFFF), count(12, 28), damage(0, 100);
        uint8_t* rdram = ram.get();
        gWord_803F7654.set(rdram, BuildingRecord::kFirst);
        qv::test::set_visible_cells(rdram, {1, 2, 3, 4, 5});
        for (uint32_t k = 0; k < BuildingRecord::kRoom; ++k) {
            qv::test::BuildingTypeSpec spec;
            auto commands = [&] {
                qv::test::GfxRows rows(count(random));
                for (auto& row : rows) row = {0xE7000000 | (word(random) & 0xFFFF), word(random)};
                return rows;
            };
            spec.commands = commands();
            spec.parts = {{{{1, 1, 50}}, commands(), commands()}, {{{1, 0, 49}}, commands(), commands()}};
            spec.fall_depths = {1};
            const uint32_t type = kBuildingsBenchTypes + k * kBuildingsBenchTypeRoom;
            qv::test::write_building_type(rdram, type, spec);
            const uint32_t b = qv::test::add_building_record(rdram, type, static_cast<uint8_t>(1 + k % 5));
            qv::write_u8(rdram, BuildingRecord::part_damage(b, 1), static_cast<uint8_t>(damage(random)));
        }
        // The words the pass writes, list by list, for the reference writes.
        pass();
        // Every command has a non-zero first word; fresh memory follows the last.
        auto capture = [&](uint32_t start) {
            List list{start, {}};
            for (uint32_t at = start; qv::read_u32(rdram, at) != 0; at += 8) {
                list.words.push_back(qv::read_u32(rdram, at));
                list.words.push_back(qv::read_u32(rdram, at + 4));
            }
            return list;
        };
        lists = {capture(block + FrameRecord::kBuildingMainListA), capture(block + FrameRecord::kBuildingMainListB),
                 capture(block + FrameRecord::kBuildingSubListA), capture(block + FrameRecord::kBuildingSubListB)};
    }

    void pass() {
        uint8_t* rdram = ram.get();
        ctx.set_u32(qv::reg::a0, block + FrameRecord::kBuildingMainListA);
        ctx.set_u32(qv::reg::a1, block + FrameRecord::kBuildingMainListB);
        ctx.set_u32(qv::reg::a2, block + FrameRecord::kBuildingSubListA);
        ctx.set_u32(qv::reg::a3, block + FrameRecord::kBuildingSubListB);
        const uint32_t sp = ctx.u32(qv::reg::sp);
        qv::write_u32(rdram, sp + 0x10, block);
        qv::write_u32(rdram, sp + 0x14, block + FrameRecord::kMovingBuildingMatrices);
        qv::write_u32(rdram, sp + 0x18, block + FrameRecord::kEffectListA);
        qv::write_u32(rdram, sp + 0x1C, block + FrameRecord::kEffectListB);
        func_802BD1F8(rdram, &ctx);
    }

    void writes() {
        for (const List& list : lists) {
            qv::GfxCursor cursor(ram.get(), list.start);
            for (size_t k = 0; k + 1 < list.words.size(); k += 2) cursor.push(list.words[k], list.words[k + 1]);
        }
    }
};

void BM_BuildingsPass(benchmark::State& state) {
    BuildingsLevel level;
    for (auto _ : state) {
        level.pass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BuildingRecord::kRoom);
}
BENCHMARK(BM_BuildingsPass);

void BM_BuildingsPassAgainstWrites(benchmark::State& state) {
    BuildingsLevel level;
    qv::bench::report_same_run_ratio(
        state, "pass_over_writes", [] {}, [&] {
            level.pass();
            benchmark::ClobberMemory();
        },
        [&] {
            level.writes();
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_BuildingsPassAgainstWrites);

}  // namespace
