#pragma once

// Draws one raster draw call on the software device: the raster sets with
// their buffers, a texture, TMEM and the background depth, a 16x16 (or
// larger) RGBA8 target with a depth target, and a screen-covering quad whose
// texture coordinates run one texel a pixel.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/raster_shader.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/gpu_layouts.h"
#include "renderer/shaders/shader_layouts.h"
#include "tests/renderer/gpu/golden_image.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

// What one draw reads.
struct RasterDrawInput {
    Kiln::ShaderDescription description;
    Kiln::RDPParams rdp;
    std::vector<Kiln::RDPTile> tiles;
    std::vector<Kiln::GPUTile> gpuTiles;
    // Per corner of the quad: top left, top right, bottom left, bottom right.
    std::array<std::array<float, 4>, 4> colors{};
    std::array<float, 2> uvOrigin{0.0f, 0.0f};
    std::array<float, 2> uvPerPixel{1.0f, 1.0f};
    // Where the quad goes, in pixels of the target.
    uint32_t x = 0, y = 0, width = 0, height = 0;  // 0 width: the whole target
    float z = 0.5f;
    uint32_t highlightColor = 0;  // the debugger's, 0xRRGGBBAA
};

class RasterDrawTest : public VulkanDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets up the sets, the target (width x height) and the resources; the
    // texture is the pattern given (textureSize x textureSize RGBA8), TMEM the bytes given.
    void prepare(uint32_t width, uint32_t height, const std::vector<uint8_t>& texture, uint32_t textureSize,
                 const std::vector<uint8_t>& tmem);
    // The raster pipeline layout of the device's texture array size.
    const rhi::RenderPipelineLayout* layout() const { return layout_.get(); }
    // Clears the target to `background` (depth 1) when asked, draws the inputs
    // in order with the pipeline of each, and reads the target back.
    qv::test::RgbaImage draw(const std::vector<RasterDrawInput>& inputs,
                             const std::vector<const rhi::RenderPipeline*>& pipelines, bool clear = true);

    Kiln::ShaderLibrary library{false, false};
    uint32_t textureArraySize = 1;
    std::array<float, 4> background{0.25f, 0.5f, 0.75f, 0.5f};
    uint32_t frameCount = 7;

private:
    std::unique_ptr<rhi::RenderBuffer> upload(const void* data, size_t size, uint32_t flags);

    std::unique_ptr<rhi::RenderPipelineLayout> layout_;
    std::unique_ptr<Kiln::RasterGlobalDescriptorSet> globalSet_;
    std::unique_ptr<Kiln::TextureArrayDescriptorSet> textureSet_;
    std::unique_ptr<Kiln::TextureArrayDescriptorSet> tmemSet_;
    std::unique_ptr<Kiln::FramebufferDescriptorSet> framebufferSet_;
    std::unique_ptr<rhi::RenderTexture> texture_, tmem_, backgroundDepth_, target_, depth_;
    std::unique_ptr<rhi::RenderTextureView> tmemView_;  // 1-D, as the raster shaders read TMEM
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer_;
    std::unique_ptr<rhi::RenderBuffer> frameParams_, framebufferParams_;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> drawBuffers_;
    uint32_t width_ = 0, height_ = 0;
};

// Tiles of a size x size RGBA8 texture at index 0, sampled one texel a unit.
Kiln::RDPTile rasterTestTile(uint32_t size, uint32_t cms = 0, uint32_t cmt = 0, uint32_t mask = 0);
Kiln::GPUTile rasterTestGPUTile(uint32_t size);
