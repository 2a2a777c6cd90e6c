#pragma once

// Reporting of failed Vulkan calls: the renderer prints one plain line on
// standard error and the caller carries on with a null object.

#include <volk.h>

namespace rhi {

// Prints "<call> failed with error code 0x<result>." and returns false when
// the result is an error; returns true otherwise.
bool vulkanSucceeded(VkResult result, const char *call);

}  // namespace rhi
