#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace render_sprite_slots_test {

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

constexpr uint32_t kList = 0x80100000;
constexpr uint32_t kSlot = 5;
constexpr uint32_t kBand0 = 0x80200000;
constexpr uint32_t kRetraces = Scheduler::kInstance + Scheduler::kRetraceCount;

const GfxRows kSync = {{0xE7000000, 0}};

// The band load of a one-band 16-bit slot whose texture is kBand0.
const GfxRows kLoadBand0 = {{0xFD100000, kBand0}, {0xF5100000, 0x07054200}, {0xE6000000, 0},
                            {0xF3000000, 0x073FF100}, {0xE7000000, 0},     {0xF5101000, 0x00054200},
                            {0xF2000000, 0x0007C07C}};

GfxRows shadow_state(uint32_t prim) { return {{0xE7000000, 0}, {0xFA000000, prim}, {0xB900031D, 0x00504240}, {0xFCFF97FF, 0xFF2DFEFF}}; }
GfxRows image_state(uint32_t alpha, uint32_t mode = 0x00504240) {
    return {{0xE7000000, 0}, {0xFA000000, 0xFF000000 | alpha}, {0xB900031D, mode}, {0xFC15162A, 0xFF2FFFFF}};
}

// A one-band slot drawn at (100, 50) with scale 1: k = 3, so the offset
// position is (97, 53); the rectangle spans 32 texels at one texel per pixel.
const GfxRows kRectAtOffset = {{0xE4200154, 0x001840D4}, {0xB3000000, 0}, {0xB2000000, 0x04000400}};
const GfxRows kRectAtPosition = {{0xE420C148, 0x001900C8}, {0xB3000000, 0}, {0xB2000000, 0x04000400}};

class SpriteSlotsTest : public qv::test::GuestTest {
protected:
    void slot(uint32_t s, uint8_t bands, uint8_t flags, float scale, uint32_t band0 = kBand0) {
        qv::write_u8(rdram(), gSpriteBands.at(s), bands);
        qv::write_u8(rdram(), gSpriteFlags.at(s), flags);
        qv::write_f32(rdram(), gSpriteScale.at(s), scale);
        qv::write_u32(rdram(), gSpriteBandTex.at(2 * s), band0);
    }
    uint32_t draw(uint32_t s, int16_t x, int16_t y, uint32_t alpha, uint32_t mode, float scale = 1.0f) {
        qv::call_guest(rdram(), ctx(), func_80272ED8, kList, s, x, y, alpha, mode, scale);
        return qv::result_u32(ctx());
    }
};

TEST_F(SpriteSlotsTest, ModeZeroDrawsTheImageAloneAtTheOffsetPosition) {
    slot(kSlot, 1, 0, 1.0f);
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 200, 0),
                          kSync + kLoadBand0 + image_state(200) + kRectAtOffset + kSync));
}

TEST_F(SpriteSlotsTest, DropShadowIsBlackAtHalfAlphaAndTheImageSitsAtItsPosition) {
    slot(kSlot, 1, 0, 1.0f);
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 200, 0x01),
                          kSync + kLoadBand0 + shadow_state(100) + kRectAtOffset + image_state(200) + kRectAtPosition +
                              kSync));
}

TEST_F(SpriteSlotsTest, SilhouettesDrawNoImagePass) {
    slot(kSlot, 1, 0, 1.0f);
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 200, 0x02),
                          kSync + kLoadBand0 + shadow_state(100) + kRectAtOffset + kSync));
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 0x40, 0x04),
                          kSync + kLoadBand0 + shadow_state(0x404040FF) + kRectAtOffset + kSync));
}

// On 7 of every 20 retraces the image (not its shadow) shows at half alpha.
TEST_F(SpriteSlotsTest, BlinkHalvesOnlyTheImageAlphaAndBothPassesSitAtTheOffset) {
    slot(kSlot, 1, 0, 1.0f);
    for (uint32_t retraces : {0u, 6u, 26u, 7u, 19u}) {
        SCOPED_TRACE(retraces);
        qv::write_u32(rdram(), kRetraces, retraces);
        const uint32_t image_alpha = retraces % 20 < 7 ? 100 : 200;
        EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 200, 0x08),
                              kSync + kLoadBand0 + shadow_state(100) + kRectAtOffset + image_state(image_alpha) +
                                  kRectAtOffset + kSync));
    }
}

TEST_F(SpriteSlotsTest, ASlotWhoseOnlyBandIsHiddenWritesOnlyItsSyncs) {
    slot(kSlot, 1, 0x08, 1.0f);
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 255, 0x01), kSync + kSync));
    slot(kSlot, 1, 0x08 | 0x04, 1.0f);
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 255, 0x01, 2.0f),
                          kSync + GfxRows{{0xBA000C02, 0x2000}} + kSync));
    EXPECT_TRUE(same_list(rdram(), kList, draw(kSlot, 100, 50, 255, 0x01, 1.0f), kSync + GfxRows{{0xBA000C02, 0}} + kSync));
}

// The cut-out mode needs an opaque 16-bit image in one of the listed states.
TEST_F(SpriteSlotsTest, CutOutModeOnlyForOpaqueSixteenBitImagesInTheListedStates) {
    struct Case {
        GameState state;
        uint32_t alpha;
        uint8_t flags;
        uint32_t mode;
    };
    const Case cases[] = {
        {state_hi(0x00000001), 255, 0, 0x0F0A7008}, {state_lo(0x00000010), 255, 0, 0x0F0A7008},
        {state_hi(0x02000000), 255, 0, 0x00504240}, {state_lo(0x00000040), 255, 0, 0x00504240},
        {state_lo(0x00000010), 254, 0, 0x00504240}, {state_lo(0x00000010), 255, 0x02, 0x00504240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.state.hi << " " << c.state.lo << " " << c.alpha);
        gGameState.set(rdram(), c.state);
        slot(kSlot, 1, c.flags, 1.0f);
        draw(kSlot, 100, 50, c.alpha, 0);
        EXPECT_EQ(qv::test::guest_list(rdram(), kList + 8 * 10, 1)[0].w1, c.mode);
    }
}

// The part left of the screen is clipped and the texture start moves on by
// the clipped texels: three texels are 96 in 10.5.
TEST_F(SpriteSlotsTest, ARectangleLeftOfTheScreenStartsAtZeroWithItsTextureMovedOn) {
    slot(kSlot, 1, 0, 1.0f);
    const uint32_t end = draw(kSlot, 0, 50, 255, 0);
    const GfxRows rect = qv::test::guest_list(rdram(), end - 8 * 4, 3);
    EXPECT_EQ(rect[0].w1, 0x000000D4u);  // uls 0, ult 53 x 4
    EXPECT_EQ(rect[1].w1, 0x00600000u);  // s0 96, t0 0
}

// A flipped two-band 32-bit slot at scale 2: the second band's rows, the
// 32-bit load and the flip's t start of 32n texels.
TEST_F(SpriteSlotsTest, FlippedThirtyTwoBitSecondBandAtDoubleScale) {
    slot(kSlot, 2, 0x01 | 0x02, 2.0f, kBand0);
    qv::write_u32(rdram(), gSpriteBandTex.at(2 * kSlot + 1), 0x80210000);
    const GfxRows band1_load = {{0xFD180000, 0x80210000}, {0xF5180000, 0x07058200}, {0xE6000000, 0},
                                {0xF3000000, 0x077FF040}, {0xE7000000, 0},         {0xF5182000, 0x00058200},
                                {0xF2000000, 0x000FC07C}};
    // S = 2 x 1: k = trunc(2 + 4) = 6; the band at (100 - 6, 50 + 6), rows 32..63 scaled by 2.
    const GfxRows band1_rect = {{0xE4000000 | (856 << 12) | 736, (376 << 12) | 480}, {0xB3000000, 2048}, {0xB2000000, 0x02000200}};
    const uint32_t end = draw(kSlot, 100, 50, 255, 0);
    EXPECT_TRUE(same_list(rdram(), end - 8 * (7 + 4 + 3 + 1), end, band1_load + image_state(255) + band1_rect + kSync));
}

TEST_F(SpriteSlotsTest, FilteredSlotsDrawEachBandAsAQuadOfTheirFrameBuffer) {
    slot(kSlot, 1, 0x04, 1.0f);
    constexpr uint32_t kBuffer = 0x80180000;
    gFrameIndex.set(rdram(), 1);
    qv::write_u32(rdram(), gSpriteQuadVtx.at(128 + 2 * kSlot + 0), kBuffer);
    const uint32_t end = draw(kSlot, 100, 50, 255, 0, 2.0f);
    // S = 2: bilinear; k = trunc(1 + 4) = 5; x0 = 95, y0 = 55, xr = 95 + 64 - 1, y1 = 55 + 64 - 1.
    EXPECT_TRUE(same_list(rdram(), kList, end,
                          kSync + GfxRows{{0xBA000C02, 0x2000}} + kLoadBand0 + image_state(255) +
                              GfxRows{{0x04300040, kBuffer}, {0xBF000000, 0x00001E14}, {0xBF000000, 0x0000140A}} + kSync));
    struct Vertex {
        int16_t x, y, z, s, t;
    };
    const Vertex expected[4] = {{95, 55, -10, 0, 63 << 5}, {158, 55, -10, 31 << 5, 63 << 5}, {158, 118, -10, 31 << 5, 32 << 5},
                                {95, 118, -10, 0, 32 << 5}};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t at = kBuffer + 16 * v;
        EXPECT_EQ(qv::read_s16(rdram(), at), expected[v].x) << v;
        EXPECT_EQ(qv::read_s16(rdram(), at + 2), expected[v].y) << v;
        EXPECT_EQ(qv::read_s16(rdram(), at + 4), expected[v].z) << v;
        EXPECT_EQ(qv::read_s16(rdram(), at + 8), expected[v].s) << v;
        EXPECT_EQ(qv::read_s16(rdram(), at + 10), expected[v].t) << v;
    }
}

TEST_F(SpriteSlotsTest, BlinkingIconDrawsOn28OfEvery40RetracesAndAlwaysWritesThePointerBack) {
    CallRecorder calls;
    calls.on("func_80274868", 1).returns(kList + 0x10);
    calls.on("func_80272ED8", 7).returns(kList + 0x20);
    calls.on("func_80274AA4", 1).returns(kList + 0x30);
    constexpr uint32_t kWord = 0x80180000;
    for (uint32_t retraces : {27u, 28u, 39u, 40u}) {
        SCOPED_TRACE(retraces);
        calls.clear();
        qv::write_u32(rdram(), kRetraces, retraces);
        qv::write_u32(rdram(), kWord, kList);
        qv::call_guest(rdram(), ctx(), func_80274B40, kWord, 0u, kSlot, 40, 30);
        const bool shown = retraces % 40 < 28;
        EXPECT_TRUE(same_calls(calls.lines(), shown ? Lines{"func_80274868(0x80100000)",
                                                            "func_80272ED8(0x80100010, 5, 0x28, 0x1E, 0xFF, 1, 0x3F800000)",
                                                            "func_80274AA4(0x80100020)"}
                                                    : Lines{}));
        EXPECT_EQ(qv::read_u32(rdram(), kWord), shown ? kList + 0x30 : kList);
    }
}

class SpriteLoadTest : public SpriteSlotsTest {
protected:
    static constexpr uint32_t kBandAssets = 0x80170000, kHeaderAssets = 0x80170100;
    SpriteLoadTest() {
        seed_halves(kBandAssets, {11, 12, 13, 14, 15, 16});
        seed_halves(kHeaderAssets, {21, 22, 23});
        gHeapTop.set(rdram(), 0x80180004);
        gSpriteNextSlot.set(rdram(), 7);
        calls.on("func_802A0700");
        calls.on("func_80257490", 2).real();
        calls.on("func_802A0EE0", 2);
        calls.on("func_802A0B00", 2).effect([](uint8_t* r, GuestCpuContext*) { gHeapTop.set(r, gHeapTop.get(r) + 0x1000); });
    }
    uint32_t load(uint32_t headers, uint8_t flags) {
        qv::call_guest(rdram(), ctx(), func_80272C5C, kBandAssets, headers, 3u, 2u, static_cast<uint32_t>(flags), 1.5f);
        return qv::result_u32(ctx());
    }
    CallRecorder calls;
};

TEST_F(SpriteLoadTest, WithoutHeadersEachSlotTakesTheNextGroupOfBands) {
    EXPECT_EQ(load(0, 0x01), 7u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A0700()", "func_80257490(0x80358070, 0x10)", "func_802A0B00(0xB, 0)",
                                           "func_802A0B00(0xC, 0)", "func_80257490(0x80358070, 0x10)", "func_802A0B00(0xD, 0)",
                                           "func_802A0B00(0xE, 0)", "func_80257490(0x80358070, 0x10)", "func_802A0B00(0xF, 0)",
                                           "func_802A0B00(0x10, 0)"}));
    EXPECT_EQ(guest_words(gSpriteBandTex.at(14), 6),
              (std::vector<uint32_t>{0x80180020, 0x80181020, 0x80182020, 0x80183020, 0x80184020, 0x80185020}));
    EXPECT_EQ(guest_bytes(gSpriteBands.at(7), 3), (std::vector<uint8_t>{2, 2, 2}));
    EXPECT_EQ(guest_bytes(gSpriteFlags.at(7), 3), (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(qv::read_f32(rdram(), gSpriteScale.at(9)), 1.5f);
    EXPECT_EQ(gSpriteNextSlot.get(rdram()), 10);
}

TEST_F(SpriteLoadTest, WithHeadersEverySlotDecodesTheSameBandsWithItsOwnHeader) {
    qv::write_u8(rdram(), gRomIndexLoaded.address, 1);
    gHeapTop.set(rdram(), 0x80180000);
    EXPECT_EQ(load(kHeaderAssets, 0x04), 7u);
    // Each slot: its header (0x80 bytes), two bands of 0x1000, four quad buffers of 0x80.
    EXPECT_TRUE(same_calls(calls.lines(),
                           {"func_80257490(0x80358070, 0x10)", "func_802A0EE0(0x15, 0x80180000)",
                            "func_802A0B00(0xB, 0x80180000)", "func_802A0B00(0xC, 0x80180000)",
                            "func_80257490(0x80358070, 0x10)", "func_802A0EE0(0x16, 0x80182280)",
                            "func_802A0B00(0xB, 0x80182280)", "func_802A0B00(0xC, 0x80182280)",
                            "func_80257490(0x80358070, 0x10)", "func_802A0EE0(0x17, 0x80184500)",
                            "func_802A0B00(0xB, 0x80184500)", "func_802A0B00(0xC, 0x80184500)"}));
    EXPECT_EQ(guest_words(gSpriteBandTex.at(14), 2), (std::vector<uint32_t>{0x80180080, 0x80181080}));
    EXPECT_EQ(qv::read_u32(rdram(), gSpriteQuadVtx.at(2 * 7)), 0x80182080u);       // frame 0, image
    EXPECT_EQ(qv::read_u32(rdram(), gSpriteQuadVtx.at(2 * 7 + 1)), 0x80182100u);   // frame 0, shadow
    EXPECT_EQ(qv::read_u32(rdram(), gSpriteQuadVtx.at(128 + 2 * 7)), 0x80182180u);  // frame 1, image
    EXPECT_EQ(qv::read_u32(rdram(), gSpriteQuadVtx.at(128 + 2 * 7 + 1)), 0x80182200u);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80186780u);
}

TEST_F(SpriteLoadTest, TheResetFreesEverySlotAndKeepsTheTables) {
    load(0, 0);
    qv::call_guest(rdram(), ctx(), func_80272C50);
    EXPECT_EQ(gSpriteNextSlot.get(rdram()), 0);
    EXPECT_EQ(qv::read_u8(rdram(), gSpriteBands.at(7)), 2);
}

using SpriteSlotsDeathTest = SpriteSlotsTest;

TEST_F(SpriteSlotsDeathTest, LoadsAndDrawsOutsideTheSlotTablesEndTheProgram) {
    gSpriteNextSlot.set(rdram(), 62);
    EXPECT_EXIT(qv::call_guest(rdram(), ctx(), func_80272C5C, 0x80170000u, 0u, 3u, 1u, 0u, 1.0f), testing::ExitedWithCode(71),
                qv::test::fatal_line("sprite_slots", 65));
    gSpriteNextSlot.set(rdram(), 0);
    EXPECT_EXIT(qv::call_guest(rdram(), ctx(), func_80272C5C, 0x80170000u, 0u, 1u, 3u, 0u, 1.0f), testing::ExitedWithCode(71),
                qv::test::fatal_line("sprite_slots", 3));
    EXPECT_EXIT(draw(64, 0, 0, 255, 0), testing::ExitedWithCode(71), qv::test::fatal_line("sprite_slots", 64));
}

}  // namespace

}  // namespace render_sprite_slots_test
