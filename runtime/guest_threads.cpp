#include "runtime/guest_threads.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "core/guest/guest_memory.h"
#include "runtime/error_report.h"
#include "runtime/host_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"

namespace guestos {
namespace {

using qv::read_s32;
using qv::read_u32;
using qv::write_u16;
using qv::write_u32;

uint32_t queue_head(const uint8_t* rdram, uint32_t queue) {
    return queue == kRunQueue ? runtime().run_queue_head : read_u32(rdram, queue);
}

void set_queue_head(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    if (queue == kRunQueue) {
        runtime().run_queue_head = thread;
    } else {
        write_u32(rdram, queue, thread);
    }
}

uint32_t next_of(const uint8_t* rdram, uint32_t thread) { return read_u32(rdram, thread + os_thread::kNext); }
int32_t priority_of(const uint8_t* rdram, uint32_t thread) { return read_s32(rdram, thread + os_thread::kPriority); }
uint32_t queue_of(const uint8_t* rdram, uint32_t thread) { return read_u32(rdram, thread + os_thread::kQueue); }
uint16_t state_of(const uint8_t* rdram, uint32_t thread) { return qv::read_u16(rdram, thread + os_thread::kState); }

void set_context(uint8_t* rdram, uint32_t thread, GuestThreadContext* context) {
    qv::write_host_u64(rdram, thread + os_thread::kContext, reinterpret_cast<uintptr_t>(context));
}

uint32_t resolve(uint32_t thread) { return thread == 0 ? this_thread() : thread; }

// Queues the caller behind nothing of its own priority and hands over to `target`.
void preempt_by(uint8_t* rdram, uint32_t self, uint32_t target) {
    queue_runnable(rdram, self);
    switch_to_thread(rdram, target);
}

}  // namespace

GuestThreadContext* thread_context(const uint8_t* rdram, uint32_t thread) {
    return reinterpret_cast<GuestThreadContext*>(
        static_cast<uintptr_t>(qv::read_host_u64(rdram, thread + os_thread::kContext)));
}

bool thread_queue_empty(const uint8_t* rdram, uint32_t queue) { return queue_head(rdram, queue) == 0; }

void thread_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    int32_t priority = priority_of(rdram, thread);
    uint32_t previous = 0;
    uint32_t current = queue_head(rdram, queue);
    while (current != 0 && priority_of(rdram, current) > priority) {
        previous = current;
        current = next_of(rdram, current);
    }
    write_u32(rdram, thread + os_thread::kNext, current);
    if (previous == 0) {
        set_queue_head(rdram, queue, thread);
    } else {
        write_u32(rdram, previous + os_thread::kNext, thread);
    }
    write_u32(rdram, thread + os_thread::kQueue, queue);
}

uint32_t thread_queue_peek(const uint8_t* rdram, uint32_t queue) { return queue_head(rdram, queue); }

uint32_t thread_queue_pop(uint8_t* rdram, uint32_t queue) {
    uint32_t head = queue_head(rdram, queue);
    if (head == 0) return 0;
    set_queue_head(rdram, queue, next_of(rdram, head));
    write_u32(rdram, head + os_thread::kQueue, 0);
    return head;
}

bool thread_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    uint32_t previous = 0;
    for (uint32_t current = queue_head(rdram, queue); current != 0; current = next_of(rdram, current)) {
        if (current == thread) {
            uint32_t after = next_of(rdram, current);
            if (previous == 0) {
                set_queue_head(rdram, queue, after);
            } else {
                write_u32(rdram, previous + os_thread::kNext, after);
            }
            return true;
        }
        previous = current;
    }
    return false;
}

void queue_runnable(uint8_t* rdram, uint32_t thread) {
    thread_queue_insert(rdram, kRunQueue, thread);
    write_u16(rdram, thread + os_thread::kState, os_thread::kStateStarted);
}

void create_thread(uint8_t* rdram, uint32_t thread, uint32_t id, uint32_t entry, uint32_t argument, uint32_t stack,
                   int32_t priority) {
    write_u32(rdram, thread + os_thread::kNext, 0);
    qv::write_s32(rdram, thread + os_thread::kPriority, priority);
    write_u32(rdram, thread + os_thread::kQueue, 0);
    write_u32(rdram, thread + os_thread::kId, id);
    write_u16(rdram, thread + os_thread::kState, os_thread::kStateCreated);
    write_u32(rdram, thread + os_thread::kStackPointer, stack - 16);
    auto* context = new GuestThreadContext;
    set_context(rdram, thread, context);
    context->host = std::thread(run_guest_thread, rdram, thread, entry, argument, context);
    context->initialised.wait();
}

void start_thread(uint8_t* rdram, uint32_t thread) {
    thread = resolve(thread);
    if (this_thread() != 0) {
        queue_runnable(rdram, thread);
        check_preemption(rdram);
    } else {
        // The boot code runs no guest thread: the new one runs at once.
        write_u16(rdram, thread + os_thread::kState, os_thread::kStateStarted);
        thread_context(rdram, thread)->running.signal();
    }
}

void set_thread_priority(uint8_t* rdram, uint32_t thread, int32_t priority) {
    thread = resolve(thread);
    if (priority_of(rdram, thread) == priority) return;
    qv::write_s32(rdram, thread + os_thread::kPriority, priority);
    uint32_t queue = queue_of(rdram, thread);
    if (thread != this_thread() && state_of(rdram, thread) == os_thread::kStateStarted && queue != 0) {
        if (thread_queue_remove(rdram, queue, thread)) thread_queue_insert(rdram, queue, thread);
    }
    check_preemption(rdram);
}

int32_t get_thread_priority(const uint8_t* rdram, uint32_t thread) { return priority_of(rdram, resolve(thread)); }

void destroy_thread(uint8_t* rdram, uint32_t thread) {
    thread = resolve(thread);
    if (thread == this_thread()) throw thread_terminated{};
    uint32_t queue = queue_of(rdram, thread);
    if (state_of(rdram, thread) == os_thread::kStateStarted && queue != 0) {
        thread_queue_remove(rdram, queue, thread);
        write_u32(rdram, thread + os_thread::kQueue, 0);
    }
    GuestThreadContext* context = thread_context(rdram, thread);
    if (context == nullptr) return;
    {
        // Held only to agree with the dying thread's retirement on who frees
        // the context: its exit path takes this mutex while we join it.
        Runtime& state = runtime();
        std::lock_guard lock(state.destruction_mutex);
        state.destroying.insert(context);
        set_context(rdram, thread, nullptr);
    }
    context->running.signal();
    context->host.join();
    delete context;
}

void check_preemption(uint8_t* rdram) {
    uint32_t self = this_thread();
    if (self == 0) return;
    uint32_t head = runtime().run_queue_head;
    if (head != 0 && priority_of(rdram, self) < priority_of(rdram, head)) {
        thread_queue_pop(rdram, kRunQueue);
        preempt_by(rdram, self, head);
    }
}

void wait_for_message_briefly(uint8_t* rdram) {
    wait_for_external_message_timed(rdram, 1);
    check_preemption(rdram);
}

void run_idle_loop(uint8_t* rdram) {
    for (;;) {
        wait_for_external_message(rdram);
        uint32_t self = this_thread();
        uint32_t head = runtime().run_queue_head;
        if (head != 0 && self != 0 && priority_of(rdram, head) > priority_of(rdram, self)) {
            thread_queue_pop(rdram, kRunQueue);
            preempt_by(rdram, self, head);
        }
    }
}

void wait_until_resumed(const uint8_t* rdram, GuestThreadContext* context) {
    context->running.wait();
    if (thread_context(rdram, this_thread()) != context) throw thread_terminated{};
}

void switch_to_thread(uint8_t* rdram, uint32_t target) {
    // Our own context is read before the handover: once the target runs it may destroy us.
    GuestThreadContext* own = thread_context(rdram, this_thread());
    thread_context(rdram, target)->running.signal();
    wait_until_resumed(rdram, own);
}

void resume_next_thread(uint8_t* rdram) {
    uint32_t next = thread_queue_pop(rdram, kRunQueue);
    if (next == 0) throw std::runtime_error("No threads left to run!\n");
    thread_context(rdram, next)->running.signal();
}

void yield_to_next_thread(uint8_t* rdram) {
    GuestThreadContext* own = thread_context(rdram, this_thread());
    resume_next_thread(rdram);
    wait_until_resumed(rdram, own);
}

std::string game_thread_name(const uint8_t* rdram, uint32_t thread) {
    if (runtime().threads.get_game_thread_name != nullptr) {
        return runtime().threads.get_game_thread_name(rdram + (thread - qv::kGuestBase));
    }
    return "Game Thread " + std::to_string(read_s32(rdram, thread + os_thread::kId));
}

namespace {

void run_thread_entry(uint8_t* rdram, uint32_t entry, uint32_t stack_pointer, uint32_t argument) {
    auto run = runtime().threads.run_thread_entry;
    if (run == nullptr) {
        report_error("[Error] The mandatory thread callback `run_thread_entry` was not registered");
        error_exit("runtime/guest_threads", 240, "run_guest_thread", 1);
    }
    run(rdram, entry, stack_pointer, argument);
}

}  // namespace

void run_guest_thread(uint8_t* rdram, uint32_t thread, uint32_t entry, uint32_t argument, GuestThreadContext* context) {
    set_this_thread(thread);
    mark_game_thread();
    describe_host_thread(game_thread_name(rdram, thread));
    context->initialised.signal();
    try {
        wait_until_resumed(rdram, context);
        if (thread_context(rdram, thread) == context) {
            try {
                run_thread_entry(rdram, entry, read_u32(rdram, thread + os_thread::kStackPointer), argument);
            } catch (const thread_terminated&) {
                // Destroyed by itself, or by another thread while it waited.
            }
            if (thread_context(rdram, thread) == context) {
                set_context(rdram, thread, nullptr);
                resume_next_thread(rdram);
            }
        }
    } catch (const thread_terminated&) {
        // Destroyed before it ever ran.
    }
    retire_thread_context(context);
}

void retire_thread_context(GuestThreadContext* context) {
    Runtime& state = runtime();
    {
        std::lock_guard lock(state.destruction_mutex);
        if (state.destroying.erase(context) != 0) return;
    }
    state.thread_contexts.enqueue(context);
}

void start_thread_cleaner() {
    runtime().thread_cleaner = std::thread([] {
        describe_host_thread("Thread Cleaner");
        Runtime& state = runtime();
        while (!state.exit.load()) {
            GuestThreadContext* context = nullptr;
            if (!state.thread_contexts.wait_dequeue_timed(context, std::chrono::milliseconds(10))) continue;
            context->host.join();
            delete context;
        }
    });
}

}  // namespace guestos
