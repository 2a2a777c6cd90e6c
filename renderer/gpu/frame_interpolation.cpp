#include "renderer/gpu/frame_interpolation.h"

#include "core/events/fatal_event.h"

namespace Kiln {

void estimateViewAndProjection(const Matrix4&, Matrix4&, Matrix4&) { qv::not_built("Kiln::estimateViewAndProjection"); }

}  // namespace Kiln
