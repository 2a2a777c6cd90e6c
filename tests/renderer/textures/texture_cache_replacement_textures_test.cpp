// Block-compressed replacement textures on the software device: DDS files of
// BC1 to BC5 blocks made by the CPU coder, uploaded level by level and
// sampled back through the library's copy pass, against the CPU decode of the
// same blocks.
#include <gtest/gtest.h>

#include <squish.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/render_device_limits.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/shader_layouts.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "tests/renderer/rhi/command_worker_fixture.h"

namespace Kiln {
namespace {

struct BCFormatCase {
    const char* name;
    const char* fourCC;     // legacy header, or "DX10" with the DXGI number
    uint32_t dxgiFormat;
    int squishFlags;
    rhi::RenderFormat renderFormat;
    uint32_t channels;      // how many of R, G, B, A the format decodes
};

// The CPU coder's level of one image: blocks and their CPU decode (RGBA8,
// channels the format has no bits for as the GPU reads them: 0, alpha 255).
struct BCLevel {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> decoded;
};

// One channel of BC4 and BC5 blocks: two 8-bit end points, then 3-bit codes
// for the 16 texels, lowest bits first. The CPU coder's own decode of these
// formats reads them as BC1 blocks.
void bcDecodeChannelBlock(const uint8_t* block, uint8_t* rgba, uint32_t width, uint32_t height, uint32_t blockX,
                          uint32_t blockY, uint32_t channel) {
    const int r0 = block[0], r1 = block[1];
    int palette[8] = {r0, r1};
    if (r0 > r1) {
        for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * r0 + i * r1 + 3) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * r0 + i * r1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t codes = 0;
    for (int i = 0; i < 6; ++i) codes |= uint64_t{block[2 + i]} << (8 * i);
    for (uint32_t t = 0; t < 16; ++t) {
        const uint32_t x = blockX * 4 + t % 4, y = blockY * 4 + t / 4;
        if (x < width && y < height) rgba[4 * (size_t(y) * width + x) + channel] = uint8_t(palette[(codes >> (3 * t)) & 7]);
    }
}

BCLevel bcEncodeLevel(const BCFormatCase& format, uint32_t width, uint32_t height, uint32_t seed) {
    BCLevel level;
    level.width = width;
    level.height = height;
    // A smooth ramp with some noise, so that blocks use several end points.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    const std::vector<uint8_t> noise = makePattern(pixels.size(), seed);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[4 * (size_t(y) * width + x)];
            const uint8_t* n = &noise[4 * (size_t(y) * width + x)];
            p[0] = uint8_t(x * 255 / std::max(width - 1, 1u) ^ (n[0] & 0x1F));
            p[1] = uint8_t(y * 255 / std::max(height - 1, 1u) ^ (n[1] & 0x1F));
            p[2] = uint8_t((x + y) * 16 + (n[2] & 0x0F));
            p[3] = uint8_t(255 - x * 20 - (n[3] & 0x07));
        }
    }
    level.blocks.resize(size_t(squish::GetStorageRequirements(int(width), int(height), format.squishFlags)));
    squish::CompressImage(pixels.data(), int(width), int(height), level.blocks.data(), format.squishFlags);
    level.decoded.assign(pixels.size(), 0);
    if (format.channels >= 3) {
        squish::DecompressImage(level.decoded.data(), int(width), int(height), level.blocks.data(), format.squishFlags);
    } else {
        const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
        for (uint32_t by = 0; by < blocksHigh; ++by) {
            for (uint32_t bx = 0; bx < blocksWide; ++bx) {
                const uint8_t* block = &level.blocks[8 * format.channels * (by * blocksWide + bx)];
                for (uint32_t c = 0; c < format.channels; ++c) {
                    bcDecodeChannelBlock(block + 8 * c, level.decoded.data(), width, height, bx, by, c);
                }
            }
        }
    }
    // The channel decode keeps close to the source: a misread block would not.
    for (size_t i = 0; i < pixels.size() && format.channels < 3; i += 4) {
        for (uint32_t c = 0; c < format.channels; ++c) {
            EXPECT_LE(std::abs(int(level.decoded[i + c]) - int(pixels[i + c])), 48) << "texel " << i / 4;
        }
    }
    for (size_t i = 0; i < level.decoded.size(); i += 4) {
        for (uint32_t c = format.channels; c < 4; ++c) level.decoded[i + c] = c == 3 ? 255 : 0;
    }
    return level;
}

// A DDS file of the levels, stored one after another as the format defines.
std::vector<uint8_t> bcDDSFile(const BCFormatCase& format, uint32_t width, uint32_t height,
                               const std::vector<BCLevel>& levels) {
    const bool dx10 = std::strcmp(format.fourCC, "DX10") == 0;
    std::vector<uint8_t> file(dx10 ? 148 : 128, 0);
    auto put = [&](size_t at, uint32_t value) { std::memcpy(&file[at], &value, 4); };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, uint32_t(levels.size()));
    put(76, 32);
    put(80, 0x4);
    std::memcpy(&file[84], format.fourCC, 4);
    if (dx10) {
        put(128, format.dxgiFormat);
        put(132, 3);
        put(140, 1);
    }
    for (const BCLevel& level : levels) file.insert(file.end(), level.blocks.begin(), level.blocks.end());
    return file;
}

class BCTextureTest : public CommandWorkerTest {
protected:
    void SetUp() override {
        CommandWorkerTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
    }

    // The texels of one mip level as the GPU samples them, through a copy
    // pass onto an RGBA8 target of the level's size.
    std::vector<uint8_t> sampleLevel(rhi::RenderTexture* source, uint32_t mip, uint32_t width, uint32_t height) {
        auto view = source->createTextureView({rhi::RenderFormat::UNKNOWN, rhi::RenderTextureViewDimension::TEXTURE_2D,
                                               mip, 1, 0, 1});
        rhi::RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = library->colorFormat();
        desc.flags = rhi::RenderTextureFlag::RENDER_TARGET;
        auto target = device->createTexture(desc);
        auto framebuffer = device->createFramebuffer({{target.get()}, nullptr});
        RenderTargetSourceDescriptorSet set(device.get());
        set.get()->setTexture(set.gInput, source, rhi::RenderTextureLayout::SHADER_READ, view.get());
        TextureCopyCB cb;
        cb.uvScale[0] = float(width);
        cb.uvScale[1] = float(height);
        record([&] {
            rhi::RenderCommandList* list = worker->commandList.get();
            const rhi::RenderTextureBarrier barriers[] = {{source, rhi::RenderTextureLayout::SHADER_READ},
                                                          {target.get(), rhi::RenderTextureLayout::COLOR_WRITE}};
            list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
            list->setFramebuffer(framebuffer.get());
            list->setPipeline(library->textureCopy.pipeline.get());
            list->setGraphicsPipelineLayout(library->textureCopy.layout.get());
            list->setGraphicsPushConstants(0, &cb);
            list->setGraphicsDescriptorSet(set.get(), 0);
            list->setViewports(rhi::RenderViewport{0.0f, 0.0f, float(width), float(height)});
            list->setScissors(rhi::RenderRect{0, 0, int32_t(width), int32_t(height)});
            list->drawInstanced(3, 1, 0, 0);
            list->setFramebuffer(nullptr);
        });
        return readTexture(target.get());
    }
};

const BCFormatCase kBCFormats[] = {
    {"BC1 (DXT1)", "DXT1", 0, squish::kDxt1, rhi::RenderFormat::BC1_UNORM, 4},
    {"BC2 (DXT3)", "DXT3", 0, squish::kDxt3, rhi::RenderFormat::BC2_UNORM, 4},
    {"BC3 (DX10)", "DX10", 77, squish::kDxt5, rhi::RenderFormat::BC3_UNORM, 4},
    {"BC4 (ATI1)", "ATI1", 0, squish::kBc4, rhi::RenderFormat::BC4_UNORM, 1},
    {"BC5 (DX10 typeless)", "DX10", 82, squish::kBc5, rhi::RenderFormat::BC5_UNORM, 2},
};

TEST_F(BCTextureTest, EveryLevelSamplesAsTheCPUDecodesItsBlocks) {
    struct SizeCase {
        uint32_t width, height, mips;
    };
    // 6 x 6 rounds up to 8 x 8; the second level of 9 x 9 stores one block
    // row where the rounded-up texture has two.
    const SizeCase sizes[] = {{6, 6, 3}, {9, 9, 2}};
    for (const BCFormatCase& format : kBCFormats) {
        if (!rhi::canSampleFormat(device.get(), format.renderFormat)) {
            GTEST_SKIP() << format.name << " cannot be sampled on this device";
        }
    }
    for (const BCFormatCase& format : kBCFormats) {
        for (const SizeCase& size : sizes) {
            SCOPED_TRACE(testing::Message() << format.name << ", " << size.width << " x " << size.height);
            std::vector<BCLevel> levels;
            for (uint32_t i = 0; i < size.mips; ++i) {
                levels.push_back(bcEncodeLevel(format, std::max(size.width >> i, 1u), std::max(size.height >> i, 1u),
                                               i + 1));
            }
            const std::vector<uint8_t> file = bcDDSFile(format, size.width, size.height, levels);
            Texture texture;
            std::unique_ptr<rhi::RenderBuffer> slot;
            bool made = false;
            record([&] {
                made = TextureCache::setDDS(&texture, device.get(), worker->commandList.get(), file.data(), file.size(),
                                            slot);
            });
            ASSERT_TRUE(made);
            EXPECT_EQ(texture.format, static_cast<uint32_t>(format.renderFormat));
            EXPECT_EQ(texture.mipmaps, size.mips);
            const uint32_t paddedWidth = (size.width + 3) / 4 * 4, paddedHeight = (size.height + 3) / 4 * 4;
            EXPECT_EQ(texture.width, paddedWidth);
            for (uint32_t i = 0; i < size.mips; ++i) {
                const uint32_t gpuWidth = std::max(paddedWidth >> i, 1u), gpuHeight = std::max(paddedHeight >> i, 1u);
                const std::vector<uint8_t> sampled = sampleLevel(texture.texture.get(), i, gpuWidth, gpuHeight);
                const BCLevel& level = levels[i];
                int worst = 0;
                for (uint32_t y = 0; y < std::min(level.height, gpuHeight); ++y) {
                    for (uint32_t x = 0; x < std::min(level.width, gpuWidth); ++x) {
                        for (int c = 0; c < 4; ++c) {
                            const int difference = std::abs(int(sampled[4 * (y * gpuWidth + x) + c]) -
                                                            int(level.decoded[4 * (y * level.width + x) + c]));
                            worst = std::max(worst, difference);
                        }
                    }
                }
                // Decoders may round the interpolated end points differently.
                EXPECT_LE(worst, 3) << "level " << i;
            }
        }
    }
}

}  // namespace
}  // namespace Kiln
