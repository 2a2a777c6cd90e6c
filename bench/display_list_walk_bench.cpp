// Cost of the display-list walk per command and of identifying a microcode.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/state.h"

namespace {

constexpr uint32_t kText = 0x00200000;
constexpr uint32_t kData = 0x00210000;
constexpr uint32_t kList = 0x00300000;
constexpr uint32_t kCommands = 10000;

uint64_t counted = 0;
void count(Kiln::State*, Kiln::CommandPointer&) { ++counted; }
void end(Kiln::State* state, Kiln::CommandPointer& pointer) { state->popReturnAddress(pointer); }
void noSetup(Kiln::GBI&) {}
void setupCounting(Kiln::GBI& gbi) {
    gbi.handlers[0x01] = count;
    gbi.handlers[0xB8] = end;
}

// A microcode whose segments are as long as the longest in the database, and
// a database whose rows grow up to those lengths.
Kiln::GBIDatabase seedMicrocode(uint8_t* rdram) {
    for (uint32_t i = 0; i < 0x2000; i += 4) {
        qv::write_u32(rdram, qv::kGuestBase + kText + i, 0x9E3779B9u * (i + 1));
        qv::write_u32(rdram, qv::kGuestBase + kData + i, 0x85EBCA6Bu * (i + 1));
    }
    std::vector<Kiln::GBISegmentEntry> text, data;
    for (uint32_t size = 3744; size <= 6352; size += 32) text.push_back({size, 1, {0}});
    for (uint32_t size = 912; size <= 4032; size += 32) data.push_back({size, 2, {0}});
    text.push_back({6352, XXH3_64bits(rdram + kText, 6352), {0}});
    data.push_back({4032, XXH3_64bits(rdram + kData, 4032), {0}});
    return Kiln::GBIDatabase({Kiln::GBIInfo{"bench", Kiln::UcodeFamily::F3D, {}, 0}}, text, data);
}

void BM_IdentifyMicrocode(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    const Kiln::GBIDatabase database = seedMicrocode(ram.get());
    Kiln::GBIManager manager(database);
    for (auto _ : state) benchmark::DoNotOptimize(manager.identify(ram.get(), kText, kData));
    state.SetBytesProcessed(state.iterations() * (6352 + 4032));
}
BENCHMARK(BM_IdentifyMicrocode);

void BM_WalkDisplayList(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    const Kiln::GBIDatabase database = seedMicrocode(ram.get());
    Kiln::Interpreter interpreter;
    Kiln::State kilnState(ram.get(), nullptr, nullptr);
    kilnState.ext.interpreter = &interpreter;
    interpreter.state = &kilnState;
    interpreter.gbiManager.database = &database;
    interpreter.gbiManager.setups.rdpCommands = noSetup;
    interpreter.gbiManager.setups.families[static_cast<uint32_t>(Kiln::UcodeFamily::F3D)] = setupCounting;
    interpreter.loadUCodeGBI(kText, kData, true);
    qv::GfxCursor cursor(ram.get(), qv::kGuestBase + kList);
    for (uint32_t i = 0; i < kCommands; ++i) cursor.push(0x01000000, 0);
    cursor.push(0xB8000000, 0);
    for (auto _ : state) interpreter.runHLE(kList);
    benchmark::DoNotOptimize(counted);
    state.SetItemsProcessed(state.iterations() * (kCommands + 1));
}
BENCHMARK(BM_WalkDisplayList);

}  // namespace
