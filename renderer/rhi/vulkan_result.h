#pragma once

// Reporting of failed Vulkan calls: the renderer prints one plain line on
// standard error and the caller carries on with a null object.

#include <volk.h>

#include <memory>
#include <utility>

namespace rhi {

// Prints "<call> failed with error code 0x<result>." and returns false when
// the result is an error; returns true otherwise.
bool vulkanSucceeded(VkResult result, const char* call);

// The object when it could be made, else none: what every factory of the
// interface returns.
template <class T>
std::unique_ptr<T> validOrNull(std::unique_ptr<T> object) {
    return object->valid() ? std::move(object) : nullptr;
}

}  // namespace rhi
