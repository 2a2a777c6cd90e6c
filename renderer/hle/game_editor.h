// The developer window "Game editor": what it reads from the device, what
// one frame of it changed for the State to publish, and what it asks of the
// application that owns the State.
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

// The application as the window sees it: the application implements it, so
// the State calls up without including the application.
class GameEditorHost {
public:
    // Set when the inspector is made anew; the window's next frame clears it.
    bool inspectorCreated = false;
    // Remakes the targets and pipelines for the configured sample count.
    virtual void updateMultisampling() = 0;

protected:
    ~GameEditorHost() = default;
};

}  // namespace Kiln
