// Known driver faults of the Direct3D 12 path and what set-up does about them:
// keep or drop the hardware resolve, or fall back to Vulkan.
#pragma once

#include <cstdint>

#include "renderer/base/user_configuration.h"
#include "renderer/rhi/render_types.h"

namespace Kiln {

struct DriverWorkarounds {
    bool hardwareResolve = false;
    bool fallBackToVulkan = false;
};

// Driver versions are four 16-bit parts, most significant first.
constexpr uint64_t driverVersion(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return (uint64_t(a) << 48) | (uint64_t(b) << 32) | (uint64_t(c) << 16) | uint64_t(d);
}

// The workarounds for a device; `hardwareResolve` comes in as set-up computed
// it. Only the Direct3D 12 path has any: on Vulkan the input is returned.
DriverWorkarounds driverWorkarounds(const rhi::RenderDeviceDescription& device, bool devicePrefersHDR,
                                    const UserConfiguration& config, UserConfiguration::GraphicsAPI chosenAPI,
                                    bool hardwareResolve);

// The texture cache's memory budget: two thirds of the device's dedicated
// memory, at least 512 MiB.
uint64_t textureMemoryLimit(uint64_t dedicatedVideoMemory);

}  // namespace Kiln
