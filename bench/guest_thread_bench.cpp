// Cost of handing the processor from one guest thread to another: a round
// trip of two guest threads (send, receive, reply) and a single handover.
// Beside the latency of one handover stands the processor time the whole
// process spends per handover (user + system, from getrusage): with the
// waiting threads asleep it is at most the latency, one core's worth; a
// waiter that spins instead shows as more.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/fresh_process.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "host/system/game_thread.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"
#include "runtime/semaphore.h"
#include "runtime/thread_locals.h"

namespace {

using namespace guestos;

// Guest threads as the game arranges them: an idle thread at priority 0 that
// delivers external messages, and workers blocked on their queues. The
// benchmark thread posts a command to A's queue and waits until A is done.
class PingPong {
public:
    enum Mode : uint32_t { kRoundTrip = 0, kHandover = 1 };

    PingPong()
        : ram_(qv::allocate_guest_ram()),
          entry_("guest_empty_function", [this](uint8_t*, GuestCpuContext* ctx) { body(ctx->u32(qv::reg::a0)); }) {
        mark_game_thread();
        runtime().threads.run_thread_entry = qv::thread_callbacks().run_thread_entry;
        for (int n = 0; n < 4; ++n) make_queue(n);
        create(0, 0);  // idle
        start_thread(ram(), thread(0));
        ready_.wait();
    }

    // Runs `count` exchanges of the mode on the guest threads.
    void run(Mode mode, uint32_t count) {
        post_external_message(queue(kCommand), (static_cast<uint32_t>(mode) << 31) | count, false, kEventSp);
        done_.wait();
    }

private:
    static constexpr int kCommand = 0, kRequest = 1, kReply = 2, kOneWay = 3;
    static constexpr uint32_t kScratch = 0x80300000;

    uint8_t* ram() { return ram_.get(); }
    static uint32_t thread(int n) { return 0x80100000 + 0x100 * static_cast<uint32_t>(n); }
    static uint32_t queue(int n) { return 0x80200000 + 0x100 * static_cast<uint32_t>(n); }

    void make_queue(int n) {
        qv::write_u32(ram(), queue(n) + os_mesg_queue::kMsgCount, 1);
        qv::write_u32(ram(), queue(n) + os_mesg_queue::kMsg, queue(n) + 0x40);
    }

    void create(int n, int32_t priority) {
        create_thread(ram(), thread(n), static_cast<uint32_t>(n), 0x801EE390, static_cast<uint32_t>(n),
                      0x80400000 + 0x10000 * static_cast<uint32_t>(n), priority);
    }

    void body(uint32_t n) {
        uint8_t* r = ram();
        switch (n) {
            case 0:  // idle: start the workers, then deliver messages for good
                create(1, 10);
                create(2, 11);
                create(3, 12);
                for (int worker = 1; worker <= 3; ++worker) start_thread(r, thread(worker));
                ready_.signal();
                run_idle_loop(r);
            case 1:  // A: takes commands from the benchmark thread
                for (;;) {
                    receive_message(r, queue(kCommand), kScratch, kBlock);
                    uint32_t command = qv::read_u32(r, kScratch);
                    uint32_t count = command & 0x7FFFFFFF;
                    for (uint32_t i = 0; i < count; ++i) {
                        if ((command >> 31) == kRoundTrip) {
                            send_message(r, queue(kRequest), i, kBlock);
                            receive_message(r, queue(kReply), kScratch + 4, kBlock);
                        } else {
                            send_message(r, queue(kOneWay), i, kBlock);
                        }
                    }
                    done_.signal();
                }
            case 2:  // B: answers each request
                for (;;) {
                    receive_message(r, queue(kRequest), kScratch + 8, kBlock);
                    send_message(r, queue(kReply), qv::read_u32(r, kScratch + 8), kBlock);
                }
            case 3:  // C: takes a message and blocks again
                for (;;) receive_message(r, queue(kOneWay), 0, kBlock);
        }
    }

    qv::GuestRam ram_;
    qv::GuestFake entry_;
    Semaphore ready_;
    Semaphore done_;
};

PingPong& world() {
    static PingPong* const threads = new PingPong;  // its guest threads never end
    return *threads;
}

constexpr uint32_t kBatch = 1000;

// Runs batches of the mode and reports per handover: the wall time (the
// latency, as each handover waits for the one before) and the process's CPU time.
void run_handovers(benchmark::State& state, PingPong::Mode mode, int64_t handovers_per_batch) {
    PingPong& threads = world();
    const int64_t wall_start = qv::bench::steady_ns();
    const int64_t cpu_start = qv::bench::process_cpu_ns();
    for (auto _ : state) threads.run(mode, kBatch);
    const double handovers = static_cast<double>(state.iterations() * handovers_per_batch);
    const double wall_us = static_cast<double>(qv::bench::steady_ns() - wall_start) / 1e3;
    const double cpu_us = static_cast<double>(qv::bench::process_cpu_ns() - cpu_start) / 1e3;
    state.SetItemsProcessed(state.iterations() * handovers_per_batch);
    state.counters["latency_us"] = wall_us / handovers;
    state.counters["cpu_us_per_handover"] = cpu_us / handovers;
    state.counters["busy_cores"] = wall_us > 0 ? cpu_us / wall_us : 0.0;
}

// Two handovers per round trip: to B with the request, back to A with the reply.
void BM_GuestRoundTrip(benchmark::State& state) { run_handovers(state, PingPong::kRoundTrip, kBatch * 2); }
BENCHMARK(BM_GuestRoundTrip)->UseRealTime();

// Each send wakes C at once and C's next receive hands back: two handovers.
void BM_GuestHandover(benchmark::State& state) { run_handovers(state, PingPong::kHandover, kBatch * 2); }
BENCHMARK(BM_GuestHandover)->UseRealTime();

}  // namespace
