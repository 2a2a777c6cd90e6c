// Audio commands in the word layout the microcode reads: one function per command,
// fields masked to their bits, and a list that writes itself into guest memory.
//
//   AudioCommandList list;
//   list << a_setbuff(0, 0x000, 0x140, 320) << a_loadbuff(0x80200000);
//   list.write(rdram, 0x80300000);
//
// Buffer arguments are DMEM offsets from the buffer base 0x5C0, as the commands carry them.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "host/rsp/audio_microcode.h"

namespace qv::test {

struct AudioCommand {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    friend bool operator==(const AudioCommand&, const AudioCommand&) = default;
};
void PrintTo(const AudioCommand& command, std::ostream* out);  // "{0x08000000, 0x01400140}"

// w0 = opcode << 24 | flags << 16 | value (16 bits); w1 as given.
AudioCommand audio_command(uint32_t opcode, uint32_t flags, uint32_t value, uint32_t w1);

AudioCommand a_adpcm(uint32_t flags, uint32_t state);
AudioCommand a_clearbuff(uint32_t dmem, uint32_t count);
AudioCommand a_envmixer(uint32_t flags, uint32_t state);
AudioCommand a_loadbuff(uint32_t address);
AudioCommand a_resample(uint32_t flags, uint32_t pitch, uint32_t state);
AudioCommand a_savebuff(uint32_t address);
AudioCommand a_segment(uint32_t segment, uint32_t base);
// Without A_AUX: in, out, byte count; with A_AUX: dry right, wet left, wet right.
AudioCommand a_setbuff(uint32_t flags, uint32_t in, uint32_t out, uint32_t count);
// value: a start volume (A_VOL), a ramp target, or with A_AUX the dry gain; second: the
// ramp rate (16.16), 0 for a start volume, or with A_AUX the wet gain.
AudioCommand a_setvol(uint32_t flags, uint32_t value, uint32_t second);
AudioCommand a_dmemmove(uint32_t in, uint32_t out, uint32_t count);
AudioCommand a_loadadpcm(uint32_t count, uint32_t address);
AudioCommand a_mixer(uint32_t flags, uint32_t gain, uint32_t in, uint32_t out);
AudioCommand a_interleave(uint32_t left, uint32_t right);
AudioCommand a_polef(uint32_t flags, uint32_t gain, uint32_t state);
AudioCommand a_setloop(uint32_t address);

class AudioCommandList {
public:
    AudioCommandList& operator<<(AudioCommand command) {
        commands_.push_back(command);
        return *this;
    }
    const std::vector<AudioCommand>& commands() const { return commands_; }
    uint32_t bytes() const { return static_cast<uint32_t>(8 * commands_.size()); }
    // Writes the words at a guest address; returns the list's length in bytes.
    uint32_t write(uint8_t* rdram, uint32_t address) const;

private:
    std::vector<AudioCommand> commands_;
};

// The commands a writer left in guest memory, for golden comparisons.
std::vector<AudioCommand> read_audio_commands(const uint8_t* rdram, uint32_t address, uint32_t count);

}  // namespace qv::test
