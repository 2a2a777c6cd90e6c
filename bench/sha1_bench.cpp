// qv::sha1_hex beside OpenSSL's SHA1 on the same 8 MiB synthetic cartridge
// image, each engine on its own and as a ratio measured in one loop.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include "bench/fresh_process.h"
#include "host/rom/sha1.h"
#include "tests/support/synthetic_rom.h"

namespace {

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> rom = qv::test::make_synthetic_rom();
    return rom;
}

// Runs the benchmark with the engine selected, then goes back to the default.
class EngineScope {
public:
    EngineScope(benchmark::State& state, qv::Sha1Engine engine) {
        if (!qv::select_sha1_engine(engine)) state.SkipWithError("engine not available on this processor");
    }
    ~EngineScope() { qv::select_sha1_engine(qv::Sha1Engine::best); }
};

void BM_Sha1(benchmark::State& state) {
    EngineScope scope(state, static_cast<qv::Sha1Engine>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::sha1_hex(image()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image().size()));
}
BENCHMARK(BM_Sha1)
    ->ArgName("engine")
    ->Arg(static_cast<int>(qv::Sha1Engine::best))
    ->Arg(static_cast<int>(qv::Sha1Engine::portable))
    ->Arg(static_cast<int>(qv::Sha1Engine::sha_extensions))
    ->Unit(benchmark::kMillisecond);

void BM_OpenSslSha1(benchmark::State& state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(image().data(), image().size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image().size()));
}
BENCHMARK(BM_OpenSslSha1)->Unit(benchmark::kMillisecond);

// Both digests of the image in every iteration, the one that goes first
// alternating, so that both see the same machine load and the same caches;
// speed_ratio is OpenSSL's time over ours (1.0 = as fast).
void BM_Sha1RatioToOpenSsl(benchmark::State& state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    int64_t ours = 0, theirs = 0;
    bool ours_first = true;
    auto time_ours = [&] {
        const int64_t start = qv::bench::steady_ns();
        benchmark::DoNotOptimize(qv::sha1_hex(image()));
        ours += qv::bench::steady_ns() - start;
    };
    auto time_theirs = [&] {
        const int64_t start = qv::bench::steady_ns();
        SHA1(image().data(), image().size(), digest);
        benchmark::DoNotOptimize(digest);
        theirs += qv::bench::steady_ns() - start;
    };
    for (auto _ : state) {
        if (ours_first) {
            time_ours();
            time_theirs();
        } else {
            time_theirs();
            time_ours();
        }
        ours_first = !ours_first;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = static_cast<double>(ours) / 1e6 / n;
    state.counters["openssl_ms"] = static_cast<double>(theirs) / 1e6 / n;
    state.counters["speed_ratio"] = ours > 0 ? static_cast<double>(theirs) / static_cast<double>(ours) : 0.0;
}
BENCHMARK(BM_Sha1RatioToOpenSsl)->Unit(benchmark::kMillisecond);

}  // namespace
