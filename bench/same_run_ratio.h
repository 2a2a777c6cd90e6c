// A speed target measured as a ratio in one run: the measured work and its
// reference run in turn every iteration, each timed in wall and in thread CPU
// time, and the two ratios become the benchmark's counters.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>

namespace qv::bench {

inline double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sets the counters `name` (wall time) and `name`_cpu to the measured work's
// time over the reference's. The first round of each is the cold case.
template <class Measured, class Reference>
void same_run_ratio(benchmark::State& state, const std::string& name, Measured&& measured, Reference&& reference) {
    double measured_wall = 0, measured_cpu = 0, reference_wall = 0, reference_cpu = 0;
    for (auto _ : state) {
        double wall = wall_seconds(), cpu = thread_cpu_seconds();
        measured();
        measured_wall += wall_seconds() - wall;
        measured_cpu += thread_cpu_seconds() - cpu;
        wall = wall_seconds(), cpu = thread_cpu_seconds();
        reference();
        reference_wall += wall_seconds() - wall;
        reference_cpu += thread_cpu_seconds() - cpu;
    }
    state.counters[name] = reference_wall > 0 ? measured_wall / reference_wall : 0;
    state.counters[name + "_cpu"] = reference_cpu > 0 ? measured_cpu / reference_cpu : 0;
}

}  // namespace qv::bench
