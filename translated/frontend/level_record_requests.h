// The save requests by which the front end moves a slot's level records
// between guest memory and the save device. A request is posted blocking to
// the save thread's request queue; one that asks for a reply gets it on the
// reply queue, where the sender (or the next receiver) takes it.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"

namespace level_record_requests {

inline constexpr uint32_t kWriteSlot = 7;         // the slot's 256-byte record
inline constexpr uint32_t kReadTimes = 8;         // the level's times record into the slot's LevelTimes
inline constexpr uint32_t kWriteTimes = 9;        // the slot's LevelTimes as the level's times record
inline constexpr uint32_t kReadTimeEntries = 10;  // the best-time words of two levels, from an even one
inline constexpr uint32_t kWriteTimeEntry = 11;   // the level's best-time word
inline constexpr uint32_t kReadCourse = 12;       // the level's 64-byte course record
inline constexpr uint32_t kWriteCourse = 13;
inline constexpr uint32_t kStartMarker = 20;
inline constexpr uint32_t kEndMarker = 21;
inline constexpr uint32_t kNothing = 22;  // no storage operation; answers 0

using qv::os_mesg::kBlock;

// Posts request `code` for (slot, level), with the reply flag when `reply`.
inline void post(uint8_t* rdram, GuestCpuContext* ctx, uint32_t code, uint32_t slot, uint32_t level, bool reply) {
    qv::call_guest(rdram, ctx, osSendMesg, SaveThread::kRequestQueue,
                   SaveThread::request(code, slot, level, reply ? 1u : 0u), kBlock);
}

// Waits for the next reply; `word` is the guest word that receives it (0 drops it).
inline void take_reply(uint8_t* rdram, GuestCpuContext* ctx, uint32_t word) {
    qv::call_guest(rdram, ctx, osRecvMesg, SaveThread::kReplyQueue, word, kBlock);
}

// Posts a request with the reply flag and waits for its answer in `word`.
inline uint32_t ask(uint8_t* rdram, GuestCpuContext* ctx, uint32_t code, uint32_t slot, uint32_t level, uint32_t word) {
    post(rdram, ctx, code, slot, level, true);
    take_reply(rdram, ctx, word);
    return qv::read_u32(rdram, word);
}

}  // namespace level_record_requests
