#include "renderer/pipelines/raster_shader_uber.h"

#include <volk.h>

#include <algorithm>
#include <stdexcept>

#include "renderer/pipelines/pass_pipeline_layouts.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/pipelines/spirv_specializer.h"
#include "renderer/rhi/render_device.h"
#include "renderer/shaders/embedded_shaders.h"

namespace Kiln {

namespace {

namespace Shaders = EmbeddedShaders;

// An embedded module with the texture array size folded in.
std::unique_ptr<rhi::RenderShader> uberShaderWithArraySize(rhi::RenderDevice* device, const EmbeddedShader& module,
                                                           uint32_t textureArraySize) {
    SpirvSpecializer specializer;
    if (!specializer.parse(module.words, module.size)) return nullptr;
    const SpirvSpecializer::SpecConstant size{kRasterTextureArraySizeConstant, {textureArraySize}};
    std::vector<uint8_t> words;
    if (!specializer.specialize(&size, 1, words, true)) return nullptr;
    return device->createShader(words.data(), words.size(), "main", rhi::RenderShaderFormat::SPIRV);
}

std::unique_ptr<rhi::RenderPipeline> ditherNoisePipeline(const RasterPipelineInfo& base,
                                                         const rhi::RenderShader* pixelShader,
                                                         rhi::RenderBlendOperation operation) {
    RasterPipelineInfo info = base;
    info.pixelShader = pixelShader;
    info.zCmp = info.zUpd = info.cull = info.cvgAdd = info.dualSourceBlend = false;
    RasterShader::PipelineDescription description;
    RasterShader::describePipeline(info, description);
    rhi::RenderBlendDesc& blend = description.desc.renderTargetBlend[0];
    blend.blendEnabled = true;
    blend.srcBlend = rhi::RenderBlend::ONE;
    blend.dstBlend = rhi::RenderBlend::ONE;
    blend.blendOp = operation;
    blend.srcBlendAlpha = rhi::RenderBlend::ZERO;
    blend.dstBlendAlpha = rhi::RenderBlend::ONE;
    blend.blendOpAlpha = rhi::RenderBlendOperation::ADD;
    description.desc.depthEnabled = false;
    description.desc.depthWriteEnabled = false;
    return base.device->createGraphicsPipeline(description.desc);
}

}  // namespace

uint32_t rasterTextureArraySize(const rhi::RenderDevice* device) {
    constexpr uint32_t kLargest = TextureArrayDescriptorSet::kMaxTextures;
    if (device->getCapabilities().descriptorIndexing) return kLargest;
    // The raster layout's other descriptors, counted with a one-texture array.
    const std::array<const rhi::RenderSampler*, 20> noSamplers{};
    const PassPipelineLayoutDescription layout =
        describePassPipelineLayout(PassPipelineLayout::Raster, noSamplers, device->getCapabilities().raytracing, 1);
    uint32_t otherSampledImages = 0;
    uint32_t otherResources = 0;
    for (const auto& set : layout.sets) {
        for (const rhi::RenderDescriptorRange& range : set->ranges()) {
            otherResources += range.count;
            if (range.type == rhi::RenderDescriptorRangeType::TEXTURE) otherSampledImages += range.count;
        }
    }
    otherSampledImages -= 1;
    otherResources -= 1;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(device->physicalDevice(), &properties);
    const VkPhysicalDeviceLimits& limits = properties.limits;
    auto room = [](uint32_t limit, uint32_t used) { return limit > used ? limit - used : 0u; };
    const uint32_t size = std::min({kLargest, room(limits.maxPerStageDescriptorSampledImages, otherSampledImages),
                                    room(limits.maxDescriptorSetSampledImages, otherSampledImages),
                                    room(limits.maxPerStageResources, otherResources)});
    return std::max(size, 1u);
}

RasterShaderUber::RasterShaderUber(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat,
                                   const rhi::RenderMultisampling& multisampling, const ShaderLibrary* shaderLibrary,
                                   uint32_t uberThreadCount, uint32_t textureArraySize)
    : textureArraySize(textureArraySize) {
    if (shaderFormat != rhi::RenderShaderFormat::SPIRV) {
        ready_ = true;
        return;
    }
    const std::array<const rhi::RenderSampler*, 20> samplers = shaderLibrary->samplerLibrarySamplers();
    const PassPipelineLayoutDescription layout = describePassPipelineLayout(
        PassPipelineLayout::Raster, samplers, device->getCapabilities().raytracing, textureArraySize);
    pipelineLayout = device->createPipelineLayout(layout.desc());
    vertexShader_ = uberShaderWithArraySize(device, Shaders::raster_uber_vs_vert, textureArraySize);
    pixelShader_ = uberShaderWithArraySize(
        device, multisampling.sampleCount <= 1 ? Shaders::raster_uber_ps_frag : Shaders::raster_uber_ps_ms_frag,
        textureArraySize);
    if (pipelineLayout == nullptr || vertexShader_ == nullptr || pixelShader_ == nullptr) {
        ready_ = true;
        return;
    }

    RasterPipelineInfo base;
    base.device = device;
    base.pipelineLayout = pipelineLayout.get();
    base.vertexShader = vertexShader_.get();
    base.pixelShader = pixelShader_.get();
    base.dualSourceBlend = true;
    base.noDepthClip = true;
    base.usesHDR = shaderLibrary->usesHDR;
    base.multisampling = multisampling;

    jobIndices_ = jobLists(uberThreadCount);
    const uint32_t threadCount = static_cast<uint32_t>(jobIndices_.size());
    jobs_.resize(threadCount);
    for (uint32_t i = 0; i < threadCount; ++i) {
        for (uint32_t k : jobIndices_[i]) {
            RasterPipelineInfo info = base;
            info.zCmp = (k & 1) != 0;
            info.zUpd = (k & 2) != 0;
            info.cvgAdd = (k & 4) != 0;
            jobs_[i].push_back(info);
        }
    }
    for (uint32_t i = 0; i < threadCount; ++i) {
        threads_.emplace_back(&RasterShaderUber::pipelineThreadLoop, this, i);
    }

    const std::unique_ptr<rhi::RenderShader> add =
        device->createShader(Shaders::raster_dither_noise_add_frag.words, Shaders::raster_dither_noise_add_frag.size,
                             "main", rhi::RenderShaderFormat::SPIRV);
    const std::unique_ptr<rhi::RenderShader> sub =
        device->createShader(Shaders::raster_dither_noise_sub_frag.words, Shaders::raster_dither_noise_sub_frag.size,
                             "main", rhi::RenderShaderFormat::SPIRV);
    const std::unique_ptr<rhi::RenderShader> subNegative = device->createShader(
        Shaders::raster_dither_noise_sub_negative_frag.words, Shaders::raster_dither_noise_sub_negative_frag.size,
        "main", rhi::RenderShaderFormat::SPIRV);
    if (add != nullptr) ditherNoiseAddPipeline = ditherNoisePipeline(base, add.get(), rhi::RenderBlendOperation::ADD);
    if (sub != nullptr) {
        ditherNoiseSubPipeline = ditherNoisePipeline(base, sub.get(), rhi::RenderBlendOperation::REV_SUBTRACT);
    }
    if (subNegative != nullptr) {
        ditherNoiseSubNegativePipeline =
            ditherNoisePipeline(base, subNegative.get(), rhi::RenderBlendOperation::REV_SUBTRACT);
    }
}

std::vector<std::vector<uint32_t>> RasterShaderUber::jobLists(uint32_t uberThreadCount) {
    const uint32_t threadCount = std::clamp(uberThreadCount, 1u, kPipelineCount);
    std::vector<std::vector<uint32_t>> lists(threadCount);
    for (uint32_t k = 0; k < kPipelineCount; ++k) lists[k % threadCount].push_back(k);
    return lists;
}

RasterShaderUber::~RasterShaderUber() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void RasterShaderUber::pipelineThreadLoop(uint32_t threadIndex) {
    if (threadIndex > 0) {
        // Pipeline 0 first: the others wait until its creation is over,
        // whether it succeeded or not.
        std::unique_lock lock(pipelineMutex_);
        pipelineCondition_.wait(lock, [this] { return firstPipelineDone_; });
    }
    const std::vector<RasterPipelineInfo>& jobs = jobs_[threadIndex];
    const std::vector<uint32_t>& indices = jobIndices_[threadIndex];
    for (size_t j = 0; j < jobs.size(); ++j) {
        std::unique_ptr<rhi::RenderPipeline> pipeline = RasterShader::createPipeline(jobs[j]);
        const uint32_t index = indices[j];
        if (index == 0) {
            {
                std::lock_guard lock(pipelineMutex_);
                pipelines_[0] = std::move(pipeline);
                firstPipelineDone_ = true;
                creationOrder_.push_back(0);
            }
            pipelineCondition_.notify_all();
        } else {
            pipelines_[index] = std::move(pipeline);
            std::lock_guard lock(pipelineMutex_);
            creationOrder_.push_back(index);
        }
    }
}

void RasterShaderUber::waitForPipelines() {
    if (ready_) return;
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    jobs_.clear();
    vertexShader_.reset();
    pixelShader_.reset();
    ready_ = true;
}

const rhi::RenderPipeline* RasterShaderUber::getPipeline(bool zCmp, bool zUpd, bool cvgAdd) const {
    return pipelines_[(cvgAdd ? 4 : 0) + (zUpd ? 2 : 0) + (zCmp ? 1 : 0)].get();
}

std::vector<uint32_t> RasterShaderUber::creationOrder() const {
    std::lock_guard lock(pipelineMutex_);
    return creationOrder_;
}

}  // namespace Kiln
