// The host hooks inside the game's render-mode selection for translucent model parts.
#pragma once

#include <cstdint>
#include <optional>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// The replacement for a render mode: a table mode or one of their variants; none otherwise.
std::optional<uint32_t> translucent_mode_replacement(uint32_t mode);

// Phase 0 after the guest's own table search, phase 1 when the replacement is needed.
void extend_translucent_mode(uint8_t* rdram, GuestCpuContext* ctx, int phase);

void report_guest_render_mode_fault(uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace qv
