#include "host/render/render_context.h"

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/events/event_counters.h"
#include "host/entry/program_state.h"
#include "host/render/menu_hooks.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/hle/gbi.h"
#include "runtime/os_task.h"
#include "tests/support/exact_line.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using Kiln::UserConfiguration;

struct Mapped {
    UserConfiguration config;
    Kiln::EnhancementConfiguration enhancement;
};

Mapped mapped(const Settings& settings, double scale = 3.0, bool wide = true, int32_t refresh = 120) {
    Mapped result;
    result.enhancement.presentationMode = Kiln::EnhancementConfiguration::Console;
    result.config.developerMode = true;
    apply_render_settings(settings, scale, wide, refresh, result.config, result.enhancement);
    return result;
}

TEST(RenderSettingsMapping, SettingsBecomeTheRendererConfiguration) {
    const Mapped base = mapped(Settings{}, 2.5, true, 120);
    EXPECT_EQ(base.config.graphicsAPI, UserConfiguration::GraphicsAPI::Vulkan);
    EXPECT_EQ(base.config.resolution, UserConfiguration::Resolution::Manual);
    EXPECT_EQ(base.config.resolutionMultiplier, 2.5);
    EXPECT_EQ(base.config.aspectRatio, UserConfiguration::AspectRatio::Manual);
    EXPECT_EQ(base.config.extAspectRatio, UserConfiguration::AspectRatio::Manual);
    // 16/9 as the nearest double, not the configuration's single-precision default.
    EXPECT_EQ(base.config.aspectTarget, 1.7777777777777777);
    EXPECT_EQ(base.config.extAspectTarget, 1.7777777777777777);
    EXPECT_NE(base.config.aspectTarget, UserConfiguration::kDefaultAspectTarget);
    EXPECT_EQ(base.config.refreshRate, UserConfiguration::RefreshRate::Manual);
    EXPECT_EQ(base.config.refreshRateTarget, 120);
    EXPECT_FALSE(base.config.developerMode);
    EXPECT_EQ(base.enhancement.presentationMode, Kiln::EnhancementConfiguration::SkipBuffering);

    const Mapped narrow = mapped(Settings{}, 3.0, false, 0);
    EXPECT_EQ(narrow.config.aspectRatio, UserConfiguration::AspectRatio::Original);
    EXPECT_EQ(narrow.config.refreshRate, UserConfiguration::RefreshRate::Original);
    EXPECT_EQ(narrow.config.refreshRateTarget, 0);

    using AA = UserConfiguration::Antialiasing;
    const std::pair<int32_t, AA> msaa[] = {{0, AA::None},   {2, AA::MSAA2X}, {3, AA::None},
                                           {4, AA::MSAA4X}, {8, AA::MSAA8X}, {16, AA::None}};
    for (const auto& [count, expected] : msaa) {
        Settings settings;
        settings.msaa = count;
        EXPECT_EQ(mapped(settings).config.antialiasing, expected) << count;
    }

    using Filtering = UserConfiguration::Filtering;
    const std::pair<const char*, Filtering> presentation[] = {{"nearest", Filtering::Nearest},
                                                              {"pixel", Filtering::AntiAliasedPixelScaling},
                                                              {"linear", Filtering::Linear},
                                                              {"NEAREST", Filtering::Linear}};
    for (const auto& [text, expected] : presentation) {
        Settings settings;
        settings.presentation = text;
        EXPECT_EQ(mapped(settings).config.filtering, expected) << text;
    }
    for (const auto& [text, expected] : {std::pair{"three_point", true}, {"linear", false}, {"", false}}) {
        Settings settings;
        settings.texture = text;
        EXPECT_EQ(mapped(settings).config.threePointFiltering, expected) << text;
    }
}

TEST(RenderSettingsMapping, TheFilterPathChangesOnlyTheFilters) {
    UserConfiguration config;
    config.resolutionMultiplier = 7.0;
    Settings settings;
    settings.presentation = "nearest";
    settings.texture = "linear";
    settings.scale = 1.0;
    apply_render_filters(settings, config);
    UserConfiguration expected;
    expected.resolutionMultiplier = 7.0;
    expected.filtering = UserConfiguration::Filtering::Nearest;
    expected.threePointFiltering = false;
    EXPECT_EQ(config, expected);
}

TEST(RenderCostStatistics, NearestRankOverThePositiveFiniteSamples) {
    std::vector<double> twenty;
    for (int i = 20; i >= 1; --i) twenty.push_back(i);
    EXPECT_EQ(sample_statistics(twenty), (SampleStatistics{20, 10.5, 19, 20}));
    EXPECT_EQ(sample_statistics({}), SampleStatistics{});
    EXPECT_EQ(sample_statistics(std::vector<double>(120, 0.0)), SampleStatistics{});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(sample_statistics({nan, 2.0, -1.0, inf, 0.0, 4.0, -inf}), (SampleStatistics{2, 3.0, 4.0, 4.0}));
    // A ring of 120 with 30 measured samples reports 30.
    std::vector<double> ring(120, 0.0);
    for (int i = 0; i < 30; ++i) ring[static_cast<size_t>(i)] = 1.0;
    EXPECT_EQ(sample_statistics(ring).count, 30);
    EXPECT_EQ(sample_statistics({5.0}), (SampleStatistics{1, 5.0, 5.0, 5.0}));
}

void add_target(Kiln::RenderTargetManager& manager, uint64_t hash, uint32_t width, uint32_t height) {
    auto target =
        std::make_unique<Kiln::RenderTarget>(0, Kiln::kRenderTargetUsageColor, rhi::RenderMultisampling{}, false);
    target->width = width;
    target->height = height;
    manager.targetMap.emplace(hash, std::move(target));
}

TEST(RenderMetrics, TheLargestTargetByArea) {
    Kiln::RenderTargetManager manager;
    EXPECT_EQ(largest_render_target(manager), std::pair(0u, 0u));
    add_target(manager, 1, 320, 240);
    add_target(manager, 2, 640, 480);
    EXPECT_EQ(largest_render_target(manager), std::pair(640u, 480u));

    // Equal areas: the first one walked stays.
    Kiln::RenderTargetManager equal;
    add_target(equal, 1, 200, 100);
    add_target(equal, 2, 100, 200);
    const Kiln::RenderTarget& first = *equal.targetMap.begin()->second;
    EXPECT_EQ(largest_render_target(equal), std::pair(first.width, first.height));
}

TEST(GraphicsTaskTraces, OnlyTheFirstTwelveTasksArePrinted) {
    testing::internal::CaptureStderr();
    report_task_start(12, 0x802E53F0, 0x80123400);
    report_task_ucode(12, 0x802E53F0, 0x80123400);
    report_task_start(13, 0x802E53F0, 0x80123400);
    report_task_ucode(13, 0x802E53F0, 0x80123400);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gfx begin seq=12 ucode=802E53F0 list=80123400\n"
              "{\"event\":\"gfx_task\",\"seq\":12,\"ucode\":2150519792,\"list\":2148676608}\n");
}

TEST(GraphicsTaskTraces, AMicrocodeWithoutItsOwnCommandsIsFatal) {
    Kiln::GBI rdp_only;
    EXPECT_EXIT(require_supported_ucode(&rdp_only, 0xA42E53F0), testing::ExitedWithCode(71),
                test::fatal_line("unsupported_graphics_ucode", 0xA42E53F0));
    EXPECT_EXIT(require_supported_ucode(nullptr, 0x802E53F0), testing::ExitedWithCode(71),
                test::fatal_line("unsupported_graphics_ucode", 0x802E53F0));
    Kiln::GBI f3d;
    f3d.family = Kiln::UcodeFamily::F3D;
    require_supported_ucode(&f3d, 0x802E53F0);
}

// The renderer context in a real window on the software device.
class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::use_software_vulkan());
        setenv("XDG_DATA_HOME", user.path().c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Ostrivel v0.84", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360,
                                  SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        program_state().published_scale = 2.5;
        program_state().published_wide = true;
        program_state().published_refresh = 60;
        set_menu_hooks(default_menu_hooks());
    }
    void TearDown() override {
        set_menu_hooks(default_menu_hooks());
        program_state() = ProgramState{};
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("XDG_DATA_HOME");
        vi_count.store(0);
    }

    std::unique_ptr<guestos::renderer::RendererContext> create() {
        return qv::create_render_context(rdram.data(), guestos::NativeWindow{window, 0}, true);
    }

    // A task whose display list no task-start bridge recorded.
    void send_unknown_task() {
        testing::internal::CaptureStderr();
        std::unique_ptr<guestos::renderer::RendererContext> context = create();
        testing::internal::GetCapturedStderr();
        guestos::OSTask task{};
        task.words[guestos::OSTask::kDataPointer / 4] = 0x80123400;
        context->send_dl(&task);
    }

    Kiln::ScopedRenderInterfaceFactory factory{test::validated_vulkan_interface};
    test::TempDir user;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(0x900000);
    SDL_Window* window = nullptr;
};

TEST_F(RenderContextTest, ComesUpOnVulkanAndAnswersTheRuntime) {
    testing::internal::CaptureStderr();
    std::unique_ptr<guestos::renderer::RendererContext> context = create();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("{\"event\":\"kiln_device_ready\",\"gpu\":\"llvmpipe"), std::string::npos) << err;
    EXPECT_EQ(err.find("Vulkan error"), std::string::npos) << err;
    EXPECT_TRUE(context->valid());
    EXPECT_EQ(context->setup_result(), 0);
    EXPECT_EQ(context->chosen_graphics_api(), 2);
    EXPECT_TRUE(context->update_config({}, {}));
    EXPECT_EQ(context->get_resolution_scale(), 2.5f);
    program_state().published_scale = 4.0;  // read from the published copy each time
    EXPECT_EQ(context->get_resolution_scale(), 4.0f);
    context->get_display_framerate();
    // The user folder is made; its configuration file is not used.
    EXPECT_TRUE(std::filesystem::is_directory(user / "quarvak-feasibility"));
    EXPECT_FALSE(std::filesystem::exists(user / "quarvak-feasibility" / "kiln.json"));
    context->shutdown();
}

TEST_F(RenderContextTest, MetricsComeOncePer120Retraces) {
    testing::internal::CaptureStderr();
    std::unique_ptr<guestos::renderer::RendererContext> context = create();
    testing::internal::GetCapturedStderr();
    const std::string metrics =
        "{\"event\":\"kiln_metrics\",\"width\":0,\"height\":0,\"target_rate\":0,\"original_rate\":0,"
        "\"interpolated_count_snapshot\":0,\"presented_snapshot\":0}\n";
    auto cost = [](uint64_t vi) {
        return "{\"event\":\"kiln_render_cost\",\"vi\":" + std::to_string(vi) +
               ",\"gpu_samples\":0,\"gpu_mean_ms\":0.0000,\"gpu_p95_ms\":0.0000,\"gpu_max_ms\":0.0000,"
               "\"cpu_samples\":0,\"cpu_mean_ms\":0.0000,\"cpu_p95_ms\":0.0000,\"cpu_max_ms\":0.0000}\n";
    };
    const std::pair<uint64_t, bool> updates[] = {{0, false},   {119, false}, {120, true},  {121, false},
                                                 {239, false}, {240, true},  {300, false}, {400, true}};
    for (const auto& [vi, reports] : updates) {
        vi_count.store(vi);
        testing::internal::CaptureStderr();
        context->update_screen();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), reports ? metrics + cost(vi) : "") << vi;
    }
    context->shutdown();
}

TEST_F(RenderContextTest, ATaskWithoutMetadataIsFatalBeforeItIsCounted) {
    EXPECT_EXIT(send_unknown_task(), testing::ExitedWithCode(71),
                test::fatal_line("missing_task_metadata", 0x80123400));
}

TEST_F(RenderContextTest, PublishedFiltersReachTheRendererBeforeTheTask) {
    MenuHooks hooks = default_menu_hooks();
    hooks.copy_effective_settings = []() -> std::optional<Settings> {
        Settings settings;
        settings.presentation = "pixel";
        settings.texture = "linear";
        return settings;
    };
    set_menu_hooks(hooks);
    EXPECT_EXIT(
        send_unknown_task(), testing::ExitedWithCode(71),
        testing::AllOf(testing::ContainsRegex(test::exact_line(
                           "{\"event\":\"pc_filters_applied\",\"presentation\":\"pixel\",\"texture\":\"linear\"}")),
                       testing::ContainsRegex(test::fatal_line("missing_task_metadata", 0x80123400))));
}

TEST_F(RenderContextTest, AFailedSetUpIsTheFatalEventWithItsCode) {
    Kiln::ScopedRenderInterfaceFactory none(test::no_render_interface);
    EXPECT_EXIT(create(), testing::ExitedWithCode(71), test::fatal_line("kiln_setup", 3));
}

TEST_F(RenderContextTest, AnOverlayThatCannotBeBuiltIsReportedAndFatal) {
    MenuHooks hooks = default_menu_hooks();
    hooks.init_pc_settings_overlay = [](std::span<const uint8_t>, std::span<const uint8_t> code) {
        if (code.size() == 741744) throw std::runtime_error("Invalid original PC settings assets");
    };
    set_menu_hooks(hooks);
    EXPECT_EXIT(
        create(), testing::ExitedWithCode(71),
        testing::AllOf(testing::ContainsRegex(test::exact_line("Renderer: Invalid original PC settings assets")),
                       testing::ContainsRegex(test::fatal_line("kiln_setup", 0))));
}

}  // namespace
}  // namespace qv
