// The VI Thread's pacing over ten seconds: the average retrace interval, the
// drift against 60 retraces a second, and the CPU time the thread burns per
// second. The thread's first retrace catches up with the runtime's clock at
// once and is left out; the figures are of the paced retraces after it. Each
// repetition starts a new VI Thread with its counters reset.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/guest/guest_ram.h"
#include "runtime/runtime_state.h"
#include "runtime/vi_thread.h"

namespace {

using namespace std::chrono;

std::atomic<uint64_t> retraces{0};  // the catch-up retrace included
std::atomic<int64_t> first_paced_ns{0};
std::atomic<int64_t> last_retrace_ns{0};
std::atomic<int64_t> thread_cpu_ns{0};

int64_t steady_ns() { return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count(); }

void count_retrace() {
    const int64_t now = steady_ns();
    const uint64_t before = retraces.fetch_add(1);
    if (before == 0) return;  // the catch-up retrace
    if (before == 1) first_paced_ns.store(now);
    last_retrace_ns.store(now);
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    thread_cpu_ns.store(int64_t{cpu.tv_sec} * 1000000000 + cpu.tv_nsec);
}

void BM_ViThreadPacing(benchmark::State& state) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    guestos::Runtime& runtime = guestos::runtime();
    runtime.events_rdram = ram.get();
    runtime.events.vi_callback = &count_retrace;
    for (auto _ : state) {
        retraces.store(0);
        first_paced_ns.store(0);
        last_retrace_ns.store(0);
        thread_cpu_ns.store(0);
        runtime.exit.store(false);
        const auto start = steady_clock::now();
        guestos::start_vi_thread();
        guestos::GfxAction action;
        while (steady_clock::now() - start < 10s) {
            while (runtime.actions.try_dequeue(action)) {}
            std::this_thread::sleep_for(50ms);
        }
        const double seconds = duration<double>(steady_clock::now() - start).count();
        runtime.exit.store(true);
        std::this_thread::sleep_for(50ms);  // longer than one retrace: the thread has left its loop
        while (runtime.actions.try_dequeue(action)) {}
        const uint64_t paced = retraces.load() > 0 ? retraces.load() - 1 : 0;
        const double span_ns = static_cast<double>(last_retrace_ns - first_paced_ns);
        state.counters["paced_retraces"] = static_cast<double>(paced);
        state.counters["avg_interval_ms"] = paced > 1 ? span_ns / 1e6 / static_cast<double>(paced - 1) : 0.0;
        // Paced retraces fall on the runtime clock's sixtieths of a second:
        // over the span from the first to the last, 60 a second plus the first.
        state.counters["drift_retraces"] = static_cast<double>(paced) - (60.0 * span_ns / 1e9 + 1.0);
        state.counters["cpu_ms_per_s"] = static_cast<double>(thread_cpu_ns.load()) / 1e6 / seconds;
    }
}
BENCHMARK(BM_ViThreadPacing)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
