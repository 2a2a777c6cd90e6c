#include "tests/support/software_vulkan.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace software_vulkan_test {
namespace {

// Sets or removes an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

bool loaded(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(SoftwareVulkanTest, TheDriverLibrariesAreThoseOfTheNamedManifests) {
    qv::test::TempDir dir;
    const std::string folder = dir.path().string();
    qv::test::write_test_file(dir / "absolute.json", R"({"ICD": {"library_path": "/opt/vk/libabsolute.so"}})");
    qv::test::write_test_file(dir / "relative.json", R"({"ICD": {"library_path": "./lib/librelative.so"}})");
    qv::test::write_test_file(dir / "bare.json", R"({"ICD": {"library_path": "libbare.so"}})");
    qv::test::write_test_file(dir / "broken.json", R"({"ICD": {"library_path": )");
    qv::test::write_test_file(dir / "layer.json", R"({"layer": {"library_path": "liblayer.so"}})");

    struct Case {
        const char* driver_files;
        const char* icd_filenames;
        std::vector<std::string> libraries;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, {"/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so"}},
        {nullptr, "", {"/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so"}},
        {nullptr, "ABS", {"/opt/vk/libabsolute.so"}},
        {nullptr, "REL", {folder + "/./lib/librelative.so"}},
        {nullptr, "BARE:ABS", {"libbare.so", "/opt/vk/libabsolute.so"}},
        // Unreadable, broken and non-driver manifests name nothing.
        {nullptr, "BROKEN:LAYER:MISSING:ABS", {"/opt/vk/libabsolute.so"}},
        // The newer variable comes first.
        {"BARE", "ABS", {"libbare.so"}},
        {"", "ABS", {"/opt/vk/libabsolute.so"}},
    };
    auto expand = [&](const char* names) -> std::optional<std::string> {
        if (names == nullptr) return std::nullopt;
        std::string text = names;
        for (const auto& [token, file] : std::vector<std::pair<std::string, std::string>>{
                 {"ABS", "absolute.json"}, {"REL", "relative.json"}, {"BARE", "bare.json"},
                 {"BROKEN", "broken.json"}, {"LAYER", "layer.json"}, {"MISSING", "missing.json"}}) {
            for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1)) {
                text.replace(at, token.size(), folder + "/" + file);
            }
        }
        return text;
    };
    for (const Case& c : cases) {
        const std::optional<std::string> driver_files = expand(c.driver_files);
        const std::optional<std::string> icd_filenames = expand(c.icd_filenames);
        ScopedVariable files("VK_DRIVER_FILES", driver_files ? driver_files->c_str() : nullptr);
        ScopedVariable icds("VK_ICD_FILENAMES", icd_filenames ? icd_filenames->c_str() : nullptr);
        EXPECT_EQ(qv::test::vulkan_driver_libraries(), c.libraries)
            << "VK_DRIVER_FILES=" << driver_files.value_or("(unset)")
            << " VK_ICD_FILENAMES=" << icd_filenames.value_or("(unset)");
    }
}

TEST(SoftwareVulkanTest, TheLoaderAndDriverStayLoadedAfterTheLastInstance) {
    // The test main kept them; without that the loader unloads the driver in vkDestroyInstance.
    if (!qv::test::use_software_vulkan()) GTEST_SKIP() << "Mesa's software Vulkan driver is not installed";
    const std::vector<std::string> drivers = qv::test::vulkan_driver_libraries();
    ASSERT_FALSE(drivers.empty());

    void* loader = dlopen("libvulkan.so.1", RTLD_NOW);
    ASSERT_NE(loader, nullptr);
    auto create = reinterpret_cast<PFN_vkCreateInstance>(dlsym(loader, "vkCreateInstance"));
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(dlsym(loader, "vkDestroyInstance"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    for (int round = 0; round < 2; ++round) {
        VkInstanceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        VkInstance instance = VK_NULL_HANDLE;
        ASSERT_EQ(create(&info, nullptr, &instance), VK_SUCCESS);
        destroy(instance, nullptr);
        for (const std::string& driver : drivers) EXPECT_TRUE(loaded(driver)) << driver << ", round " << round;
    }
    dlclose(loader);
    EXPECT_TRUE(loaded("libvulkan.so.1"));
    for (const std::string& driver : drivers) EXPECT_TRUE(loaded(driver)) << driver;
}

}  // namespace software_vulkan_test
