// Frame interpolation: the camera estimates the geometry processor keeps for
// every view-projection transform, the upload sets of the interpolation
// passes, and what those passes (FrameInterpolator, frame_matching.h) read
// for one display frame between two game frames.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "renderer/base/matrix4.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/frame_matching.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

struct Workload;

// Splits a loaded projection matrix whose w is fractional (a view folded into
// a perspective) into an estimated view and projection; identity and m when
// the split gives a NaN.
void estimateViewAndProjection(const Matrix4& m, Matrix4& view, Matrix4& projection);
// What the debugger reads of a projection estimate, each with its floor.
float estimateNearPlane(const Matrix4& projection);
float estimateFarPlane(const Matrix4& projection);
float estimateFieldOfView(const Matrix4& projection);

// One interpolation pass's own uploader and its request list, refilled by
// every upload.
struct UploadSet {
    UploadSet();
    ~UploadSet();
    UploadSet(const UploadSet&) = delete;
    UploadSet& operator=(const UploadSet&) = delete;

    void setup(rhi::RenderDevice* device);

    std::unique_ptr<BufferUploader> uploader;
    std::vector<BufferUploadRequest> requests;
};

struct InterpolationContext {
    rhi::RenderDevice* device = nullptr;
    std::array<Workload, 4>* workloads = nullptr;
    const GameFrame* currentFrame = nullptr;
    const GameFrame* previousFrame = nullptr;
    float currentWeight = 1.0f;
    float previousWeight = 1.0f;
    float aspectScale = 1.0f;  // 1 when the output aspect is the game's
};

}  // namespace Kiln
