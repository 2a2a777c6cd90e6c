#include "runtime/sp_task_submission.h"

#include <cstring>

#include "core/guest/guest_memory.h"
#include "runtime/runtime_state.h"

namespace guestos {

void submit_rsp_task(uint8_t* rdram, uint32_t task) {
    Runtime& state = runtime();
    const uint32_t offset = qv::guest_offset(task, sizeof(OSTask));
    OSTask* guest_task = reinterpret_cast<OSTask*>(rdram + offset);
    if (guest_task->type() == OSTask::kTypeGraphics) {
        SpTaskAction action{};
        std::memcpy(action.task.words.data(), guest_task->words.data(), sizeof(OSTask));
        state.actions.enqueue(GfxAction{action});
    } else {
        state.sp_tasks.enqueue(guest_task);
    }
}

}  // namespace guestos
