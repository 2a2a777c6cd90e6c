#pragma once

// The pipeline layouts of the vertex passes and the raster shaders: their
// descriptor sets in order and their push-constant range.

#include <memory>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/render_pipeline_layout.h"

namespace Kiln {

enum class PassPipelineLayout { VertexModify, VertexProcess, SmoothNormals, World, VertexDepthTest, Raster };

struct PassPipelineLayoutDescription {
    std::vector<std::unique_ptr<DescriptorSetBuilder>> sets;  // descriptions only
    std::vector<rhi::RenderDescriptorSetDesc> setDescs;
    rhi::RenderPushConstantRange pushConstants;

    rhi::RenderPipelineLayoutDesc desc() const {
        return {&pushConstants, 1, setDescs.data(), static_cast<uint32_t>(setDescs.size())};
    }
};

// The raster layout takes the samplers of its global set, the raytracing flag
// and the size of its texture array (the TMEM set holds one texture).
PassPipelineLayoutDescription describePassPipelineLayout(PassPipelineLayout layout,
                                                         SamplerLibrarySamplers samplerLibrary, bool raytracing,
                                                         uint32_t textureArraySize = 1);

}  // namespace Kiln
