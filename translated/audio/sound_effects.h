// The game's sound effects: the pool of sound instances that the sound-effect
// calls hand out, the game's sound player that plays them on synthesizer
// voices, the events between the two, and their globals.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"

// One playing (or waiting) sound of a chain; 64 bytes, in the player's pool.
namespace SoundInstance {
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kNext = 0x00;         // u32, ALLink
inline constexpr uint32_t kPrev = 0x04;         // u32
inline constexpr uint32_t kSound = 0x08;        // u32, the ALSound; 0 once freed
inline constexpr uint32_t kVoice = 0x0C;        // ALVoice, 28 bytes
inline constexpr uint32_t kBasePitch = 0x28;    // f32 ratio
inline constexpr uint32_t kPitch = 0x2C;        // f32, the pitch multiplier
inline constexpr uint32_t kHandleWord = 0x30;   // u32, the caller's handle word or 0
inline constexpr uint32_t kVolume = 0x34;       // s16, 0..0x7FFF
inline constexpr uint32_t kPriority = 0x36;     // byte, the voice priority
inline constexpr uint32_t kRetries = 0x38;      // s32, play retries left
inline constexpr uint32_t kPanOffset = 0x3C;    // byte, 64 = none
inline constexpr uint32_t kFxOffset = 0x3D;     // byte
inline constexpr uint32_t kFlags = 0x3E;        // byte, kHandle ..
inline constexpr uint32_t kState = 0x3F;        // byte, kFree ..

// Flags.
inline constexpr uint8_t kHandle = 0x01;     // the instance the play call returned; ends a chain's propagation
inline constexpr uint8_t kSustained = 0x02;  // decayTime -1: held until a stop or sustain release
inline constexpr uint8_t kHasVoice = 0x04;   // holds a synthesizer voice
inline constexpr uint8_t kRepeat = 0x10;     // repeat point; on a handle: a repeat is pending
inline constexpr uint8_t kGlide = 0x20;      // pitch glide by the keymap's detune
inline constexpr uint8_t kPrivileged = 0x40; // beyond the voice limit, waits for ever, never stolen

// States.
inline constexpr uint8_t kFree = 0;
inline constexpr uint8_t kPlaying = 1;
inline constexpr uint8_t kReleasing = 2;
inline constexpr uint8_t kStolen = 3;
inline constexpr uint8_t kWaiting = 4;
inline constexpr uint8_t kAllocated = 5;
}  // namespace SoundInstance

// The game's sound player: a synthesizer client with its own event queue.
namespace SoundPlayer {
inline constexpr uint32_t kSize = 0x58;
inline constexpr uint32_t kNode = 0x00;          // ALPlayer
inline constexpr uint32_t kQueue = 0x14;         // ALEventQueue
inline constexpr uint32_t kNextEvent = 0x28;     // ALEvent taken off the queue
inline constexpr uint32_t kSynth = 0x38;         // u32
inline constexpr uint32_t kLastInstance = 0x40;  // u32, written only
inline constexpr uint32_t kPool = 0x44;          // u32
inline constexpr uint32_t kVoiceLimit = 0x48;    // s32
inline constexpr uint32_t kTickInterval = 0x4C;  // s32 microseconds
inline constexpr uint32_t kNextDelta = 0x50;     // s32 microseconds
inline constexpr uint32_t kElapsed = 0x54;       // s32 microseconds, written only
inline constexpr uint32_t kHandler = 0x8025F044;
}  // namespace SoundPlayer

// The player's configuration, built by the audio start-up.
namespace SoundPlayerConfig {
inline constexpr uint32_t kSize = 0x14;
inline constexpr uint32_t kInstances = 0x00;   // s32
inline constexpr uint32_t kEvents = 0x04;      // s32
inline constexpr uint32_t kVoiceLimit = 0x08;  // s32
inline constexpr uint32_t kHeap = 0x0C;        // u32
inline constexpr uint32_t kGroups = 0x10;      // u16
}  // namespace SoundPlayerConfig

// An event of the player (an ALEvent): the instance, a parameter and, for a repeat, the bank.
namespace SoundEvent {
inline constexpr uint32_t kType = 0x0;      // s16
inline constexpr uint32_t kInstance = 0x4;  // u32
inline constexpr uint32_t kParam = 0x8;     // s32, s16, byte or f32 by type
inline constexpr uint32_t kBank = 0xC;      // u32, repeat only
inline constexpr uint32_t kSize = 16;
}  // namespace SoundEvent

inline constexpr int16_t SND_PLAY_EVT = 1;
inline constexpr int16_t SND_RELEASE_EVT = 2;
inline constexpr int16_t SND_PAN_EVT = 4;
inline constexpr int16_t SND_VOL_EVT = 8;
inline constexpr int16_t SND_PITCH_EVT = 16;
inline constexpr int16_t SND_TICK_EVT = 32;
inline constexpr int16_t SND_DECAY_EVT = 64;
inline constexpr int16_t SND_END_EVT = 128;
inline constexpr int16_t SND_FX_EVT = 256;
inline constexpr int16_t SND_REPEAT_EVT = 512;
inline constexpr int16_t SND_STOP_EVT = 0x400;
inline constexpr int16_t SND_GROUP_VOL_EVT = 0x800;
inline constexpr int16_t SND_SUSTAIN_RELEASE_EVT = 0x1000;

// One sixtieth of two seconds: the unit of start delays, retries and glide steps.
inline constexpr int32_t kSoundFrameMicros = 33333;
inline constexpr uint32_t kSoundGroupCount = 8;  // entries of the group volume table
inline constexpr int16_t kFullSoundVolume = 0x7FFF;

inline constexpr qv::GuestVar<uint32_t> gSoundActiveHead{0x802E8CE0};  // newest active instance
inline constexpr qv::GuestVar<uint32_t> gSoundActiveTail{0x802E8CE4};  // oldest active instance
inline constexpr qv::GuestVar<uint32_t> gSoundFreeHead{0x802E8CE8};
inline constexpr qv::GuestVar<int16_t> gSoundVoiceCount{0x802E8CF0};   // instances holding a voice
inline constexpr qv::GuestVar<uint32_t> gSoundGroupVolumes{0x80366C28};  // s16 x kSoundGroupCount
inline constexpr uint32_t kSoundCueTable = 0x802E8E7C;                 // u16 sound id per cue (game data)
inline constexpr uint32_t kSoundCueCount = 28;

// The group volume the player applies: entries past the table read as full volume.
inline int16_t sound_group_volume(const uint8_t* rdram, uint32_t group) {
    if (group >= kSoundGroupCount) return kFullSoundVolume;
    return qv::read_s16(rdram, gSoundGroupVolumes.get(rdram) + 2 * group);
}
