#include "tests/support/audio_task.h"

#include "core/guest/guest_memory.h"
#include "host/rsp/audio_microcode.h"
#include "host/rsp/rsp_dmem.h"
#include "runtime/os_task.h"

namespace qv::test {

const uint8_t* seed_audio_task(uint8_t* rdram, uint32_t task, uint32_t ucode_data, uint32_t list, uint32_t list_bytes) {
    using guestos::OSTask;
    for (uint32_t offset = 0; offset < OSTask::kBytes; offset += 4) write_u32(rdram, task + offset, 0);
    write_u32(rdram, task + OSTask::kType, OSTask::kTypeAudio);
    write_u32(rdram, task + OSTask::kUcodeData, ucode_data & 0x1FFFFFFF);
    write_u32(rdram, task + OSTask::kDataPointer, list & 0x1FFFFFFF);
    write_u32(rdram, task + OSTask::kDataPointer + 4, list_bytes);
    return rdram + guest_offset(task, OSTask::kBytes);
}

uint32_t run_audio_command_list(uint8_t* rdram, const AudioMicrocodeData& data, uint32_t list, uint32_t list_bytes) {
    data.load_dmem();
    rsp::sw(0xFF0, 0, list & 0x1FFFFFFF);
    rsp::sw(0xFF4, 0, list_bytes);
    return quarvak_audio_rsp(rdram, 0);
}

}  // namespace qv::test
