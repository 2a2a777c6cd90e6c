// The forwarders that stand behind bridges with checks or traces of their own.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv {

void osRecvMesg_forward(uint8_t* rdram, GuestCpuContext* ctx);
void osCreateThread_forward(uint8_t* rdram, GuestCpuContext* ctx);
void osStartThread_forward(uint8_t* rdram, GuestCpuContext* ctx);
void osSetThreadPri_forward(uint8_t* rdram, GuestCpuContext* ctx);
void osContInit_forward(uint8_t* rdram, GuestCpuContext* ctx);
void osContGetQuery_forward(uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace qv
