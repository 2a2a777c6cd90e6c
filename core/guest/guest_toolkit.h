// Everything a translated function, bridge or host hook needs of the guest:
// memory, registers, calls, frames, numerics, traps and display lists.
#pragma once

#include "core/events/fatal_event.h"
#include "core/guest/display_list_writer.h"
#include "core/guest/fpu_state.h"
#include "core/guest/guest_call.h"
#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_numerics.h"
#include "core/guest/guest_registers.h"
#include "core/guest/guest_registry.h"
#include "core/guest/guest_stack_frame.h"
#include "core/guest/guest_traps.h"
#include "generated/guest_functions.h"

// The guest functions the toolkit's own helpers call: a registry generated over a part of the game code
// (the fuzz targets') reads core/ too, so that every source including the toolkit finds them declared.
QV_GUEST_DECLARE(0x802D4E20, osVirtualToPhysical);

namespace qv {

// The physical address a guest address has for the signal processor and the
// DMA engines, from the game's own osVirtualToPhysical (a guest call, so that
// traces show it).
inline uint32_t virtual_to_physical(uint8_t* rdram, GuestCpuContext* ctx, uint32_t address) {
    call_guest(rdram, ctx, osVirtualToPhysical, address);
    return result_u32(ctx);
}

}  // namespace qv
