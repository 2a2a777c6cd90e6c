// Cost of checked guest memory access and of the guest-function lookup.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"

namespace {

void BM_CheckedWordReads(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a = 0x80100000; a < 0x80110000; a += 4) sum += qv::read_u32(ram.get(), a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 0x4000);
}
BENCHMARK(BM_CheckedWordReads);

// The same loop without the bounds check, for comparison.
void BM_UncheckedWordReads(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a = 0x80100000; a < 0x80110000; a += 4) {
            uint32_t v;
            std::memcpy(&v, ram.get() + (a - 0x80000000u), 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 0x4000);
}
BENCHMARK(BM_UncheckedWordReads);

void BM_CheckedByteWrites(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    for (auto _ : state) {
        for (uint32_t a = 0x80100000; a < 0x80104000; ++a) qv::write_u8(ram.get(), a, static_cast<uint8_t>(a));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 0x4000);
}
BENCHMARK(BM_CheckedByteWrites);

void BM_LookupEveryAddress(benchmark::State& state) {
    std::vector<uint32_t> addresses;
    for (const qv::GuestRegistryEntry& entry : qv::guest_registry()) {
        if (entry.in_lookup) addresses.push_back(entry.address);
    }
    for (auto _ : state) {
        for (uint32_t address : addresses) benchmark::DoNotOptimize(qv::lookup_guest_function(address));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(addresses.size()));
}
BENCHMARK(BM_LookupEveryAddress);

}  // namespace
