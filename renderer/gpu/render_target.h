// A render target: the GPU texture a framebuffer of guest RAM is drawn into,
// at the chosen resolution scale and sample count, with its companions (a
// single-sample resolved copy, a downsampled copy for presentation, a dummy
// colour texture for depth-only drawing, framebuffer objects and the
// descriptor sets of the passes that read it), and the passes that write into
// it outside the game's own draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "renderer/base/fixed_rect.h"
#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/rhi/render_types.h"

namespace Kiln {

class CommandWorker;
class ShaderLibrary;
struct PooledTexture;

inline constexpr uint32_t kRenderTargetUsageColor = 1;
inline constexpr uint32_t kRenderTargetUsageDepth = 2;
inline constexpr uint32_t kMaxScaledSize = 16384;

// R16G16B16A16_UNORM with HDR, R8G8B8A8_UNORM without.
rhi::RenderFormat colorBufferFormat(bool usesHDR);
// D32_FLOAT.
rhi::RenderFormat depthBufferFormat();

// Identifies a target: the framebuffer's address, width in native pixels,
// pixel size and kind (1 colour, 2 depth); hashed as its 16 raw bytes.
struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t kind = 0;

    bool isEmpty() const { return width == 0 || kind == 0; }
    // XXH3-64 of the 16 bytes.
    uint64_t hash() const;
};
static_assert(sizeof(RenderTargetKey) == 16);

// A target's size for a native size and resolution scale; misalignX is the
// horizontal shift in target pixels between the scaled width and the width
// the vertical scale would give.
struct ScaledSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t misalignX = 0;
};
using ResolutionScale = std::array<float, 2>;  // x, y
ScaledSize computeScaledSize(uint32_t nativeWidth, uint32_t nativeHeight, ResolutionScale resolutionScale);
// The scale with its x changed so that the scaled width is even.
ResolutionScale evenScaledWidth(uint32_t nativeWidth, ResolutionScale resolutionScale);

class RenderTarget {
public:
    RenderTarget(uint32_t addressForName, uint32_t usage, const rhi::RenderMultisampling& multisampling, bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void setupColor(CommandWorker* worker, uint32_t width, uint32_t height);
    void setupDepth(CommandWorker* worker, uint32_t width, uint32_t height);
    // Grows the target to at least the size (old contents are lost); true when
    // it was created or grown.
    bool resize(CommandWorker* worker, uint32_t width, uint32_t height);
    bool isEmpty() const { return texture == nullptr; }

    void clearColorTarget(CommandWorker* worker);
    void clearDepthTarget(CommandWorker* worker);
    // Draws the marked pixels of a pooled RAM image of width x rows, placed at
    // firstRow with the target's scale and the image's aspect kept.
    void drawRAMChanges(CommandWorker* worker, PooledTexture* ramTexture, uint32_t width, uint32_t rows,
                        uint32_t firstRow, const ShaderLibrary* library);
    // Converts a depth source into this colour target, or a colour source into
    // this depth target, over a rectangle of target pixels; the part outside
    // this target is left out, and an empty rectangle records nothing.
    void copyFromTarget(CommandWorker* worker, RenderTarget* source, uint32_t left, uint32_t top, uint32_t width,
                        uint32_t height, const ShaderLibrary* library);
    // The same over a fixed-point rectangle (a framebuffer's last-write area),
    // widened to whole pixels and kept inside the target's origin.
    void copyFromTargetOverRect(CommandWorker* worker, RenderTarget* source, const FixedRect& rect,
                                const ShaderLibrary* library);
    void resolveTarget(CommandWorker* worker, const ShaderLibrary* library);
    void resolveFromTarget(CommandWorker* worker, RenderTarget* source, const ShaderLibrary* library);
    void downsampleTarget(CommandWorker* worker, const ShaderLibrary* library);
    // The shader resolve of a multisampled source (bound at binding 1 of
    // `sourceSet`) over a rectangle; records no barrier of its own.
    void drawResolveCopy(CommandWorker* worker, rhi::RenderDescriptorSet* sourceSet, uint32_t left, uint32_t top,
                         uint32_t width, uint32_t height, const ShaderLibrary* library);
    void markDirty() { dirty = true; }

    rhi::RenderTexture* getReadableTexture() const;
    rhi::RenderTextureView* getReadableTextureView() const;
    // The framebuffer object of the target's own texture (created on first need).
    rhi::RenderFramebuffer* getFramebuffer(CommandWorker* worker);
    // The set of the GPU-to-RAM conversion: the readable texture at binding 0.
    rhi::RenderDescriptorSet* getRamReadSet(CommandWorker* worker);
    // The set of tile copies: the readable texture at binding 1.
    rhi::RenderDescriptorSet* getTileCopySourceSet(CommandWorker* worker);
    void releaseTextures();

    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> resolvedTexture;
    std::unique_ptr<rhi::RenderTextureView> textureView;
    std::unique_ptr<rhi::RenderTextureView> resolvedTextureView;
    std::unique_ptr<rhi::RenderTexture> downsampledTexture;
    uint32_t downsampledMultiplier = 0;
    std::unique_ptr<rhi::RenderTexture> dummyTexture;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderFramebuffer> resolvedFramebuffer;
    rhi::RenderMultisampling multisampling;
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    std::unique_ptr<RenderTargetSourceDescriptorSet> copySourceSet;
    std::unique_ptr<RenderTargetSourceDescriptorSet> tileCopySourceSet;
    std::unique_ptr<RenderTargetSourceDescriptorSet> resolveSourceSet;
    std::unique_ptr<RenderTargetDownsampleDescriptorSet> downsampleSet;
    std::unique_ptr<FbWriteInputDescriptorSet> ramReadSet;
    uint32_t addressForName;
    uint32_t width = 0;  // texture size in pixels, 0 until set up
    uint32_t height = 0;
    uint64_t textureRevision = 0;
    uint32_t usage;
    ResolutionScale resolutionScale{1.0f, 1.0f};
    uint32_t downsampleMultiplier = 1;
    uint32_t misalignX = 0;
    uint32_t invMisalignX = 0;
    bool dirty = false;
    bool usesHDR;

private:
    void createDummyTexture(rhi::RenderDevice* device);
    RenderTargetSourceDescriptorSet* sourceSet(std::unique_ptr<RenderTargetSourceDescriptorSet>& set,
                                               rhi::RenderDevice* device, rhi::RenderTexture* bound,
                                               rhi::RenderTextureView* view);
};

}  // namespace Kiln
