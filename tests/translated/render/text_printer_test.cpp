#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/prompt_hook_fakes.h"
#include "translated/game/game_globals.h"
#include "translated/render/render_globals.h"

namespace render_text_printer_test {

namespace {

using qv::test::CallRecorder;
using qv::test::call_line;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

Lines operator+(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

constexpr uint32_t kBlock = 0x803156F8;
constexpr uint32_t kText = 0x80170000;
constexpr uint32_t kVertices0 = 0x80100000, kVertices1 = 0x80110000, kQueue = 0x80120000;
constexpr uint32_t kCursorWord = 0x80130000, kList = 0x80140000;

// The glyph cache stand-in hands out one texture per key.
uint32_t texture_of(uint32_t key) { return 0x80300000 + 0x200 * (key - 3900); }
// Keys of the letters A to D and E on: glyph index + 3916.
uint32_t key_of(char c) { return c <= 'D' ? 3916 + 10 + (c - 'A') : 3916 + (c - 54); }

struct Colour {
    uint32_t r, g, b, a;
};
constexpr Colour kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{255, 255, 255, 0};

struct Vertex {
    int16_t x, y;
};

class TextPrinterTest : public qv::test::GuestTest {
protected:
    TextPrinterTest() : hooks(calls) {
        calls.on("func_8025B0B8", 1).effect([](uint8_t*, GuestCpuContext* c) {
            qv::return_u32(c, texture_of(c->u32(qv::reg::a0) & 0xFFFF));
        });
        // The full-queue message prints the count and the capacity after its format.
        calls.on("func_8029A7E4").arguments(
            [](const uint8_t*, const GuestCpuContext* c) { return c->u32(qv::reg::a0) == 0x80308D2C ? 3 : 4; });
        calls.on("guest_empty_function", 2);
        qv::write_f32(rdram(), gTextCharSpacing.at(0), 0.75f);
        qv::write_u16(rdram(), gTextSkipCodes.at(0), '*');
        qv::write_u16(rdram(), gTextSkipCodes.at(2), ' ');
        qv::write_u16(rdram(), gTextSkipCodes.at(4), '~');
        gTextDefaultMargin.set(rdram(), 0.125f);
        for (uint32_t i = 0; i < 7; ++i) qv::write_f32(rdram(), gTextCharMargins.at(i), 0.25f);
        qv::write_u32(rdram(), gTextVertexBuffers.at(0), kVertices0);
        qv::write_u32(rdram(), gTextVertexBuffers.at(1), kVertices1);
        gTextGlyphEntries.set(rdram(), kQueue);
        gTextGlyphCapacity.set(rdram(), 512);
        qv::write_u32(rdram(), kCursorWord, kList);
    }

    // Prints at (x, 50), size 16, height 20.
    void print(const std::string& text, float x, bool forwards = true, Colour colour = kWhite, uint32_t layout = 0,
               int32_t centre = 0) {
        seed_string(kText, text);
        qv::call_guest(rdram(), ctx(), func_80259EC4, kBlock, kText, 0u, layout, centre, x, 50, 16.0f, 20,
                       forwards ? 1u : 0u, colour.r, colour.g, colour.b, colour.a, colour.r, colour.g, colour.b, colour.a,
                       colour.r, colour.g, colour.b, colour.a, colour.r, colour.g, colour.b, colour.a);
    }
    void reset() { qv::call_guest(rdram(), ctx(), func_80259450); }
    uint32_t flush() {
        qv::call_guest(rdram(), ctx(), func_80259824, kCursorWord, kBlock);
        return qv::read_u32(rdram(), kCursorWord);
    }
    // The left and right edges of queued glyph n (its vertices 0 and 1).
    std::pair<int16_t, int16_t> edges(uint32_t n) {
        return {qv::read_s16(rdram(), kVertices0 + 64 * n), qv::read_s16(rdram(), kVertices0 + 64 * n + 16)};
    }
    uint16_t sort_key(uint32_t n) { return qv::read_u16(rdram(), kQueue + 12 * n); }
    int32_t glyphs() { return gTextGlyphCount.get(rdram()); }
    std::string hook_line() { return call_line("replace_action_prompt", {kText, kStackTop}); }

    CallRecorder calls;
    qv::test::PromptHookFakes hooks;
};

TEST_F(TextPrinterTest, OneCharacterIsOneQuadInEitherDirection) {
    for (bool forwards : {true, false}) {
        SCOPED_TRACE(forwards);
        reset();
        calls.clear();
        print("A", 100.5f, forwards);
        EXPECT_TRUE(same_calls(calls.lines(), {hook_line(), call_line("func_8025B0B8", {key_of('A')})}));
        ASSERT_EQ(glyphs(), 1);
        EXPECT_EQ(gTextVertexCount.get(rdram()), 4);
        struct Expected {
            int16_t x, y, s, t;
        };
        const Expected corners[4] = {{100, 50, 0, 992}, {116, 50, 992, 992}, {116, 70, 992, 0}, {100, 70, 0, 0}};
        for (uint32_t v = 0; v < 4; ++v) {
            const uint32_t at = kVertices0 + 16 * v;
            EXPECT_EQ(qv::read_s16(rdram(), at), corners[v].x) << v;
            EXPECT_EQ(qv::read_s16(rdram(), at + 2), corners[v].y) << v;
            EXPECT_EQ(qv::read_s16(rdram(), at + 4), -10) << v;
            EXPECT_EQ(qv::read_s16(rdram(), at + 8), corners[v].s) << v;
            EXPECT_EQ(qv::read_s16(rdram(), at + 10), corners[v].t) << v;
            EXPECT_EQ(qv::read_u32(rdram(), at + 12), 0xFFFFFFFFu) << v;
        }
        EXPECT_EQ(guest_words(kQueue + 4, 2), (std::vector<uint32_t>{0, texture_of(key_of('A'))}));
        EXPECT_EQ(sort_key(0), 0x8041);
    }
}

// Backwards, "B" takes the cell at x and "A" the one a fixed-pitch step before it.
TEST_F(TextPrinterTest, BackwardsFixedPitchDrawsTheLastCharacterFirst) {
    print("AB", 100.0f, false);
    ASSERT_EQ(glyphs(), 2);
    EXPECT_EQ(sort_key(0), 0x8042);
    EXPECT_EQ(edges(0), std::make_pair(int16_t{100}, int16_t{116}));
    EXPECT_EQ(edges(1), std::make_pair(int16_t{88}, int16_t{104}));
}

// "*" (the first skip code) takes no room; " " and "~" take a step and draw nothing.
TEST_F(TextPrinterTest, SkipCodesDrawNothingAndOnlyTheFirstTakesNoRoom) {
    print("A*B C~D", 100.0f);
    ASSERT_EQ(glyphs(), 4);
    EXPECT_EQ(edges(0).first, 100);
    EXPECT_EQ(edges(1).first, 112);
    EXPECT_EQ(edges(2).first, 136);
    EXPECT_EQ(edges(3).first, 160);
}

TEST_F(TextPrinterTest, ProportionalLayoutShiftsByTheMarginsAndAdvancesByTheRest) {
    print("AI", 100.0f, true, kWhite, 1);  // A's margin 0.125, I's 0.25 of 16
    ASSERT_EQ(glyphs(), 2);
    EXPECT_EQ(edges(0).first, 98);
    EXPECT_EQ(edges(1).first, 108);
    reset();
    print("AI", 100.0f, false, kWhite, 1);
    EXPECT_EQ(edges(0).first, 104);  // I: 100 + 4
    EXPECT_EQ(edges(1).first, 94);   // A: 104 - 12 + 2
}

TEST_F(TextPrinterTest, CentringPlacesTheFixedPitchLayoutAroundTheCentre) {
    seed_string(kText, "ABC");
    qv::call_guest(rdram(), ctx(), func_8025B498, 160u, 16u, kText);
    EXPECT_EQ(qv::result_s32(ctx()), 140);
    qv::call_guest(rdram(), ctx(), func_8025B498, 0x10005u, 0xFFFF0010u, kText);  // low halves: 5 and 16
    EXPECT_EQ(qv::result_s32(ctx()), -15);
    print("ABC", 999.0f, true, kWhite, 0, 160);
    EXPECT_EQ(edges(0).first, 140);
    EXPECT_EQ(edges(2).first, 164);
}

TEST_F(TextPrinterTest, InvisibleColoursAndEmptyStringsQueueNothing) {
    print("AB", 100.0f, true, kClear);
    print("", 100.0f);
    EXPECT_EQ(glyphs(), 0);
    EXPECT_TRUE(same_calls(calls.lines(), {hook_line(), hook_line()}));
}

TEST_F(TextPrinterTest, CodesOutsideTheTableDrawTheZeroImage) {
    print("\x80\x01\xFF", 100.0f);
    EXPECT_TRUE(same_calls(calls.lines(), {hook_line(), "func_8025B0B8(0xF4C)", "func_8025B0B8(0xF4C)", "func_8025B0B8(0xF4C)"}));
    calls.clear();
    print("am7)", 100.0f);
    EXPECT_TRUE(same_calls(calls.lines(), {hook_line(), "func_8025B0B8(0xD81)", "func_8025B0B8(0xD8D)",
                                           "func_8025B0B8(0xF53)", "func_8025B0B8(0xF73)"}));
}

// The prompt hook sees the caller's own stack and may swap the string.
TEST_F(TextPrinterTest, ThePromptHookRunsFirstAndItsStringIsPrinted) {
    seed_string(0x80803000, "D");
    hooks.replace_effect = [](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::a1, 0x80803000); };
    print("AB", 100.0f);
    EXPECT_TRUE(same_calls(calls.lines(), {hook_line(), call_line("func_8025B0B8", {key_of('D')})}));
}

// Past the capacity a glyph is not stored but the layout goes on; the two
// reports print when the queue fills, once until the reset.
TEST_F(TextPrinterTest, AFullQueueStoresNothingMoreAndReportsOncePerReset) {
    gTextGlyphCapacity.set(rdram(), 2);
    print("ABCD", 100.0f);
    const Lines report = {"func_8029A7E4(0x80308CE0, 0x80308D0C, 0x80308D20, 0x1B3)", "func_8029A7E4(0x80308D2C, 2, 2)"};
    EXPECT_TRUE(same_calls(calls.lines(), Lines{hook_line(), call_line("func_8025B0B8", {key_of('A')}),
                                                call_line("func_8025B0B8", {key_of('B')})} + report));
    EXPECT_EQ(glyphs(), 2);
    EXPECT_EQ(gTextVertexCount.get(rdram()), 8);
    EXPECT_EQ(guest_words(kQueue + 24, 3), std::vector<uint32_t>(3, 0));
    EXPECT_EQ(guest_words(kVertices0 + 128, 16), std::vector<uint32_t>(16, 0));
    calls.clear();
    print("E", 100.0f);
    EXPECT_TRUE(same_calls(calls.lines(), {hook_line()}));
    reset();
    calls.clear();
    print("EF", 100.0f);
    EXPECT_TRUE(same_calls(calls.lines(), Lines{hook_line(), call_line("func_8025B0B8", {key_of('E')}),
                                                call_line("func_8025B0B8", {key_of('F')})} + report));
}

TEST_F(TextPrinterTest, TheResetClearsTheHostGlyphsThenTheCounters) {
    print("AB", 100.0f);
    flush();
    calls.clear();
    reset();
    EXPECT_TRUE(same_calls(calls.lines(), {"clear_action_glyphs()"}));
    EXPECT_EQ(gTextFirstPending.get(rdram()), 0);
    EXPECT_EQ(glyphs(), 0);
    EXPECT_EQ(gTextVertexCount.get(rdram()), 0);
}

GfxRows full_setup(uint32_t texture) {
    return {{0xFD900000, texture + 0x80000000}, {0xF5900000, 0x07080200}, {0xE6000000, 0}, {0xF3000000, 0x070FF400},
            {0xE7000000, 0},                    {0xF5800400, 0x00080200}, {0xF2000000, 0x0007C07C}};
}
GfxRows reload(uint32_t texture) { return {{0xFD900000, texture + 0x80000000}, {0xE6000000, 0}, {0xF3000000, 0x070FF400}}; }
GfxRows glyph(uint32_t buffer, uint32_t number) {
    return {{0x04300040, buffer + 64 * number}, {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E}};
}

// Black glyphs sort first; equal characters share one load.
TEST_F(TextPrinterTest, TheFlushDrawsBlackFirstAndLoadsEachTextureRunOnce) {
    gFrameIndex.set(rdram(), 1);
    print("BA", 100.0f, true, kWhite);  // glyphs 0, 1
    print("AB", 100.0f, true, kBlack);  // glyphs 2, 3
    print("A", 100.0f, true, kWhite);   // glyph 4
    calls.clear();
    const uint32_t end = flush();
    const uint32_t a = texture_of(key_of('A')), b = texture_of(key_of('B'));
    EXPECT_TRUE(same_list(rdram(), kList, end,
                          full_setup(a) + glyph(kVertices1, 2) + reload(b) + glyph(kVertices1, 3) + reload(a) +
                              glyph(kVertices1, 1) + glyph(kVertices1, 4) + reload(b) + glyph(kVertices1, 0)));
    EXPECT_TRUE(same_calls(calls.lines(), {"guest_empty_function(0x80110000, 0x140)", call_line("draw_action_glyphs", {kCursorWord, kBlock})}));
    EXPECT_EQ(gTextFirstPending.get(rdram()), 5);
    // A second flush draws only what was queued since.
    print("C", 100.0f);
    const uint32_t second = flush();
    EXPECT_TRUE(same_list(rdram(), end, second, full_setup(texture_of(key_of('C'))) + glyph(kVertices1, 5)));
}

TEST_F(TextPrinterTest, TheFlushWithMatricesLoadsThemAndSetsTheTextState) {
    print("A", 100.0f);
    calls.clear();
    qv::call_guest(rdram(), ctx(), func_80259C24, kCursorWord, kBlock);
    const GfxRows matrices = {{0x01030040, kBlock + 0xC0}, {0x01020040, kBlock + 0x1C0}};
    const GfxRows state = {{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xE7000000, 0},
                           {0xBA001402, 0},          {0xB900031D, 0x00504240}, {0xFC121824, 0xFF33FFFF},
                           {0xBA000C02, 0x00002000}, {0xBB000001, 0xFFFFFFFF}};
    EXPECT_TRUE(same_list(rdram(), kList, qv::read_u32(rdram(), kCursorWord),
                          matrices + state + full_setup(texture_of(key_of('A'))) + glyph(kVertices0, 0)));
    ASSERT_EQ(calls.lines().size(), 2u);
    EXPECT_EQ(calls.lines()[1].rfind("draw_action_glyphs(", 0), 0u);  // on the routine's own copy of the cursor
}

TEST_F(TextPrinterTest, TheWrappersPassIntegersAsFloatsAndSpreadTheColours) {
    CallRecorder printer;
    printer.on("func_80259EC4", 26);
    qv::call_guest(rdram(), ctx(), func_80259CCC, kBlock, kText, 7u, 0x101u, 0u, 100, 50, 16, 20, 0x201u, 0x1FFu, 2u, 3u, 4u);
    qv::call_guest(rdram(), ctx(), func_80259DC8, kBlock, kText, 7u, 1u, 160u, -8, 50, 16, 20, 0u, 1u, 2u, 3u, 4u, 5u, 6u,
                   7u, 8u);
    EXPECT_TRUE(same_calls(printer.lines(),
                           {"func_80259EC4(0x803156F8, 0x80170000, 7, 1, 0, 0x42C80000, 0x32, 0x41800000, 0x14, 1, 0xFF, 2, "
                            "3, 4, 0xFF, 2, 3, 4, 0xFF, 2, 3, 4, 0xFF, 2, 3, 4)",
                            "func_80259EC4(0x803156F8, 0x80170000, 7, 1, 0xA0, 0xC1000000, 0x32, 0x41800000, 0x14, 0, 1, 2, 3, "
                            "4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8)"}));
}

struct CapacityCase {
    GameState next;
    int32_t level;
    int32_t capacity;
};

TEST_F(TextPrinterTest, TheSetUpSizesTheQueueForTheNextModeAndCarvesItsBuffers) {
    calls.on("func_8025B070");
    const CapacityCase cases[] = {
        {state_hi(0x1), 3, 512},     {state_lo(0x80), 3, 512},    {state_hi(0x1000), 3, 512}, {state_lo(0x2), 3, 512},
        {state_lo(0x4), 40, 512},    {state_lo(0x4), 50, 512},    {state_lo(0x40), 3, 156},   {state_lo(0x4), 3, 172},
        {state_hi(0x10), 3, 172},    {state_hi(0x1000) , 0, 512},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.next.hi << " " << c.next.lo << " level " << std::dec << c.level);
        gGameStatePending.set(rdram(), c.next);
        gCurrentLevel.set(rdram(), c.level);
        gHeapTop.set(rdram(), 0x80200000);
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_802592F0);
        const uint32_t n = static_cast<uint32_t>(c.capacity);
        EXPECT_EQ(gTextGlyphCapacity.get(rdram()), c.capacity);
        EXPECT_EQ(guest_words(gTextVertexBuffers.address, 2), (std::vector<uint32_t>{0x80200000, 0x80200000 + 64 * n}));
        EXPECT_EQ(gTextGlyphEntries.get(rdram()), 0x80200000 + 128 * n);
        EXPECT_EQ(gHeapTop.get(rdram()), 0x80200000 + 140 * n);
        EXPECT_TRUE(same_calls(calls.lines(), {"func_8025B070()"}));
    }
}

}  // namespace

}  // namespace render_text_printer_test
