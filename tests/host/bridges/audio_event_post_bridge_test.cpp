#include <gtest/gtest.h>

#include <vector>

#include "tests/support/audio_event_queue.h"
#include "tests/support/guest_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALEvent;
using al::ALEventQueue;
using test::PendingEvent;

constexpr GuestVar<uint32_t> gSoundPlayer{0x802E8CEC};
constexpr uint32_t kPlayer = 0x80380000;
constexpr uint32_t kPlayerQueue = kPlayer + 0x14;
constexpr uint32_t kItems = 0x80381000;
constexpr uint32_t kEvent = 0x80382000;
constexpr uint32_t kOtherQueue = 0x80383000;
constexpr int16_t kTick = 0x20;
constexpr int16_t kStop = 0x400;

class AudioEventPostBridgeTest : public test::GuestTest {
protected:
    AudioEventPostBridgeTest() { gSoundPlayer.set(rdram(), kPlayer); }

    // A queue of two items, one of them taken by a pending event.
    void one_free_item_left(uint32_t queue, uint32_t items = kItems) {
        test::make_event_queue(rdram(), ctx(), queue, items, 2);
        post(queue, 1, 100);
    }
    void post(uint32_t queue, int16_t type, int32_t delta, uint32_t event = kEvent, uint8_t fill = 0xAB) {
        test::post_event(rdram(), ctx(), queue, event, type, delta, fill);
    }
    size_t pending(uint32_t queue) { return test::pending_events(rdram(), queue).size(); }
    // The message bytes of the pending event that comes last.
    std::vector<uint8_t> last_message(uint32_t queue) {
        uint32_t item = read_u32(rdram(), queue + ALEventQueue::allocList);
        while (read_u32(rdram(), item) != 0) item = read_u32(rdram(), item);
        return guest_bytes(item + al::ALEventListItem::evt + 2, 14);
    }
};

TEST_F(AudioEventPostBridgeTest, BridgeStandsAtThePostAddressAndTheBodyIsReachedDirectly) {
    const GuestRegistryEntry* bridge = find_guest_entry("alEvtqPostEvent");
    const GuestRegistryEntry* body = find_guest_entry("func_802D6C8C");
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(lookup_guest_function(0x802D6C8C), bridge->real);
    EXPECT_TRUE(body->built);
    EXPECT_FALSE(body->in_lookup);
}

TEST_F(AudioEventPostBridgeTest, LastFreeItemOfTheSoundPlayerQueueIsKeptForTheTick) {
    one_free_item_left(kPlayerQueue);
    const uint32_t sp = ctx()->u32(reg::sp);

    post(kPlayerQueue, kStop, 10);
    EXPECT_EQ(pending(kPlayerQueue), 1u);

    post(kPlayerQueue, kTick, 33000);
    EXPECT_EQ(test::pending_events(rdram(), kPlayerQueue), (std::vector<PendingEvent>{{1, 100}, {kTick, 32900}}));
    EXPECT_EQ(last_message(kPlayerQueue), std::vector<uint8_t>(14, 0));
    EXPECT_EQ(read_s16(rdram(), kEvent + ALEvent::type), kTick);  // the caller's record as it was
    EXPECT_EQ(guest_bytes(kEvent + 2, 14), std::vector<uint8_t>(14, 0xAB));
    EXPECT_EQ(ctx()->u32(reg::sp), sp);
}

TEST_F(AudioEventPostBridgeTest, TickIsPostedFreshWhileItemsRemainToo) {
    test::make_event_queue(rdram(), ctx(), kPlayerQueue, kItems, 4);
    post(kPlayerQueue, kTick, 5);
    EXPECT_EQ(last_message(kPlayerQueue), std::vector<uint8_t>(14, 0));
    post(kPlayerQueue, kStop, 10);
    EXPECT_EQ(last_message(kPlayerQueue), std::vector<uint8_t>(14, 0xAB));
}

TEST_F(AudioEventPostBridgeTest, FreshTickLiesJustAboveTheBodysStack) {
    test::make_event_queue(rdram(), ctx(), kPlayerQueue, kItems, 2);
    const uint32_t sp = ctx()->u32(reg::sp);
    uint32_t body_sp = 0, body_event = 0;
    GuestFake body("func_802D6C8C", [&](uint8_t*, GuestCpuContext* cx) {
        body_sp = cx->u32(reg::sp);
        body_event = cx->u32(reg::a1);
    });
    post(kPlayerQueue, kTick, 10);
    EXPECT_EQ(body_sp, sp - 0x20);
    EXPECT_EQ(body_event, sp - 0x10);
    EXPECT_EQ(read_s16(rdram(), sp - 0x10), kTick);
    EXPECT_EQ(ctx()->u32(reg::sp), sp);
}

TEST_F(AudioEventPostBridgeTest, OtherQueuesGiveTheirLastItemToAnyEvent) {
    one_free_item_left(kOtherQueue);
    post(kOtherQueue, kStop, 10);
    EXPECT_EQ(pending(kOtherQueue), 2u);
}

// An unaligned or out-of-range player, event or first free item turns the
// guard off: the body runs with the caller's stop event although one item is left.
TEST_F(AudioEventPostBridgeTest, UnalignedOrOutOfRangeAddressesTurnTheGuardOff) {
    struct Case {
        const char* name;
        uint32_t player, event, first_free;
        bool body_runs;
    };
    constexpr uint32_t kFree = kItems;
    const Case cases[] = {
        {"all in range: the guard drops it", kPlayer, kEvent, kFree, false},
        {"last whole player record", 0x807FFFA8, kEvent, kFree, false},
        {"player unaligned", 0x80380002, kEvent, kFree, true},
        {"player past the last whole record", 0x807FFFAC, kEvent, kFree, true},
        {"player below console memory", 0x7FFFFFF0, kEvent, kFree, true},
        {"event unaligned", kPlayer, 0x80382002, kFree, true},
        {"event past the last whole record", kPlayer, 0x807FFFF4, kFree, true},
        {"free item unaligned", kPlayer, kEvent, 0x80381002, true},
        {"free item past the last whole link", kPlayer, kEvent, 0x807FFFFC, true},
        {"free item outside console memory", kPlayer, kEvent, 0x80800000, true},
        {"no free item", kPlayer, kEvent, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSoundPlayer.set(rdram(), c.player);
        const uint32_t queue = c.player + 0x14;
        write_u32(rdram(), queue + ALEventQueue::freeList, c.first_free);
        if (c.first_free != 0) write_u32(rdram(), c.first_free, 0);  // the last free item
        write_s16(rdram(), c.event + ALEvent::type, kStop);
        int runs = 0;
        GuestFake body("func_802D6C8C", [&](uint8_t*, GuestCpuContext* cx) {
            ++runs;
            EXPECT_EQ(cx->u32(reg::a0), queue);
            EXPECT_EQ(cx->u32(reg::a1), c.event);
        });
        call_guest_indirect(rdram(), ctx(), 0x802D6C8C, queue, c.event, 10);
        EXPECT_EQ(runs, c.body_runs ? 1 : 0);
    }
}

TEST_F(AudioEventPostBridgeTest, TickKeepsTheCallersRecordWhenTheStackCannotHoldAFreshOne) {
    for (uint32_t sp : {0x8000007Cu, 0x807F0002u}) {
        SCOPED_TRACE(sp);
        ctx()->set_u32(reg::sp, sp);
        test::make_event_queue(rdram(), ctx(), kPlayerQueue, kItems, 2);
        post(kPlayerQueue, kTick, 10);
        EXPECT_EQ(last_message(kPlayerQueue), std::vector<uint8_t>(14, 0xAB));
        EXPECT_EQ(ctx()->u32(reg::sp), sp);
    }
}

// The bridge's own interrupt-mask calls run on a scratch copy of the guest
// state, with 1 and then the value the first returned; the body's run on the caller's.
TEST_F(AudioEventPostBridgeTest, MaskCallsRunOnAScratchState) {
    struct MaskCall {
        bool on_caller;
        uint32_t mask;
        bool operator==(const MaskCall&) const = default;
    };
    test::make_event_queue(rdram(), ctx(), kPlayerQueue, kItems, 2);
    std::vector<MaskCall> calls;
    GuestCpuContext* caller = ctx();
    GuestFake mask("guest_empty_function", [&](uint8_t*, GuestCpuContext* c) {
        calls.push_back({c == caller, c->u32(reg::a0)});
    });
    ctx()->set_u32(reg::v0, 0x55);
    post(kPlayerQueue, kTick, 10);
    EXPECT_EQ(calls, (std::vector<MaskCall>{{false, 1}, {true, 1}, {true, 0x55}, {false, 0x55}}));
    EXPECT_EQ(ctx()->u32(reg::v0), 0x55u);

    calls.clear();
    post(kPlayerQueue, kStop, 10);  // the last free item: dropped, no body
    EXPECT_EQ(calls, (std::vector<MaskCall>{{false, 1}, {false, 0x55}}));
}

}  // namespace
}  // namespace qv
