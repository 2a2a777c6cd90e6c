#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "core/hooks/ticker_icon_patches.h"
#include "host/entry/program_state.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

constexpr uint16_t kBlank = ' ';
constexpr uint16_t kEnd = 0x7F;

// A composed ticker "ABCDEFGHIJ" on a blank 27-slot line, the presets and
// printers faked; the icon draw writes the two texture rectangles of a
// 31 x 32 icon at its x unless told to write nothing.
class SlotTickerFrameTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kBuffer = 0x803156F8;
    static constexpr uint32_t kList = kBuffer + 0x48B0;

    SlotTickerFrameTest() {
        qv::program_state().published_wide = false;
        qv::ticker_icon_state = {};
        seed_halves(gTextSkipCodes.at(4), {kBlank, 0x120});
        seed_halves(gTickerEndCode.address, {kEnd, 0x17F});
        seed_string(gTickerText.address, "ABCDEFGHIJ");
        seed_words(0x8020ECE0, {0x3FE00000, 0});  // blend 0.5
        gTickerLength.set(rdram(), 10);
        gTickerGlyphWidth.set(rdram(), 12);
        gTickerMode.set(rdram(), 0);
        gTickerReadIndex.set(rdram(), -1);
        gTickerIconStart0.set(rdram(), -1);
        for (uint32_t i = 1; i <= 4; ++i) qv::write_s32(rdram(), gTickerIconStart.at(i), -1);
        gTickerIconImage0.set(rdram(), 3);
        gTickerIconImages.set(rdram(), 10);
        for (uint32_t i = 0; i < 27; ++i) qv::write_u16(rdram(), gTickerSlots.at(i), kBlank);
        qv::write_u16(rdram(), gTickerSlots.at(27), kEnd);
        far_icons();
        qv::reset_ticker_icons(rdram());
        auto pass = [](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(qv::reg::v0, ctx->u32(qv::reg::a0)); };
        calls.on("func_80274868", 1).effect(pass);
        calls.on("func_80274AA4", 1).effect(pass);
        calls.on("func_8025B558", 1).returns(0x80365458);
        calls.on("func_80259CCC", 14);
        calls.on("func_80259DC8", 18);
        calls.on("func_80272ED8", 7).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            uint32_t at = ctx->u32(qv::reg::a0);
            if (icon_writes_rects) {
                const uint32_t x = 4 * (ctx->u32(qv::reg::a2) & 0x3FF);
                for (uint32_t r = 0; r < 2; ++r) {
                    at = qv::write_gfx_command(ram, at, 0xE4000000 | ((x + 124 + 124 * r) & 0xFFF) << 12 | 4 * 226,
                                               ((x + 124 * r) & 0xFFF) << 12 | 4 * 194);
                    at = qv::write_gfx_command(ram, at, 0xB3000000, 0);
                    at = qv::write_gfx_command(ram, at, 0xB2000000, 0x04000400);
                }
            }
            ctx->set_u32(qv::reg::v0, at);
        });
    }
    ~SlotTickerFrameTest() override {
        qv::program_state().published_wide = false;
        qv::ticker_icon_state = {};
    }
    void far_icons() {
        gTickerIconTravel0.set(rdram(), 9999);
        for (uint32_t k = 1; k <= 4; ++k) qv::write_s32(rdram(), gTickerIconTravel.at(k), 9999);
    }
    uint32_t frame() {
        qv::call_guest(rdram(), ctx(), func_801E9718, kList, kBuffer, 0u);
        return qv::result_u32(ctx());
    }
    Lines draws() {
        Lines d;
        for (const std::string& line : calls.lines()) {
            if (line.rfind("func_80272ED8", 0) == 0) d.push_back(line);
        }
        return d;
    }
    std::string draw(uint32_t at, uint32_t image, int32_t x, uint32_t fade) {
        return call_line("func_80272ED8", {at, image, word(x), 194, fade, 1, bits(1.0f)});
    }

    CallRecorder calls;
    bool icon_writes_rects = true;
};

TEST_F(SlotTickerFrameTest, ThePanelCommandsComeFirstAndTheListIsCalledOnlyWhileVisible) {
    gTickerSpeed.set(rdram(), 0.0f);
    gTickerPerspNorm.set(rdram(), 0x1234);
    for (const int16_t fade : {int16_t{0}, int16_t{64}}) {
        SCOPED_TRACE(fade);
        gTickerFade.set(rdram(), fade);
        const uint32_t end = frame();
        std::vector<uint32_t> golden = {
            0x01030040, kBuffer + 0x80, 0x01010040, kBuffer + 0x180, 0x01020040, kBuffer + 0x5C0, 0xB4000000, 0x1234,
            0xE7000000, 0,              0xBB000000, 0x07C007C0,      0xBA001402, 0,              0xB6000000, 0xFFFFFFFF,
            0xB7000000, 0x00020204,     0xBC000002, 0x80000060,      0x03860010, 0x80208450,     0x03880010, 0x80208460,
            0x038A0010, 0x80208448,     0xB900031D, 0x005041C8,      0xFCFFFFFF, 0xFFFE793C};
        if (fade != 0) golden.insert(golden.end(), {0x06000000, 0x80208400});
        golden.insert(golden.end(), {0xE7000000, 0, 0xB6000000, 0x00020000, 0xE7000000, 0});
        EXPECT_EQ(guest_words(kList, static_cast<uint32_t>(golden.size())), golden);
        EXPECT_EQ(end, kList + 4 * static_cast<uint32_t>(golden.size()));
        calls.clear();
    }
}

TEST_F(SlotTickerFrameTest, TheFadeFollowsTheStateAndSetsThePanelAlphas) {
    struct Case {
        uint32_t hi, lo;
        int16_t before, after;
        uint8_t top, bottom;
    };
    const std::vector<Case> cases = {
        {0x00000400, 0, 100, 116, 18, 81},      {0, 0x00010000, 250, 255, 40, 180},
        {0x00080000, 0, 100, 84, 13, 59},       {0, 0x02000000, 10, 0, 0, 0},
        {0x00050400 | 0x00080002, 0, 100, 116, 18, 81},  // rising wins
        {0x1, 0x1, 128, 128, 20, 90},
    };
    gTickerSpeed.set(rdram(), 0.0f);
    qv::write_u8(rdram(), TickerPanelVertex::at(7) + TickerPanelVertex::kAlpha, 77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        gGameStateHi.set(rdram(), c.hi);
        gGameStateLo.set(rdram(), c.lo);
        gTickerFade.set(rdram(), c.before);
        frame();
        EXPECT_EQ(gTickerFade.get(rdram()), c.after);
        for (uint32_t v = 0; v < 7; ++v) {
            EXPECT_EQ(qv::read_u8(rdram(), TickerPanelVertex::at(v) + TickerPanelVertex::kAlpha), v < 4 ? c.top : c.bottom)
                << v;
        }
        EXPECT_EQ(qv::read_u8(rdram(), TickerPanelVertex::at(7) + TickerPanelVertex::kAlpha), 77);
    }
}

TEST_F(SlotTickerFrameTest, OneCharacterEntersPerGlyphWidthAndTheLeftoverStays) {
    gTickerSpeed.set(rdram(), 12.0f);
    gTickerTargetSpeed.set(rdram(), 12.0f);
    gTickerScroll.set(rdram(), 5);
    for (const char expected : std::string("ABC")) {
        frame();
        EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(26)), expected);
        EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(27)), kEnd);
        EXPECT_EQ(gTickerScroll.get(rdram()), 5);
    }
    EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(24)), 'A');
    EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(23)), kBlank);
    EXPECT_EQ(gTickerReadIndex.get(rdram()), 2);
    // The text is offset by the leftover: (-5) mod 12 = -5, its shadow 3 further left.
    EXPECT_EQ(calls.lines().back(), call_line("func_80259DC8", {kBuffer, 0x80365458, 0, 0, 0, word(-5), 199, 20, 20, 1,
                                                               255, 255, 255, 0, 255, 255, 255, 0}));
}

TEST_F(SlotTickerFrameTest, BeforeAnyTextNothingAdvancesAndNoDivisionTraps) {
    struct Case {
        const char* what;
        int16_t length;
        int32_t width, x0;
    };
    // A scroll of 30: with no length nothing enters; with no width the offset is 0.
    for (const Case& c : {Case{"no length", 0, 12, -6}, Case{"no width", 10, 0, 0}, Case{"neither", 0, 0, 0}}) {
        SCOPED_TRACE(c.what);
        gTickerLength.set(rdram(), c.length);
        gTickerGlyphWidth.set(rdram(), c.width);
        gTickerSpeed.set(rdram(), 30.0f);
        gTickerScroll.set(rdram(), 0);
        gTickerFade.set(rdram(), 200);
        calls.clear();
        frame();
        EXPECT_EQ(gTickerReadIndex.get(rdram()), -1);
        EXPECT_EQ(gTickerScroll.get(rdram()), 30);
        EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(26)), kBlank);
        const Lines lines = calls.lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], call_line("func_80259CCC", {kBuffer, 0x80365458, 0, 0, 0, word(c.x0 - 3),
                                                                       201, 20, 20, 1, 0, 0, 0, 73}));
        EXPECT_EQ(lines.back(), call_line("func_80259DC8", {kBuffer, 0x80365458, 0, 0, 0, word(c.x0), 199, 20, 20, 1,
                                                            255, 255, 255, 200, 255, 255, 255, 200}));
    }
}

TEST_F(SlotTickerFrameTest, AnIconIsDrawnInsideThePictureOnly) {
    gTickerSpeed.set(rdram(), 0.0f);
    gTickerFade.set(rdram(), 90);
    struct Case {
        int32_t travel;
        bool drawn;
    };
    // The icon starts at 310: x = 310 - travel.
    for (const Case& c : {Case{341, true}, Case{342, false}, Case{-9, true}, Case{-10, false}}) {
        SCOPED_TRACE(c.travel);
        calls.clear();
        qv::write_s32(rdram(), gTickerIconTravel.at(2), c.travel);
        const uint32_t end = frame();
        const Lines d = draws();
        if (c.drawn) {
            EXPECT_TRUE(same_calls(d, {draw(kList + 8 * 18, 12, 310 - c.travel, 90)}));
            // Nothing is marked on a 4:3 picture.
            EXPECT_EQ(qv::read_u32(rdram(), kList + 8 * 18) >> 24, 0xE4u);
        } else {
            EXPECT_TRUE(d.empty());
        }
        EXPECT_GT(end, kList);
    }
}

TEST_F(SlotTickerFrameTest, AWideIconIsShiftedAndMarkedOrDrawnAgainUnchanged) {
    qv::program_state().published_wide = true;
    qv::fit_ticker_to_screen(rdram());  // the line now ends at slot 36
    qv::reset_ticker_icons(rdram());
    qv::start_ticker_icon(rdram(), 1);  // starts at 364
    qv::write_u8(rdram(), 0x8036C1E0 + 11, 1);
    qv::write_f32(rdram(), 0x8036C260 + 44, 1.0f);
    gTickerSpeed.set(rdram(), 0.0f);
    gTickerFade.set(rdram(), 0);
    struct Case {
        int32_t x;
        bool drawn;
    };
    const uint32_t at = kList + 8 * 17;  // after the panel commands (no panel list at fade 0)
    for (const Case& c : {Case{-85, true}, Case{-86, false}, Case{376, true}, Case{377, false}}) {
        SCOPED_TRACE(c.x);
        qv::write_s32(rdram(), gTickerIconTravel.at(1), 364 - c.x);
        calls.clear();
        frame();
        const Lines d = draws();
        if (!c.drawn) {
            EXPECT_TRUE(d.empty());
            continue;
        }
        EXPECT_TRUE(same_calls(d, {draw(at, 11, c.x + 128, 0)}));
        EXPECT_EQ(qv::read_u32(rdram(), at) >> 24, 0xD6u);
        EXPECT_EQ(qv::read_u32(rdram(), at + 24) >> 24, 0xD6u);
    }
    // A draw whose commands cannot be marked is made again with its own x.
    icon_writes_rects = false;
    qv::write_s32(rdram(), gTickerIconTravel.at(1), 364 - 20);
    calls.clear();
    frame();
    EXPECT_TRUE(same_calls(draws(), {draw(at, 11, 148, 0), draw(at, 11, 20, 0)}));
    // Its text is moved left by the margin.
    EXPECT_EQ(calls.lines().back(), call_line("func_80259DC8", {kBuffer, 0x80365458, 0, 0, 0, word(-54), 199, 20, 20,
                                                               1, 255, 255, 255, 0, 255, 255, 255, 0}));
}

TEST_F(SlotTickerFrameTest, TheAdvanceStartsIconsAndEasesTheSpeed) {
    qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kStoryStep, 11);
    gTickerIconStart0.set(rdram(), 2);
    qv::write_s32(rdram(), gTickerIconStart.at(3), 0);
    qv::write_s32(rdram(), gTickerIconStart.at(4), 1);  // stage 11: item 4 never starts
    gTickerFastCount.set(rdram(), 2);
    gTickerTargetSpeed.set(rdram(), 12.0f);
    gTickerSpeed.set(rdram(), 4.0f);
    gTickerReadIndex.set(rdram(), 8);
    struct Step {
        uint32_t glyph;
        int32_t index;
        float speed, target;
    };
    const std::vector<Step> steps = {{'J', 9, 8.0f, 12.0f}, {'A', 0, 5.5f, 3.0f}, {'B', 1, 4.25f, 3.0f},
                                     {'C', 2, 3.625f, 3.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        qv::call_guest(rdram(), ctx(), func_801E9528);
        EXPECT_EQ(qv::result_u32(ctx()), s.glyph);
        EXPECT_EQ(gTickerReadIndex.get(rdram()), s.index);
        EXPECT_EQ(gTickerSpeed.get(rdram()), s.speed);
        EXPECT_EQ(gTickerTargetSpeed.get(rdram()), s.target);
        if (s.index == 0) {
            EXPECT_EQ(qv::read_s32(rdram(), gTickerIconTravel.at(3)), 0);
            EXPECT_TRUE(qv::ticker_icon_state.entries[3].active);
            EXPECT_EQ(qv::ticker_icon_state.entries[3].x, 310);
        }
    }
    EXPECT_EQ(gTickerIconTravel0.get(rdram()), 0);
    EXPECT_TRUE(qv::ticker_icon_state.entries[0].active);
    EXPECT_EQ(qv::ticker_icon_state.entries[3].counter, 24);
    EXPECT_FALSE(qv::ticker_icon_state.entries[4].active);
    EXPECT_EQ(qv::read_s32(rdram(), gTickerIconTravel.at(4)), 9999);
}

}  // namespace
