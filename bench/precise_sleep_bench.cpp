// How late Kiln::preciseSleepUntil wakes from a 5 ms wait, and how much of the
// wait it spends on the processor. Goal: within 1 ms of the deadline, without
// spinning for most of the wait. The lateness is reported as a distribution:
// mean, median, 99th percentile and worst of all the waits.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "renderer/base/thread_utilities.h"

namespace {

int64_t thread_cpu_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BM_PreciseSleepFiveMilliseconds(benchmark::State& state) {
    std::vector<int64_t> late;
    int64_t cpu = 0;
    for (auto _ : state) {
        const int64_t cpu_start = thread_cpu_nanoseconds();
        const int64_t deadline = Kiln::steadyNowNanoseconds() + 5'000'000;
        late.push_back(Kiln::preciseSleepUntil(deadline) - deadline);
        cpu += thread_cpu_nanoseconds() - cpu_start;
    }
    if (late.empty()) return;
    const double waits = static_cast<double>(late.size());
    double sum = 0;
    for (int64_t l : late) sum += static_cast<double>(l);
    std::sort(late.begin(), late.end());
    auto percentile_us = [&](double p) {
        const size_t at =
            std::min(late.size() - 1, static_cast<size_t>(p * static_cast<double>(late.size() - 1) + 0.5));
        return static_cast<double>(late[at]) / 1000.0;
    };
    state.counters["late_mean_us"] = sum / waits / 1000.0;
    state.counters["late_median_us"] = percentile_us(0.5);
    state.counters["late_p99_us"] = percentile_us(0.99);
    state.counters["late_worst_us"] = static_cast<double>(late.back()) / 1000.0;
    state.counters["cpu_us"] = static_cast<double>(cpu) / waits / 1000.0;
}
BENCHMARK(BM_PreciseSleepFiveMilliseconds)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
