// The audio-interface buffer bridge and the diagnostic lines of the message
// receive bridge.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "generated/guest_functions.h"
#include "host/audio/audio_output.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"
#include "tests/support/exact_line.h"
#include "tests/support/runtime_scenario.h"

namespace qv::device_bridges_test {
namespace {

using guestos::test::in_own_process;

int32_t set_next_buffer(uint8_t* rdram, uint32_t buffer, uint32_t length) {
    GuestCpuContext ctx{};
    ctx.set_u32(reg::a0, buffer);
    ctx.set_u32(reg::a1, length);
    osAiSetNextBuffer(rdram, &ctx);
    return ctx.s32(reg::v0);
}

// Two buffers still pending (the output has no device and no rate yet, so
// nothing drains): the third call answers -1 before looking at its arguments.
TEST(AiBridges, ABufferBeyondTwoPendingIsRefusedBeforeAnyCheck) {
    in_own_process([] {
        guestos::runtime().audio = audio_callbacks();
        GuestRam ram = allocate_guest_ram();
        testing::internal::CaptureStderr();
        EXPECT_EQ(set_next_buffer(ram.get(), 0x807F0000, 0x10000), 0);  // the largest, ending at the last byte
        EXPECT_EQ(set_next_buffer(ram.get(), 0x80100000, 0x100), 0);
        EXPECT_EQ(audio_output().pending.size(), 2u);
        EXPECT_EQ(set_next_buffer(ram.get(), 0x80100000, 0x10001), -1);
        EXPECT_EQ(set_next_buffer(ram.get(), 0x807FFFF0, 0x20), -1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(audio_output().buffers, 2u);
        EXPECT_EQ(audio_output().rejected_buffers, 2u);
    });
}

TEST(AiBridges, ABufferTooLongOrPastTheConsoleMemoryIsFatal) {
    struct Case {
        uint32_t buffer, length;
    };
    for (Case c :
         {Case{0x80100000, 0x10001}, Case{0x807FFFF0, 0x20}, Case{0xA07FFF00, 0x101}, Case{0x80000000, 0xFFFFFFFF}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.buffer << " " << c.length);
        EXPECT_EXIT(
            {
                GuestRam ram = allocate_guest_ram();
                set_next_buffer(ram.get(), c.buffer, c.length);
            },
            testing::ExitedWithCode(71), test::fatal_line("audio_dma_bounds", c.length));
    }
}

constexpr uint32_t kScheduler = 0x80315440;
constexpr uint32_t kAudioClient = 0x80368238;
constexpr uint32_t kAudioDone = 0x80368270;
constexpr uint32_t kOtherQueue = 0x80200000;
constexpr uint32_t kSlots = 0x80201000;  // 16 slots for each queue, 0x40 apart
constexpr uint32_t kMessage = 0x80202000;

// The four queues with room for 16 messages each.
void create_queues(uint8_t* rdram) {
    uint32_t slots = kSlots;
    for (uint32_t queue : {kScheduler, kAudioClient, kAudioDone, kOtherQueue}) {
        GuestCpuContext ctx{};
        ctx.set_u32(reg::a0, queue);
        ctx.set_u32(reg::a1, slots);
        ctx.set_u32(reg::a2, 16);
        osCreateMesgQueue(rdram, &ctx);
        slots += 0x40;
    }
}

// One osRecvMesg that does not block; a message is sent first when `message`
// is not 0. Returns v0.
int32_t receive(uint8_t* rdram, uint32_t queue, uint32_t message_pointer, uint32_t message = 0) {
    GuestCpuContext ctx{};
    if (message != 0) {
        ctx.set_u32(reg::a0, queue);
        ctx.set_u32(reg::a1, message);
        ctx.set_u32(reg::a2, 0);
        osSendMesg(rdram, &ctx);
    }
    ctx.set_u32(reg::a0, queue);
    ctx.set_u32(reg::a1, message_pointer);
    ctx.set_u32(reg::a2, 0);
    osRecvMesg(rdram, &ctx);
    return ctx.s32(reg::v0);
}

std::string scheduler_line(uint32_t word) { return format_text("scheduler message=%08X\n", word); }

// Only the scheduler queue's receives with a message pointer print their
// word, received or not, and only the first 40 of them.
TEST(RecvMesgTraces, TheSchedulerMessageLinesStopAfterForty) {
    in_own_process([] {
        unsetenv("QV_TRACE_AUDIO");
        unsetenv("QV_TRACE_AUDIO_STATE");
        guestos::mark_game_thread();
        GuestRam ram = allocate_guest_ram();
        uint8_t* rdram = ram.get();
        create_queues(rdram);
        std::string expected;
        testing::internal::CaptureStderr();
        for (uint32_t i = 0; i < 30; ++i) {
            EXPECT_EQ(receive(rdram, kScheduler, kMessage, 0x100 + i), 0);
            expected += scheduler_line(0x100 + i);
            receive(rdram, kScheduler, 0, 0x200 + i);          // no message pointer: no line, not counted
            receive(rdram, kOtherQueue, kMessage, 0x300 + i);  // another queue: the same
            receive(rdram, kAudioClient, kMessage, 0x400 + i);
        }
        // A receive that finds the queue empty prints the word already there.
        EXPECT_EQ(receive(rdram, kScheduler, kMessage), -1);
        expected += scheduler_line(0x41D);
        for (uint32_t i = 0; i < 20; ++i) {
            receive(rdram, kScheduler, kMessage, 0x500 + i);
            if (i < 9) expected += scheduler_line(0x500 + i);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    });
}

constexpr uint32_t kRunningTask = 0x803156B4;
constexpr uint32_t kAudioListHead = 0x803156A4;

// With QV_TRACE_AUDIO set, every receive that took a message on the scheduler
// queue or one of the audio client's two queues prints the scheduler's running
// task and its audio list head; the switch is read on every call.
TEST(RecvMesgTraces, TheAudioTraceLines) {
    in_own_process([] {
        unsetenv("QV_TRACE_AUDIO_STATE");
        setenv("QV_TRACE_AUDIO", "1", 1);
        guestos::mark_game_thread();
        GuestRam ram = allocate_guest_ram();
        uint8_t* rdram = ram.get();
        create_queues(rdram);
        constexpr uint32_t kTask = 0x80350000;
        write_u32(rdram, kTask + 0x04, 1);     // state
        write_u32(rdram, kTask + 0x08, 0x21);  // flags
        write_u32(rdram, kTask + 0x10, 2);     // type
        write_u32(rdram, kAudioListHead, 0x80340008);

        struct Case {
            uint32_t queue, running, message_pointer, message;
            const char* line;
        };
        const Case cases[] = {
            {kScheduler, 0, kMessage, 666,
             "audio_trace q=80315440 msg=0000029A cur=00000000 type=0 state=0 flags=0 head=80340008\n"},
            {kAudioClient, kTask, kMessage, 0x1234,
             "audio_trace q=80368238 msg=00001234 cur=80350000 type=2 state=1 flags=21 head=80340008\n"},
            {kAudioDone, kTask, kMessage, 0x80340000,
             "audio_trace q=80368270 msg=80340000 cur=80350000 type=2 state=1 flags=21 head=80340008\n"},
            {kOtherQueue, kTask, kMessage, 5, ""},
            {kAudioClient, kTask, 0, 5, ""},       // no message pointer
            {kAudioDone, kTask, kMessage, 0, ""},  // nothing received
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            write_u32(rdram, kRunningTask, c.running);
            testing::internal::CaptureStderr();
            receive(rdram, c.queue, c.message_pointer, c.message);
            std::string line = testing::internal::GetCapturedStderr();
            if (c.queue == kScheduler) {
                // The scheduler's first receives with a message pointer print their word too.
                EXPECT_EQ(line.substr(0, line.find('\n') + 1), scheduler_line(c.message));
                line.erase(0, line.find('\n') + 1);
            }
            EXPECT_EQ(line, c.line);
        }
        unsetenv("QV_TRACE_AUDIO");
        testing::internal::CaptureStderr();
        receive(rdram, kAudioClient, kMessage, 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    });
}

// With QV_TRACE_AUDIO_STATE set when the first receive looks, the scheduler
// queue's receives that took a message print the audio client's state at most
// once per 120 retraces, the first at retrace 120.
TEST(RecvMesgTraces, TheAudioStateLineAtMostOncePer120Retraces) {
    in_own_process([] {
        unsetenv("QV_TRACE_AUDIO");
        setenv("QV_TRACE_AUDIO_STATE", "", 1);  // present, whatever its value
        guestos::mark_game_thread();
        GuestRam ram = allocate_guest_ram();
        uint8_t* rdram = ram.get();
        create_queues(rdram);
        // Nothing is sent to the audio queues here: their counts and waiters are only read.
        write_u32(rdram, kAudioClient + 0x08, 3);
        write_u32(rdram, kAudioClient, 0x80368088);
        write_u32(rdram, kAudioDone + 0x08, 1);
        write_u32(rdram, kAudioDone, 0x80368188);
        write_u16(rdram, 0x80368098, 2);  // the audio thread's state
        write_u32(rdram, kRunningTask, 0x80350000);
        write_u32(rdram, kAudioListHead, 0x80340008);
        audio_task_count = 77;
        struct Case {
            uint64_t vi;
            uint32_t queue;
            uint32_t message;  // 0: the receive finds nothing
            bool line;
        };
        const Case cases[] = {
            {0, kScheduler, 1, false},   {119, kScheduler, 1, false},  {120, kScheduler, 1, true},
            {200, kScheduler, 1, false}, {239, kScheduler, 1, false},  {240, kScheduler, 1, true},
            {400, kScheduler, 0, false}, {400, kOtherQueue, 1, false}, {400, kScheduler, 1, true},
            {401, kScheduler, 1, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.vi << " " << std::hex << c.queue);
            if (c.vi == 400 && c.queue == kScheduler && c.message != 0) {
                unsetenv("QV_TRACE_AUDIO_STATE");  // looked up once per process: the lines go on
            }
            vi_count = c.vi;
            testing::internal::CaptureStderr();
            receive(rdram, c.queue, 0, c.message);
            const std::string expected = format_text(
                "{\"event\":\"audio_guest_state\",\"vi\":%llu,\"audio\":77,\"frame_messages\":3,"
                "\"frame_waiter\":2151055496,\"reply_messages\":1,\"reply_waiter\":2151055752,"
                "\"audio_thread_state\":2,\"current_rsp_task\":2150957056,\"audio_list_head\":2150891528}\n",
                static_cast<unsigned long long>(c.vi));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line ? expected : "");
        }
    });
}

}  // namespace
}  // namespace qv::device_bridges_test
