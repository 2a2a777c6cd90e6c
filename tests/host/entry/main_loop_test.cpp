#include "host/entry/main_loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/events/event_counters.h"
#include "core/files/atomic_write.h"
#include "host/audio/audio_output.h"
#include "host/entry/program_state.h"
#include "host/persistence/settings_file.h"
#include "host/render/menu_hooks.h"
#include "runtime/gfx_thread.h"
#include "runtime/runtime_state.h"
#include "runtime/semaphore.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

// What the fake menus were told.
struct MenuRecord {
    std::vector<std::pair<Settings, bool>> save_results;
    std::vector<Settings> published;
    std::vector<Settings> synced;
};
MenuRecord record;

int failing_rename(const char*, const char*) {
    errno = EIO;
    return -1;
}

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = {};
        MenuHooks hooks = default_menu_hooks();
        hooks.report_settings_save_result = [](const Settings& s, bool ok) { record.save_results.push_back({s, ok}); };
        hooks.publish_effective_settings = [](const Settings& s) { record.published.push_back(s); };
        hooks.sync_pc_menu_settings = [](const Settings& s) { record.synced.push_back(s); };
        set_menu_hooks(hooks);
        program_state().data_directory = data.path();
        // What the command line made of the stored settings.
        stored.scale = 5.0;
        save_settings(data / "settings.json", stored);
        program_state().effective = stored;
        program_state().effective.scale = 2.0;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Ostrivel v0.84", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        set_menu_hooks(default_menu_hooks());
        program_state() = ProgramState{};
        audio_volume.store(100);
        audio_mute.store(false);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Settings saved() const { return load_settings(data / "settings.json"); }

    test::TempDir data;
    Settings stored;
    SDL_Window* window = nullptr;
};

TEST_F(MainLoopTest, AVolumeChangeIsSavedAndHeardAtOnce) {
    Settings page = program_state().effective;
    page.volume = 40;
    carry_out_pc_menu_action(window, {page, 7});
    Settings expected = stored;
    expected.volume = 40;
    EXPECT_EQ(saved(), expected);  // the stored scale, not the command line's
    EXPECT_EQ(program_state().effective.volume, 40);
    EXPECT_EQ(program_state().effective.scale, 2.0);
    EXPECT_EQ(audio_volume.load(), 40);
    ASSERT_EQ(record.save_results.size(), 1u);
    EXPECT_EQ(record.save_results[0], std::pair(expected, true));
}

TEST_F(MainLoopTest, ScaleWideRefreshAndMsaaAreSavedForTheNextStartOnly) {
    Settings page = program_state().effective;
    page.scale = 7.0;
    page.wide = false;
    page.refresh = 30;
    page.msaa = 4;
    const Settings before = program_state().effective;
    for (int32_t change : {0, 1, 2, 4}) carry_out_pc_menu_action(window, {page, change});
    Settings expected = stored;
    expected.scale = 7.0;
    expected.wide = false;
    expected.refresh = 30;
    expected.msaa = 4;
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(program_state().effective, before);
}

TEST_F(MainLoopTest, FilterAndFamilyChangesReachTheRunningProgram) {
    Settings page = program_state().effective;
    page.presentation = "nearest";
    page.family = "switch";
    carry_out_pc_menu_action(window, {page, 5});
    ASSERT_EQ(record.published.size(), 1u);
    EXPECT_EQ(record.published[0].presentation, "nearest");
    EXPECT_EQ(program_state().effective.presentation, "nearest");
    carry_out_pc_menu_action(window, {page, 9});
    EXPECT_EQ(program_state().effective.family, "switch");
    EXPECT_EQ(saved().family, "switch");
}

TEST_F(MainLoopTest, AFailedSaveIsReportedAndChangesNothing) {
    const Settings before = program_state().effective;
    Settings page = before;
    page.fullscreen = true;
    const AtomicWriteSystem& posix = posix_atomic_write_system();
    const AtomicWriteSystem failing{posix.create_exclusive, posix.write,         posix.sync, posix.close,
                                    failing_rename,         posix.sync_directory};
    testing::internal::CaptureStderr();
    {
        ScopedAtomicWriteSystem broken(failing);
        carry_out_pc_menu_action(window, {page, 3});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("PC options: ", 0), 0u) << err;
    EXPECT_EQ(saved(), stored);
    EXPECT_EQ(program_state().effective, before);
    // The window went back to the mode it had.
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    ASSERT_EQ(record.save_results.size(), 1u);
    EXPECT_EQ(record.save_results[0], std::pair(Settings{}, false));

    // An invalid change is refused the same way.
    page = before;
    page.volume = 500;
    testing::internal::CaptureStderr();
    carry_out_pc_menu_action(window, {page, 7});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PC options: Volume must be between 0 and 100\n");
    EXPECT_EQ(record.save_results.size(), 2u);
}

TEST_F(MainLoopTest, AltEnterWritesOnlyTheFullscreenFlag) {
    testing::internal::CaptureStderr();
    toggle_fullscreen(window);
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "{\"event\":\"fullscreen\",\"enabled\":true}\n");
    Settings expected = stored;
    expected.fullscreen = true;
    EXPECT_EQ(saved(), expected);
    EXPECT_TRUE(program_state().effective.fullscreen);
    EXPECT_EQ(program_state().effective.scale, 2.0);
    ASSERT_EQ(record.synced.size(), 1u);
    EXPECT_EQ(record.synced[0], expected);

    testing::internal::CaptureStderr();
    toggle_fullscreen(window);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "{\"event\":\"fullscreen\",\"enabled\":false}\n");
    EXPECT_EQ(saved(), stored);
}

// A renderer whose shutdown and destruction are told on stderr; with
// `stuck` its shutdown never returns.
class ShutdownTellingContext : public guestos::renderer::RendererContext {
public:
    explicit ShutdownTellingContext(bool stuck) : stuck_(stuck) {}
    ~ShutdownTellingContext() override { std::fputs("renderer context destroyed\n", stderr); }
    bool valid() override { return true; }
    int32_t setup_result() override { return 0; }
    int32_t chosen_graphics_api() override { return 2; }
    bool update_config(const guestos::renderer::GraphicsConfig&, const guestos::renderer::GraphicsConfig&) override {
        return true;
    }
    void enable_instant_present() override {}
    void send_dl(const guestos::OSTask*) override {}
    void send_dummy_workload(uint32_t) override {}
    void update_screen() override {}
    void shutdown() override {
        if (stuck_) std::this_thread::sleep_for(std::chrono::hours(1));
        std::fputs("renderer shut down\n", stderr);
    }
    uint32_t get_display_framerate() override { return 60; }
    float get_resolution_scale() override { return 1.0f; }

private:
    bool stuck_;
};

bool stuck_renderer = false;

std::unique_ptr<guestos::renderer::RendererContext> make_shutdown_telling_context(uint8_t*,
                                                                                  const guestos::NativeWindow&, bool) {
    return std::make_unique<ShutdownTellingContext>(stuck_renderer);
}

// The Gfx Thread serving a renderer, as start-up leaves it, and a task counted.
void serve_shutdown_telling_renderer(bool stuck) {
    stuck_renderer = stuck;
    guestos::runtime().renderer.create_render_context = &make_shutdown_telling_context;
    static guestos::Semaphore started;
    std::thread(guestos::run_gfx_thread, guestos::NativeWindow{}, &started, nullptr).detach();
    started.wait();
    gfx_task_count.store(1);
}

// The audio summary is printed before the renderer goes, so that the capture
// is whole whatever the renderer does; the process ends once it has gone, or
// once the limit has passed for a renderer that does not let go.
TEST_F(MainLoopTest, TheShutdownEndsTheRendererInOrderBeforeTheProcess) {
    EXPECT_EXIT(
        {
            serve_shutdown_telling_renderer(false);
            shut_down();
        },
        testing::ExitedWithCode(0),
        "\\{\"event\":\"probe_end\",\"vi\":[0-9]+,\"gfx\":1,.*\n\\{\"event\":\"audio_summary\",.*\n"
        "renderer shut down\nrenderer context destroyed\n"
        "\\{\"event\":\"renderer_shutdown\",\"result\":\"ended\",\"ms\":[0-9]+\\}\n$");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            serve_shutdown_telling_renderer(true);
            shut_down(std::chrono::milliseconds(300));
        },
        testing::ExitedWithCode(0),
        "\\{\"event\":\"audio_summary\",.*\n"
        "\\{\"event\":\"renderer_shutdown\",\"result\":\"timed_out\",\"ms\":[0-9]+\\}\n$");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace qv
