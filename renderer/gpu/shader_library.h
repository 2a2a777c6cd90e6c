// The renderer's fixed GPU programs: samplers and the compute and graphics
// pipelines of the framebuffer conversions, vertex passes, copies, resolves,
// scaling and the video-interface pass, with the multisampling description
// the pipelines that depend on the sample count are built for.
//
// What is built so far: the flags and the multisampling description. The two
// setup calls create no pipelines yet: the library's shaders are not written,
// and nothing reads a pipeline before the frame rendering that uses them exists.
#pragma once

#include <cstdint>

#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderInterface;
class RenderDevice;
}  // namespace rhi

namespace Kiln {

// One sample and no positions when the device cannot program sample
// locations; otherwise the count, with the standard positions for 2, 4 and 8
// samples (zero positions for any other count above 1) and locations on.
rhi::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool sampleLocationsSupported);

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    void setupCommonPipelines(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device);
    void setupMultisamplingPipelines(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device,
                                     const rhi::RenderMultisampling& multisampling);

    bool usesHDR;
    bool usesHardwareResolve;
};

}  // namespace Kiln
