// Mesa's software Vulkan device for tests: the only driver the loader sees,
// kept loaded so that the leak checker can name it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "renderer/base/user_configuration.h"
#include "renderer/rhi/render_interface.h"

namespace qv::test {

// False when the software driver is not installed.
bool use_software_vulkan();

// The driver libraries the loader will open: those named by the manifests of
// VK_DRIVER_FILES, else of VK_ICD_FILENAMES, else the software driver's.
std::vector<std::string> vulkan_driver_libraries();

// Opens the Vulkan loader and those drivers for the rest of the process. The
// loader unloads a driver when its last instance goes; a block the driver keeps
// in its static data then looks lost to the leak check at exit, in frames of no
// module, which no suppression can name. Called by the test main and, in the
// sanitized build, the fixture programs before anything else runs.
void keep_vulkan_loaded();

// A render-interface factory for the renderer's set-up: Vulkan with the
// validation layer on (none when the layer is missing); none for any other API.
std::unique_ptr<rhi::RenderInterface> validated_vulkan_interface(Kiln::UserConfiguration::GraphicsAPI api);

// A factory that never makes an interface.
std::unique_ptr<rhi::RenderInterface> no_render_interface(Kiln::UserConfiguration::GraphicsAPI api);

}  // namespace qv::test
