// The console library's Controller Pak routines as host bridges over the
// process-wide Pak state, and the controller-init wrappers that report a Pak
// in port 1.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"
#include "host/persistence/pak_notes.h"

namespace qv {

// The identity named by a1 (company code, low 16 bits), a2 (game code), the
// 16 bytes at a3 and the 4 bytes at `ext_address`; false when either name
// lies outside the first 8 MiB of guest memory.
bool read_guest_pak_note_id(const uint8_t* rdram, const GuestCpuContext* ctx, uint32_t ext_address, PakNoteId& id);

// The controller-init wrappers around a forwarding body (the runtime's
// osContInit_forward and osContGetQuery_forward).
void cont_init_with_pak(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* forward);
void cont_get_query_with_pak(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* forward);

}  // namespace qv
