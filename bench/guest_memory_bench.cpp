// Cost of checked guest memory access and of the guest-function lookup, and
// of making guest RAM at start-up.
//
// The checked and unchecked loops walk the same addresses, read from a table
// filled at run time, so the compiler cannot prove them in bounds and drop
// the check: the difference between the two is what the check costs.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "host/system/guest_layout.h"

namespace {

constexpr uint32_t kFirst = 0x80100000;
constexpr size_t kAccesses = 0x4000;

// Word addresses (or byte addresses) from kFirst on, in an order the compiler cannot know.
const std::vector<uint32_t>& addresses(uint32_t step) {
    static std::vector<uint32_t> tables[5];
    std::vector<uint32_t>& table = tables[step];
    if (table.empty()) {
        for (size_t i = 0; i < kAccesses; ++i) table.push_back(kFirst + static_cast<uint32_t>(i) * step);
        std::shuffle(table.begin(), table.end(), std::mt19937(step));
    }
    return table;
}

void BM_CheckedWordReads(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    const std::vector<uint32_t>& table = addresses(4);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a : table) sum += qv::read_u32(ram.get(), a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.size()));
}
BENCHMARK(BM_CheckedWordReads);

// The same loop without the bounds check, for comparison.
void BM_UncheckedWordReads(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    const std::vector<uint32_t>& table = addresses(4);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a : table) {
            uint32_t v;
            std::memcpy(&v, ram.get() + (a - qv::kGuestBase), 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.size()));
}
BENCHMARK(BM_UncheckedWordReads);

void BM_CheckedByteWrites(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    const std::vector<uint32_t>& table = addresses(1);
    for (auto _ : state) {
        for (uint32_t a : table) qv::write_u8(ram.get(), a, static_cast<uint8_t>(a));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.size()));
}
BENCHMARK(BM_CheckedByteWrites);

// The same loop without the bounds check, for comparison.
void BM_UncheckedByteWrites(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    const std::vector<uint32_t>& table = addresses(1);
    for (auto _ : state) {
        for (uint32_t a : table) ram.get()[(a - qv::kGuestBase) ^ 3] = static_cast<uint8_t>(a);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(table.size()));
}
BENCHMARK(BM_UncheckedByteWrites);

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

// Start-up's guest RAM: a fresh block, the two segments and the boot words
// written, then every page the game touches early (here: one word per 4 KiB
// page of the first 8 MiB). Each iteration makes a new block, so its pages are
// first touches every time, as in a fresh process.
template <class Block>
void lay_out(benchmark::State& state, Block (*allocate)()) {
    const std::vector<uint8_t> code(831136, 0x27), frontend(171664, 0x3C);
    for (auto _ : state) {
        Block block = allocate();
        uint8_t* rdram = &block[0];
        qv::load_guest_segments(rdram, code, frontend);
        for (uint32_t a = qv::kGuestBase; a < qv::kConsoleRamEnd; a += 4096) qv::write_u32(rdram, a, a);
        benchmark::DoNotOptimize(rdram);
        benchmark::ClobberMemory();
    }
}

void BM_GuestRamLayout(benchmark::State& state) { lay_out(state, qv::allocate_guest_ram); }
BENCHMARK(BM_GuestRamLayout)->Unit(benchmark::kMillisecond);

// For comparison, guest RAM as it was made before: a fresh block of ordinary
// pages (what the heap hands out for 9 MiB in a fresh process) written with
// zeros first.
struct ZeroedBlock {
    uint8_t* memory = nullptr;
    explicit ZeroedBlock(uint8_t* m) : memory(m) {}
    ZeroedBlock(ZeroedBlock&& other) noexcept : memory(std::exchange(other.memory, nullptr)) {}
    ~ZeroedBlock() {
        if (memory != nullptr) munmap(memory, qv::kRdramSize);
    }
    uint8_t& operator[](size_t i) { return memory[i]; }
};
ZeroedBlock zeroed_heap_block() {
    void* memory = mmap(nullptr, qv::kRdramSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(memory, qv::kRdramSize, MADV_NOHUGEPAGE);
    std::memset(memory, 0, qv::kRdramSize);
    return ZeroedBlock(static_cast<uint8_t*>(memory));
}

void BM_GuestRamLayoutZeroedHeap(benchmark::State& state) { lay_out(state, zeroed_heap_block); }
BENCHMARK(BM_GuestRamLayoutZeroedHeap)->Unit(benchmark::kMillisecond);

}  // namespace
