// A specialised raster shader: the vertex and pixel shaders of one set of the
// five words (combiner, other mode, render flags) of a draw, with its
// pipeline, and the pipeline state those words ask for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/pipelines/spirv_specializer.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_types.h"
#include "renderer/shaders/gpu_layouts.h"

namespace rhi {
class RenderDevice;
class RenderPipelineLayout;
class RenderShader;
}  // namespace rhi

namespace Kiln {

class ShaderCompiler;

// XXH3-64 (seed 0) of the 20 bytes ccL, ccH, omL, omH, flags: the key of a
// specialised shader.
uint64_t shaderDescriptionHash(const ShaderDescription& description);

struct RasterPipelineInfo {
    rhi::RenderDevice* device = nullptr;
    const rhi::RenderPipelineLayout* pipelineLayout = nullptr;
    const rhi::RenderShader* vertexShader = nullptr;
    const rhi::RenderShader* pixelShader = nullptr;
    bool dualSourceBlend = false;  // blend with the alpha of the pixel shader's second output
    bool cull = false;             // cull front faces
    bool noDepthClip = false;
    bool zCmp = false;  // depth test
    bool zUpd = false;  // depth write
    bool cvgAdd = false;  // add the written alpha to the target's alpha
    bool usesHDR = false;
    std::vector<rhi::RenderSpecConstant> specConstants;
    rhi::RenderMultisampling multisampling;
};

// The six modules specialised shaders are made from: the vertex stage
// without and with the flat colour output, then the pixel stage without the
// flat colour (one sample, multisampled) and with it (one sample,
// multisampled).
struct RasterSpecializers {
    enum Module : uint32_t { VertexNoFlat, VertexFlat, PixelNoFlat, PixelNoFlatMS, PixelFlat, PixelFlatMS, Count };
    std::array<SpirvSpecializer, Count> modules;

    static Module vertexModule(uint32_t flags);
    static Module pixelModule(uint32_t flags, uint32_t sampleCount);
};

// The specialisation constant that sizes the raster shaders' texture array.
inline constexpr uint32_t kRasterTextureArraySizeConstant = 5;

class RasterShader {
public:
    struct ShaderText {
        std::string vertex;
        std::string pixel;
    };

    // Builds both shaders and the pipeline. Throws std::runtime_error naming
    // what failed when a module cannot be specialised or the pipeline cannot
    // be made. Any shader format but SPIR-V builds nothing.
    RasterShader(rhi::RenderDevice* device, const ShaderDescription& description,
                 const rhi::RenderPipelineLayout* pipelineLayout, rhi::RenderShaderFormat shaderFormat,
                 const rhi::RenderMultisampling& multisampling, ShaderCompiler* compiler,
                 const RasterSpecializers* specializers, uint32_t textureArraySize);
    RasterShader(const RasterShader&) = delete;
    RasterShader& operator=(const RasterShader&) = delete;
    ~RasterShader();

    // The pipeline state the five words ask for (the device, layout, shaders,
    // constants and multisampling are left empty).
    static RasterPipelineInfo pipelineState(const ShaderDescription& description);
    // The text of the two entry points with the words filled in.
    static ShaderText generateShaderText(const ShaderDescription& description);
    static std::unique_ptr<rhi::RenderPipeline> createPipeline(const RasterPipelineInfo& info);
    // What createPipeline passes to the device, for inspection.
    struct PipelineDescription {
        rhi::RenderGraphicsPipelineDesc desc;
        std::array<rhi::RenderInputSlot, 3> slots;
        std::array<rhi::RenderInputElement, 3> elements;
    };
    static void describePipeline(const RasterPipelineInfo& info, PipelineDescription& out);

    ShaderDescription description;
    rhi::RenderDevice* device = nullptr;
    std::unique_ptr<rhi::RenderPipeline> pipeline;
};

}  // namespace Kiln
