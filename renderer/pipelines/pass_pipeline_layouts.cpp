#include "renderer/pipelines/pass_pipeline_layouts.h"

namespace Kiln {

PassPipelineLayoutDescription describePassPipelineLayout(PassPipelineLayout layout,
                                                         SamplerLibrarySamplers samplerLibrary, bool raytracing,
                                                         uint32_t textureArraySize) {
    using namespace rhi::RenderShaderStageFlag;
    PassPipelineLayoutDescription d;
    switch (layout) {
        case PassPipelineLayout::VertexModify:
            d.sets.push_back(std::make_unique<RSPModifyDescriptorSet>());
            d.pushConstants = {0, 4, COMPUTE};
            break;
        case PassPipelineLayout::VertexProcess:
            d.sets.push_back(std::make_unique<RSPProcessDescriptorSet>());
            d.pushConstants = {0, 16, COMPUTE};
            break;
        case PassPipelineLayout::SmoothNormals:
            d.sets.push_back(std::make_unique<RSPSmoothNormalDescriptorSet>());
            d.pushConstants = {0, 8, COMPUTE};
            break;
        case PassPipelineLayout::World:
            d.sets.push_back(std::make_unique<RSPWorldDescriptorSet>());
            d.pushConstants = {0, 16, COMPUTE};
            break;
        case PassPipelineLayout::VertexDepthTest:
            d.sets.push_back(std::make_unique<RSPVertexTestZDescriptorSet>());
            d.sets.push_back(std::make_unique<FramebufferDescriptorSet>());
            d.pushConstants = {0, 24, COMPUTE};
            break;
        case PassPipelineLayout::Raster:
            d.sets.push_back(std::make_unique<RasterGlobalDescriptorSet>(nullptr, samplerLibrary, raytracing));
            d.sets.push_back(
                std::make_unique<TextureArrayDescriptorSet>(nullptr, textureArraySize, textureArraySize));  // gTextures
            d.sets.push_back(std::make_unique<TextureArrayDescriptorSet>(nullptr, 1, 1));                   // gTMEM
            d.sets.push_back(std::make_unique<FramebufferDescriptorSet>());
            d.pushConstants = {0, 32, VERTEX | PIXEL};
            break;
    }
    for (const auto& set : d.sets) {
        d.setDescs.push_back(set->setDesc());
    }
    return d;
}

}  // namespace Kiln
