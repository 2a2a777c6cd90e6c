#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "host/bridges/sp_task_bridges.h"
#include "host/system/runtime_event_mask.h"
#include "runtime/audio_interface.h"
#include "runtime/controller_interface.h"
#include "runtime/gfx_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"
#include "runtime/sp_task_submission.h"
#include "runtime/sp_task_thread.h"
#include "runtime/vi_thread.h"
#include "tests/support/exact_line.h"
#include "tests/support/runtime_scenario.h"

namespace guestos {
namespace {

using namespace std::chrono_literals;
using test::in_own_process;

// Records what the Gfx Thread asks of the renderer; it takes each task's
// metadata as the real context does.
class RecordingContext : public renderer::RendererContext {
public:
    std::vector<std::string> calls;
    bool accept_config = true;

    bool valid() override { return true; }
    int32_t setup_result() override { return 0; }
    int32_t chosen_graphics_api() override { return 2; }
    bool update_config(const renderer::GraphicsConfig&, const renderer::GraphicsConfig& next) override {
        calls.push_back("update_config " + std::to_string(next.options[0]));
        return accept_config;
    }
    void enable_instant_present() override {}
    void send_dl(const OSTask* task) override {
        qv::find_rsp_task_metadata(task->data_pointer());
        calls.push_back("send_dl " + std::to_string(task->data_pointer() & 0xFFFF));
    }
    void send_dummy_workload(uint32_t) override {}
    void update_screen() override {
        calls.push_back("update_screen origin " + std::to_string(get_vi_registers()->at(vi_register::kOrigin)));
        runtime().exit.store(true);
    }
    void shutdown() override {}
    uint32_t get_display_framerate() override { return 120; }
    float get_resolution_scale() override { return 3.0f; }
};

// A graphics OSTask at `task` whose display list is at `display_list`, in a game task record.
void seed_graphics_task(uint8_t* rdram, uint32_t task, uint32_t display_list) {
    qv::write_u32(rdram, task, OSTask::kTypeGraphics);
    qv::write_u32(rdram, task + 0x30, display_list);
}

TEST(GfxThread, TasksReachTheRendererInOrderAndTheScreenUpdateFollows) {
    in_own_process([] {
        qv::set_runtime_event_mask();
        qv::GuestRam ram = qv::allocate_guest_ram();
        constexpr uint32_t sp_queue = 0x80200000;
        set_event_message(kConsoleEventSp, sp_queue, 0x67);
        seed_graphics_task(ram.get(), 0x80100010, 0x80101111);
        seed_graphics_task(ram.get(), 0x80100110, 0x80102222);
        RecordingContext context;
        runtime().renderer.tasks = qv::gfx_task_callbacks();
        qv::start_sp_task(ram.get(), 0x80100010);
        // The renderer finishes the first task before the second starts, as the scheduler waits for it.
        renderer::GraphicsConfig applied;
        std::thread gfx([&] { run_gfx_actions(context, applied); });
        QueuedMessage done;
        ASSERT_TRUE(runtime().external_messages.wait_dequeue_timed(done, 10s));
        EXPECT_EQ(done.queue, sp_queue);
        qv::start_sp_task(ram.get(), 0x80100110);
        ASSERT_TRUE(runtime().external_messages.wait_dequeue_timed(done, 10s));
        ViRegisters registers{};
        registers[vi_register::kOrigin] = 0x400;
        runtime().actions.enqueue(GfxAction{ScreenUpdateAction{registers}});
        gfx.join();
        EXPECT_EQ(context.calls,
                  (std::vector<std::string>{"send_dl 4369", "send_dl 8738", "update_screen origin 1024"}));
        EXPECT_EQ(runtime().display_rate.load(), 120u);
        EXPECT_EQ(runtime().resolution_scale.load(), 3.0f);
    });
}

TEST(GfxThread, ARefusedConfigurationIsOfferedAgainAgainstTheSameAppliedOne) {
    in_own_process([] {
        RecordingContext context;
        context.accept_config = false;
        renderer::GraphicsConfig applied;
        renderer::GraphicsConfig next;
        next.options[0] = 7;
        runtime().config = next;
        runtime().actions.enqueue(GfxAction{UpdateConfigAction{}});
        runtime().actions.enqueue(GfxAction{UpdateConfigAction{}});
        runtime().actions.enqueue(GfxAction{ScreenUpdateAction{}});
        run_gfx_actions(context, applied);
        EXPECT_EQ(context.calls,
                  (std::vector<std::string>{"update_config 7", "update_config 7", "update_screen origin 0"}));
        EXPECT_EQ(applied.options[0], 0);
    });
}

bool failing_task(uint8_t*, OSTask*) { return false; }

TEST(SpTaskThread, ATaskTheRunnerCannotExecuteIsTheErrorExit) {
    qv::GuestRam ram = qv::allocate_guest_ram();
    OSTask* task = reinterpret_cast<OSTask*>(ram.get() + 0x100000);
    task->words[0] = OSTask::kTypeAudio;
    runtime().rsp.run_task = &failing_task;
    EXPECT_EXIT(run_sp_task(ram.get(), task), testing::ExitedWithCode(1),
                "Failed to execute task type: 2\nExiting with exit status '1'. Function task_thread_func, at file "
                "host/build-windows/quarvak-events:297");
    runtime().rsp.run_task = nullptr;
}

TEST(SpTaskThread, OnlyNonGraphicsTasksReachTheTaskQueue) {
    in_own_process([] {
        qv::GuestRam ram = qv::allocate_guest_ram();
        for (uint32_t type : {1u, 2u, 7u}) {
            qv::write_u32(ram.get(), 0x80100000 + 0x40 * type, type);
            submit_rsp_task(ram.get(), 0x80100000 + 0x40 * type);
        }
        OSTask* task = nullptr;
        ASSERT_TRUE(runtime().sp_tasks.try_dequeue(task));
        EXPECT_EQ(task->type(), 2u);
        ASSERT_TRUE(runtime().sp_tasks.try_dequeue(task));
        EXPECT_EQ(task->type(), 7u);
        EXPECT_FALSE(runtime().sp_tasks.try_dequeue(task));
        GfxAction action;
        ASSERT_TRUE(runtime().actions.try_dequeue(action));
        EXPECT_EQ(std::get<SpTaskAction>(action).task.type(), 1u);
    });
}

TEST(ViThread, PacesFromTheStartInstantAndSkipsLateRetraces) {
    EXPECT_EQ(retrace_due(1), 16666us);
    EXPECT_EQ(retrace_due(3), 50000us);
    EXPECT_EQ(retrace_counter_after(0ns), 1u);
    EXPECT_EQ(retrace_counter_after(50000us), 4u);  // retraces 1 to 3 due: the next is 4
    EXPECT_EQ(retrace_target(1s, 500ms), 1s);
    EXPECT_EQ(retrace_target(3500ms, 500ms), 500ms);  // 3 s ahead after a clock step: fire now
    EXPECT_EQ(retrace_target(400ms, 500ms), 500ms);   // already past
}

TEST(ViThread, RetraceMessagesFollowTheRetraceCountAndSwapsReachTheRendererTwoRetracesLater) {
    in_own_process([] {
        qv::set_runtime_event_mask();
        qv::GuestRam ram = qv::allocate_guest_ram();
        constexpr uint32_t mode = 0x80200000, vi_queue = 0x80210000, ai_queue = 0x80220000;
        qv::write_u32(ram.get(), mode + os_vi_mode::kControl, 0x3016);
        qv::write_u32(ram.get(), mode + os_vi_mode::kOrigin, 0x280);
        qv::write_u32(ram.get(), mode + os_vi_mode::kHStart, 0x006C02EC);
        set_event_message(kConsoleEventAi, ai_queue, 0x22);
        vi_set_mode(ram.get(), mode);
        vi_set_event(vi_queue, 0x29A, 2);
        vi_swap_buffer(0x80000400);
        std::vector<int> vi_messages;
        std::vector<uint32_t> origins;
        for (int retrace = 1; retrace <= 6; ++retrace) {
            if (retrace == 3) {
                vi_swap_buffer(0x80025C00);
                vi_black(true);
            }
            vi_retrace(ram.get());
            int ai = 0;
            for (const QueuedMessage& m : test::take_external_messages()) {
                if (m.queue == vi_queue) vi_messages.push_back(retrace);
                if (m.queue == ai_queue) ++ai;
            }
            EXPECT_EQ(ai, 1) << retrace;
            GfxAction action;
            ASSERT_TRUE(runtime().actions.try_dequeue(action));
            origins.push_back(std::get<ScreenUpdateAction>(action).registers[vi_register::kOrigin]);
        }
        // The event set before the first latch counts from the first retrace.
        EXPECT_EQ(vi_messages, (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(origins, (std::vector<uint32_t>{0, 0x680, 0x680, 0x25E80, 0x25E80, 0x25E80}));
        ViStateRecord shown = runtime().vi.current();
        EXPECT_EQ(latch_vi_registers(ram.get(), shown)[vi_register::kHStart], 0u);
        vi_black(false);
        EXPECT_EQ(latch_vi_registers(ram.get(), runtime().vi.next())[vi_register::kHStart], 0x006C02ECu);
        EXPECT_EQ(vi_get_current_framebuffer(), 0x80025C00u);
    });
}

TEST(ViThread, SpecialFeaturesEditTheControlWord) {
    in_own_process([] {
        qv::GuestRam ram = qv::allocate_guest_ram();
        constexpr uint32_t mode = 0x80200000;
        qv::write_u32(ram.get(), mode + os_vi_mode::kControl, 0x3216);
        vi_set_mode(ram.get(), mode);
        vi_set_special_features(ram.get(), 0x40 | 0x01);  // dither filter on, gamma on
        EXPECT_EQ(runtime().vi.next().control, 0x1301Eu & ~0x300u);
        vi_set_special_features(ram.get(), 0x80 | 0x02);
        EXPECT_EQ(runtime().vi.next().control, 0x3216u);
    });
}

TEST(AudioInterface, LengthIsTheQueuedBytesLessOneRetraceOfFrames) {
    in_own_process([] {
        static size_t frames = 300;
        runtime().audio.get_frames_remaining = [] { return frames; };
        ai_set_frequency(22050);
        EXPECT_EQ(ai_get_length(), 833u);  // 4 * 300 - 367
        frames = 91;
        EXPECT_EQ(ai_get_length(), 0u);
        runtime().audio.get_frames_remaining = nullptr;
        EXPECT_EQ(ai_get_length(), 0u);  // 100 bytes assumed, less than 367
        ai_set_frequency(3000);
        EXPECT_EQ(ai_get_length(), 50u);
    });
}

TEST(AudioInterface, AnOddByteQueuesNothing) {
    in_own_process([] {
        static size_t queued = 0;
        runtime().audio.queue_samples = [](int16_t*, size_t count) { queued += count + 1; };
        qv::GuestRam ram = qv::allocate_guest_ram();
        ai_set_next_buffer(ram.get(), 0x80100000, 1);
        EXPECT_EQ(queued, 0u);
        ai_set_next_buffer(ram.get(), 0x80100000, 8);
        EXPECT_EQ(queued, 5u);
    });
}

TEST(ControllerInterface, TheStickReachesTheOctagon) {
    struct Case {
        float x, y;
        int stick_x, stick_y;
    };
    for (Case c : {Case{1, 0, 82, 0}, Case{0.7071f, 0.7071f, 69, 69}, Case{0.5f, 0, 41, 0}, Case{0, -1, 0, -82},
                   Case{-1, 0, -82, 0}, Case{2, 0, 82, 0}, Case{0, 0, 0, 0}}) {
        StickPosition stick = map_stick(c.x, c.y);
        EXPECT_EQ(stick.x, c.stick_x) << c.x << "," << c.y;
        EXPECT_EQ(stick.y, c.stick_y) << c.x << "," << c.y;
    }
}

TEST(ControllerInterface, ChannelsStatusAndReads) {
    in_own_process([] {
        qv::GuestRam ram = qv::allocate_guest_ram();
        cont_set_ch(7);
        EXPECT_EQ(controller_channels(), 4u);
        cont_set_ch(0x102);
        EXPECT_EQ(controller_channels(), 2u);
        runtime().input.get_connected_device_info = [](int channel) {
            return channel == 0   ? ConnectedDeviceInfo{1, 1}
                   : channel == 2 ? ConnectedDeviceInfo{2, 0}
                                  : ConnectedDeviceInfo{};
        };
        uint8_t pattern = 0;
        constexpr uint32_t status = 0x80100000;
        cont_init(ram.get(), 0, &pattern, status);
        EXPECT_EQ(pattern, 0b101);
        EXPECT_EQ(qv::read_u16(ram.get(), status), 5u);
        EXPECT_EQ(qv::read_u8(ram.get(), status + 2), 1u);
        EXPECT_EQ(qv::read_u8(ram.get(), status + 4 + 3), 8u);
        EXPECT_EQ(qv::read_u16(ram.get(), status + 8), 0u);
        EXPECT_EQ(qv::read_u8(ram.get(), status + 8 + 3), 0u);
        runtime().input.get_input = [](int channel, uint16_t* buttons, float* x, float*) {
            *buttons = 0x8000;
            *x = 1;
            return channel == 0;
        };
        ControllerReads reads{};
        reads[3].buttons = 0x1234;
        cont_get_read_data(reads);
        EXPECT_EQ(reads[0].buttons, 0x8000);
        EXPECT_EQ(reads[0].stick_x, 82);
        EXPECT_EQ(reads[0].error, 0);
        EXPECT_EQ(reads[1].error, kContErrorNoResponse);
        EXPECT_EQ(reads[3].buttons, 0x1234);
    });
}

}  // namespace
}  // namespace guestos
