#pragma once

// The render interface: the Vulkan instance and the devices made from it.
// Only Vulkan is built; the Direct3D 12 interface always reports itself
// unavailable.

#include <volk.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;

struct RenderInterfaceOptions {
    // Enables the validation layer (when installed) and counts its errors.
    bool validation = false;
};

class RenderInterface {
public:
    explicit RenderInterface(const RenderInterfaceOptions& options);
    ~RenderInterface();
    RenderInterface(const RenderInterface&) = delete;
    RenderInterface& operator=(const RenderInterface&) = delete;

    bool valid() const { return instance_ != VK_NULL_HANDLE; }

    // None when no device fits.
    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName = {});
    const RenderInterfaceCapabilities& getCapabilities() const { return capabilities_; }

    // Validation errors reported since the interface was created.
    uint32_t validationErrorCount() const { return validationErrors_.load(); }
    bool validationEnabled() const { return messenger_ != VK_NULL_HANDLE; }

    VkInstance vk() const { return instance_; }
    // Instance-level entry points by name, for components that load their own.
    PFN_vkVoidFunction getInstanceProcAddress(const char* name) const;

private:
    static VKAPI_ATTR VkBool32 VKAPI_CALL debugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT types,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void* user);

    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    RenderInterfaceCapabilities capabilities_;
    std::atomic<uint32_t> validationErrors_{0};
};

// None when Vulkan cannot be loaded or no instance can be made.
std::unique_ptr<RenderInterface> CreateVulkanInterface(const RenderInterfaceOptions& options = {});
// Direct3D 12 is not part of this build: always none.
std::unique_ptr<RenderInterface> CreateD3D12Interface();

}  // namespace rhi
