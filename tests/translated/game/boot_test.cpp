#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "host/rom/process_rom.h"
#include "host/system/game_thread.h"
#include "runtime/guest_threads.h"
#include "runtime/runtime_queues.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/runtime_scenario.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::RoutineStopped;
using qv::test::same_calls;

constexpr uint32_t kOptionsOffset = 0x7FB000;

// An 8 MiB image whose boot option block is `block` (64 bytes), with other bytes behind it.
qv::RomBytes rom_with_options(const std::string& block) {
    qv::RomBytes rom(0x800000, 0);
    for (size_t i = 0; i < 64; ++i)
        rom[kOptionsOffset + i] = static_cast<uint8_t>(i < block.size() ? block[i] : 'A' + i % 26);
    rom[kOptionsOffset + 64] = 'Z';
    return rom;
}

class BootTest : public qv::test::GuestTest {};

TEST_F(BootTest, TheBootFunctionReadsTheOptionBlockAndStartsTheIdleThread) {
    qv::set_process_rom(rom_with_options("-dXYZ"));
    CallRecorder calls;
    calls.on({{"osInitialize"}, {"osCreateThread", 6}, {"osStartThread", 1}});
    calls.on("osPiReadIo", 2).real();
    calls.on("func_80270AE0", 1).real();
    func_802447C0(rdram(), ctx());

    const uint32_t block = kStackTop - 0x60 + 0x18;
    auto line = [](const char* format, uint32_t a, uint32_t b = 0) {
        char text[64];
        std::snprintf(text, sizeof text, format, a, b);
        return std::string(text);
    };
    std::vector<std::string> golden(20);
    golden[0] = "osInitialize()";
    for (uint32_t i = 0; i < 16; ++i) golden[1 + i] = line("osPiReadIo(0x%X, 0x%X)", 0xFFB000 + 4 * i, block + 4 * i);
    golden[17] = line("func_80270AE0(0x%X)", block);
    golden[18] = "osCreateThread(0x80310820, 1, 0x80244870, 0, 0x80310BD0, 0xA)";
    golden[19] = "osStartThread(0x80310820)";
    EXPECT_TRUE(same_calls(calls.lines(), golden));

    // The block holds the image's 64 bytes in the console's order, and its options took effect.
    const qv::RomBytes rom = rom_with_options("-dXYZ");
    EXPECT_EQ(guest_bytes(block, 64),
              std::vector<uint8_t>(rom.begin() + kOptionsOffset, rom.begin() + kOptionsOffset + 64));
    EXPECT_EQ(gWord_802FA254.get(rdram()), 1u);
    EXPECT_EQ(ctx()->u32(qv::reg::sp), kStackTop);
}

TEST_F(BootTest, TheIdleThreadStartsTheMainThreadThenIdlesAtPriorityZero) {
    for (uint32_t option_d : {0u, 1u}) {
        SCOPED_TRACE(option_d);
        gWord_802FA254.set(rdram(), option_d);
        CallRecorder calls;
        calls.on({{"osDpSetStatus", 1}, {"func_802D4560", 4}, {"osCreateThread", 6}, {"osStartThread", 1}});
        calls.on("osSetThreadPri", 2).stop_at(1);  // the idle loop that follows never returns
        ctx()->set_u32(qv::reg::a0, 0);
        EXPECT_THROW(func_80244870(rdram(), ctx()), RoutineStopped);
        const std::vector<std::string> golden =
            option_d == 0
                ? std::vector<std::string>{"osDpSetStatus(4)",
                                           "func_802D4560(0x96, 0x80314D80, 0x80314D98, 0xC2)",
                                           "osCreateThread(0x80310BD0, 3, 0x80244930, 0, 0x80312D80, 0xA)",
                                           "osStartThread(0x80310BD0)",
                                           "osStartThread(0x80310BD0)",  // started once more without -d
                                           "osSetThreadPri(0, 0)"}
                : std::vector<std::string>{"osDpSetStatus(4)", "func_802D4560(0x96, 0x80314D80, 0x80314D98, 0xC2)",
                                           "osCreateThread(0x80310BD0, 3, 0x80244930, 0, 0x80312D80, 0xA)",
                                           "osStartThread(0x80310BD0)", "osSetThreadPri(0, 0)"};
        EXPECT_TRUE(same_calls(calls.lines(), golden));
    }
}

// The whole boot on the runtime: the game thread boots, the idle thread
// starts the main thread twice (no -d), lowers itself and idles; the main
// thread's entry runs once, with the idle thread's argument.
TEST(BootScenario, TheMainEntryRunsOnceWithArgumentZero) {
    guestos::test::in_own_process([] {
        guestos::mark_game_thread();
        guestos::runtime().threads.run_thread_entry = qv::thread_callbacks().run_thread_entry;
        qv::set_process_rom(qv::RomBytes(0x800000, 0));
        qv::GuestRam ram = qv::allocate_guest_ram();
        std::atomic<int> runs{0};
        uint32_t argument = 0xFFFFFFFF;
        int32_t idle_priority = -1;
        guestos::Semaphore main_ran;
        qv::GuestFake main_entry("func_80244930", [&](uint8_t* rdram, GuestCpuContext* ctx) {
            argument = ctx->u32(qv::reg::a0);
            idle_priority = guestos::get_thread_priority(rdram, 0x80310820);
            if (++runs == 1) main_ran.signal();
            guestos::test::GuestScenario::park();
        });
        GuestCpuContext ctx = GuestCpuContext::fresh(0x801E6FF0);
        func_802447C0(ram.get(), &ctx);
        main_ran.wait();
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(argument, 0u);
        EXPECT_EQ(idle_priority, 0);
        EXPECT_EQ(qv::read_u32(ram.get(), 0x80310820 + guestos::os_thread::kId), 1u);
        EXPECT_EQ(qv::read_u32(ram.get(), 0x80310BD0 + guestos::os_thread::kId), 3u);
        EXPECT_EQ(qv::read_s32(ram.get(), 0x80310BD0 + guestos::os_thread::kPriority), 10);
    });
}

}  // namespace
