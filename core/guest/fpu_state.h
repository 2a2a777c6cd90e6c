// The guest FPU rounding mode and the CP0 Status register as translated code sees them.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

// The FCSR rounding field from the host's rounding mode: nearest 0, toward
// zero 1, toward +infinity 2, toward -infinity 3. Every other FCSR bit reads 0.
uint32_t get_fpu_rounding_mode();

// Sets the host rounding mode of the calling thread from value & 3.
void set_fpu_rounding_mode(uint32_t value);

namespace qv {

// The Status register, sign-extended, where the guest reads CP0 Status.
inline uint64_t cop0_status_read(const GuestCpuContext* ctx) {
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(ctx->status)));
}

}  // namespace qv
