// Process-wide event counters reported by "progress", "probe_end" and "fatal".
#pragma once

#include <atomic>
#include <cstdint>

namespace qv {

extern std::atomic<uint64_t> vi_count;          // VI callback, once per retrace
extern std::atomic<uint64_t> gfx_task_count;    // renderer context, once per graphics task
extern std::atomic<uint64_t> audio_task_count;  // RSP task callback, once per audio task
extern std::atomic<uint64_t> input_poll_count;  // input-poll callback

// Shared by the thread-bridge call trace; only ever incremented.
extern std::atomic<uint32_t> bridge_call_count;

}  // namespace qv
