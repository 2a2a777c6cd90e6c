#include "host/render/render_context.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "host/bridges/sp_task_bridges.h"
#include "host/entry/program_state.h"
#include "host/render/display_list_hooks.h"
#include "host/render/menu_hooks.h"
#include "host/rom/process_rom.h"
#include "renderer/app/application.h"
#include "renderer/gpu/frame_cost_trace.h"
#include "renderer/gpu/presentation_trace.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/hle/gbi.h"
#include "renderer/hle/segmented_address.h"
#include "runtime/os_task.h"
#include "runtime/video_interface.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

using guestos::OSTask;
using Kiln::UserConfiguration;

constexpr int32_t kRuntimeVulkan = 2;
constexpr uint32_t kAddressMask = 0x3FFFFFF;
constexpr uint64_t kTracedTasks = 12;
constexpr uint64_t kMetricsInterval = 120;
constexpr uint32_t kCodeSegmentAddress = 0x802447C0;
constexpr uint32_t kOverlayCodeBytes = 741744;
// 16:9 as the nearest double, not the configuration's single-precision default.
constexpr double kWideAspect = 16.0 / 9.0;

// The blocks and registers handed to the renderer in place of the console's;
// the port never fills the blocks or writes the display-processor registers.
// Touched on the Gfx Thread only.
struct ConsoleBlocks {
    alignas(8) uint8_t header[64] = {};
    alignas(8) uint8_t dmem[4096] = {};
    alignas(8) uint8_t imem[4096] = {};
    uint32_t mi_intr_reg = 0;
    uint32_t dpc_registers[8] = {};  // start, end, current, status, clock, bufbusy, pipebusy, tmem
};

ConsoleBlocks console_blocks;
// The DP-signal flag of the task now running.
bool pending_dp_signal = false;

// The renderer raised interrupt bits: a display-processor interrupt signals
// the task's completion to the runtime when the task asked for it.
void check_interrupts() {
    if ((console_blocks.mi_intr_reg & Kiln::kMIInterruptDP) == 0) return;
    set_dp_event_pending(pending_dp_signal);
    console_blocks.mi_intr_reg &= ~Kiln::kMIInterruptDP;
}

Kiln::Application::Core make_core(uint8_t* rdram, const guestos::NativeWindow& window) {
    Kiln::Application::Core core;
    core.window = static_cast<SDL_Window*>(window.handle);
    core.HEADER = console_blocks.header;
    core.RDRAM = rdram;
    core.DMEM = console_blocks.dmem;
    core.IMEM = console_blocks.imem;
    core.MI_INTR_REG = &console_blocks.mi_intr_reg;
    uint32_t* dpc = console_blocks.dpc_registers;
    core.DPC_START_REG = &dpc[0];
    core.DPC_END_REG = &dpc[1];
    core.DPC_CURRENT_REG = &dpc[2];
    core.DPC_STATUS_REG = &dpc[3];
    core.DPC_CLOCK_REG = &dpc[4];
    core.DPC_BUFBUSY_REG = &dpc[5];
    core.DPC_PIPEBUSY_REG = &dpc[6];
    core.DPC_TMEM_REG = &dpc[7];
    guestos::ViRegisters& vi = *guestos::get_vi_registers();
    namespace r = guestos::vi_register;
    core.VI_STATUS_REG = &vi[r::kStatus];
    core.VI_ORIGIN_REG = &vi[r::kOrigin];
    core.VI_WIDTH_REG = &vi[r::kWidth];
    core.VI_INTR_REG = &vi[r::kVIntr];
    core.VI_V_CURRENT_LINE_REG = &vi[r::kCurrent];
    core.VI_TIMING_REG = &vi[r::kBurst];
    core.VI_V_SYNC_REG = &vi[r::kVSync];
    core.VI_H_SYNC_REG = &vi[r::kHSync];
    core.VI_LEAP_REG = &vi[r::kLeap];
    core.VI_H_START_REG = &vi[r::kHStart];
    core.VI_V_START_REG = &vi[r::kVStart];
    core.VI_V_BURST_REG = &vi[r::kVBurst];
    core.VI_X_SCALE_REG = &vi[r::kXScale];
    core.VI_Y_SCALE_REG = &vi[r::kYScale];
    core.checkInterrupts = check_interrupts;
    return core;
}

// The game's code segment as it lies in guest RAM, in the guest's byte order.
std::vector<uint8_t> guest_code_segment(const uint8_t* rdram) {
    std::vector<uint8_t> code(kOverlayCodeBytes);
    const uint32_t offset = kCodeSegmentAddress - 0x80000000u;
    for (uint32_t i = 0; i < kOverlayCodeBytes; ++i) code[i] = rdram[(offset + i) ^ 3];
    return code;
}

bool supported_ucode(const Kiln::GBI* gbi) {
    return gbi != nullptr && gbi->family != Kiln::UcodeFamily::RDPCommandsOnly;
}

// The cell visibility's box test: its microcode writes the display-processor
// commands to the task's output buffer, for the game to read, and sends
// nothing to the display processor.
bool is_visibility_test_task(uint32_t ucode, uint32_t ucode_data) {
    return ucode == VisTestTask::kMicrocode && ucode_data == VisTestTask::kMicrocodeData;
}

// The task's microcode address and the digests identification computed for it.
void report_unsupported_visibility_ucode(uint32_t ucode, const Kiln::UcodeDigests& digests) {
    write_event_line(format_text("{\"event\":\"visibility_ucode_unsupported\",\"ucode\":\"0x%08X\",\"text_size\":%u,"
                                 "\"text_hash\":\"0x%016llX\",\"data_size\":%u,\"data_hash\":\"0x%016llX\"}\n",
                                 ucode, digests.textSize, static_cast<unsigned long long>(digests.textHash),
                                 digests.dataSize, static_cast<unsigned long long>(digests.dataHash)),
                     true);
}

class Context final : public guestos::renderer::RendererContext {
public:
    Context(uint8_t* rdram, const guestos::NativeWindow& window) : rdram_(rdram) {
        Kiln::ApplicationConfiguration app_config;
        app_config.appId = "quarvak-feasibility";
        app_config.userFolder.clear();
        app_config.detectUserFolder = true;
        app_config.useConfigurationFile = false;
        application_ = std::make_unique<Kiln::Application>(make_core(rdram, window), app_config);

        const ProgramState& state = program_state();
        apply_render_settings(state.effective, state.published_scale, state.published_wide, state.published_refresh,
                              application_->userConfig, application_->enhancementConfig);

        if (menu_hooks().init_pc_settings_overlay != nullptr) {
            const std::vector<uint8_t> code = guest_code_segment(rdram);
            menu_hooks().init_pc_settings_overlay(process_rom(), code);
        }

        setup_result_ = application_->setup(0);
        if (setup_result_ != 0) fatal_event("kiln_setup", static_cast<uint32_t>(setup_result_));
        write_event_line(format_text("{\"event\":\"kiln_device_ready\",\"gpu\":\"%s\"}\n",
                                     json_escape(application_->device->getDescription().name).c_str()),
                         true);
    }

    bool valid() override { return application_ != nullptr; }
    int32_t setup_result() override { return setup_result_; }
    int32_t chosen_graphics_api() override { return kRuntimeVulkan; }
    // Graphics settings reach the renderer only through the construction and
    // the PC settings menu's filters.
    bool update_config(const guestos::renderer::GraphicsConfig&, const guestos::renderer::GraphicsConfig&) override {
        return true;
    }
    void enable_instant_present() override {}

    void send_dl(const OSTask* task) override {
        if (std::optional<Settings> published = menu_hooks().copy_effective_settings()) {
            apply_render_filters(*published, application_->userConfig);
            application_->setUserConfig(false);
            write_event_line(
                format_text("{\"event\":\"pc_filters_applied\",\"presentation\":\"%s\",\"texture\":\"%s\"}\n",
                            json_escape(published->presentation).c_str(), json_escape(published->texture).c_str()));
        }
        const uint32_t ucode = task->word(OSTask::kUcode);
        const uint32_t ucode_data = task->word(OSTask::kUcodeData);
        const uint32_t display_list = task->data_pointer();
        pending_dp_signal = find_rsp_task_metadata(display_list);
        set_dp_event_pending(false);
        const uint64_t seq = gfx_task_count.fetch_add(1) + 1;
        report_task_start(seq, ucode, display_list);

        Kiln::Interpreter& interpreter = *application_->interpreter;
        application_->state->rsp->reset();
        interpreter.loadUCodeGBI(ucode & kAddressMask, ucode_data & kAddressMask, true);
        apply_l3d_adapter(interpreter, ucode & kAddressMask, ucode_data & kAddressMask);
        apply_display_list_hooks(interpreter, ucode & kAddressMask);
        if (is_visibility_test_task(ucode, ucode_data)) {
            run_visibility_test(interpreter, seq, ucode, ucode_data, display_list);
            return;
        }
        require_supported_ucode(interpreter.hleGBI, ucode);
        report_task_ucode(seq, ucode, display_list);
        Kiln::ThreadCostClock cost;
        const bool cost_traced = frame_cost_trace_enabled();
        if (cost_traced) cost.start();
        application_->processDisplayLists(rdram_, display_list & kAddressMask, 0, true);
        if (cost_traced) {
            const Kiln::ThreadCost spent = cost.elapsed();
            trace_frame_cost("display_list", "workload", application_->state->workloadCounter, cost.startNs(), spent,
                             format_text(",\"list\":%u,\"commands\":%llu", display_list & kAddressMask,
                                         static_cast<unsigned long long>(interpreter.walkCommands)));
        }
    }

    // One blank frame: the whole 320x240 16-bit image at the address in the
    // current fill colour.
    void send_dummy_workload(uint32_t framebuffer) override {
        Kiln::State& state = *application_->state;
        state.beginDisplayListTimer();
        state.rdp->setColorImage(0, 2, 320, framebuffer);
        state.rdp->setOtherMode(0x382C30, 0);
        state.rdp->drawFillRect(0, 0, 1280, 960);
        state.fullSync();
        state.endDisplayListTimer();
    }

    void update_screen() override {
        application_->updateScreen();
        const uint64_t vi = vi_count.load();
        if (vi < last_metrics_vi_ + kMetricsInterval) return;
        last_metrics_vi_ = vi;
        report_metrics();
        report_render_cost(vi);
        report_render_trace(vi);
    }

    void shutdown() override { application_->end(); }

    uint32_t get_display_framerate() override { return application_->sharedQueueState->displayRefreshRate.load(); }

    float get_resolution_scale() override { return static_cast<float>(program_state().published_scale); }

private:
    // The box test's list is not drawn: on the console its output reaches
    // only its buffer, while here the display processor's state (the colour
    // image the last task set among it) is kept from task to task, so its
    // triangles would land on the screen. The buffer stays as it was, which
    // the game reads as visible. A microcode the renderer cannot interpret
    // costs the culling only: one event line names it by its digests, where
    // any other task's would end the program.
    void run_visibility_test(const Kiln::Interpreter& interpreter, uint64_t seq, uint32_t ucode, uint32_t ucode_data,
                             uint32_t display_list) {
        if (!supported_ucode(interpreter.hleGBI) && !visibility_ucode_reported_) {
            visibility_ucode_reported_ = true;
            const Kiln::UcodeDigests digests =
                interpreter.gbiManager.digests(rdram_, ucode & kAddressMask & Kiln::kGeometryAddressMask,
                                               ucode_data & kAddressMask & Kiln::kGeometryAddressMask);
            report_unsupported_visibility_ucode(ucode, digests);
        }
        report_task_ucode(seq, ucode, display_list);
    }

    void report_metrics() {
        Kiln::QueueSharedState& shared = *application_->sharedQueueState;
        uint32_t target_rate = 0;
        {
            std::lock_guard lock(shared.configurationMutex);
            target_rate = shared.targetRate;
        }
        uint32_t game_rate = 0;
        std::pair<uint32_t, uint32_t> size;
        {
            std::lock_guard lock(shared.renderTargetListMutex);
            game_rate = shared.gameRate;
            size = largest_render_target(shared.renderTargetManager);
        }
        uint32_t batch_count = 0;
        uint32_t consumed = 0;
        {
            std::lock_guard lock(shared.batchMutex);
            for (const Kiln::PresentBatch& batch : shared.presentBatches) {
                batch_count += batch.batchCount;
                consumed += batch.consumed;
            }
        }
        write_event_line(format_text(
            "{\"event\":\"kiln_metrics\",\"width\":%u,\"height\":%u,\"target_rate\":%u,\"original_rate\":%u,"
            "\"interpolated_count_snapshot\":%u,\"presented_snapshot\":%u}\n",
            size.first, size.second, target_rate, game_rate, batch_count, consumed));
    }

    void report_render_cost(uint64_t vi) {
        std::vector<double> gpu;
        std::vector<double> cpu;
        {
            std::lock_guard lock(application_->sharedQueueState->renderTargetMutex);
            gpu = application_->workloadQueue->rendererGPUTimer.getSamples();
            cpu = application_->workloadQueue->rendererCPUTimer.getSamples();
        }
        const SampleStatistics g = sample_statistics(std::move(gpu));
        const SampleStatistics c = sample_statistics(std::move(cpu));
        write_event_line(format_text(
            "{\"event\":\"kiln_render_cost\",\"vi\":%llu,\"gpu_samples\":%.0f,\"gpu_mean_ms\":%.4f,\"gpu_p95_ms\":%.4f,"
            "\"gpu_max_ms\":%.4f,\"cpu_samples\":%.0f,\"cpu_mean_ms\":%.4f,\"cpu_p95_ms\":%.4f,\"cpu_max_ms\":%.4f}\n",
            static_cast<unsigned long long>(vi), g.count, g.mean, g.p95, g.max, c.count, c.mean, c.p95, c.max));
    }

    uint8_t* rdram_;
    std::unique_ptr<Kiln::Application> application_;
    int32_t setup_result_ = 0;
    uint64_t last_metrics_vi_ = 0;  // VI count of the last metrics report
    bool visibility_ucode_reported_ = false;
};

}  // namespace

std::unique_ptr<guestos::renderer::RendererContext> create_render_context(uint8_t* rdram,
                                                                          const guestos::NativeWindow& window, bool) {
    // An exception must not end the Gfx Thread unreported.
    try {
        return std::make_unique<Context>(rdram, window);
    } catch (const std::exception& error) {
        write_event_line(format_text("Renderer: %s\n", plain_text(error.what()).c_str()), true);
        fatal_event("kiln_setup", 0);
    }
}

void apply_render_filters(const Settings& settings, UserConfiguration& config) {
    using Filtering = UserConfiguration::Filtering;
    if (settings.presentation == "nearest") {
        config.filtering = Filtering::Nearest;
    } else if (settings.presentation == "pixel") {
        config.filtering = Filtering::AntiAliasedPixelScaling;
    } else {
        config.filtering = Filtering::Linear;
    }
    config.threePointFiltering = settings.texture == "three_point";
}

void apply_render_settings(const Settings& settings, double scale, bool wide, int32_t refresh,
                           UserConfiguration& config, Kiln::EnhancementConfiguration& enhancement) {
    using Antialiasing = UserConfiguration::Antialiasing;
    config.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    config.resolution = UserConfiguration::Resolution::Manual;
    config.resolutionMultiplier = scale;
    switch (settings.msaa) {
        case 8:
            config.antialiasing = Antialiasing::MSAA8X;
            break;
        case 4:
            config.antialiasing = Antialiasing::MSAA4X;
            break;
        case 2:
            config.antialiasing = Antialiasing::MSAA2X;
            break;
        default:
            config.antialiasing = Antialiasing::None;
            break;
    }
    apply_render_filters(settings, config);
    const auto aspect = wide ? UserConfiguration::AspectRatio::Manual : UserConfiguration::AspectRatio::Original;
    config.aspectRatio = aspect;
    config.extAspectRatio = aspect;
    config.aspectTarget = kWideAspect;
    config.extAspectTarget = kWideAspect;
    config.refreshRate =
        refresh == 0 ? UserConfiguration::RefreshRate::Original : UserConfiguration::RefreshRate::Manual;
    config.refreshRateTarget = refresh;
    config.developerMode = false;
    enhancement.presentationMode = Kiln::EnhancementConfiguration::SkipBuffering;
}

SampleStatistics sample_statistics(std::vector<double> samples) {
    std::erase_if(samples, [](double sample) { return !std::isfinite(sample) || !(sample > 0.0); });
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return {};
    SampleStatistics result;
    result.count = static_cast<double>(samples.size());
    result.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / result.count;
    const size_t rank = static_cast<size_t>(std::ceil(result.count * 0.95));
    result.p95 = samples[std::max<size_t>(rank, 1) - 1];
    result.max = samples.back();
    return result;
}

std::pair<uint32_t, uint32_t> largest_render_target(const Kiln::RenderTargetManager& manager) {
    std::pair<uint32_t, uint32_t> largest{0, 0};
    uint32_t largest_area = 0;
    std::lock_guard lock(manager.mapMutex);
    for (const auto& [hash, target] : manager.targetMap) {
        const uint32_t area = target->width * target->height;
        if (area > largest_area) {
            largest = {target->width, target->height};
            largest_area = area;
        }
    }
    return largest;
}

void report_task_start(uint64_t seq, uint32_t ucode, uint32_t display_list) {
    if (seq > kTracedTasks) return;
    write_event_line(format_text("gfx begin seq=%llu ucode=%08X list=%08X\n", static_cast<unsigned long long>(seq),
                                 ucode, display_list),
                     true);
}

void report_task_ucode(uint64_t seq, uint32_t ucode, uint32_t display_list) {
    if (seq > kTracedTasks) return;
    write_event_line(format_text("{\"event\":\"gfx_task\",\"seq\":%llu,\"ucode\":%u,\"list\":%u}\n",
                                 static_cast<unsigned long long>(seq), ucode, display_list));
}

void require_supported_ucode(const Kiln::GBI* gbi, uint32_t ucode) {
    if (!supported_ucode(gbi)) fatal_event("unsupported_graphics_ucode", ucode);
}

}  // namespace qv
