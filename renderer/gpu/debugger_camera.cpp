#include "renderer/gpu/debugger_camera.h"

#include "renderer/base/matrix4.h"
#include "renderer/gpu/frame_interpolation.h"

namespace Kiln {

void DebuggerCamera::lookThrough(const std::array<float, 16>& estimatedView,
                                 const std::array<float, 16>& estimatedProjection) {
    enabled = true;
    projectionIndex = 0;
    view = estimatedView;
    inverseView = invertMatrix(view);
    projection = estimatedProjection;
    nearPlane = estimateNearPlane(projection);
    farPlane = estimateFarPlane(projection);
    fieldOfView = estimateFieldOfView(projection);
}

}  // namespace Kiln
