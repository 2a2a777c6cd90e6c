// The deferred framebuffer operations on the software device: the RAM upload
// deciding between patching and discarding, tile-copy textures and the
// targets they read from, a copy and its reinterpretation recorded in one
// list against a CPU reinterpretation of the framebuffer's bytes, the
// reinterpretation sizes, the palette lookup through the texture cache, and
// operations whose inputs are gone.

#include "renderer/gpu/framebuffer_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "core/guest/guest_memory.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "tests/renderer/rhi/command_worker_fixture.h"
#include "tests/renderer/shaders/shader_twins.h"

namespace {

using Kiln::FramebufferOperation;

// Palettes by hash; records what the passes asked.
class FakeTextureCache : public Kiln::TextureCache {
public:
    FakeTextureCache() : Kiln::TextureCache(nullptr, nullptr, 0, nullptr) {}
    bool touchTexture(uint64_t hash, uint64_t frame, uint32_t& index) override {
        touched.push_back({hash, frame});
        if (hash != knownHash) return false;
        index = 4;
        return true;
    }
    Kiln::Texture* getTexture(uint32_t index) override { return index == 4 ? &palette : nullptr; }

    uint64_t knownHash = 0;
    Kiln::Texture palette;
    std::vector<std::pair<uint64_t, uint64_t>> touched;
};

class FramebufferOperationsTest : public CommandWorkerTest {
protected:
    void SetUp() override {
        CommandWorkerTest::SetUp();
        if (HasFatalFailure()) return;
        setupLibrary(1, false);
    }

    void TearDown() override {
        manager.reset();
        targets.reset();
        pool.reset();
        cache.reset();
        CommandWorkerTest::TearDown();
    }

    // A 16-bit RGBA framebuffer drawn over its whole height, without dither,
    // whose RAM holds `guest` (guest byte order) and is snapshotted with tag 0.
    Kiln::Framebuffer& drawnFramebuffer(uint32_t address, uint32_t width, uint32_t height,
                                        const std::vector<uint8_t>& guest) {
        Kiln::Framebuffer& framebuffer = manager->get(address, 2, width, height);
        framebuffer.ramBytes = uint32_t(guest.size());
        framebuffer.ditherPatterns[3] = 1;
        framebuffer.lastWriteType = 1;
        for (uint32_t i = 0; i < guest.size(); ++i) rdram[address + i] = guest[i ^ 3];
        manager->storeRAMContents(store, rdram.data(), 0);
        return framebuffer;
    }

    static Kiln::FramebufferTile wholeTile(const Kiln::Framebuffer& framebuffer) {
        Kiln::FramebufferTile tile;
        tile.address = framebuffer.addressStart;
        tile.siz = framebuffer.siz;
        tile.fmt = framebuffer.lastWriteFmt;
        tile.right = framebuffer.width;
        tile.bottom = framebuffer.height;
        tile.lineWidth = framebuffer.width;
        tile.ditherPattern = 3;
        return tile;
    }

    void perform(const std::vector<FramebufferOperation>& operations, Kiln::ResolutionScale scale = {1.0f, 1.0f},
                 uint64_t frame = 0) {
        record([&] {
            manager->performOperations(worker.get(), *pool, &store, library.get(), cache.get(), operations, *targets,
                                       scale, 0, frame);
        });
    }

    static FramebufferOperation reinterpretation(uint64_t source, uint8_t srcSiz, uint64_t destination,
                                                 uint8_t dstSiz, uint8_t dstFmt, uint64_t tlutHash = 0) {
        return FramebufferOperation::makeReinterpretTile(source, srcSiz, 0, destination, dstSiz, dstFmt, true, true, 0,
                                                         0, UINT32_MAX, UINT32_MAX, tlutHash, 0);
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(qv::kRdramSize, 0);
    std::unique_ptr<Kiln::FramebufferManager> manager = std::make_unique<Kiln::FramebufferManager>();
    std::unique_ptr<Kiln::RenderTargetManager> targets = std::make_unique<Kiln::RenderTargetManager>();
    std::unique_ptr<Kiln::TextureTempPool> pool = std::make_unique<Kiln::TextureTempPool>();
    std::unique_ptr<FakeTextureCache> cache = std::make_unique<FakeTextureCache>();
    Kiln::RAMChangeStore store;
};

TEST_F(FramebufferOperationsTest, UploadingRAMDiscardsAtAQuarterChangedAndPatchesBelow) {
    struct Case {
        const char* name;
        uint32_t ramBytes;
        uint8_t fmt;
        bool allowDiscard;
        bool discarded;
        uint32_t poolKind;
    };
    // 8 x 4 pixels of 16 bits: a first conversion counts all 32, 64 bytes.
    const Case cases[] = {
        {"exactly a quarter", 256, 0, true, true, Kiln::kPooledTextureColor},
        {"one byte below", 260, 0, true, false, Kiln::kPooledTextureColor},
        {"a quarter without discards", 256, 0, false, false, Kiln::kPooledTextureColor},
        {"never drawn", 0, 0, true, true, Kiln::kPooledTextureColor},
        {"a depth image", 260, 5, true, false, Kiln::kPooledTextureDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager: a record's second conversion would count changes only.
        manager = std::make_unique<Kiln::FramebufferManager>();
        Kiln::Framebuffer& framebuffer = manager->get(0x4000, 2, 8, 4);
        framebuffer.ramBytes = c.ramBytes;
        framebuffer.lastWriteFmt = c.fmt;
        framebuffer.changedBytes = 0;
        std::vector<FramebufferOperation> operations(3);
        std::vector<uint32_t> discards{0x10};
        Kiln::Framebuffer* list[] = {&framebuffer};
        record([&] {
            manager->uploadRAM(worker.get(), list, *pool, rdram.data(), c.allowDiscard, operations, discards,
                               library.get());
        });
        EXPECT_EQ(framebuffer.changedBytes, 64u);
        if (c.discarded) {
            EXPECT_TRUE(operations.empty());
            EXPECT_EQ(discards, (std::vector<uint32_t>{0x10, 0x4000}));
            continue;
        }
        EXPECT_EQ(discards, (std::vector<uint32_t>{0x10}));
        ASSERT_EQ(operations.size(), 1u);
        EXPECT_EQ(operations[0].kind, FramebufferOperation::WriteChanges);
        EXPECT_EQ(operations[0].writeChanges.address, 0x4000u);
        const Kiln::PooledTexture* texture = pool->find(operations[0].writeChanges.textureId);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->kind, c.poolKind);
        EXPECT_TRUE(texture->inUse);
    }
}

TEST_F(FramebufferOperationsTest, ATileCopyTextureIsRoundedTo32AndOnlyGrows) {
    Kiln::Framebuffer& framebuffer = manager->get(0x10000, 2, 320, 240);
    Kiln::FramebufferTile tile = wholeTile(framebuffer);
    tile.left = 10;
    tile.top = 20;
    tile.right = 110;
    tile.bottom = 57;
    const std::vector<FramebufferOperation> operations{FramebufferOperation::makeCreateTileCopy(1, tile)};
    std::set<Kiln::RenderTarget*> resized;
    record([&] { manager->performTileOperations(worker.get(), operations, {1.0f, 1.0f}, *targets, resized); });
    Kiln::FramebufferTileCopy& copy = manager->tileCopies[1];
    EXPECT_EQ(copy.width, 100u);
    EXPECT_EQ(copy.height, 37u);
    EXPECT_EQ(copy.textureWidth, 128u);
    EXPECT_EQ(copy.textureHeight, 64u);
    EXPECT_EQ(copy.left, 10u);
    EXPECT_EQ(copy.top, 20u);
    EXPECT_EQ(copy.ditherOffset[0], 10u);
    EXPECT_EQ(copy.ditherPattern, 3u);
    EXPECT_NE(copy.framebuffer, nullptr);
    EXPECT_TRUE(copy.textureCreated);
    EXPECT_TRUE(copy.colorTargetResized);
    EXPECT_FALSE(copy.depthTargetResized);
    ASSERT_EQ(resized.size(), 1u);
    Kiln::RenderTarget* color = *resized.begin();
    EXPECT_EQ(color, targets->get({0x10000, 320, 2, Kiln::kRenderTargetUsageColor}));
    EXPECT_EQ(color->width, 320u);

    // The same rectangle at a smaller scale keeps the texture (by serial: a new
    // one may be given the old one's address); a larger one grows it.
    const uint64_t texture = copy.texture->serial();
    resized.clear();
    record([&] { manager->performTileOperations(worker.get(), operations, {0.5f, 0.5f}, *targets, resized); });
    EXPECT_EQ(copy.texture->serial(), texture);
    EXPECT_EQ(copy.width, 50u);
    EXPECT_EQ(copy.left, 5u);
    EXPECT_TRUE(resized.empty());
    framebuffer.usedAsDepth = true;
    record([&] { manager->performTileOperations(worker.get(), operations, {1.5f, 1.5f}, *targets, resized); });
    EXPECT_EQ(copy.width, 150u);
    EXPECT_EQ(copy.height, 56u);  // 37 x 1.5 = 55.5, halves away from zero
    EXPECT_EQ(copy.textureWidth, 160u);
    EXPECT_EQ(copy.textureHeight, 64u);
    EXPECT_TRUE(copy.colorTargetResized);
    EXPECT_TRUE(copy.depthTargetResized);
    EXPECT_EQ(resized.size(), 2u);

    // Without its framebuffer the copy is marked and left alone.
    const uint32_t gone[] = {0x10000};
    manager->discard(gone);
    record([&] { manager->performTileOperations(worker.get(), operations, {1.0f, 1.0f}, *targets, resized); });
    EXPECT_TRUE(copy.invalid);
    EXPECT_EQ(copy.width, 150u);
}

TEST_F(FramebufferOperationsTest, APreparedCopyIsReusedInALaterGenerationBySizeRoundedTo32) {
    Kiln::Framebuffer& framebuffer = manager->get(0x18000, 2, 320, 240);
    Kiln::FramebufferTile tile = wholeTile(framebuffer);
    tile.right = 100;
    tile.bottom = 37;
    const uint64_t id = manager->obtainTileCopy(100, 37);
    EXPECT_EQ(id, 1u);
    std::set<Kiln::RenderTarget*> resized;
    const std::vector<FramebufferOperation> operations{FramebufferOperation::makeCreateTileCopy(id, tile)};
    record([&] { manager->performTileOperations(worker.get(), operations, {1.0f, 1.0f}, *targets, resized); });
    EXPECT_EQ(manager->obtainTileCopy(100, 37), 2u);  // the same generation
    manager->resetTileCopies();
    EXPECT_EQ(manager->obtainTileCopy(200, 37), 2u);  // 2 was never prepared: any size
    EXPECT_EQ(manager->obtainTileCopy(200, 37), 3u);  // 1 holds 128 x 64
    EXPECT_EQ(manager->obtainTileCopy(97, 33), id);
    EXPECT_EQ(manager->tileCopies[id].width, 97u);
    EXPECT_EQ(manager->tileCopies[id].generation, 1u);
}

TEST_F(FramebufferOperationsTest, AReinterpretationChangesTheWidthAndSampleScaleBySize) {
    struct Case {
        const char* name;
        uint8_t srcSiz, dstSiz;
        uint32_t width;
        float sampleScale;
    };
    const Case cases[] = {
        {"16 to 8 bits", 2, 1, 32, 0.5f},
        {"8 to 16 bits", 1, 2, 8, 2.0f},
        {"16 to 4 bits", 2, 0, 64, 0.25f},
        {"32 to 32 bits", 3, 3, 16, 1.0f},
    };
    Kiln::Framebuffer& framebuffer = manager->get(0x20000, 2, 16, 8);
    Kiln::FramebufferTile tile = wholeTile(framebuffer);
    tile.left = 4;
    tile.right = 20;
    std::set<Kiln::RenderTarget*> resized;
    const std::vector<FramebufferOperation> create{FramebufferOperation::makeCreateTileCopy(1, tile)};
    record([&] { manager->performTileOperations(worker.get(), create, {1.0f, 1.0f}, *targets, resized); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FramebufferOperation> operations{reinterpretation(1, c.srcSiz, 2, c.dstSiz, 0)};
        record([&] { manager->performTileOperations(worker.get(), operations, {1.0f, 1.0f}, *targets, resized); });
        const Kiln::FramebufferTileCopy& destination = manager->tileCopies[2];
        EXPECT_EQ(destination.width, c.width);
        EXPECT_EQ(destination.height, 8u);
        EXPECT_FLOAT_EQ(destination.sampleScale, c.sampleScale);
        EXPECT_EQ(destination.ditherOffset[0], 4u);
        EXPECT_EQ(destination.texelMask[0], UINT32_MAX);
        EXPECT_NE(destination.texture, nullptr);
        EXPECT_EQ(destination.framebuffer, nullptr);
    }
    // A source without a texture is marked.
    const std::vector<FramebufferOperation> orphan{reinterpretation(9, 2, 10, 1, 4)};
    record([&] { manager->performTileOperations(worker.get(), orphan, {1.0f, 1.0f}, *targets, resized); });
    EXPECT_TRUE(manager->tileCopies[9].invalid);
    EXPECT_EQ(manager->tileCopies.count(10), 0u);
}

TEST_F(FramebufferOperationsTest, ACopyAndItsReinterpretationInOneListReadAsTheCPUWould) {
    constexpr uint32_t width = 16, height = 8;
    const std::vector<uint8_t> guest = makePattern(width * height * 2, 91);
    Kiln::Framebuffer& framebuffer = drawnFramebuffer(0x30000, width, height, guest);
    perform({FramebufferOperation::makeCreateTileCopy(1, wholeTile(framebuffer)), reinterpretation(1, 2, 2, 1, 3)});
    const Kiln::FramebufferTileCopy& copy = manager->tileCopies[1];
    const Kiln::FramebufferTileCopy& ia8 = manager->tileCopies[2];
    ASSERT_NE(ia8.texture, nullptr);
    EXPECT_FALSE(copy.textureCreated);
    EXPECT_FALSE(ia8.textureCreated);
    EXPECT_EQ(manager->reinterpretSetCount, 1u);

    // The copy holds the RGBA16 pixels; each IA8 pixel is one of their bytes.
    const std::vector<uint8_t> copied = readTexture(copy.texture.get());
    const std::vector<uint8_t> texels = readTexture(ia8.texture.get());
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t i = y * width + x;
            const uint32_t pixel = (uint32_t(guest[2 * i]) << 8) | guest[2 * i + 1];
            const auto expected = twin::unorm8(twin::decodeColor(pixel, 2, 0));
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(copied[4 * (y * copy.textureWidth + x) + c], expected[c]) << "copy " << x << ", " << y;
            }
        }
        for (uint32_t x = 0; x < 2 * width; ++x) {
            const auto expected = twin::unorm8(twin::decodeColor(guest[y * 2 * width + x], 1, 3));
            const uint8_t* actual = &texels[4 * (y * ia8.textureWidth + x)];
            for (int c = 0; c < 4; ++c) {
                EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), 1) << "IA8 " << x << ", " << y << " channel " << c;
            }
        }
    }
}

TEST_F(FramebufferOperationsTest, AtAResolutionScaleAReinterpretationKeepsEachConsolePixelWhole) {
    // Drawn at twice the size, every console pixel is 2 x 2 texels on both
    // sides: each IA8 pixel still takes its own byte of the RGBA16 pixel.
    constexpr uint32_t width = 16, height = 8;
    const std::vector<uint8_t> guest = makePattern(width * height * 2, 93);
    Kiln::Framebuffer& framebuffer = drawnFramebuffer(0x30000, width, height, guest);
    perform({FramebufferOperation::makeCreateTileCopy(1, wholeTile(framebuffer)), reinterpretation(1, 2, 2, 1, 3)},
            {2.0f, 2.0f});
    const Kiln::FramebufferTileCopy& ia8 = manager->tileCopies[2];
    ASSERT_NE(ia8.texture, nullptr);
    ASSERT_EQ(ia8.width, 4 * width);
    ASSERT_EQ(ia8.height, 2 * height);
    const std::vector<uint8_t> texels = readTexture(ia8.texture.get());
    for (uint32_t y = 0; y < ia8.height; ++y) {
        for (uint32_t x = 0; x < ia8.width; ++x) {
            const auto expected = twin::unorm8(twin::decodeColor(guest[y / 2 * 2 * width + x / 2], 1, 3));
            const uint8_t* actual = &texels[4 * (y * ia8.textureWidth + x)];
            for (int c = 0; c < 4; ++c) {
                EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), 1) << "IA8 " << x << ", " << y << " channel " << c;
            }
        }
    }
}

TEST_F(FramebufferOperationsTest, ThePaletteComesFromTheTextureCacheOrTheDummy) {
    auto tmem = device->createTexture([] {
        rhi::RenderTextureDesc desc;
        desc.dimension = rhi::RenderTextureDimension::TEXTURE_1D;
        desc.width = 4096;
        desc.format = rhi::RenderFormat::R8_UINT;
        return desc;
    }());
    const std::vector<uint8_t> paletteBytes = makePattern(4096, 5);
    fillTexture(tmem.get(), paletteBytes);
    cache->palette.tmemView =
        tmem->createTextureView({rhi::RenderFormat::UNKNOWN, rhi::RenderTextureViewDimension::TEXTURE_1D});
    cache->palette.tmem = std::move(tmem);
    cache->knownHash = 0xABCD;

    const std::vector<uint8_t> guest = makePattern(128, 17);
    Kiln::Framebuffer& framebuffer = drawnFramebuffer(0x40000, 16, 4, guest);
    perform({FramebufferOperation::makeCreateTileCopy(1, wholeTile(framebuffer)), reinterpretation(1, 2, 2, 1, 2, 0xABCD),
             reinterpretation(1, 2, 3, 1, 2, 0x5555), reinterpretation(1, 2, 4, 1, 2)},
            {1.0f, 1.0f}, 77);
    // Only the two with a palette ask the cache, with the frame.
    EXPECT_EQ(cache->touched, (std::vector<std::pair<uint64_t, uint64_t>>{{0xABCD, 77}, {0x5555, 77}}));
    EXPECT_NE(manager->dummyTLUT, nullptr);
    EXPECT_EQ(manager->reinterpretSetCount, 3u);
    // Each byte of the 16-bit pixels is a CI8 index into the RGBA16 palette,
    // whose entry v is the big-endian value at TMEM byte v * 8.
    const Kiln::FramebufferTileCopy& ci8 = manager->tileCopies[2];
    const std::vector<uint8_t> texels = readTexture(ci8.texture.get());
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t v = guest[y * 32 + x];
            const uint32_t entry = (uint32_t(paletteBytes[v * 8]) << 8) | paletteBytes[v * 8 + 1];
            const auto expected = twin::unorm8(twin::rgba16ToFloat4(entry));
            const uint8_t* actual = &texels[4 * (y * ci8.textureWidth + x)];
            for (int c = 0; c < 4; ++c) {
                EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), 1) << "CI8 " << x << ", " << y << " channel " << c;
            }
        }
    }
    // The pool is reused frame after frame.
    perform({reinterpretation(1, 2, 2, 1, 2)});
    EXPECT_EQ(manager->reinterpretSetCount, 1u);
    EXPECT_EQ(manager->reinterpretSets.size(), 3u);
}

TEST_F(FramebufferOperationsTest, OperationsWhoseInputsAreGoneRecordNothing) {
    Kiln::Framebuffer& framebuffer = drawnFramebuffer(0x50000, 16, 4, makePattern(128, 3));
    const std::vector<FramebufferOperation> operations{
        FramebufferOperation::makeWriteChanges(0x50000, 999),  // no such pool texture
        FramebufferOperation::makeCreateTileCopy(1, wholeTile(framebuffer))};
    std::set<Kiln::RenderTarget*> resized;
    record([&] { manager->performTileOperations(worker.get(), operations, {1.0f, 1.0f}, *targets, resized); });
    const uint32_t gone[] = {0x50000};
    manager->discard(gone);  // as the workload may between the passes
    record([&] {
        manager->resetOperationCount();
        manager->performWriteChanges(worker.get(), *pool, &store, library.get(), cache.get(), operations, *targets,
                                     {1.0f, 1.0f}, 0, 0);
    });
    // The copy was never handed to the GPU.
    EXPECT_TRUE(manager->tileCopies[1].textureCreated);
    EXPECT_FALSE(manager->tileCopies[1].invalid);
}

}  // namespace
