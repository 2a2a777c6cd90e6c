#include "renderer/pipelines/shader_library.h"

#include <limits>

#include "renderer/base/log.h"
#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/pass_pipeline_layouts.h"
#include "renderer/pipelines/pipeline_layout_builder.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/shaders/shader_layouts.h"

namespace Kiln {

rhi::RenderMultisampling makeMultisampling(uint32_t sampleCount, bool sampleLocationsSupported) {
    rhi::RenderMultisampling multisampling;
    if (!sampleLocationsSupported) return multisampling;
    multisampling.sampleCount = sampleCount;
    if (sampleCount <= 1) return multisampling;
    multisampling.sampleLocationsEnabled = true;
    static constexpr int8_t kTwo[][2] = {{2, 2}, {6, 6}};
    static constexpr int8_t kFour[][2] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static constexpr int8_t kEight[][2] = {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    auto copy = [&](const auto& positions) {
        size_t i = 0;
        for (const auto& position : positions) {
            multisampling.sampleLocations[i].x = position[0];
            multisampling.sampleLocations[i].y = position[1];
            ++i;
        }
    };
    if (sampleCount == 2) copy(kTwo);
    if (sampleCount == 4) copy(kFour);
    if (sampleCount == 8) copy(kEight);
    return multisampling;
}

std::optional<uint32_t> multisampleBlobIndex(uint32_t sampleCount) {
    switch (sampleCount) {
        case 2:
            return 0;
        case 4:
            return 1;
        case 8:
            return 2;
        default:
            return std::nullopt;
    }
}

SamplerFamilyDescription samplerFamilyDescription(rhi::RenderFilter filter, bool anisotropy) {
    using Mode = rhi::RenderTextureAddressMode;
    static constexpr Mode kModes[kSamplerFamilySize][2] = {
        {Mode::WRAP, Mode::WRAP},     {Mode::WRAP, Mode::MIRROR},   {Mode::WRAP, Mode::CLAMP},
        {Mode::MIRROR, Mode::WRAP},   {Mode::MIRROR, Mode::MIRROR}, {Mode::MIRROR, Mode::CLAMP},
        {Mode::CLAMP, Mode::WRAP},    {Mode::CLAMP, Mode::MIRROR},  {Mode::CLAMP, Mode::CLAMP},
        {Mode::BORDER, Mode::BORDER},
    };
    SamplerFamilyDescription family;
    for (uint32_t i = 0; i < kSamplerFamilySize; ++i) {
        rhi::RenderSamplerDesc& desc = family[i];
        desc.minFilter = filter;
        desc.magFilter = filter;
        desc.mipmapMode = rhi::RenderMipmapMode::LINEAR;
        desc.addressU = kModes[i][0];
        desc.addressV = kModes[i][1];
        desc.addressW = Mode::CLAMP;
        desc.mipLODBias = -0.25f;
        desc.maxAnisotropy = 16;
        desc.anisotropyEnabled = anisotropy;
        desc.minLOD = 0.0f;
        desc.maxLOD = std::numeric_limits<float>::max();
        desc.borderColor = rhi::RenderBorderColor::OPAQUE_BLACK;
    }
    return family;
}

namespace {

bool createSamplerFamily(rhi::RenderDevice* device, const char* name, rhi::RenderFilter filter, bool anisotropy,
                         SamplerFamily& family) {
    const SamplerFamilyDescription descriptions = samplerFamilyDescription(filter, anisotropy);
    for (uint32_t i = 0; i < kSamplerFamilySize; ++i) {
        family[i] = device->createSampler(descriptions[i]);
        if (family[i] == nullptr || !family[i]->valid()) {
            family[i].reset();
            logMessage("Shader library: failed to create sampler %s[%u].\n", name, i);
            return false;
        }
    }
    return true;
}

}  // namespace

ShaderCode shaderCode(const EmbeddedShader& spirv, rhi::RenderShaderFormat format) {
    if (format == rhi::RenderShaderFormat::SPIRV) return {spirv.words, spirv.size};
    return {};
}

namespace {

namespace Shaders = EmbeddedShaders;
using rhi::RenderFormat;
using rhi::RenderShaderStageFlag::COMPUTE;
using rhi::RenderShaderStageFlag::PIXEL;

struct GroupSize {
    uint32_t x, y, z;
};
constexpr GroupSize kGroup8x8{8, 8, 1};
constexpr GroupSize kGroup64{64, 1, 1};
constexpr GroupSize kGroup1{1, 1, 1};

// The render state of a graphics pipeline beyond the library's defaults (no
// vertex input, triangle list, no culling, one colour target, blending off).
struct GraphicsState {
    RenderFormat colorFormat = RenderFormat::UNKNOWN;
    bool alphaBlend = false;   // colour SRC_ALPHA/INV_SRC_ALPHA, alpha ONE/INV_SRC_ALPHA
    bool writesDepth = false;  // depth on with writes, ALWAYS, into D32_FLOAT
    rhi::RenderMultisampling multisampling;
};

// Creates the library's pipelines one by one: the layout from its push
// constants and set descriptions, the shader from the blob of the shader
// format, the pipeline; the shader is released right after. A failure
// names the pipeline on stderr once; later calls then do nothing.
class PipelineFactory {
public:
    PipelineFactory(rhi::RenderDevice* device, rhi::RenderShaderFormat format) : device_(device), format_(format) {}

    bool begin() {
        vertexShader_ = createShader(Shaders::fullscreen_triangle_vert);
        if (vertexShader_ == nullptr) return fail("the full-screen vertex shader");
        return true;
    }

    bool failed() const { return failed_; }

    bool compute(const char* name, LibraryPipeline& member, const EmbeddedShader& code, uint32_t pushSize,
                 std::initializer_list<rhi::RenderDescriptorSetDesc> sets, GroupSize group) {
        if (failed_) return false;
        LibraryPipeline created;
        created.layout = createLayout(pushSize, COMPUTE, sets);
        if (created.layout == nullptr) return fail(name);
        std::unique_ptr<rhi::RenderShader> shader = createShader(code);
        if (shader == nullptr) return fail(name);
        rhi::RenderComputePipelineDesc desc;
        desc.pipelineLayout = created.layout.get();
        desc.computeShader = shader.get();
        desc.threadGroupSizeX = group.x;
        desc.threadGroupSizeY = group.y;
        desc.threadGroupSizeZ = group.z;
        created.pipeline = device_->createComputePipeline(desc);
        return keep(name, member, created);
    }

    bool graphics(const char* name, LibraryPipeline& member, const EmbeddedShader& code, uint32_t pushSize,
                  std::initializer_list<rhi::RenderDescriptorSetDesc> sets, const GraphicsState& state) {
        if (failed_) return false;
        LibraryPipeline created;
        created.layout = createLayout(pushSize, PIXEL, sets);
        if (created.layout == nullptr) return fail(name);
        std::unique_ptr<rhi::RenderShader> shader = createShader(code);
        if (shader == nullptr) return fail(name);
        rhi::RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = created.layout.get();
        desc.vertexShader = vertexShader_.get();
        desc.pixelShader = shader.get();
        desc.renderTargetCount = 1;
        desc.renderTargetFormat[0] = state.colorFormat;
        if (state.alphaBlend) {
            rhi::RenderBlendDesc& blend = desc.renderTargetBlend[0];
            blend.blendEnabled = true;
            blend.srcBlend = rhi::RenderBlend::SRC_ALPHA;
            blend.dstBlend = rhi::RenderBlend::INV_SRC_ALPHA;
            blend.srcBlendAlpha = rhi::RenderBlend::ONE;
            blend.dstBlendAlpha = rhi::RenderBlend::INV_SRC_ALPHA;
        }
        if (state.writesDepth) {
            desc.depthEnabled = true;
            desc.depthWriteEnabled = true;
            desc.depthFunction = rhi::RenderComparisonFunction::ALWAYS;
            desc.depthTargetFormat = RenderFormat::D32_FLOAT;
        }
        desc.multisampling = state.multisampling;
        created.pipeline = device_->createGraphicsPipeline(desc);
        return keep(name, member, created);
    }

private:
    std::unique_ptr<rhi::RenderPipelineLayout> createLayout(uint32_t pushSize, uint32_t stage,
                                                            std::initializer_list<rhi::RenderDescriptorSetDesc> sets) {
        PipelineLayoutBuilder builder;
        builder.begin(false, false);
        if (pushSize > 0) builder.addPushConstant(0, 0, 0, pushSize, stage);
        for (const rhi::RenderDescriptorSetDesc& set : sets) builder.addDescriptorSet(set);
        builder.end();
        std::unique_ptr<rhi::RenderPipelineLayout> layout = device_->createPipelineLayout(builder.desc());
        if (layout != nullptr && !layout->valid()) layout.reset();
        return layout;
    }

    std::unique_ptr<rhi::RenderShader> createShader(const EmbeddedShader& spirv) {
        const ShaderCode code = shaderCode(spirv, format_);
        std::unique_ptr<rhi::RenderShader> shader = device_->createShader(code.data, code.size, "main", format_);
        if (shader != nullptr && !shader->valid()) shader.reset();
        return shader;
    }

    bool keep(const char* name, LibraryPipeline& member, LibraryPipeline& created) {
        if (created.pipeline == nullptr || !created.pipeline->valid()) return fail(name);
        member = std::move(created);
        return true;
    }

    bool fail(const char* name) {
        logMessage("Shader library: failed to create %s.\n", name);
        failed_ = true;
        return false;
    }

    rhi::RenderDevice* device_;
    rhi::RenderShaderFormat format_;
    std::unique_ptr<rhi::RenderShader> vertexShader_;
    bool failed_ = false;
};

// The layouts the library describes itself (the other passes' sets have
// their own types).
void describeScalingSet(DescriptorSetBuilder& set, const rhi::RenderSampler* sampler) {
    set.begin();
    set.addTexture(1);
    set.addReadWriteTexture(2);
    set.addImmutableSampler(3, sampler);
    set.end();
}

void describeRaytracingComposeSet(DescriptorSetBuilder& set, const rhi::RenderSampler* sampler) {
    set.begin();
    set.addImmutableSampler(0, sampler);
    for (uint32_t binding = 1; binding <= 7; ++binding) set.addTexture(binding);
    set.end();
}

void describeRaytracingPostProcessSet(DescriptorSetBuilder& set, const rhi::RenderSampler* sampler) {
    set.begin();
    set.addConstantBuffer(0);
    set.addTexture(1);
    set.addTexture(2);
    set.addTexture(3);
    set.addImmutableSampler(4, sampler);
    set.end();
}

constexpr uint32_t kNearestClampClamp = 8;
constexpr uint32_t kLinearClampClamp = 8;
constexpr uint32_t kBorder = 9;

}  // namespace

ShaderLibrary::ShaderLibrary(bool usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

rhi::RenderFormat ShaderLibrary::colorFormat() const {
    return usesHDR ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

bool ShaderLibrary::setupCommonPipelines(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device) {
    return setupCommonPipelines(renderInterface->getCapabilities().shaderFormat, device);
}

bool ShaderLibrary::setupMultisamplingPipelines(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device,
                                                const rhi::RenderMultisampling& multisampling) {
    return setupMultisamplingPipelines(renderInterface->getCapabilities().shaderFormat, device, multisampling);
}

bool ShaderLibrary::setupCommonPipelines(rhi::RenderShaderFormat shaderFormat, rhi::RenderDevice* device) {
    PipelineFactory factory(device, shaderFormat);
    if (!factory.begin()) return false;
    if (!createSamplerFamily(device, "nearestSamplers", rhi::RenderFilter::NEAREST, false, nearestSamplers) ||
        !createSamplerFamily(device, "linearSamplers", rhi::RenderFilter::LINEAR, true, linearSamplers)) {
        return false;
    }

    DescriptorSetBuilder scalingSet, raytracingComposeSet, histogramAverageSet, histogramClearSet, histogramSetSet,
        luminanceHistogramSet;
    describeScalingSet(scalingSet, nearestSamplers[kNearestClampClamp].get());
    describeRaytracingComposeSet(raytracingComposeSet, linearSamplers[kLinearClampClamp].get());
    histogramAverageSet.begin();
    histogramAverageSet.addByteAddressBuffer(1);
    histogramAverageSet.addReadWriteTexture(2);
    histogramAverageSet.end();
    histogramClearSet.begin();
    histogramClearSet.addReadWriteByteAddressBuffer(0);
    histogramClearSet.end();
    histogramSetSet.begin();
    histogramSetSet.addReadWriteTexture(1);
    histogramSetSet.end();
    luminanceHistogramSet.begin();
    luminanceHistogramSet.addTexture(1);
    luminanceHistogramSet.addReadWriteByteAddressBuffer(2);
    luminanceHistogramSet.end();

    const RenderTargetDownsampleDescriptorSet downsampleSet;
    const FbCounterDescriptorSet counterSet;
    const FbReadDescriptorSet readSet;
    const FbReadOutputDescriptorSet readOutputSet;
    const FbReinterpretDescriptorSet reinterpretSet;
    const FbWriteOutputDescriptorSet writeOutputSet;
    const FbWriteInputDescriptorSet writeInputSet;
    const RSPModifyDescriptorSet modifySet;
    const RSPProcessDescriptorSet processSet;
    const RSPSmoothNormalDescriptorSet smoothNormalSet;
    const RSPWorldDescriptorSet worldSet;
    const RenderTargetSourceDescriptorSet sourceSet;
    const TextureCopyDescriptorSet decodeSet;
    const VideoInterfaceDescriptorSet nearestVideoSet(nullptr, nearestSamplers[kBorder].get());
    const VideoInterfaceDescriptorSet linearVideoSet(nullptr, linearSamplers[kBorder].get());

    GraphicsState colorTarget;
    colorTarget.colorFormat = colorFormat();
    GraphicsState composeTarget;
    composeTarget.colorFormat = RenderFormat::R32G32B32A32_FLOAT;
    composeTarget.alphaBlend = true;
    GraphicsState videoTarget;
    videoTarget.colorFormat = RenderFormat::B8G8R8A8_UNORM;

    PipelineFactory& f = factory;
    f.compute("bicubicScaling", bicubicScaling, Shaders::bicubic_scaling_comp, sizeof(BicubicCB),
              {scalingSet.setDesc()}, kGroup8x8);
    f.compute("boxFilter", boxFilter, Shaders::box_filter_comp, sizeof(BoxFilterCB), {downsampleSet.setDesc()},
              kGroup8x8);
    f.graphics("raytracingCompose", raytracingCompose, Shaders::raytracing_compose_frag, 0,
               {raytracingComposeSet.setDesc()}, composeTarget);
    f.compute("emptyCompute", emptyCompute, Shaders::empty_compute_comp, 0, {}, kGroup1);
    f.compute("fbChangesReset", fbChangesReset, Shaders::fb_changes_reset_comp, 0, {counterSet.setDesc()}, kGroup1);
    f.compute("fbReadChanges", fbReadChanges, Shaders::fb_read_changes_comp, sizeof(FbCommonCB),
              {readSet.setDesc(), readOutputSet.setDesc()}, kGroup8x8);
    f.compute("fbReadFull", fbReadFull, Shaders::fb_read_full_comp, sizeof(FbCommonCB),
              {readSet.setDesc(), readOutputSet.setDesc()}, kGroup8x8);
    f.compute("fbReinterpret", fbReinterpret, Shaders::fb_reinterpret_comp, sizeof(FbReinterpretCB),
              {reinterpretSet.setDesc()}, kGroup8x8);
    f.compute("fbWriteColor", fbWriteColor, Shaders::fb_write_color_comp, sizeof(FbCommonCB),
              {writeOutputSet.setDesc(), writeInputSet.setDesc()}, kGroup8x8);
    f.compute("fbWriteDepth", fbWriteDepth, Shaders::fb_write_depth_comp, sizeof(FbCommonCB),
              {writeOutputSet.setDesc(), writeInputSet.setDesc()}, kGroup8x8);
    f.compute("fbWriteDepthMS", fbWriteDepthMS, Shaders::fb_write_depth_ms_comp, sizeof(FbCommonCB),
              {writeOutputSet.setDesc(), writeInputSet.setDesc()}, kGroup8x8);
    f.compute("textureMipmap", textureMipmap, Shaders::texture_mipmap_comp, sizeof(TextureCB), {scalingSet.setDesc()},
              kGroup8x8);
    f.compute("histogramAverage", histogramAverage, Shaders::histogram_average_comp, sizeof(HistogramAverageCB),
              {histogramAverageSet.setDesc()}, kGroup8x8);
    f.compute("histogramClear", histogramClear, Shaders::histogram_clear_comp, 0, {histogramClearSet.setDesc()},
              kGroup8x8);
    f.compute("histogramSet", histogramSet, Shaders::histogram_set_comp, sizeof(HistogramSetCB),
              {histogramSetSet.setDesc()}, kGroup1);
    f.compute("luminanceHistogram", luminanceHistogram, Shaders::luminance_histogram_comp, sizeof(LuminanceHistogramCB),
              {luminanceHistogramSet.setDesc()}, kGroup8x8);
    f.compute("rspModify", rspModify, Shaders::rsp_modify_comp, sizeof(RSPModifyCB), {modifySet.setDesc()}, kGroup64);
    f.compute("rspProcess", rspProcess, Shaders::rsp_process_comp, sizeof(RSPProcessCB), {processSet.setDesc()},
              kGroup64);
    f.compute("rspSmoothNormal", rspSmoothNormal, Shaders::rsp_smooth_normal_comp, sizeof(RSPSmoothNormalCB),
              {smoothNormalSet.setDesc()}, kGroup64);
    f.compute("rspWorld", rspWorld, Shaders::rsp_world_comp, sizeof(RSPWorldCB), {worldSet.setDesc()}, kGroup64);
    f.graphics("textureCopy", textureCopy, Shaders::texture_copy_frag, sizeof(TextureCopyCB), {sourceSet.setDesc()},
               colorTarget);
    f.compute("textureDecode", textureDecode, Shaders::texture_decode_comp, sizeof(TextureDecodeCB),
              {decodeSet.setDesc()}, kGroup8x8);
    f.graphics("videoInterfaceNearest", videoInterfaceNearest, Shaders::video_interface_frag, sizeof(VideoInterfaceCB),
               {nearestVideoSet.setDesc()}, videoTarget);
    f.graphics("videoInterfaceLinear", videoInterfaceLinear, Shaders::video_interface_frag, sizeof(VideoInterfaceCB),
               {linearVideoSet.setDesc()}, videoTarget);
    f.graphics("videoInterfacePixelScaling", videoInterfacePixelScaling, Shaders::video_interface_pixel_scaling_frag,
               sizeof(VideoInterfaceCB), {linearVideoSet.setDesc()}, videoTarget);
    return !f.failed();
}

bool ShaderLibrary::setupMultisamplingPipelines(rhi::RenderShaderFormat shaderFormat, rhi::RenderDevice* device,
                                                const rhi::RenderMultisampling& multisampling) {
    PipelineFactory factory(device, shaderFormat);
    if (!factory.begin()) return false;
    const std::optional<uint32_t> blob = multisampleBlobIndex(multisampling.sampleCount);
    static const EmbeddedShader* const kDepthToColorMS[] = {&Shaders::render_target_copy_depth_to_color_ms2_frag,
                                                            &Shaders::render_target_copy_depth_to_color_ms4_frag,
                                                            &Shaders::render_target_copy_depth_to_color_ms8_frag};
    static const EmbeddedShader* const kColorToDepthMS[] = {&Shaders::render_target_copy_color_to_depth_ms2_frag,
                                                            &Shaders::render_target_copy_color_to_depth_ms4_frag,
                                                            &Shaders::render_target_copy_color_to_depth_ms8_frag};
    static const EmbeddedShader* const kResolve[] = {
        &Shaders::texture_resolve_ms2_frag, &Shaders::texture_resolve_ms4_frag, &Shaders::texture_resolve_ms8_frag};

    DescriptorSetBuilder postProcessSet;
    describeRaytracingPostProcessSet(postProcessSet, linearSamplers[kLinearClampClamp].get());
    const FbChangesDrawDescriptorSet changesDrawSet;
    const RenderTargetSourceDescriptorSet sourceSet;
    const std::array<const rhi::RenderSampler*, 20> samplers = samplerLibrarySamplers();
    const PassPipelineLayoutDescription raster =
        describePassPipelineLayout(PassPipelineLayout::Raster, samplers, device->getCapabilities().raytracing,
                                   rasterTextureArraySize(device));
    const PassPipelineLayoutDescription vertexTest =
        describePassPipelineLayout(PassPipelineLayout::VertexDepthTest, samplers, false);

    GraphicsState colorTarget;
    colorTarget.colorFormat = colorFormat();
    colorTarget.multisampling = multisampling;
    GraphicsState depthTarget = colorTarget;
    depthTarget.writesDepth = true;
    GraphicsState singleColor;
    singleColor.colorFormat = colorFormat();
    GraphicsState singleDepth = singleColor;
    singleDepth.writesDepth = true;
    GraphicsState blendTarget = colorTarget;
    blendTarget.alphaBlend = true;

    // Each replaces its member only once created; the sample-count pipelines
    // are emptied first, so that none stays from an earlier count.
    renderTargetCopyDepthToColorMS = {};
    renderTargetCopyColorToDepthMS = {};
    textureResolve = {};

    PipelineFactory& f = factory;
    f.graphics("fbChangesDrawColor", fbChangesDrawColor, Shaders::fb_changes_draw_color_frag,
               sizeof(FbChangesDrawCommonCB), {changesDrawSet.setDesc()}, colorTarget);
    f.graphics("fbChangesDrawDepth", fbChangesDrawDepth, Shaders::fb_changes_draw_depth_frag,
               sizeof(FbChangesDrawCommonCB), {changesDrawSet.setDesc()}, depthTarget);
    f.graphics("renderTargetCopyDepthToColor", renderTargetCopyDepthToColor,
               Shaders::render_target_copy_depth_to_color_frag, sizeof(RenderTargetCopyCB), {sourceSet.setDesc()},
               singleColor);
    if (blob) {
        f.graphics("renderTargetCopyDepthToColorMS", renderTargetCopyDepthToColorMS, *kDepthToColorMS[*blob],
                   sizeof(RenderTargetCopyCB), {sourceSet.setDesc()}, colorTarget);
    }
    f.graphics("renderTargetCopyColorToDepth", renderTargetCopyColorToDepth,
               Shaders::render_target_copy_color_to_depth_frag, sizeof(RenderTargetCopyCB), {sourceSet.setDesc()},
               singleDepth);
    if (blob) {
        f.graphics("renderTargetCopyColorToDepthMS", renderTargetCopyColorToDepthMS, *kColorToDepthMS[*blob],
                   sizeof(RenderTargetCopyCB), {sourceSet.setDesc()}, depthTarget);
    }
    f.graphics("raytracingPostProcess", raytracingPostProcess, Shaders::raytracing_post_process_frag, 0,
               {postProcessSet.setDesc()}, blendTarget);
    f.graphics("raytracingVisualization", raytracingVisualization, Shaders::raytracing_visualization_frag, 0,
               {raster.setDescs[0], raster.setDescs[1], raster.setDescs[2], raster.setDescs[3]}, blendTarget);
    f.compute("rspVertexTestZ", rspVertexTestZ, Shaders::rsp_vertex_test_z_comp, sizeof(RSPVertexTestZCB),
              {vertexTest.setDescs[0], vertexTest.setDescs[1]}, kGroup1);
    f.compute("rspVertexTestZMS", rspVertexTestZMS, Shaders::rsp_vertex_test_z_ms_comp, sizeof(RSPVertexTestZCB),
              {vertexTest.setDescs[0], vertexTest.setDescs[1]}, kGroup1);
    if (blob) {
        f.graphics("textureResolve", textureResolve, *kResolve[*blob], sizeof(TextureCopyCB), {sourceSet.setDesc()},
                   singleColor);
    }
    return !f.failed();
}

std::array<const rhi::RenderSampler*, 20> ShaderLibrary::samplerLibrarySamplers() const {
    std::array<const rhi::RenderSampler*, 20> samplers{};
    for (uint32_t i = 0; i < kSamplerFamilySize; ++i) {
        samplers[i] = linearSamplers[i].get();
        samplers[kSamplerFamilySize + i] = nearestSamplers[i].get();
    }
    return samplers;
}

}  // namespace Kiln
