// Audio tasks for the microcode: a task record in guest memory for the RSP task runner,
// or a command list run straight from DMEM.
#pragma once

#include <cstdint>

#include "tests/support/audio_microcode_data.h"

namespace qv::test {

// Writes an audio OSTask (type 2) at `task` whose microcode data is at `ucode_data` and
// whose command list is `list_bytes` bytes at `list`; returns the record's host address,
// as the runtime hands it to qv::rsp_callbacks_run_task.
const uint8_t* seed_audio_task(uint8_t* rdram, uint32_t task, uint32_t ucode_data, uint32_t list, uint32_t list_bytes);

// Loads `data` into DMEM with the list's address and length where the task record keeps
// them, then runs qv::quarvak_audio_rsp; returns its exit reason. DMEM beyond the data
// segment keeps what it held, as between tasks.
uint32_t run_audio_command_list(uint8_t* rdram, const AudioMicrocodeData& data, uint32_t list, uint32_t list_bytes);

}  // namespace qv::test
