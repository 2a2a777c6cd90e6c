// The GPU vertex passes of a workload. The process pass turns every vertex's
// model position, texture coordinate and colour or normal into its
// clip-space position, texture coordinate and shaded colour with the frame's
// (interpolated) matrices, viewports, fog, lights and look-at directions,
// followed by the screen-position modifications; the world pass writes
// world-space positions, normals and velocities. `setup` runs for every
// workload of a display frame and moves the output cursors on; `run` records
// the dispatches when the frame's recording ends.
#pragma once

#include <cstdint>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/shaders/shader_layouts.h"

namespace rhi {
class RenderCommandList;
class RenderDevice;
}  // namespace rhi

namespace Kiln {

class ShaderLibrary;
struct OutputBuffer;
struct Workload;

// What both passes take per workload: its draw data and GPU buffers, the
// frame's output buffers (whose `size` is the byte cursor of each), and the
// two interpolation weights.
struct RSPSetupParams {
    Workload* workload = nullptr;
    OutputBuffer* outputBuffers = nullptr;  // the frame's seven output buffers
    float curFrameWeight = 1.0f;
    float prevFrameWeight = 1.0f;
};

// The number of vertices the workload's draw data holds.
uint32_t workloadVertexCount(const Workload& workload);

class RSPProcessor {
public:
    explicit RSPProcessor(rhi::RenderDevice* device);
    ~RSPProcessor();
    RSPProcessor(const RSPProcessor&) = delete;
    RSPProcessor& operator=(const RSPProcessor&) = delete;

    // Fills the records and binds the sets; advances the three process cursors.
    void setup(const RSPSetupParams& params);
    // Records the process dispatch and then the modify dispatch, each between
    // a barrier that opens its outputs to compute writes and one that hands
    // them to graphics reads; nothing for an empty range.
    void run(rhi::RenderCommandList* commandList, const ShaderLibrary* shaderLibrary, OutputBuffer* outputBuffers);

    RSPProcessCB processCB;
    RSPModifyCB modifyCB;
    RSPProcessDescriptorSet processSet;
    RSPModifyDescriptorSet modifySet;
};

class RSPWorldProcessor {
public:
    explicit RSPWorldProcessor(rhi::RenderDevice* device);
    ~RSPWorldProcessor();
    RSPWorldProcessor(const RSPWorldProcessor&) = delete;
    RSPWorldProcessor& operator=(const RSPWorldProcessor&) = delete;

    // Fills the record and binds the set; advances the three world cursors.
    void setup(const RSPSetupParams& params);
    void run(rhi::RenderCommandList* commandList, const ShaderLibrary* shaderLibrary, OutputBuffer* outputBuffers);

    RSPWorldCB worldCB;
    RSPWorldDescriptorSet worldSet;
};

}  // namespace Kiln
