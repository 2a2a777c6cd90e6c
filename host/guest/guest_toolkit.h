// Everything a translated function, bridge or host hook needs of the guest:
// memory, registers, calls, frames, numerics, traps and display lists.
#pragma once

#include "host/events/fatal_event.h"
#include "host/guest/display_list_writer.h"
#include "host/guest/fpu_state.h"
#include "host/guest/guest_call.h"
#include "host/guest/guest_cpu_context.h"
#include "host/guest/guest_memory.h"
#include "host/guest/guest_numerics.h"
#include "host/guest/guest_registers.h"
#include "host/guest/guest_registry.h"
#include "host/guest/guest_stack_frame.h"
#include "host/guest/guest_traps.h"
#include "guest_functions.h"
