// The forwarding bridges' own work: how results reach the guest registers and
// what the bridges that write guest records leave in guest memory.
#include "host/bridges/forwarding_bridges.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "generated/guest_functions.h"
#include "runtime/controller_interface.h"
#include "runtime/guest_threads.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"
#include "tests/support/runtime_scenario.h"

namespace qv::forwarding_bridges_test {
namespace {

using guestos::test::in_own_process;

std::chrono::microseconds since_start{0};
guestos::Clock::time_point fake_now() { return guestos::runtime().start + since_start; }

// osGetCount gives the count's low word zero-extended; osGetTime the whole
// count as a register pair, each word sign-extended as the guest's 32-bit
// loads leave it.
TEST(ForwardingBridges, TheClockInTheResultRegisters) {
    in_own_process([] {
        guestos::runtime().now = &fake_now;
        struct Case {
            int64_t microseconds;
            uint64_t count_v0, time_v0, time_v1;
        };
        const Case cases[] = {
            {0, 0, 0, 0},
            {91625001, 0x00000000FFFF4EC1, 0, 0xFFFFFFFFFFFF4EC1},  // just before the low word wraps
            {45812985, 0x0000000080000017, 0, 0xFFFFFFFF80000017},
            {104250525, 0x000000002345C93F, 1, 0x000000002345C93F},
            {137438954, 0x0000000080000018, 1, 0xFFFFFFFF80000018},
        };
        GuestRam ram = allocate_guest_ram();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.microseconds);
            since_start = std::chrono::microseconds(c.microseconds);
            GuestCpuContext ctx{};
            ctx.gpr[reg::v0] = ctx.gpr[reg::v1] = 0x5555555555555555;
            osGetCount(ram.get(), &ctx);
            EXPECT_EQ(ctx.gpr[reg::v0], c.count_v0);
            EXPECT_EQ(ctx.gpr[reg::v1], 0x5555555555555555u);
            osGetTime(ram.get(), &ctx);
            EXPECT_EQ(ctx.gpr[reg::v0], c.time_v0);
            EXPECT_EQ(ctx.gpr[reg::v1], c.time_v1);
        }
    });
}

TEST(ForwardingBridges, ThreadPrioritiesAreSignExtended) {
    in_own_process([] {
        GuestRam ram = allocate_guest_ram();
        constexpr uint32_t kThread = 0x80100000, kSelf = 0x80100100;
        guestos::set_this_thread(kSelf);
        write_s32(ram.get(), kSelf + guestos::os_thread::kPriority, 13);
        struct Case {
            int32_t priority;
            uint32_t a0;
            uint64_t v0;
        };
        for (const Case& c : {Case{-1, kThread, 0xFFFFFFFFFFFFFFFF}, Case{127, kThread, 127},
                              Case{INT32_MIN, kThread, 0xFFFFFFFF80000000}, Case{0, kThread, 0},
                              Case{-1, 0, 13}}) {  // 0 is the calling thread
            SCOPED_TRACE(c.priority);
            write_s32(ram.get(), kThread + guestos::os_thread::kPriority, c.priority);
            GuestCpuContext ctx{};
            ctx.set_u32(reg::a0, c.a0);
            osGetThreadPri(ram.get(), &ctx);
            EXPECT_EQ(ctx.gpr[reg::v0], c.v0);
        }
    });
}

// Controllers 0 to 2 are connected, controller 3 is not.
bool three_controllers(int controller, uint16_t* buttons, float* x, float* y) {
    if (controller == 3) return false;
    *buttons = static_cast<uint16_t>(0x1000 << controller);
    *x = 0.25f * static_cast<float>(controller + 1);
    *y = -0.5f;
    return true;
}

// osContGetReadData writes the pad records of the channels osContSetCh named
// (its low byte, at most four) whose controller answered; the others, and
// everything after the records, keep what the guest had there.
TEST(ForwardingBridges, ReadDataWritesOnlyTheChannelsInUseThatAnswered) {
    in_own_process([] {
        guestos::runtime().input.get_input = &three_controllers;
        constexpr uint32_t kPads = 0x80200000;
        constexpr uint32_t kBytes = 4 * guestos::os_cont_pad::kBytes + 8;
        struct Case {
            uint32_t set_ch;
            std::vector<int> written;
        };
        const Case cases[] = {
            {0, {}}, {1, {0}}, {2, {0, 1}}, {3, {0, 1, 2}}, {4, {0, 1, 2}}, {7, {0, 1, 2}}, {0x102, {0, 1}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.set_ch);
            GuestRam ram = allocate_guest_ram();
            for (uint32_t i = 0; i < kBytes; ++i) write_u8(ram.get(), kPads + i, 0xA5);
            GuestCpuContext ctx{};
            ctx.set_u32(reg::a0, c.set_ch);
            ctx.gpr[reg::v0] = 0x5555;
            osContSetCh(ram.get(), &ctx);
            EXPECT_EQ(ctx.gpr[reg::v0], 0u);
            ctx.set_u32(reg::a0, kPads);
            osContGetReadData(ram.get(), &ctx);

            std::vector<uint8_t> expected(kBytes, 0xA5);
            for (int channel : c.written) {
                const guestos::StickPosition stick = guestos::map_stick(0.25f * static_cast<float>(channel + 1), -0.5f);
                const uint16_t buttons = static_cast<uint16_t>(0x1000 << channel);
                const size_t pad = guestos::os_cont_pad::kBytes * static_cast<size_t>(channel);
                expected[pad + 0] = static_cast<uint8_t>(buttons >> 8);
                expected[pad + 1] = static_cast<uint8_t>(buttons);
                expected[pad + 2] = static_cast<uint8_t>(stick.x);
                expected[pad + 3] = static_cast<uint8_t>(stick.y);
                expected[pad + 4] = 0;
            }
            std::vector<uint8_t> actual;
            for (uint32_t i = 0; i < kBytes; ++i) actual.push_back(read_u8(ram.get(), kPads + i));
            EXPECT_EQ(actual, expected);
        }
    });
}

// osCreateMesgQueue writes the whole record over whatever was there, and the
// queue it made then works through the message bridges.
TEST(ForwardingBridges, ACreatedQueueIsEmptyAndWorks) {
    in_own_process([] {
        guestos::mark_game_thread();
        GuestRam ram = allocate_guest_ram();
        uint8_t* rdram = ram.get();
        constexpr uint32_t kQueue = 0x80200000, kSlots = 0x80200100, kMessage = 0x80200200;
        for (uint32_t i = 0; i < 8; ++i) write_u32(rdram, kQueue + 4 * i, 0xDEAD0000 + i);
        GuestCpuContext ctx{};
        ctx.set_u32(reg::a0, kQueue);
        ctx.set_u32(reg::a1, kSlots);
        ctx.set_u32(reg::a2, 2);
        osCreateMesgQueue(rdram, &ctx);
        std::vector<uint32_t> record;
        for (uint32_t i = 0; i < 8; ++i) record.push_back(read_u32(rdram, kQueue + 4 * i));
        // Receivers, senders, valid count, first, capacity, slots; then the words after the record.
        EXPECT_EQ(record, (std::vector<uint32_t>{0, 0, 0, 0, 2, kSlots, 0xDEAD0006, 0xDEAD0007}));

        auto call = [&](void (*bridge)(uint8_t*, GuestCpuContext*), uint32_t a1) {
            ctx.set_u32(reg::a0, kQueue);
            ctx.set_u32(reg::a1, a1);
            ctx.set_u32(reg::a2, 0);  // never block
            bridge(rdram, &ctx);
            return ctx.s32(reg::v0);
        };
        EXPECT_EQ(call(osSendMesg, 11), 0);
        EXPECT_EQ(call(osJamMesg, 22), 0);
        EXPECT_EQ(call(osSendMesg, 33), -1);  // full
        EXPECT_EQ(call(osRecvMesg, kMessage), 0);
        EXPECT_EQ(read_u32(rdram, kMessage), 22u);  // the jammed message comes first
        EXPECT_EQ(call(osRecvMesg, kMessage), 0);
        EXPECT_EQ(read_u32(rdram, kMessage), 11u);
        EXPECT_EQ(call(osRecvMesg, kMessage), -1);  // empty
        EXPECT_EQ(read_u32(rdram, kMessage), 11u);
    });
}

}  // namespace
}  // namespace qv::forwarding_bridges_test
