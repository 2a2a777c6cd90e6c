// The texture table's per-tile use and per-frame eviction over 10,000 live
// textures, against a plain hash-map find plus list splice of the same hashes
// measured in the same run. Hashes come from a clock-seeded generator, so the
// compiler sees none of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/same_run_ratio.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_map.h"

namespace {

constexpr uint32_t kTextureCacheBenchTextures = 10000;

void BM_TextureMapUseAndEvict(benchmark::State& state) {
    std::mt19937_64 generator(static_cast<uint64_t>(::time(nullptr)));
    std::vector<uint64_t> hashes(kTextureCacheBenchTextures);
    for (uint64_t& hash : hashes) hash = generator() | 1;
    Kiln::TextureMap map;
    std::unordered_map<uint64_t, uint32_t> plainMap;
    std::list<std::pair<uint32_t, uint64_t>> plainList;
    std::vector<std::list<std::pair<uint32_t, uint64_t>>::iterator> plainPositions;
    for (uint32_t i = 0; i < kTextureCacheBenchTextures; ++i) {
        auto* texture = new Kiln::Texture();
        texture->width = 32;
        texture->height = 32;
        map.add(hashes[i], 0, texture);
        plainMap.emplace(hashes[i], i);
        plainList.push_front({i, 0});
        plainPositions.push_back(plainList.begin());
    }
    std::vector<uint64_t> order = hashes;
    uint64_t frame = 1;
    std::vector<uint64_t> evicted;
    uint64_t sink = 0;
    qv::bench::report_same_run_ratio(
        state, "use_evict_vs_find_splice",
        [&] {
            std::shuffle(order.begin(), order.end(), generator);
            ++frame;
        },
        [&] {
            Kiln::TextureMap::UseResult result;
            for (uint64_t hash : order) {
                map.use(hash, frame, result);
                sink += result.index;
            }
            map.evict(frame, evicted);
            sink += evicted.size();
        },
        [&] {
            for (uint64_t hash : order) {
                auto found = plainMap.find(hash);
                if (found == plainMap.end()) continue;
                auto position = plainPositions[found->second];
                plainList.splice(plainList.begin(), plainList, position);
                position->second = frame;
                sink += found->second;
            }
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_TextureMapUseAndEvict)->Unit(benchmark::kMicrosecond);

}  // namespace
