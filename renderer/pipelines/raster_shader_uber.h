// The uber raster shader: one pipeline per depth and coverage state that draws
// any draw call (it reads the draw's words at run time) until the draw's
// specialised shader is compiled, and the three dither-noise pipelines.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/pipelines/raster_shader.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

class ShaderLibrary;

// The size of the raster shaders' texture array on a device: the largest
// array with descriptor indexing, else what the per-stage and per-set limits
// on sampled images and resources leave beside the raster layout's other
// descriptors.
uint32_t rasterTextureArraySize(const rhi::RenderDevice* device);

class RasterShaderUber {
public:
    static constexpr uint32_t kPipelineCount = 8;

    // Starts min(uberThreadCount, 8) threads that create the eight pipelines
    // (pipeline 0 first) and creates the dither-noise pipelines meanwhile.
    // Any shader format but SPIR-V builds nothing.
    RasterShaderUber(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat,
                     const rhi::RenderMultisampling& multisampling, const ShaderLibrary* shaderLibrary,
                     uint32_t uberThreadCount, uint32_t textureArraySize);
    // Joins the pipeline threads that still run.
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber&) = delete;
    RasterShaderUber& operator=(const RasterShaderUber&) = delete;

    // Joins the pipeline threads and releases the shaders; returns at once
    // once the pipelines exist.
    void waitForPipelines();
    // The pipeline at cvgAdd x 4 + zUpd x 2 + zCmp (read after waitForPipelines).
    const rhi::RenderPipeline* getPipeline(bool zCmp, bool zUpd, bool cvgAdd) const;
    bool ready() const { return ready_; }
    // The pipeline indices each of min(threads, 8) threads creates, in order:
    // pipeline k goes to list k mod the list count.
    static std::vector<std::vector<uint32_t>> jobLists(uint32_t uberThreadCount);
    // The order the pipelines were created in, over all threads.
    std::vector<uint32_t> creationOrder() const;

    std::unique_ptr<rhi::RenderPipelineLayout> pipelineLayout;
    std::unique_ptr<rhi::RenderPipeline> ditherNoiseAddPipeline;
    std::unique_ptr<rhi::RenderPipeline> ditherNoiseSubPipeline;
    std::unique_ptr<rhi::RenderPipeline> ditherNoiseSubNegativePipeline;
    uint32_t textureArraySize;

private:
    void pipelineThreadLoop(uint32_t threadIndex);

    std::array<std::unique_ptr<rhi::RenderPipeline>, kPipelineCount> pipelines_;
    std::unique_ptr<rhi::RenderShader> vertexShader_;
    std::unique_ptr<rhi::RenderShader> pixelShader_;
    std::vector<std::vector<RasterPipelineInfo>> jobs_;
    std::vector<std::vector<uint32_t>> jobIndices_;
    std::vector<std::thread> threads_;
    mutable std::mutex pipelineMutex_;  // guards pipeline 0, its done flag and the creation order
    std::condition_variable pipelineCondition_;
    bool firstPipelineDone_ = false;
    std::vector<uint32_t> creationOrder_;
    bool ready_ = false;
};

}  // namespace Kiln
