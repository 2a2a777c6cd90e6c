// Throughput of the vector unit on the instruction mix of the audio microcode's inner
// loops: quad loads and stores, multiply-accumulate chains with broadcast selectors,
// clamped adds and the compare/clip pair of the envelope code.
#include <benchmark/benchmark.h>

#include "host/rsp/rsp_vector_unit.h"

namespace {

using namespace qv;

constexpr int kOpsPerIteration = 24;

void mixed_step(RspVectorUnit& vu, uint32_t address) {
    rsp::lqv<0>(vu, 1, address, 0);
    rsp::lqv<0>(vu, 2, address, 1);
    rsp::ldv<0>(vu, 3, address, 4);
    rsp::ldv<8>(vu, 3, address, 5);
    rsp::vmulf<14>(vu, 4, 1, 20);
    rsp::vmacf<8>(vu, 4, 2, 20);
    rsp::vmudh<8>(vu, 5, 1, 21);
    rsp::vmadh<9>(vu, 5, 2, 21);
    rsp::vmadh<10>(vu, 5, 3, 21);
    rsp::vmadh<11>(vu, 5, 4, 21);
    rsp::vmudm<8>(vu, 6, 5, 22);
    rsp::vmadm<15>(vu, 6, 4, 22);
    rsp::vmadn<8>(vu, 6, 3, 22);
    rsp::vmudl<10>(vu, 7, 6, 23);
    rsp::vmudn<12>(vu, 8, 7, 23);
    rsp::vmadh<12>(vu, 8, 5, 23);
    rsp::vsar<9>(vu, 9);
    rsp::vadd<9>(vu, 10, 9, 24);
    rsp::vaddc<10>(vu, 11, 10, 24);
    rsp::vge<8>(vu, 12, 11, 25);
    rsp::vcl<11>(vu, 13, 12, 25);
    rsp::vand<8>(vu, 14, 13, 26);
    rsp::sqv<0>(vu, 4, address, 2);
    rsp::sdv<0>(vu, 5, address, 6);
}

void BM_VectorUnitAudioMix(benchmark::State& state) {
    RspVectorUnit vu;
    rsp::reset(vu);
    for (unsigned r = 20; r < 27; ++r) {
        const uint16_t e[8] = {static_cast<uint16_t>(0x1234 * r), 0x7FFF, 0x8000, 0x4000, 3, 0xFFFF, 0x0100, 0x2000};
        vu.vr[r] = rsp::from_elements(e);
    }
    for (uint32_t a = 0; a < kRspDmemSize; ++a) rsp::dmem_byte(a) = static_cast<uint8_t>(a * 31);
    uint32_t address = 0;
    for (auto _ : state) {
        mixed_step(vu, address);
        address = (address + 0x40) & 0x7C0;
        benchmark::DoNotOptimize(vu);
    }
    state.SetItemsProcessed(state.iterations() * kOpsPerIteration);
}
BENCHMARK(BM_VectorUnitAudioMix);

// One multiply-accumulate chain alone, the commonest pattern of the resampler and mixer.
void BM_VectorUnitMultiplyChain(benchmark::State& state) {
    RspVectorUnit vu;
    rsp::reset(vu);
    const uint16_t e[8] = {0x7FFF, 0x8000, 0x4000, 0x1234, 3, 0xFFFF, 0x0100, 0x2000};
    for (unsigned r = 0; r < 32; ++r) vu.vr[r] = rsp::from_elements(e);
    for (auto _ : state) {
        rsp::vmulf<14>(vu, 4, 1, 20);
        rsp::vmacf<8>(vu, 4, 2, 21);
        rsp::vmacf<0>(vu, 4, 3, 22);
        rsp::vmacf<8>(vu, 4, 4, 23);
        benchmark::DoNotOptimize(vu);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_VectorUnitMultiplyChain);

}  // namespace
