#include "core/events/trace_switch.h"

#include <atomic>
#include <cstdlib>

namespace qv {

bool trace_enabled(const char* variable) { return std::getenv(variable) != nullptr; }

bool TraceSwitchOnce::enabled() {
    std::atomic_ref<int> state(state_);
    int value = state.load(std::memory_order_relaxed);
    if (value < 0) {
        value = trace_enabled(variable_) ? 1 : 0;
        state.store(value, std::memory_order_relaxed);
    }
    return value == 1;
}

}  // namespace qv
