// SHA-1 and whole-image verification on an 8 MiB synthetic cartridge image.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include "host/rom/rom_file.h"
#include "host/rom/sha1.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> rom = qv::test::make_synthetic_rom();
    return rom;
}

void BM_Sha1(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qv::sha1_hex(image()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image().size()));
}
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

void BM_OpenSslSha1(benchmark::State& state) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(image().data(), image().size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image().size()));
}
BENCHMARK(BM_OpenSslSha1)->Unit(benchmark::kMillisecond);

void BM_VerifyRomImage(benchmark::State& state) {
    qv::test::TempDir dir;
    qv::test::write_test_file(dir / "game.z64", image());
    for (auto _ : state) benchmark::DoNotOptimize(qv::verify_rom_image(dir / "game.z64", qv::test::kFixtureRomSha1));
}
BENCHMARK(BM_VerifyRomImage)->Unit(benchmark::kMillisecond);

}  // namespace
