// The colour conversion of a render target into guest RAM (the fbWriteColor
// pass that render to RAM runs for every pair of every frame) on the software
// Vulkan device, for a 320x240 16-bit framebuffer, against the depth
// conversion of a target of the same size measured in the same run (one
// fetch and one encoding a pixel, the same dispatch shape). The software
// device runs compute dispatches on threads of its own, so the CPU figures are
// the whole process's ("_cpu"), beside the wall-clock ratio.
//
// BM_FramebufferWriteColor: warm, after both conversions ran once.
// BM_FramebufferWriteColorCold: the first conversion of each kind on a new
// device, which also compiles the device's code for the pass.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/render_target.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "tests/support/software_vulkan.h"

namespace {

constexpr uint32_t kWriteBenchWidth = 320;
constexpr uint32_t kWriteBenchHeight = 240;
constexpr uint8_t kWriteBenchColorFormat = 0;  // RGBA
constexpr uint8_t kWriteBenchDepthFormat = 5;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A device, the library, and a colour and a depth target with their
// framebuffers, both cleared once; the members go in reverse order, the
// device after everything made on it.
struct WriteBenchDevice {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<Kiln::CommandWorker> worker;
    std::unique_ptr<Kiln::ShaderLibrary> library;
    std::unique_ptr<Kiln::RenderTarget> color;
    std::unique_ptr<Kiln::RenderTarget> depth;
    Kiln::Framebuffer colorFramebuffer;
    Kiln::Framebuffer depthFramebuffer;

    bool setUp() {
        if (!qv::test::use_software_vulkan()) return false;
        renderInterface = rhi::CreateVulkanInterface();
        if (renderInterface == nullptr) return false;
        device = renderInterface->createDevice("llvmpipe");
        if (device == nullptr) return false;
        worker = std::make_unique<Kiln::CommandWorker>(device.get(), "Bench", rhi::RenderCommandListType::DIRECT);
        library = std::make_unique<Kiln::ShaderLibrary>(false, false);
        rhi::RenderMultisampling single = Kiln::makeMultisampling(1, false);
        if (!library->setupCommonPipelines(renderInterface.get(), device.get()) ||
            !library->setupMultisamplingPipelines(renderInterface.get(), device.get(), single)) {
            return false;
        }
        color = std::make_unique<Kiln::RenderTarget>(0x100000, Kiln::kRenderTargetUsageColor, single, false);
        depth = std::make_unique<Kiln::RenderTarget>(0x200000, Kiln::kRenderTargetUsageDepth, single, false);
        for (auto [framebuffer, address] : {std::pair{&colorFramebuffer, 0x100000u}, {&depthFramebuffer, 0x200000u}}) {
            framebuffer->addressStart = address;
            framebuffer->siz = 2;
            framebuffer->width = kWriteBenchWidth;
            framebuffer->height = kWriteBenchHeight;
        }
        record([&] {
            color->resize(worker.get(), kWriteBenchWidth, kWriteBenchHeight);
            depth->resize(worker.get(), kWriteBenchWidth, kWriteBenchHeight);
            color->clearColorTarget(worker.get());
            depth->clearDepthTarget(worker.get());
        });
        return true;
    }

    template <typename Work>
    void record(Work work) {
        worker->commandList->begin();
        work();
        worker->commandList->end();
        worker->execute();
        worker->wait();
    }

    void convert(bool ofColor) {
        Kiln::Framebuffer& framebuffer = ofColor ? colorFramebuffer : depthFramebuffer;
        Kiln::RenderTarget* target = ofColor ? color.get() : depth.get();
        record([&] {
            framebuffer.converter.resetUploadRing();
            framebuffer.copyTargetToReadback(worker.get(), target, kWriteBenchWidth, 0, kWriteBenchHeight,
                                             ofColor ? kWriteBenchColorFormat : kWriteBenchDepthFormat, 0,
                                             library.get());
        });
    }

};

struct WriteBenchTimes {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
void addTimed(WriteBenchTimes& times, Work work) {
    const double wall = wallSeconds();
    const double cpu = processCpuSeconds();
    work();
    times.wall += wallSeconds() - wall;
    times.cpu += processCpuSeconds() - cpu;
}

void reportRatio(benchmark::State& state, const WriteBenchTimes& measured, const WriteBenchTimes& reference) {
    state.counters["color_over_depth"] = reference.wall > 0 ? measured.wall / reference.wall : 0;
    state.counters["color_over_depth_cpu"] = reference.cpu > 0 ? measured.cpu / reference.cpu : 0;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["color_cpu_ms"] = iterations > 0 ? measured.cpu * 1e3 / iterations : 0;
    state.counters["color_wall_ms"] = iterations > 0 ? measured.wall * 1e3 / iterations : 0;
}

void BM_FramebufferWriteColor(benchmark::State& state) {
    WriteBenchDevice bench;
    if (!bench.setUp()) {
        state.SkipWithError("no software Vulkan device");
        return;
    }
    bench.convert(true);
    bench.convert(false);
    WriteBenchTimes color, depth;
    for (auto _ : state) {
        addTimed(color, [&] { bench.convert(true); });
        addTimed(depth, [&] { bench.convert(false); });
    }
    reportRatio(state, color, depth);
}
BENCHMARK(BM_FramebufferWriteColor)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FramebufferWriteColorCold(benchmark::State& state) {
    WriteBenchTimes color, depth;
    for (auto _ : state) {
        WriteBenchDevice bench;
        if (!bench.setUp()) {
            state.SkipWithError("no software Vulkan device");
            return;
        }
        addTimed(color, [&] { bench.convert(true); });
        addTimed(depth, [&] { bench.convert(false); });
    }
    reportRatio(state, color, depth);
}
BENCHMARK(BM_FramebufferWriteColorCold)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
