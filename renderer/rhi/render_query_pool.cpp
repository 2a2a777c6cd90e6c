#include "renderer/rhi/render_query_pool.h"

#include <cmath>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/vulkan_result.h"

namespace rhi {

RenderQueryPool::RenderQueryPool(RenderDevice* device, uint32_t queryCount)
    : device_(device), count_(queryCount), results_(queryCount, 0) {
    VkQueryPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    if (queryCount == 0) {
        return;
    }
    vulkanSucceeded(vkCreateQueryPool(device->vk(), &info, nullptr, &pool_), "vkCreateQueryPool");
    copyBuffer_ = device->createBuffer({uint64_t(queryCount) * sizeof(uint64_t), RenderHeapType::READBACK,
                                        RenderBufferFlag::NONE});
}

RenderQueryPool::~RenderQueryPool() {
    if (pool_ != VK_NULL_HANDLE) {
        vkDestroyQueryPool(device_->vk(), pool_, nullptr);
    }
}

void RenderQueryPool::queryResults() {
    std::vector<uint64_t> ticks(count_, 0);
    const VkResult result =
        vkGetQueryPoolResults(device_->vk(), pool_, 0, count_, ticks.size() * sizeof(uint64_t), ticks.data(),
                              sizeof(uint64_t), VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    if (!vulkanSucceeded(result, "vkGetQueryPoolResults")) {
        return;
    }
    storeTicks(ticks.data());
}

void RenderQueryPool::readCopiedResults() {
    if (copyBuffer_ == nullptr) return;
    const auto* ticks = static_cast<const uint64_t*>(copyBuffer_->map());
    if (ticks == nullptr) return;
    storeTicks(ticks);
    copyBuffer_->unmap();
}

void RenderQueryPool::storeTicks(const uint64_t* ticks) {
    const double period = device_->timestampPeriod();
    for (uint32_t i = 0; i < count_; ++i) {
        results_[i] = static_cast<uint64_t>(std::llround(static_cast<double>(ticks[i]) * period));
    }
}

}  // namespace rhi
