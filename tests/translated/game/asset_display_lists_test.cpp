#include <gtest/gtest.h>

#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kList = 0x80200000;
constexpr uint32_t kVertices = 0x80201000;
constexpr uint32_t kImage = 0x80300000;

class AssetDisplayListsTest : public qv::test::GuestTest {
protected:
    // Builds a quad and returns its words; `end` is the address returned.
    Words quad(uint32_t fmt, uint32_t siz, int32_t w, int32_t h, uint32_t depth, uint32_t* end = nullptr) {
        qv::call_guest(rdram(), ctx(), func_802575F4, kList, kVertices, kImage, fmt << 8 | siz, w, h, depth);
        const uint32_t after = qv::result_u32(ctx());
        if (end != nullptr) *end = after;
        return guest_words(kList, (after - kList) / 4);
    }
};

Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(AssetDisplayListsTest, ThePrologueIsFiveCommands) {
    qv::call_guest(rdram(), ctx(), func_80257540, kList);
    EXPECT_EQ(qv::result_u32(ctx()), kList + 40);
    EXPECT_EQ(guest_words(kList, 10), (Words{0xE7000000, 0, 0xBA001402, 0, 0xB6000000, 0xFFFFFFFF, 0xB7000000,
                                             0x00100204, 0xBB000001, 0xFFFFFFFF}));
}

const Words kHead = {0xE7000000, 0, 0xB7000000, 1, 0x04300040, 0x00201000};
const Words kTriangles = {0xBF000000, 0x00000A1E, 0xBF000000, 0x0000141E};

// A 32 x 32 16-bit RGBA image: lrs 0x3FF, dxt 256, line 8.
TEST_F(AssetDisplayListsTest, A16BitImageLoadsAsOneBlock) {
    uint32_t end = 0;
    const Words words = quad(0, 2, 32, 32, 1, &end);
    EXPECT_EQ(end, kList + 8 * 14);
    EXPECT_EQ(words, (kHead +
                         Words{0xFD100000, 0x00300000, 0xF5100000, 0x07080200, 0xE6000000, 0, 0xF3000000, 0x073FF100,
                               0xE7000000, 0, 0xF5101000, 0x00080200, 0xF2000000, 0x0007C07C, 0xB900031D, 0x00504B50,
                               0xFC121824, 0xFF33FFFF} +
                         kTriangles));
}

// 64 x 64 8-bit: lrs clamps to 0x7FF; the render tile has texel size 1, line 8.
TEST_F(AssetDisplayListsTest, ALargeImageClampsItsLastTexel) {
    const Words words = quad(4, 1, 64, 64, 0);
    EXPECT_EQ(words, ((Words{0xE7000000, 0, 0xB6000000, 1, 0x04300040, 0x00201000}) +
                         Words{0xFD900000, 0x00300000, 0xF5900000, 0x07080200, 0xE6000000, 0, 0xF3000000, 0x077FF100,
                               0xE7000000, 0, 0xF5881000, 0x00080200, 0xF2000000, 0x000FC0FC, 0xB900031D, 0x0F0A4000,
                               0xFC127E24, 0xFFFFF9FC} +
                         kTriangles));
}

TEST_F(AssetDisplayListsTest, LoadWordsBySize) {
    struct Case {
        uint32_t siz;
        int32_t w, h;
        uint32_t load_block;   // word 1 of the load block
        uint32_t render_tile;  // word 0 of the render tile
    };
    const Case cases[] = {
        {0, 32, 16, 0x0707F400, 0xF5200400},  // 4-bit: lrs (512 + 3) / 4 - 1, k = 2, line 2
        {3, 16, 16, 0x070FF100, 0xF5380800},  // 32-bit: k = 8, line (32 + 7) / 8 = 4
        {1, 4, 4, 0x07007800, 0xF5280200},    // 8-bit narrow: k = max(1, 0) = 1, dxt 0x800
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siz);
        const Words words = quad(1, c.siz, c.w, c.h, 1);
        ASSERT_GE(words.size(), 22u);
        EXPECT_EQ(words[13], c.load_block);
        EXPECT_EQ(words[16], c.render_tile);
    }
}

// Sizes above 3 load nothing: only the head, render mode and combiner (fmt 0 or 3) and the triangles.
TEST_F(AssetDisplayListsTest, SizesAboveThreeWriteNoTextureCommands) {
    EXPECT_EQ(quad(3, 4, 32, 32, 1), (kHead + Words{0xB900031D, 0x00504B50, 0xFC121824, 0xFF33FFFF} + kTriangles));
    EXPECT_EQ(quad(2, 9, 32, 32, 1), kHead + kTriangles);  // format 2 has no render mode either
}

TEST_F(AssetDisplayListsTest, ANarrowFourBitImageIsTheGuestsDivisionBreak) {
    EXPECT_EXIT(quad(0, 0, 8, 8, 0), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x802575F4));
}

}  // namespace
