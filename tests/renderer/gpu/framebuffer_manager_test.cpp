// The framebuffer manager on the CPU: record geometry over a frame, the
// newest writer of a range, RAM change detection, TMEM regions and the tile
// lookups they serve, rectangles of RAM ranges and tile-copy ids.

#include "renderer/gpu/framebuffer_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/guest/guest_memory.h"
#include "renderer/gpu/ram_change_store.h"

namespace Kiln {
namespace {

TEST(FramebufferManagerTest, AFrameKeepsTheTallestHeightAndTheNextStartsAgain) {
    FramebufferManager manager;
    manager.get(0x100000, 2, 320, 120);
    Framebuffer& record = manager.get(0x100000, 2, 320, 240);
    EXPECT_EQ(record.height, 240u);
    EXPECT_EQ(record.maxHeight, 240u);
    EXPECT_EQ(manager.get(0x100000, 2, 320, 120).height, 240u);
    manager.resetFrameState();
    EXPECT_EQ(manager.get(0x100000, 2, 320, 120).height, 120u);
    EXPECT_EQ(record.addressEnd, 0x100000u + 120 * 640);
}

TEST(FramebufferManagerTest, ANewWidthOrPixelSizeRestartsTheLoadedRows) {
    struct Case {
        const char* name;
        uint8_t siz;
        uint32_t width;
        bool widthChanged, sizChanged;
        uint32_t loadedRows, height;
    };
    const Case cases[] = {
        {"same geometry", 2, 320, false, false, 50, 240},
        {"new width, same height", 2, 256, true, false, 0, 200},
        {"new pixel size", 3, 320, false, true, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramebufferManager manager;
        Framebuffer& record = manager.get(0x200000, 2, 320, 240);
        record.loadedRows = 50;
        manager.get(0x200000, c.siz, c.width, 200);
        EXPECT_EQ(record.widthChanged, c.widthChanged);
        EXPECT_EQ(record.sizChanged, c.sizChanged);
        EXPECT_EQ(record.loadedRows, c.loadedRows);
        EXPECT_EQ(record.height, c.height);
        record.clearChangeFlags();
        EXPECT_FALSE(record.widthChanged || record.sizChanged || record.overwritten);
    }
    // The first get of a record reports a width change.
    FramebufferManager manager;
    EXPECT_TRUE(manager.get(0x300000, 0, 64, 8).widthChanged);
    EXPECT_FALSE(manager.find(0x300000)->sizChanged);
}

TEST(FramebufferManagerTest, TheNewestWriterOfARangeIsFoundAndTiesGoToTheLaterVisited) {
    FramebufferManager manager;
    Framebuffer& older = manager.get(0x100000, 2, 320, 240);  // 0x100000..0x125800
    Framebuffer& newer = manager.get(0x120000, 2, 320, 240);
    older.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(older.writeTimestamp, 1u);
    newer.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(manager.findMostRecentInRange(0x100000, 0x100010), &older);
    EXPECT_EQ(manager.findMostRecentInRange(0x121000, 0x121010), &newer);  // both hold it
    EXPECT_EQ(manager.findMostRecentInRange(0x0F0000, 0x100000), nullptr);  // ends where the first starts
    older.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(manager.findMostRecentInRange(0x121000, 0x121010), &older);
    // A colour and a depth image of one pair share a timestamp: maps are
    // walked by address, so the one at the higher address wins.
    newer.writeTimestamp = older.writeTimestamp;
    EXPECT_EQ(manager.findMostRecentInRange(0x121000, 0x121010), &newer);

    manager.markOverlapping(older, 0x100000, 0x125800);
    EXPECT_FALSE(older.overwritten);
    EXPECT_TRUE(newer.overwritten);
    const uint32_t gone[] = {0x120000, 0x555555};
    manager.discard(gone);
    EXPECT_EQ(manager.find(0x120000), nullptr);
    EXPECT_EQ(manager.find(0x100000), &older);
}

TEST(FramebufferManagerTest, DitherPatternIndexIsTheLargestCountFirstOnTies) {
    Framebuffer record;
    EXPECT_EQ(record.ditherPatternIndex(), 0u);
    const int32_t counts[4] = {2, 5, 5, 1};
    record.addToAccumulators(counts);
    EXPECT_EQ(record.ditherPatternIndex(), 1u);
    record.lastWriteType = 2;
    EXPECT_TRUE(record.lastWriteDiffers(1));
    EXPECT_FALSE(record.lastWriteDiffers(2));
    record.clearLastWrite();
    EXPECT_FALSE(record.lastWriteDiffers(1));
    EXPECT_TRUE(record.lastWriteRect.isEmpty());
}

class FramebufferRamTest : public ::testing::Test {
protected:
    std::vector<uint8_t> rdram = std::vector<uint8_t>(qv::kRdramSize, 0);
};

TEST_F(FramebufferRamTest, ARecordNeverDrawnIsSkippedByTheHashButReportedAsChanged) {
    FramebufferManager manager;
    Framebuffer& drawn = manager.get(0x1000, 2, 16, 4);
    drawn.ramBytes = 128;
    Framebuffer& readOnly = manager.get(0x8000, 2, 16, 4);  // ramBytes 0, ramHash 0
    manager.hashModifiedFramebuffers(rdram.data());
    EXPECT_NE(drawn.ramHash, 0u);
    EXPECT_EQ(readOnly.ramHash, 0u);

    std::vector<Framebuffer*> changed;
    manager.findChangedInRAM(rdram.data(), changed, false);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], &readOnly);
    rdram[0x1000 + 5] = 7;
    manager.findChangedInRAM(rdram.data(), changed, true);
    EXPECT_EQ(changed.size(), 2u);
    manager.findChangedInRAM(rdram.data(), changed, true);
    EXPECT_TRUE(changed.empty());
}

TEST_F(FramebufferRamTest, HashesAndSnapshotsStopAtTheEndOfGuestRAM) {
    FramebufferManager manager;
    const uint32_t address = qv::kRdramSize - 64;
    Framebuffer& record = manager.get(address, 2, 32, 4);  // 256 bytes, 192 past the end
    record.ramBytes = 256;
    std::memset(rdram.data() + address, 0xAB, 64);
    manager.hashModifiedFramebuffers(rdram.data());
    std::vector<Framebuffer*> changed;
    manager.findChangedInRAM(rdram.data(), changed, true);
    EXPECT_TRUE(changed.empty());
    RAMChangeStore store;
    manager.storeRAMContents(store, rdram.data(), 3);
    const auto entry = store.find(3, address);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->length, 64u);
    EXPECT_EQ(store.data(*entry)[63], 0xAB);
}

// TMEM regions as (start, end, has a tile) in list order.
struct RegionShape {
    uint32_t start, end;
    bool tile;
    bool operator==(const RegionShape&) const = default;
};
std::vector<RegionShape> regionShapes(const FramebufferManager& manager) {
    std::vector<RegionShape> shapes;
    for (const TMEMRegion& r : manager.tmemRegions) shapes.push_back({r.start, r.end, r.tile.isValid()});
    return shapes;
}

FramebufferTile testTile(uint8_t siz, uint8_t fmt, uint32_t width, uint32_t height, uint32_t lineWidth) {
    FramebufferTile tile;
    tile.address = 0x1000;
    tile.siz = siz;
    tile.fmt = fmt;
    tile.right = width;
    tile.bottom = height;
    tile.lineWidth = lineWidth;
    return tile;
}

// Records a load and gives its regions the tile and copy id.
void loadTile(FramebufferManager& manager, uint32_t tmem, uint32_t words, uint32_t mask, bool split,
              const FramebufferTile& tile, uint64_t id, bool drawn = true) {
    std::vector<TMEMRegion*> regions;
    manager.discardTMEMRegions(tmem, words, mask);
    manager.recordTMEMLoad(tile.address, tmem, words, mask, split, drawn, &regions);
    for (TMEMRegion* region : regions) {
        region->tile = tile;
        region->tileCopyId = id;
    }
}

TEST(FramebufferTMEMTest, DiscardsTrimSplitOrKeepTheRegionsTheyMeet) {
    FramebufferManager manager;
    loadTile(manager, 400, 300, 511, false, testTile(2, 0, 16, 4, 16), 1);
    EXPECT_EQ(regionShapes(manager), (std::vector<RegionShape>{{400, 700, true}}));
    manager.discardTMEMRegions(0, 200, 511);
    EXPECT_EQ(regionShapes(manager), (std::vector<RegionShape>{{400, 700, true}}));
    manager.discardTMEMRegions(450, 10, 511);
    EXPECT_EQ(regionShapes(manager), (std::vector<RegionShape>{{400, 450, false}, {460, 700, false}}));
    EXPECT_EQ(manager.tmemRegions.back().tileCopyId, 1u);

    struct Case {
        const char* name;
        uint32_t at, words;
        std::vector<RegionShape> left;
    };
    const Case cases[] = {
        {"covers it", 90, 30, {}},
        {"its head", 90, 20, {{110, 120, false}}},
        {"its tail", 110, 40, {{100, 110, false}}},
        {"from its start", 100, 5, {{105, 120, false}}},
        {"beside it", 120, 8, {{100, 120, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramebufferManager m;
        loadTile(m, 100, 20, 511, false, testTile(2, 0, 16, 4, 16), 1);
        m.discardTMEMRegions(c.at, c.words, 511);
        EXPECT_EQ(regionShapes(m), c.left);
    }
}

TEST(FramebufferTMEMTest, LoadsPastTheEndOfTMEMLeaveNoFragmentsBehind) {
    FramebufferManager manager;
    for (int i = 0; i < 1000; ++i) loadTile(manager, 400, 300, 511, false, testTile(2, 0, 16, 4, 16), 1);
    EXPECT_LE(manager.tmemRegions.size(), 2u);
    EXPECT_EQ(manager.tmemRegions.front().start, 400u);
    for (const TMEMRegion& region : manager.tmemRegions) EXPECT_LT(region.start, kTMEMWords);
}

TEST(FramebufferTMEMTest, ThirtyTwoBitTilesNeedTheUpperHalfWithTheSameCopy) {
    const FramebufferTile tile = testTile(3, 0, 16, 4, 16);
    FramebufferManager both;
    loadTile(both, 0, 32, 255, true, tile, 7);
    const TileLookup found = both.tileFromTMEM(0, 32, 16, 3, 0, false, 0);
    EXPECT_EQ(found.tileCopyId, 7u);
    EXPECT_EQ(found.width, 16u);
    EXPECT_EQ(found.height, 4u);
    EXPECT_FALSE(found.reinterpret);

    FramebufferManager lowOnly;
    loadTile(lowOnly, 0, 32, 255, false, tile, 7);
    EXPECT_EQ(lowOnly.tileFromTMEM(0, 32, 16, 3, 0, false, 0).width, 0u);

    FramebufferManager otherCopy;
    loadTile(otherCopy, 0, 32, 255, true, tile, 7);
    otherCopy.tmemRegions.front().tileCopyId = 8;  // the upper region came from another copy
    EXPECT_EQ(otherCopy.tileFromTMEM(0, 32, 16, 3, 0, false, 0).width, 0u);
}

TEST(FramebufferTMEMTest, ReinterpretationDependsOnTheTileAndTheReadFormat) {
    struct Case {
        const char* name;
        uint8_t tileSiz, tileFmt;
        uint32_t tileLine;
        uint8_t siz, fmt;
        uint32_t line;
        uint32_t width;  // 0: no copy
        bool reinterpret;
    };
    const Case cases[] = {
        {"RGBA16 as RGBA16", 2, 0, 16, 2, 0, 16, 16, false},
        {"depth as RGBA16", 2, 5, 16, 2, 0, 16, 16, false},
        {"RGBA16 as depth", 2, 0, 16, 2, 5, 16, 16, false},
        {"depth as IA16", 2, 5, 16, 2, 3, 16, 16, true},
        {"I8 as I8", 1, 4, 16, 1, 4, 16, 16, true},
        {"RGBA16 as I8, twice the line", 2, 0, 16, 1, 4, 32, 32, true},
        {"I8 as RGBA16, half the line", 1, 4, 32, 2, 0, 16, 16, true},
        {"RGBA16 as I8 on the same line", 2, 0, 16, 1, 4, 16, 0, false},
        {"RGBA16 as I8, three times the line", 2, 0, 16, 1, 4, 48, 0, false},
        {"RGBA32 as RGBA16 on a shorter line", 3, 0, 16, 2, 0, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramebufferManager manager;
        loadTile(manager, 0, 64, 511, false, testTile(c.tileSiz, c.tileFmt, c.tileLine, 4, c.tileLine), 3);
        const TileLookup lookup = manager.tileFromTMEM(0, 64, c.line, c.siz, c.fmt, false, 0);
        EXPECT_EQ(lookup.width, c.width);
        if (c.width == 0) continue;
        EXPECT_EQ(lookup.reinterpret, c.reinterpret);
        EXPECT_EQ(lookup.lineWidth, c.line);
        EXPECT_EQ(lookup.siz, c.tileSiz);
        EXPECT_EQ(lookup.fmt, c.tileFmt);
        EXPECT_EQ(lookup.tileCopyId, 3u);
    }
}

TEST(FramebufferTMEMTest, FramebufferDataIsReportedWhereNoCopyServes) {
    FramebufferManager manager;
    manager.recordTMEMLoad(0x1000, 256, 64, 511, false, true, nullptr);  // a palette load of drawn bytes
    manager.recordTMEMLoad(0x1000, 0, 8, 511, false, false, nullptr);    // texels not drawn this frame
    EXPECT_FALSE(manager.tileFromTMEM(0, 8, 16, 1, 2, false, 0).framebufferData);
    EXPECT_TRUE(manager.tileFromTMEM(0, 8, 16, 1, 2, true, 0).framebufferData);   // 8-bit: [256, 512)
    EXPECT_FALSE(manager.tileFromTMEM(0, 8, 16, 0, 2, true, 9).framebufferData);  // 4-bit palette 9: [400, 416)
    EXPECT_TRUE(manager.tileFromTMEM(0, 8, 16, 0, 2, true, 1).framebufferData);   // [272, 288)
    EXPECT_TRUE(manager.tileFromTMEM(260, 270, 16, 2, 0, false, 0).framebufferData);
    manager.resetTMEMRegionFlags();
    EXPECT_FALSE(manager.tileFromTMEM(260, 270, 16, 2, 0, false, 0).framebufferData);
}

TEST(FramebufferTMEMTest, RangesMapToRectanglesOfTheFramebuffer) {
    struct Case {
        const char* name;
        uint8_t siz;
        uint32_t width, height;
        uint32_t start, end, lineWidth, rows;
        bool ok;
        uint32_t left, top, right, bottom, line;
    };
    constexpr uint32_t a = 0x10000;  // the framebuffer's address
    const Case cases[] = {
        {"whole rows", 2, 32, 8, a, a + 64 * 4, 0, 0, true, 0, 0, 32, 4, 32},
        {"a line inside a row", 2, 32, 8, a + 64 + 16, a + 64 + 48, 0, 0, true, 8, 1, 32, 2, 24},
        {"given line and rows", 2, 32, 8, a + 128, a + 128 + 64 * 3, 16, 3, true, 0, 2, 16, 5, 16},
        {"clamped at the bottom", 2, 32, 8, a + 64 * 6, a + 64 * 12, 0, 0, true, 0, 6, 32, 8, 32},
        {"starts before: whole rows skipped", 2, 32, 8, a - 64 * 2 + 8, a + 64 * 2, 0, 0, true, 4, 0, 32, 1, 28},
        {"several rows from inside a row", 2, 32, 8, a + 8, a + 8 + 64 * 3, 0, 0, false, 0, 0, 0, 0, 0},
        {"odd byte of a 16-bit pixel", 2, 32, 8, a + 1, a + 30, 0, 0, false, 0, 0, 0, 0, 0},
        {"past the end", 2, 32, 8, a + 64 * 8, a + 64 * 9, 0, 0, false, 0, 0, 0, 0, 0},
        {"4-bit framebuffer", 0, 32, 8, a, a + 64, 0, 0, false, 0, 0, 0, 0, 0},
        {"width 0", 2, 0, 8, a - 64, a + 64, 0, 0, false, 0, 0, 0, 0, 0},
        {"one-pixel 4-bit rows", 0, 1, 8, a - 64, a + 64, 0, 0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramebufferManager manager;
        Framebuffer& framebuffer = manager.get(a, c.siz, c.width, c.height);
        framebuffer.lastWriteFmt = 3;
        framebuffer.ditherPatterns[2] = 4;
        FramebufferTile tile;
        ASSERT_EQ(manager.rectFromAddressRange(framebuffer, c.start, c.end, c.lineWidth, c.rows, tile), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(tile.left, c.left);
        EXPECT_EQ(tile.top, c.top);
        EXPECT_EQ(tile.right, c.right);
        EXPECT_EQ(tile.bottom, c.bottom);
        EXPECT_EQ(tile.lineWidth, c.line);
        EXPECT_EQ(tile.address, a);
        EXPECT_EQ(tile.fmt, 3u);
        EXPECT_EQ(tile.ditherPattern, 2u);
    }
}

TEST(FramebufferTileCopyIds, IdsComeNewInAGenerationAndFreeCopiesAreReusedAfterIt) {
    FramebufferManager manager;
    EXPECT_EQ(manager.obtainTileCopy(100, 37), 1u);
    EXPECT_EQ(manager.obtainTileCopy(100, 37), 2u);
    manager.resetTileCopies();
    // Neither was prepared (no texture): any size takes the lowest free id.
    EXPECT_EQ(manager.obtainTileCopy(8, 300), 1u);
    EXPECT_EQ(manager.tileCopies[1].width, 8u);
    EXPECT_EQ(manager.obtainTileCopy(8, 300), 2u);
    EXPECT_EQ(manager.obtainTileCopy(8, 300), 3u);
}

// TMEM keeps what a load put there from frame to frame: a copy a TMEM region
// still holds is what a later frame's draws sample without loading again, so
// no later frame hands its id out (as a reinterpretation's destination, say,
// which would then read and write one texture) until the region is gone.
TEST(FramebufferTileCopyIds, ACopyATMEMRegionHoldsIsNotHandedOutInALaterFrame) {
    FramebufferManager manager;
    const uint64_t held = manager.obtainTileCopy(64, 32);
    loadTile(manager, 0, 256, 511, false, testTile(1, 0, 64, 32, 64), held);
    manager.resetTileCopies();
    manager.resetFrameState();

    const uint64_t next = manager.obtainTileCopy(64, 32);
    EXPECT_NE(next, held);
    EXPECT_EQ(manager.tileFromTMEM(0, 256, 64, 1, 2, false, 0).tileCopyId, held);

    // A load over the region frees the copy for the next frame.
    manager.discardTMEMRegions(0, 256, 511);
    manager.resetTileCopies();
    EXPECT_EQ(manager.obtainTileCopy(64, 32), held);
}

TEST(FramebufferTileCopyIds, FramesOfNewCopiesWithoutPreparationKeepTheMapBounded) {
    FramebufferManager manager;
    for (uint32_t frame = 0; frame < 1000; ++frame) {
        for (uint32_t i = 0; i < 5; ++i) manager.obtainTileCopy(16 + frame % 64 + i, 8 + i);
        manager.resetTileCopies();
        manager.resetFrameState();
    }
    EXPECT_EQ(manager.tileCopies.size(), 5u);
}

}  // namespace
}  // namespace Kiln
