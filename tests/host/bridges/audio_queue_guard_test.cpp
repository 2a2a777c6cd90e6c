#include "host/bridges/audio_queue_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "core/events/event_counters.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "generated/guest_functions.h"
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

// The scheduler's receive of the retrace message that finds the audio task
// stalled sends run-audio and says so before the message's own line.
TEST(AudioQueueGuard, TheSchedulersReceiveReportsTheDispatchRequest) {
    guestos::test::in_own_process([] {
        unsetenv("QV_TRACE_AUDIO");
        unsetenv("QV_TRACE_AUDIO_STATE");
        GuestRam ram = allocate_guest_ram();
        uint8_t* rdram = ram.get();
        guestos::mark_game_thread();
        guestos::set_this_thread(kThread);
        seed_stalled_audio(rdram);
        vi_count = 5;
        audio_task_count = 9;
        auto receive = [&] {
            GuestCpuContext ctx{};
            ctx.set_u32(reg::a0, kScheduler);
            ctx.set_u32(reg::a1, 0x80200000);
            ctx.set_u32(reg::a2, 0);
            testing::internal::CaptureStderr();
            osRecvMesg(rdram, &ctx);
            EXPECT_EQ(ctx.s32(reg::v0), 0);
            return testing::internal::GetCapturedStderr();
        };
        EXPECT_EQ(receive(),
                  "{\"event\":\"audio_dispatch_request\",\"vi\":5,\"audio\":9}\nscheduler message=0000029A\n");
        EXPECT_EQ(receive(), "scheduler message=0000029E\n");  // the run-audio message itself
        EXPECT_EQ(read_u32(rdram, kScheduler + 0x08), 0u);
    });
}

// Every condition of the guard refused on its own, from the stalled state in
// which it sends: nothing is sent and nothing is read outside console memory
// (a read there would end the process). The rows that hold show the edges
// that pass.
TEST(AudioQueueGuard, EachConditionRefusesOnItsOwn) {
    using Ram = uint8_t*;
    struct Case {
        const char* name;
        std::function<void(Ram)> change;
        bool sends = false;
        uint32_t queue = kScheduler;
        uint32_t message = 666;
        uint32_t thread = kThread;
        bool game_thread = true;
    };
    auto word = [](uint32_t address, uint32_t value) { return [=](Ram ram) { write_u32(ram, address, value); }; };
    const Case cases[] = {
        {"the stalled state", [](Ram) {}, true},
        {"another queue", [](Ram) {}, false, 0x80368238},
        {"a task-done message", [](Ram) {}, false, kScheduler, 667},
        {"run-audio itself", [](Ram) {}, false, kScheduler, 670},
        {"a host thread that runs no guest code", [](Ram) {}, false, kScheduler, 666, kThread, false},
        {"a calling thread not word-aligned", [](Ram) {}, false, kScheduler, 666, kThread + 2},
        {"a calling thread below console memory", [](Ram) {}, false, kScheduler, 666, 0x7FFFFFF0},
        {"a calling thread whose record runs past it", [](Ram) {}, false, kScheduler, 666, 0x807FFFD4},
        {"a calling thread whose record ends at its end", [](Ram ram) { write_u32(ram, 0x807FFFD0 + 0x14, 5); }, true,
         kScheduler, 666, 0x807FFFD0},
        {"a calling thread other than the scheduler's", word(kThread + 0x14, 4)},
        {"an audio list head of 0", word(0x803156A4, 0)},
        {"an audio list head not word-aligned", word(0x803156A4, kHead + 2)},
        {"an audio list head whose record runs past console memory", word(0x803156A4, 0x807FFFA4)},
        {"a running task not word-aligned", word(0x803156B4, 0x80350002)},
        {"a running task whose record runs past console memory", word(0x803156B4, 0x807FFFA4)},
        {"a running audio task",
         [](Ram ram) {
             write_u32(ram, 0x803156B4, 0x80350000);
             write_u32(ram, 0x80350000 + 0x10, 2);
             write_u32(ram, 0x80350000 + 0x04, 1);
         }},
        {"a graphics task that is not running",
         [](Ram ram) {
             write_u32(ram, 0x803156B4, 0x80350000);
             write_u32(ram, 0x80350000 + 0x10, 1);
             write_u32(ram, 0x80350000 + 0x04, 2);
         }},
        {"a running graphics task",
         [](Ram ram) {
             write_u32(ram, 0x803156B4, 0x80350000);
             write_u32(ram, 0x80350000 + 0x10, 1);
             write_u32(ram, 0x80350000 + 0x04, 1);
         },
         true},
        {"a head that is a graphics task", word(kHead + 0x10, 1)},
        {"a head that is not waiting", word(kHead + 0x04, 1)},
        {"a head with other flags", word(kHead + 0x08, 3)},
        {"a head without a client", word(kHead + 0x50, 0)},
        {"a client not word-aligned", word(kHead + 0x50, kClient + 1)},
        {"a client whose record runs past console memory", word(kHead + 0x50, 0x807FFFF4)},
        {"a client of another queue", word(kClient + 4, 0x80368270)},
        {"a head with another done queue", word(kHead + 0x54, 0x80368238)},
        {"a head with another done message", word(kHead + 0x58, kHead)},
        {"a done queue that holds a message", word(0x80368278, 1)},
        {"a done queue that nobody waits on", word(0x80368270, 0)},
        {"a done queue another thread waits on", word(0x80368270, kThread)},
        {"an audio thread with another id", word(0x8036809C, 3)},
        {"an audio thread waiting elsewhere", word(0x80368090, 0x80368238)},
        {"a scheduler queue of no slots", word(kScheduler + 0x10, 0)},
        {"a scheduler queue of 17 slots", word(kScheduler + 0x10, 17)},
        {"a scheduler queue of 16 slots", word(kScheduler + 0x10, 16), true},
        {"a full scheduler queue", word(kScheduler + 0x08, 8)},
        {"a negative valid count", word(kScheduler + 0x08, 0xFFFFFFFF)},
        {"a first slot past the last", word(kScheduler + 0x0C, 8)},
        {"a negative first slot", word(kScheduler + 0x0C, 0xFFFFFFFF)},
        {"slots not word-aligned", word(kScheduler + 0x14, kMessages + 2)},
        {"slots below console memory", word(kScheduler + 0x14, 0x7FFFFFF0)},
        {"slots that run past console memory", word(kScheduler + 0x14, 0x807FFFE4)},
        {"a run-audio message queued after the wrap",
         [](Ram ram) {
             write_u32(ram, kScheduler + 0x0C, 6);
             write_u32(ram, kScheduler + 0x08, 3);
             write_u32(ram, kMessages + 4 * 6, 666);
             write_u32(ram, kMessages + 4 * 7, 666);
             write_u32(ram, kMessages + 4 * 0, 670);
         }},
        {"a task-done message queued",
         [](Ram ram) {
             write_u32(ram, kScheduler + 0x08, 2);
             write_u32(ram, kMessages + 4, 667);
         }},
        {"other messages queued across the wrap",
         [](Ram ram) {
             write_u32(ram, kScheduler + 0x0C, 6);
             write_u32(ram, kScheduler + 0x08, 3);
             write_u32(ram, kMessages + 4 * 6, 666);
             write_u32(ram, kMessages + 4 * 7, 1);
             write_u32(ram, kMessages + 4 * 0, 2);
             write_u32(ram, kMessages + 4 * 3, 670);  // outside the queued messages
         },
         true},
    };
    guestos::test::in_own_process([&] {
        guestos::mark_game_thread();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            GuestRam ram = allocate_guest_ram();
            uint8_t* rdram = ram.get();
            seed_stalled_audio(rdram);
            c.change(rdram);
            const uint32_t valid = read_u32(rdram, kScheduler + 0x08);
            const uint32_t first = read_u32(rdram, kScheduler + 0x0C);
            const uint32_t count = read_u32(rdram, kScheduler + 0x10);
            const uint32_t next_slot = kMessages + 4 * (count != 0 ? (first + valid) % count : 0);
            const uint32_t slot_before = read_u32(rdram, next_slot);
            bool sent = false;
            auto kick = [&] {
                guestos::set_this_thread(c.thread);
                sent = kick_audio_queue(rdram, c.queue, c.message);
            };
            if (c.game_thread) {
                kick();
            } else {
                std::thread(kick).join();
            }
            EXPECT_EQ(sent, c.sends);
            EXPECT_EQ(read_u32(rdram, kScheduler + 0x08), valid + (c.sends ? 1 : 0));
            EXPECT_EQ(read_u32(rdram, next_slot), c.sends ? 670u : slot_before);
        }
    });
}

}  // namespace
}  // namespace qv
