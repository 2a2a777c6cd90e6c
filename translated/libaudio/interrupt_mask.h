// The guest's interrupt-mask routine as the audio library calls it around
// changes of a queue or the player list. In this system the routine is the
// shared empty function: it changes nothing, not even v0, so the "previous
// mask" it returns is whatever v0 held. The calls are kept so that call orders
// stay those of the guest.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

namespace qv::al {

inline constexpr uint32_t kMaskInterrupts = 1;

// Sets the mask and returns the previous one (v0 after the call).
inline uint32_t set_int_mask(uint8_t* rdram, GuestCpuContext* ctx, uint32_t mask) {
    call_guest(rdram, ctx, guest_empty_function, mask);
    return result_u32(ctx);
}

}  // namespace qv::al
