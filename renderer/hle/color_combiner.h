// Which textures a combiner reads.
#pragma once

#include <cstdint>

namespace Kiln {

struct ColorCombiner {
    // Whether the combiner (low word ccL, high word ccH) reads texture n (0 or
    // 1) under other mode H; `oneCycleReadsSecond` makes a one-cycle
    // combiner's cycle-1 fields stand for their own textures.
    static bool usesTexture(uint64_t combine, uint32_t otherModeH, uint32_t n, bool oneCycleReadsSecond);
};

}  // namespace Kiln
