// The translated RSP audio microcode: runs the audio command list of the task loaded in
// DMEM (task record at 0xFC0, microcode data at 0) and returns its exit reason.
//
// The list is read from guest RAM in blocks of at most 320 bytes into DMEM 0x380; each
// command is two big-endian words w0, w1 and reaches its handler through the jump table
// of the microcode data (a signed 16-bit target per opcode at DMEM 0x10 + 2 x opcode);
// jumps are dispatched on target & 0xFFF. Every constant the commands use is read from
// DMEM where the microcode data put it.
//
// Scalar registers that carry the run, as the unknown-target register dump shows them:
//   r1  the target of the last indirect jump      r27 bytes left in the current block
//   r24 w0 of the current command                 r28 guest address of the next unread command
//   r25 w1 of the current command                 r29 bytes of the list not yet fetched
//   r26 DMEM address of the next command          r30 where the block DMA continues
//   r31 where the shared DMA code returns to
// The other registers stay 0: the handlers keep their working values in locals.
#pragma once

#include <cstdint>

#include "core/guest/audio_commands.h"

namespace qv {

inline constexpr uint32_t kAudioRspFinished = 1;
inline constexpr uint32_t kAudioRspUnknownTarget = 3;

// (rdram, ucode address) -> 1 when the command list is used up, 3 after a jump to a
// target the microcode does not know (with two lines on stdout). The ucode address is
// not used.
uint32_t quarvak_audio_rsp(uint8_t* rdram, uint32_t ucode_address);

// The RSP's DMA: length bytes between guest RAM at physical address guest_address &
// 0xFFFFF8 and DMEM from dmem_address upward (wrapping at 0x1000), byte by byte through
// both swapped layouts; the length is passed as length - 1, so 0xFFFFFFFF copies nothing.
// A transfer that would leave the guest memory block ends the program with the fatal
// event "guest_bounds" and the guest address of its start.
void dma_rdram_to_dmem(const uint8_t* rdram, uint32_t dmem_address, uint32_t guest_address, uint32_t length_minus_one);
void dma_dmem_to_rdram(uint8_t* rdram, uint32_t dmem_address, uint32_t guest_address, uint32_t length_minus_one);

// The source line that the unknown-target message names for a command's jump through
// the jump table.
int audio_rsp_command_jump_line();

}  // namespace qv
