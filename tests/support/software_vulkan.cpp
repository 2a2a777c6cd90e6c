#include "tests/support/software_vulkan.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qv::test {
namespace {

constexpr const char* kSoftwareDriver = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
constexpr const char* kSoftwareDriverLibrary = "/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so";

}  // namespace

bool use_software_vulkan() {
    // Only the software driver: the hardware drivers would probe for devices
    // this machine does not have.
    setenv("VK_ICD_FILENAMES", kSoftwareDriver, 0);
    static void* driver = dlopen(kSoftwareDriverLibrary, RTLD_NOW | RTLD_NODELETE);
    return driver != nullptr;
}

std::unique_ptr<rhi::RenderInterface> validated_vulkan_interface(Kiln::UserConfiguration::GraphicsAPI api) {
    if (api != Kiln::UserConfiguration::GraphicsAPI::Vulkan || !use_software_vulkan()) return nullptr;
    rhi::RenderInterfaceOptions options;
    options.validation = true;
    std::unique_ptr<rhi::RenderInterface> renderInterface = rhi::CreateVulkanInterface(options);
    if (renderInterface == nullptr || !renderInterface->validationEnabled()) return nullptr;
    return renderInterface;
}

std::unique_ptr<rhi::RenderInterface> no_render_interface(Kiln::UserConfiguration::GraphicsAPI) { return nullptr; }

}  // namespace qv::test
