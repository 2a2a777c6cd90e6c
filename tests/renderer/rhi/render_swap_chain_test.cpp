// A swap chain over a real SDL window (under Xvfb): cleared frames reach the
// window, which is read back from the X server.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"

namespace rhi_render_swap_chain_test {

using namespace rhi;

namespace {

class SwapChainTest : public VulkanWindowTest {
protected:
    void SetUp() override { openWindow("kiln swap chain", kWidth, kHeight); }

    // Clears `frames` images to the colour and presents each one.
    void presentClearedFrames(RenderSwapChain* swapChain, int frames, RenderColor color) {
        auto list = graphicsQueue->createCommandList();
        auto fence = device->createCommandFence();
        auto acquired = device->createCommandSemaphore();
        std::vector<std::unique_ptr<RenderCommandSemaphore>> rendered;
        std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers;
        for (uint32_t i = 0; i < swapChain->getTextureCount(); ++i) {
            rendered.push_back(device->createCommandSemaphore());
            framebuffers.push_back(device->createFramebuffer({{swapChain->getTexture(i)}, nullptr}));
            ASSERT_NE(framebuffers.back(), nullptr);
        }
        for (int frame = 0; frame < frames; ++frame) {
            uint32_t index = 0;
            ASSERT_TRUE(swapChain->acquireTexture(acquired.get(), &index)) << "frame " << frame;
            RenderTexture* texture = swapChain->getTexture(index);
            list->begin();
            list->barriers(RenderBarrierStage::GRAPHICS,
                           RenderTextureBarrier{texture, RenderTextureLayout::COLOR_WRITE});
            list->setFramebuffer(framebuffers[index].get());
            list->clearColor(0, color);
            list->setFramebuffer(nullptr);
            list->barriers(RenderBarrierStage::NONE, RenderTextureBarrier{texture, RenderTextureLayout::PRESENT});
            list->end();
            RenderCommandList* lists[] = {list.get()};
            RenderCommandSemaphore* waits[] = {acquired.get()};
            RenderCommandSemaphore* signals[] = {rendered[index].get()};
            graphicsQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
            ASSERT_TRUE(swapChain->present(index, signals, 1)) << "frame " << frame;
            graphicsQueue->waitForCommandFence(fence.get());
            swapChain->wait();
        }
        device->waitIdle();
    }

    uint32_t windowPixel(int x, int y) { return ::windowPixel(window, x, y); }

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
};

}  // namespace

TEST_F(SwapChainTest, SixtyClearedFramesReachTheWindow) {
    auto swapChain = graphicsQueue->createSwapChain(window, 3, RenderFormat::B8G8R8A8_UNORM, 1);
    ASSERT_NE(swapChain, nullptr);
    EXPECT_FALSE(swapChain->isEmpty());
    EXPECT_EQ(swapChain->getWidth(), uint32_t(kWidth));
    EXPECT_EQ(swapChain->getHeight(), uint32_t(kHeight));
    EXPECT_GE(swapChain->getTextureCount(), 2u);
    EXPECT_FALSE(swapChain->needsResize());
    presentClearedFrames(swapChain.get(), 60, RenderColor{1.0f, 0.5f, 0.0f, 1.0f});
    // The last present may still be on its way to the X server, and windows of
    // tests running beside this one may cover ours for a while: raise it and
    // present again until the screen shows it.
    uint32_t pixel = 0;
    for (int attempt = 0; attempt < 50 && pixel != 0xFF8080 && pixel != 0xFF7F00 && pixel != 0xFF8000; ++attempt) {
        pixel = windowPixel(kWidth / 2, kHeight / 2);
        if ((pixel >> 16) != 0xFF) {
            SDL_RaiseWindow(window);
            presentClearedFrames(swapChain.get(), 1, RenderColor{1.0f, 0.5f, 0.0f, 1.0f});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_EQ(pixel >> 16, 0xFFu) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x80, 1) << std::hex << pixel;
    EXPECT_EQ(pixel & 0xFF, 0u) << std::hex << pixel;
    EXPECT_EQ(windowPixel(1, 1), pixel);
    EXPECT_EQ(windowPixel(kWidth - 2, kHeight - 2), pixel);
}

TEST_F(SwapChainTest, ResizedWindowGetsImagesOfItsNewSize) {
    auto swapChain = graphicsQueue->createSwapChain(window, 2, RenderFormat::B8G8R8A8_UNORM, 2);
    ASSERT_NE(swapChain, nullptr);
    presentClearedFrames(swapChain.get(), 2, RenderColor{0.0f, 0.0f, 1.0f, 1.0f});
    SDL_SetWindowSize(window, 200, 90);
    // A loaded X server may take a while to apply the new size.
    int width = 0, height = 0;
    for (int attempt = 0; attempt < 1000 && (width != 200 || height != 90); ++attempt) {
        SDL_PumpEvents();
        SDL_GetWindowSize(window, &width, &height);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->getWidth(), 200u);
    EXPECT_EQ(swapChain->getHeight(), 90u);
    EXPECT_FALSE(swapChain->needsResize());
    EXPECT_EQ(swapChain->getTexture(0)->desc().width, 200u);
    presentClearedFrames(swapChain.get(), 3, RenderColor{0.0f, 1.0f, 0.0f, 1.0f});
}

}  // namespace rhi_render_swap_chain_test
