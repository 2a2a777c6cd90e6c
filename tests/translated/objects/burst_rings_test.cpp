#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace objects_burst_rings_test {

namespace {

using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kStartTick = 5000;
constexpr float kFirstScale = 2.0f, kSecondScale = 1.0f, kRadiusFactor = 4.0f;
constexpr double kGrowth = 0.5;

const GfxRows kDitherOff = {{0xE7000000, 0}, {0xBA000602, 0x000000C0}};
const GfxRows kRedLayer = {{0xE7000000, 0}, {0xB900031D, 0x00504240}, {0xFCFFFFFF, 0xFFFDF6FB},
                           {0xFA000000, 0x3700009B}, {0xF64FC3BC, 0}};
const GfxRows kClose = {{0xE7000000, 0}, {0xBA000602, 0}, {0xE7000000, 0}};
GfxRows ring_rows(uint32_t slot) {
    return {{0xE7000000, 0},          {0xFA000000, 0xFF000064}, {0x01020040, slot & 0x1FFFFFFF},
            {0xBC001806, 0x002FFF38}, {0x06000000, 0x00300A68}, {0x01020040, 0x020001C0}};
}

class BurstRingsTest : public qv::test::LevelObjectsTest {
protected:
    BurstRingsTest() {
        qv::write_f32(rdram(), 0x8030C7D8, kFirstScale);
        qv::write_f64(rdram(), 0x8030C7E0, kGrowth);
        qv::write_f32(rdram(), 0x8030C7E8, kSecondScale);
        qv::write_f32(rdram(), 0x8030C7EC, kRadiusFactor);
        qv::write_s32(rdram(), gRouteObjectPos.at(0), 3200);  // level units 100, 20, -200
        qv::write_s32(rdram(), gRouteObjectPos.at(1), 640);
        qv::write_s32(rdram(), gRouteObjectPos.at(2), -6400);
        calls_.on("guTranslateF", 4).real();
        calls_.on("guScaleF", 4).real();
        calls_.on("guMtxCatF", 3).real();
        calls_.on("guMtxF2L", 2).real();
        calls_.on("func_802AC1A0", 1);
        for (uint32_t b = 0; b < 256; ++b) qv::write_u8(rdram(), gBurstRingMatrices.address + b, 0x77);
        gBurstRingCount.set(rdram(), 2);
        gBurstLastTick.set(rdram(), 99);
        qv::call_guest(rdram(), ctx(), func_80282728);
        set_retraces(kStartTick);
    }

    void fail(bool burst) {
        gLevelFailed.set(rdram(), 1);
        gByte_803EF6FF.set(rdram(), burst ? 1 : 0);
    }
    uint32_t draw(uint32_t buffer = 0) {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_8028273C, kCursorWord, 0x300u | buffer);
        return qv::read_u32(rdram(), kCursorWord);
    }
    // The recorded calls with the stack addresses of the float matrices left out.
    Lines calls_by_name() {
        Lines names;
        for (const std::string& line : calls_.lines()) names.push_back(line.substr(0, line.find('(')));
        return names;
    }
    float scale(uint32_t i) { return qv::read_f32(rdram(), gBurstRingScale.at(i)); }
};

TEST_F(BurstRingsTest, TheInitClearsTheRings) {
    EXPECT_EQ(gBurstRingCount.get(rdram()), 0);
    EXPECT_EQ(gBurstLastTick.get(rdram()), 0u);
}

TEST_F(BurstRingsTest, BeforeTheLevelFailsNothingIsDrawnOrStarted) {
    gByte_803EF6FF.set(rdram(), 1);
    EXPECT_EQ(draw(), kList);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(gBurstRingCount.get(rdram()), 0);
}

TEST_F(BurstRingsTest, AFailedLevelWithoutTheBurstGivesOnlyTheDitherCommands) {
    fail(false);
    EXPECT_TRUE(same_f3d(kList, draw(), kDitherOff + kClose));
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(gBurstRingCount.get(rdram()), 0);
}

TEST_F(BurstRingsTest, TheFirstDrawnFrameOfTheBurstStartsRingZeroAndItsRadius) {
    fail(true);
    EXPECT_TRUE(same_f3d(kList, draw(), kDitherOff + kRedLayer + ring_rows(0x8036E4D8) + kClose));
    EXPECT_EQ(gBurstRingCount.get(rdram()), 1);
    EXPECT_EQ(gBurstLastTick.get(rdram()), kStartTick);
    EXPECT_EQ(scale(0), 2.5f);
    EXPECT_EQ(calls_by_name(), (Lines{"guTranslateF", "guScaleF", "guMtxCatF", "guMtxF2L", "osVirtualToPhysical",
                                      "osVirtualToPhysical", "osVirtualToPhysical", "func_802AC1A0"}));
    const Lines lines = calls_.lines();
    EXPECT_EQ(lines[0].substr(lines[0].find(", ")), ", " + recorded_float(100.0f) + ", " + recorded_float(20.0f) + ", " + recorded_float(-200.0f) + ")");
    EXPECT_EQ(lines[1].substr(lines[1].find(", ")), ", " + recorded_float(2.0f) + ", " + recorded_float(2.0f) + ", " + recorded_float(2.0f) + ")");
    EXPECT_EQ(lines[3].substr(lines[3].find(", ")), ", 0x8036E4D8)");
    EXPECT_EQ(lines[7], "func_802AC1A0(0xA)");  // ring 0's scale after the step (2.5) times 4
    // The matrix is built from the scale before the step, at level object B in level units.
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036E4D8 + 0), 2);
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036E4D8 + 24), 100);
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036E4D8 + 26), 20);
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036E4D8 + 28), -200);
}

TEST_F(BurstRingsTest, TheSecondRingStartsOnlyMoreThan10RetracesAfterTheFirst) {
    fail(true);
    draw();
    set_retraces(kStartTick + 10);
    draw();
    EXPECT_EQ(gBurstRingCount.get(rdram()), 1);
    set_retraces(kStartTick + 11);
    EXPECT_TRUE(same_f3d(kList, draw(), kDitherOff + kRedLayer + ring_rows(0x8036E4D8) + kClose));
    EXPECT_EQ(gBurstRingCount.get(rdram()), 2);  // drawn from the next frame on
    EXPECT_EQ(gBurstLastTick.get(rdram()), kStartTick + 11);
    EXPECT_EQ(scale(0), 3.5f);
    EXPECT_EQ(scale(1), kSecondScale);
    set_retraces(kStartTick + 100);
    calls_.clear();
    EXPECT_TRUE(same_f3d(kList, draw(),
                         kDitherOff + kRedLayer + ring_rows(0x8036E4D8) + ring_rows(0x8036E518) + kClose));
    EXPECT_EQ(gBurstLastTick.get(rdram()), kStartTick + 11);  // two rings stay two
    EXPECT_EQ(scale(0), 4.0f);
    EXPECT_EQ(scale(1), 1.5f);
    EXPECT_EQ(calls_.lines().back(), "func_802AC1A0(0x10)");
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036E518), 1);  // ring 1 drawn at its start scale
}

TEST_F(BurstRingsTest, TheSecondTickTestWrapsIn32Bits) {
    set_retraces(0xFFFFFFFA);  // the start tick + 10 wraps to 4, below the count itself
    fail(true);
    draw();
    EXPECT_EQ(gBurstRingCount.get(rdram()), 2);
    EXPECT_EQ(gBurstLastTick.get(rdram()), 0xFFFFFFFAu);
}

TEST_F(BurstRingsTest, DrawBufferOneWritesItsOwnMatricesOnly) {
    fail(true);
    draw(1);
    set_retraces(kStartTick + 11);
    draw(1);
    EXPECT_TRUE(same_f3d(kList, draw(1),
                         kDitherOff + kRedLayer + ring_rows(0x8036E558) + ring_rows(0x8036E598) + kClose));
    EXPECT_EQ(guest_bytes(0x8036E4D8, 128), std::vector<uint8_t>(128, 0x77));
    EXPECT_NE(guest_bytes(0x8036E558, 64), std::vector<uint8_t>(64, 0x77));
    EXPECT_NE(guest_bytes(0x8036E598, 64), std::vector<uint8_t>(64, 0x77));
}

}  // namespace

}  // namespace objects_burst_rings_test
