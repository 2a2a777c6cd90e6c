// How the synthesizer writes audio commands: every command goes through
// write_audio_command, which keeps a frame's commands inside the list they are
// built in. A list's capacity is registered by whoever owns the list (the audio
// manager registers its two lists); a list nobody registered is unbounded.
// While a frame is built (AudioCommandListBound in alAudioFrame), a command
// that would pass the end of its list is not written and the frame is told, so
// that it can drop the chunk that did not fit.
#pragma once

#include <cstdint>

#include "core/guest/audio_commands.h"
#include "core/guest/guest_memory.h"

namespace qv::al {

// Opcodes and flags as the microcode reads them.
using namespace qv::audio_command;

// DMEM buffers as the commands name them.
inline constexpr uint32_t AL_DECODER_IN = 0x000;
inline constexpr uint32_t AL_RESAMPLER_OUT = 0x000;
inline constexpr uint32_t AL_TEMP_0 = 0x000;
inline constexpr uint32_t AL_DECODER_OUT = 0x140;
inline constexpr uint32_t AL_TEMP_1 = 0x140;
inline constexpr uint32_t AL_TEMP_2 = 0x280;
inline constexpr uint32_t AL_MAIN_L_OUT = 0x440;
inline constexpr uint32_t AL_MAIN_R_OUT = 0x580;
inline constexpr uint32_t AL_AUX_L_OUT = 0x6C0;
inline constexpr uint32_t AL_AUX_R_OUT = 0x800;

// Registers a command list's room (in 8-byte commands); registering an address
// again replaces its capacity.
void register_audio_command_list(uint32_t list, uint32_t commands);
// Forgets every registration (tests).
void clear_audio_command_lists();
// The registered capacity, or 0 when the list is not registered.
uint32_t audio_command_list_capacity(uint32_t list);

// The frame being built into `list`: from construction to destruction, commands
// past the list's registered room are not written. One frame at a time.
class AudioCommandListBound {
public:
    explicit AudioCommandListBound(uint32_t list);
    ~AudioCommandListBound();
    AudioCommandListBound(const AudioCommandListBound&) = delete;
    AudioCommandListBound& operator=(const AudioCommandListBound&) = delete;

    // Whether a command was refused since the last call, which clears it.
    bool take_overflow();
    // From now on no command is written at all (the rest of a dropped frame).
    void refuse_all();
};

namespace detail {
struct CommandLimit {
    uint64_t end = UINT64_MAX;  // first guest address a command may not reach
    bool overflowed = false;
};
extern thread_local CommandLimit command_limit;
}  // namespace detail

// Writes one command (w0, w1) at ptr and returns the address after it; a
// command beyond the current frame's room is counted as overflow, not written.
inline uint32_t write_audio_command(uint8_t* rdram, uint32_t ptr, uint32_t w0, uint32_t w1) {
    detail::CommandLimit& limit = detail::command_limit;
    if (static_cast<uint64_t>(ptr) + 8 > limit.end) {
        limit.overflowed = true;
    } else {
        write_u32(rdram, ptr, w0);
        write_u32(rdram, ptr + 4, w1);
    }
    return ptr + 8;
}

// Command words: opcode, flags and a 16-bit value in w0.
inline uint32_t command_w0(uint32_t opcode, uint32_t flags, uint32_t value) {
    return (opcode << 24) | ((flags & 0xFF) << 16) | (value & 0xFFFF);
}
inline uint32_t halves(uint32_t high, uint32_t low) { return ((high & 0xFFFF) << 16) | (low & 0xFFFF); }

// The commands the synthesizer writes, each returning the address after it.
inline uint32_t a_setbuff(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t in, uint32_t out, uint32_t count) {
    return write_audio_command(rdram, ptr, command_w0(A_SETBUFF, flags, in), halves(out, count));
}
inline uint32_t a_clearbuff(uint8_t* rdram, uint32_t ptr, uint32_t dmem, uint32_t count) {
    return write_audio_command(rdram, ptr, command_w0(A_CLEARBUFF, 0, dmem), count & 0xFFFF);
}
inline uint32_t a_loadbuff(uint8_t* rdram, uint32_t ptr, uint32_t address) {
    return write_audio_command(rdram, ptr, command_w0(A_LOADBUFF, 0, 0), address);
}
inline uint32_t a_savebuff(uint8_t* rdram, uint32_t ptr, uint32_t address) {
    return write_audio_command(rdram, ptr, command_w0(A_SAVEBUFF, 0, 0), address);
}
inline uint32_t a_dmemmove(uint8_t* rdram, uint32_t ptr, uint32_t in, uint32_t out, uint32_t count) {
    return write_audio_command(rdram, ptr, command_w0(A_DMEMMOVE, 0, in), halves(out, count));
}
inline uint32_t a_mixer(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t gain, uint32_t in, uint32_t out) {
    return write_audio_command(rdram, ptr, command_w0(A_MIXER, flags, gain), halves(in, out));
}
inline uint32_t a_resample(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t pitch, uint32_t state) {
    return write_audio_command(rdram, ptr, command_w0(A_RESAMPLE, flags, pitch), state);
}
inline uint32_t a_setvol(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t value, uint32_t second) {
    return write_audio_command(rdram, ptr, command_w0(A_SETVOL, flags, value), second);
}
inline uint32_t a_envmixer(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t state) {
    return write_audio_command(rdram, ptr, command_w0(A_ENVMIXER, flags, 0), state);
}
inline uint32_t a_adpcm(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t state) {
    return write_audio_command(rdram, ptr, command_w0(A_ADPCM, flags, 0), state);
}
inline uint32_t a_loadadpcm(uint8_t* rdram, uint32_t ptr, uint32_t count, uint32_t address) {
    return write_audio_command(rdram, ptr, command_w0(A_LOADADPCM, 0, count), address);
}
inline uint32_t a_setloop(uint8_t* rdram, uint32_t ptr, uint32_t address) {
    return write_audio_command(rdram, ptr, command_w0(A_SETLOOP, 0, 0), address);
}
inline uint32_t a_polef(uint8_t* rdram, uint32_t ptr, uint32_t flags, uint32_t gain, uint32_t state) {
    return write_audio_command(rdram, ptr, command_w0(A_POLEF, flags, gain), state);
}
inline uint32_t a_interleave(uint8_t* rdram, uint32_t ptr, uint32_t left, uint32_t right) {
    return write_audio_command(rdram, ptr, command_w0(A_INTERLEAVE, 0, 0), halves(left, right));
}
inline uint32_t a_segment(uint8_t* rdram, uint32_t ptr, uint32_t segment, uint32_t base) {
    return write_audio_command(rdram, ptr, command_w0(A_SEGMENT, 0, 0), (segment << 24) | (base & 0xFFFFFF));
}

}  // namespace qv::al
