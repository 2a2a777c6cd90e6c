#include <gtest/gtest.h>

#include <thread>

#include "host/system/game_thread.h"
#include "runtime/thread_locals.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class GameThreadTest : public test::GuestTest {};

TEST_F(GameThreadTest, TheGameThreadRunsTheBootEntryOnAFreshContext) {
    GuestCpuContext seen{};
    bool marked = false;
    GuestFake boot("func_802447C0", [&](uint8_t* r, GuestCpuContext* c) {
        EXPECT_EQ(r, rdram());
        seen = *c;
        marked = guestos::is_game_thread();
    });
    int result = -1;
    std::thread thread([&] { result = game_thread_proc(new uint8_t*(rdram())); });
    thread.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(marked);
    EXPECT_EQ(seen.gpr[reg::sp], 0xFFFFFFFF801E6FF0ull);
    EXPECT_EQ(seen.status, 0x2000FF01u);
    EXPECT_EQ(seen.gpr[reg::a0], 0u);
}

TEST_F(GameThreadTest, OtherGuestThreadsStartThroughTheLookup) {
    GuestCpuContext seen{};
    GuestFake entry("guest_empty_function", [&](uint8_t*, GuestCpuContext* c) { seen = *c; });
    testing::internal::CaptureStderr();
    guest_thread_entry(rdram(), 0x802D4EA0, 0x80312D80, 0x55);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "{\"event\":\"guest_thread\",\"entry\":\"0x802D4EA0\"}\n");
    EXPECT_EQ(seen.u32(reg::sp), 0x80312D80u);
    EXPECT_EQ(seen.u32(reg::a0), 0x55u);
    EXPECT_EQ(seen.status, 0x2000FF01u);
}

TEST_F(GameThreadTest, AnUnknownThreadEntryIsUnresolved) {
    EXPECT_EXIT(guest_thread_entry(rdram(), 0x80244934, 0x80312D80, 0), testing::ExitedWithCode(71),
                test::fatal_line("unresolved_indirect", 0x80244934));
}

}  // namespace
}  // namespace qv
