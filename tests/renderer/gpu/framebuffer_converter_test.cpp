// Framebuffer images between guest RAM and the GPU on the software device:
// round trips of every kind of pixel through a render target, the change
// count of a comparing upload, the upload ring across frames, read-backs of
// less than a word and past the end of guest RAM; and on the CPU the
// temporary texture pool's reuse and the RAM change store's lookups.

#include "renderer/gpu/framebuffer_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/ram_change_store.h"
#include "renderer/gpu/render_target.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/rhi/render_command_list.h"
#include "tests/renderer/rhi/command_worker_fixture.h"

namespace {

TEST(RAMChangeStore, FindsTheLatestSnapshotWithATagUpToTheOneAsked) {
    Kiln::RAMChangeStore store;
    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {4, 5, 6, 7};
    const uint8_t other[] = {8};
    const uint8_t later[] = {9, 9};
    store.store(2, 0x1000, first, 3);
    store.store(2, 0x1000, second, 4);
    store.store(1, 0x2000, other, 1);
    store.store(5, 0x1000, later, 2);
    const auto found = store.find(3, 0x1000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->tag, 2u);
    EXPECT_EQ(found->length, 4u);
    EXPECT_EQ(std::memcmp(store.data(*found), second, 4), 0);
    EXPECT_FALSE(store.find(1, 0x1000));
    EXPECT_FALSE(store.find(9, 0x3000));
    ASSERT_TRUE(store.find(5, 0x1000));
    EXPECT_EQ(store.find(5, 0x1000)->length, 2u);
    EXPECT_EQ(store.usedBytes, 10u);
    const size_t capacity = store.bytes.size();
    store.clear();
    EXPECT_EQ(store.usedBytes, 0u);
    EXPECT_FALSE(store.find(9, 0x1000));
    EXPECT_EQ(store.bytes.size(), capacity);
}

TEST(FramebufferConverter, ViewsExistForTheFourPixelSizesAndNothingIsConvertedWithout) {
    EXPECT_EQ(Kiln::framebufferViewFormat(0), rhi::RenderFormat::R8_UINT);
    EXPECT_EQ(Kiln::framebufferViewFormat(1), rhi::RenderFormat::R8_UINT);
    EXPECT_EQ(Kiln::framebufferViewFormat(2), rhi::RenderFormat::R16_UINT);
    EXPECT_EQ(Kiln::framebufferViewFormat(3), rhi::RenderFormat::R32_UINT);
    EXPECT_EQ(Kiln::framebufferViewFormat(4), rhi::RenderFormat::UNKNOWN);
    // No bytes, or a pixel size without a view: no GPU work and no upload entry.
    Kiln::FramebufferConverter converter;
    const uint8_t bytes[64] = {};
    EXPECT_EQ(converter.convertRAM(nullptr, nullptr, 0, 4, 2, 0, bytes, false, nullptr), 0u);
    EXPECT_EQ(converter.convertRAM(nullptr, nullptr, 4, 4, 4, 0, bytes, false, nullptr), 0u);
    converter.convertTarget(nullptr, nullptr, 4, 2, 2, 2, 0, 3, 0, nullptr);
    EXPECT_TRUE(converter.uploads.empty());
    EXPECT_EQ(converter.readbackCount, 0u);
    uint8_t destination[4] = {1, 2, 3, 4};
    EXPECT_FALSE(converter.copyReadback(0, 1, 2, 2, destination));
    EXPECT_EQ(destination[0], 1u);
}

class FramebufferConverterTest : public CommandWorkerTest {
protected:
    void SetUp() override {
        CommandWorkerTest::SetUp();
        if (HasFatalFailure()) return;
        setupLibrary(1, false);
    }

    void TearDown() override {
        pool.reset();
        CommandWorkerTest::TearDown();
    }

    static Kiln::Framebuffer framebufferAt(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
        Kiln::Framebuffer framebuffer;
        framebuffer.addressStart = address;
        framebuffer.siz = siz;
        framebuffer.width = width;
        framebuffer.height = height;
        framebuffer.ditherPatterns[3] = 1;  // no dither
        return framebuffer;
    }

    // RAM rows through a pooled texture and a render target back to RAM.
    // At a resolution scale the target is drawn and read at that size.
    void roundTrip(Kiln::Framebuffer& framebuffer, std::span<uint8_t> block, uint8_t fmt,
                   Kiln::ResolutionScale scale = {1.0f, 1.0f}) {
        const bool depth = fmt == 5;
        Kiln::RenderTarget target(framebuffer.addressStart,
                                  depth ? Kiln::kRenderTargetUsageDepth : Kiln::kRenderTargetUsageColor, {}, false);
        const Kiln::ScaledSize scaled = Kiln::computeScaledSize(framebuffer.width, framebuffer.height, scale);
        target.resize(worker.get(), scaled.width, scaled.height);
        target.resolutionScale = scale;
        const uint32_t bytes = framebuffer.height * framebuffer.imageRowBytes(framebuffer.width);
        record([&] {
            Kiln::PooledTexture* image =
                framebuffer.copyRAMToTexture(worker.get(), *pool, depth ? 2 : 1, fmt,
                                             Kiln::GuestMemoryView(block.data(), uint32_t(block.size())),
                                             framebuffer.addressStart, 0, framebuffer.height, library.get());
            ASSERT_NE(image, nullptr);
            // The bytes were taken at conversion time: the rows can be cleared now.
            std::memset(block.data() + framebuffer.addressStart, 0, bytes);
            target.drawRAMChanges(worker.get(), image, framebuffer.width, framebuffer.height, 0, library.get());
            framebuffer.copyTargetToReadback(worker.get(), &target, framebuffer.width, 0, framebuffer.height, fmt, 0,
                                             library.get());
        });
        framebuffer.copyReadbackToRAM(block, framebuffer.width, 0, framebuffer.height);
    }

    std::unique_ptr<Kiln::TextureTempPool> pool = std::make_unique<Kiln::TextureTempPool>();
};

// Host-order RAM bytes of a guest-order image.
std::vector<uint8_t> converterHostOrder(std::vector<uint8_t> guest) {
    for (size_t i = 0; i + 4 <= guest.size(); i += 4) {
        std::swap(guest[i], guest[i + 3]);
        std::swap(guest[i + 1], guest[i + 2]);
    }
    return guest;
}

TEST_F(FramebufferConverterTest, RAMImagesComeBackByteIdenticalThroughATarget) {
    struct Case {
        const char* name;
        uint8_t siz, fmt;
        uint32_t width, height;
        float scale = 1.0f;
    };
    const Case cases[] = {
        {"RGBA16", 2, 0, 10, 3},  {"RGBA16 wide", 2, 0, 40, 9}, {"RGBA32", 3, 0, 7, 5},  {"RGBA32 tall", 3, 0, 3, 33},
        {"IA16", 2, 3, 12, 4},    {"IA8", 1, 3, 12, 6},         {"I8", 1, 4, 20, 2},     {"IA4", 0, 3, 24, 3},
        {"I4", 0, 4, 16, 5},      {"depth", 2, 5, 18, 4},       {"RGBA16 at scale 3", 2, 0, 10, 3, 3.0f},
        {"RGBA32 at scale 2.2", 3, 0, 7, 5, 2.2f}, {"I4 at scale 2", 0, 4, 16, 5, 2.0f},
        {"depth at scale 3", 2, 5, 18, 4, 3.0f},
    };
    constexpr uint32_t kAddress = 0x400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kiln::Framebuffer framebuffer = framebufferAt(kAddress, c.siz, c.width, c.height);
        const uint32_t bytes = c.height * framebuffer.imageRowBytes(c.width);
        ASSERT_EQ(bytes % 4, 0u);
        std::vector<uint8_t> guest = makePattern(bytes, c.siz * 10 + c.fmt + c.width);
        // The depth curve keeps all but the two lowest bits of a 16-bit depth.
        if (c.fmt == 5) {
            for (size_t i = 1; i < guest.size(); i += 2) guest[i] &= 0xFC;
        }
        std::vector<uint8_t> block(kAddress + bytes + 64, 0x5A);
        const std::vector<uint8_t> host = converterHostOrder(guest);
        std::copy(host.begin(), host.end(), block.begin() + kAddress);
        const std::vector<uint8_t> before = block;
        roundTrip(framebuffer, block, c.fmt, {c.scale, c.scale});
        EXPECT_EQ(block, before);
    }
}

TEST_F(FramebufferConverterTest, ASecondUploadCountsThePixelsEdited) {
    constexpr uint32_t kWidth = 16, kRows = 6;
    Kiln::Framebuffer framebuffer = framebufferAt(0, 2, kWidth, kRows);
    std::vector<uint8_t> block = makePattern(kWidth * kRows * 2, 44);
    const uint32_t edited[] = {0, 5, 17, 50, 95};
    uint32_t first = 0, second = 0, unchanged = 0;
    record([&] {
        Kiln::PooledTexture* image = pool->get(worker.get(), Kiln::kPooledTextureColor, kWidth, kRows, false);
        const Kiln::GuestMemoryView memory(block.data(), uint32_t(block.size()));
        first = framebuffer.convertRAMToTexture(worker.get(), image, memory, 0, 0, kRows, 0, false, library.get());
        for (uint32_t i : edited) block[(2 * i) ^ 2] ^= 0x01;  // the low bit of guest halfword i
        second = framebuffer.convertRAMToTexture(worker.get(), image, memory, 0, 0, kRows, 0, false, library.get());
        unchanged =
            framebuffer.convertRAMToTexture(worker.get(), image, memory, 0, 0, kRows, 0, false, library.get());
    });
    EXPECT_EQ(first, kWidth * kRows);
    EXPECT_EQ(second, std::size(edited));
    EXPECT_EQ(unchanged, 0u);
    EXPECT_EQ(framebuffer.converter.uploadCursor, 3u);
}

TEST_F(FramebufferConverterTest, TheUploadRingKeepsTheNewestImageFirst) {
    constexpr uint32_t kWidth = 8, kRows = 2;
    Kiln::FramebufferConverter converter;
    const std::vector<uint8_t> bytes = makePattern(kWidth * kRows * 2, 3);
    auto upload = [&] {
        Kiln::PooledTexture* image = pool->get(worker.get(), Kiln::kPooledTextureColor, kWidth, kRows, false);
        converter.convertRAM(worker.get(), image, kWidth, kRows, 2, 0, bytes.data(), true, library.get());
        pool->release(image->id);
    };
    record([&] {
        upload();
        upload();
        upload();
    });
    ASSERT_EQ(converter.uploads.size(), 3u);
    const rhi::RenderBuffer* third = converter.uploads[2].buffer.get();
    converter.resetUploadRing();
    EXPECT_EQ(converter.uploads[0].buffer.get(), third);
    EXPECT_EQ(converter.uploadCursor, 1u);

    record([&] { upload(); });
    const rhi::RenderBuffer* next = converter.uploads[1].buffer.get();
    converter.resetUploadRing();
    EXPECT_EQ(converter.uploads[0].buffer.get(), next);
    EXPECT_EQ(converter.uploadCursor, 1u);
    EXPECT_EQ(converter.uploads.size(), 3u);

    // With fewer than two uploads the ring stays as it is.
    converter.resetUploadRing();
    EXPECT_EQ(converter.uploads[0].buffer.get(), next);
    EXPECT_EQ(converter.uploadCursor, 1u);
}

TEST_F(FramebufferConverterTest, AReadBackOfTwoBytesChangesOnlyTheirPlacesInTheWord) {
    // Two 16-bit pixels go up (whole words only); one comes back.
    Kiln::Framebuffer framebuffer = framebufferAt(8, 2, 2, 1);
    std::vector<uint8_t> block(16, 0);
    const uint32_t sourceWord = 0xAABB1234u;  // guest halfwords 0xAABB, 0x1234
    std::memcpy(&block[8], &sourceWord, 4);
    Kiln::RenderTarget target(8, Kiln::kRenderTargetUsageColor, {}, false);
    target.resize(worker.get(), 2, 1);
    record([&] {
        Kiln::PooledTexture* image = framebuffer.copyRAMToTexture(
            worker.get(), *pool, 1, 0, Kiln::GuestMemoryView(block.data(), 16), 8, 0, 1, library.get());
        ASSERT_NE(image, nullptr);
        target.drawRAMChanges(worker.get(), image, 2, 1, 0, library.get());
        framebuffer.copyTargetToReadback(worker.get(), &target, 1, 0, 1, 0, 0, library.get());
    });
    const uint8_t old[4] = {0x44, 0x33, 0x22, 0x11};
    std::memcpy(&block[8], old, 4);
    framebuffer.copyReadbackToRAM(block, 1, 0, 1);
    EXPECT_EQ(block[8], 0x44);
    EXPECT_EQ(block[9], 0x33);
    EXPECT_EQ(block[10], 0xBB);
    EXPECT_EQ(block[11], 0xAA);
    // The entry is used up: a second copy writes nothing.
    std::memcpy(&block[8], old, 4);
    framebuffer.copyReadbackToRAM(block, 1, 0, 1);
    EXPECT_EQ(std::memcmp(&block[8], old, 4), 0);
}

TEST_F(FramebufferConverterTest, AReadBackPastTheEndOfGuestRAMWritesNothingOutside) {
    constexpr uint32_t kWidth = 8, kRows = 4, kRowBytes = kWidth * 2;
    // The block is the first 256 bytes; the guard behind it must stay.
    std::vector<uint8_t> memory(256 + 64, 0xEE);
    const std::span<uint8_t> block(memory.data(), 256);
    const uint32_t address = 256 - 2 * kRowBytes;  // two rows fit
    Kiln::Framebuffer framebuffer = framebufferAt(address, 2, kWidth, kRows);
    const std::vector<uint8_t> rows = makePattern(2 * kRowBytes, 8);
    std::copy(rows.begin(), rows.end(), memory.begin() + address);
    Kiln::RenderTarget target(address, Kiln::kRenderTargetUsageColor, {}, false);
    target.resize(worker.get(), kWidth, kRows);
    record([&] {
        Kiln::PooledTexture* image = framebuffer.copyRAMToTexture(
            worker.get(), *pool, 1, 0, Kiln::GuestMemoryView(block.data(), uint32_t(block.size())), address, 0, kRows,
            library.get());
        ASSERT_NE(image, nullptr);
        target.drawRAMChanges(worker.get(), image, kWidth, kRows, 0, library.get());
        framebuffer.copyTargetToReadback(worker.get(), &target, kWidth, 0, kRows, 0, 0, library.get());
    });
    std::fill(memory.begin() + address, memory.begin() + 256, 0);
    framebuffer.copyReadbackToRAM(block, kWidth, 0, kRows);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), memory.begin() + address)) << "the rows inside come back";
    for (size_t i = 256; i < memory.size(); ++i) ASSERT_EQ(memory[i], 0xEE) << "byte " << i << " past the block";
}

TEST_F(FramebufferConverterTest, APooledRequestReusesAFreeTextureOfItsKindAndRoundedSize) {
    Kiln::PooledTexture* first = pool->get(worker.get(), Kiln::kPooledTextureColor, 128, 32, false);
    EXPECT_EQ(first->id, 1u);
    Kiln::PooledTexture* busy = pool->get(worker.get(), Kiln::kPooledTextureColor, 100, 1, false);
    EXPECT_NE(busy, first) << "an entry in use is not handed out again";
    EXPECT_EQ(busy->id, 2u);
    pool->resetUsage();
    pool->get(worker.get(), Kiln::kPooledTextureColor, 128, 32, false);  // the first free entry in id order
    pool->release(first->id);
    Kiln::PooledTexture* depth = pool->get(worker.get(), Kiln::kPooledTextureDepth, 100, 1, false);
    EXPECT_NE(depth, first);
    EXPECT_EQ(depth->texture->desc().format, rhi::RenderFormat::R32_FLOAT);
    Kiln::PooledTexture* reused = pool->get(worker.get(), Kiln::kPooledTextureColor, 100, 1, false);
    EXPECT_EQ(reused, first);
    EXPECT_TRUE(reused->inUse);
    EXPECT_EQ(reused->width, 128u);
    EXPECT_EQ(reused->height, 32u);
    EXPECT_EQ(reused->changeMask->desc().format, rhi::RenderFormat::R8_UINT);
    pool->release(reused->id);
    EXPECT_FALSE(pool->find(reused->id)->inUse);
    pool->release(999);
    EXPECT_EQ(pool->find(999), nullptr);
}

}  // namespace
