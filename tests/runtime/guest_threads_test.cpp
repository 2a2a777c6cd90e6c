#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/guest/guest_memory.h"
#include "host/system/game_thread.h"
#include "runtime/guest_threads.h"
#include "runtime/host_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"
#include "tests/support/runtime_scenario.h"

namespace guestos {
namespace {

using test::GuestScenario;
using test::in_own_process;
using Log = std::vector<std::string>;

// The test thread plays the boot code: a game thread that runs no guest thread.
void become_boot_thread() { mark_game_thread(); }

TEST(GuestThreads, EqualPriorityNeverPreemptsAndTheLatestQueuedRunsFirst) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint32_t queue = s.make_queue(1, 1);
        uint8_t* ram = s.rdram();
        s.create(1, 10, [&] {
            s.log("A");
            start_thread(ram, GuestScenario::thread(2));
            s.log("A after starting B");
            start_thread(ram, GuestScenario::thread(3));
            s.log("A after starting C");
            receive_message(ram, queue, 0, kBlock);
            s.log("A received");
            s.finish();
            GuestScenario::park();
        });
        s.create(2, 10, [&] {
            s.log("B");
            send_message(ram, queue, 5, kBlock);
            s.log("B after send");
            receive_message(ram, s.make_queue(2, 1), 0, kBlock);
        });
        s.create(3, 10, [&] { s.log("C"); });  // returns: the next runnable thread takes over
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(),
                  (Log{"A", "A after starting B", "A after starting C", "C", "B", "B after send", "A received"}));
    });
}

TEST(GuestThreads, RaisingAnotherThreadAboveTheCallerHandsOverAtOnce) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        s.create(1, 10, [&] {
            start_thread(ram, GuestScenario::thread(2));
            s.log("A started B");
            set_thread_priority(ram, GuestScenario::thread(2), 10);
            s.log("A raised B to 10");
            set_thread_priority(ram, GuestScenario::thread(2), 11);
            s.log("A raised B to 11");
            EXPECT_EQ(get_thread_priority(ram, GuestScenario::thread(2)), 11);
            s.finish();
            GuestScenario::park();
        });
        s.create(2, 5, [&] {
            s.log("B");
            receive_message(ram, s.make_queue(1, 1), 0, kBlock);
        });
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"A started B", "A raised B to 10", "B", "A raised B to 11"}));
    });
}

TEST(GuestThreads, LoweringOwnPriorityBelowAReadyThreadHandsOver) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        s.create(1, 10, [&] {
            start_thread(ram, GuestScenario::thread(2));
            set_thread_priority(ram, 0, 10);  // unchanged: not even a preemption check
            s.log("A kept 10");
            set_thread_priority(ram, 0, 8);  // still above B
            s.log("A at 8");
            set_thread_priority(ram, 0, 5);
            s.log("A at 5");
            s.finish();
            GuestScenario::park();
        });
        s.create(2, 7, [&] {
            s.log("B");
            receive_message(ram, s.make_queue(1, 1), 0, kBlock);
        });
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"A kept 10", "A at 8", "B", "A at 5"}));
    });
}

TEST(GuestThreads, AThreadDestroyedBeforeItEverStartedEndsWithoutRunning) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        s.create(1, 10, [&] { s.log("never"); });
        ASSERT_NE(thread_context(ram, GuestScenario::thread(1)), nullptr);
        destroy_thread(ram, GuestScenario::thread(1));
        EXPECT_EQ(thread_context(ram, GuestScenario::thread(1)), nullptr);
        EXPECT_TRUE(s.events().empty());
        EXPECT_TRUE(runtime().destroying.empty());
        destroy_thread(ram, GuestScenario::thread(1));  // no live host thread: nothing to do
    });
}

TEST(GuestThreads, AThreadDestroyedWhileWaitingEndsWithoutADeadlock) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        uint32_t queue = s.make_queue(1, 1);
        s.create(1, 10, [&] {
            start_thread(ram, GuestScenario::thread(2));
            s.log("A waits");
            receive_message(ram, queue, 0, kBlock);
            s.log("A must not return");
        });
        s.create(2, 5, [&] {
            destroy_thread(ram, GuestScenario::thread(1));
            s.log("B destroyed A");
            EXPECT_TRUE(thread_queue_empty(ram, queue + os_mesg_queue::kWaitingReceivers));
            EXPECT_EQ(thread_context(ram, GuestScenario::thread(1)), nullptr);
            s.finish();
            GuestScenario::park();
        });
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"A waits", "B destroyed A"}));
    });
}

TEST(GuestThreads, AThreadThatDestroysItselfHandsOverToTheRunQueue) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        s.create(1, 10, [&] {
            start_thread(ram, GuestScenario::thread(2));
            destroy_thread(ram, 0);
            s.log("A must not return");
        });
        s.create(2, 5, [&] {
            s.log("B");
            EXPECT_EQ(thread_context(ram, GuestScenario::thread(1)), nullptr);
            s.finish();
            GuestScenario::park();
        });
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"B"}));
    });
}

TEST(GuestThreads, AnEntryThatReturnsWithNothingLeftToRunIsAnError) {
    EXPECT_DEATH(
        {
            become_boot_thread();
            GuestScenario s;
            s.create(1, 10, [] {});
            start_thread(s.rdram(), GuestScenario::thread(1));
            std::this_thread::sleep_for(std::chrono::seconds(30));  // the guest thread ends the process first
        },
        "No threads left to run!");
}

TEST(GuestThreads, TheIdleLoopDeliversExternalMessagesAndHandsOverToWokenThreads) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        uint32_t events = s.make_queue(1, 2);
        uint32_t polled = s.make_queue(2, 1);
        Semaphore idle;
        s.create(1, 0, [&] {
            start_thread(ram, GuestScenario::thread(2));  // A runs at once and blocks
            s.log("idle");
            idle.signal();
            run_idle_loop(ram);
        });
        s.create(2, 10, [&] {
            receive_message(ram, events, 0x80300000, kBlock);
            s.log("A got " + std::to_string(qv::read_u32(ram, 0x80300000)));
            // A polling loop: brief waits deliver what arrives without blocking in the guest.
            post_external_message(polled, 0x22, false, kEventSi);
            while (qv::read_u32(ram, polled + os_mesg_queue::kValidCount) == 0) wait_for_message_briefly(ram);
            s.log("A polled");
            s.finish();
            GuestScenario::park();
        });
        start_thread(ram, GuestScenario::thread(1));
        idle.wait();
        post_external_message(events, 0x11, false, kEventVi);
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"idle", "A got 17", "A polled"}));
    });
}

TEST(GuestThreads, HostThreadsAreNamedAfterTheGuestThread) {
    in_own_process([] {
        become_boot_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        qv::write_s32(ram, GuestScenario::thread(7) + os_thread::kId, -1);
        EXPECT_EQ(game_thread_name(ram, GuestScenario::thread(7)), "Game Thread -1");
        std::string seen;
        s.create(3, 10, [&] {
            seen = host_thread_description();
            s.finish();
            GuestScenario::park();
        });
        start_thread(ram, GuestScenario::thread(3));
        s.wait_finished();
        EXPECT_EQ(seen, "Game Thread 3");

        ThreadCallbacks threads = qv::thread_callbacks();
        threads.get_game_thread_name = [](const uint8_t*) { return std::string("A Rather Long Thread Name"); };
        set_callbacks({}, {}, {}, {}, {}, {}, {}, threads);
        s.create(4, 10, [&] {
            seen = host_thread_description();
            s.finish();
            GuestScenario::park();
        });
        start_thread(ram, GuestScenario::thread(4));  // from the boot thread: runs alongside thread 3's host
        s.wait_finished();
        EXPECT_EQ(seen, "A Rather Long T");
    });
}

TEST(GuestThreads, RunQueueKeepsDescendingPriorityAndPutsNewcomersAheadOfEquals) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    uint32_t head_word = 0x80200000;
    auto make = [&](int n, int32_t priority) {
        uint32_t thread = GuestScenario::thread(n);
        qv::write_s32(ram.get(), thread + os_thread::kPriority, priority);
        thread_queue_insert(ram.get(), head_word, thread);
        return thread;
    };
    uint32_t a = make(1, 5), b = make(2, 10), c = make(3, 5), d = make(4, 1);
    auto order = [&] {
        std::vector<uint32_t> threads;
        for (uint32_t t = thread_queue_peek(ram.get(), head_word); t != 0; t = qv::read_u32(ram.get(), t)) {
            threads.push_back(t);
        }
        return threads;
    };
    EXPECT_EQ(order(), (std::vector<uint32_t>{b, c, a, d}));
    EXPECT_EQ(qv::read_u32(ram.get(), c + os_thread::kQueue), head_word);
    EXPECT_TRUE(thread_queue_remove(ram.get(), head_word, a));
    EXPECT_FALSE(thread_queue_remove(ram.get(), head_word, a));
    EXPECT_EQ(thread_queue_pop(ram.get(), head_word), b);
    EXPECT_EQ(qv::read_u32(ram.get(), b + os_thread::kQueue), 0u);
    EXPECT_EQ(order(), (std::vector<uint32_t>{c, d}));
}

TEST(HostThreads, PriorityClassesZeroToFourAreRecordedOthersRefused) {
    std::thread([] {
        for (int accepted : {0, 1, 2, 3, 4}) {
            request_priority_class(accepted);
            EXPECT_EQ(requested_priority_class(), accepted);
        }
        for (int refused : {-1, 5}) {
            try {
                request_priority_class(refused);
                ADD_FAILURE() << refused << " was accepted";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Invalid thread priority!");
            }
        }
        EXPECT_EQ(requested_priority_class(), 4);
    }).join();
}

}  // namespace
}  // namespace guestos
