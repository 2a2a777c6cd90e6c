#pragma once

// Numbers for the device's objects (buffers, textures and their views): no
// two objects of the process get the same one, even when the second takes
// the first one's address or Vulkan handle after it is destroyed. A
// descriptor set keeps the numbers of what it holds, so that writing the
// same object again can be skipped and a new object never is.

#include <cstdint>

namespace rhi {

// A number not handed out before; never 0.
uint64_t nextRenderObjectSerial();

}  // namespace rhi
