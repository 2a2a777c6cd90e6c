// Texture packs and the TMEM hash beside plain references measured in the same
// run: indexing a ZIP pack of 20,000 entries against filling a hash map with
// the same names (warm, and cold with the file dropped from the page cache),
// entry and resolved-path lookups against a plain map find, and the hash of a
// 32 x 32 16-bit tile against XXH3 over its 2 KiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/textures/file_system_zip.h"
#include "renderer/textures/replacement_database.h"
#include "renderer/textures/tmem_hash.h"
#include "tests/support/pack_builder.h"

namespace {

constexpr int kEntries = 20000;

// Seeded from the clock, so that no name is known when compiling.
std::mt19937_64& random() {
    static std::mt19937_64 generator(static_cast<uint64_t>(::time(nullptr)));
    return generator;
}

struct Pack {
    qv::test::PackBuilder builder;
    std::vector<std::string> names;    // in archive order
    std::vector<std::string> lookups;  // the same names, shuffled
    std::filesystem::path zip;
};

const Pack& pack() {
    static const Pack* made = [] {
        auto* p = new Pack;
        for (int i = 0; i < kEntries; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "textures/%02d/%016llx.dds", i % 37,
                          static_cast<unsigned long long>(random()()));
            p->names.push_back(name);
            p->builder.add(name, std::vector<uint8_t>(32, static_cast<uint8_t>(i)));
        }
        p->lookups = p->names;
        std::shuffle(p->lookups.begin(), p->lookups.end(), random());
        p->zip = p->builder.zip();
        return p;
    }();
    return *made;
}

void BM_ZipPackIndex(benchmark::State& state) {
    const Pack& p = pack();
    const bool cold = state.range(0) != 0;
    int descriptor = ::open(p.zip.c_str(), O_RDONLY);
    ::fdatasync(descriptor);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
            state.ResumeTiming();
        }
        auto zip = Kiln::FileSystemZip::create(p.zip, "");
        if (zip == nullptr || zip->data.entries.size() != kEntries) state.SkipWithError("pack not indexed");
        benchmark::DoNotOptimize(zip);
    }
    ::close(descriptor);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ZipPackIndex)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: the same names into a hash map of the same records.
void BM_HashMapFill(benchmark::State& state) {
    const Pack& p = pack();
    for (auto _ : state) {
        Kiln::FileSystemZipEntries entries;
        uint64_t offset = 0;
        for (const std::string& name : p.names) entries[name] = {offset++, 32, 32, 0, 0};
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_HashMapFill)->Unit(benchmark::kMillisecond);

// Argument 0: getSize, 1: exists, through the interface the texture cache uses.
void BM_ZipPackLookup(benchmark::State& state) {
    const Pack& p = pack();
    auto zip = Kiln::FileSystemZip::create(p.zip, "");
    const Kiln::FileSystem& fileSystem = *zip;
    const bool exists = state.range(0) != 0;
    for (auto _ : state) {
        uint64_t total = 0;
        for (const std::string& name : p.lookups) total += exists ? fileSystem.exists(name) : fileSystem.getSize(name);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ZipPackLookup)->ArgName("exists")->Arg(0)->Arg(1);

// Reference for both: a find in a plain map of the same names.
void BM_PlainMapFindByName(benchmark::State& state) {
    const Pack& p = pack();
    std::unordered_map<std::string, uint64_t> sizes;
    for (const std::string& name : p.names) sizes[name] = 32;
    for (auto _ : state) {
        uint64_t total = 0;
        for (const std::string& name : p.lookups) {
            auto found = sizes.find(name);
            total += found == sizes.end() ? 0 : found->second;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PlainMapFindByName);

struct Hashes {
    std::vector<uint64_t> stored;
    std::vector<uint64_t> lookups;  // shuffled
};

const Hashes& hashes() {
    static const Hashes* made = [] {
        auto* h = new Hashes;
        for (int i = 0; i < kEntries; ++i) h->stored.push_back(random()());
        h->lookups = h->stored;
        std::shuffle(h->lookups.begin(), h->lookups.end(), random());
        return h;
    }();
    return *made;
}

void BM_ResolvedMapLookup(benchmark::State& state) {
    const Hashes& h = hashes();
    Kiln::ReplacementResolvedPathMap map;
    for (uint64_t hash : h.stored) {
        map[hash] = {.hash = hash,
                     .relativePath = "textures/" + Kiln::ReplacementDatabase::hashToString(hash) + ".dds"};
    }
    for (auto _ : state) {
        uint64_t total = 0;
        for (uint64_t hash : h.lookups) {
            auto found = map.find(hash);
            total += found == map.end() ? 0 : static_cast<uint32_t>(found->second.operation);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ResolvedMapLookup);

// Reference: a find in a plain map of the same hashes.
void BM_PlainMapFindByHash(benchmark::State& state) {
    const Hashes& h = hashes();
    std::unordered_map<uint64_t, uint32_t> map;
    for (uint64_t hash : h.stored) map[hash] = 1;
    for (auto _ : state) {
        uint64_t total = 0;
        for (uint64_t hash : h.lookups) {
            auto found = map.find(hash);
            total += found == map.end() ? 0 : found->second;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PlainMapFindByHash);

std::vector<uint8_t> randomTMEM() {
    std::vector<uint8_t> tmem(Kiln::kTMEMSize);
    for (uint8_t& byte : tmem) byte = static_cast<uint8_t>(random()());
    return tmem;
}

// A 32 x 32 RGBA16 tile: 64-byte rows without gaps, 2 KiB of texels.
void BM_HashTMEM(benchmark::State& state) {
    const std::vector<uint8_t> tmem = randomTMEM();
    Kiln::TMEMHashTile tile{.fmt = 0, .siz = 2, .line = 8, .tmem = 0};
    uint16_t width = 32, height = 32;
    benchmark::DoNotOptimize(tile);
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(height);
    const std::span<const uint8_t, Kiln::kTMEMSize> view(tmem.data(), Kiln::kTMEMSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kiln::hashTMEM(view, tile, width, height, 0, Kiln::kCurrentTMEMHashVersion));
    }
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_HashTMEM);

// Reference: XXH3 over the tile's 2 KiB in one call.
void BM_XXH3OfTwoKiB(benchmark::State& state) {
    const std::vector<uint8_t> tmem = randomTMEM();
    size_t length = 2048;
    benchmark::DoNotOptimize(length);
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_64bits(tmem.data(), length));
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_XXH3OfTwoKiB);

}  // namespace
