#include <gtest/gtest.h>

#include <chrono>

#include "core/guest/guest_memory.h"
#include "host/system/runtime_event_mask.h"
#include "runtime/guest_clock.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"
#include "runtime/timers.h"
#include "tests/support/runtime_scenario.h"

namespace guestos {
namespace {

using namespace std::chrono_literals;
using test::in_own_process;

TEST(GuestClock, CountsAt46875TicksPerMillisecond) {
    EXPECT_EQ(count_after(0ns), 0u);
    EXPECT_EQ(count_after(999ns), 0u);  // whole microseconds first
    EXPECT_EQ(count_after(1ms), 46875u);
    EXPECT_EQ(count_after(1s), 46875000u);
    // What osGetCount returns (the low 32 bits) wraps about 91.626 s after start.
    EXPECT_LT(count_after(91625ms), 1ull << 32);
    EXPECT_GT(count_after(91627ms), 1ull << 32);
    EXPECT_EQ(nanoseconds_until_count(46875, 0ns), 1000000);
    EXPECT_EQ(nanoseconds_until_count(46875, 2ms), -1000000);
}

Clock::time_point one_second_after_start() { return runtime().start + 1s; }

TEST(GuestClock, ReadsTheRuntimeClockFromTheStartInstant) {
    in_own_process([] {
        runtime().now = &one_second_after_start;
        EXPECT_EQ(time_since_start(), 1s);
        EXPECT_EQ(get_count(), 46875000u);
        EXPECT_EQ(get_time(), 46875000u);
    });
}

TEST(GuestClock, VirtualToPhysicalMasksOnlyTheUnmappedSegments) {
    struct Case {
        uint32_t address, physical;
    };
    for (Case c : {Case{0x80246000, 0x00246000}, Case{0xA4000000, 0x04000000}, Case{0xBFFFFFFF, 0x1FFFFFFF},
                   Case{0xC0000000, 0xC0000000}, Case{0x00001000, 0x00001000}, Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
        EXPECT_EQ(virtual_to_physical(c.address), c.physical) << std::hex << c.address;
    }
}

TEST(Timers, ACountdownOfZeroFiresAtOnceAndRecordsTheTimer) {
    in_own_process([] {
        qv::set_runtime_event_mask();
        qv::GuestRam ram = qv::allocate_guest_ram();
        start_timer_thread(ram.get());
        constexpr uint32_t timer = 0x80100000, queue = 0x80200000;
        // Re-arming replaces the pending expiry: the first arming would fire in an hour.
        set_timer(ram.get(), timer, kCountsPerMillisecond * 3600000, 0, queue, 1);
        uint64_t before = get_count();
        EXPECT_EQ(set_timer(ram.get(), timer, 0, 0, queue, 2), 0);
        QueuedMessage fired;
        ASSERT_TRUE(runtime().external_messages.wait_dequeue_timed(fired, 10s));
        EXPECT_EQ(fired.queue, queue);
        EXPECT_EQ(fired.message, 2u);
        EXPECT_FALSE(fired.jam);
        EXPECT_TRUE(fired.keep_when_full);
        EXPECT_EQ(qv::read_host_u64(ram.get(), timer + os_timer::kInterval), 0u);
        uint64_t value = qv::read_host_u64(ram.get(), timer + os_timer::kValue);
        EXPECT_GE(value, before);
        EXPECT_LE(value, get_count());
        EXPECT_EQ(qv::read_u32(ram.get(), timer + os_timer::kQueue), queue);
        EXPECT_EQ(qv::read_u32(ram.get(), timer + os_timer::kMessage), 2u);
    });
}

TEST(Timers, APeriodicTimerFiresAgainAfterEachInterval) {
    in_own_process([] {
        qv::GuestRam ram = qv::allocate_guest_ram();
        start_timer_thread(ram.get());
        set_timer(ram.get(), 0x80100000, 0, kCountsPerMillisecond, 0x80200000, 5);
        for (int firing = 1; firing <= 3; ++firing) {
            QueuedMessage fired;
            ASSERT_TRUE(runtime().external_messages.wait_dequeue_timed(fired, 10s));
            EXPECT_EQ(fired.message, 5u);
            EXPECT_FALSE(fired.keep_when_full);  // the mask is still clear
        }
    });
}

}  // namespace
}  // namespace guestos
