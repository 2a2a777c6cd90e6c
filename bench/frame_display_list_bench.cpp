// Cost of the frame display-list builder (func_8024C414) with every draw entry
// it calls left empty (as are the camera and the text routines), against
// writing as many commands as it writes through a qv::GfxCursor. The builder
// keeps its own work: its commands, the segment conversions, the three
// matrices of the frame and the vehicle passes over an empty level. The
// target: the builder costs at most 2 times the plain writes, in wall and in
// CPU time ("builder_over_cursor" and "builder_over_cursor_cpu", measured in
// the same run).
//
// The game state, level and buffer come from a generator seeded at run time,
// so the compiler cannot fold the builder's branches or the reference's words.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr uint32_t kFrameBenchCount = 0x80358078;
constexpr uint32_t kFrameBenchCopy = 0x80600000;
constexpr uint32_t kFrameBenchTypes = 0x80500000;

// Everything the builder calls that other subsystems draw with.
const char* const kFrameBenchEmpty[] = {
    "func_802507C8", "func_8027C4C8", "func_80258B78", "func_80279EE8", "func_802701A8", "func_80281E44",
    "func_8028E9E4", "func_802917B0", "func_80292EB8", "func_8028CB30", "func_80288DF0", "func_802976E8",
    "func_80295120", "func_80280F34", "func_8027F1F8", "func_80266248", "func_8028273C", "func_80286C60",
    "func_80278324", "func_80276E50", "func_80287530", "func_80287C68", "func_80282224", "func_80274B40",
    "func_80282C80", "func_8028376C", "func_8025E2CC", "func_8025E67C", "func_80259C24", "func_80275478",
    "func_80259CCC", "func_80259450", "func_8026A378", "func_802753C0", "func_80285CC0", "func_802A45D4",
};

struct FrameBench {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    std::vector<std::unique_ptr<qv::GuestFake>> fakes;
    uint32_t record = 0;
    uint32_t commands = 0;
    uint32_t copy_w0 = 0, copy_w1 = 0;

    FrameBench() {
        uint8_t* rdram = ram.get();
        for (const char* name : kFrameBenchEmpty) {
            fakes.push_back(std::make_unique<qv::GuestFake>(name, [](uint8_t*, GuestCpuContext*) {}));
        }
        // The two entries that take the pointer itself hand it back unchanged.
        for (const char* name : {"func_80271FD0", "func_802CEEFC"}) {
            fakes.push_back(std::make_unique<qv::GuestFake>(
                name, [](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, c->u32(qv::reg::a0)); }));
        }
        std::mt19937 random(static_cast<uint32_t>(std::random_device{}()));
        const uint32_t fb = random() % 2;
        const uint32_t states[] = {0x4, 0x100, 0x40};
        gFrameIndex.set(rdram, static_cast<uint8_t>(fb));
        gGameState.set(rdram, state_lo(states[random() % 3]));
        gCurrentLevel.set(rdram, static_cast<int32_t>(random() % 60));
        gStaticListBlock.set(rdram, 0x80450000 + (random() & 0xFF0));
        gDepthImage.set(rdram, 0x003A0000);
        gFieldOfViewY.set(rdram, 40.0f + static_cast<float>(random() % 20));
        for (uint32_t i = 0; i < 2; ++i) {
            qv::write_u32(rdram, gBufferListsA.at(i), 0x80460000 + 0x1000 * i);
            qv::write_u32(rdram, gBufferListsB.at(i), 0x80462000 + 0x1000 * i);
            qv::write_u32(rdram, gBufferListsC.at(i), 0x80464000 + 0x1000 * i);
            qv::write_u32(rdram, gBufferListsD.at(i), 0x80466000 + 0x1000 * i);
            qv::write_u32(rdram, gSegment10Bases.at(i), 0x80480000 + 0x10000 * i);
            qv::write_u32(rdram, gColorImages.at(i), 0x003B0000 + 0x10000 * i);
        }
        // The code segment's planes and the matrix routines' constant.
        const float planes[] = {-10.0f, 10.0f, -20.0f, 20.0f, 3000.0f, 6000.0f, 9000.0f};
        for (uint32_t i = 0; i < 7; ++i) qv::write_f32(rdram, 0x80308798 + 4 * i, planes[i]);
        qv::write_f64(rdram, 0x8030D9F0, 3.14159265358979323846 / 180.0);
        // An empty level: no object types, no vehicles.
        gWord_803643C8.set(rdram, kFrameBenchTypes);
        gWord_803643CC.set(rdram, kFrameBenchTypes);
        gVehicleRecordsEnd.set(rdram, VehicleRecord::kFirst);

        record = FrameRecord::at(fb);
        build();
        commands = qv::read_u32(rdram, kFrameBenchCount);
        copy_w0 = 0xE7000000 | (random() & 0xFF);
        copy_w1 = random();
    }

    void build() {
        qv::call_guest(ram.get(), &ctx, func_8024C414, record, kFrameBenchCount);
    }

    // As many commands as the builder writes, through a GfxCursor.
    void write() {
        qv::GfxCursor cursor(ram.get(), kFrameBenchCopy);
        for (uint32_t i = 0; i < commands; ++i) cursor.push(copy_w0, copy_w1 + i);
    }
};

void BM_FrameDisplayListBuild(benchmark::State& state) {
    FrameBench bench;
    for (auto _ : state) {
        bench.build();
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = bench.commands;
}
BENCHMARK(BM_FrameDisplayListBuild);

void BM_FrameDisplayListBuildOverCursor(benchmark::State& state) {
    FrameBench bench;
    qv::bench::report_same_run_ratio(
        state, "builder_over_cursor", [] {},
        [&] {
            bench.build();
            benchmark::ClobberMemory();
        },
        [&] {
            bench.write();
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_FrameDisplayListBuildOverCursor);

}  // namespace
