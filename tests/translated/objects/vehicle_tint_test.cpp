#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"

namespace {

using qv::test::GfxRows;
using qv::test::same_calls;

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kTintRows = 21;
constexpr uint32_t kAlphaRow = 9;

GfxRows tint_rows(uint32_t alpha) {
    return {{0x01030040, 0x020000C0}, {0x01020040, 0x020001C0}, {0xE7000000, 0},
            {0xBA001402, 0},          {0xB900031D, 0x00504240}, {0xB6000000, 0xFFFFFFFF},
            {0xB7000000, 0x00000204}, {0xBB000001, 0xFFFFFFFF}, {0xFC119623, 0xFF2FFFFF},
            {0xFA000000, 0xFFFFFF00 + alpha}, {0xFD100000, 0x00400000}, {0xF5100000, 0x070C0300},
            {0xE6000000, 0},          {0xF3000000, 0x073FF100}, {0xE7000000, 0},
            {0xF5101000, 0x000C0300}, {0xF2000000, 0x0007C07C}, {0x04300040, 0x002FC568},
            {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}, {0xE7000000, 0}};
}

class VehicleTintTest : public qv::test::LevelObjectsTest {
protected:
    VehicleTintTest() {
        asset_size(2712, 0x800);
        gHudAlpha.set(rdram(), 255);
        qv::call_guest(rdram(), ctx(), func_802821D0);
        calls_.clear();
    }

    // Group completion as the structure list would answer: 1 = every record of the group done.
    void group_done(std::initializer_list<uint32_t> answers) { calls_.on("func_8029DBF0", 1).returns(answers); }

    // One drawn frame with the vehicle type (the high bytes of a1 are not the type's).
    uint32_t draw(uint32_t type) {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_80282224, kCursorWord, 0x1200u | type);
        return qv::read_u32(rdram(), kCursorWord);
    }
    // The alpha the frame drew with, or -1 when nothing was drawn.
    int drawn_alpha(uint32_t type) {
        const uint32_t end = draw(type);
        if (end == kList) return -1;
        EXPECT_EQ(end, kList + 8 * kTintRows);
        return static_cast<int>(qv::read_u32(rdram(), kList + 8 * kAlphaRow + 4) & 0xFF);
    }
};

TEST_F(VehicleTintTest, TheInitTakesTheTextureAndTwoKilobytesFromTheHeapAndTurnsTheTintOff) {
    gTintLevel.set(rdram(), 90);
    gTintOn.set(rdram(), 1);
    qv::call_guest(rdram(), ctx(), func_802821D0);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802A0B00(0xA98, 0)"}));
    EXPECT_EQ(gTintTexture.get(rdram()), kHeap + 0x1000);  // after the first init's texture and room
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x2000);
    EXPECT_EQ(gTintLevel.get(rdram()), 0);
    EXPECT_EQ(gTintOn.get(rdram()), 0);
}

TEST_F(VehicleTintTest, AnOpenGroupOfATintedTypeDrawsTheQuadAtFullStrength) {
    group_done({0});
    EXPECT_TRUE(same_f3d(kList, draw(7), tint_rows(255)));
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_8029DBF0(7)"}));
    EXPECT_EQ(gTintLevel.get(rdram()), 255);
    EXPECT_EQ(gTintOn.get(rdram()), 1);
}

TEST_F(VehicleTintTest, OtherTypesAndCompletedGroupsDrawNothing) {
    group_done({1});
    for (uint32_t type : {0u, 1u, 6u, 8u, 10u, 12u, 16u, 19u}) EXPECT_EQ(draw(type), kList) << type;
    EXPECT_TRUE(calls_.lines().empty());  // only the tinted types ask for their group
    EXPECT_EQ(draw(7), kList);
    EXPECT_EQ(draw(18), kList);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_8029DBF0(7)", "func_8029DBF0(0x12)"}));
    EXPECT_EQ(gTintOn.get(rdram()), 0);
}

TEST_F(VehicleTintTest, LeavingTheVehicleFadesBy10PerDrawnFrameAndTheLastStepTurnsItOffUndrawn) {
    group_done({0});
    ASSERT_EQ(drawn_alpha(11), 255);
    for (int frame = 1; frame <= 25; ++frame) ASSERT_EQ(drawn_alpha(0), 255 - 10 * frame) << frame;
    EXPECT_EQ(drawn_alpha(0), -1);
    EXPECT_EQ(gTintLevel.get(rdram()), 0);
    EXPECT_EQ(gTintOn.get(rdram()), 0);
    EXPECT_EQ(drawn_alpha(0), -1);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_8029DBF0(0xB)"}));  // the fade asks nothing
}

TEST_F(VehicleTintTest, ACompletedGroupTurnsTheTintOffAtOnce) {
    group_done({0, 1});
    ASSERT_EQ(drawn_alpha(7), 255);
    EXPECT_EQ(drawn_alpha(7), -1);
    EXPECT_EQ(gTintLevel.get(rdram()), 0);
    EXPECT_EQ(gTintOn.get(rdram()), 0);
}

TEST_F(VehicleTintTest, AnotherTintedTypeWithAnOpenGroupKeepsOrRestoresFullStrength) {
    group_done({0});
    ASSERT_EQ(drawn_alpha(7), 255);
    EXPECT_EQ(drawn_alpha(11), 255);  // no fade between the two
    for (uint32_t type : {17u, 18u}) {
        ASSERT_EQ(drawn_alpha(0), 245);
        ASSERT_EQ(drawn_alpha(0), 235);
        EXPECT_EQ(drawn_alpha(type), 255) << type;
    }
    EXPECT_TRUE(same_calls(calls_.lines(),
                           {"func_8029DBF0(7)", "func_8029DBF0(0xB)", "func_8029DBF0(0x11)", "func_8029DBF0(0x12)"}));
}

TEST_F(VehicleTintTest, TheAlphaNeverExceedsTheHudAlpha) {
    group_done({0});
    struct Case {
        int16_t hud;
        int fade_frames;
        int alpha;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{100, 0, 100}, Case{100, 16, 95}, Case{180, 24, 15}, Case{255, 3, 225}}) {
        gHudAlpha.set(rdram(), 255);
        ASSERT_EQ(drawn_alpha(7), 255);
        for (int f = 1; f < c.fade_frames; ++f) drawn_alpha(0);
        gHudAlpha.set(rdram(), c.hud);
        EXPECT_EQ(drawn_alpha(c.fade_frames == 0 ? 7 : 0), c.alpha) << c.hud << ", " << c.fade_frames;
    }
}

}  // namespace
