// The framebuffer objects that bind a colour target and a depth target
// together for the framebuffer renderer, cached by the pair's description.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "renderer/gpu/render_target.h"
#include "renderer/rhi/render_framebuffer.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

// Hashed as its 40 raw bytes.
struct FramebufferObjectDescription {
    RenderTargetKey colorKey;
    RenderTargetKey depthKey;
    uint32_t id = 0;  // chosen by the caller
    uint32_t padding = 0;

    uint64_t hash() const;
};
static_assert(sizeof(FramebufferObjectDescription) == 40);

struct FramebufferObject {
    FramebufferObjectDescription description;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    // The same attachments, for drawing with the depth target in its
    // read-only layout; made only with a depth target.
    std::unique_ptr<rhi::RenderFramebuffer> framebufferReadOnlyDepth;
    uint64_t colorTargetRevision = 0;
    uint64_t depthTargetRevision = 0;
};

class FramebufferObjectCache {
public:
    explicit FramebufferObjectCache(rhi::RenderDevice* device) : device(device) {}
    FramebufferObjectCache(const FramebufferObjectCache&) = delete;
    FramebufferObjectCache& operator=(const FramebufferObjectCache&) = delete;

    // The entry of the description, its framebuffer objects created on the
    // first request.
    FramebufferObject* get(const FramebufferObjectDescription& description, RenderTarget* colorTarget,
                           RenderTarget* depthTarget);
    // Forgets every entry that uses the target as colour or depth target.
    void removeTarget(const RenderTarget* target);

    rhi::RenderDevice* device;
    std::unordered_map<uint64_t, FramebufferObject> entries;
};

}  // namespace Kiln
