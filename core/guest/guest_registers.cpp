#include "core/guest/guest_registers.h"

namespace qv {

RegisterSet changed_registers(const GuestCpuContext& before, const GuestCpuContext& after) {
    RegisterSet changed;
    for (int n = 0; n < 32; ++n) {
        if (before.gpr[n] != after.gpr[n]) changed = changed | RegisterSet::gprs({n});
        if (before.f32_bits(n) != after.f32_bits(n)) changed = changed | RegisterSet::fprs({n});
    }
    return changed;
}

}  // namespace qv
