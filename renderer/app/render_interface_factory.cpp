#include "renderer/app/render_interface_factory.h"

namespace Kiln {

namespace {

// Replaced only by tests, before the renderer's threads start.
RenderInterfaceFactory currentFactory = createPlatformRenderInterface;

}  // namespace

std::unique_ptr<rhi::RenderInterface> createPlatformRenderInterface(UserConfiguration::GraphicsAPI api) {
    switch (api) {
        case UserConfiguration::GraphicsAPI::D3D12:
            return rhi::CreateD3D12Interface();
        case UserConfiguration::GraphicsAPI::Vulkan:
            return rhi::CreateVulkanInterface();
        default:
            return nullptr;
    }
}

RenderInterfaceFactory renderInterfaceFactory() { return currentFactory; }

ScopedRenderInterfaceFactory::ScopedRenderInterfaceFactory(RenderInterfaceFactory factory) : previous_(currentFactory) {
    currentFactory = factory;
}

ScopedRenderInterfaceFactory::~ScopedRenderInterfaceFactory() { currentFactory = previous_; }

}  // namespace Kiln
