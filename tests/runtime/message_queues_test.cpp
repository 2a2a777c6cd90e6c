#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/guest/guest_memory.h"
#include "host/system/runtime_event_mask.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"
#include "tests/support/runtime_scenario.h"

namespace guestos {
namespace {

using test::GuestScenario;
using test::in_own_process;
using test::take_external_messages;
using Log = std::vector<std::string>;
using namespace os_mesg_queue;

std::vector<uint32_t> guest_messages(GuestScenario& s, uint32_t queue) {
    uint8_t* ram = s.rdram();
    std::vector<uint32_t> messages;
    uint32_t capacity = qv::read_u32(ram, queue + kMsgCount);
    uint32_t first = qv::read_u32(ram, queue + kFirst);
    for (uint32_t i = 0; i < qv::read_u32(ram, queue + kValidCount); ++i) {
        messages.push_back(qv::read_u32(ram, qv::read_u32(ram, queue + kMsg) + 4 * ((first + i) % capacity)));
    }
    return messages;
}

TEST(MessageQueues, JamPutsTheMessageInFrontOfTheOldest) {
    GuestScenario s;
    uint32_t queue = s.make_queue(1, 4);
    EXPECT_TRUE(insert_message(s.rdram(), queue, 0x11, false, false));
    EXPECT_TRUE(insert_message(s.rdram(), queue, 0x22, true, false));
    EXPECT_EQ(qv::read_u32(s.rdram(), queue + kFirst), 3u);
    EXPECT_EQ(qv::read_u32(s.rdram(), qv::read_u32(s.rdram(), queue + kMsg) + 12), 0x22u);
    EXPECT_EQ(guest_messages(s, queue), (std::vector<uint32_t>{0x22, 0x11}));
    EXPECT_TRUE(insert_message(s.rdram(), queue, 0x33, false, false));
    EXPECT_TRUE(insert_message(s.rdram(), queue, 0x44, false, false));
    EXPECT_FALSE(insert_message(s.rdram(), queue, 0x55, true, false));
    EXPECT_EQ(guest_messages(s, queue), (std::vector<uint32_t>{0x22, 0x11, 0x33, 0x44}));
}

TEST(MessageQueues, JamIntoAFullQueueFailsOrWaitsForSpace) {
    in_own_process([] {
        mark_game_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        uint32_t queue = s.make_queue(1, 2);
        uint32_t received = 0x80300000;
        s.create(1, 10, [&] {
            send_message(ram, queue, 1, kBlock);
            send_message(ram, queue, 2, kBlock);
            EXPECT_EQ(jam_message(ram, queue, 3, 0), -1);
            start_thread(ram, GuestScenario::thread(2));
            s.log("A jams");
            EXPECT_EQ(jam_message(ram, queue, 4, kBlock), 0);
            s.log("A jammed");
            EXPECT_EQ(guest_messages(s, queue), (std::vector<uint32_t>{4, 2}));
            s.finish();
            GuestScenario::park();
        });
        s.create(2, 5, [&] {
            s.log("B receives");
            EXPECT_EQ(receive_message(ram, queue, received, kBlock), 0);
            s.log("B must wait: A runs first");
        });
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"A jams", "B receives", "A jammed"}));
        EXPECT_EQ(qv::read_u32(ram, received), 1u);
    });
}

TEST(MessageQueues, ReceiveWithoutBlockingOnAnEmptyQueueStillLetsAWokenThreadRun) {
    in_own_process([] {
        mark_game_thread();
        GuestScenario s;
        uint8_t* ram = s.rdram();
        uint32_t empty = s.make_queue(1, 1);
        uint32_t events = s.make_queue(2, 1);
        s.create(1, 10, [&] {
            start_thread(ram, GuestScenario::thread(2));  // B runs at once and waits for an event
            post_external_message(events, 0x99, false, kEventVi);
            s.log("A posted");
            EXPECT_EQ(receive_message(ram, empty, 0, 0), -1);
            s.log("A got nothing");
            s.finish();
            GuestScenario::park();
        });
        s.create(2, 20, [&] {
            receive_message(ram, events, 0x80300000, kBlock);
            s.log("B got " + std::to_string(qv::read_u32(ram, 0x80300000)));
            receive_message(ram, events, 0, kBlock);
        });
        start_thread(ram, GuestScenario::thread(1));
        s.wait_finished();
        EXPECT_EQ(s.events(), (Log{"A posted", "B got 153", "A got nothing"}));
    });
}

TEST(MessageQueues, AFullGuestQueueKeepsTimerSpSiAndDpMessagesAndDropsTheRest) {
    in_own_process([] {
        mark_game_thread();
        qv::set_runtime_event_mask();
        GuestScenario s;
        uint32_t queue = s.make_queue(1, 1);
        ASSERT_TRUE(insert_message(s.rdram(), queue, 0xAA, false, false));
        for (int kind = kEventTimer; kind <= kEventDp; ++kind) post_external_message(queue, 0x100 + kind, false, kind);
        drain_external_messages(s.rdram());
        std::vector<QueuedMessage> kept = take_external_messages();
        std::vector<uint32_t> kept_messages;
        for (const QueuedMessage& message : kept) {
            EXPECT_TRUE(message.keep_when_full);
            kept_messages.push_back(message.message);
            runtime().external_messages.enqueue(message);
        }
        EXPECT_EQ(kept_messages, (std::vector<uint32_t>{0x100, 0x101, 0x102, 0x106}));

        // Once there is room, the next drain delivers the oldest kept message.
        ASSERT_EQ(receive_message(s.rdram(), queue, 0, 0), 0);
        drain_external_messages(s.rdram());
        EXPECT_EQ(guest_messages(s, queue), (std::vector<uint32_t>{0x100}));
        EXPECT_EQ(take_external_messages().size(), 3u);

        // A kept message that does not fit when waited for goes back to the external queue.
        post_external_message(queue, 0x206, false, kEventDp);
        wait_for_external_message(s.rdram());
        std::vector<QueuedMessage> back = take_external_messages();
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].message, 0x206u);
        post_external_message(queue, 0x204, false, kEventVi);
        wait_for_external_message(s.rdram());
        EXPECT_TRUE(take_external_messages().empty());
        EXPECT_EQ(guest_messages(s, queue), (std::vector<uint32_t>{0x100}));
    });
}

TEST(MessageQueues, AMessageForQueueZeroIsDiscarded) {
    in_own_process([] {
        mark_game_thread();
        qv::set_runtime_event_mask();
        GuestScenario s;
        std::vector<uint8_t> before(s.rdram(), s.rdram() + qv::kRdramSize);
        post_external_message(0, 0x1234, false, kEventTimer);  // kept when full, but has no queue at all
        drain_external_messages(s.rdram());
        EXPECT_TRUE(take_external_messages().empty());
        post_external_message(0, 0x1234, true, kEventDp);
        wait_for_external_message(s.rdram());
        EXPECT_TRUE(take_external_messages().empty());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), s.rdram()));
        // The event posters skip pairs the guest never registered.
        send_sp_event();
        set_event_message(kConsoleEventSi, 0x80200000, 7);
        set_event_message(7, 0x80200000, 8);  // not an event the runtime posts
        send_si_event();
        std::vector<QueuedMessage> posted = take_external_messages();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].queue, 0x80200000u);
        EXPECT_EQ(posted[0].message, 7u);
        EXPECT_TRUE(posted[0].keep_when_full);
    });
}

TEST(MessageQueues, ASendFromAHostThreadIsPostedAndLostWhenTheQueueIsFull) {
    in_own_process([] {
        mark_game_thread();
        GuestScenario s;
        uint32_t queue = s.make_queue(1, 1);
        int32_t result = -1;
        std::thread([&] { result = send_message(s.rdram(), queue, 0x77, kBlock); }).join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(qv::read_u32(s.rdram(), queue + kValidCount), 0u);
        insert_message(s.rdram(), queue, 0x11, false, false);
        drain_external_messages(s.rdram());
        EXPECT_EQ(guest_messages(s, queue), (std::vector<uint32_t>{0x11}));
        EXPECT_TRUE(take_external_messages().empty());
    });
}

}  // namespace
}  // namespace guestos
