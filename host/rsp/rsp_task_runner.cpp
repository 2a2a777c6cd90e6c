#include "host/rsp/rsp_task_runner.h"

#include <atomic>
#include <cstring>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/guest/guest_memory.h"
#include "host/rsp/audio_microcode.h"
#include "host/rsp/rsp_dmem.h"
#include "host/rsp/rsp_reciprocal_tables.h"
#include "host/rsp/sp_task_status.h"

namespace qv {
namespace {

using guestos::OSTask;
constexpr uint64_t kTracedTasks = 3;

std::atomic<RspMicrocodeLookup> microcode_lookup{nullptr};

}  // namespace

uint32_t rsp_task_word(const uint8_t* task, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, task + offset, sizeof word);
    return word;
}

void set_rsp_microcode_lookup(RspMicrocodeLookup lookup) { microcode_lookup.store(lookup); }

RspMicrocode lookup_rsp_microcode(const uint8_t* task) {
    return rsp_task_word(task, OSTask::kType) == kRspTaskTypeAudio ? quarvak_audio_rsp : nullptr;
}

bool run_rsp_microcode(uint8_t* rdram, const uint8_t* task) {
    const uint32_t type = rsp_task_word(task, OSTask::kType);
    const RspMicrocodeLookup lookup = microcode_lookup.load();
    const RspMicrocode microcode = lookup != nullptr ? lookup(task) : nullptr;
    if (microcode == nullptr) {
        write_event_line(format_text("No registered RSP ucode for %u (returned `nullptr`)\n", type), true);
        return false;
    }

    // Both layouts keep 32-bit words whole, so word-aligned copies need no byte swapping.
    std::memcpy(rsp_dmem + kRspTaskRecordDmem, task, OSTask::kBytes);
    const uint32_t base = rsp_task_word(task, OSTask::kUcodeData) & 0xFFFFF8;
    std::memcpy(rsp_dmem, rdram + guest_offset(kGuestBase + base, kRspUcodeDataBytes), kRspUcodeDataBytes);

    const uint32_t exit = microcode(rdram, rsp_task_word(task, OSTask::kUcode));
    if (exit == kRspExitFinished) return true;
    write_event_line(
        format_text("RSP ucode %u exited unexpectedly. exit_reason: %i\n", type, static_cast<int32_t>(exit)), true);
    return false;
}

void rsp_callbacks_init() {
    build_rsp_reciprocal_tables();
    set_rsp_microcode_lookup(lookup_rsp_microcode);
}

bool rsp_callbacks_run_task(uint8_t* rdram, const uint8_t* task) {
    const uint64_t count = audio_task_count.fetch_add(1) + 1;
    if (count <= kTracedTasks) {
        write_event_line(format_text("audio rsp ucode=%08X type=%u\n", rsp_task_word(task, OSTask::kUcode),
                                     rsp_task_word(task, OSTask::kType)),
                         true);
    }
    const bool result = run_rsp_microcode(rdram, task);
    complete_sp_task();
    return result;
}

guestos::RspCallbacks rsp_callbacks() {
    // The runtime hands over the guest task record itself, inside guest RAM.
    return {rsp_callbacks_init, [](uint8_t* rdram, guestos::OSTask* task) {
                return rsp_callbacks_run_task(rdram, reinterpret_cast<const uint8_t*>(task));
            }};
}

}  // namespace qv
