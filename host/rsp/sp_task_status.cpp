#include "host/rsp/sp_task_status.h"

namespace qv {

std::mutex sp_task_mutex;

namespace {
uint32_t sp_status = 0;
}

void complete_sp_task() { set_sp_status_word(kSpStatusTaskDone); }

uint32_t sp_status_word() {
    std::lock_guard lock(sp_task_mutex);
    return sp_status;
}

void set_sp_status_word(uint32_t value) {
    std::lock_guard lock(sp_task_mutex);
    sp_status = value;
}

void set_sp_status_word_locked(uint32_t value) { sp_status = value; }

}  // namespace qv
