// The renderer's fixed GPU programs: samplers and the compute and graphics
// pipelines of the framebuffer conversions, vertex passes, copies, resolves,
// scaling and the video-interface pass, with the multisampling description
// the pipelines that depend on the sample count are built for.
//
// What is built so far: the flags, the multisampling description and the two
// sampler families. The setup calls create no pipeline yet: the library's
// shader bodies are not written, and nothing reads a pipeline before the
// frame rendering that uses them exists.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "renderer/rhi/render_sampler.h"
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

// Which of the three per-count shader builds (2, 4, 8 samples) the
// multisample copies and the resolve use; none for any other count, and
// those pipelines then stay empty.
std::optional<uint32_t> multisampleBlobIndex(uint32_t sampleCount);

// A family is ten samplers, in this order of (U, V) address modes: (wrap, wrap),
// (wrap, mirror), (wrap, clamp), (mirror, wrap), (mirror, mirror), (mirror,
// clamp), (clamp, wrap), (clamp, mirror), (clamp, clamp), (border, border).
inline constexpr uint32_t kSamplerFamilySize = 10;
using SamplerFamilyDescription = std::array<rhi::RenderSamplerDesc, kSamplerFamilySize>;
using SamplerFamily = std::array<std::unique_ptr<rhi::RenderSampler>, kSamplerFamilySize>;
SamplerFamilyDescription samplerFamilyDescription(rhi::RenderFilter filter, bool anisotropy);

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Each returns false after one line on stderr naming what failed to be
    // created; the caller's setup then fails.
    bool setupCommonPipelines(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device);
    bool setupMultisamplingPipelines(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device,
                                     const rhi::RenderMultisampling& multisampling);

    SamplerFamily linearSamplers;
    SamplerFamily nearestSamplers;
    bool usesHDR;
    bool usesHardwareResolve;
};

}  // namespace Kiln
