#include "renderer/textures/texture_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "renderer/textures/texture.h"

namespace Kiln::textures_texture_map_test {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

Texture* makeTexture(uint32_t width, uint32_t height, uint64_t memorySize = 0, uint32_t mipmaps = 0) {
    Texture* texture = new Texture();
    texture->width = width;
    texture->height = height;
    texture->memorySize = memorySize;
    texture->mipmaps = mipmaps;
    return texture;
}

bool isLive(TextureMap& map, uint64_t hash) { return map.hashMap.contains(hash); }

TEST(TextureMapTest, EvictionWindowGrowsWithTheAgeOfUse) {
    struct WindowCase {
        uint64_t created, lastUse, keptAt, evictedAt;
    };
    const WindowCase cases[] = {
        {100, 100, 107, 108},  // age 0: window 8
        {0, 500, 627, 628},    // age 500: window 128
        {0, 60, 119, 120},     // age 60: window 60
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "created " << c.created << ", used " << c.lastUse);
        TextureMap map;
        map.add(0xAB, c.created, makeTexture(8, 8));
        TextureMap::UseResult result;
        ASSERT_TRUE(map.use(0xAB, c.lastUse, result));
        std::vector<uint64_t> evicted;
        EXPECT_FALSE(map.evict(c.keptAt, evicted));
        EXPECT_TRUE(evicted.empty());
        EXPECT_TRUE(map.evict(c.evictedAt, evicted));
        EXPECT_EQ(evicted, std::vector<uint64_t>{0xAB});
        EXPECT_FALSE(isLive(map, 0xAB));
        EXPECT_EQ(map.textures[0], nullptr);
        EXPECT_EQ(map.freeSpaces, std::vector<uint32_t>{0});
        EXPECT_EQ(map.evictedTextures.size(), 1u);
    }
}

TEST(TextureMapTest, EvictionWalkSkipsYoungEntriesAndStopsAtThisFrame) {
    TextureMap map;
    for (uint64_t hash : {1, 2, 3, 4}) map.add(hash, 0, makeTexture(4, 4));
    TextureMap::UseResult result;
    map.use(1, 5, result);    // old enough
    map.use(2, 195, result);  // young: skipped
    map.use(3, 200, result);  // this frame: the walk stops here
    map.use(4, 5, result);    // old, but in front of the stop (a use may store an older frame)
    std::vector<uint64_t> evicted;
    EXPECT_TRUE(map.evict(200, evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{1});
    EXPECT_TRUE(isLive(map, 2));
    EXPECT_TRUE(isLive(map, 3));
    EXPECT_TRUE(isLive(map, 4));
}

TEST(TextureMapTest, FreedIndexesAreReusedLastInFirstOut) {
    TextureMap map;
    for (uint64_t hash : {1, 2, 3}) map.add(hash, 0, makeTexture(4, 4));
    std::vector<uint64_t> evicted;
    map.evict(1000, evicted);
    EXPECT_EQ(evicted.size(), 3u);
    const uint32_t top = map.freeSpaces.back();
    const uint32_t versionBefore = map.versions[top];
    map.add(9, 1000, makeTexture(16, 2));
    ASSERT_TRUE(map.hashMap.contains(9));
    EXPECT_EQ(*map.hashMap.find(9), top);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.versions[top], versionBefore + 1);
    TextureMap::UseResult result;
    ASSERT_TRUE(map.use(9, 1000, result));
    EXPECT_EQ(result.index, top);
    EXPECT_EQ(result.textureDimensions, (std::array<float, 3>{16.0f, 2.0f, 1.0f}));
    EXPECT_FALSE(result.textureReplaced);
}

// A device without descriptor indexing samples only the indices below the
// limit. With textures past it, the least recently used ones below it that no
// recent frame used make room, the ones past it leave, and their next upload
// takes the lowest free index.
TEST(TextureMapTest, TexturesPastTheIndexLimitMoveBelowIt) {
    TextureMap map;
    map.indexLimit = 6;
    for (uint64_t hash = 1; hash <= 8; ++hash) map.add(hash, 0, makeTexture(4, 4));  // indices 0 to 7
    TextureMap::UseResult result;
    for (uint64_t hash = 3; hash <= 6; ++hash) map.use(hash, 57 + hash, result);  // inside their window
    for (uint64_t hash : {1, 2}) map.use(hash, 97, result);                       // recent: they stay
    for (uint64_t hash : {7, 8}) map.use(hash, 98, result);                       // past the limit
    std::vector<uint64_t> evicted;
    EXPECT_TRUE(map.evict(100, evicted));
    EXPECT_EQ(evicted, (std::vector<uint64_t>{3, 4, 5, 6, 8, 7}));
    EXPECT_TRUE(isLive(map, 1));
    EXPECT_TRUE(isLive(map, 2));
    map.add(8, 100, makeTexture(4, 4));
    ASSERT_TRUE(map.use(8, 100, result));
    EXPECT_EQ(result.index, 2u);

    // Below the limit nothing more goes than the windows take.
    map.add(7, 100, makeTexture(4, 4));
    EXPECT_FALSE(map.evict(101, evicted));
}

TEST(TextureMapTest, UnknownHashReportsNothingFound) {
    TextureMap map;
    TextureMap::UseResult result;
    result.index = 7;
    result.textureReplaced = true;
    result.textureDimensions = {3.0f, 3.0f, 3.0f};
    result.hasMipmaps = true;
    result.shiftedByHalf = true;
    result.textureScale = {2.0f, 2.0f};
    EXPECT_FALSE(map.use(0x1234, 1, result));
    EXPECT_EQ(result.index, 0u);
    EXPECT_FALSE(result.textureReplaced);
    EXPECT_EQ(result.textureDimensions, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(result.textureScale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_FALSE(result.hasMipmaps);
    EXPECT_FALSE(result.shiftedByHalf);
}

TEST(TextureMapTest, ReplacementScalesAndSameReplacementOnlyFlipsTheHalfShift) {
    TextureMap map;
    std::vector<Texture*> pending;
    map.add(5, 0, makeTexture(32, 16));
    Texture* replacement = map.replacementMap.addLoadedTexture(makeTexture(128, 32, kMiB, 3), 0, "a.dds", true,
                                                               pending);
    const uint32_t globalBefore = map.globalVersion;
    map.replace(5, replacement, false, true);
    EXPECT_EQ(map.versions[0], 2u);
    EXPECT_EQ(map.globalVersion, globalBefore + 1);
    TextureMap::UseResult result;
    ASSERT_TRUE(map.use(5, 1, result));
    EXPECT_TRUE(result.textureReplaced);
    EXPECT_EQ(result.textureScale, (std::array<float, 2>{4.0f, 2.0f}));
    EXPECT_EQ(result.textureDimensions, (std::array<float, 3>{128.0f, 32.0f, 3.0f}));
    EXPECT_TRUE(result.hasMipmaps);
    EXPECT_FALSE(result.shiftedByHalf);
    EXPECT_EQ(map.replacementMap.usedMemory, kMiB);

    map.replace(5, replacement, true, true);
    EXPECT_EQ(map.versions[0], 2u);
    EXPECT_EQ(map.globalVersion, globalBefore + 1);
    EXPECT_TRUE(map.halfShifts[0]);
    // One reference, however often the same replacement is set.
    EXPECT_EQ(map.replacementMap.loadedTextureMap.begin()->second.references, 1u);

    map.replacementMapEnabled = false;
    ASSERT_TRUE(map.use(5, 2, result));
    EXPECT_FALSE(result.textureReplaced);
    EXPECT_EQ(result.textureDimensions, (std::array<float, 3>{32.0f, 16.0f, 1.0f}));
    EXPECT_TRUE(pending.empty());
}

TEST(TextureMapTest, EvictToLimitTakesTheTextureReleasedLongestAgo) {
    TextureMap map;
    ReplacementMap& replacements = map.replacementMap;
    std::vector<Texture*> pending;
    Texture* a = replacements.addLoadedTexture(makeTexture(4, 4, 10 * kMiB), 0, "a.dds", true, pending);
    Texture* b = replacements.addLoadedTexture(makeTexture(4, 4, 20 * kMiB), 0, "b.dds", true, pending);
    Texture* c = replacements.addLoadedTexture(makeTexture(4, 4, 70 * kMiB), 0, "c.dds", true, pending);
    replacements.fileSystemStreamSets.resize(1);
    replacements.fileSystemStreamSets[0] = {"a.dds", "b.dds", "c.dds"};
    for (uint64_t hash : {1, 2, 3}) map.add(hash, 0, makeTexture(4, 4));
    map.replace(1, a, false, true);
    map.replace(2, b, false, true);
    map.replace(3, c, false, true);
    EXPECT_EQ(replacements.usedMemory, 100 * kMiB);
    // B is released first, A last; C stays referenced.
    map.replace(2, nullptr, false, false);
    map.replace(1, nullptr, false, false);
    EXPECT_EQ(replacements.usedMemory, 70 * kMiB);
    EXPECT_EQ(replacements.cachedMemory, 100 * kMiB);
    replacements.memoryLimit = 90 * kMiB;
    replacements.evictToLimit(map.evictedTextures);
    EXPECT_EQ(map.evictedTextures, std::vector<Texture*>{b});
    EXPECT_EQ(replacements.cachedMemory, 80 * kMiB);
    EXPECT_EQ(replacements.getFromRelativePath(0, "b.dds"), nullptr);
    EXPECT_EQ(replacements.getFromRelativePath(0, "a.dds"), a);
    EXPECT_EQ(replacements.fileSystemStreamSets[0], (ReplacementStreamSet{"a.dds", "c.dds"}));
    // Referenced textures stay whatever the budget.
    replacements.memoryLimit = 0;
    replacements.evictToLimit(map.evictedTextures);
    EXPECT_EQ(replacements.getFromRelativePath(0, "c.dds"), c);
    EXPECT_EQ(replacements.cachedMemory, 70 * kMiB);
}

TEST(TextureMapTest, PreloadedTexturesAreCountedOnceAndNeverEvictedEvenWhenUsed) {
    TextureMap map;
    ReplacementMap& replacements = map.replacementMap;
    std::vector<Texture*> pending;
    Texture* preload = replacements.addLoadedTexture(makeTexture(4, 4, 8 * kMiB), 0, "p.png", false, pending);
    EXPECT_EQ(replacements.usedMemory, 8 * kMiB);
    EXPECT_EQ(replacements.cachedMemory, 8 * kMiB);
    map.add(1, 0, makeTexture(4, 4));
    map.add(2, 0, makeTexture(4, 4));
    // A use with a reference (a stall or stream check of the same file) and one without.
    map.replace(1, preload, false, true);
    map.replace(2, preload, false, false);
    EXPECT_TRUE(map.trackedUsage[0]);
    EXPECT_TRUE(map.trackedUsage[1]);
    EXPECT_EQ(replacements.usedMemory, 8 * kMiB);
    std::vector<uint64_t> evicted;
    map.evict(1000, evicted);
    EXPECT_EQ(evicted.size(), 2u);
    EXPECT_EQ(replacements.usedMemory, 8 * kMiB);
    replacements.evictToLimit(map.evictedTextures);
    EXPECT_EQ(replacements.getFromRelativePath(0, "p.png"), preload);
}

TEST(TextureMapTest, ATextureOfThePackShownWithoutAReferenceRequestStillCountsOne) {
    TextureMap map;
    ReplacementMap& replacements = map.replacementMap;
    std::vector<Texture*> pending;
    Texture* loaded = replacements.addLoadedTexture(makeTexture(4, 4, kMiB), 0, "s.dds", true, pending);
    map.add(1, 0, makeTexture(4, 4));
    map.replace(1, loaded, false, false);  // a preload check of a file loaded by a stall
    replacements.memoryLimit = 0;
    replacements.evictToLimit(map.evictedTextures);
    EXPECT_EQ(replacements.getFromRelativePath(0, "s.dds"), loaded);
    EXPECT_TRUE(map.evictedTextures.empty());
}

TEST(TextureMapTest, PathKeyHashesTheIndexThenThePath) {
    EXPECT_NE(replacementPathKey(0, "a.dds"), replacementPathKey(1, "a.dds"));
    EXPECT_EQ(replacementPathKey(3, "x/y.png"), replacementPathKey(3, std::string("x/y.png")));
    std::vector<Texture*> pending;
    ReplacementMap replacements;
    Texture* first = replacements.addLoadedTexture(makeTexture(1, 1), 2, "x.png", true, pending);
    Texture* second = makeTexture(1, 1);
    EXPECT_EQ(replacements.addLoadedTexture(second, 2, "x.png", true, pending), first);
    EXPECT_EQ(pending, std::vector<Texture*>{second});
    delete second;
}

}  // namespace
}  // namespace Kiln::textures_texture_map_test