#include "runtime/semaphore.h"

namespace guestos {
namespace {

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void Semaphore::wait() {
    if (counts_.tryWait()) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + kSemaphoreSpin;
    do {
        spin_pause();
        if (counts_.tryWait()) return;
    } while (Clock::now() < until);
    counts_.wait();
}

}  // namespace guestos
