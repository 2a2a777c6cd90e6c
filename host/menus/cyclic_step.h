// Stepping through a cycle of n entries in either direction. C++'s % keeps the
// sign of the dividend, so (i - 1) % n is -1 at the first entry, and on an
// unsigned index the -1 wraps to a huge number instead; this step always lands
// in 0..n-1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// The entry `step` places after `position` in a cycle of `count` entries (a negative
// step goes backward): (position + step) mod count, never negative. Any position
// is taken mod count, so the "nothing chosen" position `count` steps as if from
// entry 0. Count must be above 0.
constexpr size_t cyclic_step(size_t position, size_t count, int64_t step) {
    const int64_t n = static_cast<int64_t>(count);
    int64_t next = (static_cast<int64_t>(position % count) + step % n) % n;
    if (next < 0) next += n;
    return static_cast<size_t>(next);
}

}  // namespace qv
