#include "renderer/gpu/framebuffer_object_cache.h"

#include <xxhash.h>

#include "renderer/rhi/render_device.h"

namespace Kiln {

uint64_t FramebufferObjectDescription::hash() const { return XXH3_64bits(this, sizeof(FramebufferObjectDescription)); }

FramebufferObject* FramebufferObjectCache::get(const FramebufferObjectDescription& description,
                                               RenderTarget* colorTarget, RenderTarget* depthTarget) {
    FramebufferObject& entry = entries[description.hash()];
    if (entry.colorTarget == nullptr && entry.depthTarget == nullptr) {
        entry.description = description;
        entry.colorTarget = colorTarget;
        entry.depthTarget = depthTarget;
        entry.colorTargetRevision = colorTarget != nullptr ? colorTarget->textureRevision : 0;
        entry.depthTargetRevision = depthTarget != nullptr ? depthTarget->textureRevision : 0;
        rhi::RenderFramebufferDesc desc;
        if (colorTarget != nullptr) desc.colorAttachments.push_back(colorTarget->texture.get());
        if (depthTarget != nullptr) desc.depthAttachment = depthTarget->texture.get();
        entry.framebuffer = device->createFramebuffer(desc);
        // A framebuffer object takes its attachments' layouts when it is set,
        // so the read-only variant is the same attachments, used while the
        // depth texture is in its depth-read layout.
        if (depthTarget != nullptr) entry.framebufferReadOnlyDepth = device->createFramebuffer(desc);
    }
    return &entry;
}

void FramebufferObjectCache::removeTarget(const RenderTarget* target) {
    std::erase_if(entries, [target](const auto& item) {
        return item.second.colorTarget == target || item.second.depthTarget == target;
    });
}

}  // namespace Kiln
