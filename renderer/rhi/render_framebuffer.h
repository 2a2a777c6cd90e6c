#pragma once

// The colour and depth attachments a command list renders into. Rendering
// uses dynamic rendering, so no render-pass objects exist.

#include <cstdint>
#include <memory>
#include <vector>

namespace rhi {

class RenderTexture;

struct RenderFramebufferDesc {
    std::vector<RenderTexture*> colorAttachments;
    RenderTexture* depthAttachment = nullptr;
};

class RenderDevice;
class RenderTextureView;

class RenderFramebuffer {
public:
    RenderFramebuffer(RenderDevice* device, const RenderFramebufferDesc& desc);
    ~RenderFramebuffer();
    RenderFramebuffer(const RenderFramebuffer&) = delete;
    RenderFramebuffer& operator=(const RenderFramebuffer&) = delete;

    bool valid() const { return valid_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    const RenderFramebufferDesc& desc() const { return desc_; }
    size_t colorCount() const { return colorViews_.size(); }
    RenderTextureView* colorView(size_t index) const { return colorViews_[index].get(); }
    RenderTextureView* depthView() const { return depthView_.get(); }

private:
    RenderFramebufferDesc desc_;
    std::vector<std::unique_ptr<RenderTextureView>> colorViews_;
    std::unique_ptr<RenderTextureView> depthView_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool valid_ = false;
};

}  // namespace rhi
