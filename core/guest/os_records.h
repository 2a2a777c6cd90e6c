// The guest layouts of the system library's records that both game code and
// the runtime read in guest RAM: the message queue and the signal-processor
// task. Byte offsets from the record's guest address; every field is a 32-bit
// guest word.
#pragma once

#include <cstdint>

// The flag of a send or receive: wait for room or for a message, or return at once.
namespace qv::os_mesg {
inline constexpr uint32_t kNoBlock = 0;
inline constexpr uint32_t kBlock = 1;
}  // namespace qv::os_mesg

// OSMesgQueue: a ring of message words with its two waiting-thread lists.
namespace qv::os_mesg_queue {
inline constexpr uint32_t kWaitingReceivers = 0x00;
inline constexpr uint32_t kWaitingSenders = 0x04;
inline constexpr uint32_t kValidCount = 0x08;  // messages in the ring
inline constexpr uint32_t kFirst = 0x0C;       // index of the oldest one
inline constexpr uint32_t kMsgCount = 0x10;    // the ring's capacity
inline constexpr uint32_t kMsg = 0x14;         // guest address of the ring
inline constexpr uint32_t kSize = 0x18;
}  // namespace qv::os_mesg_queue

// OSTask: one task of the signal processor, sixteen words.
namespace qv::os_task {
inline constexpr uint32_t kTypeGraphics = 1;
inline constexpr uint32_t kTypeAudio = 2;

inline constexpr uint32_t kType = 0x00;
inline constexpr uint32_t kFlags = 0x04;
inline constexpr uint32_t kUcodeBoot = 0x08;
inline constexpr uint32_t kUcodeBootSize = 0x0C;
inline constexpr uint32_t kUcode = 0x10;
inline constexpr uint32_t kUcodeSize = 0x14;
inline constexpr uint32_t kUcodeData = 0x18;
inline constexpr uint32_t kUcodeDataSize = 0x1C;
inline constexpr uint32_t kDramStack = 0x20;
inline constexpr uint32_t kDramStackSize = 0x24;
inline constexpr uint32_t kOutputBuffer = 0x28;
inline constexpr uint32_t kOutputBufferSize = 0x2C;  // the game stores the buffer's end address
inline constexpr uint32_t kDataPointer = 0x30;
inline constexpr uint32_t kDataSize = 0x34;
inline constexpr uint32_t kYieldDataPointer = 0x38;
inline constexpr uint32_t kYieldDataSize = 0x3C;
inline constexpr uint32_t kSize = 64;
}  // namespace qv::os_task
