#include "tests/renderer/rhi/command_worker_fixture.h"

#include "renderer/rhi/render_command_list.h"

void CommandWorkerTest::SetUp() {
    VulkanDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    worker = std::make_unique<Kiln::CommandWorker>(device.get(), "Test", rhi::RenderCommandListType::DIRECT);
}

void CommandWorkerTest::TearDown() {
    library.reset();
    worker.reset();
    VulkanDeviceTest::TearDown();
}

void CommandWorkerTest::setupLibrary(uint32_t samples, bool hardwareResolve) {
    library = std::make_unique<Kiln::ShaderLibrary>(false, hardwareResolve);
    ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
    ASSERT_TRUE(library->setupMultisamplingPipelines(renderInterface.get(), device.get(), samplesOf(samples)));
}

rhi::RenderMultisampling CommandWorkerTest::samplesOf(uint32_t samples) {
    rhi::RenderMultisampling multisampling = Kiln::makeMultisampling(samples, true);
    multisampling.sampleLocationsEnabled = false;
    return multisampling;
}

void CommandWorkerTest::record(const std::function<void()>& work) {
    worker->commandList->begin();
    work();
    worker->commandList->end();
    worker->execute();
    worker->wait();
}
