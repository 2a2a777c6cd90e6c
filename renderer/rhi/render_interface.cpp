#include "renderer/rhi/render_interface.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/events/event_text.h"
#include "renderer/base/log.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// The loader is opened once per process; the entry points volk keeps are the
// loader's dispatching ones, the same for every instance and device.
bool loadVulkan() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = volkInitialize() == VK_SUCCESS; });
    return loaded;
}

std::mutex& instanceLoadMutex() {
    static std::mutex mutex;
    return mutex;
}

bool hasLayer(const char* name) {
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const VkLayerProperties& layer : layers) {
        if (std::strcmp(layer.layerName, name) == 0) {
            return true;
        }
    }
    return false;
}

bool hasInstanceExtension(const char* name) {
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, extensions.data());
    for (const VkExtensionProperties& extension : extensions) {
        if (std::strcmp(extension.extensionName, name) == 0) {
            return true;
        }
    }
    return false;
}

// "kiln_instance_layers": the layers active on the instance, as the loader
// reports them for its first physical device (the loader's list of the
// instance's layers, also those it enabled by itself: implicit ones and those
// VK_INSTANCE_LAYERS names). Without a physical device, the layers asked for.
void reportInstanceLayers(VkInstance instance, const std::vector<const char*>& requested) {
    std::vector<std::string> names(requested.begin(), requested.end());
    uint32_t devices = 1;
    VkPhysicalDevice first = VK_NULL_HANDLE;
    const VkResult listed = vkEnumeratePhysicalDevices(instance, &devices, &first);
    if ((listed == VK_SUCCESS || listed == VK_INCOMPLETE) && devices > 0) {
        uint32_t count = 0;
        vkEnumerateDeviceLayerProperties(first, &count, nullptr);
        std::vector<VkLayerProperties> layers(count);
        vkEnumerateDeviceLayerProperties(first, &count, layers.data());
        names.clear();
        for (uint32_t i = 0; i < count; ++i) names.emplace_back(layers[i].layerName);
    }
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ',';
        list += '"' + qv::json_escape(name) + '"';
    }
    qv::write_event_line("{\"event\":\"kiln_instance_layers\",\"layers\":[" + list + "]}\n");
}

}  // namespace

RenderInterface::RenderInterface(const RenderInterfaceOptions& options) {
    capabilities_.shaderFormat = RenderShaderFormat::SPIRV;

    std::vector<const char*> extensions;
    // Surface extensions are enabled when present so that swap chains can be
    // made for the window later.
    for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                             "VK_KHR_wayland_surface", VK_KHR_GET_SURFACE_CAPABILITIES_2_EXTENSION_NAME}) {
        if (hasInstanceExtension(name)) {
            extensions.push_back(name);
        }
    }
    std::vector<const char*> layers;
    const bool validation =
        options.validation && hasLayer(kValidationLayer) && hasInstanceExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (options.validation && !validation) {
        Kiln::logMessage("The Vulkan validation layer is not available.\n");
    }
    if (validation) {
        layers.push_back(kValidationLayer);
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    VkApplicationInfo application{};

    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Kiln";
    application.pEngineName = "Kiln";
    application.apiVersion = VK_API_VERSION_1_3;

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};

    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = &RenderInterface::debugMessage;
    messengerInfo.pUserData = this;

    VkInstanceCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledLayerCount = static_cast<uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (validation) {
        info.pNext = &messengerInfo;  // also reports problems of instance creation itself
    }
    VkInstance instance = VK_NULL_HANDLE;
    if (!vulkanSucceeded(vkCreateInstance(&info, nullptr, &instance), "vkCreateInstance")) {
        return;
    }
    {
        std::lock_guard lock(instanceLoadMutex());
        volkLoadInstance(instance);
    }
    instance_ = instance;
    reportInstanceLayers(instance_, layers);
    if (validation) {
        vulkanSucceeded(vkCreateDebugUtilsMessengerEXT(instance_, &messengerInfo, nullptr, &messenger_),
                        "vkCreateDebugUtilsMessengerEXT");
    }
}

RenderInterface::~RenderInterface() {
    if (messenger_ != VK_NULL_HANDLE) {
        vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
    }
    if (instance_ != VK_NULL_HANDLE) {
        vkDestroyInstance(instance_, nullptr);
    }
}

VKAPI_ATTR VkBool32 VKAPI_CALL RenderInterface::debugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                             VkDebugUtilsMessageTypeFlagsEXT,
                                                             const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                             void* user) {
    auto* self = static_cast<RenderInterface*>(user);
    const bool error = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0;
    if (error) {
        self->validationErrors_.fetch_add(1);
    }
    Kiln::logMessage("Vulkan %s: %s\n", error ? "error" : "warning",
                     data != nullptr && data->pMessage != nullptr ? data->pMessage : "");
    return VK_FALSE;
}

std::unique_ptr<RenderDevice> RenderInterface::createDevice(const std::string& preferredDeviceName) {
    return validOrNull(std::make_unique<RenderDevice>(this, preferredDeviceName));
}

PFN_vkVoidFunction RenderInterface::getInstanceProcAddress(const char* name) const {
    return vkGetInstanceProcAddr(instance_, name);
}

std::unique_ptr<RenderInterface> CreateVulkanInterface(const RenderInterfaceOptions& options) {
    if (!loadVulkan()) {
        return nullptr;
    }
    return validOrNull(std::make_unique<RenderInterface>(options));
}

std::unique_ptr<RenderInterface> CreateD3D12Interface() { return nullptr; }

}  // namespace rhi
