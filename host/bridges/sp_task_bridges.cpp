#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"
#include "host/bridges/sp_task_bridges.h"
#include "host/rsp/sp_task_status.h"
#include "runtime/message_queues.h"
#include "runtime/os_task.h"
#include "runtime/sp_task_submission.h"

namespace qv {
namespace {

using guestos::OSTask;
constexpr uint32_t kRecordFlagsBeforeTask = 8;  // the game's task record holds its flags 8 bytes before the OSTask
constexpr uint32_t kDpSignalFlag = 0x40;
constexpr uint32_t kDpFrozen = 0x2;
constexpr uint32_t kSubmitLinesPrinted = 12;

struct TaskMetadata {
    uint32_t task = 0;
    bool dp_signal = false;
};

// Guarded by sp_task_mutex.
struct GraphicsTaskState {
    uint32_t current = 0;
    bool active = false;
    bool done = false;
    bool in_flight = false;
    std::unordered_map<uint32_t, TaskMetadata> metadata = std::unordered_map<uint32_t, TaskMetadata>(8);
};

GraphicsTaskState& graphics() {
    static GraphicsTaskState state;
    return state;
}

std::atomic<bool> dp_event_pending{false};

// Touched only by guest threads, one at a time.
uint32_t dp_status_word = 0;
uint32_t held_task = 0;
uint32_t submit_lines = 0;

// Broken invariants of the game's scheduler: the program cannot go on.
[[noreturn]] void scheduler_fault(const char* what) {
    write_event_line(format_text("%s\n", what), true);
    fatal_event("rsp_task_state", 0);
}

void clear_task_yield_flag(uint8_t* rdram, uint32_t task) {
    write_u32(rdram, task + OSTask::kFlags, read_u32(rdram, task + OSTask::kFlags) & ~1u);
}

}  // namespace

uint32_t lookup_gfx_task(uint32_t display_list) {
    std::lock_guard lock(sp_task_mutex);
    auto found = graphics().metadata.find(display_list);
    if (found == graphics().metadata.end()) fatal_event("missing_task_metadata", display_list);
    return found->second.task;
}

bool find_rsp_task_metadata(uint32_t display_list) {
    std::lock_guard lock(sp_task_mutex);
    auto found = graphics().metadata.find(display_list);
    if (found == graphics().metadata.end()) fatal_event("missing_task_metadata", display_list);
    const bool dp_signal = found->second.dp_signal;
    graphics().metadata.erase(found);
    return dp_signal;
}

bool finish_gfx_task(uint32_t task) {
    std::lock_guard lock(sp_task_mutex);
    GraphicsTaskState& state = graphics();
    if (!state.in_flight || state.current != task) scheduler_fault("Unexpected RSP graphics completion");
    state.done = true;
    if (!state.active) return false;
    state.in_flight = false;
    set_sp_status_word_locked(kSpStatusTaskDone);
    return true;
}

bool take_dp_event_pending() { return dp_event_pending.exchange(false); }
void set_dp_event_pending(bool pending) { dp_event_pending.store(pending); }

void start_sp_task(uint8_t* rdram, uint32_t task) {
    const uint32_t type = read_u32(rdram, task);
    if (type == OSTask::kTypeGraphics) {
        std::unique_lock lock(sp_task_mutex);
        GraphicsTaskState& state = graphics();
        set_sp_status_word_locked(kSpStatusRunning);
        if (state.in_flight) {
            // A resumption after a yield.
            if (state.current != task || state.active) scheduler_fault("RSP graphics task ownership mismatch");
            if (state.done) {
                state.in_flight = false;
                set_sp_status_word_locked(kSpStatusTaskDone);
                lock.unlock();
                clear_task_yield_flag(rdram, task);
                guestos::send_sp_event();
            } else {
                state.active = true;
                lock.unlock();
                clear_task_yield_flag(rdram, task);
            }
            return;
        }
        state.current = task;
        state.active = true;
        state.done = false;
        state.in_flight = true;
        const bool dp_signal = (read_u32(rdram, task - kRecordFlagsBeforeTask) & kDpSignalFlag) != 0;
        state.metadata[read_u32(rdram, task + OSTask::kDataPointer)] = TaskMetadata{task, dp_signal};
        lock.unlock();
        clear_task_yield_flag(rdram, task);
    }
    if (submit_lines < kSubmitLinesPrinted) {
        ++submit_lines;
        write_event_line(format_text("submit task %08X type=%u flags=%x\n", task, type,
                                     read_u32(rdram, task - kRecordFlagsBeforeTask)),
                         true);
    }
    if (type == OSTask::kTypeGraphics && (dp_status_word & kDpFrozen) != 0) {
        if (held_task != 0) fatal_event("pending_gfx_overflow", 0);
        held_task = task;
        return;
    }
    guestos::submit_rsp_task(rdram, task);
}

void yield_sp_task() {
    std::lock_guard lock(sp_task_mutex);
    GraphicsTaskState& state = graphics();
    if (!state.in_flight || !state.active) return;
    state.active = false;
    set_sp_status_word_locked(kSpStatusYielded);
    guestos::send_sp_event();
}

void set_dp_status(uint8_t* rdram, uint32_t bits) {
    if (bits & 0x8) dp_status_word |= kDpFrozen;
    if (bits & 0x4) {
        dp_status_word &= ~kDpFrozen;
        if (held_task != 0) {
            const uint32_t task = held_task;
            held_task = 0;
            guestos::submit_rsp_task(rdram, task);
        }
    }
}

uint32_t dp_status() { return dp_status_word; }

guestos::GfxTaskCallbacks gfx_task_callbacks() { return {lookup_gfx_task, finish_gfx_task, take_dp_event_pending}; }

}  // namespace qv

QV_GUEST_FUNCTION(0x802DAF7C, osSpTaskStartGo) {
    qv::start_sp_task(rdram, ctx->u32(qv::reg::a0));
    ctx->set_u32(qv::reg::v0, 0);
}

QV_GUEST_FUNCTION(0x802DAFC0, osSpTaskYield) { qv::yield_sp_task(); }

QV_GUEST_FUNCTION(0x802E2330, __osSpGetStatus) { ctx->set_u32(qv::reg::v0, qv::sp_status_word()); }

QV_GUEST_FUNCTION(0x802D4550, osDpSetStatus) { qv::set_dp_status(rdram, ctx->u32(qv::reg::a0)); }

QV_GUEST_FUNCTION(0x802DAAC0, osDpGetStatus) { ctx->set_u32(qv::reg::v0, qv::dp_status()); }
