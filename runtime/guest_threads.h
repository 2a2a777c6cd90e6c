// Guest threads on host threads.
//
// Every guest thread has a host thread of its own, but exactly one of them
// runs guest code at a time; the others wait on their own running semaphore.
// Which one runs is decided by guest priority over a run queue linked through
// the guest OSThread records. Handover happens only inside these operations
// and the message-queue ones.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "core/hooks/runtime_waits.h"
#include "runtime/guest_thread_context.h"

namespace guestos {

// Fields of the guest OSThread record the runtime uses.
namespace os_thread {
inline constexpr uint32_t kNext = 0x00;
inline constexpr uint32_t kPriority = 0x04;
inline constexpr uint32_t kQueue = 0x08;
inline constexpr uint32_t kState = 0x10;  // 16-bit
inline constexpr uint32_t kId = 0x14;
inline constexpr uint32_t kContext = 0x20;  // host pointer over two words
inline constexpr uint32_t kStackPointer = 0x28;

// Values of the state field: a thread created and never started holds 0; a
// started one holds 1 (what this runtime writes) or 2 (the console's value for
// a runnable thread).
inline constexpr uint16_t kStateCreated = 0;
inline constexpr uint16_t kStateStarted = 1;
inline constexpr uint16_t kStateRunnable = 2;
}  // namespace os_thread

// The queue id of the run queue; any other id is the guest address of a list's head word.
inline constexpr uint32_t kRunQueue = 0xFFFFFFFF;

// Thrown inside a guest thread's host thread to unwind it out of guest code
// when the thread is destroyed.
struct thread_terminated : std::exception {
    const char* what() const noexcept override { return "guest thread terminated"; }
};

GuestThreadContext* thread_context(const uint8_t* rdram, uint32_t thread);

// Queue operations.
bool thread_queue_empty(const uint8_t* rdram, uint32_t queue);
void thread_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t thread);
uint32_t thread_queue_peek(const uint8_t* rdram, uint32_t queue);
uint32_t thread_queue_pop(uint8_t* rdram, uint32_t queue);
bool thread_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t thread);
void queue_runnable(uint8_t* rdram, uint32_t thread);

// Thread operations; a thread of 0 means the calling guest thread.
void create_thread(uint8_t* rdram, uint32_t thread, uint32_t id, uint32_t entry, uint32_t argument, uint32_t stack,
                   int32_t priority);
void start_thread(uint8_t* rdram, uint32_t thread);
void set_thread_priority(uint8_t* rdram, uint32_t thread, int32_t priority);
int32_t get_thread_priority(const uint8_t* rdram, uint32_t thread);
void destroy_thread(uint8_t* rdram, uint32_t thread);
void check_preemption(uint8_t* rdram);
// wait_for_message_briefly and run_idle_loop: core/hooks/runtime_waits.h.

// Switching primitives.
void wait_until_resumed(const uint8_t* rdram, GuestThreadContext* context);
void switch_to_thread(uint8_t* rdram, uint32_t target);
void resume_next_thread(uint8_t* rdram);
void yield_to_next_thread(uint8_t* rdram);

// The body of a guest thread's host thread.
void run_guest_thread(uint8_t* rdram, uint32_t thread, uint32_t entry, uint32_t argument, GuestThreadContext* context);

// The callback's name for the thread, else "Game Thread <id>".
std::string game_thread_name(const uint8_t* rdram, uint32_t thread);

// Hands a context whose host thread ended on its own to the thread cleaner,
// unless a destroyer is already waiting to join and free it.
void retire_thread_context(GuestThreadContext* context);

// Joins and frees retired contexts until the runtime exit flag is set.
void start_thread_cleaner();

}  // namespace guestos
