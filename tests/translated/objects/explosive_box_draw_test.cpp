#include <gtest/gtest.h>

#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Box = ExplosiveBoxRecord;
using qv::test::GfxRows;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kFrameBlock = 0x80490000;
constexpr uint32_t kDegreesToRadians = 0x8030DA00;

const GfxRows kBoxHeader = {{0xE7000000, 0x00000000}, {0xBA001402, 0x00100000}, {0xB900031D, 0x0C192078},
                            {0xFC272DFF, 0x1FFC923C}, {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00002205},
                            {0xBB000001, 0xFFFFFFFF}, {0xBA001001, 0x00000000}};
const GfxRows kBoxTrailer = {{0xBA001001, 0x00010000}, {0xE7000000, 0x00000000}};

// Commands 4..16 of a box: a texture pair and the two render tiles.
GfxRows box_texture_pair(uint32_t first, uint32_t second) {
    return {{0xFD100000, first + 0x80000000},  {0xF5100000, 0x07000000}, {0xE6000000, 0}, {0xF3000000, 0x073FF100},
            {0xFD100000, second + 0x80000000}, {0xE8000000, 0},          {0xF5100100, 0x07000000}, {0xE6000000, 0},
            {0xF3000000, 0x073FF100},          {0xF5101000, 0x00014050}, {0xF2002002, 0x0007E07E},
            {0xF5101100, 0x01014050},          {0xF2002002, 0x0107E07E}};
}

// The 53 commands of box i, from the table of the box draw.
GfxRows box_rows(uint32_t i, uint32_t vertices, uint32_t side0, uint32_t side1, uint32_t top0, uint32_t top1,
                 uint32_t lod) {
    GfxRows rows = {{0x01040040, 0x02000600 + 64 * i}, {0x04700080, vertices}, {0xE7000000, 0}};
    rows = rows + box_texture_pair(side0, side1);
    rows = rows + GfxRows{{0xFA000000 + lod, 0},       {0xBF000000, 0x003C1E14}, {0xBF000000, 0x003C461E},
                          {0xBF000000, 0x00280A00},    {0xBF000000, 0x000A2832}, {0xBC00140C, 0x03E00000},
                          {0xBC003C0C, 0x03E003E0},    {0xBC00640C, 0x000003E0}, {0xBC008C0C, 0x00000000},
                          {0xBF000000, 0x00000A14},    {0xBF000000, 0x0000141E}, {0xBC012C0C, 0x03E00000},
                          {0xBC01040C, 0x03E003E0},    {0xBC00DC0C, 0x000003E0}, {0xBC00B40C, 0x00000000},
                          {0xBF000000, 0x00463228},    {0xBF000000, 0x00463C32}};
    rows = rows + box_texture_pair(top0, top1);
    rows = rows + GfxRows{{0xBC00640C, 0x00000000}, {0xBC003C0C, 0x03E00000}, {0xBC00DC0C, 0x03E003E0},
                          {0xBC01040C, 0x000003E0}, {0xBF000000, 0x0032140A}, {0xBF000000, 0x0014323C},
                          {0xBD000000, 0x00000000}};
    return rows;
}

class ExplosiveBoxDrawTest : public qv::test::LevelObjectsTest {
protected:
    ExplosiveBoxDrawTest() {
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), kDegreesToRadians, static_cast<float>(3.141592653589793 / 180.0));
        qv::write_f64(rdram(), 0x8030CCE0, 4096.0);
        qv::write_f64(rdram(), 0x8030CCE8, 360.0);
        for (uint32_t b = 0; b < 20 * 64; ++b) qv::write_u8(rdram(), kFrameBlock + 0x600 + b, 0xCD);
    }

    void place(uint32_t i, int32_t x, int32_t y, int32_t z, int16_t flash, uint8_t active = 1) {
        const uint32_t box = Box::at(i);
        qv::write_s32(rdram(), box + Box::kX, x);
        qv::write_s32(rdram(), box + Box::kY, y);
        qv::write_s32(rdram(), box + Box::kZ, z);
        qv::write_s16(rdram(), box + Box::kFlash, flash);
        qv::write_u8(rdram(), box + Box::kActive, active);
        for (uint32_t t = 0; t < 4; ++t) qv::write_u32(rdram(), box + Box::kSideTexture0 + 4 * t, 0x00400000 + 0x10000 * i + 0x800 * t);
        qv::write_u32(rdram(), box + Box::kVertices, 0x80410000 + 0x80 * i);
        gExplosiveBoxCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    GfxRows rows_of(uint32_t i, uint32_t lod) {
        const uint32_t t = 0x00400000 + 0x10000 * i;
        return box_rows(i, 0x00410000 + 0x80 * i, t, t + 0x800, t + 0x1000, t + 0x1800, lod);
    }
    uint32_t draw() {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_8028E9E4, kCursorWord, kFrameBlock);
        return qv::read_u32(rdram(), kCursorWord);
    }
    std::vector<int16_t> matrix_halves(uint32_t i) {
        std::vector<int16_t> halves;
        for (uint32_t h = 0; h < 32; ++h) halves.push_back(qv::read_s16(rdram(), kFrameBlock + 0x600 + 64 * i + 2 * h));
        return halves;
    }
};

TEST_F(ExplosiveBoxDrawTest, WithoutBoxesOnlyTheTrailerIsWritten) {
    EXPECT_TRUE(same_f3d(kList, draw(), kBoxTrailer));
}

TEST_F(ExplosiveBoxDrawTest, BoxesAllExplodedGiveTheHeaderAndTheTrailerOnly) {
    place(0, 0, 0, 0, 0, 0);
    place(1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(same_f3d(kList, draw(), kBoxHeader + kBoxTrailer));
    EXPECT_EQ(guest_bytes(kFrameBlock + 0x600, 128), std::vector<uint8_t>(128, 0xCD));
}

TEST_F(ExplosiveBoxDrawTest, EachActiveBoxGets53CommandsAndItsOwnMatrixSlot) {
    place(0, 3200, 64, -1600, 0x1FF);  // only the low byte reaches the LOD fraction
    place(1, 0, 0, 0, 20, 0);
    place(2, -320, 32, 48, 0x100);
    const uint32_t end = draw();
    EXPECT_TRUE(same_f3d(kList, end, kBoxHeader + rows_of(0, 0xFF) + rows_of(2, 0x00) + kBoxTrailer));
    EXPECT_EQ((end - kList) / 8, 8u + 2 * 53 + 2);

    // A pure translation by the position in model units: x / 32 = 100, y / 32 = 2, z / 32 = -50.
    std::vector<int16_t> translation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 2, -50, 1};
    translation.resize(32, 0);
    EXPECT_EQ(matrix_halves(0), translation);
    EXPECT_EQ(guest_bytes(kFrameBlock + 0x640, 64), std::vector<uint8_t>(64, 0xCD));  // the exploded box's slot
    std::vector<int16_t> second = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 1, 1, 1};
    second.resize(32, 0);
    second[16 + 14] = static_cast<int16_t>(0x8000);  // 48 / 32 = 1.5
    EXPECT_EQ(matrix_halves(2), second);
}

}  // namespace
