#include "renderer/rhi/vulkan_result.h"

#include <cstdio>

namespace rhi {

bool vulkanSucceeded(VkResult result, const char *call) {
    if (result >= VK_SUCCESS) {
        return true;
    }
    std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<unsigned>(result));
    return false;
}

}  // namespace rhi
