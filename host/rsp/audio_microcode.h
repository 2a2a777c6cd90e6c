// The translated RSP audio microcode: runs the audio command list of the task loaded in
// DMEM and returns its exit reason (1 = finished, 3 = unknown indirect jump target).
#pragma once

#include <cstdint>

namespace qv {

uint32_t quarvak_audio_rsp(uint8_t* rdram, uint32_t ucode_address);

}  // namespace qv
