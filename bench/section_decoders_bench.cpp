// Cost of the guest LZSS decoder (func_802C41C0) expanding 64 KiB of output
// from guest memory, against a plain host LZSS decoder of the same stream
// over host buffers. The target: the guest decoder costs at most 3 times the
// host one, in wall and in CPU time ("lzss_over_host" and
// "lzss_over_host_cpu", measured in the same run). The data comes from a
// generator seeded at run time, so the compiler cannot fold either decoder.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/deflate_corpus.h"
#include "tests/support/lzss_writer.h"

namespace {

constexpr size_t kLzssBenchOutput = 64 * 1024;
constexpr uint32_t kLzssBenchBits = 12;
constexpr uint32_t kLzssBenchSource = 0x80100000;
constexpr uint32_t kLzssBenchDestination = 0x80200000;
constexpr uint32_t kLzssBenchWindow = 0x80300000;

// The reference: the same stream format, decoded over host buffers.
size_t host_lzss_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& window, std::vector<uint8_t>& out,
                        uint32_t bits) {
    const uint32_t mask = (1u << bits) - 1;
    size_t in = 0, written = 0;
    uint32_t bit = 0x80, byte = 0, w = 1;
    auto field = [&](uint32_t top) {
        uint32_t value = 0;
        for (uint32_t b = top; b != 0; b >>= 1) {
            if (bit == 0x80) byte = stream[in++];
            if ((byte & bit) != 0) value |= b;
            bit >>= 1;
            if (bit == 0) bit = 0x80;
        }
        return value;
    };
    for (;;) {
        if (field(1) != 0) {
            const uint8_t c = static_cast<uint8_t>(field(0x80));
            out[written++] = c;
            window[w] = c;
            w = (w + 1) & mask;
            continue;
        }
        const uint32_t p = field(1u << (bits - 1));
        if (p == 0) break;
        const uint32_t k = field(1u << (15 - bits));
        for (uint32_t j = 0; j < k + 3; ++j) {
            const uint8_t c = window[(p + j) & mask];
            out[written++] = c;
            window[w] = c;
            w = (w + 1) & mask;
        }
    }
    return written;
}

void BM_LzssDecoderAgainstHost(benchmark::State& state) {
    const std::vector<uint8_t> data =
        qv::test::deflate_corpus(kLzssBenchOutput, static_cast<uint32_t>(std::random_device{}()));
    const std::vector<uint8_t> stream = qv::test::lzss_compress(data, kLzssBenchBits);
    qv::GuestRam ram = qv::allocate_guest_ram();
    uint8_t* rdram = ram.get();
    qv::copy_to_guest(rdram, kLzssBenchSource, stream);
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    std::vector<uint8_t> window(size_t{1} << kLzssBenchBits), out(kLzssBenchOutput);
    size_t guest_written = 0, host_written = 0;
    qv::bench::report_same_run_ratio(
        state, "lzss_over_host",
        [&] {
            qv::fill_guest(rdram, kLzssBenchWindow, 0, 1u << kLzssBenchBits);
            std::fill(window.begin(), window.end(), 0);
        },
        [&] {
            ctx.set_u32(qv::reg::a0, kLzssBenchSource);
            ctx.set_u32(qv::reg::a1, kLzssBenchDestination);
            ctx.set_u32(qv::reg::a2, kLzssBenchWindow);
            ctx.set_u32(qv::reg::a3, kLzssBenchBits);
            func_802C41C0(rdram, &ctx);
            guest_written = ctx.u32(qv::reg::a1) - kLzssBenchDestination;
            benchmark::DoNotOptimize(guest_written);
        },
        [&] {
            host_written = host_lzss_decode(stream, window, out, kLzssBenchBits);
            benchmark::DoNotOptimize(out.data());
        });
    if (guest_written != kLzssBenchOutput || host_written != kLzssBenchOutput) state.SkipWithError("wrong output size");
    state.counters["stream_bytes"] = static_cast<double>(stream.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLzssBenchOutput));
}
BENCHMARK(BM_LzssDecoderAgainstHost)->Unit(benchmark::kMicrosecond);

}  // namespace
