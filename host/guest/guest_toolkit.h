// Everything a translated function, bridge or host hook needs of the guest:
// memory, registers, calls, frames, numerics, traps and display lists.
#pragma once

#include "events/fatal_event.h"
#include "guest/display_list_writer.h"
#include "guest/fpu_state.h"
#include "guest/guest_call.h"
#include "guest/guest_cpu_context.h"
#include "guest/guest_memory.h"
#include "guest/guest_numerics.h"
#include "guest/guest_registers.h"
#include "guest/guest_registry.h"
#include "guest/guest_stack_frame.h"
#include "guest/guest_traps.h"
#include "guest_functions.h"
