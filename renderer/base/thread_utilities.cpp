#include "renderer/base/thread_utilities.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace Kiln {

void applyThreadName(const std::string& utf8Name) {
    // The platform keeps at most 15 bytes of a thread's name.
    std::string name = utf8Name.substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
}

int threadNiceValue(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::Idle:
            return 19;
        case ThreadPriority::Lowest:
            return 10;
        case ThreadPriority::BelowNormal:
            return 5;
        case ThreadPriority::AboveNormal:
            return -5;
        case ThreadPriority::Highest:
            return -10;
        case ThreadPriority::Normal:
            break;
    }
    return 0;
}

void applyThreadPriority(ThreadPriority priority) {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // Best effort: without the privilege a higher priority is refused.
    setpriority(PRIO_PROCESS, tid, threadNiceValue(priority));
}

void sleepMilliseconds(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

int64_t steadyNowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// How long one short sleep really takes on this thread (Welford's method).
struct SleepStatistics {
    double estimate = 0.0001;
    double mean = 0.0001;
    double m2 = 0.0;
    int64_t count = 1;
};

}  // namespace

int64_t preciseSleepUntil(int64_t deadline) {
    thread_local SleepStatistics statistics;
    int64_t now = steadyNowNanoseconds();
    if (deadline - now < 0) {
        return now;
    }
    double remaining = static_cast<double>(deadline - now) / 1e9;
    while (remaining > statistics.estimate) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        const int64_t after = steadyNowNanoseconds();
        const double observed = static_cast<double>(after - now) / 1e9;
        now = after;
        remaining -= observed;
        if (observed < 0.002) {
            statistics.count += 1;
            const double delta = observed - statistics.mean;
            statistics.mean += delta / static_cast<double>(statistics.count);
            statistics.m2 += delta * (observed - statistics.mean);
            statistics.estimate =
                statistics.mean + 2.0 * std::sqrt(statistics.m2 / static_cast<double>(statistics.count - 1));
        }
    }
    // The last stretch is shorter than one sleep: spin, letting other threads run.
    while ((now = steadyNowNanoseconds()) < deadline) {
        std::this_thread::yield();
    }
    return now;
}

}  // namespace Kiln
