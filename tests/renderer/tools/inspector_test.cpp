// The inspector on the software Vulkan device with the validation layer, in a
// real SDL window under Xvfb: a frame built with ImGui is drawn into the swap
// chain's image, presented and read back from the X server.
#include "renderer/tools/inspector.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "renderer/debugger/debugger_inspector.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/vi.h"
#include "renderer/gpu/workload.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/gpu/golden_image.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"
#include "tests/support/frame_workload_builder.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using namespace rhi;

class InspectorTest : public VulkanWindowTest {
protected:
    void SetUp() override {
        openWindow("kiln inspector", width, height);
        if (IsSkipped() || HasFatalFailure()) return;
        swapChain = graphicsQueue->createSwapChain(window, 2, RenderFormat::B8G8R8A8_UNORM, 1);
        ASSERT_NE(swapChain, nullptr);
        for (uint32_t i = 0; i < swapChain->getTextureCount(); ++i) {
            framebuffers.push_back(device->createFramebuffer({{swapChain->getTexture(i)}, nullptr}));
        }
        inspector = std::make_unique<Inspector>(device.get(), swapChain.get(), 1, window);
    }
    void TearDown() override {
        inspector.reset();
        framebuffers.clear();
        swapChain.reset();
        VulkanWindowTest::TearDown();
    }

    // One interface frame: a window at the top left with a red rectangle.
    void buildFrame() {
        inspector->newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(150, 120));
        ImGui::Begin("Inspector test");
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(40, 40), ImVec2(100, 100), IM_COL32(255, 0, 0, 255));
        ImGui::End();
        inspector->endFrame();
    }

    // Clears an image to black, lets the inspector draw over it and presents it.
    void presentFrame() {
        auto list = graphicsQueue->createCommandList();
        auto fence = device->createCommandFence();
        auto acquired = device->createCommandSemaphore();
        auto rendered = device->createCommandSemaphore();
        uint32_t index = 0;
        ASSERT_TRUE(swapChain->acquireTexture(acquired.get(), &index));
        RenderTexture* texture = swapChain->getTexture(index);
        list->begin();
        list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier{texture, RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(framebuffers[index].get());
        list->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
        inspector->draw(list.get());
        EXPECT_EQ(list->getFramebuffer(), framebuffers[index].get());
        list->barriers(RenderBarrierStage::NONE, RenderTextureBarrier{texture, RenderTextureLayout::PRESENT});
        list->end();
        RenderCommandList* lists[] = {list.get()};
        RenderCommandSemaphore* waits[] = {acquired.get()};
        RenderCommandSemaphore* signals[] = {rendered.get()};
        graphicsQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
        ASSERT_TRUE(swapChain->present(index, signals, 1));
        graphicsQueue->waitForCommandFence(fence.get());
        swapChain->wait();
        device->waitIdle();
    }

    ImGuiIO& io() {
        ImGui::SetCurrentContext(inspector->context());
        return ImGui::GetIO();
    }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    int width = kWidth;  // of the window; a derived fixture may choose its own before SetUp
    int height = kHeight;
    std::unique_ptr<RenderSwapChain> swapChain;
    std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers;
    std::unique_ptr<Inspector> inspector;
};

TEST_F(InspectorTest, AFrameIsDrawnOverThePresentedImage) {
    buildFrame();
    presentFrame();
    // The present may still be on its way, and windows of tests running beside
    // this one may cover ours for a while: raise it and present again until
    // the screen shows it.
    uint32_t inside = 0;
    for (int attempt = 0; attempt < 50 && inside != 0xFF0000; ++attempt) {
        inside = windowPixel(window, 70, 70);
        if (inside != 0xFF0000) {
            SDL_RaiseWindow(window);
            presentFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_EQ(inside, 0xFF0000u) << std::hex << inside;
    // The interface window's own background, and the frame's black beside it.
    const uint32_t background = windowPixel(window, 140, 10);
    EXPECT_NE(background, 0xFF0000u);
    EXPECT_NE(background, 0u) << std::hex << background;
    EXPECT_EQ(windowPixel(window, 180, 140), 0u);
}

TEST_F(InspectorTest, NothingIsRecordedBeforeTheFirstFrameEnds) {
    auto list = graphicsQueue->createCommandList();
    list->begin();
    // The list renders into no swap-chain image: any drawing would say so.
    testing::internal::CaptureStderr();
    inspector->draw(list.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    buildFrame();
    testing::internal::CaptureStderr();
    inspector->draw(list.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The inspector draws only into a swap-chain image; the command list renders elsewhere.\n");
    list->end();
}

TEST_F(InspectorTest, EventsFollowWhatTheInterfaceWants) {
    buildFrame();
    struct Case {
        uint32_t type;
        bool wantKeyboard, wantMouse;
        bool consumed;
    };
    const Case cases[] = {
        {SDL_KEYDOWN, true, false, true},          {SDL_KEYDOWN, false, true, false},
        {SDL_KEYUP, true, false, true},            {SDL_KEYUP, false, false, false},
        {SDL_TEXTINPUT, true, true, false},        {SDL_MOUSEMOTION, false, true, true},
        {SDL_MOUSEMOTION, true, false, false},     {SDL_MOUSEBUTTONDOWN, false, true, true},
        {SDL_MOUSEBUTTONDOWN, true, false, false}, {SDL_MOUSEBUTTONUP, false, true, true},
        {SDL_MOUSEWHEEL, false, true, true},       {SDL_MOUSEWHEEL, true, false, false},
        {SDL_WINDOWEVENT, true, true, false},      {SDL_USEREVENT, true, true, false},
    };
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = c.type;
        if (c.type == SDL_KEYDOWN || c.type == SDL_KEYUP) event.key.keysym.scancode = SDL_SCANCODE_A;
        if (c.type == SDL_MOUSEBUTTONDOWN || c.type == SDL_MOUSEBUTTONUP) event.button.button = SDL_BUTTON_LEFT;
        if (c.type == SDL_MOUSEWHEEL) event.wheel.y = 1;
        if (c.type == SDL_TEXTINPUT) event.text.text[0] = 'a';
        io().WantCaptureKeyboard = c.wantKeyboard;
        io().WantCaptureMouse = c.wantMouse;
        EXPECT_EQ(inspector->handleSdlEvent(&event), c.consumed)
            << std::hex << c.type << " keyboard " << c.wantKeyboard << " mouse " << c.wantMouse;
    }
    EXPECT_FALSE(inspector->handleWindowMessage(0x0100, 0x70, 0));
}

TEST_F(InspectorTest, SettingsAreWrittenAtTheSetPath) {
    qv::test::TempDir dir;
    const std::filesystem::path ini = dir / "kiln-imgui.ini";
    inspector->setIniPath(ini);
    buildFrame();
    inspector.reset();
    std::ifstream file(ini);
    ASSERT_TRUE(file.is_open());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("[Window][Inspector test]"), std::string::npos) << text.str();
}

// The "Debugger" tab of a synthetic frame, opened down to one draw's details.
// With OSTRIVEL_SCREENSHOT_DIR set, the window's image is saved there as
// "debugger_tab.png".
class DebuggerTabWindowTest : public InspectorTest {
protected:
    void SetUp() override {
        width = 900;
        height = 700;
        InspectorTest::SetUp();
    }
    void buildDebuggerFrame() {
        inspector->newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
        ImGui::Begin("Game editor");
        if (ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Debugger")) {
                DrawCallKey key;
                bool create = false;
                debugger.inspect(device.get(), vi, workload, framebufferManager, nullptr, key, create);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        ImGui::End();
        inspector->endFrame();
    }

    Workload workload;
    VI vi;
    FramebufferManager framebufferManager;
    DebuggerInspector debugger;
};

TEST_F(DebuggerTabWindowTest, ShowsASyntheticFrame) {
    if (IsSkipped() || HasFatalFailure()) return;
    frame_test::WorkloadBuilder build(workload);
    build.pair(0x100000);
    build.projection(Projection::Rectangle, 0);
    DrawCall& call = build.rectangle(FixedRect(16, 16, 640, 480));
    call.dsdx = -1024;
    call.dtdy = 1024;
    call.loadIndex = build.loadOperation(LoadOperation::Block, 2048);
    call.loadCount = 1;
    build.rectangle(FixedRect(0, 0, 1280, 960));
    build.pair(0x180000);
    build.projection(Projection::Triangle, 0);
    build.draw(0, 0, 0);
    build.cornerTriangle({{{0, 0, 0.5f}, {10, 0, 0.5f}, {0, 10, 0.5f}}});
    build.warning(WorkloadMessage::DrawCall, "A draw call warning", 0, 0, 0);
    build.countDraws();
    debugger.selectionPending = true;
    debugger.selectedLoadOperation = 0;
    vi.registers[VI::Status] = 2;
    vi.registers[VI::XScale] = 0x200;
    vi.registers[VI::YScale] = 0x200;

    // Text is light on the dark window: count the light pixels once the frame shows.
    size_t light = 0;
    std::vector<uint32_t> pixels;
    for (int attempt = 0; attempt < 50 && light < 2000; ++attempt) {
        buildDebuggerFrame();
        presentFrame();
        pixels = windowPixels(window, width, height);
        light = 0;
        for (uint32_t pixel : pixels) {
            if ((pixel & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0 && (pixel >> 16) > 0xC0) ++light;
        }
        if (light < 2000) {
            SDL_RaiseWindow(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_GE(light, 2000u);
    if (const char* folder = std::getenv("OSTRIVEL_SCREENSHOT_DIR")) {
        qv::test::RgbaImage image;
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        for (uint32_t pixel : pixels) {
            image.pixels.insert(image.pixels.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255});
        }
        EXPECT_TRUE(qv::test::write_png(std::string(folder) + "/debugger_tab.png", image));
    }
}

}  // namespace
}  // namespace Kiln
