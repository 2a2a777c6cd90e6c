// The texture cache without a device: the table operations, holds, the
// replacement checks and pack loading and saving (a cache built without
// workers starts no thread and uploads nothing).
#include "renderer/textures/texture_cache.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/textures/texture.h"
#include "renderer/textures/tmem_hash.h"
#include "tests/support/pack_builder.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using qv::test::PackBuilder;

Texture* makeCacheTexture(uint32_t width, uint32_t height) {
    Texture* texture = new Texture();
    texture->width = width;
    texture->height = height;
    return texture;
}

class TextureCacheTest : public ::testing::Test {
protected:
    TextureCache cache{nullptr, nullptr, 0, nullptr};
};

TEST_F(TextureCacheTest, LookupReportsWhatTheTableHoldsAndNothingForUnknownHashes) {
    cache.textureMap.add(0x11, 3, makeCacheTexture(64, 32));
    uint32_t index = 99;
    std::array<float, 2> scale = {5.0f, 5.0f};
    std::array<float, 3> dimensions = {5.0f, 5.0f, 5.0f};
    bool replaced = true, mipmaps = true, half = true;
    EXPECT_TRUE(cache.lookupTexture(0x11, 4, index, scale, dimensions, replaced, mipmaps, half));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(dimensions, (std::array<float, 3>{64.0f, 32.0f, 1.0f}));
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(cache.touchTexture(0x11, 5, index));
    EXPECT_EQ(cache.textureMap.accessList.front().lastUse, 5u);

    index = 99;
    replaced = true;
    EXPECT_FALSE(cache.lookupTexture(0x22, 4, index, scale, dimensions, replaced, mipmaps, half));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(scale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(dimensions, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(replaced || mipmaps || half);
    EXPECT_FALSE(cache.touchTexture(0x22, 4, index));

    EXPECT_NE(cache.getTexture(0), nullptr);
    EXPECT_EQ(cache.getTexture(1), nullptr);
    EXPECT_EQ(cache.getTexture(0xFFFFFFFF), nullptr);
}

TEST_F(TextureCacheTest, EvictedTexturesLiveUntilTheLastHoldIsReleased) {
    cache.textureMap.add(0x11, 0, makeCacheTexture(8, 8));
    cache.holdEvictions();
    cache.holdEvictions();
    std::vector<uint64_t> evicted;
    EXPECT_TRUE(cache.evictUnused(100, evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{0x11});
    cache.releaseEvictions();
    EXPECT_EQ(cache.textureMap.evictedTextures.size(), 1u);
    cache.releaseEvictions();
    EXPECT_TRUE(cache.textureMap.evictedTextures.empty());
    EXPECT_EQ(cache.lockCounter, 0);
}

TEST_F(TextureCacheTest, StatisticsStartAtZeroAndFollowTheLimit) {
    EXPECT_EQ(cache.getAverageStreamMicroseconds(), 0u);
    cache.streamLoadTimeTotal = 10;
    cache.streamLoadCount = 4;
    EXPECT_EQ(cache.getAverageStreamMicroseconds(), 2u);
    cache.setMemoryLimit(123);
    uint64_t used = 1, cached = 1, limit = 0;
    cache.getMemoryStats(used, cached, limit);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(cached, 0u);
    EXPECT_EQ(limit, 123u);
}

ReplacementResolvedPath resolved(uint32_t pack, uint64_t hash, const std::string& path) {
    ReplacementResolvedPath entry;
    entry.fileSystemIndex = pack;
    entry.hash = hash;
    entry.relativePath = path;
    return entry;
}

TEST_F(TextureCacheTest, ChecksTakeTheLastPackAndHashOlderPacksTheOldWay) {
    ReplacementMap& replacements = cache.textureMap.replacementMap;
    std::vector<uint8_t> tmem(kTMEMSize);
    for (size_t i = 0; i < tmem.size(); ++i) tmem[i] = static_cast<uint8_t>(i * 7);
    TileDescriptor tile;
    tile.siz = 2;
    tile.line = 4;
    const uint64_t hash = 0x5555;
    const uint64_t oldHash = hashTMEM(std::span<const uint8_t, kTMEMSize>(tmem.data(), kTMEMSize), tile, 16, 8, 0, 2);
    replacements.resolvedHashMaps.resize(3);
    replacements.fileSystemHashVersions = {5, 2, 5};
    replacements.hashVersions = {2, 5};
    replacements.resolvedHashMaps[0][hash] = resolved(0, hash, "first.dds");
    replacements.resolvedHashMaps[1][oldHash] = resolved(1, oldHash, "old.dds");
    replacements.resolvedHashMaps[1][hash] = resolved(1, hash, "given.dds");

    std::vector<ReplacementResolvedPath> requests;
    cache.checkReplacement(hash, 16, 8, 0, tile, tmem, true, requests, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].relativePath, "old.dds");
    // Without a decode the given hash stands for every version.
    requests.clear();
    cache.checkReplacement(hash, 16, 8, 0, tile, tmem, false, requests, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].relativePath, "given.dds");
    // The last pack wins over the first.
    replacements.resolvedHashMaps[2][hash] = resolved(2, hash, "last.dds");
    requests.clear();
    cache.checkReplacement(hash, 16, 8, 0, tile, tmem, false, requests, 0);
    EXPECT_EQ(requests.at(0).relativePath, "last.dds");
    // A filter on another hash matches nothing.
    requests.clear();
    cache.checkReplacement(hash, 16, 8, 0, tile, tmem, false, requests, 0x77);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(cache.hasReplacement(hash));
    EXPECT_TRUE(cache.hasReplacement(oldHash));
    EXPECT_FALSE(cache.hasReplacement(0x77));
}

TEST_F(TextureCacheTest, UnloadDropsEveryReplacementAndKeepsThePerPackContainersSized) {
    ReplacementMap& replacements = cache.textureMap.replacementMap;
    replacements.fileSystems.resize(2);
    replacements.fileSystemStreamSets.resize(2);
    replacements.fileSystemPendingChecks.resize(2);
    replacements.fileSystemStreamSets[1].insert("a.dds");
    replacements.fileSystemPendingChecks[1].emplace("a.dds", resolved(1, 1, "a.dds"));
    replacements.singleDirectory = true;
    cache.textureMap.add(0x11, 0, makeCacheTexture(8, 8));
    std::vector<Texture*> pending;
    Texture* loaded = replacements.addLoadedTexture(makeCacheTexture(16, 16), 1, "a.dds", true, pending);
    cache.textureMap.replace(0x11, loaded, true, true);
    cache.streamLoadCount = 3;
    cache.streamLoadTimeTotal = 30;
    const uint32_t version = cache.textureMap.versions[0];

    cache.unloadReplacements();
    EXPECT_EQ(cache.textureMap.replacements[0], nullptr);
    EXPECT_FALSE(cache.textureMap.halfShifts[0]);
    EXPECT_EQ(cache.textureMap.versions[0], version + 1);
    EXPECT_TRUE(replacements.loadedTextureMap.empty());
    EXPECT_EQ(replacements.usedMemory, 0u);
    EXPECT_EQ(replacements.cachedMemory, 0u);
    EXPECT_FALSE(replacements.singleDirectory);
    EXPECT_EQ(cache.getAverageStreamMicroseconds(), 0u);
    EXPECT_EQ(cache.streamLoadCount, 0u);
    EXPECT_EQ(replacements.fileSystemStreamSets.size(), 2u);
    EXPECT_EQ(replacements.fileSystemPendingChecks.size(), 2u);
    EXPECT_TRUE(replacements.fileSystemStreamSets[1].empty());
    EXPECT_TRUE(replacements.fileSystemPendingChecks[1].empty());
    // No hold was outstanding: the loaded texture is gone already.
    EXPECT_TRUE(cache.textureMap.evictedTextures.empty());
}

std::string packDatabase(uint32_t hashVersion, const std::string& hash, const std::string& path) {
    nlohmann::json document = {
        {"configuration", {{"hashVersion", hashVersion}}},
        {"textures", nlohmann::json::array({{{"path", path}, {"hashes", {{"kiln", hash}}}, {"operation", "stall"}}})}};
    return document.dump();
}

TEST_F(TextureCacheTest, LoadingPacksResolvesTheirDatabasesLaterPacksFirst) {
    PackBuilder first;
    first.add("kiln.json", packDatabase(5, "00000000000000aa", "a"));
    first.add("a.png", std::string("png"));
    PackBuilder second;
    second.add("kiln.json", packDatabase(5, "00000000000000aa", "b"));
    second.add("b.png", std::string("png"));
    const std::vector<ReplacementDirectory> list = {{first.directory("one"), ""}, {second.zip("two.ktz"), ""}};
    ASSERT_TRUE(cache.loadReplacementDirectories(list));
    const ReplacementMap& replacements = cache.textureMap.replacementMap;
    EXPECT_EQ(replacements.fileSystems.size(), 2u);
    EXPECT_FALSE(replacements.singleDirectory);
    EXPECT_EQ(replacements.hashVersions, std::vector<uint32_t>{5});
    EXPECT_EQ(replacements.fileSystemPendingChecks.size(), 2u);
    std::vector<ReplacementResolvedPath> requests;
    cache.checkReplacement(0xaa, 4, 4, 0, {}, {}, false, requests, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fileSystemIndex, 1u);
    EXPECT_EQ(requests[0].relativePath, "b.png");
    EXPECT_FALSE(cache.saveReplacementDatabase());
}

TEST_F(TextureCacheTest, AFailedLoadKeepsThePacksOfTheLastGoodOneAndNamesTheProblem) {
    PackBuilder pack;
    pack.add("kiln.json", packDatabase(5, "00000000000000aa", "a"));
    pack.add("a.png", std::string("png"));
    ASSERT_TRUE(cache.loadReplacementDirectory({pack.directory("one"), ""}));
    EXPECT_TRUE(cache.textureMap.replacementMap.singleDirectory);
    qv::test::TempDir temp;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.loadReplacementDirectories({{temp / "missing", ""}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to identify what type of filesystem the path is.\n");
    const ReplacementMap& replacements = cache.textureMap.replacementMap;
    EXPECT_EQ(replacements.fileSystems.size(), 1u);
    EXPECT_EQ(replacements.directories.size(), 1u);
    EXPECT_EQ(replacements.directories[0].path, temp / "missing");
    EXPECT_FALSE(replacements.singleDirectory);
    // An empty list unloads everything and succeeds.
    EXPECT_TRUE(cache.loadReplacementDirectories({}));
    EXPECT_TRUE(cache.textureMap.replacementMap.fileSystems.empty());
    EXPECT_FALSE(cache.textureMap.replacementMap.singleDirectory);
}

TEST_F(TextureCacheTest, BadOrNewerDatabasesLeaveThePackLoadedWithoutTextures) {
    struct DatabaseCase {
        const char* name;
        std::string text;
        std::string message;
    };
    const DatabaseCase cases[] = {
        {"hash version 6", packDatabase(6, "00000000000000aa", "a"), ""},
        {"syntax error", "{\"textures\": [", "JSON parsing error: "},
    };
    for (const DatabaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        PackBuilder pack;
        pack.add("kiln.json", c.text);
        pack.add("a.png", std::string("png"));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(cache.loadReplacementDirectory({pack.zip(), ""}));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(0, c.message.size()), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(err, "");
        }
        const ReplacementMap& replacements = cache.textureMap.replacementMap;
        EXPECT_EQ(replacements.fileSystems.size(), 1u);
        EXPECT_TRUE(replacements.resolvedHashMaps.at(0).empty());
        EXPECT_EQ(replacements.fileSystemHashVersions.at(0), 0u);
        EXPECT_TRUE(replacements.hashVersions.empty());
        EXPECT_FALSE(cache.hasReplacement(0xaa));
    }
}

TEST_F(TextureCacheTest, SavingKeepsABackupAndNeverLeavesThePackWithoutItsDatabase) {
    PackBuilder pack;
    pack.add("kiln.json", packDatabase(5, "00000000000000aa", "a"));
    pack.add("a.png", std::string("png"));
    const std::filesystem::path folder = pack.directory("edit");
    const std::string original = qv::test::read_test_text(folder / "kiln.json");
    ASSERT_TRUE(cache.loadReplacementDirectory({folder, ""}));
    ASSERT_TRUE(cache.saveReplacementDatabase());
    const std::string firstSave = qv::test::read_test_text(folder / "kiln.json");
    EXPECT_EQ(qv::test::read_test_text(folder / "kiln.json.old"), original);
    EXPECT_FALSE(std::filesystem::exists(folder / "kiln.json.new"));
    std::ostringstream expected;
    ASSERT_TRUE(TextureCache::writeReplacementDatabase(cache.textureMap.replacementMap.db, expected));
    EXPECT_EQ(firstSave, expected.str());
    EXPECT_EQ(firstSave.back(), '\n');

    cache.textureMap.replacementMap.db.config.defaultOperation = ReplacementOperation::Preload;
    ASSERT_TRUE(cache.saveReplacementDatabase());
    EXPECT_EQ(qv::test::read_test_text(folder / "kiln.json.old"), firstSave);
    EXPECT_NE(qv::test::read_test_text(folder / "kiln.json"), firstSave);
}


// A folder pack for the editing operations: "a" (automatic operation and
// shift), "b" (stall, half), an entry without a path whose file is found by
// its hash, one whose file is missing, and the files a.png, b.png, c.png,
// sub/e.png and 00000000000000c1.png. Automatic shifts of b* resolve to none by a filter.
class TextureCacheEditingTest : public TextureCacheTest {
protected:
    void SetUp() override {
        nlohmann::json document = {
            {"configuration", {{"configurationVersion", 3}, {"defaultOperation", "stream"}}},
            {"textures",
             nlohmann::json::array({
                 {{"path", "a"}, {"hashes", {{"kiln", "00000000000000a1"}}}},
                 {{"path", "b"}, {"hashes", {{"kiln", "00000000000000a2"}}}, {"operation", "stall"}, {"shift", "half"}},
                 {{"hashes", {{"kiln", "00000000000000c1"}}}},
                 {{"hashes", {{"kiln", "00000000000000c2"}}}},
             })},
            {"shiftFilters", nlohmann::json::array({{{"wildcard", "b*"}, {"shift", "none"}}})}};
        pack.add("kiln.json", document.dump());
        for (const char* file : {"a.png", "b.png", "c.png", "sub/e.png", "00000000000000c1.png"}) pack.add(file, std::string("png"));
        folder = pack.directory("edit");
        ASSERT_TRUE(cache.loadReplacementDirectory({folder, ""}));
        ASSERT_TRUE(replacements().singleDirectory);
        for (uint64_t hash : {0xa1, 0xa2, 0xff}) cache.textureMap.add(hash, 0, makeCacheTexture(4, 4));
    }
    ReplacementMap& replacements() { return cache.textureMap.replacementMap; }
    const ReplacementResolvedPath& resolvedOf(uint64_t hash) { return replacements().resolvedHashMaps.at(0).at(hash); }
    // The hashes of the queued checks, in order; the queue is emptied.
    std::vector<uint64_t> takeChecks() {
        std::vector<uint64_t> hashes;
        for (const ReplacementResolvedPath& check : cache.replacementCheckQueue) hashes.push_back(check.hash);
        cache.replacementCheckQueue.clear();
        return hashes;
    }

    PackBuilder pack;
    std::filesystem::path folder;
};

TEST_F(TextureCacheEditingTest, DefaultsResolveTheAutomaticEntriesAgainAndCheckEveryLiveTexture) {
    EXPECT_EQ(resolvedOf(0xa1).operation, ReplacementOperation::Stream);
    cache.setReplacementDefaultOperation(0);
    EXPECT_EQ(replacements().db.config.defaultOperation, ReplacementOperation::Preload);
    EXPECT_EQ(resolvedOf(0xa1).operation, ReplacementOperation::Preload);
    EXPECT_EQ(resolvedOf(0xa2).operation, ReplacementOperation::Stall);  // declared
    ASSERT_EQ(cache.replacementCheckQueue.size(), 2u);
    EXPECT_EQ(cache.replacementCheckQueue[0].operation, ReplacementOperation::Preload);
    EXPECT_EQ(takeChecks(), (std::vector<uint64_t>{0xa1, 0xa2}));

    EXPECT_EQ(resolvedOf(0xa1).shift, ReplacementShift::Half);
    EXPECT_EQ(resolvedOf(0xc1).shift, ReplacementShift::Half);
    cache.setReplacementDefaultShift(0);
    EXPECT_EQ(replacements().db.config.defaultShift, ReplacementShift::None);
    EXPECT_EQ(resolvedOf(0xa1).shift, ReplacementShift::None);
    EXPECT_EQ(resolvedOf(0xa2).shift, ReplacementShift::Half);  // declared
    EXPECT_EQ(takeChecks(), (std::vector<uint64_t>{0xa1, 0xa2}));

    // Values no combo offers, and a default of Auto, change nothing.
    cache.setReplacementDefaultOperation(3);
    cache.setReplacementDefaultOperation(7);
    cache.setReplacementDefaultShift(2);
    EXPECT_EQ(replacements().db.config.defaultOperation, ReplacementOperation::Preload);
    EXPECT_EQ(replacements().db.config.defaultShift, ReplacementShift::None);
    EXPECT_TRUE(takeChecks().empty());
}

TEST_F(TextureCacheEditingTest, EntryEditsStoreTheEntryAndCheckOnlyTheirHash) {
    cache.setReplacementOperation(0xa1, 2);
    EXPECT_EQ(replacements().db.getReplacement(0xa1).operation, ReplacementOperation::Stall);
    EXPECT_EQ(replacements().db.getReplacement(0xa1).path, "a");
    EXPECT_EQ(resolvedOf(0xa1).declaredOperation, ReplacementOperation::Stall);
    EXPECT_EQ(resolvedOf(0xa1).operation, ReplacementOperation::Stall);
    EXPECT_EQ(takeChecks(), std::vector<uint64_t>{0xa1});

    // Back to Auto: the shift filter on b* decides the shift.
    cache.setReplacementShift(0xa2, 2);
    EXPECT_EQ(resolvedOf(0xa2).declaredShift, ReplacementShift::Auto);
    EXPECT_EQ(resolvedOf(0xa2).shift, ReplacementShift::None);
    EXPECT_EQ(takeChecks(), std::vector<uint64_t>{0xa2});

    // No database entry: nothing changes. A stored entry whose hash resolves
    // to no file is kept but checks nothing.
    const size_t entries = replacements().db.textures.size();
    cache.setReplacementOperation(0x99, 0);
    cache.setReplacementShift(0x99, 0);
    cache.setReplacementOperation(0xa1, 9);
    EXPECT_EQ(replacements().db.textures.size(), entries);
    EXPECT_EQ(replacements().db.getReplacement(0xa1).operation, ReplacementOperation::Stall);
    ReplacementTexture missing;
    missing.path = "gone";
    missing.hashes.kiln = "00000000000000bb";
    cache.updateReplacement(0xbb, missing);
    EXPECT_EQ(replacements().db.textures.size(), entries + 1);
    EXPECT_EQ(replacements().db.getReplacement(0xbb).path, "gone");
    EXPECT_FALSE(replacements().resolvedHashMaps[0].contains(0xbb));
    EXPECT_TRUE(takeChecks().empty());
}

TEST_F(TextureCacheEditingTest, UnusedEntriesAreThoseWithoutAPathWhoseFileWasNotFound) {
    cache.removeUnusedDatabaseEntries();
    const std::vector<ReplacementTexture>& textures = replacements().db.textures;
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0].path, "a");
    EXPECT_EQ(textures[1].path, "b");
    EXPECT_EQ(textures[2].hashes.kiln, "00000000000000c1");
    EXPECT_EQ(replacements().db.tableHashes.at(0xc1), 2u);
    EXPECT_FALSE(replacements().db.tableHashes.contains(0xc2));
    EXPECT_TRUE(takeChecks().empty());
}

TEST_F(TextureCacheEditingTest, AReplacementWithALoadedFileIsCheckedAtOnce) {
    std::vector<Texture*> pending;
    Texture* loaded = replacements().addLoadedTexture(makeCacheTexture(8, 8), 0, "c.png", true, pending);
    ASSERT_TRUE(cache.addReplacement(0xd1, "c.png", 0));
    const ReplacementTexture entry = replacements().db.getReplacement(0xd1);
    EXPECT_EQ(entry.path, "c");
    EXPECT_EQ(entry.hashes.kiln, "00000000000000d1");
    EXPECT_EQ(entry.hashes.rice, "");
    EXPECT_EQ(entry.operation, ReplacementOperation::Auto);
    EXPECT_EQ(entry.shift, ReplacementShift::None);
    const ReplacementResolvedPath& record = resolvedOf(0xd1);
    EXPECT_EQ(record.relativePath, "c.png");
    EXPECT_EQ(record.operation, ReplacementOperation::Stream);
    EXPECT_EQ(record.declaredOperation, ReplacementOperation::Auto);
    EXPECT_EQ(record.shift, ReplacementShift::None);
    EXPECT_EQ(record.declaredShift, ReplacementShift::None);
    EXPECT_TRUE(cache.streamResultQueue.empty());
    EXPECT_EQ(takeChecks(), std::vector<uint64_t>{0xd1});
    EXPECT_EQ(replacements().getFromRelativePath(0, "c.png"), loaded);

    // A written backslash is a folder separator.
    replacements().addLoadedTexture(makeCacheTexture(8, 8), 0, "sub/e.png", true, pending);
    ASSERT_TRUE(cache.addReplacement(0xd2, "sub\\e.png", 1));
    EXPECT_EQ(replacements().db.getReplacement(0xd2).path, "sub/e");
    EXPECT_EQ(resolvedOf(0xd2).relativePath, "sub/e.png");
    EXPECT_EQ(resolvedOf(0xd2).shift, ReplacementShift::Half);
    EXPECT_EQ(takeChecks(), std::vector<uint64_t>{0xd2});
}

TEST_F(TextureCacheEditingTest, ARefusedReplacementChangesNothing) {
    std::ofstream(folder.parent_path() / "outside.png") << "png";
    struct RefusalCase {
        const char* name;
        std::string path;
        uint32_t shift;
    };
    const RefusalCase cases[] = {
        {"missing file", "none.png", 0},
        {"outside the folder", "../outside.png", 0},
        {"absolute path", (folder / "a.png").string(), 0},
        {"empty path", "", 0},
        {"unknown shift", "a.png", 3},
        {"a new file without a device to load it on", "a.png", 0},
    };
    const size_t entries = replacements().db.textures.size();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cache.addReplacement(0xd3, c.path, c.shift));
        EXPECT_EQ(replacements().db.textures.size(), entries);
        EXPECT_FALSE(replacements().resolvedHashMaps[0].contains(0xd3));
        EXPECT_TRUE(cache.replacementCheckQueue.empty());
        EXPECT_TRUE(cache.streamResultQueue.empty());
    }
}

TEST_F(TextureCacheEditingTest, NothingIsEditedUnlessASingleFolderIsLoaded) {
    PackBuilder zipped;
    zipped.add("kiln.json", packDatabase(5, "00000000000000a1", "a"));
    zipped.add("a.png", std::string("png"));
    ASSERT_TRUE(cache.loadReplacementDirectory({zipped.zip(), ""}));
    takeChecks();
    const std::string before = replacements().db.write().dump();
    std::vector<Texture*> pending;
    replacements().addLoadedTexture(makeCacheTexture(8, 8), 0, "a.png", true, pending);
    cache.setReplacementDefaultOperation(0);
    cache.setReplacementDefaultShift(0);
    cache.removeUnusedDatabaseEntries();
    cache.setReplacementOperation(0xa1, 0);
    cache.setReplacementShift(0xa1, 0);
    cache.updateReplacement(0xa1, ReplacementTexture{});
    EXPECT_FALSE(cache.addReplacement(0xa1, "a.png", 0));
    EXPECT_EQ(replacements().db.write().dump(), before);
    EXPECT_EQ(resolvedOf(0xa1).operation, ReplacementOperation::Stall);
    EXPECT_TRUE(takeChecks().empty());
}

}  // namespace
}  // namespace Kiln
