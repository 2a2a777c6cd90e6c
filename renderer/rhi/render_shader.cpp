#include "renderer/rhi/render_shader.h"

#include <cstdint>
#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

RenderShader::RenderShader(RenderDevice* device, const void* data, size_t size, const char* entryPointName,
                           RenderShaderFormat format)
    : device_(device), entryPointName_(entryPointName != nullptr ? entryPointName : "main") {
    if (format != RenderShaderFormat::SPIRV) {
        Kiln::logMessage("Vulkan shaders must be SPIR-V.\n");
        return;
    }
    if (data == nullptr || size == 0 || size % sizeof(uint32_t) != 0) {
        Kiln::logMessage("SPIR-V code of %zu bytes is not a whole number of words.\n", size);
        return;
    }
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = size;
    info.pCode = static_cast<const uint32_t*>(data);
    VkShaderModule module = VK_NULL_HANDLE;
    if (vulkanSucceeded(vkCreateShaderModule(device->vk(), &info, nullptr, &module), "vkCreateShaderModule")) {
        module_ = module;
    }
}

RenderShader::~RenderShader() {
    if (module_ != VK_NULL_HANDLE) {
        vkDestroyShaderModule(device_->vk(), module_, nullptr);
    }
}

}  // namespace rhi
