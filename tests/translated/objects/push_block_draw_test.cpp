#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Block = PushBlock;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kPushCursorWord = 0x80480000;
constexpr uint32_t kPushList = 0x80481000;
constexpr uint32_t kPushFrameBlock = 0x80490000;

const GfxRows kPushMaterial = {{0xE7000000, 0}, {0xBA001402, 0}, {0xB900031D, 0x00552078}, {0xFCFFFFFF, 0xFFFCF279},
                               {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00002205}, {0xBB000001, 0xFFFFFFFF}};
const GfxRows kPushClose = {{0xE7000000, 0}};

class PushBlockDrawTest : public qv::test::LevelObjectsTest {
protected:
    PushBlockDrawTest() {
        calls_.on("guTranslate", 4).real();
        seed_kind(0, 32, 32);
        seed_kind(1, 3, 8);
        seed_kind(2, 64, 32);
        qv::write_u32(rdram(), kPushCursorWord, kPushList);
    }
    void seed_kind(uint32_t kind, uint8_t w, uint8_t h) {
        qv::write_u8(rdram(), PushBlockKind::at(kind) + PushBlockKind::kTextureWidth, w);
        qv::write_u8(rdram(), PushBlockKind::at(kind) + PushBlockKind::kTextureHeight, h);
    }
    void place(uint32_t i, int32_t x, int32_t y, int32_t z, uint8_t kind, uint32_t texture) {
        const uint32_t r = Block::at(i);
        qv::write_s32(rdram(), r + Block::kX, x);
        qv::write_s32(rdram(), r + Block::kY, y);
        qv::write_s32(rdram(), r + Block::kZ, z);
        qv::write_u8(rdram(), r + Block::kKind, kind);
        qv::write_u32(rdram(), r + Block::kTexture, texture);
        gPushBlockCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    uint32_t draw() {
        qv::call_guest(rdram(), ctx(), func_802917B0, kPushCursorWord, kPushFrameBlock);
        return qv::read_u32(rdram(), kPushCursorWord);
    }
    std::vector<uint32_t> matrix_words(uint32_t i) {
        std::vector<uint32_t> words;
        for (uint32_t w = 0; w < 16; ++w) words.push_back(qv::read_u32(rdram(), kPushFrameBlock + 0xB00 + 64 * i + 4 * w));
        return words;
    }
};

TEST_F(PushBlockDrawTest, NoBlocksGiveOnePipeSync) {
    gPushBlockCount.set(rdram(), 0);
    EXPECT_TRUE(same_f3d(kPushList, draw(), kPushClose));
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(PushBlockDrawTest, EachBlockIsItsMatrixItsTextureLoadAndItsKindsList) {
    place(0, 3200, 64, -1600, 0, 0x00400000);  // 32 x 32
    place(1, -32, 0, 48, 1, 0x00400800);       // 3 x 8, settled: drawn all the same
    qv::write_u8(rdram(), Block::at(1) + Block::kSettled, 1);
    const uint32_t end = draw();
    const GfxRows block0 = {{0x01040040, 0x02000B00}, {0xFD100000, 0x80400000}, {0xF5100000, 0x070C0300},
                            {0xE6000000, 0},          {0xF3000000, 0x073FF100}, {0xE7000000, 0},
                            {0xF5101000, 0x000C0300}, {0xF2000000, 0x0007C07C}, {0x06000000, 0x002FDC08},
                            {0xBD000000, 0}};
    // Three texels wide: words 0 becomes 1, dxt 0x800, line (6 + 7) / 8 = 1.
    const GfxRows block1 = {{0x01040040, 0x02000B40}, {0xFD100000, 0x80400800}, {0xF5100000, 0x070C0300},
                            {0xE6000000, 0},          {0xF3000000, 0x07017800}, {0xE7000000, 0},
                            {0xF5100200, 0x000C0300}, {0xF2000000, 0x0000801C}, {0x06000000, 0x002FDE98},
                            {0xBD000000, 0}};
    EXPECT_TRUE(same_f3d(kPushList, end, kPushMaterial + block0 + block1 + kPushClose));
    const Lines golden = {"guTranslate(0x80490B00, 0x42C80000, 0x40000000, 0xC2480000)",
                          "osVirtualToPhysical(0x802FDC08)",
                          "guTranslate(0x80490B40, 0xBF800000, 0, 0x3FC00000)",
                          "osVirtualToPhysical(0x802FDE98)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    // (100, 2, -50) and (-1, 0, 1.5) in the last row: integer halves, then fraction halves.
    EXPECT_EQ(matrix_words(0), (std::vector<uint32_t>{0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0x00640002, 0xFFCE0001,
                                                      0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(matrix_words(1), (std::vector<uint32_t>{0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0xFFFF0000, 0x00010001,
                                                      0, 0, 0, 0, 0, 0, 0, 0x80000000}));
}

TEST_F(PushBlockDrawTest, ALoadOf2048TexelsIsTheLargestBlock) {
    place(0, 0, 0, 0, 2, 0x00400000);  // 64 x 32: last texel 0x7FF, 16 words, dxt 128, line 16
    const uint32_t end = draw();
    const GfxRows rows = qv::test::guest_list(rdram(), kPushList + 8 * 7, 10);
    EXPECT_EQ(end, kPushList + 8 * 18);
    EXPECT_EQ(rows[4].w1, 0x077FF080u);
    EXPECT_EQ(rows[6].w0, 0xF5102000u);
    EXPECT_EQ(rows[7].w1, 0x000FC07Cu);
}

}  // namespace
