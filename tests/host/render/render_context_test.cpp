#include "host/render/render_context.h"

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <xxhash.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/events/event_counters.h"
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_memory.h"
#include "host/bridges/sp_task_bridges.h"
#include "host/entry/program_state.h"
#include "host/render/menu_hooks.h"
#include "host/system/game_thread.h"
#include "host/system/runtime_event_mask.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/hle/gbi.h"
#include "runtime/gfx_thread.h"
#include "runtime/guest_threads.h"
#include "runtime/os_task.h"
#include "runtime/runtime_state.h"
#include "tests/support/exact_line.h"
#include "tests/support/fixture_frame_boot.h"
#include "tests/support/geometry_records.h"
#include "tests/support/runtime_scenario.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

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

namespace render_context_test {

// The cell visibility's box test between two frames, on the fixture's guest
// RAM. Frame A is the frame boot's picture (a blue fill, a red triangle) in
// its image; frame B fills an image of its own. The box test's task is the
// game's: its record, microcode addresses and output buffer. Its list is
// built as the game builds it (segment, the view's matrices, the box's eight
// vertices and twelve triangles, the tile sync), here with the viewport the
// frame's set-up would give, and a box that fills the view.
constexpr uint32_t kImageA = test::kFrameBootFramebuffer;
constexpr uint32_t kImageB = 0x80180000;
constexpr uint32_t kImagePixels = test::kFrameBootWidth * test::kFrameBootHeight;
constexpr uint32_t kImageBFill = 0x07C107C1;  // green, both pixels of the fill word
constexpr uint32_t kFrameTaskA = 0x80152010;  // console tasks; each record's flags word lies 8 bytes before
constexpr uint32_t kFrameTaskB = 0x80152110;
constexpr uint32_t kFrameListB = 0x80153000;
constexpr uint32_t kBoxTask = gVisTestTask.address + GfxTask::kTask;
constexpr uint32_t kBoxOutput = gVisTestOutput.address;
constexpr uint32_t kBoxOutputBytes = 0x4000;
constexpr uint32_t kBoxOutputWord = 0x5A5A5A5A;  // what the buffer holds before the test
constexpr uint32_t kBoxList = 0x80154000;
constexpr uint32_t kBoxMatrix = 0x80155000;
constexpr uint32_t kBoxViewport = 0x80155100;
constexpr uint32_t kBoxVertices = 0x80155200;
constexpr uint32_t kPhysical = 0x1FFFFFFF;

// A graphics task over a list; its record asks for no DP signal.
void write_graphics_task(uint8_t* rdram, uint32_t task, uint32_t text, uint32_t data, uint32_t list) {
    namespace t = os_task;
    write_u32(rdram, task - 8, GfxTask::kFlagNeedsSp);
    for (uint32_t offset = 0; offset < t::kSize; offset += 4) write_u32(rdram, task + offset, 0);
    write_u32(rdram, task + t::kType, t::kTypeGraphics);
    write_u32(rdram, task + t::kUcode, text);
    write_u32(rdram, task + t::kUcodeData, data);
    write_u32(rdram, task + t::kDataPointer, list);
}

// Frame B: the whole image in one fill colour.
void write_frame_b(uint8_t* rdram) {
    GfxCursor c(rdram, kFrameListB);
    f3d::set_color_image(c, f3d::kRgba, f3d::kSize16, test::kFrameBootWidth, kImageB & kPhysical);
    f3d::set_scissor(c, 0, 0, 4 * test::kFrameBootWidth, 4 * test::kFrameBootHeight);
    f3d::set_other_mode_h(c, 20, 2, 3u << 20);  // fill cycle
    f3d::set_fill_color(c, kImageBFill);
    f3d::fill_rectangle(c, 0, 0, test::kFrameBootWidth - 1, test::kFrameBootHeight - 1);
    f3d::full_sync(c);
    f3d::end_list(c);
    write_graphics_task(rdram, kFrameTaskB, test::kFrameBootMicrocodeText, test::kFrameBootMicrocodeData, kFrameListB);
}

// The box test's list, as the game builds it, and its output buffer filled
// with a known word; the list's size in bytes.
uint32_t write_box_list(uint8_t* rdram) {
    for (uint32_t i = 0; i < 32; ++i) write_u16(rdram, kBoxMatrix + 2 * i, (i < 16 && i % 5 == 0) ? 1 : 0);
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) write_s16(rdram, kBoxViewport + 2 * i, viewport[i]);
    // The box's corners at heights -1 and 1, its front and back faces over the whole view.
    const int16_t corners[4][2] = {{-1, 0}, {1, 0}, {1, 0}, {-1, 0}};
    for (uint32_t ring = 0; ring < 2; ++ring) {
        for (uint32_t k = 0; k < 4; ++k) {
            const int16_t height = ring == 0 ? -1 : 1;
            test::write_guest_vertex(rdram, kBoxVertices + 16 * (4 * ring + k),
                                     {corners[k][0], height, corners[k][1], 0, 0, 0, 0, 0, 0, 0});
        }
    }
    constexpr uint32_t kTriangles[12][3] = {{0, 1, 4}, {1, 4, 5}, {0, 3, 4}, {3, 4, 7}, {2, 3, 7}, {2, 6, 7},
                                            {1, 2, 5}, {2, 5, 6}, {4, 5, 6}, {4, 6, 7}, {0, 1, 2}, {0, 2, 3}};
    GfxCursor c(rdram, kBoxList);
    f3d::segment(c, 0, 0);
    f3d::move_mem(c, 0x80, kBoxViewport & kPhysical);
    f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, kBoxMatrix & kPhysical);
    f3d::matrix(c, f3d::kMtxLoad, kBoxMatrix & kPhysical);
    f3d::vertices(c, 8, 0, kBoxVertices & kPhysical);
    for (const auto& triangle : kTriangles) f3d::triangle(c, triangle[0], triangle[1], triangle[2]);
    f3d::tile_sync(c);
    f3d::end_list(c);
    for (uint32_t offset = 0; offset < kBoxOutputBytes; offset += 4)
        write_u32(rdram, kBoxOutput + offset, kBoxOutputWord);
    return c.address() - kBoxList;
}

// The box test's task over its list, as the game fills it.
void write_box_task(uint8_t* rdram) {
    write_graphics_task(rdram, kBoxTask, VisTestTask::kMicrocode, VisTestTask::kMicrocodeData, kBoxList);
    write_u32(rdram, kBoxTask + os_task::kOutputBuffer, kBoxOutput);
    write_u32(rdram, kBoxTask + os_task::kOutputBufferSize, kBoxOutput + kBoxOutputBytes);
}

// The visibility microcode's segments as no database row knows them.
void write_unknown_visibility_microcode(uint8_t* rdram) {
    for (uint32_t i = 0; i < 0x1000 / 4; ++i) write_u32(rdram, VisTestTask::kMicrocode + 4 * i, 0x9E3779B9u * (i + 1));
    for (uint32_t i = 0; i < 0x800 / 4; ++i)
        write_u32(rdram, VisTestTask::kMicrocodeData + 4 * i, 0x85EBCA6Bu * (i + 1));
}

std::vector<uint16_t> image(const uint8_t* rdram, uint32_t address) {
    std::vector<uint16_t> pixels(kImagePixels);
    for (uint32_t i = 0; i < kImagePixels; ++i) pixels[i] = read_u16(rdram, address + 2 * i);
    return pixels;
}

uint32_t changed_pixels(const std::vector<uint16_t>& before, const std::vector<uint16_t>& after) {
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kImagePixels; ++i) changed += before[i] != after[i] ? 1 : 0;
    return changed;
}

// The one event of the box test on a microcode the renderer cannot interpret:
// its segments hashed as far as the built-in rows reach (text 5160 bytes,
// data 2048).
std::string unsupported_visibility_line(const uint8_t* rdram) {
    const uint64_t text = XXH3_64bits(rdram + (VisTestTask::kMicrocode - kGuestBase), 5160);
    const uint64_t data = XXH3_64bits(rdram + (VisTestTask::kMicrocodeData - kGuestBase), 2048);
    char line[240];
    std::snprintf(line, sizeof line,
                  "{\"event\":\"visibility_ucode_unsupported\",\"ucode\":\"0x802E77B0\",\"text_size\":5160,"
                  "\"text_hash\":\"0x%016llX\",\"data_size\":2048,\"data_hash\":\"0x%016llX\"}",
                  static_cast<unsigned long long>(text), static_cast<unsigned long long>(data));
    return line;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The fatal event of a task's unsupported microcode, the task counted.
std::string unsupported_ucode_line(uint32_t ucode) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "{\"event\":\"fatal\",\"symbol\":\"unsupported_graphics_ucode\",\"address\":\"0x%08X\",\"vi\":0,"
                  "\"gfx\":1,\"audio\":0}",
                  ucode);
    return test::exact_line(line);
}

bool output_untouched(const uint8_t* rdram) {
    for (uint32_t offset = 0; offset < kBoxOutputBytes; offset += 4) {
        if (read_u32(rdram, kBoxOutput + offset) != kBoxOutputWord) return false;
    }
    return true;
}

// What the Gfx Thread does with a task the scheduler started: the renderer
// runs it, then the signal processor's completion is told.
void run_task(guestos::renderer::RendererContext& context, uint8_t* rdram, uint32_t task) {
    start_sp_task(rdram, task);
    guestos::GfxAction action;
    ASSERT_TRUE(guestos::runtime().actions.try_dequeue(action));
    context.send_dl(&std::get<guestos::SpTaskAction>(action).task);
    EXPECT_TRUE(finish_gfx_task(task));
}

// The box test's road: a level block with a grid A of 2 x 1 cells, the idle
// and game threads' records and stacks.
constexpr uint32_t kLevel = 0x80160000;
constexpr uint32_t kLevelHeights = 0xD0;  // the cell height table, after the 200-byte header
constexpr uint32_t kIdleThread = 0x80170000;
constexpr uint32_t kIdleStack = 0x80172000;
constexpr uint32_t kGameStack = 0x80178000;
constexpr uint32_t kGraphicsQueueSlots = 0x803153F8;

void write_level(uint8_t* rdram) {
    const uint32_t grid = kLevel + LevelBlock::kGridA;
    write_u16(rdram, grid + LevelBlock::kGridWidth, 2);
    write_u16(rdram, grid + LevelBlock::kGridHeight, 1);
    write_u16(rdram, grid + LevelBlock::kGridCellX, 100);
    write_u16(rdram, grid + LevelBlock::kGridCellZ, 100);
    write_u16(rdram, GridInfo::at(0) + GridInfo::kWidth, 2);
    write_u16(rdram, GridInfo::at(0) + GridInfo::kHeight, 1);
    write_u32(rdram, kLevel + 0x48, kLevelHeights);
    for (uint32_t cell = 0; cell < 2; ++cell) {
        write_s16(rdram, kLevel + kLevelHeights + 4 * cell, -10);
        write_s16(rdram, kLevel + kLevelHeights + 4 * cell + 2, 10);
    }
}

std::vector<int16_t> visible_cells(const uint8_t* rdram) {
    std::vector<int16_t> cells;
    for (uint32_t i = 0; i < 100; ++i) {
        cells.push_back(read_s16(rdram, gVisibleCells.at(i)));
        if (cells.back() == -1) break;
    }
    return cells;
}

}  // namespace render_context_test

// The box test's output is meant for its buffer only: whether its microcode
// is identified (here as F3D) or not, frame A's image keeps every pixel when
// the box test runs after it, though the display processor still holds
// frame A's colour image and modes, and the next frames are drawn. The box
// test runs every frame, its microcode identified anew each time; one not
// identified is named by one event line. Run in a child: the microcode rows
// join the built-in ones there only.
TEST_F(RenderContextTest, TheVisibilityTestNeverDrawsOnTheScreen) {
    namespace v = render_context_test;
    for (const bool identified : {true, false}) {
        SCOPED_TRACE(identified ? "identified" : "not identified");
        guestos::test::in_own_process([&] {
            uint8_t* ram = rdram.data();
            test::register_frame_boot_microcode();
            test::write_frame_boot_list(ram);
            v::write_graphics_task(ram, v::kFrameTaskA, test::kFrameBootMicrocodeText, test::kFrameBootMicrocodeData,
                                   test::kFrameBootList);
            v::write_frame_b(ram);
            v::write_box_list(ram);
            v::write_box_task(ram);
            if (identified) {
                test::write_memory_output_microcode(ram, VisTestTask::kMicrocode, VisTestTask::kMicrocodeData);
            } else {
                v::write_unknown_visibility_microcode(ram);
            }
            testing::internal::CaptureStderr();
            std::unique_ptr<guestos::renderer::RendererContext> context = create();
            v::run_task(*context, ram, v::kFrameTaskA);
            const std::vector<uint16_t> frame_a = v::image(ram, v::kImageA);
            for (int frame = 0; frame < 3; ++frame) {
                v::run_task(*context, ram, v::kBoxTask);
                v::run_task(*context, ram, v::kFrameTaskB);
            }
            const std::string err = testing::internal::GetCapturedStderr();
            // Frame A is in guest RAM: the fill in the corner, the triangle over the centre.
            ASSERT_EQ(frame_a[0], test::kFrameBootFillWord & 0xFFFF);
            ASSERT_NE(frame_a[120 * test::kFrameBootWidth + 160], test::kFrameBootFillWord & 0xFFFF);
            EXPECT_EQ(v::changed_pixels(frame_a, v::image(ram, v::kImageA)), 0u);
            EXPECT_EQ(read_u16(ram, v::kImageB + 2 * (120 * test::kFrameBootWidth + 160)), v::kImageBFill & 0xFFFF);
            EXPECT_TRUE(v::output_untouched(ram));
            EXPECT_EQ(v::count_of(err, "\"event\":\"visibility_ucode_unsupported\""), identified ? 0u : 1u) << err;
            if (!identified) {
                EXPECT_THAT(err, testing::ContainsRegex(test::exact_line(v::unsupported_visibility_line(ram))));
            }
            EXPECT_EQ(err.find("Vulkan error"), std::string::npos) << err;
            context->shutdown();
        });
    }
}

// The box test on the game's road, its microcode none the renderer knows: the
// game thread's visibility steps send their tasks to the game's scheduler
// thread, which starts each through the SP task bridges; the Gfx Thread hands
// it to the renderer context and tells the signal processor done, and the
// scheduler sends the task's done message to the game thread's queue, where
// the box test waits for it. Each box test reads its untouched buffer as
// visible, so the passes keep every cell; one event names the microcode, and
// the game goes on.
TEST_F(RenderContextTest, AnUnidentifiedVisibilityMicrocodeKeepsEveryCellVisible) {
    namespace v = render_context_test;
    guestos::test::in_own_process([&] {
        constexpr int kSteps = 7;  // a pass over the grid is three steps
        set_runtime_event_mask();
        guestos::runtime().renderer.tasks = gfx_task_callbacks();
        guestos::runtime().threads.run_thread_entry = thread_callbacks().run_thread_entry;
        GuestRam guest_ram = allocate_guest_ram();
        uint8_t* ram = guest_ram.get();
        v::write_unknown_visibility_microcode(ram);
        const uint32_t list_size = v::write_box_list(ram);
        v::write_level(ram);
        test::write_vi_mode(ram, 0x80306E70 + 2 * 80);  // the scheduler's video mode

        testing::internal::CaptureStderr();
        std::unique_ptr<guestos::renderer::RendererContext> context =
            qv::create_render_context(ram, guestos::NativeWindow{window, 0}, true);
        guestos::renderer::GraphicsConfig applied;
        std::thread gfx([&] { guestos::run_gfx_actions(*context, applied); });

        guestos::Semaphore finished;
        GuestFake idle("func_80244870", [](uint8_t* r, GuestCpuContext*) { guestos::run_idle_loop(r); });
        GuestFake game("func_80244930", [&](uint8_t* r, GuestCpuContext* ctx) {
            guestos::start_thread(r, v::kIdleThread);
            call_guest(r, ctx, osCreateMesgQueue, SchedulerClient::kGraphicsQueue, v::kGraphicsQueueSlots, 16u);
            call_guest(r, ctx, func_80270D20, Scheduler::kInstance, 0x80314D80u, 13u, 2u, 1u);
            call_guest(r, ctx, func_80270E50, Scheduler::kInstance, SchedulerClient::kGraphics,
                       SchedulerClient::kGraphicsQueue, 1u, SchedulerClient::kKindGraphics);
            call_guest(r, ctx, func_802A4510);
            for (int step = 0; step < kSteps; ++step) {
                call_guest(r, ctx, func_802A467C, v::kLevel, v::kBoxList, v::kBoxVertices, list_size);
            }
            finished.signal();
            guestos::test::GuestScenario::park();
        });
        guestos::create_thread(ram, v::kIdleThread, 1, 0x80244870, 0, v::kIdleStack, 0);
        guestos::create_thread(ram, GameThreads::kMain, 3, 0x80244930, 0, v::kGameStack, 10);
        guestos::start_thread(ram, GameThreads::kMain);
        finished.wait();
        guestos::runtime().exit.store(true);
        gfx.join();
        const std::string err = testing::internal::GetCapturedStderr();

        // Two passes found both cells; the third has tested the whole grid.
        EXPECT_EQ(v::visible_cells(ram), (std::vector<int16_t>{0, 1, -1}));
        EXPECT_EQ(read_u32(ram, gFoundCellsEnd.address), gFoundCells.at(0));
        EXPECT_TRUE(v::output_untouched(ram));
        EXPECT_EQ(v::count_of(err, "gfx begin seq="), static_cast<size_t>(kSteps)) << err;
        EXPECT_EQ(v::count_of(err, "\"event\":\"visibility_ucode_unsupported\""), 1u) << err;
        EXPECT_THAT(err, testing::ContainsRegex(test::exact_line(v::unsupported_visibility_line(ram))));
        EXPECT_EQ(err.find("scheduler_diagnostic"), std::string::npos) << err;
        EXPECT_EQ(err.find("\"event\":\"fatal\""), std::string::npos) << err;
        // Every done message was taken; the scheduler is idle.
        EXPECT_EQ(read_u32(ram, SchedulerClient::kGraphicsQueue + os_mesg_queue::kValidCount), 0u);
        EXPECT_EQ(read_u32(ram, Scheduler::kInstance + Scheduler::kRunning), 0u);
        EXPECT_EQ(read_u32(ram, Scheduler::kInstance + Scheduler::kGraphicsHead), 0u);
        context->shutdown();
    });
}

// Only the box test's own microcode pair goes on unidentified: the frame's
// microcode unknown, or the box test's text with another data segment,
// still ends the program.
TEST_F(RenderContextTest, AnyOtherUnidentifiedMicrocodeIsFatal) {
    namespace v = render_context_test;
    const std::pair<uint32_t, uint32_t> pairs[] = {{test::kFrameBootMicrocodeText, test::kFrameBootMicrocodeData},
                                                   {VisTestTask::kMicrocode, 0x8030E390},
                                                   {0x802E53F0, VisTestTask::kMicrocodeData}};
    for (const auto& [text, data] : pairs) {
        v::write_unknown_visibility_microcode(rdram.data());
        v::write_graphics_task(rdram.data(), v::kFrameTaskA, text, data, test::kFrameBootList);
        EXPECT_EXIT(
            {
                testing::internal::CaptureStderr();
                std::unique_ptr<guestos::renderer::RendererContext> context = create();
                testing::internal::GetCapturedStderr();
                v::run_task(*context, rdram.data(), v::kFrameTaskA);
            },
            testing::ExitedWithCode(71), v::unsupported_ucode_line(text))
            << std::hex << text << " " << data;
    }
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
