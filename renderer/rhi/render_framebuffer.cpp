#include "renderer/rhi/render_framebuffer.h"

#include <algorithm>
#include <cstdio>

#include "renderer/base/log.h"
#include "renderer/rhi/render_texture.h"

namespace rhi {

RenderFramebuffer::RenderFramebuffer(RenderDevice*, const RenderFramebufferDesc& desc) : desc_(desc) {
    // Attachments may differ in size (a small colour target over a shared,
    // larger depth target): rendering covers the area they all have.
    bool first = true;
    auto takeSize = [&](RenderTexture* texture) {
        const uint32_t w = texture->desc().width;
        const uint32_t h = texture->desc().height;
        width_ = first ? w : std::min(width_, w);
        height_ = first ? h : std::min(height_, h);
        first = false;
    };
    for (RenderTexture* texture : desc.colorAttachments) {
        if (texture == nullptr) {
            Kiln::logMessage("Framebuffer colour attachments must exist.\n");
            return;
        }
        takeSize(texture);
        colorViews_.push_back(texture->createTextureView({}));
        if (colorViews_.back() == nullptr) {
            return;
        }
    }
    if (desc.depthAttachment != nullptr) {
        takeSize(desc.depthAttachment);
        depthView_ = desc.depthAttachment->createTextureView({});
        if (depthView_ == nullptr) {
            return;
        }
    }
    valid_ = !first;
}

RenderFramebuffer::~RenderFramebuffer() = default;

}  // namespace rhi
