#include "runtime/vi_thread.h"

#include <mutex>
#include <thread>

#include "runtime/guest_clock.h"
#include "runtime/host_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"

namespace guestos {
namespace {

constexpr uint64_t kRetracesPerSecond = 60;
constexpr uint64_t kRateMultiplier = 1;

// The registers latched at the previous retrace, and the retraces left until
// the next retrace message; only the VI Thread touches them.
ViRegisters working_registers{};
uint32_t remaining_retraces = 1;

}  // namespace

std::chrono::nanoseconds retrace_due(uint64_t counter) {
    const uint64_t micros = counter * 1000000 / (kRetracesPerSecond * kRateMultiplier);
    return std::chrono::microseconds(micros);
}

uint64_t retrace_counter_after(std::chrono::nanoseconds since_start) {
    const int64_t retraces =
        since_start.count() * static_cast<int64_t>(kRetracesPerSecond * kRateMultiplier) / 1000000000;
    return static_cast<uint64_t>(retraces + 1);
}

std::chrono::nanoseconds retrace_target(std::chrono::nanoseconds due, std::chrono::nanoseconds now) {
    // Unsigned on purpose: a time already past wraps to a huge value.
    const uint64_t ahead = static_cast<uint64_t>(due.count()) - static_cast<uint64_t>(now.count());
    return ahead / 1000000000 > 1 ? now : due;
}

void vi_retrace(const uint8_t* rdram) {
    Runtime& state = runtime();
    state.actions.enqueue(GfxAction{ScreenUpdateAction{working_registers}});
    {
        std::lock_guard lock(state.events_mutex);
        ViState& vi = state.vi;
        if (vi.next().mode != 0) {
            working_registers = latch_vi_registers(rdram, vi.next());
            vi.current_index = 1 - vi.current_index;
            vi.next() = vi.current();
        }
        if (--remaining_retraces == 0) {
            const ViStateRecord& current = vi.current();
            if (current.queue != 0) post_external_message(current.queue, current.message, false, kEventVi);
            remaining_retraces = current.retrace_count;
        }
        post_event_message_locked(kConsoleEventAi, kEventAi);
    }
    if (state.events.vi_callback != nullptr) state.events.vi_callback();
}

void run_vi_thread() {
    Runtime& state = runtime();
    describe_host_thread("VI Thread");
    request_priority_class(4);
    uint64_t counter = 0;
    while (!state.exit.load()) {
        const std::chrono::nanoseconds now = time_since_start();
        const std::chrono::nanoseconds target = retrace_target(retrace_due(counter), now);
        if (target > now) {
            // Whole milliseconds, rounded up.
            std::this_thread::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(target - now));
        }
        counter = retrace_counter_after(time_since_start());
        vi_retrace(state.events_rdram);
    }
}

void start_vi_thread() { std::thread(run_vi_thread).detach(); }

}  // namespace guestos
