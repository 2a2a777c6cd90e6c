#pragma once

// A shader module from compiled code, with the entry point it runs. Only
// SPIR-V is accepted; DXIL belongs to the Direct3D 12 interface.

#include <volk.h>

#include <cstddef>
#include <string>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;

class RenderShader {
public:
    RenderShader(RenderDevice* device, const void* data, size_t size, const char* entryPointName,
                 RenderShaderFormat format);
    ~RenderShader();
    RenderShader(const RenderShader&) = delete;
    RenderShader& operator=(const RenderShader&) = delete;

    bool valid() const { return module_ != VK_NULL_HANDLE; }
    const std::string& entryPointName() const { return entryPointName_; }
    VkShaderModule vk() const { return module_; }

private:
    RenderDevice* device_;
    std::string entryPointName_;
    VkShaderModule module_ = VK_NULL_HANDLE;
};

}  // namespace rhi
