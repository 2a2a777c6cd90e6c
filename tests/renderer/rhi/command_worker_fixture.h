#pragma once

// A command worker on the software device, the shader library, and a way to
// record work on the worker and run it to completion.

#include <cstdint>
#include <functional>
#include <memory>

#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

class CommandWorkerTest : public VulkanDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The library with its sample-count pipelines for `samples`.
    void setupLibrary(uint32_t samples, bool hardwareResolve);
    // The software device programs no sample locations: the standard
    // positions for the count, switched off.
    static rhi::RenderMultisampling samplesOf(uint32_t samples);
    // Begins the worker's list, records `work`, ends, executes and waits.
    void record(const std::function<void()>& work);

    std::unique_ptr<Kiln::CommandWorker> worker;
    std::unique_ptr<Kiln::ShaderLibrary> library;
};
