#include "host/bridges/audio_queue_guard.h"

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "core/guest/guest_toolkit.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/thread_locals.h"

namespace qv {
namespace {

namespace os_mesg_queue = guestos::os_mesg_queue;
namespace os_thread = guestos::os_thread;

// The game's scheduler and its audio client.
constexpr uint32_t kSchedulerQueue = 0x80315440;
constexpr uint32_t kSchedulerMsgCount = kSchedulerQueue + os_mesg_queue::kMsgCount;
constexpr uint32_t kSchedulerValidCount = kSchedulerQueue + os_mesg_queue::kValidCount;
constexpr uint32_t kSchedulerFirst = kSchedulerQueue + os_mesg_queue::kFirst;
constexpr uint32_t kSchedulerMessages = kSchedulerQueue + os_mesg_queue::kMsg;
constexpr uint32_t kAudioListHead = 0x803156A4;
constexpr uint32_t kRunningTask = 0x803156B4;
constexpr uint32_t kAudioClientQueue = 0x80368238;
constexpr uint32_t kAudioDoneQueue = 0x80368270;
constexpr uint32_t kAudioThread = 0x80368088;

constexpr uint32_t kMsgRetrace = 666;
constexpr uint32_t kMsgTaskDone = 667;
constexpr uint32_t kMsgRunAudio = 670;

constexpr uint32_t kTaskState = 0x04, kTaskFlags = 0x08, kTaskType = 0x10, kTaskClient = 0x50, kTaskDoneQueue = 0x54,
                   kTaskDoneMessage = 0x58;
constexpr uint32_t kSchedulerLinesPrinted = 40;
constexpr uint32_t kAudioStateInterval = 120;

// A guest record of `size` bytes at a word-aligned address inside console
// memory.
uint32_t scheduler_lines = 0;  // guest threads run one at a time
uint64_t last_audio_state_vi = 0;
TraceSwitchOnce audio_state_trace("QV_TRACE_AUDIO_STATE");

}  // namespace

bool kick_audio_queue(uint8_t* rdram, uint32_t queue, uint32_t message) {
    if (queue != kSchedulerQueue || message != kMsgRetrace || !guestos::is_game_thread()) return false;
    const uint32_t thread = guestos::this_thread();
    if (!in_console_ram(thread, 0x30, 4) || read_u32(rdram, thread + os_thread::kId) != 5) return false;

    const uint32_t head = read_u32(rdram, kAudioListHead);
    if (!in_console_ram(head, 0x60, 4)) return false;
    const uint32_t running = read_u32(rdram, kRunningTask);
    if (running != 0 && (!in_console_ram(running, 0x60, 4) || read_u32(rdram, running + kTaskType) != 1 ||
                         read_u32(rdram, running + kTaskState) != 1)) {
        return false;
    }

    if (read_u32(rdram, head + kTaskType) != 2 || read_u32(rdram, head + kTaskState) != 2 ||
        read_u32(rdram, head + kTaskFlags) != 1) {
        return false;
    }
    const uint32_t client = read_u32(rdram, head + kTaskClient);
    if (!in_console_ram(client, 0x10, 4) || read_u32(rdram, client + 4) != kAudioClientQueue) return false;
    if (read_u32(rdram, head + kTaskDoneQueue) != kAudioDoneQueue ||
        read_u32(rdram, head + kTaskDoneMessage) != head - 8) {
        return false;
    }

    if (read_u32(rdram, kAudioDoneQueue + os_mesg_queue::kValidCount) != 0 ||
        read_u32(rdram, kAudioDoneQueue + os_mesg_queue::kWaitingReceivers) != kAudioThread ||
        read_u32(rdram, kAudioThread + os_thread::kId) != 4 ||
        read_u32(rdram, kAudioThread + os_thread::kQueue) != kAudioDoneQueue) {
        return false;
    }

    const int32_t count = read_s32(rdram, kSchedulerMsgCount);
    const int32_t valid = read_s32(rdram, kSchedulerValidCount);
    const int32_t first = read_s32(rdram, kSchedulerFirst);
    const uint32_t messages = read_u32(rdram, kSchedulerMessages);
    if (count < 1 || count > 16 || valid < 0 || valid >= count || first < 0 || first >= count ||
        !in_console_ram(messages, 4 * static_cast<uint32_t>(count), 4)) {
        return false;
    }
    for (int32_t i = 0; i < valid; ++i) {
        const uint32_t queued = read_u32(rdram, messages + 4 * static_cast<uint32_t>((first + i) % count));
        if (queued == kMsgRunAudio || queued == kMsgTaskDone) return false;
    }
    return guestos::send_message(rdram, kSchedulerQueue, kMsgRunAudio, 0) == 0;
}

void trace_scheduler_receive(uint8_t* rdram, uint32_t queue, uint32_t message_pointer, int32_t result) {
    const unsigned long long vi = vi_count.load(), audio = audio_task_count.load();
    if (queue == kSchedulerQueue && message_pointer != 0 && result == 0 &&
        kick_audio_queue(rdram, queue, read_u32(rdram, message_pointer))) {
        write_event_line(format_text("{\"event\":\"audio_dispatch_request\",\"vi\":%llu,\"audio\":%llu}\n", vi, audio));
    }
    if (queue == kSchedulerQueue && result == 0 && audio_state_trace.enabled() &&
        vi >= last_audio_state_vi + kAudioStateInterval) {
        last_audio_state_vi = vi;
        write_event_line(
            format_text("{\"event\":\"audio_guest_state\",\"vi\":%llu,\"audio\":%llu,\"frame_"
                        "messages\":%d,\"frame_waiter\":%u,"
                        "\"reply_messages\":%d,\"reply_waiter\":%u,\"audio_thread_state\":%u,"
                        "\"current_rsp_task\":%u,"
                        "\"audio_list_head\":%u}\n",
                        vi, audio, read_s32(rdram, kAudioClientQueue + os_mesg_queue::kValidCount),
                        read_u32(rdram, kAudioClientQueue + os_mesg_queue::kWaitingReceivers),
                        read_s32(rdram, kAudioDoneQueue + os_mesg_queue::kValidCount),
                        read_u32(rdram, kAudioDoneQueue + os_mesg_queue::kWaitingReceivers),
                        uint32_t{read_u16(rdram, kAudioThread + os_thread::kState)}, read_u32(rdram, kRunningTask),
                        read_u32(rdram, kAudioListHead)));
    }
    if (queue == kSchedulerQueue && message_pointer != 0 && scheduler_lines < kSchedulerLinesPrinted) {
        ++scheduler_lines;
        write_event_line(format_text("scheduler message=%08X\n", read_u32(rdram, message_pointer)), true);
    }
    // The switch is read anew each time, after the cheap tests: other receives skip the lookup.
    if (message_pointer != 0 && result == 0 &&
        (queue == kSchedulerQueue || queue == kAudioClientQueue || queue == kAudioDoneQueue) &&
        trace_enabled("QV_TRACE_AUDIO")) {
        const uint32_t running = read_u32(rdram, kRunningTask);
        const uint32_t type = running != 0 ? read_u32(rdram, running + kTaskType) : 0;
        const uint32_t state = running != 0 ? read_u32(rdram, running + kTaskState) : 0;
        const uint32_t flags = running != 0 ? read_u32(rdram, running + kTaskFlags) : 0;
        write_event_line(format_text(
            "audio_trace q=%08X msg=%08X cur=%08X type=%u "
            "state=%u flags=%x head=%08X\n",
            queue, read_u32(rdram, message_pointer), running, type, state, flags, read_u32(rdram, kAudioListHead)));
    }
}

}  // namespace qv
