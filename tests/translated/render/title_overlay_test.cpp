#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/widescreen.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace render_title_overlay_test {

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

constexpr uint32_t kList = 0x80100000;
constexpr uint32_t kCountWord = 0x80358078;

const GfxRows kVehiclePassView = {{0x01030040, 0x02000080}, {0x01010040, 0x02000140}, {0x01020040, 0x020001C0}};

class TitleOverlayTest : public qv::test::GuestTest {
protected:
    TitleOverlayTest() {
        calls.on("func_8024FC2C", 2);
        calls.on("func_8026AF6C", 1);
        calls.on("func_8028B4C4", 6).effect([](uint8_t* r, GuestCpuContext* c) {
            const uint32_t size_word = c->u32(qv::reg::a2);
            qv::write_u32(r, size_word, qv::read_u32(r, size_word) * 2);  // the unpacked size
        });
    }
    ~TitleOverlayTest() override { qv::set_widescreen(false); }
    uint32_t draw(uint32_t parity = 0) {
        qv::call_guest(rdram(), ctx(), func_8025C878, kList, 0x803156F8u, parity, kCountWord);
        return qv::result_u32(ctx());
    }
    void demo_end(int16_t end_frame, uint32_t frame, uint32_t now) {
        gByte_802E8BF0.set(rdram(), 1);
        gGameState.set(rdram(), state_lo(0x2));
        gCameraCloseInStart.set(rdram(), static_cast<uint16_t>(end_frame));
        gModeFrames.set(rdram(), frame);
        gTickCount.set(rdram(), now);
    }
    // The draw entry's cursor word lies in its frame, just below the test's stack top.
    Lines vehicle_passes() {
        const std::string word = "func_8024FC2C(0x807EFFF8, ";
        return {word + "0)", word + "1)", word + "2)"};
    }
    CallRecorder calls;
};

TEST_F(TitleOverlayTest, TimedWindowsOpenAtTheirFramesAndFrame130AllowsTheSkip) {
    struct Case {
        int32_t index;
        GameState state;
        Lines windows;
    };
    const Case cases[] = {
        {-1, state_lo(0x2), {}},
        {9, state_lo(0x2), {}},
        {0, state_lo(0x2), {"func_8026AF6C(0x803E)", "func_8026AF6C(0x8025)", "func_8026AF6C(0x8026)"}},
        {0, state_lo(0x4), {"func_8026AF6C(0x8027)", "func_8026AF6C(0x8028)", "func_8026AF6C(0x8029)", "func_8026AF6C(0x802A)"}},
        {1, state_lo(0x2), {"func_8026AF6C(0x802B)", "func_8026AF6C(0x802C)"}},
        {2, state_lo(0x2), {"func_8026AF6C(0x802D)"}},
        {5, state_lo(0x2), {"func_8026AF6C(0x8030)"}},
        {6, state_lo(0x2), {"func_8026AF6C(0x8031)", "func_8026AF6C(0x8032)"}},
        {8, state_lo(0x2), {"func_8026AF6C(0x8034)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " in " << c.state.lo);
        calls.clear();
        gWord_802E8BEC.set(rdram(), c.index);
        gGameState.set(rdram(), c.state);
        gDemoCanSkip.set(rdram(), 0);
        for (uint32_t frame = 0; frame <= 800; ++frame) {
            gModeFrames.set(rdram(), frame);
            qv::call_guest(rdram(), ctx(), func_8025C5D0);
            if (frame == 129) {
                EXPECT_EQ(gDemoCanSkip.get(rdram()), 0);
            }
        }
        EXPECT_TRUE(same_calls(calls.lines(), c.windows));
        EXPECT_EQ(gDemoCanSkip.get(rdram()), 1);
    }
}

// Before the end frame only the vehicle passes; the end frame takes the fade
// start; then 120 retraces of the black quad, then the black fill.
TEST_F(TitleOverlayTest, TheDemoEndFadesTheWorldToBlackOverTwoSeconds) {
    const GfxRows quad = {{0xE7000000, 0},          {0x01030040, 0x020000C0}, {0x01020040, 0x020001C0},
                          {0xB900031D, 0x00504340}, {0xFCFFFFFF, 0xFFFE793C}, {0xB7000000, 0x00000204},
                          {0xBB000000, 0xFFFFFFFF}, {0x04300040, 0x802FA8F0}, {0xBF000000, 0x00000A14},
                          {0xBF000000, 0x0000141E}};
    const GfxRows black = {{0xE7000000, 0}, {0xB6000000, 0xFFFFFFFF}, {0xB900031D, 0x0F0A4000},
                           {0xBA001402, 0x00300000}, {0xF7000000, 0x00010001}, {0xF64FC3BC, 0},
                           {0xE7000000, 0}, {0xBA001402, 0}};
    struct Case {
        const char* what;
        int16_t end;
        uint32_t frame;
        uint32_t now;
        GfxRows rows;
        int alpha;  // -1: not written
    };
    const Case cases[] = {
        {"before the end frame", 300, 299, 5000, kVehiclePassView, -1},
        {"at the end frame", 300, 300, 1000, kVehiclePassView, -1},
        {"one tick on", 300, 301, 1001, quad + kVehiclePassView, 2},
        {"119 ticks on", 300, 420, 1119, quad + kVehiclePassView, 252},
        {"120 ticks on", 300, 421, 1120, black + kVehiclePassView, -1},
        {"a negative end frame is a large one", -1, 5000, 9999, kVehiclePassView, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        qv::write_u32(rdram(), gFullScreenQuads.at(64 + 12), 0x11223344);
        qv::write_u32(rdram(), kCountWord, 10);
        demo_end(c.end, c.frame, c.now);
        const uint32_t end = draw(1);
        EXPECT_TRUE(same_list(rdram(), kList, end, c.rows));
        EXPECT_EQ(qv::read_u32(rdram(), kCountWord), 10 + c.rows.size());
        EXPECT_TRUE(same_calls(calls.lines(), vehicle_passes()));
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t colour = qv::read_u32(rdram(), gFullScreenQuads.at(64 + 16 * i + 12));
            if (c.alpha >= 0) {
                EXPECT_EQ(colour, static_cast<uint32_t>(c.alpha)) << i;
            }
        }
        if (c.alpha < 0) {
            EXPECT_EQ(qv::read_u32(rdram(), gFullScreenQuads.at(64 + 12)), 0x11223344u);
        }
    }
    EXPECT_EQ(gDemoFadeStart.get(rdram()), 1000u);
}

// The demo-end quad is drawn at the x the wide setting gives, so the draw
// entry writes them before anything else.
TEST_F(TitleOverlayTest, TheDrawEntryWidensTheFullScreenQuads) {
    qv::set_widescreen(true);
    demo_end(300, 100, 0);
    draw();
    for (uint32_t set = 0; set < 2; ++set) {
        const int16_t x[4] = {-54, 373, 373, -54};
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(qv::read_s16(rdram(), gFullScreenQuads.at(64 * set + 16 * i)), x[i]);
    }
}

class OverlayDrawTest : public TitleOverlayTest {
protected:
    OverlayDrawTest() {
        gByte_802E8BF0.set(rdram(), 0);
        gLogoBannerImage.set(rdram(), 0x00200000);
        gLogoEmblemImage.set(rdram(), 0x00210000);
    }
    // The overlay's own draw, through the draw entry.
    GfxRows rows_from(uint32_t end) { return qv::test::guest_list(rdram(), kList, (end - kList) / 8); }
};

TEST_F(OverlayDrawTest, TheEmblemFadesOutOverThirtyTwoFramesThenTheBannerSlides) {
    gGameState.set(rdram(), state_lo(0x4));
    gHalf_80366A12.set(rdram(), 1);
    gLogoEmblemAlpha.set(rdram(), 255);
    for (int frame = 1; frame <= 31; ++frame) {
        draw();
        ASSERT_EQ(gLogoEmblemAlpha.get(rdram()), 255 - 8 * frame);
        ASSERT_EQ(gHalf_80366A12.get(rdram()), 1);
    }
    EXPECT_EQ(gLogoEmblemAlpha.get(rdram()), 7);
    draw();
    EXPECT_EQ(gLogoEmblemAlpha.get(rdram()), 0);
    EXPECT_EQ(gHalf_80366A12.get(rdram()), 2);
    gLogoBannerY.set(rdram(), 40);
    draw();
    EXPECT_EQ(gLogoBannerY.get(rdram()), 30);
    draw();
    EXPECT_EQ(gLogoBannerY.get(rdram()), 20);
    draw();
    EXPECT_EQ(gLogoBannerY.get(rdram()), 16);
    EXPECT_EQ(gHalf_80366A12.get(rdram()), 3);
}

TEST_F(OverlayDrawTest, TheBannerAlphaFollowsTheStateMasksWithinItsRange) {
    struct Case {
        GameState state;
        int16_t before;
        int16_t after;
    };
    const Case cases[] = {{state_lo(0x2), 250, 255}, {state_hi(0x20), 100, 110}, {state_lo(0x20000), 5, 0},
                          {state_hi(0x40), 200, 190}, {state_lo(0x4), 77, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        gGameState.set(rdram(), c.state);
        gHalf_80366A12.set(rdram(), 3);
        gLogoBannerAlpha.set(rdram(), c.before);
        draw();
        EXPECT_EQ(gLogoBannerAlpha.get(rdram()), c.after);
    }
}

// The banner's image rectangle of the first strip sits at y; with the second
// overlay's alpha at 3 or less the banner leaves the screen.
TEST_F(OverlayDrawTest, InTheDemoTheBannerRisesWithTheSecondOverlaysAlpha) {
    struct Case {
        int16_t overlay_alpha;
        int16_t window_phase;
        int32_t y;
    };
    const Case cases[] = {{255, 8, 100}, {4, 8, 38}, {3, 8, -100}, {0, 8, -100}, {3, 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlay_alpha);
        gGameState.set(rdram(), state_lo(0x2));
        gHalf_80366A12.set(rdram(), 3);
        gLogoBannerY.set(rdram(), 100);
        gLogoBannerAlpha.set(rdram(), 255);
        gHalf_8039CAA0.set(rdram(), c.overlay_alpha);
        gWindowState.set(rdram(), c.window_phase);
        const GfxRows rows = rows_from(draw());
        // Set-up (6), banner set-up (3), strip load (7), shadow (4 + 3), sync, image (2 + 3).
        ASSERT_GE(rows.size(), 29u);
        const qv::test::GfxRow image = rows[6 + 3 + 7 + 4 + 3 + 1 + 2];
        const uint32_t top = c.y < 0 ? 0 : static_cast<uint32_t>(4 * c.y);
        const uint32_t bottom = c.y + 63 < 0 ? 0 : static_cast<uint32_t>(4 * (c.y + 63));
        EXPECT_EQ(image.w0, 0xE4000000 | (4 * 51) << 12 | bottom);
        EXPECT_EQ(image.w1, (4u * 20) << 12 | top);
        const uint32_t t = c.y < 0 ? static_cast<uint32_t>(-32 * c.y) : 0;
        EXPECT_EQ(rows[6 + 3 + 7 + 4 + 3 + 1 + 3].w1, t);
    }
}

// State 4 (the emblem alone): 25 tiles, no banner; the counts grow twice.
TEST_F(OverlayDrawTest, TheEmblemAloneIsTwentyFiveTilesAndTheCountGrowsTwice) {
    gGameState.set(rdram(), state_lo(0x4));
    gHalf_80366A12.set(rdram(), 4);
    gLogoEmblemAlpha.set(rdram(), 128);
    gLogoEmblemY.set(rdram(), 42);
    qv::write_u32(rdram(), kCountWord, 0);
    const uint32_t end = draw();
    GfxRows expected = {{0xE7000000, 0},          {0xBB000000, 0},          {0xBA001301, 0},
                        {0xBA001402, 0},          {0xB900031D, 0x00504240}, {0xFCFF97FF, 0xFF2CFE7F},
                        {0xFA000000, 128}};
    for (uint32_t s = 0; s <= 124; s += 31) {
        for (uint32_t t = 0; t <= 124; t += 31) {
            expected = expected + GfxRows{{0xFD10009B, 0x00210000},
                                          {0xF5101000, 0x07080200},
                                          {0xE6000000, 0},
                                          {0xF4000000 | (4 * s) << 12 | 4 * t, 0x07000000 | (4 * (s + 31)) << 12 | 4 * (t + 31)},
                                          {0xE7000000, 0},
                                          {0xF5101000, 0x00080200},
                                          {0xF2000000 | (4 * s) << 12 | 4 * t, (4 * (s + 31)) << 12 | 4 * (t + 31)},
                                          {0xE4000000 | (4 * (82 + s + 31)) << 12 | 4 * (42 + t + 31),
                                           (4 * (82 + s)) << 12 | 4 * (42 + t)},
                                          {0xB3000000, (32 * s) << 16 | 32 * t},
                                          {0xB2000000, 0x04000400}};
        }
    }
    expected = expected + GfxRows{{0xE7000000, 0}, {0xBA001301, 0x00080000}};
    EXPECT_TRUE(same_list(rdram(), kList, end, expected));
    EXPECT_EQ(qv::read_u32(rdram(), kCountWord), 2 * expected.size());
}

TEST_F(OverlayDrawTest, TheResetChoosesTheStartStateFromTheModeEntered) {
    struct Case {
        uint32_t next_lo;
        bool loads;
        uint16_t state;
        int16_t emblem_alpha, banner_alpha, banner_y, emblem_y;
    };
    const Case cases[] = {{0x2, true, 0, 255, 9, 165, 13},
                          {0x40000, false, 4, 0, 9, 9, 42},
                          {0x10000, false, 3, 0, 9, 9, 9},
                          {0x4, true, 3, 9, 0, 16, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_lo);
        calls.clear();
        gGameStatePendingLo.set(rdram(), c.next_lo);
        gHeapTop.set(rdram(), 0x80400000);
        for (auto v : {gLogoEmblemAlpha, gLogoBannerAlpha, gLogoBannerY, gLogoEmblemY}) v.set(rdram(), 9);
        qv::call_guest(rdram(), ctx(), func_8025D184);
        const Lines golden = c.loads ? Lines{"func_8028B4C4(0x489E70, 0x80400000, 0x807EFFF8, 0xC, 0, 1)",
                                             "func_8028B4C4(0x487050, 0x8040AE60, 0x807EFFF8, 0xC, 0, 1)"}
                                     : Lines{};
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gHalf_80366A12.get(rdram()), c.state);
        EXPECT_EQ(gLogoEmblemAlpha.get(rdram()), c.emblem_alpha);
        EXPECT_EQ(gLogoBannerAlpha.get(rdram()), c.banner_alpha);
        EXPECT_EQ(gLogoBannerY.get(rdram()), c.banner_y);
        EXPECT_EQ(gLogoEmblemY.get(rdram()), c.emblem_y);
        if (c.loads) {
            EXPECT_EQ(gLogoEmblemImage.get(rdram()), 0x00400000u);
            EXPECT_EQ(gLogoBannerImage.get(rdram()), 0x0040AE60u);
            EXPECT_EQ(gHeapTop.get(rdram()), 0x8040AE60u + 2 * 0x2E20);
        }
    }
}

TEST_F(OverlayDrawTest, TheStripQuadAllocationTakesItsTwoBlocksFromTheHeap) {
    gHeapTop.set(rdram(), 0x80400000);
    qv::call_guest_indirect(rdram(), ctx(), 0x8025CE74);
    EXPECT_EQ(gWord_80366BA0.get(rdram()), 0x80400000u);
    EXPECT_EQ(gWord_80366BA4.get(rdram()), 0x80400040u);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x804007C0u);
    EXPECT_EQ(guest_words(0x80400000, 16),
              (std::vector<uint32_t>{0, 0, 0x000009E0, 0, 0x00140000, 0, 0x028009E0, 0, 0x0014004F, 0, 0x02800000, 0,
                                     0x0000004F, 0, 0, 0}));
}

}  // namespace

}  // namespace render_title_overlay_test
