#include "renderer/gpu/vi.h"

#include <cmath>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/shaders/shader_layouts.h"

namespace Kiln {

namespace {

// The border sampler of a family: the one the library's VI pipelines were
// built with.
constexpr uint32_t kVISamplerIndex = kSamplerFamilySize - 1;

uint32_t viField10(uint32_t value, uint32_t shift) { return (value >> shift) & 0x3FF; }
uint32_t viField12(uint32_t value, uint32_t shift) { return (value >> shift) & 0xFFF; }

}  // namespace

bool VI::sameGeometry(const VI& other) const {
    const auto& a = registers;
    const auto& b = other.registers;
    return a[Width] == b[Width] && viField10(a[HStart], 0) == viField10(b[HStart], 0) &&
           viField10(a[HStart], 16) == viField10(b[HStart], 16) && viField10(a[VStart], 0) == viField10(b[VStart], 0) &&
           viField10(a[VStart], 16) == viField10(b[VStart], 16) && viField12(a[XScale], 0) == viField12(b[XScale], 0) &&
           viField12(a[XScale], 16) == viField12(b[XScale], 16) && viField12(a[YScale], 0) == viField12(b[YScale], 0) &&
           viField12(a[YScale], 16) == viField12(b[YScale], 16);
}

uint32_t VI::framebufferSiz() const {
    const uint32_t t = type();
    return t == 2 || t == 3 ? t : 0;
}

uint32_t VI::framebufferAddress() const {
    const uint32_t origin = registers[Origin];
    const uint32_t t = type();
    if (t != 2 && t != 3) return origin;
    const uint32_t bytesPerPixel = t == 2 ? 2 : 4;
    const uint32_t lines = serrate() && (registers[VCurrentLine] & 1) != 0 ? 2 : 1;
    const uint32_t skipped = lines * registers[Width] * bytesPerPixel;
    return origin < skipped ? origin : origin - skipped;
}

std::array<uint32_t, 2> VI::framebufferSize() const {
    const uint32_t widthRegister = registers[Width];
    const uint32_t xScale = viField12(registers[XScale], 0);
    const uint32_t yScale = viField12(registers[YScale], 0);
    // Nothing to divide by: no picture.
    if (widthRegister == 0 || yScale == 0 || (serrate() && xScale == 0)) return {0, 0};
    uint32_t w = widthRegister;
    if (serrate()) {
        const float hSpan = static_cast<float>(static_cast<int32_t>(viField10(registers[HStart], 0)) -
                                               static_cast<int32_t>(viField10(registers[HStart], 16)));
        const float xStep = 1024.0f / static_cast<float>(xScale);
        if (static_cast<float>(w) / 1.875f > hSpan / xStep) w >>= 1;
    }
    const float vSpan = static_cast<float>(static_cast<int32_t>(viField10(registers[VStart], 0)) -
                                           static_cast<int32_t>(viField10(registers[VStart], 16)));
    const float divisor = (static_cast<float>(w) / static_cast<float>(widthRegister)) *
                          (1024.0f / static_cast<float>(yScale)) * 2.0f;
    const long h = std::lroundf(vSpan / divisor);
    if (w == 0 || h <= 0) return {0, 0};
    const long rounded = std::lroundf((static_cast<float>(h) + 2.0f) * 0.25f) * 4;
    return {w, static_cast<uint32_t>(rounded)};
}

float VI::gamma() const { return (registers[Status] & (1u << 3)) != 0 ? 1.0f / 2.2f : 1.0f; }

void VIHistory::push(const VI& vi, uint32_t framebufferWidth) {
    entryIndex = (entryIndex + 1) % 3;
    entries[entryIndex] = {vi, framebufferWidth};
}

void VIHistory::pushFrameDuration(uint32_t count) {
    durationIndex = (durationIndex + 1) % 3;
    durations[durationIndex] = count;
}

uint32_t VIHistory::estimatedGameRate() const {
    const uint32_t d = durations[0];
    if (d == 0 || durations[1] != d || durations[2] != d) return 0;
    return 60 / d;
}

VIRenderer::VIRenderer() = default;
VIRenderer::~VIRenderer() = default;

float VIRenderer::getScaleX(const VI& vi) { return 1024.0f / static_cast<float>(viField12(vi.registers[VI::XScale], 0)); }
float VIRenderer::getOffsetX(const VI& vi) {
    return static_cast<float>(viField12(vi.registers[VI::XScale], 16)) / 1024.0f;
}
float VIRenderer::getScaleY(const VI& vi) { return 1024.0f / static_cast<float>(viField12(vi.registers[VI::YScale], 0)); }
float VIRenderer::getOffsetY(const VI& vi) {
    return static_cast<float>(viField12(vi.registers[VI::YScale], 16)) / 1024.0f;
}

VIViewportAndScissor VIRenderer::getViewportAndScissor(uint32_t width, uint32_t height, const VI& vi,
                                                       std::array<float, 2> scale, uint32_t downsampleMultiplier,
                                                       bool removeBlackBorders) {
    float sourceWidth = 320.0f;
    float sourceHeight = 240.0f;
    if (removeBlackBorders) {
        const std::array<uint32_t, 2> size = vi.framebufferSize();
        sourceWidth = static_cast<float>(size[0]);
        sourceHeight = static_cast<float>(size[1]);
    }
    const float m = static_cast<float>(downsampleMultiplier == 0 ? 1 : downsampleMultiplier);
    const float pictureWidth = scale[0] * sourceWidth / m;
    const float pictureHeight = scale[1] * sourceHeight / m;
    VIViewportAndScissor result;
    if (!(pictureWidth > 0.0f) || !(pictureHeight > 0.0f) || !std::isfinite(pictureWidth) ||
        !std::isfinite(pictureHeight)) {
        return result;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float k = pictureWidth / pictureHeight < w / h ? h / pictureHeight : w / pictureWidth;
    rhi::RenderViewport& viewport = result.viewport;
    viewport.x = w / 2.0f - k * pictureWidth / 2.0f;
    viewport.y = h / 2.0f - k * pictureHeight / 2.0f;
    viewport.width = k * pictureWidth;
    viewport.height = k * pictureHeight;
    result.scissor = {static_cast<int32_t>(std::lroundf(viewport.x)), static_cast<int32_t>(std::lroundf(viewport.y)),
                      static_cast<int32_t>(std::lroundf(viewport.x + viewport.width)),
                      static_cast<int32_t>(std::lroundf(viewport.y + viewport.height))};
    return result;
}

void VIRenderer::render(const VIPassParams& params) {
    const std::array<uint32_t, 2> size = params.vi.framebufferSize();
    const float m = static_cast<float>(params.downsampleMultiplier == 0 ? 1 : params.downsampleMultiplier);
    VideoInterfaceCB constants;
    constants.videoResolution[0] = static_cast<float>(size[0]) * params.resolutionScale[0] / m;
    constants.videoResolution[1] = static_cast<float>(size[1]) * params.resolutionScale[1] / m;
    constants.textureResolution[0] = static_cast<float>(params.textureWidth);
    constants.textureResolution[1] = static_cast<float>(params.textureHeight);
    constants.gamma = params.vi.gamma();
    const VIViewportAndScissor placement =
        getViewportAndScissor(params.swapChainWidth, params.swapChainHeight, params.vi,
                              {params.resolutionScale[0], params.resolutionScale[1]}, params.downsampleMultiplier,
                              params.removeBlackBorders);
    // A picture without a size leaves the black clear alone.
    if (!(constants.videoResolution[0] > 0.0f) || !(constants.videoResolution[1] > 0.0f) ||
        !std::isfinite(constants.videoResolution[0]) || !std::isfinite(constants.videoResolution[1]) ||
        !(placement.viewport.width > 0.0f)) {
        return;
    }

    const ShaderLibrary& library = *params.shaderLibrary;
    const rhi::RenderSampler* sampler = library.linearSamplers[kVISamplerIndex].get();
    const LibraryPipeline* pipeline = &library.videoInterfaceLinear;
    if (params.filtering == 0) {
        sampler = library.nearestSamplers[kVISamplerIndex].get();
        pipeline = &library.videoInterfaceNearest;
    } else if (params.filtering == 2) {
        pipeline = &library.videoInterfacePixelScaling;
    }
    if (descriptorSet == nullptr || sampler != descriptorSetSampler) {
        auto rebuilt = std::make_unique<VideoInterfaceDescriptorSet>(params.device, sampler);
        descriptorSet = std::move(rebuilt);
        descriptorSetSampler = sampler;
    }
    descriptorSet->get()->setTexture(descriptorSet->gInput, params.texture, rhi::RenderTextureLayout::SHADER_READ);

    rhi::RenderCommandList* list = params.commandList;
    list->setViewports(placement.viewport);
    list->setScissors(placement.scissor);
    list->setPipeline(pipeline->pipeline.get());
    list->setGraphicsPipelineLayout(pipeline->layout.get());
    list->setGraphicsDescriptorSet(descriptorSet->get(), 0);
    list->setGraphicsPushConstants(0, &constants);
    list->setVertexBuffers(0, nullptr, nullptr, 0);
    list->drawInstanced(3, 1, 0, 0);
}

}  // namespace Kiln
