#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer = 0x803156F8;
constexpr uint32_t kList = 0x80200000, kCounter = 0x80358078;
constexpr uint32_t kTitle1 = 0x80170000, kTitle2 = 0x80170100, kTitle1Wide = 0x80170200, kTitle2Wide = 0x80170300;
constexpr uint32_t kNames = 0x80180000;  // name k at + 0x40 k
constexpr uint32_t kLine1 = 0x80215980, kLine2 = 0x80215998;

// Grows as 4 sin(c / 90 of a quarter turn), holds at 2.5 once it reaches 2,
// shrinks by half a frame; drawn above 0.1.
class AwardScreenTest : public qv::test::GuestTest {
protected:
    AwardScreenTest() {
        seed_words(0x802084B0, {kTitle1, kTitle2, kTitle1Wide, kTitle2Wide});
        qv::write_f64(rdram(), 0x8020ED68, 4.0);
        qv::write_f64(rdram(), 0x8020ED70, 32767.0);
        qv::write_f64(rdram(), 0x8020ED78, 2.0);
        qv::write_f32(rdram(), 0x8020ED80, 2.5f);
        qv::write_f64(rdram(), 0x8020ED88, 0.5);
        qv::write_f64(rdram(), 0x8020ED90, 360.0);
        qv::write_f64(rdram(), 0x8020ED98, 360.0);
        qv::write_f64(rdram(), 0x8020EDA0, 0.1);
        gAwardPulseStep.set(rdram(), 1);
        gPackDisplayList.set(rdram(), 0x80110100);
        gPackTable.set(rdram(), 0x80110040);
        name(3, "GRAND MASTER OF THE CITY", 2);
        gAwardIndex.set(rdram(), 3);
        calls.on({{"func_80259CCC", 14}, {"func_80259DC8", 18}});
        calls.on("func_8025B300", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, lengths.at(std::min(measured++, lengths.size() - 1)));
        });
        qv::test::code_segment::seed_sine_table(rdram());
        calls.on("sins", 1).real();
        calls.on("guPerspective", 7).real();
        calls.on("guLookAtReflect", 11).real();
        calls.on("guMtxIdent", 1).real();
        calls.on("guScale", 4).real();
        calls.on("guRotate", 5).real();
    }

    void name(uint32_t award, const std::string& text, uint8_t breaks) {
        seed_string(kNames + 0x40 * award, text);
        qv::write_u32(rdram(), 0x802081C0 + 8 * award, kNames + 0x40 * award);
        qv::write_u8(rdram(), 0x802082B8 + award, breaks);
    }
    uint32_t frame(uint32_t count, uint32_t index = 0) {
        gModeFrames.set(rdram(), count);
        gFrameIndex.set(rdram(), static_cast<uint8_t>(index));
        measured = 0;
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801ED800, kList, kBuffer, 0x100u | index, kCounter);
        return qv::result_u32(ctx());
    }

    CallRecorder calls;
    std::vector<uint32_t> lengths = {0};  // what the text measure returns, in turn
    size_t measured = 0;
};

TEST_F(AwardScreenTest, TextTimeline) {
    struct Seen {
        uint32_t count, state;
        int16_t title, name;
    };
    const Seen golden[] = {
        {49, 0, 0, 0},    {50, 1, 0, 0},     {51, 1, 16, 0},    {65, 1, 240, 0},   {66, 1, 255, 0},
        {199, 1, 255, 0}, {200, 2, 255, 0},  {201, 2, 223, 16}, {207, 2, 31, 112}, {208, 2, 0, 128},
        {216, 2, 0, 255}, {290, 3, 0, 255},  {291, 3, 0, 223},  {297, 3, 0, 31},   {298, 3, 0, 0},
    };
    gAwardMotion.set(rdram(), 1);
    gAwardHold.set(rdram(), 10000);
    size_t next = 0;
    for (uint32_t c = 0; c <= 298; ++c) {
        const GameState pending_before = gGameStatePending.get(rdram());
        EXPECT_TRUE(pending_before.none()) << "requested before frame " << c;
        frame(c);
        if (next < std::size(golden) && golden[next].count == c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(gAwardTextState.get(rdram()), golden[next].state);
            EXPECT_EQ(gAwardTitleAlpha.get(rdram()), golden[next].title);
            EXPECT_EQ(gAwardNameAlpha.get(rdram()), golden[next].name);
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(golden));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x8000000));  // the frame the name reached 0
}

TEST_F(AwardScreenTest, MotionGrowsHoldsOneHundredFortySixFramesAndShrinks) {
    frame(10);
    EXPECT_EQ(gAwardMotion.get(rdram()), 0u);
    EXPECT_NEAR(gAwardSize.get(rdram()), 4.0 * std::sin(10.0 / 90.0 * M_PI / 2), 0.01);  // the table's 4,096 steps a turn
    frame(20);
    EXPECT_EQ(gAwardMotion.get(rdram()), 0u);
    frame(45);  // 4 sin 45 degrees: past 2
    EXPECT_EQ(gAwardMotion.get(rdram()), 1u);
    EXPECT_EQ(gAwardSize.get(rdram()), 2.5f);
    EXPECT_EQ(gAwardHold.get(rdram()), 145u);
    int held = 0;
    while (gAwardMotion.get(rdram()) == 1 && held < 1000) {
        frame(32 + static_cast<uint32_t>(held));
        ++held;
    }
    EXPECT_EQ(held, 146);
    EXPECT_EQ(gAwardSize.get(rdram()), 2.5f);  // the frame that ends the hold does not shrink yet
    frame(300);
    EXPECT_EQ(gAwardSize.get(rdram()), 1.25f);
}

TEST_F(AwardScreenTest, TheModelIsDrawnOnlyWhileLargerThanTheThreshold) {
    struct Case {
        uint32_t motion;
        float size_before;
        uint32_t count;
        bool drawn;
    };
    const Case cases[] = {
        {0, 0.0f, 0, false},   // sin 0
        {0, 0.0f, 1, false},   // 4 sin 1 degree = 0.07
        {0, 0.0f, 2, true},    // 4 sin 2 degrees = 0.14
        {2, 0.3f, 300, true},  // shrinks to 0.15
        {2, 0.18f, 300, false}, // shrinks to 0.09
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "motion " << c.motion << " size " << c.size_before << " frame " << c.count);
        gAwardMotion.set(rdram(), c.motion);
        gAwardSize.set(rdram(), c.size_before);
        qv::write_u32(rdram(), kCounter, 7);
        const uint32_t end = frame(c.count);
        EXPECT_EQ(end, c.drawn ? kList + 11 * 8 : kList);
        EXPECT_EQ(qv::read_u32(rdram(), kCounter), c.drawn ? 7u + 11 : 7u);
    }
}

TEST_F(AwardScreenTest, GoldenCallsOfAFrameWithBothTexts) {
    gAwardMotion.set(rdram(), 1);
    gAwardHold.set(rdram(), 50);
    gAwardSize.set(rdram(), 2.5f);
    gAwardSpin.set(rdram(), 100.0f);
    gAwardTextState.set(rdram(), 2);
    gAwardTitleAlpha.set(rdram(), 100);
    gAwardNameAlpha.set(rdram(), 50);
    gAwardPulse.set(rdram(), 100);
    lengths = {5, 6};
    frame(250, 1);
    const uint32_t B = kBuffer;
    const Lines golden = {
        call_line("func_80259CCC", {B, kTitle1, kTitle1Wide, 0, 156, 0, 24, 26, 26, 1, 0, 0, 0, 34}),
        call_line("func_80259CCC", {B, kTitle2, kTitle2Wide, 0, 157, 0, 203, 22, 22, 1, 0, 0, 0, 34}),
        call_line("func_8025B300", {kLine1}), call_line("func_8025B300", {kLine2}),
        call_line("func_80259CCC", {B, kLine1, 0, 0, 157, 0, 88, 33, 33, 1, 0, 0, 0, 33}),
        call_line("func_80259CCC", {B, kLine2, 0, 0, 157, 0, 118, 33, 33, 1, 0, 0, 0, 33}),
        call_line("func_80259DC8", {B, kTitle1, kTitle1Wide, 0, 160, 0, 20, 26, 26, 1, 255, 140, 0, 68, 255, 115, 0, 68}),
        call_line("func_80259DC8", {B, kTitle2, kTitle2Wide, 0, 160, 0, 200, 22, 22, 1, 255, 140, 0, 68, 255, 115, 0, 68}),
        call_line("func_80259DC8", {B, kLine1, 0, 0, 160, 0, 85, 33, 33, 1, 255, 140, 0, 66, 255, 115, 0, 66}),
        call_line("func_80259DC8", {B, kLine2, 0, 0, 160, 0, 115, 33, 33, 1, 255, 140, 0, 66, 255, 115, 0, 66}),
        call_line("guScale", {B + 0x1300, bits(0.3125f), bits(0.3125f), bits(0.3125f)}),
        call_line("guRotate", {0x802182D0 + 64, bits(107.0f), bits(1.0f), bits(1.0f), bits(1.0f)}),
    };
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(guest_string(kLine1), "GRAND MASTER");
    EXPECT_EQ(guest_string(kLine2), "OF THE CITY");
    EXPECT_EQ(guest_words(kList, 4), (std::vector<uint32_t>{0xBC001806, 0x80110040, 0xBC001C06, 0x802182D0 + 64}));
}

TEST_F(AwardScreenTest, NameSizeFromBothLinesMeasures) {
    struct Case {
        std::vector<uint32_t> lengths;
        size_t measured;
        uint32_t size;
    };
    for (const Case& c : {Case{{13, 13}, 2, 33}, Case{{14}, 1, 29}, Case{{5, 14}, 2, 29}, Case{{0, 0}, 2, 33}}) {
        SCOPED_TRACE(c.lengths.size());
        gAwardTextState.set(rdram(), 3);
        gAwardNameAlpha.set(rdram(), 200);
        gAwardMotion.set(rdram(), 1);
        gAwardHold.set(rdram(), 50);
        lengths = c.lengths;
        frame(300);
        EXPECT_EQ(measured, c.measured);
        for (uint32_t y : {88u, 118u}) {
            const std::string shadow = call_line(
                "func_80259CCC", {kBuffer, y == 88 ? kLine1 : kLine2, 0, 0, 157, 0, y, c.size, c.size, 1, 0, 0, 0, 84});
            EXPECT_TRUE(contains(calls.lines(), shadow)) << shadow;
        }
    }
}

TEST_F(AwardScreenTest, ShadowsAndTextsAreSkippedWhileBothAlphasAreZero) {
    gAwardMotion.set(rdram(), 1);
    gAwardHold.set(rdram(), 50);
    frame(20);
    EXPECT_TRUE(calls.lines_of("func_80259CCC").empty());
    EXPECT_TRUE(calls.lines_of("func_80259DC8").empty());
}

TEST_F(AwardScreenTest, PulseBouncesBetweenItsEnds) {
    struct Case {
        int16_t pulse;
        int8_t step;
        int16_t after;
        int8_t step_after;
    };
    for (const Case& c : {Case{100, 1, 115, 1}, Case{250, 1, 235, -1}, Case{10, -1, 25, 1}, Case{255, -1, 240, -1}}) {
        gAwardPulse.set(rdram(), c.pulse);
        gAwardPulseStep.set(rdram(), c.step);
        gAwardTextState.set(rdram(), 1);
        frame(100);
        EXPECT_EQ(gAwardPulse.get(rdram()), c.after);
        EXPECT_EQ(gAwardPulseStep.get(rdram()), c.step_after);
    }
}

TEST_F(AwardScreenTest, TheSkipNeedsTheBootOption) {
    struct Case {
        uint16_t buttons, prev;
        uint32_t boot_flag;
        bool skipped;
    };
    for (const Case& c : {Case{0x8000, 0, 1, true}, Case{0x8000, 0, 0, false}, Case{0x8000, 0x8000, 1, false},
                          Case{0x4000, 0, 1, false}}) {
        gAwardMotion.set(rdram(), 0);
        gAwardTextState.set(rdram(), 0);
        gDebugKeys.set(rdram(), c.boot_flag);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtons), c.buttons);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtonsPrev), c.prev);
        gAwardSize.set(rdram(), 1.0f);
        frame(10);
        EXPECT_EQ(gAwardMotion.get(rdram()), c.skipped ? 2u : 0u);
        EXPECT_EQ(gAwardTextState.get(rdram()), c.skipped ? 3u : 0u);
        if (c.skipped) {
            EXPECT_EQ(gAwardSize.get(rdram()), 0.5f);  // shrinks in the same frame
        }
    }
}

TEST_F(AwardScreenTest, CameraOnlyInTheFirstTwoFrames) {
    gAwardMotion.set(rdram(), 1);
    gAwardHold.set(rdram(), 50);
    for (uint32_t c : {0u, 1u}) {
        frame(c);
        const uint32_t B = kBuffer;
        const Lines lines = calls.lines();
        EXPECT_TRUE(same_calls(
            Lines(lines.begin(), lines.begin() + 4),
            {call_line("guPerspective", {B + 0x1240, 0x8035807C, bits(45.0f), 0x3FAAAAAB, bits(40.0f), bits(4000.0f),
                                         bits(1.0f)}),
             call_line("guLookAtReflect",
                       {B + 0x140, B + 0x3C00, bits(5.0f), bits(7.0f), bits(400.0f), 0, 0, 0, 0, bits(1.0f), 0}),
             call_line("guMtxIdent", {B + 0x1280}), call_line("guMtxIdent", {B + 0x12C0})}));
    }
    frame(2);
    EXPECT_TRUE(calls.lines_of("guPerspective").empty());
    EXPECT_TRUE(calls.lines_of("guMtxIdent").empty());
}

// The award count comes from save data: the name split keeps to the table's
// 31 entries and to the two 24-byte lines.
TEST_F(AwardScreenTest, NameSplitStaysInsideTheTableAndTheLines) {
    struct Case {
        uint32_t award;
        std::string text;
        uint8_t breaks;
        std::string line1, line2;
    };
    name(30, "LAST AWARD", 1);
    name(40, "OUTSIDE THE TABLE", 1);
    const Case cases[] = {
        {3, "GRAND MASTER OF THE CITY", 1, "GRAND", "MASTER OF THE CITY"},
        {3, "GRAND MASTER OF THE CITY", 4, "GRAND MASTER OF THE", "CITY"},
        {3, "GRAND MASTER OF THE CITY", 5, "GRAND MASTER OF THE CIT", ""},  // fewer spaces than asked
        {3, "ONEWORD", 0, "ONEWORD", ""},
        {3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 B", 1, "ABCDEFGHIJKLMNOPQRSTUVW", "B"},
        {3, "A ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1, "A", "ABCDEFGHIJKLMNOPQRSTUVW"},
        {40, "", 0, "LAST", "AWARD"},
        {0xFFFFFFFF, "", 0, "LAST", "AWARD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.empty() ? std::to_string(c.award) : c.text);
        if (!c.text.empty()) name(c.award, c.text, c.breaks);
        gAwardIndex.set(rdram(), c.award);
        gAwardTextState.set(rdram(), 1);
        gAwardTitleAlpha.set(rdram(), 100);
        gAwardMotion.set(rdram(), 1);
        gAwardHold.set(rdram(), 50);
        gAwardPulse.set(rdram(), 100);
        gAwardPulseStep.set(rdram(), 1);
        frame(100);
        EXPECT_EQ(guest_string(kLine1), c.line1);
        EXPECT_EQ(guest_string(kLine2), c.line2);
        EXPECT_EQ(gAwardPulse.get(rdram()), 115);  // the word after line 2 is untouched
    }
}

}  // namespace
