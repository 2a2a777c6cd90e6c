#pragma once

// A pool of GPU timestamp queries whose results are read in nanoseconds.

#include <volk.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rhi {

class RenderBuffer;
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
    // The same from the copy a command list made of every query
    // (RenderCommandList::copyQueryResults), once that list has finished: no
    // call into the driver, which may wait for the whole device on a query read.
    void readCopiedResults();
    const uint64_t* getResults() const { return results_.data(); }

    VkQueryPool vk() const { return pool_; }
    // The host-readable buffer the queries are copied into, 8 bytes each.
    RenderBuffer* copyBuffer() const { return copyBuffer_.get(); }

private:
    RenderDevice* device_;
    uint32_t count_;
    VkQueryPool pool_ = VK_NULL_HANDLE;
    std::unique_ptr<RenderBuffer> copyBuffer_;
    std::vector<uint64_t> results_;

    void storeTicks(const uint64_t* ticks);
};

}  // namespace rhi
