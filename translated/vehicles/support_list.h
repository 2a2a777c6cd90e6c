// The support list: for each vehicle type that has registered, the owner of
// the moving surface under each of its three outer contact points.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

// Registers the vehicle type in t8 with the supports the last three probes
// found (gContactSupport): its own entry, else the first free one, claimed
// for it. Leaves t3 = the entry's address and at = 1 when it was claimed now.
// The end of the support refresh and of the initial placement.
void register_support_link(uint8_t* rdram, GuestCpuContext* ctx);
