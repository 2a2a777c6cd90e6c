#include "renderer/hle/color_combiner.h"

#include "renderer/frame/draw_call.h"

namespace Kiln {

namespace {

struct CycleInputs {
    uint32_t colorA, colorB, colorC, colorD, alphaA, alphaB, alphaC, alphaD;
};

CycleInputs cycleInputs(uint32_t ccL, uint32_t ccH, int cycle) {
    if (cycle == 0) {
        return {(ccL >> 20) & 0xF, (ccH >> 28) & 0xF, (ccL >> 15) & 0x1F, (ccH >> 15) & 0x7,
                (ccL >> 12) & 0x7, (ccH >> 12) & 0x7, (ccL >> 9) & 0x7,   (ccH >> 9) & 0x7};
    }
    return {(ccL >> 5) & 0xF,  (ccH >> 24) & 0xF, ccL & 0x1F,        (ccH >> 6) & 0x7,
            (ccH >> 21) & 0x7, (ccH >> 3) & 0x7,  (ccH >> 18) & 0x7, ccH & 0x7};
}

// Whether any input of the cycle reads texel k (raw value k + 1, or k + 8 for
// colour C, the texel's alpha).
bool readsTexel(const CycleInputs& in, uint32_t k) {
    const uint32_t texel = k + 1;
    return in.colorA == texel || in.colorB == texel || in.colorC == texel || in.colorC == k + 8 || in.colorD == texel ||
           in.alphaA == texel || in.alphaB == texel || in.alphaC == texel || in.alphaD == texel;
}

}  // namespace

bool ColorCombiner::usesTexture(uint64_t combine, uint32_t otherModeH, uint32_t n, bool oneCycleReadsSecond) {
    const uint32_t ccL = static_cast<uint32_t>(combine);
    const uint32_t ccH = static_cast<uint32_t>(combine >> 32);
    const uint32_t cycleType = (otherModeH >> 20) & 3;
    if (cycleType == CycleType::Copy) return n == 0;
    if (oneCycleReadsSecond || cycleType != CycleType::OneCycle) {
        if (cycleType == CycleType::Fill) return false;
        if (cycleType == CycleType::OneCycle) return readsTexel(cycleInputs(ccL, ccH, 1), n);
        return readsTexel(cycleInputs(ccL, ccH, 0), n) || readsTexel(cycleInputs(ccL, ccH, 1), 1 - n);
    }
    if (n == 1) return false;
    const CycleInputs in = cycleInputs(ccL, ccH, 1);
    return readsTexel(in, 0) || readsTexel(in, 1);
}

}  // namespace Kiln
