// The upload tracker on a State without a device: synthetic TMEM, load
// records and RDRAM, a texture cache without workers (its upload queue is
// only filled), and dumps into a temporary folder.
#include "renderer/hle/texture_upload_tracker.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/guest/guest_memory.h"
#include "renderer/hle/state.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/textures/tmem_hash.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using qv::test::read_test_file;
using qv::test::read_test_text;

TileDescriptor trackerTile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem) {
    TileDescriptor tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmem;
    return tile;
}

class TextureUploadTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < rdram.size(); ++i) rdram[i] = static_cast<uint8_t>(i * 7 + 3);
        for (size_t i = 0; i < kTMEMBytes; ++i) state.rdp->tmem[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    void startDumping() {
        state.dumpDirectory = dumps.path();
        tracker().dumpedHashes.clear();
    }
    TextureUploadTracker& tracker() { return state.textureUploadTracker; }
    std::vector<TextureUpload>& queue() { return cache.textureUploadQueue; }
    std::filesystem::path dumpFile(uint64_t hash, const char* suffix) {
        return dumps / (TextureUploadTracker::dumpBaseName(hash) + suffix);
    }
    std::vector<uint8_t> rdramBytes(uint32_t start, uint32_t count) {
        return std::vector<uint8_t>(rdram.begin() + start, rdram.begin() + start + count);
    }
    // The files of one dump that exist, by suffix.
    std::vector<std::string> dumpedSuffixes(uint64_t hash) {
        std::vector<std::string> found;
        for (const char* suffix : {".tmem", ".rice.rdram", ".rice.json", ".rice.palette.rdram", ".rice.palette.json",
                                   ".tile.json"}) {
            if (std::filesystem::exists(dumpFile(hash, suffix))) found.push_back(suffix);
        }
        return found;
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(qv::kRdramSize);
    State state{rdram.data(), nullptr, nullptr};
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    qv::test::TempDir dumps;
};

TEST_F(TextureUploadTrackerTest, EachHashIsQueuedOnceUntilItIsForgotten) {
    const TileDescriptor tile = trackerTile(2, 2, 8, 16);
    const std::array<uint8_t, kTMEMBytes>& tmem = state.rdp->tmem;
    const uint64_t expected = hashTMEM(std::span<const uint8_t, kTMEMSize>(tmem.data(), kTMEMSize), tile, 32, 16,
                                       0x8000, 5);
    EXPECT_EQ(tracker().uploadTMEMTile(state, tile, &cache, 7, 32, 16, 0x8000), expected);
    EXPECT_EQ(tracker().uploadTMEMTile(state, tile, &cache, 8, 32, 16, 0x8000), expected);
    ASSERT_EQ(queue().size(), 1u);
    const TextureUpload& upload = queue()[0];
    EXPECT_EQ(upload.hash, expected);
    EXPECT_EQ(upload.creationFrame, 7u);
    EXPECT_EQ(upload.width, 32u);
    EXPECT_EQ(upload.height, 16u);
    EXPECT_EQ(upload.tlut, 0x8000u);
    EXPECT_EQ(upload.loadTile, tile);
    EXPECT_TRUE(upload.decodeTMEM);
    EXPECT_EQ(upload.bytesTMEM, std::vector<uint8_t>(tmem.begin(), tmem.end()));

    // Forgotten (an absent hash is ignored): queued again when next used.
    tracker().forgetHashes({expected, 0x1234});
    EXPECT_EQ(tracker().uploadTMEMTile(state, tile, &cache, 9, 32, 16, 0x8000), expected);
    ASSERT_EQ(queue().size(), 2u);
    EXPECT_EQ(queue()[1].creationFrame, 9u);

    // A known hash: queued once, without bytes, tile or palette, nothing dumped.
    startDumping();
    tracker().uploadHash(&cache, 10, 64, 32, 0xabc);
    tracker().uploadHash(&cache, 11, 64, 32, 0xabc);
    ASSERT_EQ(queue().size(), 3u);
    EXPECT_EQ(queue()[2].hash, 0xabcu);
    EXPECT_EQ(queue()[2].width, 64u);
    EXPECT_EQ(queue()[2].tlut, 0u);
    EXPECT_TRUE(queue()[2].bytesTMEM.empty());
    EXPECT_FALSE(queue()[2].decodeTMEM);
    EXPECT_EQ(queue()[2].loadTile, TileDescriptor{});
    EXPECT_TRUE(dumps.entries().empty());
}

TEST_F(TextureUploadTrackerTest, ARangeHashesItsBytesOffsetAndCountAndDumpsOnlyWithAPlausibleSize) {
    const std::array<uint8_t, kTMEMBytes>& tmem = state.rdp->tmem;
    const auto rangeHash = [&](uint32_t offset, uint32_t count, uint16_t offsetField, uint16_t countField) {
        std::vector<uint8_t> sequence(tmem.begin() + offset, tmem.begin() + offset + count);
        for (uint16_t value : {offsetField, countField}) {
            sequence.push_back(static_cast<uint8_t>(value));
            sequence.push_back(static_cast<uint8_t>(value >> 8));
        }
        return XXH3_64bits(sequence.data(), sequence.size());
    };
    startDumping();
    const TileDescriptor tile = trackerTile(2, 1, 4, 0);
    const uint64_t palette = tracker().uploadTMEMRange(state, tile, &cache, 3, 2048 + 128, 256, 16, 1, 0x8000);
    EXPECT_EQ(palette, rangeHash(2048 + 128, 256, 2048 + 128, 256));
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].bytesTMEM, std::vector<uint8_t>(tmem.begin() + 2048 + 128, tmem.begin() + 2048 + 384));
    EXPECT_EQ(queue()[0].tlut, 0u);
    EXPECT_EQ(queue()[0].loadTile, TileDescriptor{});
    EXPECT_FALSE(queue()[0].decodeTMEM);
    EXPECT_EQ(dumpedSuffixes(palette), (std::vector<std::string>{".tmem", ".rice.rdram", ".rice.json",
                                                                 ".rice.palette.rdram", ".rice.palette.json",
                                                                 ".tile.json"}));

    // A range past the end of TMEM hashes the bytes there are, with its own fields.
    EXPECT_EQ(tracker().uploadTMEMRange(state, tile, &cache, 3, 4000, 200, 1, 1, 0), rangeHash(4000, 96, 4000, 200));

    struct SizeCase {
        uint16_t width;
        uint16_t height;
    };
    const SizeCase sizes[] = {{0, 8}, {8, 0}, {4097, 8}, {8, 4097}, {65535, 65535}};
    uint16_t offset = 0;
    for (const SizeCase& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const size_t queued = queue().size();
        const uint64_t hash = tracker().uploadTMEMRange(state, tile, &cache, 4, offset++, 64, size.width, size.height,
                                                        0);
        EXPECT_EQ(queue().size(), queued + 1);
        EXPECT_TRUE(dumpedSuffixes(hash).empty());
        EXPECT_FALSE(tracker().dumpedHashes.contains(hash));
    }
}

TEST_F(TextureUploadTrackerTest, ATileIsDumpedWhateverItsSizeAndOncePerStartOfDumping) {
    const TileDescriptor tile = trackerTile(0, 2, 0, 0);
    // Dumping off: nothing written.
    const uint64_t hash = tracker().uploadTMEMTile(state, tile, &cache, 1, 0, 0, 0);
    EXPECT_TRUE(dumps.entries().empty());

    // Width 0 and an all-zero load record: size 0, so only TMEM and the tile.
    startDumping();
    tracker().uploadTMEMTile(state, tile, &cache, 1, 0, 0, 0);
    EXPECT_EQ(dumpedSuffixes(hash), (std::vector<std::string>{".tmem", ".tile.json"}));
    const std::vector<uint8_t> tmem(state.rdp->tmem.begin(), state.rdp->tmem.end());
    EXPECT_EQ(read_test_file(dumpFile(hash, ".tmem")), tmem);
    EXPECT_EQ(queue().size(), 1u);

    // Not again while dumping stays on, even after being forgotten and re-queued.
    std::filesystem::remove(dumpFile(hash, ".tmem"));
    tracker().forgetHashes({hash});
    tracker().uploadTMEMTile(state, tile, &cache, 2, 0, 0, 0);
    EXPECT_EQ(queue().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dumpFile(hash, ".tmem")));

    // Stopping keeps the set; starting again empties it and dumps again.
    state.dumpDirectory.clear();
    tracker().uploadTMEMTile(state, tile, &cache, 3, 0, 0, 0);
    EXPECT_TRUE(tracker().dumpedHashes.contains(hash));
    startDumping();
    tracker().uploadTMEMTile(state, tile, &cache, 3, 0, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(dumpFile(hash, ".tmem")));
}

TEST_F(TextureUploadTrackerTest, DumpFilesHoldTheLoadedBytesAndExactDescriptions) {
    LoadOperation load;
    load.type = LoadOperation::Tile;
    load.tile = trackerTile(2, 2, 8, 4);
    load.tile.cms = 1;
    load.tile.cmt = 2;
    load.tile.masks = 5;
    load.tile.maskt = 4;
    load.tile.shifts = 3;
    load.tile.shiftt = 11;
    load.tile.uls = 4;   // texel 1
    load.tile.ult = 8;   // row 2
    load.tile.lrs = 60;  // texel 15
    load.tile.lrt = 36;  // row 9
    load.texture = {0x1000, 0, 2, 32};
    state.rdp->loadOperationTable[4] = load;
    LoadOperation lut;
    lut.type = LoadOperation::TLUT;
    lut.tile.lrs = 15 << 2;
    lut.texture = {0x2000, 0, 2, 16};
    state.rdp->loadOperationTable[256] = lut;

    TileDescriptor tile = trackerTile(2, 2, 8, 4);
    tile.palette = 9;  // read only for 4-bit texels
    tile.masks = 4;
    tile.lrs = 60;
    tile.lrt = 36;
    startDumping();
    state.textureUploadTracker.dumpTexture(0xff, state, tile, 16, 10, 0x8000);
    EXPECT_EQ(dumps.entries(),
              (std::vector<std::string>{"00000000000000ff.v5.rice.json", "00000000000000ff.v5.rice.palette.json",
                                        "00000000000000ff.v5.rice.palette.rdram", "00000000000000ff.v5.rice.rdram",
                                        "00000000000000ff.v5.tile.json", "00000000000000ff.v5.tmem"}));

    // 64-byte rows from texel 1 of row 2; the draw's 10 rows of 64 bytes
    // reach further than the load's 8.
    EXPECT_EQ(read_test_file(dumpFile(0xff, ".rice.rdram")), rdramBytes(0x1000 + 2 * 64 + 2, 640));
    EXPECT_EQ(read_test_text(dumpFile(0xff, ".rice.json")), R"({
    "texture": {
        "address": 4096,
        "fmt": 0,
        "siz": 2,
        "width": 32
    },
    "tile": {
        "cms": 1,
        "cmt": 2,
        "fmt": 2,
        "line": 8,
        "lrs": 60,
        "lrt": 36,
        "masks": 5,
        "maskt": 4,
        "palette": 0,
        "shifts": 3,
        "shiftt": 11,
        "siz": 2,
        "tmem": 4,
        "uls": 4,
        "ult": 8
    },
    "type": "Tile"
}
)");
    // Sixteen 8-byte palette entries.
    EXPECT_EQ(read_test_file(dumpFile(0xff, ".rice.palette.rdram")), rdramBytes(0x2000, 128));
    EXPECT_EQ(read_test_text(dumpFile(0xff, ".rice.palette.json")), R"({
    "texture": {
        "address": 8192,
        "fmt": 0,
        "siz": 2,
        "width": 16
    },
    "tile": {
        "cms": 0,
        "cmt": 0,
        "fmt": 0,
        "line": 0,
        "lrs": 60,
        "lrt": 0,
        "masks": 0,
        "maskt": 0,
        "palette": 0,
        "shifts": 0,
        "shiftt": 0,
        "siz": 0,
        "tmem": 0,
        "uls": 0,
        "ult": 0
    },
    "type": "TLUT"
}
)");
    EXPECT_EQ(read_test_text(dumpFile(0xff, ".tile.json")), R"({
    "height": 10,
    "tile": {
        "cms": 0,
        "cmt": 0,
        "fmt": 2,
        "line": 8,
        "lrs": 60,
        "lrt": 36,
        "masks": 4,
        "maskt": 0,
        "palette": 9,
        "shifts": 0,
        "shiftt": 0,
        "siz": 2,
        "tmem": 4,
        "uls": 0,
        "ult": 0
    },
    "tlut": "RGBA16",
    "width": 16
}
)");
}

TEST_F(TextureUploadTrackerTest, EachLoadTypeGivesItsRangeAndPalettesFollowTheTileSize) {
    struct LoadCase {
        const char* name;
        LoadOperation load;
        TileDescriptor tile;  // the draw's
        uint16_t width, height;
        uint32_t tlut;
        uint32_t start, size;  // the expected ".rice.rdram" range
        const char* loadType;
        const char* tlutName;
    };
    LoadOperation block;
    block.type = LoadOperation::Block;
    block.tile = trackerTile(0, 2, 0, 0);
    block.tile.lrs = 255;  // 256 texels of 16 bits
    block.tile.ult = 2;    // taken as stored: two rows of the 16-byte stride
    block.texture = {0x3000, 0, 1, 16};
    LoadOperation lut;
    lut.type = LoadOperation::TLUT;
    lut.texture = {0x4000, 0, 2, 16};  // 32-byte rows
    LoadOperation unknown = lut;
    unknown.type = 7;
    const LoadCase cases[] = {
        // loadBytes (255 >> 2) * 8 + 8 = 512 above the draw's 4 rows of 64 bytes
        {"block", block, trackerTile(0, 2, 8, 0), 16, 4, 0, 0x3000 + 2 * 16, 512, "Block", "None"},
        // a TLUT record loads nothing: drawBytes alone, rows as wide as its stride
        {"tlut record", lut, trackerTile(0, 1, 0, 0), 8, 4, 0xC000, 0x4000, 128, "TLUT", "IA16"},
        {"unknown type", unknown, trackerTile(0, 1, 0, 0), 8, 4, 0x4000, 0x4000, 128, "Tile", "None"},
    };
    startDumping();
    uint64_t hash = 1;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        state.rdp->loadOperationTable[c.tile.tmem] = c.load;
        state.textureUploadTracker.dumpTexture(hash, state, c.tile, c.width, c.height, c.tlut);
        EXPECT_EQ(read_test_file(dumpFile(hash, ".rice.rdram")), rdramBytes(c.start, c.size));
        EXPECT_NE(read_test_text(dumpFile(hash, ".rice.json")).find(std::string("\"type\": \"") + c.loadType + "\""),
                  std::string::npos);
        EXPECT_NE(read_test_text(dumpFile(hash, ".tile.json")).find(std::string("\"tlut\": \"") + c.tlutName + "\""),
                  std::string::npos);
        // Palette files with any TLUT mode; the all-zero record at 256 gives
        // pbytes 8 here (one entry from address 0).
        EXPECT_EQ(std::filesystem::exists(dumpFile(hash, ".rice.palette.json")), c.tlut != 0);
        ++hash;
    }

    // A 4-bit tile reads the palette record of its palette number, TMEM
    // addresses wrapping at 512 words; pbytes 0 writes the description only.
    LoadOperation none;
    none.type = LoadOperation::TLUT;
    none.tile.uls = 4;  // lrs - uls + 1 entries = 0
    none.texture = {0x5000, 0, 2, 0};
    state.rdp->loadOperationTable[256 + 16 * 3] = none;
    TileDescriptor fourBit = trackerTile(2, 0, 1, 512 + 40);  // tmem 552 reads record 40
    fourBit.palette = 3;
    state.rdp->loadOperationTable[40] = lut;
    state.textureUploadTracker.dumpTexture(0x100, state, fourBit, 8, 1, 0x8000);
    EXPECT_EQ(read_test_file(dumpFile(0x100, ".rice.rdram")), rdramBytes(0x4000, 32));
    EXPECT_TRUE(std::filesystem::exists(dumpFile(0x100, ".rice.palette.json")));
    EXPECT_FALSE(std::filesystem::exists(dumpFile(0x100, ".rice.palette.rdram")));
    EXPECT_NE(read_test_text(dumpFile(0x100, ".rice.palette.json")).find("\"address\": 20480"), std::string::npos);

    // Palette 32 of a 4-bit tile: 256 + 512 wraps to the record at 256.
    fourBit.palette = 32;
    LoadOperation wrapped = lut;
    wrapped.texture.address = 0x6000;
    state.rdp->loadOperationTable[256] = wrapped;
    state.textureUploadTracker.dumpTexture(0x101, state, fourBit, 8, 1, 0x8000);
    EXPECT_EQ(read_test_file(dumpFile(0x101, ".rice.palette.rdram")), rdramBytes(0x6000, 8));
}

TEST_F(TextureUploadTrackerTest, RangesPastTheConsoleMemoryAreClippedAndUnopenableFilesSkipped) {
    LoadOperation load;
    load.type = LoadOperation::Tile;
    load.tile.lrt = 3 << 2;                           // 4 rows
    load.texture = {qv::kConsoleRamSize - 48, 0, 2, 16};  // 32-byte rows, 48 bytes left
    state.rdp->loadOperationTable[0] = load;
    startDumping();
    const TileDescriptor tile = trackerTile(0, 2, 0, 0);
    state.textureUploadTracker.dumpTexture(1, state, tile, 16, 4, 0);
    EXPECT_EQ(read_test_file(dumpFile(1, ".rice.rdram")), rdramBytes(qv::kConsoleRamSize - 48, 48));

    // Wholly outside: the file is there and empty.
    load.texture.address = 0xFFFFFFF0u;
    state.rdp->loadOperationTable[0] = load;
    state.textureUploadTracker.dumpTexture(2, state, tile, 16, 4, 0);
    EXPECT_TRUE(std::filesystem::exists(dumpFile(2, ".rice.rdram")));
    EXPECT_TRUE(read_test_file(dumpFile(2, ".rice.rdram")).empty());

    // A dump folder that does not exist: nothing is written, nothing fails,
    // and the hash counts as dumped.
    state.dumpDirectory = dumps / "missing";
    state.textureUploadTracker.dumpTexture(3, state, tile, 16, 4, 0x8000);
    EXPECT_FALSE(std::filesystem::exists(dumps / "missing"));
    EXPECT_TRUE(state.textureUploadTracker.dumpedHashes.contains(3));
}

}  // namespace
}  // namespace Kiln
