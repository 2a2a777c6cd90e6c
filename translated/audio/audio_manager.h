// The game's audio manager: its guest records and globals. The manager owns
// the audio thread, builds one frame of audio commands per game frame, hands
// them to the scheduler as an audio task and answers the synthesizer's sample
// requests from a cache of ROM blocks.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"

// The manager's one record.
namespace AudioManager {
inline constexpr uint32_t kInstance = 0x80368070;
inline constexpr uint32_t kSize = 0x2298;
inline constexpr uint32_t kCmdLists = 0x000;     // u32 x 2: the command lists
inline constexpr uint32_t kInfos = 0x008;        // u32 x 3: the AudioInfo records
inline constexpr uint32_t kThread = 0x018;       // OSThread
inline constexpr uint32_t kFrameQueue = 0x1C8;   // OSMesgQueue, kQueueSlots messages at kFrameSlots
inline constexpr uint32_t kFrameSlots = 0x1E0;
inline constexpr uint32_t kDoneQueue = 0x200;    // OSMesgQueue, kQueueSlots messages at kDoneSlots
inline constexpr uint32_t kDoneSlots = 0x218;
inline constexpr uint32_t kGlobals = 0x238;      // ALGlobals, the synthesizer first
inline constexpr uint32_t kClient = 0x288;       // SchedulerClient
inline constexpr uint32_t kStack = 0x298;        // the thread's stack, kStackSize bytes
inline constexpr uint32_t kStackSize = 0x2000;
inline constexpr uint32_t kQueueSlots = 8;
inline constexpr uint32_t kCmdListCommands = 2750;
inline constexpr uint32_t kCmdListBytes = kCmdListCommands * 8;
inline constexpr uint32_t kInfoCount = 3;
inline constexpr uint32_t kThreadId = 4;
inline constexpr uint32_t at(uint32_t offset) { return kInstance + offset; }
static_assert(kStack + kStackSize == kSize);
static_assert(kInstance + kSize == 0x8036A308, "the DMA state follows the stack");
}  // namespace AudioManager

// One frame's output and task, three used in turn.
namespace AudioInfo {
inline constexpr uint32_t kSize = 104;
inline constexpr uint32_t kOutput = 0x00;       // u32: 4 x gAudioMaxFrameSize bytes of stereo s16
inline constexpr uint32_t kFrameSamples = 0x04; // s16: sample frames this frame's task makes
inline constexpr uint32_t kTask = 0x08;         // GfxTask
}  // namespace AudioInfo

// The sample cache's list heads.
namespace AudioDmaState {
inline constexpr uint32_t kInstance = 0x8036A308;
inline constexpr uint32_t kInitialised = 0x0;  // byte
inline constexpr uint32_t kFirstUsed = 0x4;    // u32: the used buffers, by ascending ROM address
inline constexpr uint32_t kFirstFree = 0x8;    // u32
}  // namespace AudioDmaState

// One cached 512-byte block of ROM.
namespace AudioDmaBuffer {
inline constexpr uint32_t kFirst = 0x8036A318;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kCount = 72;
inline constexpr uint32_t kNext = 0x00;       // ALLink
inline constexpr uint32_t kPrev = 0x04;
inline constexpr uint32_t kStart = 0x08;      // u32: ROM address of the cached bytes, even
inline constexpr uint32_t kLastFrame = 0x0C;  // u32: gAudioFrameCounter when last used
inline constexpr uint32_t kData = 0x10;       // u32: the block
inline constexpr uint32_t kBytes = 512;
inline constexpr uint32_t at(uint32_t i) { return kFirst + kSize * i; }
static_assert(kFirst + kSize * kCount <= 0x8036A8B8, "the frame sizes follow the buffers");
}  // namespace AudioDmaBuffer

inline constexpr qv::GuestVar<int32_t> gAudioMinFrameSize{0x8036A8B8};
inline constexpr qv::GuestVar<int32_t> gAudioFrameSize{0x8036A8BC};
inline constexpr qv::GuestVar<int32_t> gAudioMaxFrameSize{0x8036A8C0};
inline constexpr qv::GuestVar<int32_t> gAudioCmdCount{0x8036A8C4};
inline constexpr uint32_t kAudioDmaIoRecords = 0x8036A8C8;  // 72 OSIoMesg of 20 bytes
inline constexpr uint32_t kAudioDmaIoRecordSize = 20;
inline constexpr uint32_t kAudioDmaQueue = 0x8036AE68;      // OSMesgQueue, 72 messages at kAudioDmaSlots
inline constexpr uint32_t kAudioDmaSlots = 0x8036AE80;
inline constexpr qv::GuestVar<uint32_t> gAudioDmaLongestWalk{0x8036AFA0};
inline constexpr qv::GuestVar<uint64_t> gAudioLastBuildStart{0x80368058};
inline constexpr qv::GuestVar<uint64_t> gAudioBuildStart{0x80368060};
inline constexpr qv::GuestVar<uint64_t> gAudioBuildEnd{0x80368068};
inline constexpr qv::GuestVar<uint32_t> gAudioFrameCounter{0x802F3AF0};
inline constexpr qv::GuestVar<uint32_t> gAudioDmaCount{0x802F3AF4};
inline constexpr qv::GuestVar<uint32_t> gAudioCmdListIndex{0x802F3AF8};
inline constexpr uint32_t kAudioEffectParams = 0x802F3AFC;  // 66 s32 of game data
inline constexpr uint32_t kAudioEffectParamCount = 66;
inline constexpr qv::GuestVar<uint32_t> gAudioDoneDiagnostic{0x802F3C04};

// The music state bytes whose housekeeping the audio thread runs after each frame build.
inline constexpr qv::GuestVar<uint8_t> gMusicReturnState{0x80367728};
inline constexpr qv::GuestVar<uint8_t> gMusicPushState{0x80367729};
inline constexpr qv::GuestVar<uint8_t> gMusicRampActive{0x8036772A};
inline constexpr qv::GuestVar<int32_t> gMusicSavedTempo{0x8036772C};
inline constexpr qv::GuestVar<uint8_t> gMusicAtBase{0x80367730};
