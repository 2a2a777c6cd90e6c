#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "renderer/rhi/render_descriptor_set.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace rhi_render_command_list_test {

using namespace rhi;

constexpr size_t kBytes = 4096;

// One list recorded again and again keeps the driver's commands in its
// block, and every recording runs the commands it was given: the bytes of
// the copies of that round, not of an earlier one.
TEST_F(VulkanDeviceTest, AListRecordedAgainReusesItsCommandMemoryAndRunsEachRoundsCommands) {
    auto list = graphicsQueue->createCommandList();
    auto fence = device->createCommandFence();
    auto gpu = device->createBuffer({kBytes, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto readback = device->createBuffer({kBytes, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    ASSERT_TRUE(list && fence && gpu && readback);
    size_t heapPieces = 0;
    for (uint32_t round = 0; round < 4; ++round) {
        const std::vector<uint8_t> pattern = makePattern(kBytes, round);
        auto upload = uploadBuffer(pattern);
        list->begin();
        // Many small commands, in pieces of the block.
        for (uint32_t piece = 0; piece < 64; ++piece) {
            const uint64_t offset = piece * (kBytes / 64);
            list->copyBufferRegion(gpu.get(), offset, upload.get(), offset, kBytes / 64);
        }
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{gpu.get(), RenderBufferAccess::READ});
        list->copyBuffer(readback.get(), gpu.get());
        list->end();
        RenderCommandList* lists[] = {list.get()};
        graphicsQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        graphicsQueue->waitForCommandFence(fence.get());
        EXPECT_EQ(readBuffer(readback.get(), kBytes), pattern) << "round " << round;

        const RenderCommandMemory& memory = list->commandMemory();
        EXPECT_EQ(memory.blockSize(), RenderCommandMemory::kInitialBlockSize);
        if (round == 0) {
            heapPieces = memory.heapPieces();
        } else {
            EXPECT_EQ(memory.heapPieces(), heapPieces) << "round " << round;  // no new heap pieces
        }
    }
}

// A descriptor written again with what it holds costs no driver write; a
// new object does, even at the address (or handle) of a destroyed one.
TEST_F(VulkanDeviceTest, DescriptorWritesOfWhatTheSetHoldsAreSkipped) {
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 0},
                                            {RenderDescriptorRangeType::TEXTURE, 1, 1}};
    auto set = device->createDescriptorSet({ranges, 2});
    ASSERT_NE(set, nullptr);
    RenderTextureDesc textureDesc;
    textureDesc.width = 4;
    textureDesc.height = 4;
    textureDesc.format = RenderFormat::R8G8B8A8_UNORM;
    auto texture = device->createTexture(textureDesc);
    auto buffer = device->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    ASSERT_TRUE(texture && buffer);
    auto view = texture->createTextureView({});
    const RenderBufferStructuredView second{16, 2};

    struct Step {
        const char* what;
        std::function<void()> write;
        bool reachesDriver;
    };
    const std::vector<Step> steps = {
        {"a buffer", [&] { set->setBuffer(0, buffer.get()); }, true},
        {"the same buffer", [&] { set->setBuffer(0, buffer.get()); }, false},
        {"a range of it", [&] { set->setBuffer(0, buffer.get(), 64); }, true},
        {"a structured view of it", [&] { set->setBuffer(0, buffer.get(), 64, &second); }, true},
        {"the same view", [&] { set->setBuffer(0, buffer.get(), 64, &second); }, false},
        {"a new buffer in place of the old",
         [&] {
             buffer.reset();
             buffer = device->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
             set->setBuffer(0, buffer.get(), 64, &second);
         },
         true},
        {"a texture", [&] { set->setTexture(1, texture.get(), RenderTextureLayout::SHADER_READ); }, true},
        {"the same texture", [&] { set->setTexture(1, texture.get(), RenderTextureLayout::SHADER_READ); }, false},
        {"another layout", [&] { set->setTexture(1, texture.get(), RenderTextureLayout::GENERAL); }, true},
        {"a view of it", [&] { set->setTexture(1, texture.get(), RenderTextureLayout::GENERAL, view.get()); }, true},
        {"the same view", [&] { set->setTexture(1, texture.get(), RenderTextureLayout::GENERAL, view.get()); }, false},
        {"no texture", [&] { set->setTexture(1, nullptr, RenderTextureLayout::GENERAL); }, false},
        {"the view again", [&] { set->setTexture(1, texture.get(), RenderTextureLayout::GENERAL, view.get()); }, true},
    };
    for (const Step& step : steps) {
        const uint64_t before = set->driverWrites();
        step.write();
        EXPECT_EQ(set->driverWrites() - before, step.reachesDriver ? 1u : 0u) << step.what;
    }
}

}  // namespace rhi_render_command_list_test
