#include "tests/renderer/gpu/raster_draw_fixture.h"

#include <cstring>

#include "renderer/pipelines/pass_pipeline_layouts.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"

using namespace rhi;

namespace {

std::unique_ptr<RenderTexture> rasterFixtureTexture(RenderDevice* device, RenderTextureDimension dimension,
                                                    uint32_t width, uint32_t height, RenderFormat format,
                                                    uint32_t flags) {
    RenderTextureDesc desc;
    desc.dimension = dimension;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.flags = flags;
    return device->createTexture(desc);
}

}  // namespace

Kiln::RDPTile rasterTestTile(uint32_t size, uint32_t cms, uint32_t cmt, uint32_t mask) {
    Kiln::RDPTile tile;
    tile.fmt = 0;
    tile.siz = 3;
    tile.stride = size * 4;
    tile.masks = mask;
    tile.maskt = mask;
    tile.shifts = 1.0f;
    tile.shiftt = 1.0f;
    tile.lrs = float(size - 1);
    tile.lrt = float(size - 1);
    tile.cms = cms | (mask == 0 ? 2u : 0u);
    tile.cmt = cmt | (mask == 0 ? 2u : 0u);
    return tile;
}

Kiln::GPUTile rasterTestGPUTile(uint32_t size) {
    Kiln::GPUTile tile;
    tile.ulScale[0] = tile.ulScale[1] = 1.0f;
    tile.tcScale[0] = tile.tcScale[1] = 1.0f;
    tile.textureDimensions[0] = float(size);
    tile.textureDimensions[1] = float(size);
    tile.textureDimensions[2] = 1.0f;
    return tile;
}

void RasterDrawTest::SetUp() {
    VulkanDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    const Kiln::SamplerFamilyDescription linear = Kiln::samplerFamilyDescription(RenderFilter::LINEAR, false);
    const Kiln::SamplerFamilyDescription nearest = Kiln::samplerFamilyDescription(RenderFilter::NEAREST, false);
    for (uint32_t i = 0; i < Kiln::kSamplerFamilySize; ++i) {
        library.linearSamplers[i] = device->createSampler(linear[i]);
        library.nearestSamplers[i] = device->createSampler(nearest[i]);
        ASSERT_TRUE(library.linearSamplers[i] && library.nearestSamplers[i]);
    }
    textureArraySize = Kiln::rasterTextureArraySize(device.get());
    const std::array<const RenderSampler*, 20> samplers = library.samplerLibrarySamplers();
    const Kiln::PassPipelineLayoutDescription description =
        Kiln::describePassPipelineLayout(Kiln::PassPipelineLayout::Raster, samplers, false, textureArraySize);
    layout_ = device->createPipelineLayout(description.desc());
    ASSERT_NE(layout_, nullptr);
}

void RasterDrawTest::TearDown() {
    drawBuffers_.clear();
    framebuffer_.reset();
    globalSet_.reset();
    textureSet_.reset();
    tmemSet_.reset();
    framebufferSet_.reset();
    texture_.reset();
    tmemView_.reset();
    tmem_.reset();
    backgroundDepth_.reset();
    target_.reset();
    depth_.reset();
    frameParams_.reset();
    framebufferParams_.reset();
    layout_.reset();
    for (auto& sampler : library.linearSamplers) sampler.reset();
    for (auto& sampler : library.nearestSamplers) sampler.reset();
    VulkanDeviceTest::TearDown();
}

std::unique_ptr<RenderBuffer> RasterDrawTest::upload(const void* data, size_t size, uint32_t flags) {
    auto buffer = device->createBuffer({std::max<size_t>(size, 16), RenderHeapType::UPLOAD, flags});
    if (buffer == nullptr) return nullptr;
    void* mapped = buffer->map();
    std::memset(mapped, 0, std::max<size_t>(size, 16));
    std::memcpy(mapped, data, size);
    buffer->unmap();
    return buffer;
}

void RasterDrawTest::prepare(uint32_t width, uint32_t height, const std::vector<uint8_t>& texture,
                             uint32_t textureSize, const std::vector<uint8_t>& tmem) {
    width_ = width;
    height_ = height;
    const std::array<const RenderSampler*, 20> samplers = library.samplerLibrarySamplers();
    globalSet_ = std::make_unique<Kiln::RasterGlobalDescriptorSet>(device.get(), samplers, false);
    textureSet_ = std::make_unique<Kiln::TextureArrayDescriptorSet>(device.get(), textureArraySize, textureArraySize);
    tmemSet_ = std::make_unique<Kiln::TextureArrayDescriptorSet>(device.get(), 1, 1);
    framebufferSet_ = std::make_unique<Kiln::FramebufferDescriptorSet>(device.get());
    ASSERT_TRUE(globalSet_->get() && textureSet_->get() && tmemSet_->get() && framebufferSet_->get());

    texture_ = rasterFixtureTexture(device.get(), RenderTextureDimension::TEXTURE_2D, textureSize, textureSize,
                                    RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    tmem_ = rasterFixtureTexture(device.get(), RenderTextureDimension::TEXTURE_1D, 4096, 1, RenderFormat::R8_UINT,
                                 RenderTextureFlag::NONE);
    backgroundDepth_ = rasterFixtureTexture(device.get(), RenderTextureDimension::TEXTURE_2D, width, height,
                                            RenderFormat::R32_FLOAT, RenderTextureFlag::NONE);
    target_ = rasterFixtureTexture(device.get(), RenderTextureDimension::TEXTURE_2D, width, height,
                                   RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    depth_ = rasterFixtureTexture(device.get(), RenderTextureDimension::TEXTURE_2D, width, height,
                                  RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    ASSERT_TRUE(texture_ && tmem_ && backgroundDepth_ && target_ && depth_);
    tmemView_ = tmem_->createTextureView({RenderFormat::UNKNOWN, RenderTextureViewDimension::TEXTURE_1D});
    ASSERT_NE(tmemView_, nullptr);
    framebuffer_ = device->createFramebuffer({{target_.get()}, depth_.get()});
    ASSERT_NE(framebuffer_, nullptr);

    ASSERT_EQ(texture.size(), size_t(textureSize) * textureSize * 4);
    std::vector<uint8_t> tmemBytes = tmem;
    tmemBytes.resize(4096, 0);
    const std::vector<float> depthValues(size_t(width) * height, 0.5f);
    auto textureUpload = upload(texture.data(), texture.size(), RenderBufferFlag::NONE);
    auto tmemUpload = upload(tmemBytes.data(), tmemBytes.size(), RenderBufferFlag::NONE);
    auto depthUpload = upload(depthValues.data(), depthValues.size() * sizeof(float), RenderBufferFlag::NONE);
    ASSERT_TRUE(textureUpload && tmemUpload && depthUpload);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        const RenderTextureBarrier toCopy[] = {{texture_.get(), RenderTextureLayout::COPY_DEST},
                                               {tmem_.get(), RenderTextureLayout::COPY_DEST},
                                               {backgroundDepth_.get(), RenderTextureLayout::COPY_DEST}};
        list->barriers(RenderBarrierStage::COPY, nullptr, 0, toCopy, 3);
        list->copyTextureRegion(RenderTextureCopyLocation::Subresource(texture_.get()),
                                RenderTextureCopyLocation::PlacedFootprint(textureUpload.get(),
                                                                           RenderFormat::R8G8B8A8_UNORM, textureSize,
                                                                           textureSize, 1, textureSize));
        list->copyTextureRegion(
            RenderTextureCopyLocation::Subresource(tmem_.get()),
            RenderTextureCopyLocation::PlacedFootprint(tmemUpload.get(), RenderFormat::R8_UINT, 4096, 1, 1, 4096));
        list->copyTextureRegion(RenderTextureCopyLocation::Subresource(backgroundDepth_.get()),
                                RenderTextureCopyLocation::PlacedFootprint(depthUpload.get(), RenderFormat::R32_FLOAT,
                                                                           width, height, 1, width));
        const RenderTextureBarrier toRead[] = {{texture_.get(), RenderTextureLayout::SHADER_READ},
                                               {tmem_.get(), RenderTextureLayout::SHADER_READ},
                                               {backgroundDepth_.get(), RenderTextureLayout::SHADER_READ}};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toRead, 3);
    });

    for (uint32_t i = 0; i < textureArraySize; ++i) {
        textureSet_->get()->setTexture(textureSet_->gTextures + i, texture_.get(), RenderTextureLayout::SHADER_READ);
    }
    tmemSet_->get()->setTexture(tmemSet_->gTextures, tmem_.get(), RenderTextureLayout::SHADER_READ, tmemView_.get());
    framebufferSet_->get()->setTexture(framebufferSet_->texture, texture_.get(), RenderTextureLayout::SHADER_READ);
    framebufferSet_->get()->setTexture(framebufferSet_->gBackgroundDepth, backgroundDepth_.get(),
                                       RenderTextureLayout::SHADER_READ);
    Kiln::FramebufferParams fbParams;
    fbParams.resolution[0] = float(width);
    fbParams.resolution[1] = float(height);
    fbParams.resolutionScale[0] = fbParams.resolutionScale[1] = 1.0f;
    framebufferParams_ = upload(&fbParams, sizeof(fbParams), RenderBufferFlag::CONSTANT);
    ASSERT_NE(framebufferParams_, nullptr);
    framebufferSet_->setBuffer(framebufferSet_->FbParams, framebufferParams_.get());
}

qv::test::RgbaImage RasterDrawTest::draw(const std::vector<RasterDrawInput>& inputs,
                                         const std::vector<const rhi::RenderPipeline*>& pipelines, bool clear) {
    qv::test::RgbaImage image;
    image.width = width_;
    image.height = height_;
    const size_t count = inputs.size();
    std::vector<Kiln::RenderParams> renderParams;
    std::vector<Kiln::RDPParams> rdpParams;
    std::vector<Kiln::RDPTile> tiles;
    std::vector<Kiln::GPUTile> gpuTiles;
    std::vector<Kiln::RenderIndices> indices;
    std::vector<float> positions, uvs, colors;
    for (size_t i = 0; i < count; ++i) {
        const RasterDrawInput& in = inputs[i];
        renderParams.push_back(in.description);
        rdpParams.push_back(in.rdp);
        Kiln::RenderIndices index;
        index.instanceIndex = uint32_t(i);
        index.rdpTileIndex = uint32_t(tiles.size());
        index.rdpTileCount = uint32_t(in.tiles.size());
        index.highlightColor = in.highlightColor;
        indices.push_back(index);
        tiles.insert(tiles.end(), in.tiles.begin(), in.tiles.end());
        gpuTiles.insert(gpuTiles.end(), in.gpuTiles.begin(), in.gpuTiles.end());
        const uint32_t w = in.width == 0 ? width_ : in.width;
        const uint32_t h = in.width == 0 ? height_ : in.height;
        // Corners in clip space, then two triangles: 0 1 2, 2 1 3.
        const float x0 = 2.0f * float(in.x) / float(width_) - 1.0f, x1 = 2.0f * float(in.x + w) / float(width_) - 1.0f;
        const float y0 = 2.0f * float(in.y) / float(height_) - 1.0f, y1 = 2.0f * float(in.y + h) / float(height_) - 1.0f;
        const float cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
        const float u[4] = {in.uvOrigin[0], in.uvOrigin[0] + in.uvPerPixel[0] * float(w), in.uvOrigin[0],
                            in.uvOrigin[0] + in.uvPerPixel[0] * float(w)};
        const float v[4] = {in.uvOrigin[1], in.uvOrigin[1], in.uvOrigin[1] + in.uvPerPixel[1] * float(h),
                            in.uvOrigin[1] + in.uvPerPixel[1] * float(h)};
        for (uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u}) {
            positions.insert(positions.end(), {cx[corner], cy[corner], in.z, 1.0f});
            uvs.insert(uvs.end(), {u[corner], v[corner]});
            colors.insert(colors.end(), in.colors[corner].begin(), in.colors[corner].end());
        }
    }
    if (tiles.empty()) {
        tiles.emplace_back();
        gpuTiles.emplace_back();
    }
    drawBuffers_.clear();
    auto add = [&](const void* data, size_t size, uint32_t flags) {
        drawBuffers_.push_back(upload(data, size, flags));
        return drawBuffers_.back().get();
    };
    Kiln::FrameParams frame;
    frame.frameCount = frameCount;
    frame.ditherNoiseStrength = 1.0f;
    RenderBuffer* frameBuffer = add(&frame, sizeof(frame), RenderBufferFlag::CONSTANT);
    RenderBuffer* rdpBuffer = add(rdpParams.data(), rdpParams.size() * sizeof(Kiln::RDPParams), RenderBufferFlag::STORAGE);
    RenderBuffer* tileBuffer = add(tiles.data(), tiles.size() * sizeof(Kiln::RDPTile), RenderBufferFlag::STORAGE);
    RenderBuffer* gpuTileBuffer =
        add(gpuTiles.data(), gpuTiles.size() * sizeof(Kiln::GPUTile), RenderBufferFlag::STORAGE);
    RenderBuffer* indexBuffer =
        add(indices.data(), indices.size() * sizeof(Kiln::RenderIndices), RenderBufferFlag::STORAGE);
    RenderBuffer* paramsBuffer =
        add(renderParams.data(), renderParams.size() * sizeof(Kiln::RenderParams), RenderBufferFlag::STORAGE);
    RenderBuffer* vertexBuffers[3] = {add(positions.data(), positions.size() * 4, RenderBufferFlag::VERTEX),
                                      add(uvs.data(), uvs.size() * 4, RenderBufferFlag::VERTEX),
                                      add(colors.data(), colors.size() * 4, RenderBufferFlag::VERTEX)};
    auto readback = device->createBuffer({size_t(width_) * height_ * 4, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    for (const auto& buffer : drawBuffers_) {
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr) return image;
    }
    globalSet_->setBuffer(globalSet_->FrParams, frameBuffer);
    globalSet_->setBuffer(globalSet_->instanceRDPParams, rdpBuffer);
    globalSet_->setBuffer(globalSet_->RDPTiles, tileBuffer);
    globalSet_->setBuffer(globalSet_->GPUTiles, gpuTileBuffer);
    globalSet_->setBuffer(globalSet_->instanceRenderIndices, indexBuffer);
    globalSet_->setBuffer(globalSet_->DynamicRenderParams, paramsBuffer);

    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        const RenderTextureBarrier targets[] = {{target_.get(), RenderTextureLayout::COLOR_WRITE},
                                                {depth_.get(), RenderTextureLayout::DEPTH_WRITE}};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, targets, 2);
        list->setFramebuffer(framebuffer_.get());
        if (clear) {
            list->clearColor(0, RenderColor{background[0], background[1], background[2], background[3]});
            list->clearDepth(true, 1.0f);
        }
        list->setGraphicsPipelineLayout(layout_.get());
        list->setGraphicsDescriptorSet(globalSet_->get(), 0);
        list->setGraphicsDescriptorSet(textureSet_->get(), 1);
        list->setGraphicsDescriptorSet(tmemSet_->get(), 2);
        list->setGraphicsDescriptorSet(framebufferSet_->get(), 3);
        const uint64_t offsets[3] = {0, 0, 0};
        list->setVertexBuffers(0, vertexBuffers, offsets, 3);
        list->setViewports(RenderViewport{0.0f, 0.0f, float(width_), float(height_), 0.0f, 1.0f});
        list->setScissors(RenderRect{0, 0, int32_t(width_), int32_t(height_)});
        for (size_t i = 0; i < count; ++i) {
            if (pipelines[i] == nullptr) continue;
            list->setPipeline(pipelines[i]);
            Kiln::RasterParams push;
            push.renderIndex = uint32_t(i);
            push.screenScale[0] = push.screenScale[1] = 1.0f;
            list->setGraphicsPushConstants(0, &push);
            list->drawInstanced(6, 1, uint32_t(i * 6), 0);
        }
        list->setFramebuffer(nullptr);
        list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{target_.get(), RenderTextureLayout::COPY_SOURCE});
        list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                                                           width_, height_, 1, width_),
                                RenderTextureCopyLocation::Subresource(target_.get()));
    });
    image.pixels = readBuffer(readback.get(), size_t(width_) * height_ * 4);
    return image;
}
