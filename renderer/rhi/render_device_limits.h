#pragma once

// What a device allows a sampled texture: the largest 2-D size and whether a
// format can be copied into and sampled.

#include <cstdint>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;

uint32_t maxTextureDimension(const RenderDevice* device);
bool canSampleFormat(const RenderDevice* device, RenderFormat format);

}  // namespace rhi
