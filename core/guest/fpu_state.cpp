#include "core/guest/fpu_state.h"

#include <cfenv>

uint32_t get_fpu_rounding_mode() {
    switch (std::fegetround()) {
        case FE_TONEAREST:
            return 0;
        case FE_TOWARDZERO:
            return 1;
        case FE_UPWARD:
            return 2;
        case FE_DOWNWARD:
            return 3;
        default:
            return 0;
    }
}

void set_fpu_rounding_mode(uint32_t value) {
    static constexpr int kModes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(kModes[value & 3]);
}
