// The game's scheduler: one guest thread owns the signal and display
// processors. It receives the retrace, SP-done and DP-done messages, keeps a
// list of audio tasks and one of graphics tasks, runs one task at a time on
// the signal processor, lets an audio task interrupt a graphics task by
// yielding it, swaps the framebuffer when a frame's display part is done (at
// most once per two retraces in ordinary play), keeps the display processor
// frozen until the new framebuffer is on screen and tells each task's owner
// when its task is done.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"
#include "core/hooks/runtime_waits.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/scheduler_diagnostic.h"

namespace {

// Scheduler globals.
constexpr qv::GuestVar<uint32_t> gWord_8036BF14{0x8036BF14};    // the retrace count at the last swap, plus 1
constexpr qv::GuestVar<uint32_t> gPendingSwap{0x8036BF1C};      // the frame task whose swap waits for a retrace
constexpr uint32_t gSchedulerTimer = 0x8036BF78;                // OSTimer

// Messages of the main queue; any other value is a graphics task's address.
constexpr uint32_t kRetrace = 666;
constexpr uint32_t kSpDone = 667;
constexpr uint32_t kDpDone = 668;
constexpr uint32_t kPreReset = 669;
constexpr uint32_t kRunAudio = 670;
constexpr uint32_t kFault = 672;
constexpr uint32_t kAudioTimerMessage = 5;  // to the audio client: its task is due

// Console events and the system routines' values.
constexpr uint32_t kEventSp = 4;
constexpr uint32_t kEventDp = 9;
constexpr uint32_t kEventFault = 12;
constexpr uint32_t kEventPreReset = 14;
constexpr uint32_t kViManagerPriority = 254;
constexpr uint32_t kViModeTable = 0x80306E70;
constexpr uint32_t kViModeSize = 80;
constexpr uint32_t kDpFreeze = 0x8;
constexpr uint32_t kDpUnfreeze = 0x4;
constexpr uint32_t kDpFrozen = 0x2;
constexpr uint32_t kMaskInterrupts = 1;
constexpr uint64_t kAudioDelay = 280000;  // about 6 ms of the guest clock
constexpr uint64_t kYieldLimit = 550000;  // about 11.7 ms: a yield that took longer is reported
using qv::os_mesg::kNoBlock;
using qv::os_mesg::kBlock;
constexpr uint32_t kSchedulerThreadId = 5;

// Game states whose finished frames swap at once: every front-end screen.
constexpr uint32_t kSwapAtOnceHi = 0xC9FD0FE7;
constexpr uint32_t kSwapAtOnceLo = 0x9BFF80B0;
constexpr uint32_t kUnblackFrame = 3;  // the mode frame at which the screen is shown again

// The thread's frame: outgoing arguments (up to eight), then the received message.
constexpr uint32_t kSchedulerFrameSize = 0x30;
constexpr uint32_t kMessage = 0x28;

class SchedulerThread {
public:
    SchedulerThread(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), sc_(ctx->u32(qv::reg::a0)), frame_(rdram, ctx, kSchedulerFrameSize) {}

    [[noreturn]] void run();

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t result() const { return qv::result_u32(ctx_); }
    uint32_t word(uint32_t offset) const { return qv::read_u32(rdram_, sc_ + offset); }
    void set_word(uint32_t offset, uint32_t value) { qv::write_u32(rdram_, sc_ + offset, value); }
    uint32_t task_word(uint32_t task, uint32_t offset) const { return qv::read_u32(rdram_, task + offset); }
    void set_task_word(uint32_t task, uint32_t offset, uint32_t value) { qv::write_u32(rdram_, task + offset, value); }
    bool is_graphics(uint32_t task) const {
        return task_word(task, GfxTask::kTask + qv::os_task::kType) != qv::os_task::kTypeAudio;
    }
    uint32_t retraces() const { return word(Scheduler::kRetraceCount); }
    void record_time(qv::GuestVar<uint64_t> at) { at.set(rdram_, now()); }

    void retrace();
    void sp_done();
    void dp_done();
    void run_audio_now();
    [[noreturn]] void pre_reset();
    [[noreturn]] void fault();
    void append(uint32_t task);
    void start_graphics();
    void start_audio();
    void start(uint32_t task);
    void yield();
    void sp_part_done(uint32_t task);
    bool complete(uint32_t task);
    void swap(uint32_t task);
    void send_done(uint32_t task);
    void unlink_head(uint32_t head, uint32_t tail);

    uint64_t now() {
        call(osGetTime);
        return qv::result_u64(ctx_);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const uint32_t sc_;  // the Scheduler record
    qv::GuestStackFrame frame_;
    uint64_t yield_requested_ = 0;  // the time of the last yield request
};

void SchedulerThread::run() {
    const uint32_t message_word = frame_.at(kMessage);
    for (;;) {
        call(osRecvMesg, sc_ + Scheduler::kMainQueue, message_word, kBlock);
        const uint32_t message = qv::read_u32(rdram_, message_word);
        switch (message) {
            case kRetrace:
                retrace();
                break;
            case kSpDone:
                sp_done();
                break;
            case kDpDone:
                dp_done();
                break;
            case kRunAudio:
                run_audio_now();
                break;
            case kPreReset:
                pre_reset();
            case kFault:
                fault();
            default:
                append(message);
                if (word(Scheduler::kRunning) == 0) start_graphics();
                break;
        }
    }
}

void SchedulerThread::append(uint32_t task) {
    const uint32_t type = task_word(task, GfxTask::kTask + qv::os_task::kType);
    if (type != qv::os_task::kTypeGraphics && type != qv::os_task::kTypeAudio) {
        scheduler_diagnostic("task_type", task);
    }
    const uint32_t tail = type == qv::os_task::kTypeAudio ? Scheduler::kAudioTail : Scheduler::kGraphicsTail;
    qv::write_u32(rdram_, word(tail), task);
    set_word(tail, task + GfxTask::kNext);
    set_task_word(task, GfxTask::kNext, 0);
    set_task_word(task, GfxTask::kState, GfxTask::kStateWaiting);
}

// Unlinks the first task of a list; an emptied list gets its tail link back.
void SchedulerThread::unlink_head(uint32_t head, uint32_t tail) {
    const uint32_t task = word(head);
    set_word(head, task_word(task, GfxTask::kNext));
    if (word(head) == 0) set_word(tail, sc_ + head);
}

// The graphics list's head stays listed until it completes, so a yielded
// graphics task is started again from there.
void SchedulerThread::start_graphics() {
    if (word(Scheduler::kGraphicsHead) == 0) {
        scheduler_diagnostic("graphics_list_empty", 0);
        return;
    }
    start(word(Scheduler::kGraphicsHead));
}

void SchedulerThread::start_audio() {
    const uint32_t task = word(Scheduler::kAudioHead);
    if (task == 0) {
        scheduler_diagnostic("audio_list_empty", 0);
        return;
    }
    unlink_head(Scheduler::kAudioHead, Scheduler::kAudioTail);
    start(task);
}

void SchedulerThread::start(uint32_t task) {
    if (word(Scheduler::kRunning) != 0) scheduler_diagnostic("task_running", word(Scheduler::kRunning));
    set_task_word(task, GfxTask::kState, GfxTask::kStateRunning);
    call(osSpTaskStartGo, task + GfxTask::kTask);
    set_word(Scheduler::kRunning, task);
    if ((task_word(task, GfxTask::kFlags) & GfxTask::kFlagSwap) != 0) set_word(Scheduler::kDisplayTask, task);
}

void SchedulerThread::yield() {
    const uint32_t task = word(Scheduler::kRunning);
    if (!is_graphics(task)) {
        scheduler_diagnostic("yield_audio_task", task);
        return;
    }
    if (task_word(task, GfxTask::kState) == GfxTask::kStateYield) scheduler_diagnostic("yield_again", task);
    set_task_word(task, GfxTask::kState, GfxTask::kStateYield);
    yield_requested_ = now();
    call(osSpTaskYield);  // posts an SP-done event at once
}

void SchedulerThread::run_audio_now() {
    if (word(Scheduler::kRunning) != 0) {
        yield();
    } else {
        start_audio();
    }
}

// Whether the parts the task needs are done; a complete graphics task leaves
// its list, and its owner hears of it now unless its swap waits for a retrace.
bool SchedulerThread::complete(uint32_t task) {
    const uint32_t flags = task_word(task, GfxTask::kFlags);
    uint32_t needed = flags & (GfxTask::kFlagNeedsSp | GfxTask::kFlagNeedsDp);
    uint32_t done = (flags >> 2) & (GfxTask::kFlagNeedsSp | GfxTask::kFlagNeedsDp);
    if ((flags & GfxTask::kFlagSwap) == 0) {
        needed &= GfxTask::kFlagNeedsSp;
        done &= GfxTask::kFlagNeedsSp;
    }
    if (needed != done) return false;
    if (is_graphics(task)) {
        if (word(Scheduler::kGraphicsHead) == 0) {
            scheduler_diagnostic("graphics_list_empty", task);
        } else {
            unlink_head(Scheduler::kGraphicsHead, Scheduler::kGraphicsTail);
        }
    }
    if (gPendingSwap.get(rdram_) != task) send_done(task);
    return true;
}

void SchedulerThread::send_done(uint32_t task) {
    const uint32_t queue = task_word(task, GfxTask::kDoneQueue);
    if (queue == 0) return;
    call(osSendMesg, queue, task_word(task, GfxTask::kDoneMessage), kNoBlock);
    if (qv::result_s32(ctx_) != 0) scheduler_diagnostic("done_queue_full", queue);
}

// Shows the task's framebuffer and freezes the display processor until it is on screen.
void SchedulerThread::swap(uint32_t task) {
    call(osViSwapBuffer, task_word(task, GfxTask::kFramebuffer));
    gWord_8036BF14.set(rdram_, retraces() + 1);
    call(osDpSetStatus, kDpFreeze);
}

void SchedulerThread::retrace() {
    set_word(Scheduler::kRetraceCount, retraces() + 1);
    if (gPaused.get(rdram_) == 0) set_word(Scheduler::kUnpausedRetraces, word(Scheduler::kUnpausedRetraces) + 1);
    record_time(gDword_8036BF38);

    if (const uint32_t pending = gPendingSwap.get(rdram_); pending != 0) {
        swap(pending);
        send_done(pending);
        gPendingSwap.set(rdram_, 0);
    } else {
        call(osViGetCurrentFramebuffer);
        const uint32_t current = result();
        call(osViGetNextFramebuffer);
        const uint32_t next = result();
        if (current == next) {
            call(osDpGetStatus);
            if ((result() & kDpFrozen) != 0) {
                record_time(qv::GuestVar<uint64_t>{sc_ + Scheduler::kReleaseTime});
                call(osDpSetStatus, kDpUnfreeze);  // a graphics task held back by the freeze may start
            }
        }
    }

    // Audio tasks are accepted on retrace counts divisible by their client's
    // period; the others go back to the queue for a later retrace.
    const uint32_t audio_queue = sc_ + Scheduler::kAudioQueue;
    const uint32_t queued = qv::read_u32(rdram_, audio_queue + qv::os_mesg_queue::kValidCount);
    const uint32_t message_word = frame_.at(kMessage);
    for (uint32_t i = 0; i < queued; ++i) {
        call(osRecvMesg, audio_queue, message_word, kNoBlock);
        if (qv::result_s32(ctx_) != 0) {
            scheduler_diagnostic("audio_queue_empty", i);
            continue;
        }
        const uint32_t task = qv::read_u32(rdram_, message_word);
        const uint32_t period = qv::read_u32(rdram_, task_word(task, GfxTask::kClient) + SchedulerClient::kPeriod);
        if (qv::divu32(retraces(), period, 0x80270F7C).remainder != 0) {
            call(osSendMesg, audio_queue, task, kNoBlock);
        } else {
            append(task);
        }
    }
    if (const uint32_t head = word(Scheduler::kAudioHead); head != 0 && retraces() % 2 == 0) {
        const uint32_t client = task_word(head, GfxTask::kClient);
        call(osSetTimer, gSchedulerTimer, kAudioDelay, uint64_t{0},
             qv::read_u32(rdram_, client + SchedulerClient::kQueue), kAudioTimerMessage);
    }
    for (uint32_t client = word(Scheduler::kClients); client != 0;
         client = qv::read_u32(rdram_, client + SchedulerClient::kNext)) {
        if (qv::read_u32(rdram_, client + SchedulerClient::kKind) == SchedulerClient::kKindRetraces) {
            call(osSendMesg, qv::read_u32(rdram_, client + SchedulerClient::kQueue), kRetrace, kNoBlock);
        }
    }
}

// The task's signal-processor part is done: it waits for the rest or for its completion.
void SchedulerThread::sp_part_done(uint32_t task) {
    set_task_word(task, GfxTask::kState, GfxTask::kStateWaiting);
    set_task_word(task, GfxTask::kFlags, task_word(task, GfxTask::kFlags) | GfxTask::kFlagSpDone);
}

void SchedulerThread::sp_done() {
    const uint32_t task = word(Scheduler::kRunning);
    if (task == 0) {
        scheduler_diagnostic("sp_done_without_task", 0);
        return;
    }
    set_word(Scheduler::kRunning, 0);
    if (task_word(task, GfxTask::kState) == GfxTask::kStateYield) {
        call(osSpTaskYielded, task + GfxTask::kTask);
        if (result() == 0) {  // it had finished before it could yield
            sp_part_done(task);
            complete(task);
        }
        start_audio();
        const uint64_t took = now() - yield_requested_;  // from the request to the answer
        if (took > kYieldLimit) {
            scheduler_diagnostic("yield_time", took > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(took));
        }
        return;
    }
    sp_part_done(task);
    constexpr uint32_t kSwapFrameWaitingForDp =
        GfxTask::kFlagNeedsSp | GfxTask::kFlagNeedsDp | GfxTask::kFlagSpDone | GfxTask::kFlagSwap;
    if (complete(task)) {
        const uint32_t head = word(Scheduler::kGraphicsHead);
        if (head != 0 && task_word(head, GfxTask::kFlags) != kSwapFrameWaitingForDp) start_graphics();
    }
}

void SchedulerThread::dp_done() {
    const uint32_t task = word(Scheduler::kDisplayTask);
    if (task == 0) {
        scheduler_diagnostic("dp_done_without_task", 0);
        return;
    }
    set_word(Scheduler::kDisplayTask, 0);
    set_task_word(task, GfxTask::kFlags, task_word(task, GfxTask::kFlags) | GfxTask::kFlagDpDone);
    const GameState state = gGameState.get(rdram_);
    const bool one_retrace_ago = retraces() == gWord_8036BF14.get(rdram_);
    if (one_retrace_ago && !state.hi_has(kSwapAtOnceHi) && !state.lo_has(kSwapAtOnceLo)) {
        gPendingSwap.set(rdram_, task);  // shown at the next retrace
    } else {
        gPendingSwap.set(rdram_, 0);
        swap(task);
    }
    if (gModeFrames.get(rdram_) == kUnblackFrame) call(osViBlack, 0u);
    complete(task);
}

void SchedulerThread::pre_reset() {
    for (uint32_t client = word(Scheduler::kClients); client != 0;
         client = qv::read_u32(rdram_, client + SchedulerClient::kNext)) {
        call(osSendMesg, qv::read_u32(rdram_, client + SchedulerClient::kQueue), kPreReset, kNoBlock);
    }
    gResetPending.set(rdram_, 1);
    call(osViBlack, 1u);
    call(osDpSetStatus, kDpUnfreeze);
    scheduler_diagnostic("pre_reset", 0);
    guestos::run_idle_loop(rdram_);
}

void SchedulerThread::fault() {
    scheduler_diagnostic("fault", 0);
    for (;;) {  // until the next framebuffer is on screen
        call(osViGetCurrentFramebuffer);
        const uint32_t current = result();
        call(osViGetNextFramebuffer);
        if (current == result()) break;
        guestos::wait_for_message_briefly(rdram_);
    }
    gResetPending.set(rdram_, 1);
    call(osDpSetStatus, kDpUnfreeze);
    guestos::run_idle_loop(rdram_);
}

// The client list is edited from the clients' threads with interrupts
// masked; the masking routine is the empty function here.
uint32_t mask_interrupts(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::call_guest(rdram, ctx, guest_empty_function, kMaskInterrupts);
    return qv::result_u32(ctx);
}
void restore_interrupts(uint8_t* rdram, GuestCpuContext* ctx, uint32_t mask) {
    qv::call_guest(rdram, ctx, guest_empty_function, mask);
}

}  // namespace

void scheduler_diagnostic(const char* what, uint32_t value) {
    qv::write_event_line(
        qv::format_text("{\"event\":\"scheduler_diagnostic\",\"case\":\"%s\",\"value\":\"0x%08X\"}\n", what, value));
}

// a0 = scheduler, a1 = stack top, a2 = priority, a3 = video mode index,
// stack: retraces per retrace message. Creates the queues, registers the
// event messages and starts the scheduler thread.
QV_GUEST_FUNCTION(0x80270D20, func_80270D20) {
    const uint32_t sc = ctx->u32(qv::reg::a0);
    const uint32_t stack = ctx->u32(qv::reg::a1);
    const uint32_t priority = ctx->u32(qv::reg::a2);
    const uint32_t mode = ctx->u32(qv::reg::a3);
    const uint32_t retraces = qv::guest_arg_u32(rdram, ctx, 4);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);

    qv::write_u32(rdram, sc + Scheduler::kAudioHead, 0);
    qv::write_u32(rdram, sc + Scheduler::kGraphicsHead, 0);
    qv::write_u32(rdram, sc + Scheduler::kAudioTail, sc + Scheduler::kAudioHead);
    qv::write_u32(rdram, sc + Scheduler::kGraphicsTail, sc + Scheduler::kGraphicsHead);
    gResetPending.set(rdram, 0);
    gPendingSwap.set(rdram, 0);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, sc + Scheduler::kMainQueue, sc + Scheduler::kMainSlots,
                   Scheduler::kQueueSlots);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, sc + Scheduler::kAudioQueue, sc + Scheduler::kAudioSlots,
                   Scheduler::kQueueSlots);

    qv::call_guest(rdram, ctx, guest_empty_function, kViManagerPriority);  // the VI manager is the runtime's
    qv::call_guest(rdram, ctx, osViSetMode, kViModeTable + mode * kViModeSize);
    qv::call_guest(rdram, ctx, osViBlack, 1u);

    qv::call_guest(rdram, ctx, osSetEventMesg, kEventSp, sc, kSpDone);
    qv::call_guest(rdram, ctx, osSetEventMesg, kEventDp, sc, kDpDone);
    qv::call_guest(rdram, ctx, osSetEventMesg, kEventPreReset, sc, kPreReset);
    qv::call_guest(rdram, ctx, osSetEventMesg, kEventFault, sc, kFault);
    qv::call_guest(rdram, ctx, osViSetEvent, sc, kRetrace, retraces);

    qv::call_guest(rdram, ctx, osCreateThread, sc + Scheduler::kThread, kSchedulerThreadId, 0x80270F7Cu, sc, stack,
                   priority);
    qv::call_guest(rdram, ctx, osStartThread, sc + Scheduler::kThread);
}

// a0 = scheduler, a1 = client, a2 = its queue, a3 = period, stack: kind.
QV_GUEST_FUNCTION(0x80270E50, func_80270E50) {
    const uint32_t sc = ctx->u32(qv::reg::a0);
    const uint32_t client = ctx->u32(qv::reg::a1);
    const uint32_t queue = ctx->u32(qv::reg::a2);
    const uint32_t period = ctx->u32(qv::reg::a3);
    const uint32_t kind = qv::guest_arg_u32(rdram, ctx, 4);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t mask = mask_interrupts(rdram, ctx);
    qv::write_u32(rdram, client + SchedulerClient::kQueue, queue);
    qv::write_u32(rdram, client + SchedulerClient::kPeriod, period);
    qv::write_u32(rdram, client + SchedulerClient::kKind, kind);
    qv::write_u32(rdram, client + SchedulerClient::kNext, qv::read_u32(rdram, sc + Scheduler::kClients));
    qv::write_u32(rdram, sc + Scheduler::kClients, client);
    restore_interrupts(rdram, ctx, mask);
}

// a0 = scheduler, a1 = client: unlinks the client wherever it is in the list.
QV_GUEST_FUNCTION(0x80270ECC, func_80270ECC) {
    const uint32_t sc = ctx->u32(qv::reg::a0);
    const uint32_t client = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t mask = mask_interrupts(rdram, ctx);
    uint32_t link = sc + Scheduler::kClients;  // the word that points at the candidate
    for (uint32_t candidate = qv::read_u32(rdram, link); candidate != 0; candidate = qv::read_u32(rdram, link)) {
        if (candidate == client) {
            qv::write_u32(rdram, link, qv::read_u32(rdram, client + SchedulerClient::kNext));
            break;
        }
        link = candidate + SchedulerClient::kNext;
    }
    restore_interrupts(rdram, ctx, mask);
}

// a0 = scheduler: the audio task queue.
QV_GUEST_FUNCTION(0x80270F74, func_80270F74) { qv::return_u32(ctx, ctx->u32(qv::reg::a0) + Scheduler::kAudioQueue); }

// The scheduler thread's entry, a0 = scheduler; it never returns.
QV_GUEST_FUNCTION(0x80270F7C, func_80270F7C) {
    SchedulerThread thread(rdram, ctx);
    thread.run();
}
