// Mesa's software Vulkan device for tests: the only driver the loader sees,
// kept loaded so that the leak checker can name it.
#pragma once

#include <memory>

#include "renderer/base/user_configuration.h"
#include "renderer/rhi/render_interface.h"

namespace qv::test {

// False when the software driver is not installed.
bool use_software_vulkan();

// A render-interface factory for the renderer's set-up: Vulkan with the
// validation layer on (none when the layer is missing); none for any other API.
std::unique_ptr<rhi::RenderInterface> validated_vulkan_interface(Kiln::UserConfiguration::GraphicsAPI api);

// A factory that never makes an interface.
std::unique_ptr<rhi::RenderInterface> no_render_interface(Kiln::UserConfiguration::GraphicsAPI api);

}  // namespace qv::test
