#include "renderer/gpu/workload.h"

#include <gtest/gtest.h>

#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace {

using Kiln::DrawCall;
using Kiln::Projection;
using Kiln::Workload;

TEST(Workload, ResetLeavesIndexZeroValidEverywhere) {
    Workload workload;
    workload.worldTransforms.push_back({});
    workload.rspViewports.clear();
    workload.transformGroups[0].id = 5;
    workload.uploadRanges[Kiln::Positions] = {3, 7};
    workload.begin(42);
    EXPECT_EQ(workload.debugId, 42u);
    EXPECT_EQ(workload.worldTransforms.size(), 1u);
    EXPECT_EQ(workload.worldTransforms[0][0], 1.0f);
    EXPECT_EQ(workload.viewProjTransforms.size(), 1u);
    ASSERT_EQ(workload.rspViewports.size(), 1u);
    EXPECT_EQ(workload.rspViewports[0].scale[2], 1.0f);
    EXPECT_EQ(workload.rspViewports[0].translate[0], 0.0f);
    ASSERT_EQ(workload.transformGroups.size(), 1u);
    EXPECT_EQ(workload.transformGroups[0], Kiln::TransformGroup{});
    EXPECT_EQ(workload.clipRatios, (std::vector<int16_t>{1, 1, -1, -1}));
    for (const auto& indices : workload.transformGroupIndices) EXPECT_EQ(indices, std::vector<uint32_t>{0});
    EXPECT_EQ(workload.uploadRanges[Kiln::Positions].end, 0u);
    EXPECT_EQ(workload.framebufferPairCount, 0u);
    EXPECT_EQ(workload.framebufferPairs.size(), 1u);
}

TEST(Workload, EmptyPairsAreReusedAndDrawsUpdateTheirPair) {
    Workload workload;
    EXPECT_TRUE(workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000));
    EXPECT_FALSE(workload.addFramebufferPair(0x300000, 0, 2, 320, 0x200000));  // the first is still empty
    EXPECT_EQ(workload.framebufferPairCount, 1u);
    Kiln::WorkloadFramebufferPair& pair = workload.framebufferPairs[0];
    EXPECT_EQ(pair.colorAddress, 0x300000u);
    EXPECT_EQ(pair.fillRectsOnly, 1);

    pair.addProjection(Projection::Rectangle, 0);
    DrawCall fill;
    fill.otherMode = (uint64_t(3u << 20 | 2u << 6) << 32) | 0x20;  // fill cycle, dither mode 2, Z update
    fill.scissor = Kiln::FixedRect(0, 0, 40, 40);
    pair.addDrawCall(fill);
    EXPECT_EQ(pair.fillRectsOnly, 1);
    EXPECT_EQ(pair.depthWrite, 1);
    EXPECT_EQ(pair.depthRead, 0);
    EXPECT_EQ(pair.ditherCounts[2], 1);
    EXPECT_EQ(pair.projections[0].scissorRect, Kiln::FixedRect(0, 0, 40, 40));
    EXPECT_TRUE(pair.lastProjectionIs(0, Projection::Rectangle));
    EXPECT_FALSE(pair.lastProjectionIs(0, Projection::Triangle));

    pair.addProjection(Projection::Perspective, 3);
    pair.addDrawCall(DrawCall{});
    EXPECT_EQ(pair.fillRectsOnly, 0);
    EXPECT_EQ(pair.drawCallCount, 2);
    EXPECT_TRUE(workload.addFramebufferPair(0x400000, 0, 2, 320, 0));
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 1u);
}

TEST(Workload, OnlyOneBlendColourRectangleOverMemoryAlphaHoldsBackAnEarlyPresent) {
    // Blender words of other mode L: A zero, M blend colour, B memory alpha in
    // the first cycle (bits 26, 22, 18) or the second (bits 24, 20, 16).
    constexpr uint32_t kFirstCycle = 3u << 26 | 2u << 22 | 1u << 18;
    constexpr uint32_t kSecondCycle = 3u << 24 | 2u << 20 | 1u << 16;
    struct Case {
        const char* name;
        uint32_t projectionType;
        uint32_t cycleType;
        uint32_t blender;
        int draws;
        bool allowed;
    };
    const Case cases[] = {
        {"one-cycle rectangle", Projection::Rectangle, 0, kFirstCycle, 1, false},
        {"two-cycle, second cycle", Projection::Rectangle, 1, kSecondCycle, 1, false},
        {"one-cycle ignores the second cycle", Projection::Rectangle, 0, kSecondCycle, 1, true},
        {"fill mode does not blend", Projection::Rectangle, 3, kFirstCycle, 1, true},
        {"a triangle", Projection::Perspective, 0, kFirstCycle, 1, true},
        {"two draws", Projection::Rectangle, 0, kFirstCycle, 2, true},
        {"other blender", Projection::Rectangle, 0, 3u << 26 | 2u << 22, 1, true},
    };
    for (const Case& c : cases) {
        Kiln::WorkloadFramebufferPair pair;
        pair.reset();
        pair.addProjection(c.projectionType, 0);
        for (int i = 0; i < c.draws; ++i) {
            DrawCall call;
            call.otherMode = (uint64_t(c.cycleType << 20) << 32) | c.blender;
            pair.addDrawCall(call);
        }
        EXPECT_EQ(pair.allowsEarlySubmit(), c.allowed) << c.name;
    }
    Kiln::WorkloadFramebufferPair empty;
    empty.reset();
    EXPECT_TRUE(empty.allowsEarlySubmit());
}

class WorkloadUploadTest : public VulkanDeviceTest {};

TEST_F(WorkloadUploadTest, AResetWorkloadUploadsItsDefaults) {
    Workload workload;
    Kiln::BufferUploader drawData(device.get());
    Kiln::BufferUploader transforms(device.get());
    workload.updateUploadRanges();
    workload.uploadDrawData(device.get(), &drawData);
    transforms.submit(device.get(), workload.transformRequests());
    workload.updateOutputBuffers(device.get());
    runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
        for (Kiln::BufferUploader* uploader : {&drawData, &transforms}) {
            uploader->recordPreCopyBarriers(list);
            uploader->recordCopies(list);
            uploader->recordPostCopyBarriers(list);
            uploader->wait();
        }
    });
    workload.markUploaded();
    EXPECT_EQ(drawData.requests.size(), 23u);
    EXPECT_EQ(workload.uploadRanges[Kiln::RSPViewports].start, 1u);
    for (const Kiln::BufferUploadRequest& request : drawData.requests) EXPECT_NE(request.buffer->gpuBuffer, nullptr);
    EXPECT_EQ(workload.drawBuffers[Kiln::Colors].formattedViews.size(), 2u);
    EXPECT_EQ(workload.drawBuffers[Kiln::WorldTransforms].capacity, 256u);
    EXPECT_EQ(workload.outputBuffers[0].buffer, nullptr);  // no vertices, nothing to hold

    workload.worldIndices.assign(100, 0);
    workload.updateOutputBuffers(device.get());
    EXPECT_EQ(workload.outputBuffers[0].capacity, 2560u);  // 1600 x 1.5 rounded to 256
    EXPECT_EQ(workload.outputBuffers[1].capacity, 1280u);
    EXPECT_EQ(workload.outputBuffers[6].buffer, nullptr);
}

}  // namespace
