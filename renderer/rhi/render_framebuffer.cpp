#include "renderer/rhi/render_framebuffer.h"

#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_texture.h"

namespace rhi {

RenderFramebuffer::RenderFramebuffer(RenderDevice*, const RenderFramebufferDesc& desc) : desc_(desc) {
    bool first = true;
    auto takeSize = [&](RenderTexture* texture) {
        const uint32_t w = texture->desc().width;
        const uint32_t h = texture->desc().height;
        if (first) {
            width_ = w;
            height_ = h;
            first = false;
            return true;
        }
        return w == width_ && h == height_;
    };
    for (RenderTexture* texture : desc.colorAttachments) {
        if (texture == nullptr || !takeSize(texture)) {
            Kiln::logMessage("Framebuffer attachments must exist and share one size.\n");
            return;
        }
        colorViews_.push_back(texture->createTextureView({}));
        if (colorViews_.back() == nullptr) {
            return;
        }
    }
    if (desc.depthAttachment != nullptr) {
        if (!takeSize(desc.depthAttachment)) {
            Kiln::logMessage("Framebuffer attachments must exist and share one size.\n");
            return;
        }
        depthView_ = desc.depthAttachment->createTextureView({});
        if (depthView_ == nullptr) {
            return;
        }
    }
    valid_ = !first;
}

RenderFramebuffer::~RenderFramebuffer() = default;

}  // namespace rhi
