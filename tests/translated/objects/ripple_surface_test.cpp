#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/ripple_surface_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

using qv::test::same_calls;
using Lines = std::vector<std::string>;

class RippleSurfaceSetupTest : public qv::test::RippleSurfaceTest {
protected:
    int16_t height(uint32_t buffer, uint32_t i, uint32_t j) {
        return qv::read_s16(rdram(), vertex(buffer, i, j) + ObjectVtx::kY);
    }
    std::vector<int16_t> heights(uint32_t buffer) {
        std::vector<int16_t> all;
        for (uint32_t j = 0; j <= row_.nz; ++j) {
            for (uint32_t i = 0; i <= row_.nx; ++i) all.push_back(height(buffer, i, j));
        }
        return all;
    }
};

TEST_F(RippleSurfaceSetupTest, ALevelWithoutARowStaysInactiveAndItsQueryWritesNothing) {
    qv::call_guest(rdram(), ctx(), func_8027E344, 9u);
    EXPECT_EQ(gRippleActive.get(rdram()), 0);
    EXPECT_EQ(gRippleRow.get(rdram()), 3);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
    EXPECT_TRUE(calls_.lines().empty());

    const Height h = query(0, 25);
    EXPECT_EQ(h.v0, 0u);
    EXPECT_EQ(h.height, -1234);
    update(0);
    EXPECT_EQ(gRippleTime.get(rdram()), 0);
}

TEST_F(RippleSurfaceSetupTest, SetupTakesItsBlocksFromTheHeapAndLaysOutATwoByOneGrid) {
    setup();
    EXPECT_EQ(gRippleActive.get(rdram()), 1);
    EXPECT_EQ(gRippleRow.get(rdram()), kRow);  // the first row of the level
    EXPECT_EQ(gRipplePass.get(rdram()), 1);
    EXPECT_EQ(gRippleMode.get(rdram()), 0);
    // Six vertices per buffer, two box blocks, two sub-list buffers of S = 2 x 16 + 8 + 0x1C20.
    const uint32_t s = 2 * 16 + 8 + 0x1C20;
    EXPECT_EQ(guest_words(gRippleVertexBuffers.address, 2), (std::vector<uint32_t>{kHeap, kHeap + 96}));
    EXPECT_EQ(guest_words(gRippleBoxBuffers.address, 2), (std::vector<uint32_t>{kHeap + 192, kHeap + 192 + 0x12C0}));
    const uint32_t lists = kHeap + 192 + 2 * 0x12C0;
    EXPECT_EQ(guest_words(gRippleSubLists.address, 2), (std::vector<uint32_t>{lists, lists + s}));
    // Mode 0: the three textures in id order, each where the loader put it.
    const uint32_t textures = lists + 2 * s;
    EXPECT_TRUE(
        same_calls(calls_.lines(), {"func_802A0CC8(0x31, 0)", "func_802A0CC8(0x32, 0)", "func_802A0CC8(0x33, 0)"}));
    EXPECT_EQ(guest_words(gRippleTextures.address, 3),
              (std::vector<uint32_t>{textures, textures + 2048, textures + 4096}));
    EXPECT_EQ(gHeapTop.get(rdram()), textures + 3 * 2048);

    // Two rows of three: x from -10 by 10, z from 20 by 10, s 992 on the odd row, t 992 on the odd column.
    for (uint32_t b = 0; b < 2; ++b) {
        for (uint32_t j = 0; j < 2; ++j) {
            for (uint32_t i = 0; i < 3; ++i) {
                const Vertex v = read_vertex(vertex(b, i, j));
                SCOPED_TRACE("buffer " + std::to_string(b) + " vertex " + std::to_string(i) + "," + std::to_string(j));
                EXPECT_EQ(v.x, -10 + 10 * static_cast<int>(i));
                EXPECT_EQ(v.z, 20 + 10 * static_cast<int>(j));
                EXPECT_EQ(v.s, j == 1 ? 992 : 0);
                EXPECT_EQ(v.t, i == 1 ? 992 : 0);
                EXPECT_EQ(v.y, 0);  // written by the first update
            }
        }
    }
    EXPECT_EQ(qv::read_u32(rdram(), vertex(1, 2, 1) + 16), 0u) << "nothing past the sixth vertex";
    EXPECT_EQ(gRippleTime.get(rdram()), 0);
    EXPECT_EQ(gRippleFrame.get(rdram()), 0);
    EXPECT_EQ(gRippleFade.get(rdram()), 0);
}

TEST_F(RippleSurfaceSetupTest, OtherModesLoadTheRowsTextureAndFindOneAlreadyLoaded) {
    Row reflecting;
    reflecting.mode = 2;
    seed_row(reflecting);
    // The level loaded the same texture earlier: the set-up points at it, not at the heap top.
    qv::call_guest(rdram(), ctx(), func_802A0CC8, uint32_t{kReflectingTexture}, 0u);
    calls_.clear();
    setup();
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802A0CC8(0x40, 0)"}));
    EXPECT_EQ(qv::read_u32(rdram(), gRippleTextures.at(0)), kHeap);
    EXPECT_EQ(qv::read_u32(rdram(), gRippleTextures.at(1)), 0u);
    EXPECT_EQ(gRippleMode.get(rdram()), 2);
}

TEST_F(RippleSurfaceSetupTest, ARowWithoutCellsEndsInTheDivideTrap) {
    for (const auto& [nx, nz] : {std::pair<uint8_t, uint8_t>{0, 1}, {3, 0}}) {
        Row empty;
        empty.nx = nx;
        empty.nz = nz;
        seed_row(empty);
        EXPECT_EXIT(setup(), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x8027E344));
    }
}

TEST_F(RippleSurfaceSetupTest, UpdateWritesBothRipplesIntoTheGivenBufferOnly) {
    setup(30);
    update(1);
    // At T = 30: the x ripple sin(5.5), sin(8), sin(10.5) x 8 + 100 per column, then
    // the z ripple sin(2.75), sin(4) x 4 per row, each truncated.
    EXPECT_EQ(heights(1), (std::vector<int16_t>{95, 108, 93, 90, 103, 88}));
    EXPECT_EQ(heights(0), (std::vector<int16_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(gRippleTime.get(rdram()), 31) << "the time advanced before the heights were taken";
}

TEST_F(RippleSurfaceSetupTest, TheTextureFrameMovesEvery17UnpausedFrames) {
    setup();
    struct Step {
        int frames;  // updates so far
        uint8_t frame;
        int16_t fade;
    };
    int done = 0;
    for (const Step& step :
         {Step{1, 0, 15}, Step{16, 0, 240}, Step{17, 1, 0}, Step{34, 2, 0}, Step{50, 2, 240}, Step{51, 0, 0}}) {
        for (; done < step.frames; ++done) update(static_cast<uint32_t>(done & 1));
        EXPECT_EQ(gRippleFrame.get(rdram()), step.frame) << step.frames;
        EXPECT_EQ(gRippleFade.get(rdram()), step.fade) << step.frames;
        EXPECT_EQ(gRippleTime.get(rdram()), step.frames);
    }
}

TEST_F(RippleSurfaceSetupTest, PausedFramesStandStillButRewriteTheSameHeights) {
    setup(29);
    update(0);
    const std::vector<int16_t> before = heights(0);
    gPaused.set(rdram(), 1);
    for (uint32_t k = 0; k < 6; ++k) qv::write_s16(rdram(), vertex(0, k % 3, k / 3) + ObjectVtx::kY, 0x7777);
    update(0);
    update(0);
    EXPECT_EQ(heights(0), before);
    EXPECT_EQ(gRippleTime.get(rdram()), 30);
    EXPECT_EQ(gRippleFade.get(rdram()), 15);
    EXPECT_EQ(gRippleFrame.get(rdram()), 0);
}

TEST_F(RippleSurfaceSetupTest, TheQueryCountsTheEdgesInsideAndGivesTheBaseOutside) {
    setup(29);
    update(0);  // T = 30 for the grid and the query alike
    struct Case {
        int32_t x, z;
        uint32_t v0;
        int16_t height;
    };
    for (const Case& c :
         {Case{-10, 20, 1, height(0, 0, 0)}, Case{10, 30, 1, height(0, 2, 1)}, Case{0, 20, 1, height(0, 1, 0)},
          Case{0, 25, 1, 106}, Case{11, 25, 0, 100}, Case{-11, 25, 0, 100}, Case{0, 19, 0, 100}, Case{0, 31, 0, 100},
          Case{0x10000 - 10, 0x20014, 1, height(0, 0, 0)}}) {
        const Height h = query(c.x, c.z);
        EXPECT_EQ(h.v0, c.v0) << c.x << ", " << c.z;
        EXPECT_EQ(h.height, c.height) << c.x << ", " << c.z;
    }
    EXPECT_EQ(height(0, 0, 0), 95);
}

}  // namespace
