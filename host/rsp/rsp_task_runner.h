// Runs a submitted RSP task with its translated microcode: loads the task record and the
// microcode's data segment into DMEM, dispatches by task type, checks how the microcode
// ended and marks the SP task done.
#pragma once

#include <cstdint>

#include "runtime/os_task.h"
#include "runtime/runtime_callbacks.h"

namespace qv {

inline constexpr uint32_t kRspTaskTypeAudio = guestos::OSTask::kTypeAudio;
inline constexpr uint32_t kRspTaskRecordDmem = 0xFC0;  // the 64-byte task record
inline constexpr uint32_t kRspUcodeDataBytes = 0xF80;  // microcode data copied to DMEM 0
inline constexpr uint32_t kRspExitFinished = 1;

// A translated microcode: (rdram, ucode address) -> exit reason.
using RspMicrocode = uint32_t (*)(uint8_t* rdram, uint32_t ucode_address);
// Finds the microcode for a task (host address of the guest task record); null when none.
using RspMicrocodeLookup = RspMicrocode (*)(const uint8_t* task);

// A word of the guest task record (host address of it, guest word layout).
uint32_t rsp_task_word(const uint8_t* task, uint32_t offset);

void set_rsp_microcode_lookup(RspMicrocodeLookup lookup);
RspMicrocode lookup_rsp_microcode(const uint8_t* task);

// Loads DMEM and runs the task's microcode; false (with a message) when there is none or
// it ended with another reason than 1.
bool run_rsp_microcode(uint8_t* rdram, const uint8_t* task);

// The runtime's RSP callbacks.
void rsp_callbacks_init();
bool rsp_callbacks_run_task(uint8_t* rdram, const uint8_t* task);

guestos::RspCallbacks rsp_callbacks();

}  // namespace qv
