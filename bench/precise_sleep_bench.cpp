// How late Kiln::preciseSleepUntil wakes from a 5 ms wait, and how much of the
// wait it spends on the processor. Goal: within 1 ms of the deadline, without
// spinning for most of the wait.
#include <benchmark/benchmark.h>
#include <time.h>

#include "renderer/app/thread_utilities.h"

namespace {

int64_t thread_cpu_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BM_PreciseSleepFiveMilliseconds(benchmark::State& state) {
    int64_t late = 0, cpu = 0, waits = 0;
    for (auto _ : state) {
        const int64_t cpu_start = thread_cpu_nanoseconds();
        const int64_t deadline = Kiln::steadyNowNanoseconds() + 5'000'000;
        late += Kiln::preciseSleepUntil(deadline) - deadline;
        cpu += thread_cpu_nanoseconds() - cpu_start;
        ++waits;
    }
    state.counters["late_us"] = static_cast<double>(late) / static_cast<double>(waits) / 1000.0;
    state.counters["cpu_us"] = static_cast<double>(cpu) / static_cast<double>(waits) / 1000.0;
}
BENCHMARK(BM_PreciseSleepFiveMilliseconds)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
