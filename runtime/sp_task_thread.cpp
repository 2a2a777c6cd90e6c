#include "runtime/sp_task_thread.h"

#include "core/events/event_text.h"
#include "runtime/error_report.h"
#include "runtime/host_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"

namespace guestos {

void run_sp_task(uint8_t* rdram, OSTask* task) {
    Runtime& state = runtime();
    if (state.rsp.run_task == nullptr || !state.rsp.run_task(rdram, task)) {
        qv::write_event_line(qv::format_text("Failed to execute task type: %u\n", task->type()), true);
        error_exit("host/build-windows/quarvak-events", 297, "task_thread_func", 1);
    }
    send_sp_event();
}

void task_thread_func(Semaphore* started, uint8_t* rdram) {
    describe_host_thread("SP Task Thread");
    request_priority_class(1);
    started->signal();
    for (;;) {
        OSTask* task = nullptr;
        runtime().sp_tasks.wait_dequeue(task);
        run_sp_task(rdram, task);
    }
}

}  // namespace guestos
