// The fourteen video-interface registers as the renderer keeps them, in
// hardware order, what they say about the picture on the screen (which
// framebuffer, its pixel size and dimensions, the gamma), the history of the
// last three VI states, and the VI pass that scales the chosen render target
// onto a swap-chain image with the picture's aspect kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderCommandList;
class RenderDevice;
class RenderSampler;
class RenderTexture;
}  // namespace rhi

namespace Kiln {

class ShaderLibrary;
struct VideoInterfaceDescriptorSet;

struct VI {
    enum Register : uint32_t {
        Status,
        Origin,
        Width,
        Intr,
        VCurrentLine,
        Timing,
        VSync,
        HSync,
        Leap,
        HStart,
        VStart,
        VBurst,
        XScale,
        YScale,
        RegisterCount,
    };

    std::array<uint32_t, RegisterCount> registers{};

    bool operator==(const VI&) const = default;
    bool differsFrom(const VI& other) const { return registers != other.registers; }
    // Width, both halves of the horizontal and vertical start and both
    // halves of the two scales are equal.
    bool sameGeometry(const VI& other) const;
    // A picture type is set and the horizontal start field is not 0.
    bool visible() const { return (registers[Status] & 3) != 0 && ((registers[HStart] >> 16) & 0x3FF) != 0; }
    uint32_t type() const { return registers[Status] & 3; }
    bool serrate() const { return (registers[Status] & (1u << 6)) != 0; }
    // The pixel-size code: 2 for 16-bit pixels, 3 for 32-bit, 0 otherwise.
    uint32_t framebufferSiz() const;
    // Where the shown framebuffer starts: the origin less the lines the VI
    // skips (two in the second field of an interlaced picture).
    uint32_t framebufferAddress() const;
    // The displayed framebuffer's width and height; (0, 0) when either is 0,
    // also for a zero width register or scale field.
    std::array<uint32_t, 2> framebufferSize() const;
    // 1 / 2.2 with gamma enabled, else 1.
    float gamma() const;
};

// The last three VI states and for how many screen updates each lasted.
class VIHistory {
public:
    struct Entry {
        VI vi;
        uint32_t framebufferWidth = 0;
    };

    void push(const VI& vi, uint32_t framebufferWidth);
    const Entry& current() const { return entries[entryIndex]; }
    void pushFrameDuration(uint32_t count);
    // 60 / d when the three durations all equal d > 0, else 0.
    uint32_t estimatedGameRate() const;

    std::array<Entry, 3> entries{};
    std::array<uint32_t, 3> durations{};
    uint32_t entryIndex = 0;
    uint32_t durationIndex = 0;
};

// What one VI pass draws and where.
struct VIPassParams {
    rhi::RenderDevice* device = nullptr;
    rhi::RenderCommandList* commandList = nullptr;
    rhi::RenderTexture* texture = nullptr;  // the source colour texture
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    const ShaderLibrary* shaderLibrary = nullptr;
    rhi::RenderFormat textureFormat = rhi::RenderFormat::UNKNOWN;
    std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};  // the source target's; x and y matter
    uint32_t downsampleMultiplier = 1;
    uint32_t textureWidth = 0;  // already divided by the downsample multiplier
    uint32_t textureHeight = 0;
    int32_t filtering = 1;  // 0 nearest, 1 linear, 2 anti-aliased pixel scaling
    VI vi;
    bool removeBlackBorders = false;
};

struct VIViewportAndScissor {
    rhi::RenderViewport viewport;
    rhi::RenderRect scissor;
};

class VIRenderer {
public:
    VIRenderer();
    ~VIRenderer();
    VIRenderer(const VIRenderer&) = delete;
    VIRenderer& operator=(const VIRenderer&) = delete;

    // The debugger's read-outs of the two scale registers.
    static float getScaleX(const VI& vi);
    static float getOffsetX(const VI& vi);
    static float getScaleY(const VI& vi);
    static float getOffsetY(const VI& vi);
    // The picture centred on a swap chain of width x height at the largest
    // size that keeps its aspect; the rest stays black.
    static VIViewportAndScissor getViewportAndScissor(uint32_t width, uint32_t height, const VI& vi,
                                                      std::array<float, 2> scale, uint32_t downsampleMultiplier,
                                                      bool removeBlackBorders);
    // Records the pass into the params' command list (the swap-chain image's
    // framebuffer set). Draws nothing for a picture of zero or non-finite size.
    void render(const VIPassParams& params);

    std::unique_ptr<VideoInterfaceDescriptorSet> descriptorSet;
    const rhi::RenderSampler* descriptorSetSampler = nullptr;
};

}  // namespace Kiln
