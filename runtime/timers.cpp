#include "runtime/timers.h"

#include <chrono>
#include <set>
#include <thread>
#include <tuple>
#include <variant>

#include "core/guest/guest_memory.h"
#include "runtime/guest_clock.h"
#include "runtime/host_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"

namespace guestos {
namespace {

// Armed timers, the earliest first; equal expiries by the timer's address as a signed word.
struct EarlierExpiry {
    bool operator()(const AddTimerAction& a, const AddTimerAction& b) const {
        return std::tuple(a.next, static_cast<int32_t>(a.timer)) < std::tuple(b.next, static_cast<int32_t>(b.timer));
    }
};

using ActiveTimers = std::set<AddTimerAction, EarlierExpiry>;

void remove_timer(ActiveTimers& active, uint32_t timer) {
    std::erase_if(active, [timer](const AddTimerAction& entry) { return entry.timer == timer; });
}

void apply_action(ActiveTimers& active, const TimerAction& action) {
    if (const auto* add = std::get_if<AddTimerAction>(&action)) {
        remove_timer(active, add->timer);
        active.insert(*add);
    } else {
        remove_timer(active, std::get<RemoveTimerAction>(action).timer);
    }
}

[[noreturn]] void run_timer_thread() {
    describe_host_thread("Timer Thread");
    request_priority_class(3);
    auto& actions = runtime().timer_actions;
    ActiveTimers active;
    TimerAction action;
    for (;;) {
        while (actions.try_dequeue(action)) apply_action(active, action);
        while (active.empty()) {
            actions.wait_dequeue(action);
            apply_action(active, action);
        }
        AddTimerAction entry = *active.begin();
        active.erase(active.begin());
        int64_t remaining = nanoseconds_until_count(entry.next, time_since_start());
        if (remaining >= 0) {
            int64_t milliseconds = remaining / 1000 / 1000;
            if (actions.wait_dequeue_timed(action, std::chrono::milliseconds(milliseconds))) {
                active.insert(entry);
                apply_action(active, action);
                continue;
            }
        }
        post_external_message(entry.queue, entry.message, false, kEventTimer);
        if (entry.interval != 0) {
            entry.next = entry.interval + get_count();
            active.insert(entry);
        }
    }
}

}  // namespace

int32_t set_timer(uint8_t* rdram, uint32_t timer, uint64_t countdown, uint64_t interval, uint32_t queue,
                  uint32_t message) {
    uint64_t next = get_count() + (countdown != 0 ? countdown : interval);
    qv::write_host_u64(rdram, timer + os_timer::kInterval, interval);
    qv::write_host_u64(rdram, timer + os_timer::kValue, next);
    qv::write_u32(rdram, timer + os_timer::kQueue, queue);
    qv::write_u32(rdram, timer + os_timer::kMessage, message);
    runtime().timer_actions.enqueue(TimerAction{AddTimerAction{timer, next, interval, queue, message}});
    return 0;
}

void start_timer_thread(uint8_t*) { std::thread(run_timer_thread).detach(); }

}  // namespace guestos
