// A render target: the GPU texture a framebuffer of guest RAM is drawn into,
// at the chosen resolution scale and sample count, with its companions.
//
// What is built so far: the record as the constructor leaves it (no GPU
// objects) and the size fields readers report.
#pragma once

#include <cstdint>

#include "renderer/rhi/render_types.h"

namespace Kiln {

inline constexpr uint32_t kRenderTargetUsageColor = 1;
inline constexpr uint32_t kRenderTargetUsageDepth = 2;

// Identifies a target: the framebuffer's address, width in native pixels,
// pixel size and kind (1 colour, 2 depth); hashed as its 16 raw bytes.
struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t kind = 0;

    bool isEmpty() const { return width == 0 || kind == 0; }
};

class RenderTarget {
public:
    RenderTarget(uint32_t addressForName, uint32_t usage, const rhi::RenderMultisampling& multisampling, bool usesHDR);
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    rhi::RenderMultisampling multisampling;
    uint32_t addressForName;
    uint32_t width = 0;  // texture size in pixels, 0 until set up
    uint32_t height = 0;
    uint32_t usage;
    bool usesHDR;
};

}  // namespace Kiln
