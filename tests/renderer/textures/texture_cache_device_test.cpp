// The texture cache on the software device with the validation layer: the
// upload thread's batches, the TMEM decode, streaming, preloads, low-mip
// placeholders and replacement files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "tests/renderer/rhi/command_worker_fixture.h"
#include "tests/renderer/shaders/shader_twins.h"
#include "tests/support/pack_builder.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using qv::test::PackBuilder;

// A PNG of width x height RGBA8 texels, stored (uncompressed deflate blocks).
std::vector<uint8_t> cacheTestPNG(uint32_t width, uint32_t height) {
    auto crc = [](const uint8_t* data, size_t size, uint32_t c = 0xFFFFFFFFu) {
        for (size_t i = 0; i < size; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return c;
    };
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    auto chunk = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
    };
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width; ++x) {
            for (const uint8_t channel : {static_cast<uint8_t>(x), static_cast<uint8_t>(y), uint8_t{7}, uint8_t{255}})
                raw.push_back(channel);
        }
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        zlib.insert(zlib.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                                 static_cast<uint8_t>(~n >> 8)});
        zlib.insert(zlib.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
    }
    be32(zlib, (b << 16) | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    be32(header, width);
    be32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

void appendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One low-mip record of RGBA8 texels (DXGI 28), one level, appended to the file.
void appendLowMipRecord(std::vector<uint8_t>& file, const std::string& path, uint32_t width, uint32_t height,
                        const std::vector<uint8_t>& texels, const char* magic = "LOMC") {
    file.insert(file.end(), magic, magic + 4);
    appendU32(file, 3);
    appendU32(file, width);
    appendU32(file, height);
    appendU32(file, 28);
    appendU32(file, 1);
    appendU32(file, static_cast<uint32_t>(path.size()));
    appendU32(file, static_cast<uint32_t>(texels.size()));
    appendU32(file, width * 4);
    file.insert(file.end(), path.begin(), path.end());
    file.resize((file.size() + 511) / 512 * 512);
    file.insert(file.end(), texels.begin(), texels.end());
}

// A database whose textures all use one path with one operation.
std::string cacheTestDatabase(const std::string& operation, const std::vector<std::string>& hashes,
                              const std::string& path) {
    nlohmann::json textures = nlohmann::json::array();
    for (const std::string& hash : hashes) {
        textures.push_back({{"path", path}, {"hashes", {{"kiln", hash}}}, {"operation", operation}, {"shift", "none"}});
    }
    return nlohmann::json{{"textures", textures}}.dump();
}

// A pack's file system that lists what was asked for and can hold readers
// until it is opened.
class GatedFileSystem : public FileSystem {
public:
    explicit GatedFileSystem(std::unique_ptr<FileSystem> inner, bool open) : inner(std::move(inner)), open_(open) {}
    FileSystemIterator begin() const override { return inner->begin(); }
    FileSystemIterator end() const override { return inner->end(); }
    bool load(const std::string& path, uint8_t* destination, size_t size) const override {
        return inner->load(path, destination, size);
    }
    uint64_t getSize(const std::string& path) const override {
        std::unique_lock<std::mutex> lock(mutex_);
        asked_.push_back(path);
        opened_.wait(lock, [this] { return open_; });
        return inner->getSize(path);
    }
    bool exists(const std::string& path) const override { return inner->exists(path); }
    std::string normalizePath(const std::string& path) const override { return inner->normalizePath(path); }
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    std::vector<std::string> asked() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

    std::unique_ptr<FileSystem> inner;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    mutable std::vector<std::string> asked_;
    bool open_;
};

class TextureCacheDeviceTest : public CommandWorkerTest {
protected:
    void SetUp() override {
        CommandWorkerTest::SetUp();
        if (HasFatalFailure()) return;
        // Only decodes use the library's pipelines; the tests that decode set them up.
        library = std::make_unique<ShaderLibrary>(false, false);
        copyWorker = std::make_unique<CommandWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
        cache = std::make_unique<TextureCache>(worker.get(), copyWorker.get(), 1, library.get());
        cache->setMemoryLimit(512ull << 20);
    }
    void setupDecodePipelines() {
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
    }
    void TearDown() override {
        cache.reset();
        copyWorker.reset();
        CommandWorkerTest::TearDown();
    }

    // Queues an upload and waits until it is registered.
    void upload(uint64_t hash, uint32_t width, uint32_t height, const std::vector<uint8_t>& bytes, bool decode,
                const TileDescriptor& tile = {}) {
        cache->queueGPUUploadTMEM(hash, 1, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()),
                                  width, height, 0, tile, decode);
        cache->waitForUploadQueue();
    }

    struct Lookup {
        bool found = false, replaced = false, mipmaps = false, half = false;
        uint32_t index = 0;
        std::array<float, 2> scale{};
        std::array<float, 3> dimensions{};
    };
    Lookup lookup(uint64_t hash) {
        Lookup l;
        l.found = cache->lookupTexture(hash, 2, l.index, l.scale, l.dimensions, l.replaced, l.mipmaps, l.half);
        return l;
    }
    GatedFileSystem* gateFirstPack(bool open) {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        auto& fileSystems = cache->textureMap.replacementMap.fileSystems;
        auto gate = std::make_unique<GatedFileSystem>(std::move(fileSystems.at(0)), open);
        GatedFileSystem* raw = gate.get();
        fileSystems[0] = std::move(gate);
        return raw;
    }

    std::unique_ptr<CommandWorker> copyWorker;
    std::unique_ptr<TextureCache> cache;
};

TEST_F(TextureCacheDeviceTest, AnUploadWithoutBytesGetsAOneTexelRawTexture) {
    upload(0x10, 8, 4, {}, false);
    uint32_t index = 99;
    ASSERT_TRUE(cache->touchTexture(0x10, 2, index));
    const Texture* texture = cache->getTexture(index);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->tmem->desc().width, 1u);
    EXPECT_EQ(texture->texture, nullptr);
    EXPECT_EQ(texture->format, static_cast<uint32_t>(rhi::RenderFormat::R8_UINT));
    EXPECT_EQ(texture->tmem->layout(), rhi::RenderTextureLayout::SHADER_READ);
    EXPECT_TRUE(texture->bytesTMEM.empty());
}

TEST_F(TextureCacheDeviceTest, UploadsQueuedDuringABatchAreAllRegisteredBeforeTheWaitReturns) {
    {
        // The map lock holds the thread inside its first batch while two more are queued.
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        cache->queueGPUUploadTMEM(0x1, 1, nullptr, 0, 4, 4, 0, {}, false);
        cache->queueGPUUploadTMEM(0x2, 1, nullptr, 0, 4, 4, 0, {}, false);
        cache->queueGPUUploadTMEM(0x3, 1, nullptr, 0, 4, 4, 0, {}, false);
    }
    cache->waitForUploadQueue();
    for (uint64_t hash : {1, 2, 3}) EXPECT_TRUE(lookup(hash).found) << hash;
    std::lock_guard<std::mutex> lock(cache->uploadQueueMutex);
    EXPECT_TRUE(cache->textureUploadQueue.empty());
}

TEST_F(TextureCacheDeviceTest, AnRGBA16TileIsDecodedToItsTexels) {
    setupDecodePipelines();
    const std::vector<uint8_t> tmem = makePattern(4096, 77);
    TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 2;
    tile.line = 4;  // 32 bytes a row: 16 texels
    tile.tmem = 8;  // byte 64
    constexpr uint32_t width = 16, height = 6;
    upload(0x20, width, height, tmem, true, tile);
    uint32_t index = 0;
    ASSERT_TRUE(cache->touchTexture(0x20, 2, index));
    Texture* texture = cache->getTexture(index);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->texture, nullptr);
    EXPECT_EQ(texture->format, static_cast<uint32_t>(rhi::RenderFormat::R8G8B8A8_UNORM));
    EXPECT_EQ(readTexture(texture->tmem.get()), tmem);
    const std::vector<uint8_t> texels = readTexture(texture->texture.get());
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto expected = twin::unorm8(twin::decodeTMEMTexel(tmem, x, y, 0, 2, 64, 32, 0, 0));
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(texels[4 * (y * width + x) + c], expected[c], 1) << x << ", " << y << " channel " << c;
            }
        }
    }

    // The software device's images have power-of-two sides, the texture its
    // own size at their top left; a texture of such sides fills its image.
    ASSERT_TRUE(device->getCapabilities().cpuDevice);
    EXPECT_EQ(std::make_pair(texture->width, texture->height), std::make_pair(width, height));
    EXPECT_EQ(std::make_pair(texture->texture->desc().width, texture->texture->desc().height),
              std::make_pair(16u, 8u));
    EXPECT_TRUE(texture->paddedImage);
    upload(0x21, 16, 8, tmem, true, tile);
    ASSERT_TRUE(cache->touchTexture(0x21, 2, index));
    const Texture* whole = cache->getTexture(index);
    ASSERT_TRUE(whole != nullptr && whole->texture != nullptr);
    EXPECT_EQ(std::make_pair(whole->texture->desc().width, whole->texture->desc().height), std::make_pair(16u, 8u));
    EXPECT_FALSE(whole->paddedImage);
}

TEST_F(TextureCacheDeviceTest, ADecodeOfAnImpossibleSizeKeepsOnlyTheRawTexture) {
    const std::vector<uint8_t> tmem(4096, 1);
    upload(0x21, 0, 4, tmem, true);
    upload(0x22, 1u << 20, 1, tmem, true);
    for (uint64_t hash : {0x21, 0x22}) {
        uint32_t index = 0;
        ASSERT_TRUE(cache->touchTexture(hash, 2, index));
        EXPECT_EQ(cache->getTexture(index)->texture, nullptr);
        EXPECT_EQ(cache->getTexture(index)->format, static_cast<uint32_t>(rhi::RenderFormat::R8_UINT));
    }
}

TEST_F(TextureCacheDeviceTest, StreamRequestsAreServedNewestFirstAndMissingFilesCountOnly) {
    PackBuilder pack;
    pack.add("c.png", cacheTestPNG(2, 2));
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.directory(), ""}));
    GatedFileSystem* gate = gateFirstPack(false);
    {
        std::lock_guard<std::mutex> lock(cache->streamDescStackMutex);
        for (const char* path : {"a.png", "b.png", "c.png"}) cache->streamDescStack.push_back({0, path, false});
    }
    cache->streamDescStackChanged.notify_all();
    gate->openGate();
    cache->waitForAllStreamThreads(false);
    EXPECT_EQ(gate->asked(), (std::vector<std::string>{"c.png", "b.png", "a.png"}));
    {
        std::lock_guard<std::mutex> lock(cache->streamPerformanceMutex);
        EXPECT_EQ(cache->streamLoadCount, 3u);
    }
    // Only c.png made a result; the upload thread registers it with its next batch.
    upload(0x30, 4, 4, {}, false);
    std::lock_guard<std::mutex> lock(cache->textureMapMutex);
    EXPECT_NE(cache->textureMap.replacementMap.getFromRelativePath(0, "c.png"), nullptr);
    EXPECT_EQ(cache->textureMap.replacementMap.loadedTextureMap.size(), 1u);
}

TEST_F(TextureCacheDeviceTest, PreloadsAreLoadedBeforeThePackLoadReturns) {
    PackBuilder pack;
    pack.add("kiln.json", cacheTestDatabase("preload", {"0000000000000040"}, "p"));
    pack.add("p.png", cacheTestPNG(8, 4));
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.directory(), ""}));
    {
        std::lock_guard<std::mutex> lock(cache->streamPerformanceMutex);
        EXPECT_EQ(cache->streamLoadCount, 1u);
    }
    upload(0x40, 4, 4, {}, false);
    const Lookup l = lookup(0x40);
    EXPECT_TRUE(l.replaced);
    EXPECT_EQ(l.dimensions, (std::array<float, 3>{8.0f, 4.0f, 1.0f}));
    EXPECT_EQ(l.scale, (std::array<float, 2>{2.0f, 1.0f}));
    uint64_t used = 0, cached = 0, limit = 0;
    cache->getMemoryStats(used, cached, limit);
    EXPECT_EQ(used, 4u * 256);
    EXPECT_EQ(cached, 4u * 256);
    cache->unloadReplacements();
    EXPECT_FALSE(lookup(0x40).replaced);
    cache->getMemoryStats(used, cached, limit);
    EXPECT_EQ(used + cached, 0u);
}

TEST_F(TextureCacheDeviceTest, AStreamedTextureShowsItsLowMipPlaceholderUntilItArrives) {
    PackBuilder pack;
    pack.add("kiln.json", cacheTestDatabase("stream", {"0000000000000050", "0000000000000051"}, "s"));
    pack.add("s.png", cacheTestPNG(16, 8));
    std::vector<uint8_t> lowMip;
    appendLowMipRecord(lowMip, "s.png", 2, 1, std::vector<uint8_t>(8, 200));
    pack.add("kiln-low-mip-cache.bin", lowMip);
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.directory(), ""}));
    uint64_t used = 0, cached = 0, limit = 0;
    cache->getMemoryStats(used, cached, limit);
    EXPECT_EQ(used, 8u);
    GatedFileSystem* gate = gateFirstPack(false);
    upload(0x50, 4, 4, {}, false);
    Lookup l = lookup(0x50);
    EXPECT_TRUE(l.replaced);
    EXPECT_EQ(l.dimensions, (std::array<float, 3>{2.0f, 1.0f, 1.0f}));
    // A second texture of the same file waits for the same request.
    upload(0x51, 4, 4, {}, false);
    EXPECT_TRUE(lookup(0x51).replaced);
    gate->openGate();
    cache->waitForAllStreamThreads(false);
    upload(0x52, 4, 4, {}, false);  // a batch after the stream result
    for (uint64_t hash : {0x50, 0x51}) {
        l = lookup(hash);
        EXPECT_TRUE(l.replaced) << hash;
        EXPECT_EQ(l.dimensions, (std::array<float, 3>{16.0f, 8.0f, 1.0f})) << hash;
    }
    EXPECT_EQ(gate->asked(), std::vector<std::string>{"s.png"});
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        const ReplacementMap& replacements = cache->textureMap.replacementMap;
        EXPECT_TRUE(replacements.fileSystemPendingChecks.at(0).empty());
        // Both waiting textures were given the streamed one.
        EXPECT_EQ(replacements.loadedTextureMap.begin()->second.references, 2u);
    }
}

TEST_F(TextureCacheDeviceTest, ReplacementFilesBecomeTexturesOrNothing) {
    struct FileCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool made;
    };
    std::vector<uint8_t> fakeDDS = {'D', 'D', 'S', ' ', 1, 2, 3};
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    const FileCase cases[] = {
        {"PNG", cacheTestPNG(64, 64), true}, {"broken DDS", fakeDDS, false}, {"JPEG", jpeg, false},
        {"short", {0x89, 'P'}, false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<rhi::RenderBuffer> slot;
        Texture* texture = nullptr;
        record([&] {
            texture = TextureCache::loadTextureFromBytes(device.get(), worker->commandList.get(), c.bytes, slot);
        });
        EXPECT_EQ(texture != nullptr, c.made);
        if (texture != nullptr) {
            EXPECT_EQ(texture->memorySize, 16384u);
            EXPECT_EQ(texture->width, 64u);
            EXPECT_EQ(texture->mipmaps, 1u);
            const std::vector<uint8_t> texels = readTexture(texture->texture.get());
            EXPECT_EQ(texels[4 * (3 * 64 + 5) + 0], 5);
            EXPECT_EQ(texels[4 * (3 * 64 + 5) + 1], 3);
        }
        delete texture;
    }
}

TEST_F(TextureCacheDeviceTest, ADDSFileUploadsEveryLevel) {
    // RGBA8 100 x 1 (rows copied one by one into 512-byte pitches) and a
    // two-level 4 x 2 chain.
    struct DDSCase {
        uint32_t width, height, mips;
    };
    for (const DDSCase& c : {DDSCase{100, 1, 1}, DDSCase{4, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<uint8_t> file(148);
        std::memcpy(file.data(), "DDS ", 4);
        auto put = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
        put(12, c.height);
        put(16, c.width);
        put(28, c.mips);
        put(80, 0x4);
        std::memcpy(&file[84], "DX10", 4);
        put(128, 28);
        put(132, 3);
        put(140, 1);
        const std::vector<uint8_t> level0 = makePattern(size_t(c.width) * c.height * 4, 5);
        file.insert(file.end(), level0.begin(), level0.end());
        if (c.mips > 1) file.insert(file.end(), 8, 0xEE);
        std::unique_ptr<rhi::RenderBuffer> slot;
        Texture texture;
        bool made = false;
        record([&] { made = TextureCache::setDDS(&texture, device.get(), worker->commandList.get(), file.data(),
                                                 file.size(), slot); });
        ASSERT_TRUE(made);
        EXPECT_EQ(texture.mipmaps, c.mips);
        EXPECT_EQ(readTexture(texture.texture.get()), level0);
        // One byte short of the last level is refused.
        Texture shorter;
        record([&] { made = TextureCache::setDDS(&shorter, device.get(), worker->commandList.get(), file.data(),
                                                 file.size() - 1, slot); });
        EXPECT_FALSE(made);
        EXPECT_EQ(shorter.texture, nullptr);
    }
}

TEST_F(TextureCacheDeviceTest, LowMipCachesAreReadWholeOrNotAtAll) {
    std::unordered_map<std::string, ReplacementMap::LowMipCacheTexture> textures;
    auto load = [&](const std::vector<uint8_t>& file, uint64_t& total) {
        std::unique_ptr<rhi::RenderBuffer> slot;
        bool loaded = false;
        record([&] {
            loaded = cache->loadLowMipCache(device.get(), worker->commandList.get(), file.data(), file.size(), slot,
                                            textures, total);
        });
        return loaded;
    };
    // A bad second record: nothing is added, the first record's texture is deleted.
    std::vector<uint8_t> bad;
    appendLowMipRecord(bad, "a.png", 2, 2, std::vector<uint8_t>(16, 1));
    appendLowMipRecord(bad, "b.png", 2, 2, std::vector<uint8_t>(16, 2), "LOMX");
    uint64_t total = 0;
    EXPECT_FALSE(load(bad, total));
    EXPECT_TRUE(textures.empty());
    EXPECT_EQ(total, 0u);

    // Levels are aligned to 512 from the start of the file: the second record
    // starts at 512 + 16, its level at 1024.
    std::vector<uint8_t> first;
    appendLowMipRecord(first, "a.png", 2, 2, std::vector<uint8_t>(16, 1));
    ASSERT_TRUE(load(first, total));
    EXPECT_EQ(total, 16u);
    std::vector<uint8_t> second;
    const std::vector<uint8_t> texels = makePattern(16, 9);
    appendLowMipRecord(second, "a\\png", 2, 2, std::vector<uint8_t>(16, 3));
    appendLowMipRecord(second, "a.png", 2, 2, std::vector<uint8_t>(16, 4));  // an earlier pack has it: skipped
    appendLowMipRecord(second, "b.png", 2, 2, texels);
    ASSERT_TRUE(load(second, total));
    EXPECT_EQ(total, 48u);
    ASSERT_EQ(textures.size(), 3u);
    ASSERT_TRUE(textures.contains("a/png"));
    EXPECT_EQ(readTexture(textures.at("b.png").texture->texture.get()), texels);
    EXPECT_EQ(readTexture(textures.at("a.png").texture->texture.get()), std::vector<uint8_t>(16, 1));

    // Records that cannot make a texture are refused.
    std::vector<uint8_t> zero;
    appendLowMipRecord(zero, "z.png", 0, 2, {});
    EXPECT_FALSE(load(zero, total));
    std::vector<uint8_t> pitch;
    appendLowMipRecord(pitch, "p.png", 4, 1, std::vector<uint8_t>(16, 1));
    std::memcpy(&pitch[32], "\x08\0\0\0", 4);  // row pitch 8 below the 16 row bytes
    EXPECT_FALSE(load(pitch, total));
    for (auto& [path, entry] : textures) delete entry.texture;
}

TEST_F(TextureCacheDeviceTest, AReplacementWithANewFileIsRegisteredAndAppliedInOneBatch) {
    PackBuilder pack;
    pack.add("kiln.json", std::string("{}"));
    pack.add("n.png", cacheTestPNG(8, 4));
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.directory(), ""}));
    upload(0x60, 4, 4, {}, false);
    upload(0x61, 4, 4, {}, false);
    EXPECT_FALSE(lookup(0x60).replaced);

    ASSERT_TRUE(cache->addReplacement(0x60, "n.png", 0));
    upload(0x62, 4, 4, {}, false);  // a batch after the queued result
    Lookup l = lookup(0x60);
    EXPECT_TRUE(l.replaced);
    EXPECT_FALSE(l.half);
    EXPECT_EQ(l.dimensions, (std::array<float, 3>{8.0f, 4.0f, 1.0f}));
    Texture* texture = nullptr;
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        const ReplacementMap& replacements = cache->textureMap.replacementMap;
        EXPECT_TRUE(replacements.fileSystemPendingChecks.at(0).empty());
        texture = replacements.getFromRelativePath(0, "n.png");
    }
    // The upload thread is idle: its worker may record the read-back.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->texture->layout(), rhi::RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(readTexture(texture->texture.get())[4 * (2 * 8 + 5)], 5);

    // A second hash of the same file shares its texture.
    ASSERT_TRUE(cache->addReplacement(0x61, "n.png", 1));
    upload(0x63, 4, 4, {}, false);
    l = lookup(0x61);
    EXPECT_TRUE(l.replaced);
    EXPECT_TRUE(l.half);
    std::lock_guard<std::mutex> lock(cache->textureMapMutex);
    const ReplacementMap& replacements = cache->textureMap.replacementMap;
    ASSERT_EQ(replacements.loadedTextureMap.size(), 1u);
    EXPECT_EQ(replacements.loadedTextureMap.begin()->second.references, 2u);
    EXPECT_EQ(replacements.db.textures.size(), 2u);
}

TEST_F(TextureCacheDeviceTest, ANewDefaultShiftReachesEveryLiveTextureInTheNextBatch) {
    // Two preloaded entries without a declared shift follow the default
    // (half); one that declares none keeps it.
    nlohmann::json textures = nlohmann::json::array();
    for (const char* hash : {"0000000000000070", "0000000000000071"}) {
        textures.push_back({{"path", "p"}, {"hashes", {{"kiln", hash}}}, {"operation", "preload"}});
    }
    textures.push_back({{"path", "p"}, {"hashes", {{"kiln", "0000000000000072"}}}, {"operation", "preload"},
                        {"shift", "none"}});
    PackBuilder pack;
    pack.add("kiln.json", nlohmann::json{{"textures", textures}}.dump());
    pack.add("p.png", cacheTestPNG(8, 4));
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.directory(), ""}));
    for (uint64_t hash : {0x70, 0x71, 0x72}) upload(hash, 4, 4, {}, false);
    EXPECT_TRUE(lookup(0x70).half);
    EXPECT_TRUE(lookup(0x71).half);
    EXPECT_FALSE(lookup(0x72).half);

    cache->setReplacementDefaultShift(0);
    upload(0x73, 4, 4, {}, false);  // the next batch runs the queued checks
    for (uint64_t hash : {0x70, 0x71, 0x72}) {
        const Lookup l = lookup(hash);
        EXPECT_TRUE(l.replaced) << hash;
        EXPECT_FALSE(l.half) << hash;
    }
}

}  // namespace
}  // namespace Kiln
