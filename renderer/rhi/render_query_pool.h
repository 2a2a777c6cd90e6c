#pragma once

// A pool of GPU timestamp queries whose results are read in nanoseconds.

#include <volk.h>

#include <cstdint>
#include <vector>

namespace rhi {

class RenderDevice;

class RenderQueryPool {
public:
    RenderQueryPool(RenderDevice* device, uint32_t queryCount);
    ~RenderQueryPool();
    RenderQueryPool(const RenderQueryPool&) = delete;
    RenderQueryPool& operator=(const RenderQueryPool&) = delete;

    bool valid() const { return pool_ != VK_NULL_HANDLE; }
    uint32_t count() const { return count_; }

    // Reads every query of the pool (waiting until the GPU has written them)
    // and converts the ticks to nanoseconds; the results stay in the pool.
    void queryResults();
    const uint64_t* getResults() const { return results_.data(); }

    VkQueryPool vk() const { return pool_; }

private:
    RenderDevice* device_;
    uint32_t count_;
    VkQueryPool pool_ = VK_NULL_HANDLE;
    std::vector<uint64_t> results_;
};

}  // namespace rhi
