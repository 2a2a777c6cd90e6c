#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/events/event_text.h"
#include "core/guest/guest_ram.h"
#include "runtime/graphics_config.h"
#include "runtime/host_thread.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/runtime_init.h"
#include "runtime/runtime_state.h"
#include "runtime/thread_locals.h"
#include "tests/support/exact_line.h"
#include "tests/support/runtime_scenario.h"

namespace guestos {
namespace {

using test::in_own_process;

// What the fake renderer reports when the Gfx Thread creates it.
struct FakeRenderer {
    bool valid = true;
    int32_t setup_result = 0;
    int32_t chosen_api = 0;
};
FakeRenderer fake;
std::vector<std::string> reported;
std::string gfx_thread_name;
int gfx_thread_class = -1;
bool gfx_thread_flag = true;

class FakeContext : public renderer::RendererContext {
public:
    bool valid() override { return fake.valid; }
    int32_t setup_result() override { return fake.setup_result; }
    int32_t chosen_graphics_api() override { return fake.chosen_api; }
    bool update_config(const renderer::GraphicsConfig&, const renderer::GraphicsConfig&) override { return true; }
    void enable_instant_present() override {}
    void send_dl(const OSTask*) override {}
    void send_dummy_workload(uint32_t) override {}
    void update_screen() override {}
    void shutdown() override {}
    uint32_t get_display_framerate() override { return 60; }
    float get_resolution_scale() override { return 1.0f; }
};

std::unique_ptr<renderer::RendererContext> make_fake_context(uint8_t*, const NativeWindow&, bool flag) {
    gfx_thread_name = host_thread_description();
    gfx_thread_class = requested_priority_class();
    gfx_thread_flag = flag;
    return std::make_unique<FakeContext>();
}

void record_error(const char* message) { reported.emplace_back(message); }

void use_fake_renderer(FakeRenderer renderer) {
    fake = renderer;
    RendererCallbacks renderer_callbacks;
    renderer_callbacks.create_render_context = &make_fake_context;
    ErrorCallbacks errors{&record_error};
    set_callbacks({}, renderer_callbacks, {}, {}, {}, {}, errors, {});
}

TEST(RuntimeStartup, ARendererThatDidNotComeUpIsReportedAndInitThrows) {
    const std::string prefix = "An error has been encountered on startup: ";
    const std::string drivers = "\nPlease make sure your GPU drivers and your OS are up to date.";
    struct Case {
        int32_t result, api;
        std::string message;  // empty: nothing is reported
    };
    const Case cases[] = {
        {1, 0, "Failed to load dynamic libraries. Make sure the DLLs are next to the game executable."},
        {2, 2, "Vulkan is not supported on this platform. Please select a different graphics API."},
        {2, 9, "[Unknown graphics API] is not supported on this platform. Please select a different graphics API."},
        {3, 1, "Unable to initialize D3D12." + drivers},
        {4, 0, "Unable to find compatible graphics device." + drivers},
        {7, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        in_own_process([&] {
            use_fake_renderer({false, c.result, c.api});
            qv::GuestRam ram = qv::allocate_guest_ram();
            try {
                init(ram.get(), NativeWindow{});
                ADD_FAILURE() << "init returned";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Failed to initialize the renderer");
            }
            if (c.message.empty()) {
                EXPECT_TRUE(reported.empty());
            } else {
                EXPECT_EQ(reported, std::vector<std::string>{prefix + c.message});
            }
            EXPECT_EQ(gfx_thread_name, "Gfx Thread");
            EXPECT_EQ(gfx_thread_class, 1);
            EXPECT_FALSE(gfx_thread_flag);
            EXPECT_TRUE(is_game_thread());
        });
    }
}

TEST(RuntimeStartup, TheStartupErrorIsWrittenOnStderrToo) {
    EXPECT_EXIT(
        {
            use_fake_renderer({false, 4, 0});
            qv::GuestRam ram = qv::allocate_guest_ram();
            try {
                init(ram.get(), NativeWindow{});
            } catch (const std::runtime_error&) {
                _exit(0);
            }
            _exit(1);
        },
        testing::ExitedWithCode(0),
        qv::test::exact_line("An error has been encountered on startup: Unable to find compatible graphics device."));
}

TEST(RuntimeStartup, AMissingRendererFactoryIsAnErrorExit) {
    EXPECT_EXIT(
        {
            qv::GuestRam ram = qv::allocate_guest_ram();
            init(ram.get(), NativeWindow{});
        },
        testing::ExitedWithCode(1),
        qv::test::exact_line("Exiting with exit status '1'. Function create_render_context, at file "
                             "runtime/src/renderer_context:17"));
    EXPECT_EXIT(
        {
            qv::GuestRam ram = qv::allocate_guest_ram();
            init(ram.get(), NativeWindow{});
        },
        testing::ExitedWithCode(1),
        qv::test::exact_line("[Error] The mandatory render callback `create_render_context` was not registered"));
}

void print_gfx_init() { qv::write_event_line("gfx_init_callback\n", true); }
void print_rsp_init() { qv::write_event_line("rsp_init\n", true); }

// The first retrace ends the scenario.
void end_at_first_retrace() {
    qv::write_event_line("vi_retrace\n", true);
    std::_Exit(0);
}

TEST(RuntimeStartup, ARendererThatCameUpRunsTheStartupCallbacksThenStartsTheViThread) {
    EXPECT_EXIT(
        {
            use_fake_renderer({true, 0, 2});
            RendererCallbacks renderer_callbacks;
            renderer_callbacks.create_render_context = &make_fake_context;
            set_callbacks(RspCallbacks{&print_rsp_init, nullptr}, renderer_callbacks, {}, {}, {},
                          EventsCallbacks{&end_at_first_retrace, &print_gfx_init}, {}, {});
            qv::GuestRam ram = qv::allocate_guest_ram();
            init(ram.get(), NativeWindow{});
            std::this_thread::sleep_for(std::chrono::seconds(30));
        },
        testing::ExitedWithCode(0), "gfx_init_callback\nrsp_init\nvi_retrace");
}

TEST(RuntimeStartup, AConfigurationSetBeforeInitWaitsAsTheFirstAction) {
    in_own_process([] {
        renderer::GraphicsConfig config;
        config.options[3] = 2;
        set_graphics_config(config);
        EXPECT_EQ(get_graphics_config(), config);
        EXPECT_EQ(get_graphics_config().options[3], 2);
        GfxAction action;
        ASSERT_TRUE(runtime().actions.try_dequeue(action));
        EXPECT_TRUE(std::holds_alternative<UpdateConfigAction>(action));
        EXPECT_FALSE(runtime().actions.try_dequeue(action));
    });
}

std::string port_api_name(int32_t api) { return "api " + std::to_string(api); }

TEST(RuntimeStartup, GraphicsApiNames) {
    EXPECT_EQ(graphics_api_name(0), "Auto");
    EXPECT_EQ(graphics_api_name(1), "D3D12");
    EXPECT_EQ(graphics_api_name(2), "Vulkan");
    EXPECT_EQ(graphics_api_name(3), "Metal");
    EXPECT_EQ(graphics_api_name(-1), "[Unknown graphics API]");
    EXPECT_EQ(graphics_api_name(9), "[Unknown graphics API]");
    in_own_process([] {
        RendererCallbacks renderer_callbacks;
        renderer_callbacks.get_graphics_api_name = &port_api_name;
        set_callbacks({}, renderer_callbacks, {}, {}, {}, {}, {}, {});
        EXPECT_EQ(graphics_api_name(2), "api 2");
    });
}

}  // namespace
}  // namespace guestos
