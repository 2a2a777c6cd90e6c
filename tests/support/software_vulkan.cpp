#include "tests/support/software_vulkan.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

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

std::vector<std::string> vulkan_driver_libraries() {
    const char* named = std::getenv("VK_DRIVER_FILES");
    if (named == nullptr || *named == '\0') named = std::getenv("VK_ICD_FILENAMES");
    const std::string manifests = named != nullptr && *named != '\0' ? named : kSoftwareDriver;
    std::vector<std::string> libraries;
    size_t start = 0;
    while (start <= manifests.size()) {
        size_t end = manifests.find(':', start);
        if (end == std::string::npos) end = manifests.size();
        const std::filesystem::path manifest = manifests.substr(start, end - start);
        start = end + 1;
        // A manifest that cannot be read is the loader's to report; it is skipped here.
        std::ifstream file(manifest);
        const nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
        if (!document.is_object() || !document.contains("ICD") || !document.at("ICD").is_object()) continue;
        const nlohmann::json& icd = document.at("ICD");
        const auto path = icd.find("library_path");
        if (path == icd.end() || !path->is_string()) continue;
        std::filesystem::path library = path->get<std::string>();
        // A relative path with a folder is relative to the manifest; a bare name is searched for.
        if (library.is_relative() && library.has_parent_path()) library = manifest.parent_path() / library;
        libraries.push_back(library.string());
    }
    return libraries;
}

void keep_vulkan_loaded() {
    // Never closed: RTLD_NODELETE keeps each mapped even past a close by the loader.
    dlopen("libvulkan.so.1", RTLD_NOW | RTLD_NODELETE);
    for (const std::string& library : vulkan_driver_libraries()) dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE);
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
