// Register helpers shared by the hand-written vehicle routines.
#pragma once

#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_registers.h"

namespace qv::vehicles {

// The assembler temporary as a comparison leaves it: 1 or 0.
inline void set_at(GuestCpuContext* ctx, bool condition) { ctx->set_u32(reg::at, condition ? 1 : 0); }

// What a routine of the standard guest convention may change: at, v0, v1,
// a0-a3, t0-t9 and the floating registers below f20.
inline constexpr RegisterSet kStandardChanges =
    RegisterSet::gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2,
                       reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::t8, reg::t9}) |
    RegisterSet::fpr_range(0, 19);

}  // namespace qv::vehicles
