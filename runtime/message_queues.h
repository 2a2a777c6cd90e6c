// Guest message queues and the external messages host threads post for them.
//
// Only the running guest thread touches a guest OSMesgQueue. Host threads post
// external messages to a lock-free queue, which game threads drain into the
// guest queues whenever they send, jam, receive, poll or idle.
#pragma once

#include <cstdint>
#include <optional>

#include "core/guest/os_records.h"

#include "runtime/queued_message.h"

namespace guestos {

// Fields of the guest OSMesgQueue (laid out once, in the guest toolkit).
namespace os_mesg_queue = qv::os_mesg_queue;

using qv::os_mesg::kBlock;

// 0 when the message went in, -1 when the queue was full and the call did not
// block. From a host thread that runs no guest code: posted as an external
// message (dropped if the queue is full on delivery), result 0.
int32_t send_message(uint8_t* rdram, uint32_t queue, uint32_t message, uint32_t flag);
int32_t jam_message(uint8_t* rdram, uint32_t queue, uint32_t message, uint32_t flag);

// 0 when a message was taken (stored at `message_pointer` unless it is 0);
// -1 when the queue was empty and the flag was not kBlock.
int32_t receive_message(uint8_t* rdram, uint32_t queue, uint32_t message_pointer, uint32_t flag);

// From any host thread; kept when full if the kind's bit is set in the mask.
void post_external_message(uint32_t queue, uint32_t message, bool jam, int event_kind);
void set_external_event_mask(bool timer, bool sp, bool si, bool ai, bool vi, bool pi, bool dp);

// The guest's (queue, message) pairs for console events 4 (SP), 5 (SI), 6 (AI)
// and 9 (DP); other events are ignored.
void set_event_message(uint32_t event, uint32_t queue, uint32_t message);
void send_sp_event();
void send_si_event();
void send_dp_event();
// Posts the pair of console event `event` as `event_kind`; the caller holds the events mutex.
void post_event_message_locked(uint32_t event, int event_kind);

inline constexpr uint32_t kConsoleEventSp = 4;
inline constexpr uint32_t kConsoleEventSi = 5;
inline constexpr uint32_t kConsoleEventAi = 6;
inline constexpr uint32_t kConsoleEventDp = 9;

// Internal steps, also used by the thread operations.
bool insert_message(uint8_t* rdram, uint32_t queue, uint32_t message, bool jam, bool block);
void drain_external_messages(uint8_t* rdram, std::optional<QueuedMessage> first = std::nullopt);
void wait_for_external_message(uint8_t* rdram);
void wait_for_external_message_timed(uint8_t* rdram, uint32_t milliseconds);

}  // namespace guestos
