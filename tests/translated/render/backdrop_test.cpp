#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/widescreen.h"
#include "core/hooks/widescreen_quads.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace render_backdrop_test {

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;

constexpr uint32_t kList = 0x80100000;
constexpr uint32_t kBlock = 0x803156F8;
constexpr uint32_t kHeightOut = 0x80100FF0;
constexpr uint32_t kLevel = 5;

uint32_t layer(uint32_t level, uint32_t i) { return gBackdropLayers.address + 24 * level + 12 * i; }
uint32_t vertex(uint32_t set, uint32_t j) { return gBackdropVertices.at(64 * set + 16 * j); }

class BackdropTest : public qv::test::GuestTest {
protected:
    BackdropTest() {
        calls.on("func_802A0B00", 2).effect([](uint8_t* r, GuestCpuContext*) { gHeapTop.set(r, gHeapTop.get(r) + 0x800); });
        // Level extent L = C x A + D x B = 4 x 10 + 2 x 5 = 50.
        gTerrainCellWidth.set(rdram(), 32 * 4);
        gTerrainColumns.set(rdram(), 10);
        gTerrainCellDepth.set(rdram(), 32 * 2);
        gHalf_803BE722.set(rdram(), 5);
        qv::write_f64(rdram(), 0x8030C4D0, 1.0);     // P1
        qv::write_f64(rdram(), 0x8030C4D8, 320.0);   // P2
        qv::write_f64(rdram(), 0x8030C4E0, 500.0);   // P3
        qv::write_f64(rdram(), 0x8030C4E8, 1000.0);  // P4
        gHeapTop.set(rdram(), 0x80400000);
    }
    ~BackdropTest() override { qv::set_widescreen(false); }
    void set_up(uint32_t state_code, uint32_t level, uint16_t asset0 = 300, uint16_t asset1 = 301) {
        qv::write_u16(rdram(), layer(level, 0), asset0);
        qv::write_u16(rdram(), layer(level, 1), asset1);
        qv::call_guest(rdram(), ctx(), func_802729F0, state_code, level);
    }
    uint32_t draw(int16_t heading, int16_t pitch) {
        qv::GuestStackFrame frame(rdram(), ctx(), 0x18);
        qv::call_guest(rdram(), ctx(), func_80271FD0, kList, kBlock, kLevel, static_cast<int32_t>(heading),
                       static_cast<int32_t>(pitch), kHeightOut);
        return qv::result_u32(ctx());
    }
    CallRecorder calls;
};

TEST_F(BackdropTest, TheHorizonBaseFollowsTheStateCodeTheExtentAndFourLevels) {
    struct Case {
        uint32_t state_code;
        uint32_t level;
        float base;
    };
    const Case cases[] = {{0, 5, 10.0f},    {0x1000, 5, 10.0f}, {0x2000, 5, 20.0f}, {0x100, 5, 20.0f},
                          {8, 5, 0.0f},     {0x40, 17, 42.0f},  {8, 38, 32.0f},     {4, 52, 52.0f},
                          {0x10002, 59, 42.0f}, {0x800, 16, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state_code << " level " << c.level);
        set_up(c.state_code, c.level);
        EXPECT_EQ(gBackdropHorizonBase.get(rdram()), c.base);
        EXPECT_EQ(gBackdropEnabled.get(rdram()), 1);
    }
}

// A level of extent 0 has no horizon offset instead of an infinite one.
TEST_F(BackdropTest, ALevelOfExtentZeroHasHorizonBaseZero) {
    gTerrainColumns.set(rdram(), 0);
    gHalf_803BE722.set(rdram(), 0);
    set_up(0, 5);
    EXPECT_EQ(gBackdropHorizonBase.get(rdram()), 0.0f);
    set_up(0x2000, 17);
    EXPECT_EQ(gBackdropHorizonBase.get(rdram()), 32.0f);
}

TEST_F(BackdropTest, TheLayersLoadAtTheHeapAndAMissingOneDisablesTheBackdrop) {
    set_up(0, kLevel);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A0B00(0x12C, 0)", "func_802A0B00(0x12D, 0)"}));
    EXPECT_EQ(qv::read_u32(rdram(), layer(kLevel, 0) + 4), 0x80400000u);
    EXPECT_EQ(qv::read_u32(rdram(), layer(kLevel, 1) + 4), 0x80400800u);

    calls.clear();
    set_up(0, kLevel, 300, 0);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A0B00(0x12C, 0)"}));
    EXPECT_EQ(gBackdropEnabled.get(rdram()), 0);
    qv::write_u32(rdram(), kHeightOut, 77);
    EXPECT_EQ(draw(2048, 0), kList);
    EXPECT_EQ(qv::read_u32(rdram(), kHeightOut), 0u);
}

TEST_F(BackdropTest, AHorizonBelowOnePixelDrawsNothingAndKeepsTheParity) {
    set_up(8, kLevel);  // F = 0
    struct Case {
        int16_t pitch;
        float height, overshoot;
    };
    const Case cases[] = {{120, 0.0f, 0.0f}, {200, 0.0f, 80.0f}, {119, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        gBackdropParity.set(rdram(), 1);
        const uint32_t end = draw(2048, c.pitch);
        EXPECT_EQ(gBackdropHeight.get(rdram()), c.height);
        EXPECT_EQ(gBackdropOvershoot.get(rdram()), c.overshoot);
        EXPECT_EQ(qv::read_s32(rdram(), kHeightOut), static_cast<int32_t>(c.height));
        EXPECT_EQ(end == kList, c.height < 1.0f);
        EXPECT_EQ(gBackdropParity.get(rdram()), c.height < 1.0f ? 1 : 0);
    }
}

TEST_F(BackdropTest, TheDrawWritesItsVertexSetAndAppendsTheQuad) {
    qv::write_u8(rdram(), layer(kLevel, 0) + 10, 1);
    qv::write_u8(rdram(), layer(kLevel, 0) + 11, 2);
    qv::write_u8(rdram(), layer(kLevel, 1) + 8, 5);  // s exponent
    qv::write_u8(rdram(), layer(kLevel, 1) + 9, 5);  // t exponent
    qv::write_u8(rdram(), layer(kLevel, 1) + 10, 3);
    qv::write_u16(rdram(), gBackdropFormats.at(0), 0x0A);
    qv::write_u16(rdram(), gBackdropFormats.at(1), 3);
    set_up(0, kLevel);  // F = 10, textures at 0x80400000 and 0x80400800
    gBackdropParity.set(rdram(), 0);
    const uint32_t end = draw(2048, 30);  // v = 100, U = 0
    const GfxRows expected = {
        {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xBB000001, 0x80008000}, {0xE7000000, 0},
        {0xFC24A3FF, 0x1FFC9238}, {0xBA001402, 0x00100000}, {0xB900031D, 0x0F0A4000}, {0xBA000C02, 0x00002000},
        {0xFD100000, 0x80400000}, {0xE8000000, 0},          {0xF5100000, 0x07000000}, {0xE6000000, 0},
        {0xF3000000, 0x073FF100}, {0xFD100000, 0x80400800}, {0xE8000000, 0},          {0xF5100100, 0x07000000},
        {0xE6000000, 0},          {0xF3000000, 0x073FF100}, {0x01030040, 0x003157F8}, {0x01020040, 0x003158B8},
        {0xE8000000, 0},          {0xBA001001, 0},
        {0xF5101000 | 2 << 21, 0u << 24 | 2u << 18 | 5u << 14 | 0u << 10 | 1u << 8 | 5u << 4 | 0},
        {0xF2000000, 0x0007C07C},
        {0xF5101100 | 3 << 21, 1u << 24 | 0u << 18 | 5u << 14 | 1u << 10 | 3u << 8 | 5u << 4 | 1},
        {0xF2000000, 0x0107C07C},
        {0x04300040, 0x802FA820}, {0xE7000000, 0},          {0xBF000000, 0x00000A14}, {0xBF000000, 0x000A141E}};
    EXPECT_TRUE(same_list(rdram(), kList, end, expected));
    EXPECT_EQ(qv::read_s32(rdram(), kHeightOut), 100);
    EXPECT_EQ(gBackdropScroll.get(rdram()), 0.0f);
    EXPECT_EQ(gBackdropParity.get(rdram()), 1);
    // A = 0.5, B = 10, C = 90 / 32, D = 99 / 32; x from the 4:3 patch.
    struct Expected {
        int16_t x, y, s, t;
    };
    const Expected v[4] = {{1279, 0, 16, 90}, {0, 0, 336, 90}, {1279, 399, 16, -9}, {0, 399, 336, -9}};
    for (uint32_t j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(qv::read_s16(rdram(), vertex(0, j)), v[j].x);
        EXPECT_EQ(qv::read_s16(rdram(), vertex(0, j) + 2), v[j].y);
        EXPECT_EQ(qv::read_s16(rdram(), vertex(0, j) + 8), v[j].s);
        EXPECT_EQ(qv::read_s16(rdram(), vertex(0, j) + 10), v[j].t);
    }
    EXPECT_EQ(guest_words(vertex(1, 0), 16), std::vector<uint32_t>(16, 0));  // the other set stays
}

TEST_F(BackdropTest, TheWidescreenPatchStretchesTheCurrentSet) {
    struct Case {
        bool wide;
        int16_t e, f;
        int16_t s_even, s_odd, x_even, x_odd;
    };
    const Case cases[] = {{true, 0, 2558, -428, 2986, 1493, -214}, {false, 0, 2558, 0, 2558, 1279, 0},
                          {true, 100, 100, 100, 100, 1493, -214}, {true, 2558, 0, 2986, -428, 1493, -214}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wide << " " << c.e << " " << c.f);
        qv::set_widescreen(c.wide);
        gBackdropParity.set(rdram(), 3);  // its low bit names set 1
        qv::write_s16(rdram(), vertex(1, 0) + 8, c.e);
        qv::write_s16(rdram(), vertex(1, 1) + 8, c.f);
        qv::patch_screen_rects_widescreen(rdram());
        for (uint32_t j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(qv::read_s16(rdram(), vertex(1, j)), j % 2 == 0 ? c.x_even : c.x_odd);
            EXPECT_EQ(qv::read_s16(rdram(), vertex(1, j) + 8), j % 2 == 0 ? c.s_even : c.s_odd);
        }
        EXPECT_EQ(guest_words(vertex(0, 0), 16), std::vector<uint32_t>(16, 0));
    }
}

TEST_F(BackdropTest, TheSpareRoutineDoesNothing) {
    const std::vector<uint8_t> before = guest_bytes(0x80300000, 0x100);
    qv::call_guest(rdram(), ctx(), func_80272C40, 0x80300000u);
    EXPECT_EQ(guest_bytes(0x80300000, 0x100), before);
    EXPECT_TRUE(calls.lines().empty());
}

}  // namespace

}  // namespace render_backdrop_test
