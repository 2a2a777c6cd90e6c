#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/audio_event_queue.h"
#include "tests/support/guest_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALEvent;
using al::ALEventListItem;
using al::ALEventQueue;
using al::ALLink;
using test::PendingEvent;

constexpr uint32_t kQueue = 0x80200000;
constexpr uint32_t kItems = 0x80200100;
constexpr uint32_t kEvent = 0x80200400;
constexpr uint32_t kTaken = 0x80200420;

uint32_t item(int i) { return kItems + static_cast<uint32_t>(i) * ALEventListItem::kSize; }

class EventQueueTest : public test::GuestTest {
protected:
    void make_queue(int32_t count) { test::make_event_queue(rdram(), ctx(), kQueue, kItems, count); }
    void post(int16_t type, int32_t delta, uint8_t fill = 0) {
        test::post_event(rdram(), ctx(), kQueue, kEvent, type, delta, fill);
    }
    std::vector<PendingEvent> pending() { return test::pending_events(rdram(), kQueue); }
    // alEvtqNextEvent: the type and delta taken.
    PendingEvent take() {
        call_guest(rdram(), ctx(), alEvtqNextEvent, kQueue, kTaken);
        return {read_s16(rdram(), kTaken + ALEvent::type), result_s32(ctx())};
    }
    std::vector<PendingEvent> take_all() {
        std::vector<PendingEvent> taken;
        while (read_u32(rdram(), kQueue + ALEventQueue::allocList) != 0) taken.push_back(take());
        return taken;
    }
};

TEST_F(EventQueueTest, NewQueueHoldsTheItemsFreeInReverseOrder) {
    seed_words(kQueue, {1, 2, 3, 4, 5});
    make_queue(3);
    EXPECT_EQ(guest_words(kQueue, 5), (std::vector<uint32_t>{item(2), 0, 0, 0, 0}));
    EXPECT_EQ(read_u32(rdram(), item(2) + ALLink::next), item(1));
    EXPECT_EQ(read_u32(rdram(), item(1) + ALLink::next), item(0));
    EXPECT_EQ(read_u32(rdram(), item(0) + ALLink::next), 0u);
    EXPECT_EQ(read_u32(rdram(), item(0) + ALLink::prev), item(1));
    EXPECT_EQ(read_u32(rdram(), item(2) + ALLink::prev), kQueue);
}

TEST_F(EventQueueTest, PostsKeepTimeOrderWithTiesInPostingOrder) {
    make_queue(8);
    post(1, 100);
    post(2, 100);
    post(3, 50);
    EXPECT_EQ(pending(), (std::vector<PendingEvent>{{3, 50}, {1, 50}, {2, 0}}));
    EXPECT_EQ(take_all(), (std::vector<PendingEvent>{{3, 50}, {1, 50}, {2, 0}}));
    EXPECT_EQ(test::free_items(rdram(), kQueue), 8);
}

TEST_F(EventQueueTest, EndDeltaAppendsAfterEveryPendingEvent) {
    make_queue(8);
    post(1, 10);
    post(2, 30);
    post(3, al::AL_EVTQ_END);
    EXPECT_EQ(take_all(), (std::vector<PendingEvent>{{1, 10}, {2, 20}, {3, 0}}));
}

TEST_F(EventQueueTest, PostsCountFromTheEventLastTaken) {
    make_queue(8);
    post(1, 10);
    post(2, 30);
    EXPECT_EQ(take(), (PendingEvent{1, 10}));
    post(3, 15);  // 15 after event 1, so 5 before event 2 (due 20 after event 1)
    post(4, 25);
    EXPECT_EQ(take_all(), (std::vector<PendingEvent>{{3, 15}, {2, 5}, {4, 5}}));
}

TEST_F(EventQueueTest, TakenEventCarriesAllSixteenBytesAndItsItemIsReusedFirst) {
    make_queue(2);
    post(7, 0, 0xA5);
    const uint32_t used = read_u32(rdram(), kQueue + ALEventQueue::allocList);
    take();
    EXPECT_EQ(guest_bytes(kTaken + 2, 14), std::vector<uint8_t>(14, 0xA5));
    EXPECT_EQ(read_u32(rdram(), kQueue + ALEventQueue::freeList), used);
}

TEST_F(EventQueueTest, EmptyQueueYieldsTypeMinusOneAndZero) {
    make_queue(2);
    seed_words(kTaken, {0x12345678, 0x9ABCDEF0});
    EXPECT_EQ(take(), (PendingEvent{-1, 0}));
    EXPECT_EQ(read_u16(rdram(), kTaken + 2), 0x5678u);  // only the type is written
    EXPECT_EQ(read_u32(rdram(), kTaken + 4), 0x9ABCDEF0u);
}

TEST_F(EventQueueTest, PostWithoutAFreeItemIsDropped) {
    make_queue(1);
    post(1, 10);
    post(2, 5);
    EXPECT_EQ(pending(), (std::vector<PendingEvent>{{1, 10}}));
}

TEST_F(EventQueueTest, FlushingATypeMovesItsDeltaToTheItemBehind) {
    make_queue(8);
    post(0xA, 10);
    post(0xB, 20);
    post(0xA, 35);
    call_guest(rdram(), ctx(), alEvtqFlushType, kQueue, 0xB);
    EXPECT_EQ(pending(), (std::vector<PendingEvent>{{0xA, 10}, {0xA, 25}}));
    EXPECT_EQ(test::free_items(rdram(), kQueue), 6);

    call_guest(rdram(), ctx(), alEvtqFlushType, kQueue, 0xA);  // the last one has no item behind it
    EXPECT_EQ(pending(), std::vector<PendingEvent>{});
    EXPECT_EQ(test::free_items(rdram(), kQueue), 8);
}

TEST_F(EventQueueTest, FlushTypeComparesSixteenBits) {
    make_queue(4);
    post(-2, 10);
    call_guest(rdram(), ctx(), alEvtqFlushType, kQueue, 0x1FFFEu);  // the low half is -2
    EXPECT_EQ(pending(), std::vector<PendingEvent>{});
}

TEST_F(EventQueueTest, FlushReturnsEveryPendingItem) {
    make_queue(4);
    post(1, 10);
    post(2, 20);
    post(3, 30);
    call_guest(rdram(), ctx(), alEvtqFlush, kQueue);
    EXPECT_EQ(pending(), std::vector<PendingEvent>{});
    EXPECT_EQ(test::free_items(rdram(), kQueue), 4);
    post(4, 5);
    EXPECT_EQ(take(), (PendingEvent{4, 5}));
}

// The post brackets its work with the interrupt mask and moves the item with
// the library's own link and copy routines, in the guest's order.
TEST_F(EventQueueTest, PostCallOrder) {
    make_queue(2);
    std::vector<std::string> calls;
    const auto record = [&](const char* name) {
        return [&calls, name](uint8_t*, GuestCpuContext* c) {
            calls.push_back(std::string(name) + " " + std::to_string(c->u32(reg::a0) & 0xFFF));
        };
    };
    GuestFake mask("guest_empty_function", record("mask"));
    GuestFake unlink("alUnlink", [&](uint8_t* ram, GuestCpuContext* c) {
        record("alUnlink")(ram, c);
        unlink.call_real(ram, c);
    });
    GuestFake copy("alCopy", [&](uint8_t* ram, GuestCpuContext* c) {
        record("alCopy")(ram, c);
        copy.call_real(ram, c);
    });
    GuestFake link("alLink", [&](uint8_t* ram, GuestCpuContext* c) {
        record("alLink")(ram, c);
        link.call_real(ram, c);
    });
    ctx()->set_u32(reg::v0, 0x77);
    post(1, 10);
    const std::string first = std::to_string(item(1) & 0xFFF);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"mask 1", "alUnlink " + first, "alCopy 1024", "alLink " + first, "mask 119"}));
}

}  // namespace
}  // namespace qv
