#include "tests/support/audio_command_encoder.h"

#include <cstdio>

#include "core/guest/guest_memory.h"

namespace qv::test {

using namespace audio_command;

void PrintTo(const AudioCommand& command, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, "{0x%08X, 0x%08X}", command.w0, command.w1);
    *out << text;
}

AudioCommand audio_command(uint32_t opcode, uint32_t flags, uint32_t value, uint32_t w1) {
    return {((opcode & 0xFF) << 24) | ((flags & 0xFF) << 16) | (value & 0xFFFF), w1};
}

namespace {
uint32_t halves(uint32_t high, uint32_t low) { return ((high & 0xFFFF) << 16) | (low & 0xFFFF); }
}  // namespace

AudioCommand a_adpcm(uint32_t flags, uint32_t state) { return audio_command(A_ADPCM, flags, 0, state); }
AudioCommand a_clearbuff(uint32_t dmem, uint32_t count) { return audio_command(A_CLEARBUFF, 0, dmem, count & 0xFFFF); }
AudioCommand a_envmixer(uint32_t flags, uint32_t state) { return audio_command(A_ENVMIXER, flags, 0, state); }
AudioCommand a_loadbuff(uint32_t address) { return audio_command(A_LOADBUFF, 0, 0, address); }
AudioCommand a_resample(uint32_t flags, uint32_t pitch, uint32_t state) {
    return audio_command(A_RESAMPLE, flags, pitch, state);
}
AudioCommand a_savebuff(uint32_t address) { return audio_command(A_SAVEBUFF, 0, 0, address); }
AudioCommand a_segment(uint32_t segment, uint32_t base) {
    return audio_command(A_SEGMENT, 0, 0, ((segment & 0xFF) << 24) | (base & 0xFFFFFF));
}
AudioCommand a_setbuff(uint32_t flags, uint32_t in, uint32_t out, uint32_t count) {
    return audio_command(A_SETBUFF, flags, in, halves(out, count));
}
AudioCommand a_setvol(uint32_t flags, uint32_t value, uint32_t second) {
    return audio_command(A_SETVOL, flags, value, second);
}
AudioCommand a_dmemmove(uint32_t in, uint32_t out, uint32_t count) {
    return audio_command(A_DMEMMOVE, 0, in, halves(out, count));
}
AudioCommand a_loadadpcm(uint32_t count, uint32_t address) { return audio_command(A_LOADADPCM, 0, count, address); }
AudioCommand a_mixer(uint32_t flags, uint32_t gain, uint32_t in, uint32_t out) {
    return audio_command(A_MIXER, flags, gain, halves(in, out));
}
AudioCommand a_interleave(uint32_t left, uint32_t right) {
    return audio_command(A_INTERLEAVE, 0, 0, halves(left, right));
}
AudioCommand a_polef(uint32_t flags, uint32_t gain, uint32_t state) {
    return audio_command(A_POLEF, flags, gain, state);
}
AudioCommand a_setloop(uint32_t address) { return audio_command(A_SETLOOP, 0, 0, address); }

uint32_t AudioCommandList::write(uint8_t* rdram, uint32_t address) const {
    for (const AudioCommand& command : commands_) {
        write_u32(rdram, address, command.w0);
        write_u32(rdram, address + 4, command.w1);
        address += 8;
    }
    return bytes();
}

std::vector<AudioCommand> read_audio_commands(const uint8_t* rdram, uint32_t address, uint32_t count) {
    std::vector<AudioCommand> commands;
    for (uint32_t i = 0; i < count; ++i, address += 8) {
        commands.push_back({read_u32(rdram, address), read_u32(rdram, address + 4)});
    }
    return commands;
}

}  // namespace qv::test
