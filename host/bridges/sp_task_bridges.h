// The graphics-task bookkeeping shared by the SP task bridges, the Gfx Thread
// and the renderer context, guarded by the SP task mutex.
#pragma once

#include <cstdint>

#include "runtime/runtime_callbacks.h"

namespace qv {

inline constexpr uint32_t kSpStatusRunning = 0;
inline constexpr uint32_t kSpStatusYielded = 0x181;

// The graphics task's guest address for its display-list address (the entry stays);
// an unknown display list is the fatal "missing_task_metadata".
uint32_t lookup_gfx_task(uint32_t display_list);

// The task's DP-signal flag; removes the entry. Unknown: the same fatal event.
bool find_rsp_task_metadata(uint32_t display_list);

// After the renderer returned: true when the completion is to be signalled now.
bool finish_gfx_task(uint32_t task);

// The DP-event-pending flag, read and cleared; the renderer context sets it.
bool take_dp_event_pending();
void set_dp_event_pending(bool pending);

// The steps of the SP task bridges (guest threads only).
void start_sp_task(uint8_t* rdram, uint32_t task);
void yield_sp_task();
void set_dp_status(uint8_t* rdram, uint32_t bits);
uint32_t dp_status();

// The bookkeeping calls the runtime's Gfx Thread makes around each graphics task.
guestos::GfxTaskCallbacks gfx_task_callbacks();

}  // namespace qv
