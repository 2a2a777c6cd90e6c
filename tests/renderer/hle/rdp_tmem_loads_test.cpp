#include <gtest/gtest.h>
#include <xxhash.h>

#include <array>
#include <vector>

#include "renderer/hle/rdp.h"
#include "tests/support/exact_line.h"
#include "tests/support/rdp_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kImage = 0x200000;

class RDPLoads : public test::RDPFixture {
protected:
    // Replays the last recorded load in copy mode, as the frame's end does.
    void replayLast() {
        ASSERT_FALSE(workload().loadOperations.empty());
        const LoadOperation& load = workload().loadOperations.back();
        switch (load.type) {
            case LoadOperation::Block:
                rdp().loadBlockTMEM(load.tile, load.texture, false);
                break;
            case LoadOperation::TLUT:
                rdp().loadTLUTTMEM(load.tile, load.texture, false);
                break;
            default:
                rdp().loadTileTMEM(load.tile, load.texture, false);
                break;
        }
    }
    std::vector<uint8_t> source(uint32_t count) { return guest_bytes(qv::kGuestBase + kImage, count); }
};

TEST_F(RDPLoads, BlockLoadCopiesWordsAndDxtTogglesTheSwizzle) {
    struct Case {
        uint16_t dxt;
        uint32_t swizzleEvery;  // words between toggles, 0: never
    };
    for (const Case c : {Case{0, 0}, Case{0x800, 1}}) {
        SCOPED_TRACE(c.dxt);
        workload().loadOperations.clear();
        rdp().tmem.fill(0);
        seedPattern(kImage, 4096, c.dxt);
        rdp().setTextureImage(0, 2, 1, kImage);
        rdp().setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        state.drawStateChanges.clear();
        rdp().loadBlock(7, 0, 0, 2047, c.dxt);
        EXPECT_TRUE(state.drawStateChanges.isSet(DrawStateChange::Texture));
        ASSERT_EQ(workload().loadOperations.size(), 1u);
        const LoadOperation& load = workload().loadOperations[0];
        EXPECT_EQ(load.type, LoadOperation::Block);
        EXPECT_EQ(load.tileIndex, 7u);
        EXPECT_EQ(load.lrs, 2047u);
        EXPECT_EQ(load.lrt, c.dxt);
        EXPECT_EQ(load.tile.lrs, 2047u);
        EXPECT_EQ(load.texture.address, kImage);
        replayLast();

        const std::vector<uint8_t> bytes = source(4096);
        std::array<uint8_t, kTMEMBytes> expected{};
        for (uint32_t k = 0; k < 512; ++k) {
            const uint32_t x = (c.swizzleEvery != 0 && (k & 1) != 0) ? 4 : 0;
            for (uint32_t j = 0; j < 8; ++j) expected[(8 * k + j) ^ x] = bytes[8 * k + j];
        }
        EXPECT_EQ(rdp().tmem, expected);
    }
}

TEST_F(RDPLoads, BlockLoadsOutOfRangeRecordNothing) {
    rdp().setTextureImage(0, 2, 1, kImage);
    rdp().setTile(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    state.drawStateChanges.clear();
    rdp().loadBlock(0, 0, 0, 2048, 0);
    rdp().loadBlock(0, 8, 0, 4, 0);  // lrs < uls
    rdp().loadTile(0, 8, 0, 4, 0);
    EXPECT_TRUE(workload().loadOperations.empty());
    EXPECT_FALSE(state.drawStateChanges.any());
    // The coordinates are stored all the same.
    EXPECT_EQ(rdp().tiles[0].uls, 8u);
    EXPECT_EQ(rdp().tiles[0].lrs, 4u);
}

TEST_F(RDPLoads, RGBA32RowSplitsAcrossTheHalves) {
    const std::vector<uint8_t> texels = {0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23,
                                         0x30, 0x31, 0x32, 0x33, 0x40, 0x41, 0x42, 0x43};
    seed_bytes(qv::kGuestBase + kImage, texels);
    rdp().setTextureImage(0, 3, 4, kImage);
    rdp().setTile(1, 0, 3, 2, 0x10, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(1, 0, 0, 3 << 2, 0);
    replayLast();
    const uint32_t t = 0x10 * 8;
    const std::vector<uint8_t> low(rdp().tmem.begin() + t, rdp().tmem.begin() + t + 8);
    const std::vector<uint8_t> high(rdp().tmem.begin() + (t | 0x800), rdp().tmem.begin() + (t | 0x800) + 8);
    EXPECT_EQ(low, (std::vector<uint8_t>{0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41}));
    EXPECT_EQ(high, (std::vector<uint8_t>{0x12, 0x13, 0x22, 0x23, 0x32, 0x33, 0x42, 0x43}));
}

TEST_F(RDPLoads, TileLoadSkipsTheRowsTMEMWrapWouldOverwrite) {
    // 64 rows of 128 bytes into 4 KiB: only the last 32 survive.
    seedPattern(kImage, 64 * 128, 3);
    rdp().setTextureImage(0, 2, 64, kImage);
    rdp().setTile(0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 63 << 2, 63 << 2);
    const LoadOperation& load = workload().loadOperations.back();
    EXPECT_EQ(load.type, LoadOperation::Tile);
    replayLast();

    // What copying every row would leave, each odd row swizzled.
    const std::vector<uint8_t> bytes = source(64 * 128);
    std::array<uint8_t, kTMEMBytes> expected{};
    for (uint32_t row = 0; row < 64; ++row) {
        const uint32_t x = (row & 1) * 4;
        for (uint32_t i = 0; i < 128; ++i) expected[((row * 128 + i) ^ x) & 0xFFF] = bytes[row * 128 + i];
    }
    EXPECT_EQ(rdp().tmem, expected);
}

TEST_F(RDPLoads, TLUTWritesEachEntryFourTimes) {
    seedPattern(kImage, 32, 9);
    rdp().setTextureImage(0, 2, 16, kImage);
    rdp().setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(7, 0, 0, 15 << 2, 0);
    EXPECT_EQ(workload().loadOperations.back().type, LoadOperation::TLUT);
    replayLast();
    const std::vector<uint8_t> bytes = source(32);
    std::array<uint8_t, kTMEMBytes> expected{};
    for (uint32_t entry = 0; entry < 16; ++entry) {
        for (uint32_t copy = 0; copy < 4; ++copy) {
            expected[0x800 + 8 * entry + 2 * copy] = bytes[2 * entry];
            expected[0x800 + 8 * entry + 2 * copy + 1] = bytes[2 * entry + 1];
        }
    }
    EXPECT_EQ(rdp().tmem, expected);
}

TEST_F(RDPLoads, ALoadPastGuestRAMReadsZeros) {
    // Image addresses reach 16 MiB; guest RAM ends at 9 MiB.
    const uint32_t end = qv::kRdramSize;
    seed_bytes(qv::kGuestBase + end - 8, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    rdp().tmem.fill(0xEE);
    rdp().setTextureImage(0, 2, 1, end - 8);
    rdp().setTile(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(0, 0, 0, 7, 0);  // two words, the second past the end
    const uint64_t outOfRange = GuestMemoryView::outOfRangeReads();
    replayLast();
    EXPECT_EQ(GuestMemoryView::outOfRangeReads(), outOfRange + 1);
    const std::vector<uint8_t> copied(rdp().tmem.begin(), rdp().tmem.begin() + 17);
    EXPECT_EQ(copied, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE}));
}

TEST_F(RDPLoads, ALoadOfTheImageBeingDrawnClosesThePairFirst) {
    setCycleType(kFill);
    rdp().drawFillRect(0, 0, 319 << 2, 9 << 2);  // rows 0..9 of the image at 0x100000
    ASSERT_EQ(workload().framebufferPairCount, 1u);
    EXPECT_EQ(workload().closedPairCount, 0u);

    // Row 5 of the colour image as a texture.
    rdp().setTextureImage(0, 2, 320, 0x100000 + 5 * 640);
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 15 << 2, 0);
    EXPECT_EQ(workload().closedPairCount, 1u);
    EXPECT_EQ(workload().framebufferPairs[0].flushReason, static_cast<uint32_t>(FlushReason::SamplingFromColorImage));
    EXPECT_EQ(workload().framebufferPairs[0].drawCallCount, 1);
    ASSERT_EQ(workload().loadOperations.size(), 1u);

    // A load below what was drawn leaves the new pair open.
    rdp().drawFillRect(0, 0, 4, 4);
    ASSERT_EQ(workload().framebufferPairCount, 2u);
    rdp().setTextureImage(0, 2, 320, 0x100000 + 100 * 640);
    rdp().loadTile(0, 0, 0, 15 << 2, 0);
    EXPECT_EQ(workload().closedPairCount, 1u);
}

TEST_F(RDPLoads, ReplayInCopyModeEqualsTheLoadsRunDirectly) {
    seedPattern(kImage, 8192, 1);
    const auto run = [&](RDP& target, bool direct) {
        target.setTextureImage(0, 2, 32, kImage);
        target.setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        target.setTile(6, 0, 2, 8, 64, 0, 0, 0, 0, 0, 0, 0);
        target.setTile(5, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
        if (direct) {
            TileDescriptor block = target.tiles[7];
            block.uls = 0, block.ult = 0, block.lrs = 511, block.lrt = 0x100;
            target.loadBlockTMEM(block, target.textureImage, false);
            TileDescriptor tile = target.tiles[6];
            tile.uls = 4 << 2, tile.ult = 2 << 2, tile.lrs = 19 << 2, tile.lrt = 40 << 2;
            target.loadTileTMEM(tile, target.textureImage, false);
            TileDescriptor tlut = target.tiles[5];
            tlut.uls = 0, tlut.ult = 0, tlut.lrs = 255 << 2, tlut.lrt = 0;
            target.loadTLUTTMEM(tlut, target.textureImage, false);
        } else {
            target.loadBlock(7, 0, 0, 511, 0x100);
            target.loadTile(6, 4 << 2, 2 << 2, 19 << 2, 40 << 2);
            target.loadTLUT(5, 0, 0, 255 << 2, 0);
        }
    };
    run(rdp(), false);
    setCycleType(kFill);
    rdp().drawFillRect(0, 0, 4, 4);  // the draw the loads belong to
    state.flush();
    EXPECT_EQ(lastDrawCall().loadCount, 3u);
    const std::array<uint8_t, kTMEMBytes> before = rdp().tmem;
    uint64_t loads = 0;
    uint64_t tiles = 0;
    state.replayTextureLoads(workload(), workload().framebufferPairs[0], loads, tiles);
    EXPECT_EQ(loads, 3u);
    EXPECT_NE(rdp().tmem, before);

    State direct(rdram(), nullptr, nullptr);
    direct.ext = state.ext;
    run(*direct.rdp, true);
    EXPECT_EQ(rdp().tmem, direct.rdp->tmem);
}

TEST_F(RDPLoads, DeveloperModeWarnsOfPixelSizeMismatches) {
    userConfig.developerMode = true;
    rdp().setTextureImage(0, 1, 64, kImage);
    rdp().setTile(2, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(2, 0, 0, 8, 8);
    rdp().loadTLUT(2, 0, 0, 8, 0);
    ASSERT_EQ(workload().messages.size(), 3u);
    EXPECT_EQ(workload().messages[0].text,
              "Load Operation #0: RDP::loadTile called with texture image siz 1 and tile descriptor #2 with siz 2. "
              "Pixel size mismatch might not work correctly.");
    EXPECT_EQ(workload().messages[1].text,
              "Load Operation #1: RDP::loadTLUT called with incorrect texture image siz 1. Loading TLUTs that don't "
              "use 16-bit formats might not work correctly.");
    EXPECT_EQ(workload().messages[2].text,
              "Load Operation #1: RDP::loadTLUT called with incorrect tile descriptor #2 with siz 2. Loading TLUTs "
              "that don't use 4-bit formats as their tile size might not work correctly.");
    EXPECT_EQ(workload().messages[2].values[0], 1u);
    EXPECT_EQ(workload().messages[2].kind, static_cast<uint32_t>(WorkloadMessage::LoadOperation));
    // Warnings never stop the load.
    EXPECT_EQ(workload().loadOperations.size(), 2u);
}

TEST_F(RDPLoads, HashTileLoadHashesTheSourceRangeAndTheKeyValues) {
    seedPattern(kImage, 4 * 64, 5);
    rdp().setTextureImage(0, 2, 32, kImage);
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    uint64_t hash = 0;
    EXPECT_FALSE(rdp().hashTileLoad(0, 8, 0, 4, 4, 0, 2, 32, 4, hash));  // lrs < uls
    EXPECT_FALSE(rdp().hashTileLoad(0, 0, 0, 15 << 2, 3 << 2, 0, 2, 32, 4, hash));  // no texture cache
    // 16 texels of 16 bits: 3 words of the row plus 3 whole rows plus a word.
    std::vector<uint8_t> bytes(3 * 8 + 64 * 3 + 8);
    GuestMemoryView::guestRam(rdram()).copyRaw(kImage, bytes);
    const uint8_t key[6] = {0, 2, 32, 0, 4, 0};
    bytes.insert(bytes.end(), std::begin(key), std::end(key));
    EXPECT_EQ(hash, XXH3_64bits(bytes.data(), bytes.size()));
}

TEST_F(RDPLoads, ForcedTileHashesMarkTexture) {
    rdp().setTileHash(3, 0xABCD);
    EXPECT_EQ(rdp().forcedHashes[3], 0xABCDu);
    EXPECT_TRUE(state.drawStateChanges.isSet(DrawStateChange::Texture));
    rdp().clearTileHash(3);
    EXPECT_EQ(rdp().forcedHashes[3], 0u);
}

TEST_F(RDPLoads, AFramebufferLoadWithGPUCopiesAsksForOneTileCopyPerRectangle) {
    emulatorConfig.copyWithGPU = true;
    rdp().setTextureImage(0, 2, 320, 0x100000);
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 15 << 2, 0);  // no framebuffer yet: nothing to record
    EXPECT_TRUE(state.framebufferManager.tmemRegions.empty());
    Framebuffer& framebuffer = state.framebufferManager.get(0x100000, 2, 320, 240);
    framebuffer.writeTimestamp = state.framebufferManager.nextWriteTimestamp();
    rdp().loadTile(0, 0, 0, 15 << 2, 0);
    ASSERT_EQ(state.pendingFramebufferOperations.size(), 1u);
    const FramebufferOperation& operation = state.pendingFramebufferOperations[0];
    EXPECT_EQ(operation.kind, FramebufferOperation::CreateTileCopy);
    EXPECT_EQ(operation.createTileCopy.address, 0x100000u);
    EXPECT_EQ(operation.createTileCopy.tileCopyId, 1u);
    const FramebufferTile& tile = operation.createTileCopy.tile;
    EXPECT_EQ(tile.address, 0x100000u);
    EXPECT_EQ(tile.left, 0u);
    EXPECT_EQ(tile.top, 0u);
    EXPECT_EQ(tile.bottom, 1u);
    EXPECT_GE(tile.right, 16u);
    ASSERT_FALSE(state.framebufferManager.tmemRegions.empty());
    EXPECT_EQ(state.framebufferManager.tmemRegions.front().tileCopyId, 1u);
    EXPECT_TRUE(state.framebufferManager.tmemRegions.front().drawnThisFrame);
    // The same rectangle again in this generation and write: the same copy.
    rdp().loadTile(0, 0, 0, 15 << 2, 0);
    EXPECT_EQ(state.pendingFramebufferOperations.size(), 1u);
    EXPECT_EQ(state.framebufferManager.tmemRegions.front().tileCopyId, 1u);
}

}  // namespace
}  // namespace Kiln
