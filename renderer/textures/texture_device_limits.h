// What the device allows a texture of the cache: the largest 2-D size and
// whether a format can be sampled.
#pragma once

#include <cstdint>

#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

uint32_t maxTextureDimension(const rhi::RenderDevice* device);
bool canSampleFormat(const rhi::RenderDevice* device, rhi::RenderFormat format);

}  // namespace Kiln
