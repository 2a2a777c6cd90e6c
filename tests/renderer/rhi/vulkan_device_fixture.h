#pragma once

// A render interface and device on Mesa's software Vulkan device with the
// validation layer on. A machine without it fails the test; every test also
// fails when the layer reported an error.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/rhi/render_texture.h"

class VulkanDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the recorded work of `record` on a new list of `queue` and waits.
    void runOnce(rhi::RenderCommandQueue* queue, const std::function<void(rhi::RenderCommandList*)>& record);
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> readBuffer(rhi::RenderBuffer* readback, size_t size);
    // Fills a single-sample texture with tightly packed texels and leaves it
    // readable by shaders of every stage.
    void fillTexture(rhi::RenderTexture* target, const std::vector<uint8_t>& bytes);
    // The texels of a single-sample texture, tightly packed.
    std::vector<uint8_t> readTexture(rhi::RenderTexture* source);

    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> graphicsQueue;
};

std::vector<uint8_t> makePattern(size_t size, uint32_t seed);
