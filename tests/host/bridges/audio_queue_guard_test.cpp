#include "host/bridges/audio_queue_guard.h"

#include <gtest/gtest.h>

#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "runtime/thread_locals.h"
#include "tests/support/runtime_scenario.h"

namespace qv {
namespace {

constexpr uint32_t kScheduler = 0x80315440;
constexpr uint32_t kMessages = 0x80330000;
constexpr uint32_t kHead = 0x80340008;
constexpr uint32_t kClient = 0x80341000;
constexpr uint32_t kThread = 0x80342000;

// The scheduler with a retrace message queued and its audio task waiting unsent.
void seed_stalled_audio(uint8_t* rdram) {
    write_u32(rdram, kThread + 0x14, 5);
    write_u32(rdram, 0x803156A4, kHead);
    write_u32(rdram, 0x803156B4, 0);
    write_u32(rdram, kHead + 0x10, 2);
    write_u32(rdram, kHead + 0x04, 2);
    write_u32(rdram, kHead + 0x08, 1);
    write_u32(rdram, kHead + 0x50, kClient);
    write_u32(rdram, kClient + 4, 0x80368238);
    write_u32(rdram, kHead + 0x54, 0x80368270);
    write_u32(rdram, kHead + 0x58, kHead - 8);
    write_u32(rdram, 0x80368270, 0x80368088);
    write_u32(rdram, 0x8036809C, 4);
    write_u32(rdram, 0x80368090, 0x80368270);
    write_u32(rdram, kScheduler + 0x10, 8);
    write_u32(rdram, kScheduler + 0x14, kMessages);
    write_u32(rdram, kScheduler + 0x08, 1);
    write_u32(rdram, kMessages, 666);
}

TEST(AudioQueueGuard, SendsRunAudioOnlyWhenTheAudioTaskIsStalled) {
    guestos::test::in_own_process([] {
        GuestRam ram = allocate_guest_ram();
        uint8_t* rdram = ram.get();
        guestos::mark_game_thread();
        guestos::set_this_thread(kThread);
        seed_stalled_audio(rdram);
        EXPECT_FALSE(kick_audio_queue(rdram, kScheduler, 667));
        EXPECT_TRUE(kick_audio_queue(rdram, kScheduler, 666));
        EXPECT_EQ(read_u32(rdram, kScheduler + 0x08), 2u);
        EXPECT_EQ(read_u32(rdram, kMessages + 4), 670u);
        // A run-audio message already queued: nothing more.
        EXPECT_FALSE(kick_audio_queue(rdram, kScheduler, 666));
        write_u32(rdram, kScheduler + 0x08, 1);
        write_u32(rdram, 0x803156B4, 0x80350000);  // a running task that is not a running graphics task
        EXPECT_FALSE(kick_audio_queue(rdram, kScheduler, 666));
    });
}

}  // namespace
}  // namespace qv
