#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Shot = Projectile;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kShotCursorWord = 0x80480000;
constexpr uint32_t kShotList = 0x80481000;
constexpr uint32_t kShotFrameBlock = 0x80490000;

const GfxRows kShotMaterial = {{0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x00552078},
                               {0xFCFFFFFF, 0xFFFE793C}, {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000205},
                               {0xBB000000, 0xFFFFFFFF}};
const GfxRows kShotClose = {{0xE7000000, 0}};

class ProjectileDrawTest : public qv::test::LevelObjectsTest {
protected:
    ProjectileDrawTest() {
        for (const char* name : {"guScaleF", "guTranslateF", "guMtxCatF"}) {
            calls_.on(name, std::string(name) == "guMtxCatF" ? 3 : 4).real();
        }
        calls_.on("guRotateF", 5).real();
        calls_.on("guMtxF2L", 2).real();
        // Angles in 1/4096 turn to degrees: x / 4096 x 360 for the pitch, x / 2048 x 180 for the heading.
        qv::write_f64(rdram(), 0x8030CD10, 4096.0);
        qv::write_f64(rdram(), 0x8030CD18, 360.0);
        qv::write_f64(rdram(), 0x8030CD20, 2048.0);
        qv::write_f64(rdram(), 0x8030CD28, 180.0);
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));  // degrees to radians
        qv::write_u32(rdram(), kShotCursorWord, kShotList);
    }
    void place(uint32_t i, int32_t frames, uint8_t in_use = 1, uint8_t flicker = 255) {
        const uint32_t r = Shot::at(i);
        qv::write_s32(rdram(), r + Shot::kX, 3200);
        qv::write_s32(rdram(), r + Shot::kY, 64);
        qv::write_s32(rdram(), r + Shot::kZ, -1600);
        qv::write_s32(rdram(), r + Shot::kFrames, frames);
        qv::write_u8(rdram(), r + Shot::kInUse, in_use);
        qv::write_u8(rdram(), r + Shot::kFlicker, flicker);
    }
    uint32_t draw() {
        qv::call_guest_indirect(rdram(), ctx(), 0x80292EB8, kShotCursorWord, kShotFrameBlock);
        return qv::read_u32(rdram(), kShotCursorWord);
    }
    // The fixed-point matrix of slot i back as floats.
    std::vector<float> matrix(uint32_t i) {
        std::vector<float> values;
        const uint32_t m = kShotFrameBlock + 0xD00 + 64 * i;
        for (uint32_t e = 0; e < 16; ++e) {
            const auto whole = static_cast<int16_t>(qv::read_u16(rdram(), m + 2 * e));
            const uint16_t fraction = qv::read_u16(rdram(), m + 32 + 2 * e);
            values.push_back(static_cast<float>(whole) + static_cast<float>(fraction) / 65536.0f);
        }
        return values;
    }
    static GfxRows slot_rows(uint32_t i, uint8_t flicker, uint32_t kind_list) {
        return {{0x01040040, 0x02000D00 + 64 * i},
                {0xE7000000, 0},
                {0xFA000000, static_cast<uint32_t>(flicker) << 24 | 0xFF},
                {0x06000000, kind_list},
                {0xBD000000, 0}};
    }
};

TEST_F(ProjectileDrawTest, NoSlotInFlightGivesTheMaterialAndTheClosingSync) {
    place(0, 9, 0);
    EXPECT_TRUE(same_f3d(kShotList, draw(), kShotMaterial + kShotClose));
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(ProjectileDrawTest, TheFirstTwoFramesAreSkippedAndEachSlotKeepsItsOwnMatrix) {
    place(0, 0);
    place(1, 1);
    place(2, 2, 1, 130);
    place(3, -5);  // a negative count is below 2 too
    const uint32_t end = draw();
    EXPECT_TRUE(same_f3d(kShotList, end, kShotMaterial + slot_rows(2, 130, 0x002FE3C0) + kShotClose));
    // Scale, pitch about x, turn about y, move by (100, 2, -50), into the block at +0xD00 + 64 x 2;
    // the model matrix at the draw's sp+0x18, the factor at sp+0x58.
    const Lines golden = {"guScaleF(0x807EFF80, 0x3F000000, 0x3F000000, 0x3EB33333)",
                          "guRotateF(0x807EFFC0, 0, 0x3F800000, 0, 0)",
                          "guMtxCatF(0x807EFF80, 0x807EFFC0, 0x807EFF80)",
                          "guRotateF(0x807EFFC0, 0, 0, 0x3F800000, 0)",
                          "guMtxCatF(0x807EFF80, 0x807EFFC0, 0x807EFF80)",
                          "guTranslateF(0x807EFFC0, 0x42C80000, 0x40000000, 0xC2480000)",
                          "guMtxCatF(0x807EFF80, 0x807EFFC0, 0x807EFF80)",
                          "guMtxF2L(0x807EFF80, 0x80490D80)",
                          "osVirtualToPhysical(0x802FE3C0)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    const std::vector<float> m = matrix(2);
    EXPECT_EQ(m, (std::vector<float>{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, m[10], 0, 100, 2, -50, 1}));
    EXPECT_NEAR(m[10], 0.35f, 1.0f / 65536);
    // Nothing written at the skipped slots' places.
    EXPECT_EQ(guest_words(kShotFrameBlock + 0xD00, 32), std::vector<uint32_t>(32, 0));
    EXPECT_EQ(guest_words(kShotFrameBlock + 0xDC0, 16), std::vector<uint32_t>(16, 0));
}

TEST_F(ProjectileDrawTest, PitchThenHeadingTurnTheScaledModel) {
    // Pitch 1024 (90 degrees about x), heading 1024 (90 degrees about y): the model's z axis
    // (scaled 0.35) turns to -y, then stays; its y axis (0.5) to +z, then to +x.
    place(1, 2);
    qv::write_s16(rdram(), Shot::at(1) + Shot::kPitch, 1024);
    qv::write_s16(rdram(), Shot::at(1) + Shot::kHeading, 1024);
    const uint32_t end = draw();
    EXPECT_TRUE(same_f3d(kShotList, end, kShotMaterial + slot_rows(1, 255, 0x002FE3C0) + kShotClose));
    EXPECT_EQ(lines_with("guRotateF"), (Lines{"guRotateF(0x807EFFC0, 0x42B40000, 0x3F800000, 0, 0)",
                                              "guRotateF(0x807EFFC0, 0x42B40000, 0, 0x3F800000, 0)"}));
    const std::vector<float> m = matrix(1);
    const float expected[16] = {0, 0, -0.5f, 0, 0.5f, 0, 0, 0, 0, -0.35f, 0, 0, 100, 2, -50, 1};
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(m[e], expected[e], 2.0f / 65536) << e;
}

TEST_F(ProjectileDrawTest, AllFourInFlightDrawInSlotOrderWithTheirFlicker) {
    for (uint32_t i = 0; i < 4; ++i) place(i, 2 + static_cast<int32_t>(i), 1, static_cast<uint8_t>(105 + 25 * i));
    GfxRows expected = kShotMaterial;
    for (uint32_t i = 0; i < 4; ++i) expected = expected + slot_rows(i, static_cast<uint8_t>(105 + 25 * i), 0x002FE3C0);
    EXPECT_TRUE(same_f3d(kShotList, draw(), expected + kShotClose));
    EXPECT_EQ(lines_with("guMtxF2L"), (Lines{"guMtxF2L(0x807EFF80, 0x80490D00)", "guMtxF2L(0x807EFF80, 0x80490D40)",
                                             "guMtxF2L(0x807EFF80, 0x80490D80)", "guMtxF2L(0x807EFF80, 0x80490DC0)"}));
}

}  // namespace
