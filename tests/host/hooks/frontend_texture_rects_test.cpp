#include "core/hooks/frontend_texture_rects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"

namespace {

using qv::test::GfxRows;

constexpr uint32_t kList = 0x80100000;

// The commands of one item sprite: per half the texture load (its set-tile on
// the load tile 7), the render tile's set-up and size, and the rectangle with
// its two half words (S in the upper 16 bits of the first, T below it).
GfxRows load() {
    return {
        {0xFD100000, 0x80200000}, {0xF5100000, 0x07058200}, {0xE6000000, 0}, {0xF3000000, 0x073FF100}, {0xE7000000, 0}};
}
GfxRows tile_setup(uint32_t w0 = 0xF5102000, uint32_t w1 = 0x00058200, uint32_t size = 0x000FC07C) {
    return {{w0, w1}, {0xF2000000, size}};
}
GfxRows rect(uint32_t s, uint32_t tile = 0, uint32_t t = 0x0800) {
    return {{0xE43E81F0, tile << 24 | 0x3D8170}, {0xB3000000, s << 16 | t}, {0xB2000000, 0x04000400}};
}
GfxRows group(uint32_t s) { return load() + tile_setup() + rect(s); }

class FrontEndTextureRectsTest : public qv::test::GuestTest {
protected:
    uint32_t write(const GfxRows& rows, uint32_t at = kList) {
        for (const qv::test::GfxRow& row : rows) at = qv::write_gfx_command(rdram(), at, row.w0, row.w1);
        return at;
    }
};

TEST_F(FrontEndTextureRectsTest, RewritesTheTwoGroupsOfTheSpriteShapeOnly) {
    const GfxRows sprite = group(0x00E0) + group(0x0123);
    const uint32_t end = write(sprite);
    EXPECT_TRUE(qv::patch_frontend_texture_rects(rdram(), kList, end, true));
    GfxRows expected = sprite;
    expected[5].w1 = 0x00054200;  // T mask 6 -> 5
    expected[8].w1 = 0x00E00400;  // T 64.0 -> 32.0, S kept
    expected[15].w1 = 0x00054200;
    expected[18].w1 = 0x01230400;
    EXPECT_TRUE(qv::test::same_list(rdram(), kList, end, expected));
}

TEST_F(FrontEndTextureRectsTest, EveryOtherRangeIsLeftAsItIs) {
    struct Case {
        const char* what;
        GfxRows rows;
        bool enable = true;
        uint32_t start_adjust = 0, end_adjust = 0, end_extra = 0;
        bool patched = false;
    };
    const std::vector<Case> cases = {
        {"a set-tile for another tile is ignored", group(1) + tile_setup(0xF5102000, 0x01058200) + group(2), true, 0, 0,
         0, true},
        {"disabled", group(1) + group(2), false},
        {"more than 4,096 bytes", group(1) + group(2), true, 0, 0, 4096},
        {"unaligned start", group(1) + group(2), true, 4},
        {"unaligned end", group(1) + group(2), true, 0, 4},
        {"a list ending inside a group", group(1) + group(2), true, 0, 8},
        {"one group", group(1)},
        {"three groups", group(1) + group(2) + group(3)},
        {"tile, tile, rect, rect", load() + tile_setup() + load() + tile_setup() + rect(1) + rect(2)},
        {"a rectangle before its set-up", rect(1) + tile_setup() + group(2)},
        {"a rectangle on another tile", group(1) + load() + tile_setup() + rect(2, 1)},
        {"another tile format", group(1) + load() + tile_setup(0xF5182000) + rect(2)},
        {"another T mask", group(1) + load() + tile_setup(0xF5102000, 0x00050200) + rect(2)},
        {"another tile size", group(1) + load() + tile_setup(0xF5102000, 0x00058200, 0x000FC0FC) + rect(2)},
        {"another starting T", group(1) + load() + tile_setup() + rect(2, 0, 0x0400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t end = write(c.rows) - c.end_adjust + c.end_extra;
        const GfxRows before = qv::test::guest_list(rdram(), kList, static_cast<uint32_t>(c.rows.size()));
        EXPECT_EQ(qv::patch_frontend_texture_rects(rdram(), kList + c.start_adjust, end, c.enable), c.patched);
        if (c.patched) {
            EXPECT_NE(qv::test::guest_list(rdram(), kList, static_cast<uint32_t>(c.rows.size())).at(5).w1,
                      before[5].w1);
        } else {
            EXPECT_TRUE(qv::test::same_list(rdram(), kList, kList + 8 * static_cast<uint32_t>(c.rows.size()), before));
        }
        write(GfxRows(c.rows.size() + 512, {0, 0}));  // the next case starts on zeros
    }
}

TEST_F(FrontEndTextureRectsTest, AnEmptyRangeOrOnePastTheConsolesMemoryIsNotRead) {
    const uint32_t end = write(group(1) + group(2));
    EXPECT_FALSE(qv::patch_frontend_texture_rects(rdram(), end, end, true));
    EXPECT_FALSE(qv::patch_frontend_texture_rects(rdram(), end, kList, true));
    // Beyond the guest memory itself: a read would end the program.
    EXPECT_FALSE(qv::patch_frontend_texture_rects(rdram(), 0x80FFF000, 0x81000000, true));
    EXPECT_FALSE(qv::patch_frontend_texture_rects(rdram(), 0x807FF000, 0x80800008, true));
}

}  // namespace
