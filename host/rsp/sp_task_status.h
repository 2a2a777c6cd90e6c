// The SP status word the guest reads through its SP status bridge, and the mutex that
// guards the RSP task bookkeeping.
#pragma once

#include <cstdint>
#include <mutex>

namespace qv {

inline constexpr uint32_t kSpStatusTaskDone = 0x201;

extern std::mutex sp_task_mutex;

// Sets the SP status word to "task done" (0x201) under the SP task mutex.
void complete_sp_task();

// The SP status word, read under the SP task mutex.
uint32_t sp_status_word();
void set_sp_status_word(uint32_t value);

// The same word for code that already holds the SP task mutex.
void set_sp_status_word_locked(uint32_t value);

}  // namespace qv
