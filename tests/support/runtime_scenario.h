// Threading scenarios for the runtime.
//
// The runtime's state is process-wide and its threads never end, so each
// scenario runs in a process of its own: it starts on fresh state and leaves
// nothing behind. A watchdog ends a scenario that hangs.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_registry.h"
#include "runtime/queued_message.h"
#include "runtime/semaphore.h"

namespace guestos::test {

// Runs the body in a child process; the test fails when an expectation in it
// fails, when it dies or when it runs longer than the watchdog allows.
void in_own_process(const std::function<void()>& body);

// Takes every external message posted so far off the runtime's queue, oldest first.
std::vector<QueuedMessage> take_external_messages();

// Guest threads whose entries are host lambdas: every entry is the empty guest
// function, faked to run the behaviour its argument selects.
class GuestScenario {
public:
    static constexpr uint32_t kEntry = 0x801EE390;  // guest_empty_function

    GuestScenario();

    uint8_t* rdram() { return ram_.get(); }

    // OSThread record n (guest addresses spaced so none overlaps another).
    static uint32_t thread(int n) { return 0x80100000 + 0x100 * static_cast<uint32_t>(n); }
    // Message queue n with `capacity` slots, created empty.
    uint32_t make_queue(int n, uint32_t capacity);

    // Creates guest thread n (id n) whose body runs when it is first resumed.
    void create(int n, int32_t priority, std::function<void()> body);

    // What the threads did, in order.
    void log(const std::string& entry);
    std::vector<std::string> events();

    // The scenario's end: a guest thread signals, the test thread waits.
    void finish() { done_.signal(); }
    void wait_finished() { done_.wait(); }

    // Blocks the calling guest thread's host thread for good, outside the
    // runtime, so that a body that is done neither returns nor hands over.
    [[noreturn]] static void park();

private:
    qv::GuestRam ram_;
    std::vector<std::function<void()>> bodies_;
    qv::GuestFake entry_;
    std::mutex log_mutex_;
    std::vector<std::string> log_;
    Semaphore done_;
};

}  // namespace guestos::test
