// The save thread: all Controller Pak and EEPROM traffic of the game runs on
// it. Other code posts a 32-bit request word to its request queue and, when
// it wants the outcome, waits on the reply queue. The thread runs the
// handler of the request's code once per scheduler retrace until the result
// is final, shows a front-end save window while the game thread waits for
// it, and after four retries of a failing request writes the in-progress
// marker for the slot and stays in the fatal save state for good.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "core/guest/save_markers.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kSerialEvent = 5;
using qv::os_mesg::kNoBlock;
using qv::os_mesg::kBlock;

constexpr uint32_t kUnknownCodeFormat = 0x8020F150;
constexpr uint32_t kResultFormat = 0x8020F168;
constexpr uint32_t kInconsistentFormat = 0x8020F184;

constexpr uint32_t kPakWindow = 91;          // waiting for the Pak
constexpr uint32_t kFatalWindow = 92;        // the save failed for good
constexpr uint32_t kDataCheckWindow = 93;    // the save data failed its check for good
constexpr uint32_t kMaxRetries = 4;
constexpr uint32_t kCheckCode = 18;          // check and repair the Pak's file system
constexpr uint32_t kFatalCode = 19;
constexpr uint32_t kPendingHiPakOptional = 0x200000;  // a pending state that may go on without a Pak
constexpr uint32_t kStatesWithoutChecks = 0x10E18000;  // states that accept a failed data check

constexpr qv::GuestVar<uint32_t> gSaveFatalWindow{SaveThread::kFatalWindow};
constexpr qv::GuestVar<uint32_t> gSaveWindowShown{SaveThread::kWindowShown};

// Codes whose first argument is a save slot.
bool is_slot_code(uint32_t code) {
    return code == 3 || code == 4 || (code >= 6 && code <= 13) || code == 20 || code == 21;
}

class SaveThreadLoop {
public:
    SaveThreadLoop(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    [[noreturn]] void run();

private:
    static constexpr uint32_t kFrameSize = 0x20;
    static constexpr uint32_t kRequestWord = 0x18;  // the received request

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    void receive_request();
    void wait_while_reset();
    void attempt();
    void judge();
    void retry_step();
    // The Pak is full: no slot from this one on gets a note.
    void lower_file_limit() {
        gSaveFileLimit.set(rdram_, static_cast<uint8_t>(std::min<uint32_t>(first_, gSaveFileLimit.get(rdram_))));
        done_ = true;
    }
    void enter_fatal_on_check_failure();
    void write_fatal_marker();
    void show_window();
    void end_request();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;

    uint32_t code_ = 0;
    uint32_t first_ = 0;
    uint32_t second_ = 0;
    uint32_t reply_ = 0;
    uint32_t retries_ = 0;
    bool done_ = false;
    uint32_t override_ = 0;
    uint32_t window_ = kPakWindow;
    int32_t result_ = 0;  // kept from request to request
};

void SaveThreadLoop::run() {
    for (;;) {
        gSaveBusy.set(rdram_, 0);
        retries_ = 0;
        receive_request();
        wait_while_reset();

        const uint32_t word = qv::read_u32(rdram_, frame_.at(kRequestWord));
        code_ = word & 0xFF;
        second_ = word >> 8 & 0xFF;
        first_ = word >> 16 & 0xFF;
        reply_ = word >> 24;
        qv::write_u8(rdram_, SaveNote::kExtName, static_cast<uint8_t>(first_ + 0x11));  // the slot's extension
        gSaveBusy.set(rdram_, 1);
        call(func_8028A42C);  // a pending controller read is completed before the bus is used
        gSaveWindowShown.set(rdram_, 0);

        do {
            done_ = false;
            override_ = 0;
            window_ = kPakWindow;
            attempt();
            call(func_8029A7E4, kResultFormat, code_, static_cast<uint32_t>(result_));
            judge();
            show_window();
            if (override_ != 0) {
                code_ = override_;
                override_ = 0;
            }
            call(osRecvMesg, SaveThread::kRetraceQueue, 0u, kBlock);  // one attempt per retrace
        } while (!done_);
        end_request();
    }
}

// Serial-interface completions stay routed to the controller queue on both
// sides of the wait.
void SaveThreadLoop::receive_request() {
    call(osSetEventMesg, kSerialEvent, GameQueues::kController, 0u);
    call(osRecvMesg, SaveThread::kRequestQueue, frame_.at(kRequestWord), kBlock);
    call(osSetEventMesg, kSerialEvent, GameQueues::kController, 0u);
}

// After a pre-reset or fault message the scheduler never clears the flag; the
// thread waits retrace by retrace, so that threads below it keep running.
void SaveThreadLoop::wait_while_reset() {
    while (gResetPending.get(rdram_) != 0) call(osRecvMesg, SaveThread::kRetraceQueue, 0u, kBlock);
}

void SaveThreadLoop::attempt() {
    if (code_ - 1 >= 22) {
        call(func_8029A7E4, kUnknownCodeFormat, code_);
        return;  // the result stays what it was
    }
    const uint32_t a = first_;
    const uint32_t b = second_;
    switch (code_) {
        case 1:
        case 2:
            call(func_801F60C8);
            break;
        case 3:
            call(func_801F6160, a);
            break;
        case 4:
            call(func_801F61C8, a);
            break;
        case 5:
            call(func_801F6210, a);
            break;
        case 6:
            call(func_801F6264, a, 0u);
            break;
        case 7:
            call(func_801F6264, a, 1u);
            break;
        case 8:
            call(func_801F65C4, a, b, 0u);
            break;
        case 9:
            call(func_801F65C4, a, b, 1u);
            break;
        case 10:
            call(func_801F67E4, a, b, 0u);
            break;
        case 11:
            call(func_801F67E4, a, b, 1u);
            break;
        case 12:
            call(func_801F6CA4, a, b, 0u);
            break;
        case 13:
            call(func_801F6CA4, a, b, 1u);
            break;
        case 14:
            call(osPfsFreeBlocks, SaveNote::kPakFs, gPakFreeBytes.address);
            break;
        case 15:
            call(func_801F5FE4);
            break;
        case 16:
            done_ = true;  // one attempt, whatever the probe answers
            call(osEepromProbe, GameQueues::kController);
            break;
        case 17:
            call(func_801F6ED4, a);
            break;
        case 18:
            call(osPfsChecker, SaveNote::kPakFs);
            break;
        case 19:
            result_ = 10;
            return;
        case 20:
            call(func_801F6AF4, a, b, qv::kSaveInProgressMarkerWords.first, qv::kSaveInProgressMarkerWords.second);
            break;
        case 21:
            call(func_801F6AF4, a, b, qv::kSaveCompletionMarkerWords.first, qv::kSaveCompletionMarkerWords.second);
            break;
        case 22:
            result_ = 0;
            return;
    }
    result_ = qv::result_s32(ctx_);
}

void SaveThreadLoop::judge() {
    const GameState state = gGameState.get(rdram_);
    const bool pak_optional = (gGameStatePendingHi.get(rdram_) & kPendingHiPakOptional) != 0;
    switch (result_) {
        case 0:
        case 5:
        case 9:
            done_ = true;
            break;
        case 1:
            if (pak_optional) done_ = true;
            break;
        case 3:
            enter_fatal_on_check_failure();
            break;
        case 6:
        case 10:
        case 11:
            retry_step();
            break;
        case 8:
            if (state.lo_has(kStatesWithoutChecks)) {
                call(func_801F5FE4);
                if (qv::result_u32(ctx_) == 0) lower_file_limit();  // a Pak is there: as a full Pak
            }
            break;
        case 7:
            lower_file_limit();
            break;
        case SaveThread::kDataCheckFailed:
            if (state.lo_has(kStatesWithoutChecks) || pak_optional) {
                done_ = true;
            } else {
                retry_step();
            }
            break;
        default:
            break;  // 2, 4 and anything unknown: the attempt repeats with the Pak window
    }
}

// An inconsistent file system: the request is posted again behind a check of
// the file system, which runs next; the reposted copy carries the reply.
void SaveThreadLoop::enter_fatal_on_check_failure() {
    if (retries_ < kMaxRetries) {
        call(func_8029A7E4, kInconsistentFormat);
        if (code_ != kCheckCode) {
            call(osSendMesg, SaveThread::kRequestQueue, SaveThread::request(code_, first_, second_, reply_), kNoBlock);
        }
        override_ = kCheckCode;
        reply_ = 0;
        ++retries_;
        return;
    }
    if (code_ != kFatalCode) {
        write_fatal_marker();
        override_ = kFatalCode;
        gSaveFatalWindow.set(rdram_, kFatalWindow);
    }
    window_ = kFatalWindow;
}

void SaveThreadLoop::retry_step() {
    if (retries_ < kMaxRetries) {
        window_ = 0;
        ++retries_;
        return;
    }
    if (code_ != kFatalCode) {
        gSaveFatalWindow.set(rdram_, result_ == SaveThread::kDataCheckFailed ? kDataCheckWindow : kFatalWindow);
        write_fatal_marker();
        override_ = kFatalCode;
    }
    window_ = gSaveFatalWindow.get(rdram_);
}

// The slot's data is marked as not to be trusted. Only a request that names
// a slot has one: any other first argument is a note number, an item id or
// nothing, and a marker written for it would land in a slot it never meant.
void SaveThreadLoop::write_fatal_marker() {
    if (!is_slot_code(code_) || first_ >= SaveNote::kSlotCount) return;
    call(func_801F6AF4, first_, second_, qv::kSaveInProgressMarkerWords.first, qv::kSaveInProgressMarkerWords.second);
}

// While the game thread waits for this request, the save window is drawn.
void SaveThreadLoop::show_window() {
    if (gResetPending.get(rdram_) != 0 || window_ == 0 || done_ || override_ != 0) return;
    if (qv::read_u32(rdram_, SaveThread::kReplyQueue + qv::os_mesg_queue::kWaitingReceivers) != GameThreads::kMain) {
        return;
    }
    call(func_801EE398, window_);
    gSaveWindowShown.set(rdram_, 1);
}

void SaveThreadLoop::end_request() {
    if (gSaveWindowShown.get(rdram_) != 0) {
        gWindowState.set(rdram_, 1);  // the window system closes the save window
        gWindowCurrentId.set(rdram_, -1);
    }
    if (reply_ != 0) call(osSendMesg, SaveThread::kReplyQueue, static_cast<uint32_t>(result_), kBlock);
}

}  // namespace

// Creates and starts the save thread; the front-end segment loader calls it
// each time it loads the segment.
QV_GUEST_FUNCTION(0x801F57B0, func_801F57B0) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // outgoing arguments: six for the thread
    qv::call_guest(rdram, ctx, osCreateThread, SaveThread::kThread, SaveThread::kId, 0x801F58E8u, 0u,
                   SaveThread::kStackTop, SaveThread::kPriority);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, SaveThread::kRequestQueue, SaveThread::kRequestSlots, 8u);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, SaveThread::kRetraceQueue, SaveThread::kRetraceSlots, 1u);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, SaveThread::kReplyQueue, SaveThread::kReplySlots, 8u);
    qv::call_guest(rdram, ctx, func_801F74B0, SaveNote::kGameName);
    qv::call_guest(rdram, ctx, func_801F74B0, SaveNote::kExtName);
    qv::call_guest(rdram, ctx, func_80270E50, Scheduler::kInstance, SaveThread::kClient, SaveThread::kRetraceQueue, 1u,
                   SchedulerClient::kKindRetraces);
    qv::call_guest(rdram, ctx, osStartThread, SaveThread::kThread);
}

// The save thread's entry: serves requests one after another, forever.
QV_GUEST_FUNCTION(0x801F58E8, func_801F58E8) {
    SaveThreadLoop loop(rdram, ctx);
    loop.run();
}
