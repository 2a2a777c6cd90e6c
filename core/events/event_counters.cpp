#include "core/events/event_counters.h"

namespace qv {

std::atomic<uint64_t> vi_count{0};
std::atomic<uint64_t> gfx_task_count{0};
std::atomic<uint64_t> audio_task_count{0};
std::atomic<uint64_t> input_poll_count{0};
std::atomic<uint32_t> bridge_call_count{0};

}  // namespace qv
