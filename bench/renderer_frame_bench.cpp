// The renderer's frame costs on the software Vulkan device (they need an X
// display: run under xvfb-run), on the synthetic frame of tests/support's
// frame road: a fill, then 2,000 textured triangles in 16-vertex loads with a
// few state changes, its vertices from a generator seeded at run time.
//
// BM_RendererFrameCpu: the Gfx Thread's CPU for one frame (interpreter, F3D
// handlers, State, uploads and the hand-over; the list itself is written
// before the clock starts) and the workload thread's CPU for the same frame,
// render to RAM off as below (pair preparation, the framebuffer renderer's
// pairs, recording; waiting for the GPU costs no CPU), beside a reference
// measured in the same run: one copy and one XXH3 pass over the frame's
// draw-data bytes. The target: at most 0.5 ms of CPU per frame on the 2-core
// machine; "frame_cpu_over_reference" states it as a ratio. The first, cold
// frame (nothing cached, no pipeline specialised) is reported on its own.
// Beside them: the GPU time of the frame's command list ("gpu_ms", from its
// timestamps) and the whole process's CPU per frame ("process_cpu_ms"; the
// software device draws on threads of its own, so most of it is the GPU's).
// The context switches of both threads per frame ("gfx_switches",
// "workload_switches": the times each one waited, for another thread or the
// GPU; "workload_preempted": the times the machine took its core away) do
// not depend on the machine's load the way the times do.
//
// BM_RendererInterpolation120: the 30 Hz game (a new picture every second VI,
// VIs paced at 60 Hz) on a 120 Hz target at scale 1, 320x240, render to RAM
// off, the display rate unknown, timed after the specialised pipelines
// exist. The window is 320x240 too: the software device's window system
// sends every image to the X server while it holds the device's only queue,
// so a larger window measures that transfer (at 640x480, about 4 ms of
// each frame) more than the renderer. The target: 120 output frames a second with no deadline skips; as a
// ratio, "interpolated_over_weight1": a frame of the 120 Hz run costs at most
// 1.25 times a frame of the same workload at the game's own rate, measured
// in the same run (the renderer's per-frame "Renderer (CPU)" time). Beside
// them, to tell our work from the software device's drawing: the GPU time of
// a frame of the 120 Hz run ("gpu_frame_ms") and the workload thread's CPU per
// output frame ("workload_cpu_frame_ms"), against the frame's share of the
// second ("frame_budget_ms"), and the cores the whole process kept busy
// ("process_cores").
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <xxhash.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "renderer/app/application.h"
#include "renderer/base/sample_timer.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/workload_queue.h"
#include "tests/support/frame_road.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"

namespace {

using qv::test::FrameRoad;
using qv::test::kRoadFramebuffers;

constexpr uint32_t kFrameBenchTriangles = 2000;

double clockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The voluntary (waits) and involuntary (preemptions) context switches of one thread.
struct ThreadSwitches {
    double waits = 0;
    double preempted = 0;
};

ThreadSwitches ownSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {static_cast<double>(usage.ru_nvcsw), static_cast<double>(usage.ru_nivcsw)};
}

// The task id of this process's thread with this name; 0 when there is none.
long threadNamed(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    long found = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            found = std::strtol(entry->d_name, nullptr, 10);
            break;
        }
    }
    closedir(tasks);
    return found;
}

ThreadSwitches taskSwitches(long task) {
    ThreadSwitches switches;
    std::ifstream status("/proc/self/task/" + std::to_string(task) + "/status");
    std::string key;
    double value = 0;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:" && status >> value) switches.waits = value;
        if (key == "nonvoluntary_ctxt_switches:" && status >> value) switches.preempted = value;
    }
    return switches;
}

// The application in a window of its own, the game's size at scale 1, on
// the software device.
struct RoadBench {
    qv::GuestRam ram = qv::allocate_guest_ram();
    Kiln::FakeConsole console;
    qv::test::TempDir folder;
    SDL_Window* window = nullptr;
    std::unique_ptr<FrameRoad> road;
    std::unique_ptr<Kiln::Application> app;

    // False (with the reason) when there is no display or driver.
    bool open(benchmark::State& state, int32_t refreshRate) {
        if (std::getenv("DISPLAY") == nullptr || !qv::test::use_software_vulkan() ||
            SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            state.SkipWithError("needs an X display (xvfb-run) and the software Vulkan driver");
            return false;
        }
        window = SDL_CreateWindow("kiln bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240,
                                  SDL_WINDOW_VULKAN);
        road = std::make_unique<FrameRoad>(ram.get(), std::random_device{}());
        app = road->makeApplication(console, window, folder.path(), refreshRate);
        // The frame is drawn on the GPU only: no copy back to guest RAM.
        app->emulatorConfig.renderToRAM = false;
        if (window == nullptr || app->setup(0) != 0) {
            state.SkipWithError("the renderer could not be set up");
            return false;
        }
        road->install(*app);
        return true;
    }

    ~RoadBench() {
        if (app != nullptr) app->end();
        app.reset();
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Sends the frame for this framebuffer and waits until the workload
    // thread has finished it.
    void sendAndFinish(uint32_t framebuffer) {
        sendFrame(framebuffer);
        Kiln::WorkloadQueue& queue = *app->workloadQueue;
        queue.waitForWorkloadId(queue.workloads[queue.previousCursor()].workloadId);
        queue.waitForIdle();
    }

    void sendFrame(uint32_t framebuffer) {
        road->writeTexturedFrame(framebuffer, kFrameBenchTriangles);
        road->sendTask(*app);
    }

    // The draw-data bytes of the last workload, as the State uploaded them.
    std::vector<uint8_t> drawDataBytes() {
        Kiln::WorkloadQueue& queue = *app->workloadQueue;
        const Kiln::Workload& w = queue.workloads[queue.previousCursor()];
        std::vector<uint8_t> bytes;
        auto add = [&](const auto& array) {
            const auto* data = reinterpret_cast<const uint8_t*>(array.data());
            bytes.insert(bytes.end(), data, data + array.size() * sizeof(array[0]));
        };
        add(w.positions);
        add(w.texcoords);
        add(w.colors);
        add(w.viewProjIndices);
        add(w.worldIndices);
        add(w.faceIndices);
        add(w.rdpPosFloats);
        add(w.rdpTcFloats);
        add(w.rdpColFloats);
        return bytes;
    }

    // The mean of the renderer's per-frame "Renderer (CPU)" milliseconds.
    double meanFrameMilliseconds() { return meanSample(app->workloadQueue->rendererCPUTimer); }
    // The mean of its per-frame GPU milliseconds (the command list's timestamps).
    double meanGpuMilliseconds() { return meanSample(app->workloadQueue->rendererGPUTimer); }

    double meanSample(const Kiln::SampleTimer& timer) {
        std::vector<double> samples;
        {
            std::lock_guard lock(app->sharedQueueState->renderTargetMutex);
            samples = timer.getSamples();
        }
        double sum = 0;
        int count = 0;
        for (const double sample : samples) {
            if (sample > 0) {
                sum += sample;
                ++count;
            }
        }
        return count == 0 ? 0 : sum / count;
    }

    // `updates` VIs paced at 60 Hz, a new frame every second one, the
    // picture alternating between the two framebuffers.
    void runVIs(int updates) {
        auto next = std::chrono::steady_clock::now();
        for (int update = 0; update < updates; ++update) {
            const uint32_t framebuffer = kRoadFramebuffers[(update / 2) % 2];
            if (update % 2 == 0) sendFrame(framebuffer);
            FrameRoad::showFramebuffer(console, framebuffer);
            app->updateScreen();
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        FrameRoad::waitForPresents(*app);
    }
};

void BM_RendererFrameCpu(benchmark::State& state) {
    RoadBench bench;
    if (!bench.open(state, 0)) return;
    Kiln::WorkloadQueue& queue = *bench.app->workloadQueue;
    clockid_t workloadClock{};
    pthread_getcpuclockid(queue.thread.native_handle(), &workloadClock);
    const clockid_t ownClock = CLOCK_THREAD_CPUTIME_ID;

    // The cold frame.
    bench.road->writeTexturedFrame(kRoadFramebuffers[0], kFrameBenchTriangles);
    double gfx = clockSeconds(ownClock), work = clockSeconds(workloadClock);
    bench.road->sendTask(*bench.app);
    const double coldGfx = clockSeconds(ownClock) - gfx;
    queue.waitForWorkloadId(queue.workloads[queue.previousCursor()].workloadId);
    queue.waitForIdle();
    const double coldWork = clockSeconds(workloadClock) - work;
    bench.app->rasterShaderCache->waitUntilIdle();

    std::vector<uint8_t> source = bench.drawDataBytes();
    std::vector<uint8_t> copy(source.size());
    uint64_t sink = 0;
    double gfxCpu = 0, workCpu = 0, gfxWall = 0, referenceCpu = 0, referenceWall = 0;
    uint32_t frame = 0;
    double processCpu = 0;
    const long workloadTask = threadNamed("Kiln Workload");
    ThreadSwitches gfxSwitches, workloadSwitches;
    for (auto _ : state) {
        const uint32_t framebuffer = kRoadFramebuffers[++frame % 2];
        bench.road->writeTexturedFrame(framebuffer, kFrameBenchTriangles);
        const double process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        work = clockSeconds(workloadClock);
        const ThreadSwitches workloadBefore = taskSwitches(workloadTask);
        double wall = qv::bench::wall_seconds();
        const ThreadSwitches gfxBefore = ownSwitches();
        gfx = clockSeconds(ownClock);
        bench.road->sendTask(*bench.app);
        gfxCpu += clockSeconds(ownClock) - gfx;
        const ThreadSwitches gfxAfter = ownSwitches();
        gfxWall += qv::bench::wall_seconds() - wall;
        queue.waitForWorkloadId(queue.workloads[queue.previousCursor()].workloadId);
        queue.waitForIdle();
        workCpu += clockSeconds(workloadClock) - work;
        const ThreadSwitches workloadAfter = taskSwitches(workloadTask);
        gfxSwitches.waits += gfxAfter.waits - gfxBefore.waits;
        gfxSwitches.preempted += gfxAfter.preempted - gfxBefore.preempted;
        workloadSwitches.waits += workloadAfter.waits - workloadBefore.waits;
        workloadSwitches.preempted += workloadAfter.preempted - workloadBefore.preempted;
        processCpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;

        wall = qv::bench::wall_seconds();
        const double cpu = clockSeconds(ownClock);
        std::memcpy(copy.data(), source.data(), source.size());
        sink += XXH3_64bits(copy.data(), copy.size());
        benchmark::DoNotOptimize(sink);
        referenceCpu += clockSeconds(ownClock) - cpu;
        referenceWall += qv::bench::wall_seconds() - wall;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["gfx_cpu_ms"] = 1000.0 * gfxCpu / frames;
    state.counters["gfx_wall_ms"] = 1000.0 * gfxWall / frames;
    state.counters["workload_cpu_ms"] = 1000.0 * workCpu / frames;
    state.counters["frame_cpu_ms"] = 1000.0 * (gfxCpu + workCpu) / frames;
    state.counters["reference_cpu_ms"] = 1000.0 * referenceCpu / frames;
    state.counters["reference_wall_ms"] = 1000.0 * referenceWall / frames;
    state.counters["frame_cpu_over_reference"] = referenceCpu > 0 ? (gfxCpu + workCpu) / referenceCpu : 0;
    state.counters["cold_gfx_cpu_ms"] = 1000.0 * coldGfx;
    state.counters["cold_workload_cpu_ms"] = 1000.0 * coldWork;
    state.counters["draw_data_bytes"] = static_cast<double>(source.size());
    state.counters["gpu_ms"] = bench.meanGpuMilliseconds();
    state.counters["process_cpu_ms"] = 1000.0 * processCpu / frames;
    state.counters["gfx_switches"] = gfxSwitches.waits / frames;
    state.counters["gfx_preempted"] = gfxSwitches.preempted / frames;
    state.counters["workload_switches"] = workloadTask != 0 ? workloadSwitches.waits / frames : -1;
    state.counters["workload_preempted"] = workloadTask != 0 ? workloadSwitches.preempted / frames : -1;
}
BENCHMARK(BM_RendererFrameCpu)->Unit(benchmark::kMillisecond)->Iterations(30);

// One run at the game's own rate, then one at 120 Hz, each in its own
// application, each after a warm-up that leaves the pipelines specialised.
void BM_RendererInterpolation120(benchmark::State& state) {
    constexpr int kWarmUpVIs = 120;
    constexpr int kMeasuredVIs = 240;  // 4 seconds
    for (auto _ : state) {
        double weightOneMs = 0;
        {
            RoadBench own;
            if (!own.open(state, 0)) return;
            own.runVIs(kWarmUpVIs);
            own.app->rasterShaderCache->waitUntilIdle();
            own.runVIs(kMeasuredVIs);
            weightOneMs = own.meanFrameMilliseconds();
        }
        RoadBench fast;
        if (!fast.open(state, 120)) return;
        fast.runVIs(kWarmUpVIs);
        fast.app->rasterShaderCache->waitUntilIdle();
        Kiln::WorkloadQueue& queue = *fast.app->workloadQueue;
        Kiln::PresentQueue& presents = *fast.app->presentQueue;
        std::unique_lock busy(queue.busyMutex);
        const Kiln::WorkloadQueue::SkipCounts skipsBefore = queue.skips;
        busy.unlock();
        const uint64_t imagesBefore = presents.presentedImages;
        clockid_t workloadClock{};
        pthread_getcpuclockid(queue.thread.native_handle(), &workloadClock);
        const double workloadStart = clockSeconds(workloadClock);
        const long workloadTask = threadNamed("Kiln Workload");
        const ThreadSwitches switchesBefore = taskSwitches(workloadTask);
        const double processStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double start = qv::bench::wall_seconds();
        fast.runVIs(kMeasuredVIs);
        const double seconds = qv::bench::wall_seconds() - start;
        const double workloadCpu = clockSeconds(workloadClock) - workloadStart;
        const ThreadSwitches switchesAfter = taskSwitches(workloadTask);
        const double processCpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        busy.lock();
        const Kiln::WorkloadQueue::SkipCounts skipsAfter = queue.skips;
        busy.unlock();
        const double interpolatedMs = fast.meanFrameMilliseconds();
        const double images = static_cast<double>(presents.presentedImages - imagesBefore);
        state.counters["output_fps"] = images / seconds;
        state.counters["gpu_frame_ms"] = fast.meanGpuMilliseconds();
        state.counters["workload_cpu_frame_ms"] = images > 0 ? 1000.0 * workloadCpu / images : 0;
        state.counters["workload_switches_frame"] =
            images > 0 && workloadTask != 0 ? (switchesAfter.waits - switchesBefore.waits) / images : -1;
        state.counters["frame_budget_ms"] = 1000.0 / 120.0;
        state.counters["process_cores"] = processCpu / seconds;
        state.counters["deadline_skips"] = static_cast<double>(skipsAfter.deadline - skipsBefore.deadline);
        state.counters["new_workload_skips"] = static_cast<double>(skipsAfter.newWorkload - skipsBefore.newWorkload);
        state.counters["weight1_frame_ms"] = weightOneMs;
        state.counters["interpolated_frame_ms"] = interpolatedMs;
        state.counters["interpolated_over_weight1"] = weightOneMs > 0 ? interpolatedMs / weightOneMs : 0;
    }
}
BENCHMARK(BM_RendererInterpolation120)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
