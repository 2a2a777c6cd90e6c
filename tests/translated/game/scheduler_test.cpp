// The scheduler thread fed scripted event messages. A small model of the
// console stands behind the bridges it calls: the VI shows the newest
// framebuffer at each retrace, the display processor holds a graphics task
// started while it is frozen and lets it run when the freeze is cleared, and
// the audio task queue is a guest message ring. Golden lists record what the
// scheduler does ("<- 666" marks each message it receives; "runs T" a task
// that the display processor let go).
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "core/guest/os_records.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::RoutineStopped;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace queue = qv::os_mesg_queue;

constexpr uint32_t kSc = Scheduler::kInstance;
constexpr uint32_t kAudioQueue = kSc + Scheduler::kAudioQueue;
constexpr uint32_t kRetrace = 666, kSpDone = 667, kDpDone = 668, kRunAudio = 670;

// Clients and tasks.
constexpr uint32_t kAudioClient = 0x803682F8;
constexpr uint32_t kAudioClientQueue = 0x80368238;
constexpr uint32_t kAudioDoneQueue = 0x80368270;
constexpr uint32_t kAudioTask = 0x80368400;
constexpr uint32_t kSaveClient = 0x80218EE0;
constexpr uint32_t kSaveQueue = 0x80219F30;
const uint32_t kFrame0 = GfxTask::at(3, 0);
const uint32_t kFrame1 = GfxTask::at(3, 1);
const uint32_t kPicture = GfxTask::at(1, 0);

std::string hex(const char* format, uint32_t a, uint32_t b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
std::string timer_line(uint32_t timer, uint64_t countdown, uint64_t interval, uint32_t queue, uint32_t message) {
    char text[128];
    std::snprintf(text, sizeof text, "osSetTimer(0x%X, %llu, %llu, 0x%X, %u)", timer,
                  static_cast<unsigned long long>(countdown), static_cast<unsigned long long>(interval), queue,
                  message);
    return text;
}
const std::string kAudioTimer = "osSetTimer(0x8036BF78, 280000, 0, 0x80368238, 5)";
std::string start(uint32_t task) { return hex("osSpTaskStartGo(0x%X)", task + GfxTask::kTask); }
std::string swap(uint32_t framebuffer) { return hex("osViSwapBuffer(0x%X)", framebuffer); }
std::string done(uint32_t queue, uint32_t message) { return hex("osSendMesg(0x%X, 0x%X, 0)", queue, message); }
std::string got(uint32_t message) { return hex(message < 0x80000000 ? "<- %u" : "<- 0x%X", message); }
const std::string kFreeze = "osDpSetStatus(8)";
const std::string kRelease = "osDpSetStatus(4)";

class SchedulerTest : public qv::test::GuestTest {
protected:
    SchedulerTest() {
        {
            CallRecorder creation;
            creation.on({{"osViSetMode", 1},
                         {"osViBlack", 1},
                         {"osSetEventMesg", 3},
                         {"osViSetEvent", 3},
                         {"osCreateThread", 6},
                         {"osStartThread", 1}});
            creation.on("osCreateMesgQueue", 3).real();
            qv::call_guest(rdram(), ctx(), func_80270D20, kSc, 0x80314D80u, 13u, 2u, 1u);
        }
        qv::call_guest(rdram(), ctx(), func_80270E50, kSc, SchedulerClient::kGraphics, SchedulerClient::kGraphicsQueue,
                       1u, SchedulerClient::kKindGraphics);
        qv::call_guest(rdram(), ctx(), func_80270E50, kSc, kAudioClient, kAudioClientQueue, 2u,
                       SchedulerClient::kKindAudio);
        gGameState.set(rdram(), state_lo(0x4));  // ordinary play

        calls_.on({{"osSpTaskYield"}, {"osViBlack", 1}});
        calls_.on("osViSwapBuffer", 1).effect([this](uint8_t*, GuestCpuContext* c) { next_ = c->u32(qv::reg::a0); });
        calls_.on("osSpTaskStartGo", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            if (frozen_) held_ = c->u32(qv::reg::a0) - GfxTask::kTask;
        });
        calls_.on("osDpSetStatus", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            const uint32_t bits = c->u32(qv::reg::a0);
            if (bits & 8) frozen_ = true;
            if (bits & 4) {
                frozen_ = false;
                if (held_ != 0) calls_.note(hex("runs 0x%X", held_));
                held_ = 0;
            }
        });
        calls_.on("osSpTaskYielded", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, yielded_ ? 1 : 0);
        });
        calls_.on("osSendMesg", 3).effect([this](uint8_t* r, GuestCpuContext* c) {
            if (c->u32(qv::reg::a0) == kAudioQueue) push(r, kAudioQueue, c->u32(qv::reg::a1));
        });
    }

    // Runs the scheduler thread until the script is used up.
    void run(std::deque<uint32_t> script) {
        qv::GuestFake receive("osRecvMesg", [&](uint8_t* r, GuestCpuContext* c) {
            const uint32_t q = c->u32(qv::reg::a0);
            if (q == kAudioQueue) {
                c->set_s32(qv::reg::v0, pop(r, q, c->u32(qv::reg::a1)) ? 0 : -1);
                return;
            }
            ASSERT_EQ(q, kSc);
            if (script.empty()) throw RoutineStopped{};
            const uint32_t message = script.front();
            script.pop_front();
            if (message == kRetrace) current_ = next_;  // the VI shows the newest framebuffer
            now_ += step_;
            calls_.note(got(message));
            qv::write_u32(r, c->u32(qv::reg::a1), message);
            c->set_u32(qv::reg::v0, 0);
        });
        // a0 timer, a2:a3 countdown, stack: interval, queue, message.
        qv::GuestFake timer("osSetTimer", [this](uint8_t* r, GuestCpuContext* c) {
            calls_.note(timer_line(c->u32(qv::reg::a0), c->pair_u64(qv::reg::a2),
                                   uint64_t{qv::guest_arg_u32(r, c, 4)} << 32 | qv::guest_arg_u32(r, c, 5),
                                   qv::guest_arg_u32(r, c, 6), qv::guest_arg_u32(r, c, 7)));
            c->set_u32(qv::reg::v0, 0);
        });
        qv::GuestFake current("osViGetCurrentFramebuffer",
                              [this](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, current_); });
        qv::GuestFake next("osViGetNextFramebuffer",
                           [this](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, next_); });
        qv::GuestFake dp_status("osDpGetStatus",
                                [this](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, frozen_ ? 2 : 0); });
        qv::GuestFake time("osGetTime", [this](uint8_t*, GuestCpuContext* c) { c->set_pair_u64(qv::reg::v0, now_); });
        ctx()->set_u32(qv::reg::a0, kSc);
        EXPECT_THROW(func_80270F7C(rdram(), ctx()), RoutineStopped);
    }

    // A frame task of kind 3 on frame f, as the frame submission fills it.
    uint32_t frame_task(uint32_t f, bool swap_buffer = true) {
        const uint32_t task = GfxTask::at(3, f);
        qv::write_u32(rdram(), task + GfxTask::kTask + qv::os_task::kType, qv::os_task::kTypeGraphics);
        qv::write_u32(rdram(), task + GfxTask::kFlags, 0x03 | (swap_buffer ? 0x40 : 0));
        qv::write_u32(rdram(), task + GfxTask::kFramebuffer, 0x80000400 + f * 0x25800);
        qv::write_u32(rdram(), task + GfxTask::kClient, SchedulerClient::kGraphics);
        qv::write_u32(rdram(), task + GfxTask::kDoneQueue, SchedulerClient::kGraphicsQueue);
        qv::write_u32(rdram(), task + GfxTask::kDoneMessage, 0x304D2);
        return task;
    }
    uint32_t picture_task() {
        qv::write_u32(rdram(), kPicture + GfxTask::kTask + qv::os_task::kType, qv::os_task::kTypeGraphics);
        qv::write_u32(rdram(), kPicture + GfxTask::kFlags, 0x03);
        qv::write_u32(rdram(), kPicture + GfxTask::kClient, SchedulerClient::kGraphics);
        qv::write_u32(rdram(), kPicture + GfxTask::kDoneQueue, SchedulerClient::kGraphicsQueue);
        qv::write_u32(rdram(), kPicture + GfxTask::kDoneMessage, 0x1061F);
        return kPicture;
    }
    // An audio task, sent to the audio task queue.
    void send_audio_task() {
        qv::write_u32(rdram(), kAudioTask + GfxTask::kTask + qv::os_task::kType, qv::os_task::kTypeAudio);
        qv::write_u32(rdram(), kAudioTask + GfxTask::kFlags, 0x01);
        qv::write_u32(rdram(), kAudioTask + GfxTask::kClient, kAudioClient);
        qv::write_u32(rdram(), kAudioTask + GfxTask::kDoneQueue, kAudioDoneQueue);
        qv::write_u32(rdram(), kAudioTask + GfxTask::kDoneMessage, kAudioTask - 8);
        push(rdram(), kAudioQueue, kAudioTask);
    }
    void set_retraces(uint32_t count) { qv::write_u32(rdram(), kSc + Scheduler::kRetraceCount, count); }

    // The message ring of a guest OSMesgQueue.
    static void push(uint8_t* r, uint32_t q, uint32_t message) {
        const uint32_t count = qv::read_u32(r, q + queue::kValidCount);
        const uint32_t slot = (qv::read_u32(r, q + queue::kFirst) + count) % qv::read_u32(r, q + queue::kMsgCount);
        qv::write_u32(r, qv::read_u32(r, q + queue::kMsg) + 4 * slot, message);
        qv::write_u32(r, q + queue::kValidCount, count + 1);
    }
    static bool pop(uint8_t* r, uint32_t q, uint32_t message_word) {
        const uint32_t count = qv::read_u32(r, q + queue::kValidCount);
        if (count == 0) return false;
        const uint32_t first = qv::read_u32(r, q + queue::kFirst);
        qv::write_u32(r, message_word, qv::read_u32(r, qv::read_u32(r, q + queue::kMsg) + 4 * first));
        qv::write_u32(r, q + queue::kFirst, (first + 1) % qv::read_u32(r, q + queue::kMsgCount));
        qv::write_u32(r, q + queue::kValidCount, count - 1);
        return true;
    }

    CallRecorder calls_;
    uint32_t current_ = 0x80000400;
    uint32_t next_ = 0x80000400;
    bool frozen_ = false;
    uint32_t held_ = 0;
    bool yielded_ = true;
    uint64_t now_ = 0x12345;  // the guest clock, advanced by step_ at every message
    uint64_t step_ = 0;
};

// Frames finishing one retrace apart: the second one's swap waits for the
// next retrace, so each frame is shown for two retraces.
TEST_F(SchedulerTest, FramesOneRetraceApartAreShownForTwoRetracesEach) {
    set_retraces(2);
    frame_task(0);
    frame_task(1);
    run({kFrame0, kSpDone, kDpDone, kRetrace, kFrame1, kSpDone, kDpDone, kRetrace, kRetrace});
    EXPECT_TRUE(
        same_calls(calls_.lines(), Lines{got(kFrame0), start(kFrame0), got(kSpDone), got(kDpDone), swap(0x80000400),
                                         kFreeze, done(SchedulerClient::kGraphicsQueue, 0x304D2),
                                         // retrace 3 shows frame 0 and releases the display processor
                                         got(kRetrace), kRelease, got(kFrame1), start(kFrame1), got(kSpDone),
                                         // frame 1 is done on retrace 3, one after the last swap: it waits
                                         got(kDpDone),
                                         // retrace 4 swaps it and only now tells its owner
                                         got(kRetrace), swap(0x80025C00), kFreeze,
                                         done(SchedulerClient::kGraphicsQueue, 0x304D2), got(kRetrace), kRelease}));
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036BF14), 5u);
    EXPECT_EQ(qv::read_u32(rdram(), kSc + Scheduler::kGraphicsHead), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), kSc + Scheduler::kGraphicsTail), kSc + Scheduler::kGraphicsHead);
    EXPECT_EQ(qv::read_u32(rdram(), kFrame1 + GfxTask::kFlags), 0x4Fu);
    EXPECT_EQ(Scheduler::retrace_count(rdram()), 5u);
    EXPECT_EQ(qv::read_u64(rdram(), 0x8036BF38), 0x12345u);  // the latest retrace's time
}

// In a front-end state every finished frame swaps at once.
TEST_F(SchedulerTest, AFrontEndStateSwapsEveryFrameAtOnce) {
    for (GameState state : {state_hi(0x1), state_hi(0x80000000), state_lo(0x10)}) {
        SCOPED_TRACE(testing::Message() << std::hex << state.hi << ":" << state.lo);
        gGameState.set(rdram(), state);
        set_retraces(3);
        qv::write_u32(rdram(), 0x8036BF14, 3);  // the last swap was one retrace ago
        frame_task(1);
        calls_.clear();
        run({kFrame1, kSpDone, kDpDone});
        EXPECT_TRUE(
            same_calls(calls_.lines(), Lines{got(kFrame1), start(kFrame1), got(kSpDone), got(kDpDone), swap(0x80025C00),
                                             kFreeze, done(SchedulerClient::kGraphicsQueue, 0x304D2)}));
        frozen_ = false;
    }
}

// A graphics task started while the display processor is frozen is held by
// it and runs once the retrace that shows the previous frame releases it.
TEST_F(SchedulerTest, ATaskSentWhileFrozenRunsAfterTheShowingRetrace) {
    set_retraces(7);
    frame_task(0);
    frame_task(1);
    run({kFrame0, kSpDone, kDpDone, kFrame1, kRetrace});
    EXPECT_TRUE(
        same_calls(calls_.lines(), Lines{got(kFrame0), start(kFrame0), got(kSpDone), got(kDpDone), swap(0x80000400),
                                         kFreeze, done(SchedulerClient::kGraphicsQueue, 0x304D2), got(kFrame1),
                                         start(kFrame1), got(kRetrace), kRelease, hex("runs 0x%X", kFrame1)}));
}

// The audio client's period is 2: a task queued on an odd count goes back to
// the queue and is taken at the next even count, which arms the timer.
TEST_F(SchedulerTest, AnAudioTaskWaitsForAnEvenRetraceAndArmsTheTimer) {
    set_retraces(0);
    send_audio_task();
    run({kRetrace, kRetrace, kRunAudio, kSpDone});
    EXPECT_TRUE(same_calls(
        calls_.lines(),
        Lines{got(kRetrace), hex("osSendMesg(0x%X, 0x%X, 0)", kAudioQueue, kAudioTask), got(kRetrace), kAudioTimer,
              got(kRunAudio), start(kAudioTask), got(kSpDone), done(kAudioDoneQueue, kAudioTask - 8)}));
    EXPECT_EQ(qv::read_u32(rdram(), kAudioQueue + queue::kValidCount), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), kSc + Scheduler::kAudioHead), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), kSc + Scheduler::kAudioTail), kSc + Scheduler::kAudioHead);
    EXPECT_EQ(qv::read_u32(rdram(), kAudioTask + GfxTask::kFlags), 0x05u);
}

// 670 while a graphics task runs yields it; the audio task runs, and after
// it the yielded graphics task starts again from the head of its list.
TEST_F(SchedulerTest, RunAudioYieldsTheGraphicsTaskWhichRestartsAfterIt) {
    set_retraces(1);
    frame_task(0);
    send_audio_task();
    run({kFrame0, kRetrace, kRunAudio, kSpDone, kSpDone, kSpDone, kDpDone});
    EXPECT_TRUE(
        same_calls(calls_.lines(),
                   Lines{got(kFrame0), start(kFrame0), got(kRetrace), kAudioTimer, got(kRunAudio), "osSpTaskYield()",
                         got(kSpDone), hex("osSpTaskYielded(0x%X)", kFrame0 + GfxTask::kTask), start(kAudioTask),
                         got(kSpDone), done(kAudioDoneQueue, kAudioTask - 8), start(kFrame0), got(kSpDone),
                         got(kDpDone), swap(0x80000400), kFreeze, done(SchedulerClient::kGraphicsQueue, 0x304D2)}));
}

// A yield request that finds the graphics task already finished: it
// completes, and the audio task runs.
TEST_F(SchedulerTest, AYieldThatCameTooLateCompletesTheGraphicsTask) {
    set_retraces(1);
    yielded_ = false;
    frame_task(0, false);
    send_audio_task();
    run({kFrame0, kRetrace, kRunAudio, kSpDone, kSpDone});
    EXPECT_TRUE(same_calls(
        calls_.lines(),
        Lines{got(kFrame0), start(kFrame0), got(kRetrace), kAudioTimer, got(kRunAudio), "osSpTaskYield()", got(kSpDone),
              hex("osSpTaskYielded(0x%X)", kFrame0 + GfxTask::kTask), done(SchedulerClient::kGraphicsQueue, 0x304D2),
              start(kAudioTask), got(kSpDone), done(kAudioDoneQueue, kAudioTask - 8)}));
    EXPECT_EQ(qv::read_u32(rdram(), kSc + Scheduler::kGraphicsHead), 0u);
}

// The time from the yield request to the signal processor's answer is
// measured; a yield that took longer than 550000 ticks is reported.
TEST_F(SchedulerTest, AYieldThatTookTooLongIsReported) {
    struct Case {
        uint64_t took;
        std::string diagnostic;
    };
    for (const Case& c : {Case{550000, ""},
                          Case{550001,
                               "{\"event\":\"scheduler_diagnostic\",\"case\":\"yield_time\","
                               "\"value\":\"0x00086471\"}\n"},
                          Case{0x123456789,
                               "{\"event\":\"scheduler_diagnostic\",\"case\":\"yield_time\","
                               "\"value\":\"0xFFFFFFFF\"}\n"}}) {
        SCOPED_TRACE(c.took);
        set_retraces(1);
        frame_task(0);
        send_audio_task();
        step_ = c.took;  // each message comes that much later than the one before
        calls_.clear();
        testing::internal::CaptureStderr();
        run({kFrame0, kRetrace, kRunAudio, kSpDone});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic);
        EXPECT_TRUE(same_calls(
            calls_.lines(),
            Lines{got(kFrame0), start(kFrame0), got(kRetrace), kAudioTimer, got(kRunAudio), "osSpTaskYield()",
                  got(kSpDone), hex("osSpTaskYielded(0x%X)", kFrame0 + GfxTask::kTask), start(kAudioTask)}));
        // The audio task is running, the yielded frame heads its list again.
        EXPECT_EQ(qv::read_u32(rdram(), kSc + Scheduler::kRunning), kAudioTask);
        qv::write_u32(rdram(), kSc + Scheduler::kRunning, 0);
        qv::write_u32(rdram(), kSc + Scheduler::kGraphicsHead, 0);
        qv::write_u32(rdram(), kSc + Scheduler::kGraphicsTail, kSc + Scheduler::kGraphicsHead);
    }
}

// 670 while the audio task itself runs: nothing changes but a diagnostic.
TEST_F(SchedulerTest, AYieldRequestDuringAnAudioTaskChangesNothing) {
    set_retraces(1);
    send_audio_task();
    testing::internal::CaptureStderr();
    run({kRetrace, kRunAudio, kRunAudio});
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        hex("{\"event\":\"scheduler_diagnostic\",\"case\":\"yield_audio_task\",\"value\":\"0x%08X\"}\n", kAudioTask));
    EXPECT_TRUE(same_calls(calls_.lines(),
                           Lines{got(kRetrace), kAudioTimer, got(kRunAudio), start(kAudioTask), got(kRunAudio)}));
    EXPECT_EQ(qv::read_u32(rdram(), kAudioTask + GfxTask::kState), GfxTask::kStateRunning);
}

// A task without swap completing while a frame's swap waits for the retrace
// gets its done message at once; only the frame's own message waits.
TEST_F(SchedulerTest, ATaskCompletingWhileASwapIsPendingIsToldAtOnce) {
    set_retraces(5);
    qv::write_u32(rdram(), 0x8036BF14, 5);  // frame 1 finishes one retrace after the last swap
    frame_task(1);
    picture_task();
    run({kFrame1, kSpDone, kDpDone, kPicture, kSpDone, kRetrace});
    EXPECT_TRUE(same_calls(
        calls_.lines(), Lines{got(kFrame1), start(kFrame1), got(kSpDone), got(kDpDone), got(kPicture), start(kPicture),
                              got(kSpDone), done(SchedulerClient::kGraphicsQueue, 0x1061F), got(kRetrace),
                              swap(0x80025C00), kFreeze, done(SchedulerClient::kGraphicsQueue, 0x304D2)}));
}

TEST_F(SchedulerTest, ClientsOfKindThreeHearEveryRetrace) {
    qv::call_guest(rdram(), ctx(), func_80270E50, kSc, kSaveClient, kSaveQueue, 1u, SchedulerClient::kKindRetraces);
    set_retraces(9);
    run({kRetrace, kRetrace});
    EXPECT_TRUE(same_calls(
        calls_.lines(), Lines{got(kRetrace), done(kSaveQueue, kRetrace), got(kRetrace), done(kSaveQueue, kRetrace)}));
    EXPECT_EQ(Scheduler::unpaused_retraces(rdram()), 2u);
    gPaused.set(rdram(), 1);
    calls_.clear();
    run({kRetrace});
    EXPECT_EQ(Scheduler::retrace_count(rdram()), 12u);
    EXPECT_EQ(Scheduler::unpaused_retraces(rdram()), 2u);
}

class SchedulerSetUpTest : public qv::test::GuestTest {};

TEST_F(SchedulerSetUpTest, CreationEmptiesTheListsRegistersTheEventsAndStartsTheThread) {
    qv::write_u32(rdram(), 0x8036BF10, 1);
    qv::write_u32(rdram(), 0x8036BF1C, 0x80374A98);
    CallRecorder calls;
    calls.on({{"osCreateMesgQueue", 3},
              {"guest_empty_function", 1},
              {"osViSetMode", 1},
              {"osViBlack", 1},
              {"osSetEventMesg", 3},
              {"osViSetEvent", 3},
              {"osCreateThread", 6},
              {"osStartThread", 1}});
    qv::call_guest(rdram(), ctx(), func_80270D20, kSc, 0x80314D80u, 13u, 16u, 1u);
    EXPECT_TRUE(same_calls(
        calls.lines(),
        Lines{"osCreateMesgQueue(0x80315440, 0x80315458, 0x10)", "osCreateMesgQueue(0x80315498, 0x803154B0, 0x10)",
              "guest_empty_function(0xFE)", "osViSetMode(0x80307370)", "osViBlack(1)",
              "osSetEventMesg(4, 0x80315440, 0x29B)", "osSetEventMesg(9, 0x80315440, 0x29C)",
              "osSetEventMesg(0xE, 0x80315440, 0x29D)", "osSetEventMesg(0xC, 0x80315440, 0x2A0)",
              "osViSetEvent(0x80315440, 0x29A, 1)",
              "osCreateThread(0x803154F0, 5, 0x80270F7C, 0x80315440, 0x80314D80, 0xD)", "osStartThread(0x803154F0)"}));
    EXPECT_EQ(guest_words(kSc + Scheduler::kAudioHead, 4),
              (std::vector<uint32_t>{0, 0, kSc + Scheduler::kAudioHead, kSc + Scheduler::kGraphicsHead}));
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036BF10), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8036BF1C), 0u);
    qv::call_guest(rdram(), ctx(), func_80270F74, kSc);
    EXPECT_EQ(qv::result_u32(ctx()), 0x80315498u);
}

// Clients join at the head and leave from wherever they are.
TEST_F(SchedulerSetUpTest, ClientsAreAddedAtTheHeadAndRemovedFromAnywhere) {
    const uint32_t a = 0x80100000, b = 0x80100010, c = 0x80100020;
    auto add = [&](uint32_t client) {
        qv::call_guest(rdram(), ctx(), func_80270E50, kSc, client, client + 0x100, 1u, 3u);
    };
    auto remove = [&](uint32_t client) { qv::call_guest(rdram(), ctx(), func_80270ECC, kSc, client); };
    auto order = [&] {
        std::vector<uint32_t> clients;
        for (uint32_t x = qv::read_u32(rdram(), kSc + Scheduler::kClients); x != 0; x = qv::read_u32(rdram(), x)) {
            clients.push_back(x);
        }
        return clients;
    };
    add(a);
    add(b);
    add(c);
    EXPECT_EQ(order(), (std::vector<uint32_t>{c, b, a}));
    EXPECT_EQ(guest_words(b, 4), (std::vector<uint32_t>{a, b + 0x100, 1, 3}));
    remove(b);
    EXPECT_EQ(order(), (std::vector<uint32_t>{c, a}));
    remove(0x80100030);  // not listed: nothing changes
    EXPECT_EQ(order(), (std::vector<uint32_t>{c, a}));
    remove(c);
    EXPECT_EQ(order(), (std::vector<uint32_t>{a}));
    remove(a);
    EXPECT_TRUE(order().empty());
}

}  // namespace
