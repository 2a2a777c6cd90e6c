// The guest DEFLATE decoder beside zlib's inflate on the same streams: stored,
// fixed-code and dynamic-code blocks of a 1 MiB corpus placed in guest memory.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/inflate_tables.h"

namespace {

constexpr size_t kCorpusSize = 1 << 20;
constexpr uint32_t kInput = 0x80100000;
constexpr uint32_t kOutput = 0x80400000;  // clear of the decoder's globals
constexpr uint32_t kTables = 0x8004B400;

// Level data stand-in: text-like runs, repeats and incompressible stretches.
const std::vector<uint8_t>& corpus() {
    static const std::vector<uint8_t> data = [] {
        std::mt19937 random(5);
        std::vector<uint8_t> bytes;
        const std::string words[] = {"vehicle ", "level ", "target ", "building ", "0123456789", "\n", "RDU "};
        while (bytes.size() < kCorpusSize) {
            switch (random() % 4) {
                case 0:
                    for (int i = 0; i < 20; ++i) {
                        const std::string& word = words[random() % 7];
                        bytes.insert(bytes.end(), word.begin(), word.end());
                    }
                    break;
                case 1:
                    for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<uint8_t>(random() & 0x3F));
                    break;
                case 2:
                    if (bytes.size() > 40000) {
                        size_t from = bytes.size() - 1 - random() % 32768;
                        for (int i = 0; i < 400; ++i) bytes.push_back(bytes[from + i]);
                    }
                    break;
                default:
                    bytes.insert(bytes.end(), 1 + random() % 100, static_cast<uint8_t>(random()));
            }
        }
        bytes.resize(kCorpusSize);
        return bytes;
    }();
    return data;
}

std::vector<uint8_t> deflate_raw(int level, int strategy) {
    return qv::test::zlib_raw_deflate(corpus(), level, strategy);
}

// Streams by benchmark argument: 0 stored, 1 fixed, 2 dynamic.
std::vector<uint8_t> stream_for(int64_t kind) {
    if (kind == 0) return deflate_raw(0, Z_DEFAULT_STRATEGY);
    if (kind == 1) return deflate_raw(6, Z_FIXED);
    return deflate_raw(6, Z_DEFAULT_STRATEGY);
}

void BM_GuestInflate(benchmark::State& state) {
    const std::vector<uint8_t> stream = stream_for(state.range(0));
    qv::GuestRam ram = qv::allocate_guest_ram();
    uint8_t* rdram = ram.get();
    qv::test::seed_inflate_tables(rdram);
    qv::copy_to_guest(rdram, kInput, stream);
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    for (auto _ : state) {
        qv::test::set_inflate_buffers(rdram, kInput, 0, kOutput, kTables);
        inflate(rdram, &ctx);
        benchmark::DoNotOptimize(qv::read_u32(rdram, qv::test::kInflateOutPosVar));
    }
    if (qv::read_u32(rdram, qv::test::kInflateOutPosVar) != kCorpusSize) state.SkipWithError("wrong output size");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCorpusSize));
}
BENCHMARK(BM_GuestInflate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t> stream = stream_for(state.range(0));
    std::vector<uint8_t> out(kCorpusSize);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = static_cast<uInt>(stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        inflate(&z, Z_FINISH);
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCorpusSize));
}
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
