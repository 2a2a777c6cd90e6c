#include "renderer/rhi/vulkan_result.h"

#include <cstdio>
#include "renderer/base/log.h"

namespace rhi {

bool vulkanSucceeded(VkResult result, const char* call) {
    if (result >= VK_SUCCESS) {
        return true;
    }
    Kiln::logMessage("%s failed with error code 0x%X.\n", call, static_cast<unsigned>(result));
    return false;
}

}  // namespace rhi
