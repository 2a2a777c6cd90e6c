#include <gtest/gtest.h>

#include <chrono>

#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "generated/guest_functions.h"
#include "host/bridges/sp_task_bridges.h"
#include "host/rsp/sp_task_status.h"
#include "host/system/runtime_event_mask.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"
#include "tests/support/exact_line.h"
#include "tests/support/runtime_scenario.h"

namespace guestos {
namespace {

using namespace std::chrono_literals;
using test::in_own_process;

constexpr uint32_t kTask = 0x80100010;
constexpr uint32_t kDisplayList = 0x80180000;
constexpr uint32_t kSpQueue = 0x80200000;

uint32_t sp_status(uint8_t* rdram) {
    GuestCpuContext ctx{};
    __osSpGetStatus(rdram, &ctx);
    return ctx.u32(qv::reg::v0);
}

void start(uint8_t* rdram, uint32_t task) {
    GuestCpuContext ctx{};
    ctx.set_u32(qv::reg::a0, task);
    osSpTaskStartGo(rdram, &ctx);
}

void yield(uint8_t* rdram) {
    GuestCpuContext ctx{};
    osSpTaskYield(rdram, &ctx);
}

int sp_events() {
    int count = 0;
    for (const QueuedMessage& message : test::take_external_messages()) count += message.queue == kSpQueue;
    return count;
}

TEST(SpTaskBridges, YieldAndResumeStatesOfTheSpStatusWord) {
    in_own_process([] {
        qv::set_runtime_event_mask();
        qv::GuestRam ram = qv::allocate_guest_ram();
        uint8_t* rdram = ram.get();
        set_event_message(kConsoleEventSp, kSpQueue, 1);
        qv::write_u32(rdram, kTask, 1);
        qv::write_u32(rdram, kTask + 4, 1);  // yield flag, cleared by each start
        qv::write_u32(rdram, kTask + 0x30, kDisplayList);
        qv::write_u32(rdram, kTask - 8, 0x40);  // the game record's DP-signal flag

        start(rdram, kTask);
        EXPECT_EQ(sp_status(rdram), 0u);
        EXPECT_EQ(qv::read_u32(rdram, kTask + 4), 0u);
        EXPECT_EQ(qv::lookup_gfx_task(kDisplayList), kTask);

        // Yield while the renderer runs: 0x181 and an SP event; the renderer then
        // finishes, which signals nothing until the resumption.
        yield(rdram);
        EXPECT_EQ(sp_status(rdram), 0x181u);
        EXPECT_EQ(sp_events(), 1);
        EXPECT_TRUE(qv::find_rsp_task_metadata(kDisplayList));
        EXPECT_FALSE(qv::finish_gfx_task(kTask));
        EXPECT_EQ(sp_status(rdram), 0x181u);
        yield(rdram);  // not active: nothing
        EXPECT_EQ(sp_events(), 0);

        // The resumption reports the completion at once.
        qv::write_u32(rdram, kTask + 4, 1);
        start(rdram, kTask);
        EXPECT_EQ(sp_status(rdram), 0x201u);
        EXPECT_EQ(sp_events(), 1);
        EXPECT_EQ(qv::read_u32(rdram, kTask + 4), 0u);

        // A task that runs to its end unyielded: the Gfx Thread signals it.
        start(rdram, kTask);
        EXPECT_EQ(sp_status(rdram), 0u);
        EXPECT_TRUE(qv::finish_gfx_task(kTask));
        EXPECT_EQ(sp_status(rdram), 0x201u);

        // Yield then resume before the renderer finished: running again, no event.
        start(rdram, kTask);
        yield(rdram);
        sp_events();
        start(rdram, kTask);
        EXPECT_EQ(sp_status(rdram), 0u);
        EXPECT_EQ(sp_events(), 0);
        EXPECT_TRUE(qv::finish_gfx_task(kTask));

        qv::complete_sp_task();
        EXPECT_EQ(sp_status(rdram), 0x201u);
    });
}

TEST(SpTaskBridges, AGraphicsTaskWaitsWhileTheDpIsFrozen) {
    in_own_process([] {
        qv::GuestRam ram = qv::allocate_guest_ram();
        uint8_t* rdram = ram.get();
        qv::write_u32(rdram, kTask, 1);
        qv::write_u32(rdram, kTask + 0x30, kDisplayList);
        qv::set_dp_status(rdram, 0x8);
        EXPECT_EQ(qv::dp_status(), 2u);
        start(rdram, kTask);
        GfxAction action;
        EXPECT_FALSE(runtime().actions.try_dequeue(action));
        qv::set_dp_status(rdram, 0x4);
        EXPECT_EQ(qv::dp_status(), 0u);
        ASSERT_TRUE(runtime().actions.try_dequeue(action));
        EXPECT_EQ(std::get<SpTaskAction>(action).task.data_pointer(), kDisplayList);
    });
}

TEST(SpTaskBridges, ASecondHeldTaskOrAnUnknownDisplayListIsFatal) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    uint8_t* rdram = ram.get();
    auto overflow = [&] {
        qv::write_u32(rdram, kTask, 1);
        qv::set_dp_status(rdram, 0x8);
        start(rdram, kTask);
        qv::finish_gfx_task(kTask);
        start(rdram, kTask);
    };
    EXPECT_EXIT(overflow(), testing::ExitedWithCode(71), qv::test::fatal_line("pending_gfx_overflow", 0));
    EXPECT_EXIT(qv::lookup_gfx_task(0x80123450), testing::ExitedWithCode(71),
                qv::test::fatal_line("missing_task_metadata", 0x80123450));
}

}  // namespace
}  // namespace guestos
