#pragma once

#include <volk.h>

#include "renderer/rhi/render_types.h"

namespace rhi {

class RenderDevice;

class RenderSampler {
public:
    RenderSampler(RenderDevice* device, const RenderSamplerDesc& desc);
    ~RenderSampler();
    RenderSampler(const RenderSampler&) = delete;
    RenderSampler& operator=(const RenderSampler&) = delete;

    bool valid() const { return sampler_ != VK_NULL_HANDLE; }
    VkSampler vk() const { return sampler_; }

private:
    RenderDevice* device_;
    VkSampler sampler_ = VK_NULL_HANDLE;
};

}  // namespace rhi
