#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace level_rom_loaders_test {

namespace {

using qv::RegisterSet;
using qv::test::RomItemStore;
using qv::test::same_calls;
using qv::test::SyncMessageFakes;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kIndex = kHeap;  // the index buffer takes the first 0x8000 bytes
constexpr uint32_t kItems = kHeap + 0x8000;
constexpr uint32_t kList = 0x80080000;
constexpr uint32_t kDestination = 0x80090000;
constexpr uint32_t kColours = 0x800A0000;
constexpr uint32_t kQueue = 0x80315180;
constexpr uint32_t kSyncIo = 0x80370C58;

std::vector<uint8_t> pattern(uint32_t size, uint8_t first) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

class RomLoadersTest : public qv::test::GuestTest {
protected:
    RomLoadersTest() {
        store.add(qv::test::stored_item(pattern(16, 0x10), 8));  // 0: 24 bytes in the ROM
        store.add(qv::test::stored_item(pattern(8, 0x40)));      // 1
        store.add(qv::test::token_item(1, {0x0041, 0x7FFF}, 4)); // 2: four bytes out of 8 in the ROM
        store.add(qv::test::stored_item(pattern(24, 0x80)));     // 3
        store.install();
        gHeapTop.set(rdram(), kHeap);
        // Every register holds a value of its own, so a change shows.
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
    }

    void set_up_index() {
        func_802A0700(rdram(), ctx());
        dma.clear_lines();
    }
    std::string dma_line(uint32_t io, uint32_t item, uint32_t destination) const {
        return qv::test::call_line("osPiStartDma",
                                   {io, 0, 0, store.rom_offset(item), destination, store.dma_size(item), kQueue});
    }
    // Runs a routine and checks that it changes no register outside `allowed`.
    void run(GuestFunction* routine, RegisterSet allowed) {
        const GuestCpuContext before = *ctx();
        routine(rdram(), ctx());
        const RegisterSet changed = qv::changed_registers(before, *ctx());
        EXPECT_EQ(changed.gpr_mask() & ~allowed.gpr_mask(), 0u) << std::hex << changed.gpr_mask();
        EXPECT_EQ(changed.fpr_mask(), 0u);
    }
    // What a stored (method 0) item decodes to: its bytes without the padding.
    std::vector<uint8_t> decoded(uint32_t item) {
        const qv::test::RomItem& stored = store.item(item);
        return {stored.bytes.begin(), stored.bytes.begin() + stored.packed_length};
    }

    RomItemStore store;
    SyncMessageFakes dma;
};

TEST_F(RomLoadersTest, TheIndexIsSetUpOncePerMode) {
    run(func_802A0700, RegisterSet{});
    EXPECT_EQ(gRomIndexBuffer.get(rdram()), kIndex);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x8000);
    EXPECT_EQ(gLoadedItemMapEnd.get(rdram()), gLoadedItemMap.address);
    EXPECT_EQ(gRomIndexLoaded.get(rdram()), 1);
    EXPECT_EQ(qv::read_u32(rdram(), kIndex + 8), store.start(1));
    EXPECT_TRUE(same_calls(dma.lines(), {"osPiStartDma(0x80370C58, 0, 0, 0x4CE0, 0x80100000, 0x8000, 0x80315180)",
                                         "osRecvMesg(0x80315180, 0, 1)"}));

    dma.clear_lines();
    gLoadedItemMapEnd.set(rdram(), gLoadedItemMap.address + 8);
    run(func_802A0700, RegisterSet{});
    EXPECT_TRUE(dma.lines().empty());
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x8000);
    EXPECT_EQ(gLoadedItemMapEnd.get(rdram()), gLoadedItemMap.address + 8);
}

TEST_F(RomLoadersTest, TheResolverLoadsEachItemOnceAndLeavesOtherCommands) {
    set_up_index();
    seed_words(kList, {0xFD100000, 3, 0xE7000000, 3, 0xFD100000, 1, 0xFD100000, 3, 0x06000000, 1});
    ctx()->set_u32(reg::a0, kList);
    ctx()->set_u32(reg::a1, kList + 5 * 8);
    run(func_802A08B4, RegisterSet::gprs({reg::at, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6}));

    const uint32_t first = kItems - qv::kGuestBase, second = first + 24;
    EXPECT_EQ(guest_words(kList, 10),
              (std::vector<uint32_t>{0xFD100000, first, 0xE7000000, 3, 0xFD100000, second, 0xFD100000, first,
                                     0x06000000, 1}));
    EXPECT_TRUE(same_calls(dma.lines(), {dma_line(kSyncIo, 3, kItems), "osRecvMesg(0x80315180, 0, 1)",
                                         dma_line(kSyncIo, 1, kItems + 24), "osRecvMesg(0x80315180, 0, 1)"}));
    EXPECT_EQ(guest_bytes(kItems, 24), decoded(3));
    EXPECT_EQ(guest_bytes(kItems + 24, 8), decoded(1));
    EXPECT_EQ(gHeapTop.get(rdram()), kItems + 32);
    EXPECT_EQ(guest_words(gLoadedItemMap.address, 4), (std::vector<uint32_t>{3, first, 1, second}));
    EXPECT_EQ(gLoadedItemMapEnd.get(rdram()), gLoadedItemMap.address + 16);
}

TEST_F(RomLoadersTest, FindOrLoadMovesTheHeapOnceAndLoadToHeapEveryTime) {
    set_up_index();
    const RegisterSet wrapper = RegisterSet::gprs({reg::t6, reg::v0});
    for (int call = 0; call < 2; ++call) {
        ctx()->set_u32(reg::a0, 2);
        ctx()->set_u32(reg::a1, kColours);
        run(func_802A0CC8, wrapper);
        EXPECT_EQ(ctx()->u32(reg::v0), kItems - qv::kGuestBase);
        EXPECT_EQ(ctx()->u32(reg::t6), 2u);
        EXPECT_EQ(gHeapTop.get(rdram()), kItems + 4);  // the decoded length, no rounding
    }
    EXPECT_EQ(guest_bytes(kItems, 4), (std::vector<uint8_t>{0x00, 0x81, 0xFF, 0xBF}));
    EXPECT_EQ(guest_words(gLoadDescriptor.address, 4), (std::vector<uint32_t>{kItems, 4, 1, kColours}));
    EXPECT_EQ(dma.lines().size(), 2u);

    dma.clear_lines();
    const uint32_t caller_s0 = ctx()->u32(reg::s0);
    for (int call = 0; call < 2; ++call) {
        ctx()->set_u32(reg::a0, 0);
        ctx()->set_u32(reg::a1, kColours);
        run(func_802A0B00, wrapper);
        EXPECT_EQ(ctx()->u32(reg::v0), caller_s0);
    }
    EXPECT_TRUE(same_calls(dma.lines(), {dma_line(kSyncIo, 0, kItems + 4), "osRecvMesg(0x80315180, 0, 1)",
                                         dma_line(kSyncIo, 0, kItems + 20), "osRecvMesg(0x80315180, 0, 1)"}));
    EXPECT_EQ(guest_bytes(kItems + 4, 16), decoded(0));
    EXPECT_EQ(guest_bytes(kItems + 20, 16), decoded(0));
    EXPECT_EQ(gHeapTop.get(rdram()), kItems + 36);
    EXPECT_EQ(gLoadedItemMapEnd.get(rdram()), gLoadedItemMap.address + 8);  // load to heap adds no entry
}

TEST_F(RomLoadersTest, TheRawCopyTakesTheWholeDmaSizeAndLeavesTheHeap) {
    set_up_index();
    ctx()->set_u32(reg::a0, 0);
    ctx()->set_u32(reg::a1, kDestination);
    run(func_802A0EE0, RegisterSet::gprs({reg::t6}));
    EXPECT_EQ(guest_bytes(kDestination, 24), store.item(0).bytes);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x8000);
    EXPECT_TRUE(same_calls(dma.lines(), {dma_line(kSyncIo, 0, kDestination), "osRecvMesg(0x80315180, 0, 1)"}));
}

// Three deferred loads, one of them raw: three messages to wait for at the
// end of the frame and two decodes, in issue order.
TEST_F(RomLoadersTest, DeferredLoadsDecodeAtTheEndOfTheFrame) {
    set_up_index();
    func_802A5720(rdram(), ctx());
    ctx()->set_u32(reg::a0, 2);
    ctx()->set_u32(reg::a1, kDestination);
    ctx()->set_u32(reg::a2, kColours);
    run(func_802A1040, RegisterSet::gprs({reg::t6}));
    ctx()->set_u32(reg::t6, 0);
    ctx()->set_u32(reg::s1, kDestination + 0x100);
    run(func_802A11C4, RegisterSet{});
    ctx()->set_u32(reg::t6, 3);
    ctx()->set_u32(reg::s1, kDestination + 0x200);
    ctx()->set_u32(reg::fp, 0);
    run(func_802A1074, RegisterSet{});

    EXPECT_EQ(gPendingLoads.get(rdram()), 3);
    EXPECT_EQ(gPendingRawLoads.get(rdram()), 1);
    EXPECT_TRUE(same_calls(dma.lines(), {dma_line(0x803B8D48, 2, kDestination),
                                         dma_line(0x803B8D5C, 0, kDestination + 0x100),
                                         dma_line(0x803B8D70, 3, kDestination + 0x200)}));
    EXPECT_EQ(guest_words(0x803C4250, 8),
              (std::vector<uint32_t>{kDestination, 4, 1, kColours, kDestination + 0x200, 24, 0, 0}));
    EXPECT_EQ(gDecodeQueueWrite.get(rdram()), 0x803C4270u);

    // The frame's end: a receive per load, then a decode per queued descriptor.
    EXPECT_EQ(dma.pending(kQueue), 3u);
    for (int i = 0; i < gPendingLoads.get(rdram()); ++i) qv::call_guest(rdram(), ctx(), osRecvMesg, kQueue, 0u, 1u);
    EXPECT_EQ(dma.pending(kQueue), 0u);
    for (int i = 0; i < gPendingLoads.get(rdram()) - gPendingRawLoads.get(rdram()); ++i) func_802A57AC(rdram(), ctx());
    EXPECT_EQ(gDecodeQueueRead.get(rdram()), 0x803C4270u);
    EXPECT_EQ(guest_bytes(kDestination, 4), (std::vector<uint8_t>{0x00, 0x81, 0xFF, 0xBF}));
    EXPECT_EQ(guest_bytes(kDestination + 0x100, 24), store.item(0).bytes);
    EXPECT_EQ(guest_bytes(kDestination + 0x200, 24), decoded(3));
}

TEST_F(RomLoadersTest, TheDecodeQueueResetAndAppendKeepEveryRegister) {
    run(func_802A5720, RegisterSet{});
    EXPECT_EQ(gDecodeQueueWrite.get(rdram()), 0x803C4250u);
    EXPECT_EQ(gDecodeQueueRead.get(rdram()), 0x803C4250u);
    run(func_802A5764, RegisterSet{});
    EXPECT_EQ(guest_words(0x803C4250, 4), (std::vector<uint32_t>{ctx()->u32(reg::s1), ctx()->u32(reg::s2),
                                                                 ctx()->u32(reg::s3), ctx()->u32(reg::fp)}));
    EXPECT_EQ(gDecodeQueueWrite.get(rdram()), 0x803C4260u);
}

TEST_F(RomLoadersTest, HeapAlignmentAndStatusRead) {
    struct Case {
        uint32_t in, out;
    };
    for (const Case c : {Case{0x80100000, 0x80100000}, Case{0x80100002, 0x80100008}, Case{0x80100004, 0x80100004},
                         Case{0x80100006, 0x80100008}, Case{0x80100009, 0x80100010}}) {
        ctx()->set_u32(reg::a1, c.in);
        run(func_802A44E4, RegisterSet::gprs({reg::a1, reg::v0}));
        EXPECT_EQ(ctx()->u32(reg::v0), c.out) << std::hex << c.in;
        EXPECT_EQ(ctx()->u32(reg::a1), c.out);
    }
    ctx()->status = 0x3400FF01;
    run(func_802A1320, RegisterSet::gprs({reg::v0}));
    EXPECT_EQ(ctx()->u32(reg::v0), 0x3400FF01u);
}

using RomLoadersDeathTest = RomLoadersTest;

TEST_F(RomLoadersDeathTest, FullTablesEndTheProgramBeforeTheNextWrite) {
    set_up_index();
    // The 251st map entry.
    gLoadedItemMapEnd.set(rdram(), gLoadedItemMapEnd.address);
    ctx()->set_u32(reg::a0, 1);
    EXPECT_EXIT(func_802A0CC8(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("rom_item_map_overflow", 0x803B8D40));
    seed_words(kList, {0xFD100000, 1});
    ctx()->set_u32(reg::a1, kList + 8);
    ctx()->set_u32(reg::a0, kList);
    EXPECT_EXIT(func_802A08B4(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("rom_item_map_overflow", 0x803B8D40));
    // The 145th deferred load of a frame, decoded or raw.
    gPendingLoads.set(rdram(), 144);
    ctx()->set_u32(reg::t6, 1);
    ctx()->set_u32(reg::s1, kDestination);
    EXPECT_EXIT(func_802A1074(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("rom_queue_overflow", 0x803B9888));
    EXPECT_EXIT(func_802A11C4(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("rom_queue_overflow", 0x803B9888));
    // The 145th decode descriptor.
    gDecodeQueueWrite.set(rdram(), 0x803C4B50);
    EXPECT_EXIT(func_802A5764(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("rom_queue_overflow", 0x803C4B50));
}

}  // namespace

}  // namespace level_rom_loaders_test
