// The developer window "Game editor": what it reads from the device, and what
// one frame of it changed for the State to publish.
#pragma once

#include <cstdint>

namespace rhi {
class RenderDevice;
}  // namespace rhi

namespace Kiln {

// The device's figures the window lists (none when the State has no device).
struct GameEditorDeviceInfo {
    bool sampleLocations = false;
    // RenderSampleCount bits both the colour and the depth target format support.
    uint32_t targetSampleCounts = 1;
    uint32_t vendorId = 0;
    uint64_t driverVersion = 0;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool samplerMirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    bool preferHDR = false;

    static GameEditorDeviceInfo of(const rhi::RenderDevice* device, bool usesHDR);
};

// What the controls of one window frame changed.
struct GameEditorChanges {
    bool userConfiguration = false;
    bool resolutionOrAspect = false;  // also asks the workload thread for new targets
    bool antialiasing = false;
    bool emulatorConfiguration = false;
    bool enhancementConfiguration = false;
};

}  // namespace Kiln
