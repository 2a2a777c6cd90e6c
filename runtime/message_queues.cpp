#include "runtime/message_queues.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "core/guest/guest_memory.h"
#include "runtime/guest_threads.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"

namespace guestos {
namespace {

using namespace os_mesg_queue;
using qv::read_u32;
using qv::write_u32;

// Inserts a delivered external message; false when its queue is full. A
// message for queue 0 has no guest queue and is discarded (reported as taken).
bool deliver(uint8_t* rdram, const QueuedMessage& message) {
    if (message.queue == 0) return true;
    return insert_message(rdram, message.queue, message.message, message.jam, false);
}

int32_t send_or_jam(uint8_t* rdram, uint32_t queue, uint32_t message, uint32_t flag, bool jam) {
    if (!is_game_thread()) {
        runtime().external_messages.enqueue(QueuedMessage{queue, message, jam, false});
        return 0;
    }
    drain_external_messages(rdram);
    bool inserted = insert_message(rdram, queue, message, jam, flag == kBlock);
    check_preemption(rdram);
    return inserted ? 0 : -1;
}

EventMessage* event_pair(uint32_t event) {
    Runtime& state = runtime();
    switch (event) {
        case kConsoleEventSp:
            return &state.sp_event;
        case kConsoleEventSi:
            return &state.si_event;
        case kConsoleEventAi:
            return &state.ai_event;
        case kConsoleEventDp:
            return &state.dp_event;
        default:
            return nullptr;
    }
}

void send_event(uint32_t event, int kind) {
    std::lock_guard lock(runtime().events_mutex);
    post_event_message_locked(event, kind);
}

}  // namespace

int32_t send_message(uint8_t* rdram, uint32_t queue, uint32_t message, uint32_t flag) {
    return send_or_jam(rdram, queue, message, flag, false);
}

int32_t jam_message(uint8_t* rdram, uint32_t queue, uint32_t message, uint32_t flag) {
    return send_or_jam(rdram, queue, message, flag, true);
}

int32_t receive_message(uint8_t* rdram, uint32_t queue, uint32_t message_pointer, uint32_t flag) {
    drain_external_messages(rdram);
    while (read_u32(rdram, queue + kValidCount) == 0) {
        if (flag != kBlock) {
            check_preemption(rdram);
            return -1;
        }
        thread_queue_insert(rdram, queue + kWaitingReceivers, this_thread());
        yield_to_next_thread(rdram);
    }
    uint32_t first = read_u32(rdram, queue + kFirst);
    uint32_t capacity = read_u32(rdram, queue + kMsgCount);
    if (message_pointer != 0) {
        write_u32(rdram, message_pointer, read_u32(rdram, read_u32(rdram, queue + kMsg) + 4 * first));
    }
    write_u32(rdram, queue + kValidCount, read_u32(rdram, queue + kValidCount) - 1);
    write_u32(rdram, queue + kFirst, (first + 1) % capacity);
    if (!thread_queue_empty(rdram, queue + kWaitingSenders)) {
        queue_runnable(rdram, thread_queue_pop(rdram, queue + kWaitingSenders));
    }
    check_preemption(rdram);
    return 0;
}

bool insert_message(uint8_t* rdram, uint32_t queue, uint32_t message, bool jam, bool block) {
    while (read_u32(rdram, queue + kValidCount) >= read_u32(rdram, queue + kMsgCount)) {
        if (!block) return false;
        thread_queue_insert(rdram, queue + kWaitingSenders, this_thread());
        yield_to_next_thread(rdram);
    }
    uint32_t capacity = read_u32(rdram, queue + kMsgCount);
    uint32_t count = read_u32(rdram, queue + kValidCount);
    uint32_t first = read_u32(rdram, queue + kFirst);
    uint32_t slot;
    if (jam) {
        first = (first + capacity - 1) % capacity;
        write_u32(rdram, queue + kFirst, first);
        slot = first;
    } else {
        slot = (first + count) % capacity;
    }
    write_u32(rdram, read_u32(rdram, queue + kMsg) + 4 * slot, message);
    write_u32(rdram, queue + kValidCount, count + 1);
    if (!thread_queue_empty(rdram, queue + kWaitingReceivers)) {
        queue_runnable(rdram, thread_queue_pop(rdram, queue + kWaitingReceivers));
    }
    return true;
}

void drain_external_messages(uint8_t* rdram, std::optional<QueuedMessage> first) {
    std::vector<QueuedMessage> held;
    if (first) held.push_back(*first);
    auto& queue = runtime().external_messages;
    QueuedMessage message;
    while (queue.try_dequeue(message)) {
        if (!deliver(rdram, message) && message.keep_when_full) held.push_back(message);
    }
    for (const QueuedMessage& kept : held) queue.enqueue(kept);
}

void wait_for_external_message(uint8_t* rdram) {
    QueuedMessage message;
    runtime().external_messages.wait_dequeue(message);
    if (!deliver(rdram, message) && message.keep_when_full) drain_external_messages(rdram, message);
}

void wait_for_external_message_timed(uint8_t* rdram, uint32_t milliseconds) {
    QueuedMessage message;
    if (!runtime().external_messages.wait_dequeue_timed(message, std::chrono::milliseconds(milliseconds))) return;
    if (!deliver(rdram, message) && message.keep_when_full) drain_external_messages(rdram, message);
}

void post_external_message(uint32_t queue, uint32_t message, bool jam, int event_kind) {
    bool keep = ((runtime().event_mask.load() >> event_kind) & 1u) != 0;
    runtime().external_messages.enqueue(QueuedMessage{queue, message, jam, keep});
}

void set_external_event_mask(bool timer, bool sp, bool si, bool ai, bool vi, bool pi, bool dp) {
    auto bit = [](bool set, int kind) { return set ? 1u << kind : 0u; };
    runtime().event_mask.store(bit(timer, kEventTimer) | bit(sp, kEventSp) | bit(si, kEventSi) | bit(ai, kEventAi) |
                               bit(vi, kEventVi) | bit(pi, kEventPi) | bit(dp, kEventDp));
}

void set_event_message(uint32_t event, uint32_t queue, uint32_t message) {
    std::lock_guard lock(runtime().events_mutex);
    if (EventMessage* pair = event_pair(event)) *pair = EventMessage{queue, message};
}

void post_event_message_locked(uint32_t event, int event_kind) {
    EventMessage* pair = event_pair(event);
    if (pair != nullptr && pair->queue != 0) post_external_message(pair->queue, pair->message, false, event_kind);
}

void send_sp_event() { send_event(kConsoleEventSp, kEventSp); }
void send_si_event() { send_event(kConsoleEventSi, kEventSi); }
void send_dp_event() { send_event(kConsoleEventDp, kEventDp); }

}  // namespace guestos
