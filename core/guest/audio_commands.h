// The audio command opcodes (bits 24..30 of a command's first word) and their
// flags (bits 16..23), as the audio microcode reads them and the synthesizer
// writes them. Both sides use these values.
#pragma once

#include <cstdint>

namespace qv::audio_command {

inline constexpr uint32_t A_ADPCM = 1;
inline constexpr uint32_t A_CLEARBUFF = 2;
inline constexpr uint32_t A_ENVMIXER = 3;
inline constexpr uint32_t A_LOADBUFF = 4;
inline constexpr uint32_t A_RESAMPLE = 5;
inline constexpr uint32_t A_SAVEBUFF = 6;
inline constexpr uint32_t A_SEGMENT = 7;
inline constexpr uint32_t A_SETBUFF = 8;
inline constexpr uint32_t A_SETVOL = 9;
inline constexpr uint32_t A_DMEMMOVE = 10;
inline constexpr uint32_t A_LOADADPCM = 11;
inline constexpr uint32_t A_MIXER = 12;
inline constexpr uint32_t A_INTERLEAVE = 13;
inline constexpr uint32_t A_POLEF = 14;
inline constexpr uint32_t A_SETLOOP = 15;

inline constexpr uint32_t A_CONTINUE = 0;
inline constexpr uint32_t A_INIT = 1;   // A_ADPCM, A_RESAMPLE, A_ENVMIXER, A_POLEF
inline constexpr uint32_t A_LOOP = 2;   // A_ADPCM, A_RESAMPLE
inline constexpr uint32_t A_RIGHT = 0;  // A_SETVOL
inline constexpr uint32_t A_LEFT = 2;   // A_SETVOL
inline constexpr uint32_t A_RATE = 0;   // A_SETVOL
inline constexpr uint32_t A_VOL = 4;    // A_SETVOL
inline constexpr uint32_t A_AUX = 8;    // A_SETBUFF, A_SETVOL, A_ENVMIXER

}  // namespace qv::audio_command
