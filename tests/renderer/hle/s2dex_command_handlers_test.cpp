#include "renderer/hle/s2dex_command_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rdp_command_handlers.h"
#include "renderer/hle/rsp.h"
#include "tests/support/rdp_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kList = 0x3000;
constexpr uint32_t kRecord = 0x5000;
constexpr uint32_t kImage = 0x200000;

// One load the RDP recorded: what the tile, texture image and load command said.
struct S2DEXLoad {
    uint32_t type, tmem, address, uls, ult, lrs, lrt;
    bool operator==(const S2DEXLoad&) const = default;
};
std::ostream& operator<<(std::ostream& out, const S2DEXLoad& l) {
    return out << "{type " << l.type << " tmem " << l.tmem << " address 0x" << std::hex << l.address << std::dec
               << " uls " << l.uls << " ult " << l.ult << " lrs " << l.lrs << " lrt " << l.lrt << "}";
}
S2DEXLoad tileLoad(uint32_t tmem, uint32_t address, uint32_t lrs, uint32_t lrt, uint32_t ult = 0) {
    return {LoadOperation::Tile, tmem, address, 0, ult, lrs, lrt};
}

// A background record in guest order; sizes and positions in 10.2, texel positions in 10.5.
struct BackgroundRecord {
    uint16_t imageX = 0, imageW = 256;
    int16_t frameX = 0;
    uint16_t frameW = 256;
    uint16_t imageY = 0, imageH = 128;
    int16_t frameY = 0;
    uint16_t frameH = 128;
    uint32_t imagePtr = kImage;
    uint16_t imageLoad = 0;
    uint8_t imageFmt = 0, imageSiz = 2;
    uint16_t imagePal = 0, imageFlip = 0, scaleW = 1024, scaleH = 1024;
    int32_t imageYorig = 0;
};

using Commands = std::vector<std::pair<uint32_t, uint32_t>>;

class S2DEXTest : public test::RDPFixture {
protected:
    S2DEXTest() {
        const GBIFunction end = [](State* s, CommandPointer& pointer) { s->popReturnAddress(pointer); };
        shared.handlers[0xB8] = end;
        shared.handlers[0xDF] = end;
        shared.handlers[0xBC] = [](State*, CommandPointer&) { ++sharedMoveWords; };
        shared.handlers[0xDB] = shared.handlers[0xBC];
        shared.flagValues[GBIFlag::MTX_PUSH] = 0x4;
        setupRDPCommands(s2dex, true);
        setupS2DEX(s2dex, shared);
        setupRDPCommands(s2dex2, true);
        setupS2DEX2(s2dex2, shared);
        interpreter.hleGBI = &s2dex;
        enhancementConfig.framebufferFastPath = false;
        rdp().setScissor(0, 0, 0, 1280, 960);
        sharedMoveWords = 0;
    }

    void run(const Commands& commands, bool second = false) {
        interpreter.hleGBI = second ? &s2dex2 : &s2dex;
        qv::GfxCursor cursor(rdram(), qv::kGuestBase + kList);
        for (auto [w0, w1] : commands) cursor.push(w0, w1);
        cursor.push(second ? 0xDF000000 : 0xB8000000, 0);
        interpreter.runHLE(kList);
        state.flush();
    }
    void seedBackground(const BackgroundRecord& b) {
        seed_words(qv::kGuestBase + kRecord,
                   {uint32_t(b.imageX) << 16 | b.imageW, uint32_t(uint16_t(b.frameX)) << 16 | b.frameW,
                    uint32_t(b.imageY) << 16 | b.imageH, uint32_t(uint16_t(b.frameY)) << 16 | b.frameH, b.imagePtr,
                    uint32_t(b.imageLoad) << 16 | uint32_t(b.imageFmt) << 8 | b.imageSiz,
                    uint32_t(b.imagePal) << 16 | b.imageFlip, uint32_t(b.scaleW) << 16 | b.scaleH,
                    uint32_t(b.imageYorig)});
    }
    void oneCycle(const BackgroundRecord& b) {
        seedBackground(b);
        run({{0x01000000, kRecord}});
    }
    void copyMode(const BackgroundRecord& b) {
        seedBackground(b);
        run({{0x02000000, kRecord}});
    }

    std::vector<S2DEXLoad> loads() {
        std::vector<S2DEXLoad> out;
        for (const LoadOperation& op : workload().loadOperations) {
            out.push_back({op.type, op.tile.tmem, op.texture.address, op.uls, op.ult, op.lrs, op.lrt});
        }
        return out;
    }
    std::vector<FixedRect> rects() {
        std::vector<FixedRect> out;
        Workload& w = workload();
        for (uint32_t p = 0; p < w.framebufferPairCount; ++p) {
            const WorkloadFramebufferPair& pair = w.framebufferPairs[p];
            for (uint32_t j = 0; j < pair.projectionCount; ++j) {
                const Projection& projection = pair.projections[j];
                for (uint32_t k = 0; k < projection.drawCallCount; ++k) out.push_back(projection.drawCalls[k].rect);
            }
        }
        return out;
    }
    void clearWorkload() { workload().loadOperations.clear(); }

    GBI shared, s2dex, s2dex2;
    static inline int sharedMoveWords = 0;
};

TEST_F(S2DEXTest, OneCycleBackgroundInTwoStrips) {
    // 64 x 32 texels of 16 bits at 1:1: 17 words a line, 30 lines a load.
    oneCycle({});
    EXPECT_EQ(loads(), (std::vector<S2DEXLoad>{tileLoad(0, kImage, 256, 119), tileLoad(0, kImage + 30 * 128, 256, 7)}));
    EXPECT_EQ(rects(), (std::vector<FixedRect>{FixedRect(0, 0, 252, 120), FixedRect(0, 120, 252, 124)}));
    const TileDescriptor& render = rdp().tiles[0];
    EXPECT_EQ(render.line, 17);
    EXPECT_EQ(render.cms, 1);
    EXPECT_EQ(render.cmt, 1);
    EXPECT_EQ(render.masks, 15);
    EXPECT_EQ(render.maskt, 15);
}

TEST_F(S2DEXTest, ThirtyTwoBitBackgroundLoadsEveryStripWithLowerRightTZero) {
    BackgroundRecord b;
    b.imageSiz = 3;
    oneCycle(b);
    const std::vector<S2DEXLoad> all = loads();
    ASSERT_EQ(all.size(), 16u);  // two lines a load
    for (uint32_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], tileLoad(0, kImage + i * 2 * 256, 160 << 4, 0)) << i;
    }
    EXPECT_EQ(rects().back(), FixedRect(0, 120, 252, 124));
}

TEST_F(S2DEXTest, ABackgroundWrappingAtItsBottomAndRightEdgesSplitsItsLoad) {
    // Starting 16 texels in and 4 lines down an 8-line image: the first load
    // needs 8 lines, 4 of them from the top, and the lines reach past the right edge.
    BackgroundRecord b;
    b.imageX = 16 * 32;
    b.imageY = 4 * 32;
    b.imageH = 32;
    oneCycle(b);
    const uint32_t top = kImage + 32;  // the image's top line from the first visible texel
    EXPECT_EQ(loads(), (std::vector<S2DEXLoad>{
                           tileLoad(17 * 4, top, 256, 15),           // the 4 lines after the bottom, from the top
                           tileLoad(12 + 17 * 2, kImage - 128, 64, 7),  // the right-edge parts of the last two lines
                           tileLoad(17 * 2, top + 4 * 128 + 2 * 128, 176, 7),  // and their left parts
                           tileLoad(0, top + 4 * 128, 256, 11),      // the 3 lines above the bottom
                       }));
    EXPECT_EQ(rects(), (std::vector<FixedRect>{FixedRect(0, 0, 252, 28)}));
}

TEST_F(S2DEXTest, ScaleZeroBehavesAsOneStep) {
    // 8 x 8 texels in a 16-pixel frame, stretched 1024 times: one line, one rectangle.
    BackgroundRecord b;
    b.imageW = 32;
    b.imageH = 32;
    b.frameW = 64;
    b.frameH = 64;
    b.scaleW = 0;
    b.scaleH = 0;
    oneCycle(b);
    const std::vector<S2DEXLoad> zero = loads();
    const std::vector<FixedRect> zeroRects = rects();
    ASSERT_FALSE(zeroRects.empty());
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.dsdx, 1);
    EXPECT_EQ(call.dtdy, 1);

    b.scaleW = 1;
    b.scaleH = 1;
    clearWorkload();
    const size_t before = zeroRects.size();
    oneCycle(b);
    EXPECT_EQ(loads(), zero);
    const std::vector<FixedRect> oneRects = rects();
    EXPECT_EQ(std::vector<FixedRect>(oneRects.begin() + before, oneRects.end()), zeroRects);
}

TEST_F(S2DEXTest, NothingIsDrawnBelowAQuarterPixelAfterClipping) {
    struct Case {
        const char* name;
        FixedRect scissor;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"clipped at the right edge", FixedRect(252, 0, 1280, 960), false},
        {"a quarter pixel wide", FixedRect(251, 0, 1280, 960), true},
        {"clipped at the bottom", FixedRect(0, 0, 1280, 0), false},
        {"one pixel high", FixedRect(0, 120, 1280, 960), true},
    };
    for (const Case& c : cases) {
        clearWorkload();
        rdp().setScissor(0, c.scissor.ulx, c.scissor.uly, c.scissor.lrx, c.scissor.lry);
        oneCycle({});
        EXPECT_EQ(!loads().empty(), c.drawn) << c.name;
    }
}

TEST_F(S2DEXTest, FixBilerpMismatchDropsTheOverlapLine) {
    struct Case {
        const char* name;
        uint32_t renderMode, filter;
        bool fix;
        int32_t firstBottom;  // of the first strip
        uint16_t firstLrt;
    };
    // A 128-texel image under a 64-pixel frame: 18 words a line with the overlap, 17 without.
    const std::vector<Case> cases = {
        {"point sampled", 0, 0x0000, true, 120, 119},
        {"bilinear both", 8, 0x2000, true, 108, 111},
        {"mismatch fixed", 8, 0x0000, true, 120, 119},
        {"mismatch kept", 8, 0x0000, false, 108, 111},
    };
    for (const Case& c : cases) {
        clearWorkload();
        enhancementConfig.fixBilerpMismatch = c.fix;
        rdp().setOtherMode(c.filter, 0);
        BackgroundRecord b;
        b.imageW = 512;
        seedBackground(b);
        run({{0xB1000000, c.renderMode}, {0x01000000, kRecord}});
        const std::vector<S2DEXLoad> all = loads();
        ASSERT_FALSE(all.empty()) << c.name;
        EXPECT_EQ(all[0].lrt, c.firstLrt) << c.name;
        const std::vector<FixedRect> drawn = rects();
        EXPECT_EQ(drawn[drawn.size() - 2].lry, c.firstBottom) << c.name;
    }
}

TEST_F(S2DEXTest, TheFastPathWithoutAReplacementDrawsTheStripsUnderAMarker) {
    oneCycle({});
    const std::vector<S2DEXLoad> plain = loads();
    EXPECT_TRUE(workload().markers.empty());
    EXPECT_TRUE(workload().s2dCommands.empty());
    clearWorkload();
    enhancementConfig.framebufferFastPath = true;
    oneCycle({});
    EXPECT_EQ(loads(), plain);
    ASSERT_EQ(workload().markers.size(), 1u);
    EXPECT_NE(workload().markers[0].marker, nullptr);
    EXPECT_EQ(workload().markers[0].drawCount, 2u);
    EXPECT_EQ(rdp().forcedHashes[0], 0u);
    // The background's draws are one S2D command, named by its texture hash.
    ASSERT_EQ(workload().s2dCommands.size(), 1u);
    const S2DCommand& command = workload().s2dCommands[0];
    EXPECT_EQ(command.framebufferPairIndex, 0u);
    EXPECT_EQ(command.projectionIndex, 0u);
    EXPECT_EQ(command.drawCallIndex, 2u);  // after the two draws of the plain background
    EXPECT_EQ(command.drawCallCount, 2u);
    EXPECT_EQ(command.textureHash, reinterpret_cast<uintptr_t>(workload().markers[0].marker));
    EXPECT_NE(command.textureHash, 0u);
}

TEST_F(S2DEXTest, EachFastPathBackgroundIsAnS2DCommandAfterTheDrawsBeforeIt) {
    enhancementConfig.framebufferFastPath = true;
    BackgroundRecord strips;
    strips.scaleH = 64;  // copy mode: two strips of 16 rows
    strips.imageH = 128;
    BackgroundRecord other = strips;
    other.imagePtr = kImage + 0x10000;
    seed_words(qv::kGuestBase + kImage + 0x10000, {0x12345678, 0x9ABCDEF0});
    seedBackground(strips);
    run({{0x02000000, kRecord}});
    seedBackground(other);
    run({{0x02000000, kRecord}});
    ASSERT_EQ(workload().s2dCommands.size(), 2u);
    const S2DCommand first = workload().s2dCommands[0];
    const S2DCommand second = workload().s2dCommands[1];
    EXPECT_EQ(first.drawCallIndex, 0u);
    EXPECT_EQ(first.drawCallCount, 2u);
    EXPECT_EQ(second.drawCallIndex, 2u);
    EXPECT_EQ(second.drawCallCount, 2u);
    EXPECT_EQ(second.projectionIndex, first.projectionIndex);
    EXPECT_NE(first.textureHash, second.textureHash);
}

TEST_F(S2DEXTest, CopyModeStripsAreHalvedForColourIndexedImages) {
    struct Case {
        uint8_t fmt;
        int32_t strip;
    };
    for (const Case& c : {Case{0, 32}, Case{2, 16}}) {
        clearWorkload();
        const size_t before = rects().size();
        BackgroundRecord b;
        b.imageFmt = c.fmt;
        b.imageSiz = 1;
        b.scaleH = 32;  // the record's strip height
        b.frameX = 40;
        b.frameY = 20;
        b.imagePal = 0x0105;
        copyMode(b);
        const std::vector<S2DEXLoad> all = loads();
        const std::vector<FixedRect> drawn = rects();
        const int32_t strips = 128 / c.strip;
        ASSERT_EQ(all.size(), size_t(strips)) << int(c.fmt);
        ASSERT_EQ(drawn.size() - before, size_t(strips)) << int(c.fmt);
        for (int32_t i = 0; i < strips; ++i) {
            const int32_t y = i * c.strip;
            EXPECT_EQ(all[i], tileLoad(0, kImage, 252, uint32_t(y + c.strip - 4), uint32_t(y))) << i;
            EXPECT_EQ(drawn[before + i], FixedRect(40, 20 + y, 292, 20 + y + c.strip - 4)) << i;
        }
        EXPECT_EQ(rdp().tiles[0].palette, 5);
        EXPECT_EQ(rdp().tiles[0].line, 32);
        EXPECT_EQ(rdp().tiles[0].lrt, c.strip - 4);
    }
}

TEST_F(S2DEXTest, ZeroStripHeightAndWideImagesDrawNothing) {
    BackgroundRecord zero;
    zero.scaleH = 0;
    copyMode(zero);
    BackgroundRecord half;  // a colour-indexed strip of one quarter line halves to nothing
    half.imageFmt = 2;
    half.scaleH = 1;
    copyMode(half);
    BackgroundRecord wide;  // one line would need more than the texture memory holds
    wide.imageW = 8192;
    wide.frameW = 8192;
    oneCycle(wide);
    BackgroundRecord empty;  // no texels at all
    empty.imageW = 0;
    oneCycle(empty);
    EXPECT_TRUE(loads().empty());
    EXPECT_TRUE(rects().empty());
}

class S2DEXObjectLoad : public S2DEXTest {
protected:
    static constexpr uint32_t kObject = 0x5100;
    // type, image, tmem/size, line/sid, flag, mask.
    void seedObject(uint32_t type, uint32_t sid, uint32_t flag, uint32_t mask) {
        seed_words(qv::kGuestBase + kObject, {type, 0x00210000, (0x100u << 16) | 0x1FF, (0x80u << 16) | sid, flag, mask});
    }
    void load(uint32_t id = 0xC1) { run({{(id << 24) | 23, kObject}}); }
};

TEST_F(S2DEXObjectLoad, LoadsByTypeAndUpdatesTheStatus) {
    struct Case {
        uint32_t type;
        bool loads;
        S2DEXLoad expected;
    };
    // Type bits 8-15 0x10: RGBA 16-bit; a = size x 4 = 0x7FC, b = line = 0x80.
    const std::vector<Case> cases = {
        {0x1033, true, {LoadOperation::Block, 0x100, 0x210000, 0, 0, 0x7FC, 0x80}},
        {0x1034, true, {LoadOperation::Tile, 0x100, 0x210000, 0, 0, 0x7FC, 0x80}},
        {0x1030, true, {LoadOperation::TLUT, 0x100, 0x210000, 0, 0, 0x7FC, 0}},
        {0x1031, false, {}},
        {0x10F3, true, {LoadOperation::Block, 0x100, 0x210000, 0, 0, 0x7FC, 0x80}},  // only the low 6 bits count
    };
    for (const Case& c : cases) {
        clearWorkload();
        state.rsp->objectStatus = {0, 0xF0F0F0F0, 0, 0};
        seedObject(c.type, 4, 0x5, 0x0F);
        load();
        EXPECT_EQ(state.rsp->objectStatus[1], 0xF0F0F0F5u) << c.type;
        EXPECT_EQ(rdp().textureImage.width, 0x200) << c.type;
        EXPECT_EQ(rdp().tiles[7].siz, 2) << c.type;
        EXPECT_EQ(rdp().tiles[7].tmem, 0x100) << c.type;
        if (c.loads) {
            EXPECT_EQ(loads(), std::vector<S2DEXLoad>{c.expected}) << c.type;
        } else {
            EXPECT_TRUE(loads().empty()) << c.type;
        }
    }
}

TEST_F(S2DEXObjectLoad, AMatchingStatusLoadsNothingTheSecondTime) {
    seedObject(0x1033, 8, 0x3, 0xFF);
    for (uint32_t id : {0xC1u, 0xC4u}) load(id);
    EXPECT_EQ(loads().size(), 1u);
    EXPECT_EQ(state.rsp->objectStatus[2], 0x3u);

    // The second family's ids and reset.
    seedObject(0x1034, 12, 0x1, 0x1);
    run({{0x05000017, kObject}, {0x08000017, kObject}}, true);
    EXPECT_EQ(loads().size(), 2u);
    s2dex2.resetFromTask(&state);
    EXPECT_EQ(state.rsp->objectStatus, (std::array<uint32_t, 4>{}));
    run({{0x05000017, kObject}}, true);
    EXPECT_EQ(loads().size(), 3u);
}

TEST_F(S2DEXObjectLoad, AStatusSelectorPastTheFourWordsLoadsNothing) {
    seedObject(0x1033, 16, 0x3, 0xFF);
    load();
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(state.rsp->objectStatus, (std::array<uint32_t, 4>{}));
    EXPECT_EQ(rdp().tiles[7].tmem, 0);
}

TEST_F(S2DEXTest, HalfWordZeroRectangleRunsOnlyBeforeTheFamilysHalfWordOne) {
    struct Case {
        bool second;
        uint32_t next;
        bool drawn;
    };
    const std::vector<Case> cases = {{false, 0xB4, true}, {false, 0xE1, false}, {true, 0xE1, true}, {true, 0xB4, false}};
    for (const Case& c : cases) {
        const uint32_t before = workload().drawCallCount;
        run({{0xE4000000 | (64 << 12) | 32, 0}, {c.next << 24, 0}, {c.next << 24, 1024u << 16 | 1024}}, c.second);
        EXPECT_EQ(workload().drawCallCount - before, c.drawn ? 1u : 0u) << c.second << " " << c.next;
    }
}

TEST_F(S2DEXTest, RenderModeMoveWordAndResets) {
    run({{0xB1000000, 0x8}});
    EXPECT_EQ(state.rsp->extendedValue, 0x8u);
    s2dex.resetFromTask(&state);
    EXPECT_EQ(state.rsp->extendedValue, 0u);
    EXPECT_EQ(s2dex.resetFromLoad, nullptr);
    run({{0x0B000000, 0x8}}, true);
    EXPECT_EQ(state.rsp->extendedValue, 0x8u);
    state.rsp->objectTextureBuffer[7] = 1;
    s2dex2.resetFromLoad(&state);
    EXPECT_EQ(state.rsp->extendedValue, 0u);
    EXPECT_EQ(state.rsp->objectTextureBuffer[7], 0);

    // Move word index 8 is ignored; the others reach the shared handler.
    run({{0xBC000008, 0}, {0xBC000006, 0}});
    run({{0xDB080000, 0}, {0xDB060000, 0}}, true);
    EXPECT_EQ(sharedMoveWords, 2);
    EXPECT_EQ(s2dex.flagValue(GBIFlag::MTX_PUSH), 0x4u);
}

}  // namespace
}  // namespace Kiln
