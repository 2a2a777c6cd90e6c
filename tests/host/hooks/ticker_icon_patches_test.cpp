#include "core/hooks/ticker_icon_patches.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "host/entry/program_state.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint16_t kBlank = 0x20;
constexpr uint16_t kEnd = 0x7F;

// A ticker line of byte text with 12-pixel glyphs and its end code at `end`.
class TickerIconPatchesTest : public qv::test::GuestTest {
protected:
    TickerIconPatchesTest() {
        qv::program_state().published_wide = false;
        qv::ticker_icon_state = {};
        seed_halves(0x802E8C94,  // the blank codes (the text printer's third skip-code pair)
                     {kBlank, 0x120});
        seed_halves(gTickerEndCode.address, {kEnd, 0x17F});
        gTickerGlyphWidth.set(rdram(), 12);
        line(27);
    }
    ~TickerIconPatchesTest() override {
        qv::program_state().published_wide = false;
        qv::ticker_icon_state = {};
    }
    void line(uint32_t end) {
        for (uint32_t i = 0; i < 44; ++i) qv::write_u16(rdram(), gTickerSlots.at(i), i == end ? kEnd : 'A');
    }
    void wide(bool on) { qv::program_state().published_wide = on; }
    const qv::TickerIcon& entry(uint32_t k) { return qv::ticker_icon_state.entries[k]; }
};

TEST_F(TickerIconPatchesTest, FindsTheEndCodeOnlyInItsTwoNormalSlots) {
    struct Case {
        const char* what;
        std::function<void()> set_up;
        bool found;
        uint32_t out;
    };
    const std::vector<Case> cases = {
        {"slot 27", [this] { line(27); }, true, 27},
        {"slot 36", [this] { line(36); }, true, 36},
        {"slot 30", [this] { line(30); }, false, 30},
        {"absent", [this] { line(99); }, false, 44},
        {"mode 1", [this] { gTickerMode.set(rdram(), 1); }, false, 12345},
        {"width 11", [this] { gTickerGlyphWidth.set(rdram(), 11); }, false, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line(27);
        gTickerMode.set(rdram(), 0);
        gTickerGlyphWidth.set(rdram(), 12);
        c.set_up();
        uint32_t out = 12345;
        EXPECT_EQ(qv::find_ticker_end(rdram(), out), c.found);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(TickerIconPatchesTest, ResetEnablesOnANormalLineAndStartsIconsAtTheLineEnd) {
    struct Case {
        bool wide;
        uint32_t end;
        int32_t base, x, counter;
    };
    for (const Case& c : {Case{false, 27, 0, 310, 26}, Case{true, 36, 54, 364, 35}}) {
        SCOPED_TRACE(c.end);
        wide(c.wide);
        line(c.end);
        qv::reset_ticker_icons(rdram());
        EXPECT_TRUE(qv::ticker_icon_state.enabled);
        EXPECT_EQ(qv::ticker_icon_state.base, c.base);
        EXPECT_EQ(qv::ticker_icon_state.end_slot, static_cast<int32_t>(c.end));
        qv::start_ticker_icon(rdram(), 2);
        EXPECT_TRUE(entry(2).active);
        EXPECT_EQ(entry(2).x, c.x);
        EXPECT_EQ(entry(2).counter, c.counter);
        EXPECT_FALSE(entry(1).active);
        qv::start_ticker_icon(rdram(), 5);  // no such item: nothing changes
        EXPECT_EQ(entry(1).x, 310);
    }
}

TEST_F(TickerIconPatchesTest, AStepLowersCountersToTheirFloorAndALineOutOfPlaceClearsTheRecord) {
    qv::reset_ticker_icons(rdram());
    qv::start_ticker_icon(rdram(), 0);
    qv::ticker_icon_state.entries[1] = {true, false, 310, -127};
    qv::step_ticker_icons(rdram());
    qv::step_ticker_icons(rdram());
    EXPECT_EQ(entry(0).counter, 24);
    EXPECT_EQ(entry(1).counter, -128);
    EXPECT_EQ(entry(2).counter, 0);  // not active
    line(30);
    qv::step_ticker_icons(rdram());
    EXPECT_FALSE(qv::ticker_icon_state.enabled);
    EXPECT_FALSE(entry(0).active);
    EXPECT_EQ(entry(0).x, 310);
}

TEST_F(TickerIconPatchesTest, FittingWidensThePanelAndMovesTheEndCode) {
    qv::reset_ticker_icons(rdram());
    wide(true);
    qv::fit_ticker_to_screen(rdram());
    const int16_t expected[] = {-214, 214, 214, -214, -214, -214, 214, 214};
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_EQ(qv::read_s16(rdram(), TickerPanelVertex::at(v) + TickerPanelVertex::kX), expected[v]) << v;
    }
    for (uint32_t i = 27; i < 36; ++i) EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(i)), kBlank) << i;
    EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(36)), kEnd);
    EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(26)), 'A');
    EXPECT_EQ(qv::ticker_icon_state.end_slot, 36);
    EXPECT_EQ(qv::ticker_icon_state.base, 54);
    wide(false);
    qv::fit_ticker_to_screen(rdram());
    EXPECT_EQ(qv::read_s16(rdram(), TickerPanelVertex::at(1) + TickerPanelVertex::kX), 160);
    EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(27)), kEnd);
    EXPECT_EQ(qv::ticker_icon_state.end_slot, 27);
}

TEST_F(TickerIconPatchesTest, RebasingToAShorterLineRetiresEntriesBeyondItAndMovesTheOthers) {
    wide(true);
    line(36);
    qv::reset_ticker_icons(rdram());
    qv::start_ticker_icon(rdram(), 1);                                // counter 35
    qv::ticker_icon_state.entries[2] = {true, false, 300, 27};        // at the new end slot
    qv::ticker_icon_state.entries[3] = {true, false, 200, 26};        // below it
    wide(false);
    qv::rebase_ticker_icons(rdram(), 36, 27);
    EXPECT_FALSE(entry(1).active);
    EXPECT_TRUE(entry(1).retired);
    EXPECT_FALSE(entry(2).active);
    EXPECT_TRUE(entry(2).retired);
    EXPECT_TRUE(entry(3).active);
    EXPECT_EQ(entry(3).x, 254);
    EXPECT_EQ(qv::ticker_icon_state.base, 0);
    EXPECT_EQ(qv::ticker_icon_state.end_slot, 27);
    // A line whose end is not where the caller says clears the record.
    qv::rebase_ticker_icons(rdram(), 27, 36);
    EXPECT_FALSE(qv::ticker_icon_state.enabled);
    EXPECT_FALSE(entry(3).active);
}

TEST_F(TickerIconPatchesTest, IconsLeaveThePictureAtItsEdgesOrTheMargins) {
    EXPECT_FALSE(qv::ticker_icon_gone(0, -31));
    EXPECT_TRUE(qv::ticker_icon_gone(0, -32));
    wide(true);
    line(36);
    qv::reset_ticker_icons(rdram());
    EXPECT_TRUE(qv::ticker_icon_gone(0, 100));  // adjusted but not travelling
    qv::start_ticker_icon(rdram(), 0);
    EXPECT_FALSE(qv::ticker_icon_gone(0, -85));
    EXPECT_TRUE(qv::ticker_icon_gone(0, -86));
    EXPECT_TRUE(qv::ticker_icon_adjusted(0));
    EXPECT_FALSE(qv::ticker_icon_adjusted(5));
}

// The pending icon draw of the ticker frame: image 3 registered as kind 1,
// flag 0, scale 1.0; y 194, mode 1, scale 1.0 on the stack.
class TickerIconShiftTest : public TickerIconPatchesTest {
protected:
    TickerIconShiftTest() {
        wide(true);
        line(36);
        qv::reset_ticker_icons(rdram());
        qv::write_u8(rdram(), 0x8036C1E0 + 3, 1);
        qv::write_u8(rdram(), 0x8036C220 + 3, 1);
        qv::write_f32(rdram(), 0x8036C260 + 12, 1.0f);
        qv::set_guest_args(rdram(), ctx(), 0x80100000u, 3u, static_cast<uint32_t>(-40), 194u, 255u, 1u, 1.0f);
    }
};

TEST_F(TickerIconShiftTest, MovesTheDrawRightOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"not adjusted", [] { qv::ticker_icon_state.enabled = false; }},
        {"image 64", [this] { ctx()->set_u32(qv::reg::a1, 64); }},
        {"kind 2", [this] { qv::write_u8(rdram(), 0x8036C1E0 + 3, 2); }},
        {"flag 2", [this] { qv::write_u8(rdram(), 0x8036C220 + 3, 2); }},
        {"scale 0.5", [this] { qv::write_f32(rdram(), 0x8036C260 + 12, 0.5f); }},
        {"y 195", [this] { ctx()->set_u32(qv::reg::a3, 195); }},
        {"mode 0", [this] { qv::write_u32(rdram(), stack_arg_address(5), 0); }},
        {"draw scale 2", [this] {
             qv::write_u32(rdram(), stack_arg_address(6), std::bit_cast<uint32_t>(2.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::ticker_icon_state.enabled = true;
        qv::write_u8(rdram(), 0x8036C1E0 + 3, 1);
        qv::write_u8(rdram(), 0x8036C220 + 3, 1);
        qv::write_f32(rdram(), 0x8036C260 + 12, 1.0f);
        qv::set_guest_args(rdram(), ctx(), 0x80100000u, 3u, static_cast<uint32_t>(-40), 194u, 255u, 1u, 1.0f);
        c.spoil();
        EXPECT_FALSE(qv::shift_ticker_icon_draw(rdram(), ctx(), 0));
        EXPECT_EQ(ctx()->s32(qv::reg::a2), -40);
    }
    qv::ticker_icon_state.enabled = true;
    qv::set_guest_args(rdram(), ctx(), 0x80100000u, 3u, static_cast<uint32_t>(-40), 194u, 255u, 1u, 1.0f);
    EXPECT_TRUE(qv::shift_ticker_icon_draw(rdram(), ctx(), 0));
    EXPECT_EQ(ctx()->s32(qv::reg::a2), 88);
    EXPECT_EQ(ctx()->gpr[qv::reg::a2], 88u);
}

// Display-list ranges for the marking: commands at 0x80100000 onward.
class TickerIconMarkTest : public TickerIconPatchesTest {
protected:
    static constexpr uint32_t kList = 0x80100000;
    struct Command {
        uint32_t w0, w1;
    };
    // A 31 x 32 texture rectangle group at (x, 10), tile 0, s = t = 0, steps 1.0.
    static std::vector<Command> group(uint32_t x, uint32_t width = 31) {
        return {{0xE4000000 | (4 * (x + width)) << 12 | 4 * 42, (4 * x) << 12 | 4 * 10},
                {0xB3000000, 0x00000000},
                {0xB2000000, 0x04000400}};
    }
    uint32_t write(const std::vector<std::vector<Command>>& parts) {
        uint32_t at = kList;
        for (const auto& part : parts) {
            for (const Command& c : part) at = qv::write_gfx_command(rdram(), at, c.w0, c.w1);
        }
        return at;
    }
    const std::vector<Command> sync{{0xE7000000, 0}};
};

TEST_F(TickerIconMarkTest, MarksExactlyTwoGroupsOfTheIconShape) {
    const uint32_t end = write({sync, group(100), sync, group(131)});
    EXPECT_TRUE(qv::mark_ticker_icon_rects(rdram(), kList, end));
    EXPECT_EQ(qv::read_u32(rdram(), kList + 8) >> 24, 0xD6u);
    EXPECT_EQ(qv::read_u32(rdram(), kList + 8) & 0x00FFFFFF, (4u * 131) << 12 | 4 * 42);
    EXPECT_EQ(qv::read_u32(rdram(), kList + 40) >> 24, 0xD6u);
    EXPECT_EQ(qv::read_u32(rdram(), kList) >> 24, 0xE7u);
}

TEST_F(TickerIconMarkTest, LeavesEveryOtherRangeAsItIs) {
    auto bent = group(100);
    bent[2].w1 = 0x04000800;
    auto tiled = group(100);
    tiled[0].w1 |= 0x01000000;
    auto shifted = group(100);
    shifted[1].w1 = 0x00200000;
    auto marked = group(131);
    marked[0].w0 = (marked[0].w0 & 0x00FFFFFF) | 0xD6000000;
    struct Case {
        const char* what;
        std::vector<std::vector<Command>> parts;
        uint32_t start_offset = 0, end_adjust = 0;
    };
    const std::vector<Case> cases = {
        {"one group", {group(100), sync}},
        {"three groups", {group(100), group(131), group(162)}},
        {"another width", {group(100), group(131, 32)}},
        {"another step", {group(100), bent}},
        {"another tile", {tiled, group(131)}},
        {"s not 0", {shifted, group(131)}},
        {"already marked", {group(100), marked}},
        {"group cut by the end", {group(100), group(131)}, 0, 8},
        {"unaligned start", {group(100), group(131)}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t end = write(c.parts) - c.end_adjust;
        const std::vector<uint32_t> before = guest_words(kList, 2 * 9);
        EXPECT_FALSE(qv::mark_ticker_icon_rects(rdram(), kList + c.start_offset, end));
        EXPECT_EQ(guest_words(kList, 2 * 9), before);
    }
    const uint32_t end = write({group(100), group(131)});
    EXPECT_FALSE(qv::mark_ticker_icon_rects(rdram(), end, end));                   // empty
    EXPECT_FALSE(qv::mark_ticker_icon_rects(rdram(), kList, kList + 1032));        // longer than 1024
    EXPECT_FALSE(qv::mark_ticker_icon_rects(rdram(), 0x807FFF00, 0x80800008));     // past 8 MiB
    EXPECT_EQ(qv::read_u32(rdram(), kList) >> 24, 0xE4u);
}

}  // namespace
