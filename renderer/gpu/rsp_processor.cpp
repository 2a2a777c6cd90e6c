#include "renderer/gpu/rsp_processor.h"

#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/workload.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"

namespace Kiln {

namespace {

// Output buffers of a frame, in the workload's order.
enum RSPOutput : uint32_t {
    RSPOutputPositions = 0,
    RSPOutputTexcoords = 1,
    RSPOutputColors = 2,
    RSPOutputWorldPositions = 3,
    RSPOutputWorldNormals = 4,
    RSPOutputWorldVelocities = 5,
};

// A draw-data buffer as a formatted buffer, through its view (none when it has fewer).
void bindRSPFormatted(DescriptorSetBuilder& set, uint32_t index, const DrawBuffer& buffer, size_t view = 0) {
    if (buffer.gpuBuffer == nullptr) return;
    const rhi::RenderBufferFormattedView* formatted =
        view < buffer.formattedViews.size() ? buffer.formattedViews[view].get() : nullptr;
    set.setBuffer(index, buffer.gpuBuffer.get(), 0, nullptr, formatted);
}

void bindRSPStructured(DescriptorSetBuilder& set, uint32_t index, const rhi::RenderBuffer* buffer, uint32_t stride) {
    if (buffer == nullptr) return;
    const rhi::RenderBufferStructuredView view{stride, 0};
    set.setBuffer(index, buffer, 0, &view);
}

// The vertices of [cursor / 16, total): none when the cursor is at or past the total.
uint32_t rspVertexRange(uint64_t cursor, uint32_t total, uint32_t& start) {
    start = uint32_t(cursor / 16);
    return start < total ? total - start : 0;
}

uint32_t rspGroups(uint32_t count) { return (count + 63) / 64; }

// Opens the buffers to compute writes, binds the pipeline and its record and
// set, dispatches and hands the buffers to graphics reads.
void dispatchRSPPass(rhi::RenderCommandList* list, const LibraryPipeline& pipeline, const void* record,
                     rhi::RenderDescriptorSet* set, uint32_t count, rhi::RenderBuffer* const* buffers,
                     uint32_t bufferCount) {
    rhi::RenderBufferBarrier barriers[3];
    for (uint32_t i = 0; i < bufferCount; ++i) barriers[i] = {buffers[i], rhi::RenderBufferAccess::WRITE};
    list->barriers(rhi::RenderBarrierStage::COMPUTE, barriers, bufferCount, nullptr, 0);
    list->setPipeline(pipeline.pipeline.get());
    list->setComputePipelineLayout(pipeline.layout.get());
    list->setComputePushConstants(0, record);
    list->setComputeDescriptorSet(set, 0);
    list->dispatch(rspGroups(count), 1, 1);
    for (uint32_t i = 0; i < bufferCount; ++i) barriers[i] = {buffers[i], rhi::RenderBufferAccess::READ};
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, barriers, bufferCount, nullptr, 0);
}

}  // namespace

uint32_t workloadVertexCount(const Workload& workload) { return uint32_t(workload.worldIndices.size()); }

RSPProcessor::RSPProcessor(rhi::RenderDevice* device) : processSet(device), modifySet(device) {}

RSPProcessor::~RSPProcessor() = default;

void RSPProcessor::setup(const RSPSetupParams& params) {
    Workload& workload = *params.workload;
    OutputBuffer* outputs = params.outputBuffers;
    processCB.vertexCount =
        rspVertexRange(outputs[RSPOutputPositions].size, workloadVertexCount(workload), processCB.vertexStart);
    processCB.prevFrameWeight = params.prevFrameWeight;
    processCB.curFrameWeight = params.curFrameWeight;
    outputs[RSPOutputPositions].size += uint64_t(processCB.vertexCount) * 16;
    outputs[RSPOutputTexcoords].size += uint64_t(processCB.vertexCount) * 8;
    outputs[RSPOutputColors].size += uint64_t(processCB.vertexCount) * 16;

    auto& buffers = workload.drawBuffers;
    RSPProcessDescriptorSet& set = processSet;
    bindRSPFormatted(set, set.srcPos, buffers[Positions]);
    bindRSPFormatted(set, set.srcVel, buffers[PositionVelocities]);
    bindRSPFormatted(set, set.srcTc, buffers[Texcoords]);
    bindRSPFormatted(set, set.srcTcVel, buffers[TexcoordVelocities]);
    bindRSPFormatted(set, set.srcCol, buffers[Colors], 0);
    bindRSPFormatted(set, set.srcNorm, buffers[Colors], 1);
    bindRSPFormatted(set, set.srcViewProjIndices, buffers[ViewProjIndices]);
    bindRSPFormatted(set, set.srcWorldIndices, buffers[WorldIndices]);
    bindRSPFormatted(set, set.srcFogIndices, buffers[FogIndices]);
    bindRSPFormatted(set, set.srcLightIndices, buffers[LightIndices]);
    bindRSPFormatted(set, set.srcLightCounts, buffers[LightCounts]);
    bindRSPFormatted(set, set.srcLookAtIndices, buffers[LookAtIndices]);
    bindRSPStructured(set, set.rspViewportVector, buffers[RSPViewports].gpuBuffer.get(), sizeof(RSPViewport));
    bindRSPStructured(set, set.rspFogVector, buffers[RSPFogs].gpuBuffer.get(), sizeof(RSPFog));
    bindRSPStructured(set, set.rspLightVector, buffers[RSPLights].gpuBuffer.get(), sizeof(RSPLight));
    bindRSPStructured(set, set.rspLookAtVector, buffers[RSPLookAts].gpuBuffer.get(), sizeof(RSPLookAt));
    bindRSPStructured(set, set.viewProjTransforms, buffers[ViewProjTransforms].gpuBuffer.get(), 64);
    bindRSPStructured(set, set.worldTransforms, buffers[WorldTransforms].gpuBuffer.get(), 64);
    bindRSPStructured(set, set.dstPos, outputs[RSPOutputPositions].buffer.get(), 16);
    bindRSPStructured(set, set.dstTc, outputs[RSPOutputTexcoords].buffer.get(), 8);
    bindRSPStructured(set, set.dstCol, outputs[RSPOutputColors].buffer.get(), 16);

    modifyCB.modifyCount = uint32_t(workload.vertexModifications.size() / 2);
    bindRSPFormatted(modifySet, modifySet.srcModifyPos, buffers[VertexModifications]);
    bindRSPStructured(modifySet, modifySet.screenPos, outputs[RSPOutputPositions].buffer.get(), 16);
    bindRSPFormatted(modifySet, modifySet.srcViewProjIndices, buffers[ViewProjIndices]);
    bindRSPStructured(modifySet, modifySet.rspViewportVector, buffers[RSPViewports].gpuBuffer.get(),
                      sizeof(RSPViewport));
}

void RSPProcessor::run(rhi::RenderCommandList* commandList, const ShaderLibrary* shaderLibrary,
                       OutputBuffer* outputBuffers) {
    if (processCB.vertexCount > 0) {
        rhi::RenderBuffer* const outputs[] = {outputBuffers[RSPOutputPositions].buffer.get(),
                                              outputBuffers[RSPOutputTexcoords].buffer.get(),
                                              outputBuffers[RSPOutputColors].buffer.get()};
        dispatchRSPPass(commandList, shaderLibrary->rspProcess, &processCB, processSet.get(), processCB.vertexCount,
                        outputs, 3);
    }
    if (modifyCB.modifyCount > 0) {
        rhi::RenderBuffer* const positions[] = {outputBuffers[RSPOutputPositions].buffer.get()};
        dispatchRSPPass(commandList, shaderLibrary->rspModify, &modifyCB, modifySet.get(), modifyCB.modifyCount,
                        positions, 1);
    }
}

RSPWorldProcessor::RSPWorldProcessor(rhi::RenderDevice* device) : worldSet(device) {}

RSPWorldProcessor::~RSPWorldProcessor() = default;

void RSPWorldProcessor::setup(const RSPSetupParams& params) {
    Workload& workload = *params.workload;
    OutputBuffer* outputs = params.outputBuffers;
    worldCB.vertexCount =
        rspVertexRange(outputs[RSPOutputWorldPositions].size, workloadVertexCount(workload), worldCB.vertexStart);
    worldCB.prevFrameWeight = params.prevFrameWeight;
    worldCB.curFrameWeight = params.curFrameWeight;
    for (uint32_t i = RSPOutputWorldPositions; i <= RSPOutputWorldVelocities; ++i) {
        outputs[i].size += uint64_t(worldCB.vertexCount) * 16;
    }

    auto& buffers = workload.drawBuffers;
    RSPWorldDescriptorSet& set = worldSet;
    bindRSPFormatted(set, set.srcPos, buffers[Positions]);
    bindRSPFormatted(set, set.srcVel, buffers[PositionVelocities]);
    bindRSPFormatted(set, set.srcNorm, buffers[Colors], 1);
    bindRSPFormatted(set, set.srcIndices, buffers[WorldIndices]);
    bindRSPStructured(set, set.worldMats, buffers[WorldTransforms].gpuBuffer.get(), 64);
    bindRSPStructured(set, set.invTWorldMats, workload.invTWorldMatsBuffer.gpuBuffer.get(), 64);
    bindRSPStructured(set, set.prevWorldMats, workload.prevWorldMatsBuffer.gpuBuffer.get(), 64);
    bindRSPStructured(set, set.dstPos, outputs[RSPOutputWorldPositions].buffer.get(), 16);
    bindRSPStructured(set, set.dstNorm, outputs[RSPOutputWorldNormals].buffer.get(), 16);
    bindRSPStructured(set, set.dstVel, outputs[RSPOutputWorldVelocities].buffer.get(), 16);
}

void RSPWorldProcessor::run(rhi::RenderCommandList* commandList, const ShaderLibrary* shaderLibrary,
                            OutputBuffer* outputBuffers) {
    if (worldCB.vertexCount == 0) return;
    rhi::RenderBuffer* const outputs[] = {outputBuffers[RSPOutputWorldPositions].buffer.get(),
                                          outputBuffers[RSPOutputWorldNormals].buffer.get(),
                                          outputBuffers[RSPOutputWorldVelocities].buffer.get()};
    dispatchRSPPass(commandList, shaderLibrary->rspWorld, &worldCB, worldSet.get(), worldCB.vertexCount, outputs, 3);
}

}  // namespace Kiln
