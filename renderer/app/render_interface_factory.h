// How set-up makes the render interface of a graphics API: the platform's
// factory (Vulkan; Direct3D 12 is unavailable in this build), replaceable for
// one scope so that tests can make creation fail or switch validation on.
#pragma once

#include <memory>

#include "renderer/base/user_configuration.h"
#include "renderer/rhi/render_interface.h"

namespace Kiln {

// None when the API is unavailable or its interface cannot be made.
using RenderInterfaceFactory = std::unique_ptr<rhi::RenderInterface> (*)(UserConfiguration::GraphicsAPI api);

std::unique_ptr<rhi::RenderInterface> createPlatformRenderInterface(UserConfiguration::GraphicsAPI api);

// The factory in use now.
RenderInterfaceFactory renderInterfaceFactory();

class ScopedRenderInterfaceFactory {
public:
    explicit ScopedRenderInterfaceFactory(RenderInterfaceFactory factory);
    ~ScopedRenderInterfaceFactory();
    ScopedRenderInterfaceFactory(const ScopedRenderInterfaceFactory&) = delete;
    ScopedRenderInterfaceFactory& operator=(const ScopedRenderInterfaceFactory&) = delete;

private:
    RenderInterfaceFactory previous_;
};

}  // namespace Kiln
