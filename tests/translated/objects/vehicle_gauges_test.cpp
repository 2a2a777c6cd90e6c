#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"

namespace objects_vehicle_gauges_test {

namespace {

using qv::test::call_line;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kBuffer = 0x80490000;  // the FrameGfxBuffer
constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kDialBytes = 3200;
constexpr uint32_t kIconBytes = 2048;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// The 21 commands every drawn gauge starts with.
GfxRows gauge_head(uint32_t alpha, uint32_t texture, uint32_t vertices, uint32_t texels) {
    const bool dial = texels == 40;
    return {{0x01030040, 0x020000C0},
            {0x01020040, 0x020001C0},
            {0xE7000000, 0},
            {0xBA001402, 0},
            {0xB900031D, 0x00504240},
            {0xB6000000, 0xFFFFFFFF},
            {0xB7000000, 0x00000204},
            {0xBB000001, 0xFFFFFFFF},
            {0xFA000000, 0xFFFFFF00 + alpha},
            {0xFC119623, 0xFF2FFFFF},
            {0xFD100000, texture - 0x80000000},
            {0xF5100000, 0x07080200},
            {0xE6000000, 0},
            {0xF3000000, dial ? 0x0763F0CDu : 0x073FF100u},
            {0xE7000000, 0},
            {dial ? 0xF5101400u : 0xF5101000u, 0x00080200},
            {0xF2000000, dial ? 0x0009C09Cu : 0x0007C07Cu},
            {0x04300040, vertices - 0x80000000},
            {0xBF000000, 0x00000A14},
            {0xBF000000, 0x0000141E},
            {0xE7000000, 0}};
}

class VehicleGaugesTest : public qv::test::LevelObjectsTest {
protected:
    VehicleGaugesTest() {
        asset_size(0x760, kDialBytes);
        asset_size(0x996, kIconBytes);
        asset_size(0x998, kIconBytes);
        gHudAlpha.set(rdram(), 255);
        qv::write_f64(rdram(), 0x8030CBA0, 240.0);   // needle factor
        qv::write_f64(rdram(), 0x8030CBA8, -120.0);  // needle base, degrees
        calls_.on("guTranslate", 4);
        calls_.on("guRotate", 5);
        calls_.on("func_8026A378", 2).real();
        calls_.on("func_80259DC8", 18).effect([this](uint8_t* ram, GuestCpuContext* c) {
            texts_.push_back(qv::read_guest_string(ram, c->u32(qv::reg::a1)));
        });
    }

    uint32_t draw(GuestFunction* routine, uint32_t vehicle_type, uint32_t draw_buffer = 0) {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), routine, kCursorWord, kBuffer, draw_buffer, vehicle_type);
        return qv::read_u32(rdram(), kCursorWord);
    }

    std::vector<std::string> texts_;
};

TEST_F(VehicleGaugesTest, TheLevelInitsTakeTheirHeapBlocksInOrder) {
    qv::call_guest(rdram(), ctx(), func_80286A00);
    EXPECT_EQ(gByte_80364A68.get(rdram()), 1);
    EXPECT_EQ(gChargeGaugeTexture.get(rdram()), kHeap);
    EXPECT_EQ(gChargeGaugeRotMtx.get(rdram()), kHeap + kDialBytes);
    EXPECT_EQ(gChargeGaugeMoveMtx.get(rdram()), kHeap + kDialBytes + 0x80);
    EXPECT_EQ(gChargeGaugeVtx.get(rdram()), kHeap + kDialBytes + 0x100);
    qv::call_guest(rdram(), ctx(), func_802873AC);
    const uint32_t second = kHeap + kDialBytes + 0x180;
    EXPECT_EQ(gByte_80364A6A.get(rdram()), 1);
    EXPECT_EQ(gType10CounterTexture.get(rdram()), second);
    EXPECT_EQ(gType10CounterVtx.get(rdram()), second + kIconBytes);
    qv::call_guest(rdram(), ctx(), func_80287AE4);
    const uint32_t third = second + kIconBytes + 0x40;
    EXPECT_EQ(gByte_80364A6C.get(rdram()), 1);
    EXPECT_EQ(gType1CounterTexture.get(rdram()), third);
    EXPECT_EQ(gType1CounterVtx.get(rdram()), third + kIconBytes);
    EXPECT_EQ(gHeapTop.get(rdram()), third + kIconBytes + 0x40);
    EXPECT_TRUE(
        same_calls(calls_.lines(), {"func_802A0CC8(0x760, 0)", "func_802A0CC8(0x996, 0)", "func_802A0CC8(0x998, 0)"}));

    struct Expected {
        uint32_t vertices;
        std::vector<Vertex> table;  // flag and colour not written: zero
    };
    const Expected expected[] = {
        {gChargeGaugeVtx.get(rdram()),
         {{38, 123, -5, 0, 0, 39 * 32, 0},
          {77, 123, -5, 0, 39 * 32, 39 * 32, 0},
          {77, 173, -5, 0, 39 * 32, 0, 0},
          {38, 173, -5, 0, 0, 0, 0},
          {-1, 0, -5, 0, 0, 0, 0},
          {1, 0, -5, 0, 0, 0, 0},
          {-1, -17, -5, 0, 0, 0, 0},
          {1, -17, -5, 0, 0, 0, 0}}},
        {gType10CounterVtx.get(rdram()),
         {{34, 135, -5, 0, 0, 0x3E0, 0},
          {64, 135, -5, 0, 0x3E0, 0x3E0, 0},
          {64, 165, -5, 0, 0x3E0, 0, 0},
          {34, 165, -5, 0, 0, 0, 0}}},
        {gType1CounterVtx.get(rdram()),
         {{34, 145, -5, 0, 0, 0x3E0, 0},
          {64, 145, -5, 0, 0x3E0, 0x3E0, 0},
          {64, 175, -5, 0, 0x3E0, 0, 0},
          {34, 175, -5, 0, 0, 0, 0}}},
    };
    for (const Expected& e : expected) {
        for (size_t v = 0; v < e.table.size(); ++v) {
            const Vertex got = read_vertex(e.vertices + 16 * static_cast<uint32_t>(v));
            const Vertex& want = e.table[v];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z && got.s == want.s && got.t == want.t)
                << std::hex << e.vertices << " vertex " << v << ": " << got.x << ", " << got.y << " s " << got.s;
        }
    }
    EXPECT_EQ(gChargeGaugeFade.get(rdram()), 0);
    EXPECT_EQ(gType10CounterFade.get(rdram()), 0);
    EXPECT_EQ(gType1CounterFade.get(rdram()), 0);
}

TEST_F(VehicleGaugesTest, ATextureAlreadyLoadedInTheLevelIsWhereTheLoaderRecordedIt) {
    qv::call_guest(rdram(), ctx(), func_802873AC);  // the icon at the heap start
    gHeapTop.set(rdram(), 0x80420000);
    qv::call_guest(rdram(), ctx(), func_802873AC);
    EXPECT_EQ(gType10CounterTexture.get(rdram()), kHeap);  // not the heap top 0x80420000
    EXPECT_EQ(gType10CounterVtx.get(rdram()), 0x80420000u);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80420040u);
}

TEST_F(VehicleGaugesTest, ACounterFadesInAndOutAndTheFrameAtZeroIsStillDrawn) {
    qv::call_guest(rdram(), ctx(), func_802873AC);
    std::vector<int16_t> fades;
    for (int frame = 0; frame < 27; ++frame) {
        EXPECT_NE(draw(func_80287530, 10), kList);
        fades.push_back(gType10CounterFade.get(rdram()));
    }
    std::vector<int16_t> expected;
    for (int16_t f = 10; f <= 250; f = static_cast<int16_t>(f + 10)) expected.push_back(f);
    expected.push_back(255);
    expected.push_back(255);
    EXPECT_EQ(fades, expected);

    fades.clear();
    for (int frame = 0; frame < 26; ++frame) {
        const uint32_t end = draw(func_80287530, 1);
        fades.push_back(gType10CounterFade.get(rdram()));
        EXPECT_EQ(end, kList + 8 * 22) << frame;
    }
    expected.clear();
    for (int16_t f = 245; f >= 5; f = static_cast<int16_t>(f - 10)) expected.push_back(f);
    expected.push_back(0);
    EXPECT_EQ(fades, expected);
    EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 8 + 4), 0xFFFFFF00u);  // alpha 0
    texts_.clear();
    EXPECT_EQ(draw(func_80287530, 1), kList);
    EXPECT_TRUE(texts_.empty());
}

TEST_F(VehicleGaugesTest, TheAlphaIsTheSmallerOfTheFadeAndTheHud) {
    qv::call_guest(rdram(), ctx(), func_80286A00);
    struct Case {
        int16_t fade, hud;
        uint32_t alpha;
    };
    const Case cases[] = {{255, 128, 128}, {245, 255, 255}, {95, 180, 105}, {255, 0, 0}};
    for (const Case& c : cases) {
        gChargeGaugeFade.set(rdram(), c.fade);
        gHudAlpha.set(rdram(), c.hud);
        draw(func_80286C60, 3);
        EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 8 + 4), 0xFFFFFF00u + c.alpha) << c.fade << " " << c.hud;
    }
}

TEST_F(VehicleGaugesTest, TheChargeGaugeTurnsItsNeedleByTheCharge) {
    qv::call_guest(rdram(), ctx(), func_80286A00);
    const uint32_t rot = gChargeGaugeRotMtx.get(rdram()), move = gChargeGaugeMoveMtx.get(rdram());
    const uint32_t vtx = gChargeGaugeVtx.get(rdram()), texture = gChargeGaugeTexture.get(rdram());
    struct Case {
        uint8_t charge;
        uint32_t draw_buffer;
        float angle;
    };
    const Case cases[] = {{0, 0, -120.0f}, {100, 1, 120.0f}, {50, 0, 0.0f}};
    gChargeGaugeFade.set(rdram(), 250);
    for (const Case& c : cases) {
        calls_.clear();
        qv::write_u8(rdram(), 0x803EE3B1, c.charge);
        const uint32_t end = draw(func_80286C60, 3, c.draw_buffer);
        const uint32_t i = c.draw_buffer;
        EXPECT_TRUE(
            same_calls(calls_.lines(), {call_line("guTranslate", {move + 64 * i, bits(56.0f), bits(151.0f), 0}),
                                        call_line("guRotate", {rot + 64 * i, bits(c.angle), 0, 0, bits(1.0f)})}))
            << int(c.charge);
        const GfxRows tail = {{0xBB000000, 0xFFFFFFFF},
                              {0xB900031D, 0x005041C8},
                              {0xFCFFFFFF, 0xFFFDF6FB},
                              {0x01040040, move + 64 * i - 0x80000000},
                              {0x01000040, rot + 64 * i - 0x80000000},
                              {0x04300040, vtx + 0x40 - 0x80000000},
                              {0xBF000000, 0x00000A14},
                              {0xBF000000, 0x000A141E},
                              {0xBD000000, 0},
                              {0xE7000000, 0}};
        EXPECT_TRUE(same_f3d(kList, end, gauge_head(255, texture, vtx, 40) + tail)) << int(c.charge);
    }
}

TEST_F(VehicleGaugesTest, TheCountersPrintTheirNumberBesideTheIcon) {
    qv::call_guest(rdram(), ctx(), func_802873AC);
    qv::call_guest(rdram(), ctx(), func_80287AE4);
    gType10CounterFade.set(rdram(), 255);
    gType1CounterFade.set(rdram(), 255);
    gHudAlpha.set(rdram(), 200);
    struct Case {
        GuestFunction* routine;
        uint32_t vehicle_type;
        int16_t value;
        const char* text;
        uint32_t x, y;
    };
    const Case cases[] = {{func_80287530, 10, 0, "0", 64, 145},
                          {func_80287530, 10, 120, "120", 64, 145},
                          {func_80287C68, 1, 120, "120", 68, 151},
                          {func_80287C68, 1, 7, "7", 68, 151}};
    for (const Case& c : cases) {
        calls_.clear();
        texts_.clear();
        gType10ProjectileCount.set(rdram(), c.vehicle_type == 10 ? c.value : -1);
        gType1ActionCount.set(rdram(), c.vehicle_type == 1 ? c.value : -1);
        const uint32_t end = draw(c.routine, c.vehicle_type);
        const uint32_t text = kStackTop - 0x60 + 0x48;
        EXPECT_TRUE(same_calls(calls_.lines(), {call_line("func_8026A378", {static_cast<uint32_t>(c.value), text}),
                                                call_line("func_80259DC8", {kBuffer, text, 0, 1, 0, c.x, c.y, 15, 15, 1,
                                                                            255, 255, 0, 200, 255, 0, 0, 200})}))
            << c.text;
        EXPECT_EQ(texts_, std::vector<std::string>{c.text});
        const bool ten = c.vehicle_type == 10;
        const uint32_t texture = (ten ? gType10CounterTexture : gType1CounterTexture).get(rdram());
        const uint32_t vertices = (ten ? gType10CounterVtx : gType1CounterVtx).get(rdram());
        EXPECT_TRUE(same_f3d(kList, end, gauge_head(200, texture, vertices, 32) + GfxRows{{0xE7000000, 0}})) << c.text;
    }
}

}  // namespace

}  // namespace objects_vehicle_gauges_test
