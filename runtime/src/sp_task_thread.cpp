#include "sp_task_thread.h"

#include "events/fatal_event.h"
#include "host_thread.h"
#include "runtime_state.h"

namespace guestos {

// Running a task through the RSP callback is not written yet: the first task
// ends the process loudly.
void task_thread_func(Semaphore* started, uint8_t*) {
    describe_host_thread("SP Task Thread");
    request_priority_class(1);
    started->signal();
    for (;;) {
        OSTask* task = nullptr;
        runtime().sp_tasks.wait_dequeue(task);
        qv::not_built("sp_task_thread");
    }
}

}  // namespace guestos
