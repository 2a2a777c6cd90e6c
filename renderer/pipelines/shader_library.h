// The renderer's fixed GPU programs: samplers and the compute and graphics
// pipelines of the framebuffer conversions, vertex passes, copies, resolves,
// scaling and the video-interface pass, with the multisampling description
// the pipelines that depend on the sample count are built for. The shaders
// are SPIR-V embedded when the program is built; an interface with another
// shader format gets no code, and setup fails naming the first shader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_types.h"
#include "renderer/shaders/embedded_shaders.h"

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

// The code a shader is created from for a shader format: the SPIR-V words
// for SPIR-V, nothing for any other format.
struct ShaderCode {
    const void* data = nullptr;
    size_t size = 0;
};
ShaderCode shaderCode(const EmbeddedShader& spirv, rhi::RenderShaderFormat format);

// One pipeline of the library with the layout it was created with.
struct LibraryPipeline {
    std::unique_ptr<rhi::RenderPipelineLayout> layout;
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    explicit operator bool() const { return pipeline != nullptr; }
};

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
    // The same with the shader format given rather than read from the interface.
    bool setupCommonPipelines(rhi::RenderShaderFormat shaderFormat, rhi::RenderDevice* device);
    bool setupMultisamplingPipelines(rhi::RenderShaderFormat shaderFormat, rhi::RenderDevice* device,
                                     const rhi::RenderMultisampling& multisampling);

    // The colour format of the renderer's targets.
    rhi::RenderFormat colorFormat() const;
    // The linear family, then the nearest family, as the raster sets take them.
    std::array<const rhi::RenderSampler*, 20> samplerLibrarySamplers() const;

    SamplerFamily linearSamplers;
    SamplerFamily nearestSamplers;
    bool usesHDR;
    bool usesHardwareResolve;

    // Independent of the sample count, in creation order.
    LibraryPipeline bicubicScaling;
    LibraryPipeline boxFilter;
    LibraryPipeline raytracingCompose;
    LibraryPipeline emptyCompute;
    LibraryPipeline fbChangesReset;
    LibraryPipeline fbReadChanges;
    LibraryPipeline fbReadFull;
    LibraryPipeline fbReinterpret;
    LibraryPipeline fbWriteColor;
    LibraryPipeline fbWriteDepth;
    LibraryPipeline fbWriteDepthMS;
    LibraryPipeline textureMipmap;
    LibraryPipeline histogramAverage;
    LibraryPipeline histogramClear;
    LibraryPipeline histogramSet;
    LibraryPipeline luminanceHistogram;
    LibraryPipeline rspModify;
    LibraryPipeline rspProcess;
    LibraryPipeline rspSmoothNormal;
    LibraryPipeline rspWorld;
    LibraryPipeline textureCopy;
    LibraryPipeline textureDecode;
    LibraryPipeline videoInterfaceNearest;
    LibraryPipeline videoInterfaceLinear;
    LibraryPipeline videoInterfacePixelScaling;

    // Built for the multisampling description, in creation order. The two
    // multisample copies and textureResolve exist for 2, 4 and 8 samples only.
    LibraryPipeline fbChangesDrawColor;
    LibraryPipeline fbChangesDrawDepth;
    LibraryPipeline renderTargetCopyDepthToColor;
    LibraryPipeline renderTargetCopyDepthToColorMS;
    LibraryPipeline renderTargetCopyColorToDepth;
    LibraryPipeline renderTargetCopyColorToDepthMS;
    LibraryPipeline raytracingPostProcess;
    LibraryPipeline raytracingVisualization;
    LibraryPipeline rspVertexTestZ;
    LibraryPipeline rspVertexTestZMS;
    LibraryPipeline textureResolve;
};

}  // namespace Kiln
