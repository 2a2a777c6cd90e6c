// The guest DEFLATE decoder beside zlib's inflate on the same streams: stored,
// fixed-code and dynamic-code blocks of a 1 MiB corpus placed in guest memory.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/deflate_corpus.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/inflate_tables.h"

namespace {

constexpr size_t kCorpusSize = 1 << 20;
constexpr uint32_t kInput = 0x80100000;
constexpr uint32_t kOutput = 0x80400000;  // clear of the decoder's globals
constexpr uint32_t kTables = 0x8004B400;

// The corpus the decoder's tests use too.
const std::vector<uint8_t>& corpus() {
    static const std::vector<uint8_t> data = qv::test::deflate_corpus(kCorpusSize, 5);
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
