#include "runtime/guest_clock.h"

namespace guestos {

uint64_t count_after(std::chrono::nanoseconds since_start) {
    int64_t microseconds = since_start.count() / 1000;
    return static_cast<uint64_t>(microseconds) * kCountsPerMillisecond / 1000;
}

int64_t nanoseconds_until_count(uint64_t count, std::chrono::nanoseconds since_start) {
    uint64_t microseconds = count * 1000 / kCountsPerMillisecond;
    return static_cast<int64_t>(microseconds * 1000) - since_start.count();
}

std::chrono::nanoseconds time_since_start() {
    Runtime& state = runtime();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(state.now() - state.start);
}

Clock::time_point start_time() { return runtime().start; }

uint64_t get_count() { return count_after(time_since_start()); }

// No guest routine sets a time offset, so the time is the count itself.
uint64_t get_time() { return get_count(); }

uint32_t virtual_to_physical(uint32_t address) {
    if (address >= 0x80000000u && address < 0xC0000000u) return address & 0x1FFFFFFFu;
    return address;
}

}  // namespace guestos
