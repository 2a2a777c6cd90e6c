#include "renderer/app/driver_workarounds.h"

#include <algorithm>

namespace Kiln {

namespace {

constexpr uint32_t kVendorNvidia = 0x10DE;
constexpr uint32_t kVendorAmd = 0x1002;
constexpr uint32_t kVendorIntel = 0x8086;

}  // namespace

DriverWorkarounds driverWorkarounds(const rhi::RenderDeviceDescription& device, bool devicePrefersHDR,
                                    const UserConfiguration& config, UserConfiguration::GraphicsAPI chosenAPI,
                                    bool hardwareResolve) {
    using API = UserConfiguration::GraphicsAPI;
    using Resolve = UserConfiguration::HardwareResolve;
    DriverWorkarounds result{hardwareResolve, false};
    if (chosenAPI != API::D3D12) return result;
    const uint64_t version = device.driverVersion;
    const bool automatic = config.graphicsAPI == API::Automatic;
    const auto named = [&](const char* text) { return device.name.find(text) != std::string::npos; };
    switch (device.vendorId) {
        case kVendorNvidia:
            if (config.hardwareResolve != Resolve::Disabled && version >= driverVersion(32, 0, 15, 6590) &&
                version != ~0ull) {
                result.hardwareResolve = config.hardwareResolve == Resolve::Enabled;
            }
            if (automatic && version <= driverVersion(30, 0, 14, 7514)) result.fallBackToVulkan = true;
            break;
        case kVendorAmd:
            if (version <= driverVersion(24, 20, 11016, 4)) result.fallBackToVulkan = true;
            if (named("AMD Radeon RX 90") && version <= driverVersion(32, 0, 31041, 1004)) {
                result.fallBackToVulkan = true;
            }
            if (automatic && named("AMD Radeon RX 90")) result.fallBackToVulkan = true;
            if (automatic && (named("AMD Radeon RX 7") || named("AMD Radeon(TM) RX 7")) &&
                config.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic && devicePrefersHDR) {
                result.fallBackToVulkan = true;
            }
            break;
        case kVendorIntel:
            if (version <= driverVersion(31, 0, 101, 2115)) result.fallBackToVulkan = true;
            break;
        default:
            break;
    }
    return result;
}

uint64_t textureMemoryLimit(uint64_t dedicatedVideoMemory) {
    // Two thirds without overflowing for the largest figures a driver reports.
    const uint64_t twoThirds = dedicatedVideoMemory / 3 * 2 + dedicatedVideoMemory % 3 * 2 / 3;
    return std::max<uint64_t>(twoThirds, 536870912);
}

}  // namespace Kiln
