// The Gfx Thread's end: the renderer is shut down once the program's end
// asks for it, after the action the thread is on, and the program's end
// waits for that no longer than its limit.
#include "runtime/gfx_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gfx_actions.h"
#include "runtime/runtime_state.h"
#include "runtime/semaphore.h"
#include "tests/support/runtime_scenario.h"

namespace guestos::gfx_thread_test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using test::in_own_process;

// What the renderer was asked, by whichever thread asked it.
class Journal {
public:
    void add(const std::string& call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

Journal journal;
bool renderer_valid = true;
// When set, the renderer's shutdown waits for it, as one whose device does not let go.
Semaphore* shutdown_gate = nullptr;

class JournalContext : public renderer::RendererContext {
public:
    ~JournalContext() override { journal.add("destroyed"); }
    bool valid() override { return renderer_valid; }
    int32_t setup_result() override { return renderer_valid ? 0 : 3; }
    int32_t chosen_graphics_api() override { return 2; }
    bool update_config(const renderer::GraphicsConfig&, const renderer::GraphicsConfig&) override { return true; }
    void enable_instant_present() override {}
    void send_dl(const OSTask*) override {}
    void send_dummy_workload(uint32_t) override {}
    void update_screen() override { journal.add("update_screen"); }
    void shutdown() override {
        journal.add("shutdown");
        if (shutdown_gate != nullptr) shutdown_gate->wait();
        journal.add("shut down");
    }
    uint32_t get_display_framerate() override { return 60; }
    float get_resolution_scale() override { return 1.0f; }
};

std::unique_ptr<renderer::RendererContext> make_journal_context(uint8_t*, const NativeWindow&, bool) {
    return std::make_unique<JournalContext>();
}

// The Gfx Thread as the runtime starts it, waited for until it has set up.
void start_gfx_thread() {
    runtime().renderer.create_render_context = &make_journal_context;
    static Semaphore started;
    std::thread(run_gfx_thread, NativeWindow{}, &started, nullptr).detach();
    started.wait();
}

bool wait_for_calls(size_t count) {
    const SteadyClock::time_point deadline = SteadyClock::now() + 10s;
    while (journal.calls().size() < count) {
        if (SteadyClock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(GfxThreadShutdown, TheProgramsEndShutsTheRendererDownAfterItsLastActionAndWaitsForIt) {
    in_own_process([] {
        start_gfx_thread();
        runtime().actions.enqueue(GfxAction{ScreenUpdateAction{}});
        ASSERT_TRUE(wait_for_calls(1));
        // The exit flag alone, as the main loop sets it, leaves the renderer up.
        runtime().exit.store(true);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(journal.calls(), std::vector<std::string>{"update_screen"});
        EXPECT_EQ(runtime().graphics_stage.load(), GraphicsStage::serving);

        EXPECT_EQ(shut_down_graphics(10s), GraphicsShutdown::ended);
        EXPECT_EQ(journal.calls(), (std::vector<std::string>{"update_screen", "shutdown", "shut down", "destroyed"}));
        EXPECT_EQ(runtime().graphics_stage.load(), GraphicsStage::ended);
    });
}

TEST(GfxThreadShutdown, ARendererThatDoesNotLetGoIsLeftWhenTheLimitPasses) {
    in_own_process([] {
        Semaphore gate;
        shutdown_gate = &gate;
        start_gfx_thread();
        const SteadyClock::time_point start = SteadyClock::now();
        EXPECT_EQ(shut_down_graphics(200ms), GraphicsShutdown::timed_out);
        const SteadyClock::duration waited = SteadyClock::now() - start;
        EXPECT_GE(waited, 200ms);
        EXPECT_LT(waited, 5s);
        EXPECT_EQ(journal.calls(), std::vector<std::string>{"shutdown"});
        // Let go later, it still ends in order.
        gate.signal();
        ASSERT_TRUE(wait_for_calls(3));
        EXPECT_EQ(journal.calls(), (std::vector<std::string>{"shutdown", "shut down", "destroyed"}));
    });
}

TEST(GfxThreadShutdown, WithoutARendererServingThereIsNothingToShutDown) {
    for (const bool started : {false, true}) {
        in_own_process([started] {
            if (started) {
                // A renderer that did not come up: the Gfx Thread destroyed it and ended.
                renderer_valid = false;
                start_gfx_thread();
                ASSERT_TRUE(wait_for_calls(1));
            }
            const SteadyClock::time_point start = SteadyClock::now();
            EXPECT_EQ(shut_down_graphics(10s), GraphicsShutdown::not_started);
            EXPECT_LT(SteadyClock::now() - start, 1s);
            EXPECT_TRUE(runtime().exit.load());
            EXPECT_EQ(journal.calls(), started ? std::vector<std::string>{"destroyed"} : std::vector<std::string>{});
        });
    }
}

}  // namespace
}  // namespace guestos::gfx_thread_test
