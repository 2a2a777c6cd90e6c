// Frame interpolation: the camera estimates the geometry processor keeps for
// every view-projection transform, and the passes that turn one game frame's
// transforms into those of an instant between two game frames.
#pragma once

#include "renderer/hle/matrix4.h"

namespace Kiln {

// Splits a loaded projection matrix whose w is fractional (a view folded into
// a perspective) into an estimated view and projection.
void estimateViewAndProjection(const Matrix4& m, Matrix4& view, Matrix4& projection);

}  // namespace Kiln
