// A measured piece of work against its reference in the same run: the two
// run alternately, each iteration, and the ratios of their summed wall and
// CPU times become the counters `name` and `name` + "_cpu". `prepare` runs
// before each pair, untimed.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>

namespace qv::bench {

inline double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename Prepare, typename Measured, typename Reference>
void report_same_run_ratio(benchmark::State& state, const std::string& name, Prepare prepare, Measured measured,
                           Reference reference) {
    double measured_wall = 0, measured_cpu = 0, reference_wall = 0, reference_cpu = 0;
    for (auto _ : state) {
        prepare();
        double wall = wall_seconds(), cpu = cpu_seconds();
        measured();
        measured_wall += wall_seconds() - wall;
        measured_cpu += cpu_seconds() - cpu;
        wall = wall_seconds(), cpu = cpu_seconds();
        reference();
        reference_wall += wall_seconds() - wall;
        reference_cpu += cpu_seconds() - cpu;
    }
    state.counters[name] = reference_wall > 0 ? measured_wall / reference_wall : 0;
    state.counters[name + "_cpu"] = reference_cpu > 0 ? measured_cpu / reference_cpu : 0;
}

}  // namespace qv::bench
