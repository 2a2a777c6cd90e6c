#include "renderer/rhi/render_device.h"

#include <cstring>
#include <vector>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_query_pool.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/vulkan_format.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice physicalDevice) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, extensions.data());
    return extensions;
}

bool hasExtension(const std::vector<VkExtensionProperties>& extensions, const char* name) {
    for (const VkExtensionProperties& extension : extensions) {
        if (std::strcmp(extension.extensionName, name) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<VkQueueFamilyProperties> queueFamilies(VkPhysicalDevice physicalDevice) {
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, families.data());
    return families;
}

int graphicsFamily(const std::vector<VkQueueFamilyProperties>& families) {
    for (size_t i = 0; i < families.size(); ++i) {
        const VkQueueFlags needed = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
        if ((families[i].queueFlags & needed) == needed) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool suitable(VkPhysicalDevice physicalDevice) {
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    return properties.apiVersion >= VK_API_VERSION_1_3 && graphicsFamily(queueFamilies(physicalDevice)) >= 0;
}

// Vulkan driver versions are packed by vendor; the description keeps four
// 16-bit parts, most significant first.
uint64_t driverVersionParts(const VkPhysicalDeviceProperties& properties) {
    const uint32_t v = properties.driverVersion;
    uint64_t parts[4] = {};
    if (properties.vendorID == static_cast<uint32_t>(RenderDeviceVendor::NVIDIA)) {
        parts[0] = (v >> 22) & 0x3FF;
        parts[1] = (v >> 14) & 0xFF;
        parts[2] = (v >> 6) & 0xFF;
        parts[3] = v & 0x3F;
    } else {
        parts[0] = VK_API_VERSION_MAJOR(v);
        parts[1] = VK_API_VERSION_MINOR(v);
        parts[2] = VK_API_VERSION_PATCH(v);
    }
    return parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
}

}  // namespace

RenderDevice::RenderDevice(RenderInterface* renderInterface, const std::string& preferredName)
    : renderInterface_(renderInterface) {
    if (!choosePhysicalDevice(preferredName) || !createLogicalDevice()) {
        return;
    }
    allocator_ = std::make_unique<MemoryAllocator>(physicalDevice_, device_);
    describe();
}

RenderDevice::~RenderDevice() {
    if (device_ != VK_NULL_HANDLE) {
        vkDeviceWaitIdle(device_);
        allocator_.reset();
        vkDestroyDevice(device_, nullptr);
    }
}

bool RenderDevice::choosePhysicalDevice(const std::string& preferredName) {
    VkInstance instance = renderInterface_->vk();
    uint32_t count = 0;
    if (!vulkanSucceeded(vkEnumeratePhysicalDevices(instance, &count, nullptr), "vkEnumeratePhysicalDevices")) {
        return false;
    }
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());

    VkPhysicalDevice best = VK_NULL_HANDLE;
    int bestScore = -1;
    for (VkPhysicalDevice candidate : devices) {
        if (!suitable(candidate)) {
            continue;
        }
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(candidate, &properties);
        int score = 0;
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) {
            score = 3;
        } else if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) {
            score = 2;
        } else if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU) {
            score = 1;
        }
        if (!preferredName.empty() && std::strstr(properties.deviceName, preferredName.c_str()) != nullptr) {
            score = 100;
        }
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    physicalDevice_ = best;
    return best != VK_NULL_HANDLE;
}

bool RenderDevice::createLogicalDevice() {
    const std::vector<VkExtensionProperties> available = deviceExtensions(physicalDevice_);

    const std::vector<VkQueueFamilyProperties> families = queueFamilies(physicalDevice_);
    const auto familyCount = static_cast<uint32_t>(families.size());

    graphicsSlot_.familyIndex = static_cast<uint32_t>(graphicsFamily(families));
    // A transfer-only family when the device has one; otherwise a second
    // queue of the graphics family, or the graphics queue itself.
    copySlot_.familyIndex = graphicsSlot_.familyIndex;
    for (uint32_t i = 0; i < familyCount; ++i) {
        const VkQueueFlags flags = families[i].queueFlags;
        if ((flags & VK_QUEUE_TRANSFER_BIT) && !(flags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) &&
            families[i].timestampValidBits > 0) {
            copySlot_.familyIndex = i;
            break;
        }
    }
    const bool sharedFamily = copySlot_.familyIndex == graphicsSlot_.familyIndex;
    const bool secondQueue = sharedFamily && families[graphicsSlot_.familyIndex].queueCount > 1;
    copySlot_.queueIndex = secondQueue ? 1 : 0;
    queueFamilies_[0] = graphicsSlot_.familyIndex;
    queueFamilies_[1] = copySlot_.familyIndex;

    const float priorities[2] = {1.0f, 1.0f};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    VkDeviceQueueCreateInfo graphicsInfo{};
    graphicsInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    graphicsInfo.queueFamilyIndex = graphicsSlot_.familyIndex;
    graphicsInfo.queueCount = secondQueue ? 2 : 1;
    graphicsInfo.pQueuePriorities = priorities;
    queueInfos.push_back(graphicsInfo);
    if (!sharedFamily) {
        VkDeviceQueueCreateInfo copyInfo{};
        copyInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        copyInfo.queueFamilyIndex = copySlot_.familyIndex;
        copyInfo.queueCount = 1;
        copyInfo.pQueuePriorities = priorities;
        queueInfos.push_back(copyInfo);
    }

    std::vector<const char*> extensions;
    auto enableIfPresent = [&](const char* name) {
        if (hasExtension(available, name)) {
            extensions.push_back(name);
            return true;
        }
        return false;
    };
    enableIfPresent(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    capabilities_.sampleLocations = enableIfPresent(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME);
    capabilities_.displayTiming = enableIfPresent(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);

    VkPhysicalDevicePresentWaitFeaturesKHR presentWait{};

    presentWait.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR;
    VkPhysicalDevicePresentIdFeaturesKHR presentId{};
    presentId.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR;
    VkPhysicalDeviceVulkan13Features features13{};
    features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    VkPhysicalDeviceVulkan12Features features12{};
    features12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &features12;
    features12.pNext = &features13;
    const bool presentWaitExtensions = hasExtension(available, VK_KHR_PRESENT_ID_EXTENSION_NAME) &&
                                       hasExtension(available, VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
    if (presentWaitExtensions) {
        features13.pNext = &presentId;
        presentId.pNext = &presentWait;
    }
    vkGetPhysicalDeviceFeatures2(physicalDevice_, &features);
    if (!features13.dynamicRendering) {
        return false;
    }
    capabilities_.presentWait = presentWaitExtensions && presentId.presentId && presentWait.presentWait;
    if (capabilities_.presentWait) {
        extensions.push_back(VK_KHR_PRESENT_ID_EXTENSION_NAME);
        extensions.push_back(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
    } else {
        features13.pNext = nullptr;
    }
    capabilities_.descriptorIndexing = features12.descriptorIndexing && features12.runtimeDescriptorArray &&
                                       features12.descriptorBindingPartiallyBound &&
                                       features12.descriptorBindingVariableDescriptorCount &&
                                       features12.shaderSampledImageArrayNonUniformIndexing;
    capabilities_.scalarBlockLayout = features12.scalarBlockLayout;
    capabilities_.samplerMirrorClampToEdge = features12.samplerMirrorClampToEdge;
    capabilities_.regionResolve = true;  // vkCmdResolveImage takes regions
    capabilities_.raytracing = false;    // not built
    capabilities_.raytracingStateUpdate = false;
    capabilities_.preferHDR = false;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice_, &properties);
    capabilities_.cpuDevice = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;

    // Only the features this layer uses stay enabled.
    VkPhysicalDeviceFeatures2 enabled{};
    enabled.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    enabled.features = features.features;
    enabled.features.robustBufferAccess = VK_FALSE;
    enabled.pNext = &features12;
    features12.bufferDeviceAddressCaptureReplay = VK_FALSE;
    features12.bufferDeviceAddressMultiDevice = VK_FALSE;

    VkDeviceCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = &enabled;
    info.queueCreateInfoCount = static_cast<uint32_t>(queueInfos.size());
    info.pQueueCreateInfos = queueInfos.data();
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (!vulkanSucceeded(vkCreateDevice(physicalDevice_, &info, nullptr, &device_), "vkCreateDevice")) {
        device_ = VK_NULL_HANDLE;
        return false;
    }

    vkGetDeviceQueue(device_, graphicsSlot_.familyIndex, 0, &graphicsSlot_.queue);
    graphicsSlot_.mutex = &graphicsMutex_;
    vkGetDeviceQueue(device_, copySlot_.familyIndex, copySlot_.queueIndex, &copySlot_.queue);
    copySlot_.mutex = copySlot_.queue == graphicsSlot_.queue ? &graphicsMutex_ : &copyMutex_;
    return true;
}

void RenderDevice::describe() {
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice_, &properties);
    description_.name = properties.deviceName;
    description_.vendorId = properties.vendorID;
    description_.driverVersion = driverVersionParts(properties);
    timestampPeriod_ = properties.limits.timestampPeriod;

    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice_, &memory);
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            description_.dedicatedVideoMemory += memory.memoryHeaps[i].size;
        }
    }
}

RenderDevice::QueueSlot RenderDevice::queueSlot(RenderCommandListType type) const {
    return type == RenderCommandListType::COPY ? copySlot_ : graphicsSlot_;
}

uint32_t RenderDevice::getSampleCountsSupported(RenderFormat format) const {
    const VkFormat vkFormat = toVulkanFormat(format);
    if (vkFormat == VK_FORMAT_UNDEFINED) {
        return 0;
    }
    const VkImageUsageFlags usage =
        formatIsDepth(format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VkImageFormatProperties properties{};
    const VkResult result =
        vkGetPhysicalDeviceImageFormatProperties(physicalDevice_, vkFormat, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
                                                 usage | VK_IMAGE_USAGE_SAMPLED_BIT, 0, &properties);
    if (result != VK_SUCCESS) {
        return 0;
    }
    // Vulkan's sample-count bits are the counts themselves, like ours.
    return static_cast<uint32_t>(properties.sampleCounts) & 0x7F;
}

void RenderDevice::waitIdle() {
    // Waiting for the whole device needs every queue to be left alone.
    std::scoped_lock lock(graphicsMutex_, copyMutex_);
    vkDeviceWaitIdle(device_);
}

std::unique_ptr<RenderCommandQueue> RenderDevice::createCommandQueue(RenderCommandListType type) {
    return validOrNull(std::make_unique<RenderCommandQueue>(this, type));
}

std::unique_ptr<RenderBuffer> RenderDevice::createBuffer(const RenderBufferDesc& desc) {
    return validOrNull(std::make_unique<RenderBuffer>(this, desc));
}

std::unique_ptr<RenderTexture> RenderDevice::createTexture(const RenderTextureDesc& desc) {
    return validOrNull(std::make_unique<RenderTexture>(this, desc));
}

std::unique_ptr<RenderSampler> RenderDevice::createSampler(const RenderSamplerDesc& desc) {
    return validOrNull(std::make_unique<RenderSampler>(this, desc));
}

std::unique_ptr<RenderCommandFence> RenderDevice::createCommandFence() {
    return validOrNull(std::make_unique<RenderCommandFence>(this));
}

std::unique_ptr<RenderCommandSemaphore> RenderDevice::createCommandSemaphore() {
    return validOrNull(std::make_unique<RenderCommandSemaphore>(this));
}

std::unique_ptr<RenderFramebuffer> RenderDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    return validOrNull(std::make_unique<RenderFramebuffer>(this, desc));
}

std::unique_ptr<RenderQueryPool> RenderDevice::createQueryPool(uint32_t queryCount) {
    return validOrNull(std::make_unique<RenderQueryPool>(this, queryCount));
}

std::unique_ptr<RenderShader> RenderDevice::createShader(const void* data, size_t size, const char* entryPointName,
                                                         RenderShaderFormat format) {
    return validOrNull(std::make_unique<RenderShader>(this, data, size, entryPointName, format));
}

std::unique_ptr<RenderDescriptorSet> RenderDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return validOrNull(std::make_unique<RenderDescriptorSet>(this, desc));
}

std::unique_ptr<RenderPipelineLayout> RenderDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return validOrNull(std::make_unique<RenderPipelineLayout>(this, desc));
}

std::unique_ptr<RenderPipeline> RenderDevice::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return validOrNull(std::make_unique<RenderPipeline>(this, desc));
}

std::unique_ptr<RenderPipeline> RenderDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return validOrNull(std::make_unique<RenderPipeline>(this, desc));
}

}  // namespace rhi
