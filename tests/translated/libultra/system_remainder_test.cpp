#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

constexpr uint32_t kTask = 0x80200000;

class SystemRemainderTest : public test::GuestTest {};

TEST_F(SystemRemainderTest, BcopyMovesOverlappingRangesLikeAMemoryMove) {
    std::vector<uint8_t> pattern(100);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i + 1);
    struct Case {
        uint32_t source, destination;
    };
    // Up by one, down by one, up across a word boundary, disjoint.
    for (Case c : {Case{0x80100000, 0x80100001}, Case{0x80100001, 0x80100000}, Case{0x80100002, 0x80100007},
                   Case{0x80100000, 0x80100200}}) {
        SCOPED_TRACE(c.destination - c.source);
        seed_bytes(c.source, pattern);
        call_guest(rdram(), ctx(), bcopy, c.source, c.destination, 100u);
        EXPECT_EQ(result_u32(ctx()), c.destination);
        EXPECT_EQ(guest_bytes(c.destination, 100), pattern);
    }

    seed_bytes(0x80110000, {1, 2, 3});
    call_guest(rdram(), ctx(), bcopy, 0x80110000u, 0x80110001u, 0u);
    EXPECT_EQ(result_u32(ctx()), 0x80110001u);
    EXPECT_EQ(guest_bytes(0x80110000, 3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SystemRemainderTest, TaskYieldedReadsTheSignalBits) {
    struct Case {
        uint32_t status, flags_before;
        uint32_t result, flags_after;
    };
    const Case cases[] = {
        {0x201, 0x2, 0, 0x2},  // the status after a finished task: nothing changes
        {0x100, 0x2, 1, 0x2},  // yielded without a request: flags untouched
        {0x180, 0x6, 1, 0x5},  // yielded on request: bit 0x1 set, bit 0x2 cleared
        {0x080, 0x3, 0, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        GuestFake status("__osSpGetStatus", [&](uint8_t*, GuestCpuContext* cx) { return_u32(cx, c.status); });
        write_u32(rdram(), kTask + 4, c.flags_before);
        call_guest(rdram(), ctx(), osSpTaskYielded, kTask);
        EXPECT_EQ(result_u32(ctx()), c.result);
        EXPECT_EQ(read_u32(rdram(), kTask + 4), c.flags_after);
    }
}

TEST_F(SystemRemainderTest, VirtualToPhysicalTaskTranslatesTheNonZeroPointers) {
    for (uint32_t i = 0; i < 16; ++i) write_u32(rdram(), kTask + 4 * i, 0x80000000 + 0x100 * i);
    write_u32(rdram(), kTask + 0x18, 0);  // microcode data stays 0
    std::vector<uint32_t> translated;
    GuestFake physical("osVirtualToPhysical", [&](uint8_t*, GuestCpuContext* cx) {
        translated.push_back(cx->u32(reg::a0));
        return_u32(cx, cx->u32(reg::a0) & 0x1FFFFFFF);
    });
    call_guest(rdram(), ctx(), _VirtualToPhysicalTask, kTask);
    EXPECT_EQ(result_u32(ctx()), 0x803FF200u);
    EXPECT_EQ(translated,
              (std::vector<uint32_t>{0x80000400, 0x80000800, 0x80000A00, 0x80000B00, 0x80000C00, 0x80000E00}));
    std::vector<uint32_t> copy = guest_words(0x803FF200, 16);
    for (uint32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        uint32_t original = read_u32(rdram(), kTask + 4 * i);
        bool pointer = i == 4 || i == 6 || i == 8 || i == 10 || i == 11 || i == 12 || i == 14;
        EXPECT_EQ(copy[i], pointer ? original & 0x1FFFFFFF : original);
    }
}

TEST_F(SystemRemainderTest, PiCommandQueueOnlyWhenTheManagerIsActive) {
    write_u32(rdram(), 0x803065A8, 0x80312340);
    call_guest(rdram(), ctx(), osPiGetCmdQueue);
    EXPECT_EQ(result_u32(ctx()), 0u);
    write_u32(rdram(), 0x803065A0, 1);
    call_guest(rdram(), ctx(), osPiGetCmdQueue);
    EXPECT_EQ(result_u32(ctx()), 0x80312340u);
}

TEST_F(SystemRemainderTest, DebugLinkWordsAndCommands) {
    call_guest(rdram(), ctx(), func_802E2900, 0x11223344u, 0x80100001u);
    EXPECT_EQ(guest_bytes(0x80100001, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    call_guest(rdram(), ctx(), func_802E2930, 0x80100001u);
    EXPECT_EQ(result_u32(ctx()), 0x11223344u);

    std::vector<std::pair<uint32_t, uint32_t>> sent;
    GuestFake send("func_802E2A48",
                   [&](uint8_t*, GuestCpuContext* cx) { sent.emplace_back(cx->u32(reg::a0), cx->u32(reg::a1)); });
    // Command 1 over three packets: send 0x10 bytes from 0x80123456.
    for (uint32_t packet : {0x83018012u, 0x83345600u, 0x83000010u}) {
        EXPECT_TRUE(sent.empty());
        call_guest(rdram(), ctx(), func_802E2B98, packet);
    }
    // Command 2 sends the 400-byte block.
    call_guest(rdram(), ctx(), func_802E2B98, 0x81020000u);
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, uint32_t>>{{0x80123456, 0x10}, {0x803FF470, 400}}));
    EXPECT_EQ(guest_words(0x80307B30, 3), (std::vector<uint32_t>{0, 0, 0}));
}

using SystemRemainderDeathTest = SystemRemainderTest;

TEST_F(SystemRemainderDeathTest, HardwareRegistersOutsideGuestRamEndTheProgram) {
    EXPECT_EXIT(call_guest(rdram(), ctx(), __osPiRawStartDma, 0u, 0x1000u, 0x80100000u, 0x100u),
                testing::ExitedWithCode(71), test::fatal_line("guest_bounds", 0xA4600010));
    seed_bytes(0x80100000, {'a', 'b', 'c'});
    EXPECT_EXIT(call_guest(rdram(), ctx(), func_802E2988, 0x80100000u, 3u), testing::ExitedWithCode(71),
                test::fatal_line("guest_bounds", 0xC0000000));
}

}  // namespace
}  // namespace qv
