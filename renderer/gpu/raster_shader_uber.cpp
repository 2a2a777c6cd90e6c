#include "renderer/gpu/raster_shader_uber.h"

#include "core/events/fatal_event.h"

namespace Kiln {

void RasterShaderUber::waitForPipelines() { qv::not_built("Kiln::RasterShaderUber::waitForPipelines"); }

}  // namespace Kiln
