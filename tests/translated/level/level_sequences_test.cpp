#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::call_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kSequenceSlot = 3;
constexpr uint32_t kSequenceRecord = 0x80364AF0 + kSequenceSlot * 256;
constexpr uint32_t kSequenceSfxBank = 0x80413000;

class LevelSequencesTest : public qv::test::GuestTest {
protected:
    LevelSequencesTest() {
        gSaveSlot.set(rdram(), kSequenceSlot);
        gSfxBank.set(rdram(), kSequenceSfxBank);
        calls.on({{"func_8029A7E4", 2}, {"func_8025B9D0", 2}, {"func_8025BB50"}, {"func_8026AF6C", 1}, {"func_80295E50"},
                  {"func_802609D0"}, {"func_80260650", 3}, {"func_8026F92C", 2}, {"func_80260EE0", 1}, {"func_80275270", 3},
                  {"func_8028B4C4", 6}});
        calls.on("func_8029A500").real();
    }

    void grade(uint32_t level, uint8_t value) { qv::write_u8(rdram(), kSequenceRecord + SaveSlotRecord::kLevelGrade + level, value); }
    GameState win() const { return {gSequenceWinState.get(ram()), qv::read_u32(ram(), gSequenceWinState.at(1))}; }
    GameState lose() const { return {gSequenceLoseState.get(ram()), qv::read_u32(ram(), gSequenceLoseState.at(1))}; }
    const uint8_t* ram() const { return const_cast<LevelSequencesTest*>(this)->rdram(); }
    void set_up(uint32_t kind) {
        qv::set_guest_args(rdram(), ctx(), kind);
        func_802995F0(rdram(), ctx());
    }

    CallRecorder calls;
};

TEST_F(LevelSequencesTest, SetUpByKind) {
    struct Case {
        uint8_t kind, start, after;
        GameState state;
        uint8_t active;
    };
    const Case cases[] = {
        {0, 49, 50, state_lo(0x4000), 0},  {1, 38, 40, state_lo(0x4000), 1},  {3, 38, 43, state_lo(0x4000), 1},
        {4, 47, 0, state_lo(0x4000), 1},   {5, 55, 55, state_lo(0x2000), 1},  {6, 28, 28, state_lo(0x2000), 1},
        {7, 53, 53, state_lo(0x2000), 1},  {8, 7, 7, state_lo(0x2000), 1},    {9, 19, 19, state_lo(0x2000), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        calls.clear();
        seed_bytes(gSequenceWinLevel.address, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
        set_up(0x300u | c.kind);  // the kind is the low byte
        EXPECT_EQ(gSequenceKind.get(rdram()), c.kind);
        EXPECT_EQ(gSequenceStartLevel.get(rdram()), c.start);
        EXPECT_EQ(gSequenceWinLevel.get(rdram()), c.after);
        EXPECT_EQ(gSequenceLoseLevel.get(rdram()), c.after);
        EXPECT_EQ(win(), c.state);
        EXPECT_EQ(lose(), c.state);
        EXPECT_EQ(gSequenceActive.get(rdram()), c.active);
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8029A7E4", {0x8030D580, c.kind})}));
    }
    for (const uint32_t kind : {2u, 10u, 255u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        seed_bytes(gSequenceWinLevel.address, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
        set_up(kind);
        EXPECT_EQ(gSequenceKind.get(rdram()), kind);
        EXPECT_EQ(guest_bytes(gSequenceWinLevel.address, 3), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE}));
        EXPECT_EQ(gSequenceActive.get(rdram()), 0xEE);
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8029A7E4", {0x8030D580, kind}), call_line("func_8029A7E4", {0x8030D598, kind})}));
    }
}

TEST_F(LevelSequencesTest, SlotKindsFollowTheLevelsGrade) {
    const uint8_t levels[] = {55, 28, 53, 7, 19};
    for (uint8_t g = 0; g <= 6; ++g) {
        for (uint32_t kind = 5; kind <= 9; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " grade " << int{g});
            grade(levels[kind - 5], g);
            set_up(kind);
            const GameState expected = g >= 1 && g <= 5 ? state_lo(0x80) : state_lo(0x2000);
            EXPECT_EQ(win(), expected);
            EXPECT_EQ(lose(), expected);
        }
    }
}

TEST_F(LevelSequencesTest, StartAndIntroSetUp) {
    struct Case {
        int32_t level;
        Lines golden;
        int32_t screen_data;
        uint8_t vehicle;
        uint8_t close_in;
    };
    const Case cases[] = {
        {7, {"func_8025B9D0(0xC, 0x802E8BDC)", "func_8026AF6C(0x8044)", "func_80295E50()"}, 12, 3, 0},
        {19, {"func_8025B9D0(0xD, 0x802E8BDC)", "func_8026AF6C(0x8045)", "func_80295E50()"}, 13, 9, 0},
        {28, {"func_8025B9D0(0xA, 0x802E8BDC)", "func_8026AF6C(0x8042)", "func_80295E50()"}, 10, 1, 0},
        {53, {"func_8025B9D0(0xB, 0x802E8BDC)", "func_8026AF6C(0x8043)", "func_80295E50()"}, 11, 2, 0},
        {55, {"func_8025B9D0(9, 0x802E8BDC)", "func_8026AF6C(0x8041)", "func_80295E50()"}, 9, 5, 0},
        {47, {"func_8025B9D0(0, 0x802E8BDC)"}, 0, 0xAA, 0},
        {38, {"func_8025BB50()"}, -1, 0xAA, 1},
        {49, {"func_8029A500()"}, -1, 0xAA, 1},
        {40, {}, -1, 0xAA, 1},
        {56, {}, -1, 0xAA, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        calls.clear();
        gSequenceStartLevel.set(rdram(), static_cast<uint8_t>(c.level));
        gCurrentLevel.set(rdram(), 0);
        func_80299C0C(rdram(), ctx());
        EXPECT_EQ(gCurrentLevel.get(rdram()), c.level);
        gWord_802E8BEC.set(rdram(), -1);
        gByte_802E8BF0.set(rdram(), 1);
        gSelectedVehicleType.set(rdram(), 0xAA);
        gCreditsScroll.set(rdram(), 5);
        func_80299C20(rdram(), ctx());
        EXPECT_TRUE(same_calls(calls.lines(), c.golden));
        EXPECT_EQ(gWord_802E8BEC.get(rdram()), c.screen_data);
        EXPECT_EQ(gSelectedVehicleType.get(rdram()), c.vehicle);
        EXPECT_EQ(gByte_802E8BF0.get(rdram()), c.close_in);
        EXPECT_EQ(gCreditsScroll.get(rdram()), c.level == 49 ? -239 : 5);
    }
}

TEST_F(LevelSequencesTest, EndRecordsTheLevelOnSuccessAndFailure) {
    struct Case {
        int32_t level;
        uint8_t bits;   // the slot's sequence byte after
        uint8_t grade;  // the level's grade after (2 before)
    };
    const Case cases[] = {{55, 0x81, 2}, {28, 0x82, 2}, {53, 0x84, 2}, {7, 0x88, 2}, {19, 0x90, 2},
                          {38, 0x80, 5}, {47, 0x80, 5}, {49, 0x80, 5}, {40, 0x80, 2}};
    gSequenceWinState.set(rdram(), 0);
    qv::write_u32(rdram(), gSequenceWinState.at(1), 0x80);
    gSequenceLoseState.set(rdram(), 0);
    qv::write_u32(rdram(), gSequenceLoseState.at(1), 0x2000);
    gSequenceWinLevel.set(rdram(), 40);
    gSequenceLoseLevel.set(rdram(), 43);
    for (const uint32_t success : {1u, 0u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.level << " success " << success);
            calls.clear();
            gCurrentLevel.set(rdram(), c.level);
            qv::write_u8(rdram(), kSequenceRecord + SaveSlotRecord::kSequenceBits, 0x80);
            grade(static_cast<uint32_t>(c.level), 2);
            qv::set_guest_args(rdram(), ctx(), success);
            func_80299E10(rdram(), ctx());
            EXPECT_EQ(qv::read_u8(rdram(), kSequenceRecord + SaveSlotRecord::kSequenceBits), c.bits);
            EXPECT_EQ(qv::read_u8(rdram(), kSequenceRecord + SaveSlotRecord::kLevelGrade + static_cast<uint32_t>(c.level)), c.grade);
            EXPECT_EQ(gCurrentLevel.get(rdram()), success != 0 ? 40 : 43);
            EXPECT_EQ(gGameStatePending.get(rdram()), success != 0 ? state_lo(0x80) : state_lo(0x2000));
            Lines golden = {"func_802609D0()"};
            if (success != 0) golden.push_back("func_80260650(0x80413000, 0x1E, 0)");
            golden.push_back(call_line("func_8029A7E4", {0x8030D5B4, success != 0 ? 40u : 43u}));
            EXPECT_TRUE(same_calls(calls.lines(), golden));
        }
    }
}

TEST_F(LevelSequencesTest, EntryStateOfALevel) {
    struct Case {
        uint32_t level;
        int kind;  // -1: none set up
    };
    calls.on("func_801ECA50", 1).returns_u64(0x0000000000000200);
    calls.on("func_8026F92C", 2).returns(9);
    for (const Case c : {Case{7, 8}, Case{19, 9}, Case{28, 6}, Case{38, 1}, Case{53, 7}, Case{55, 5}, Case{47, -1}, Case{49, -1},
                         Case{0x100 | 12, -1}}) {
        SCOPED_TRACE(c.level);
        calls.clear();
        qv::set_guest_args(rdram(), ctx(), c.level);
        func_80299FE8(rdram(), ctx());
        const GameState result{ctx()->u32(qv::reg::v0), ctx()->u32(qv::reg::v1)};
        Lines golden;
        if (c.kind >= 0) {
            golden.push_back(call_line("func_8029A7E4", {0x8030D580, static_cast<uint32_t>(c.kind)}));
            EXPECT_EQ(result, state_hi(0x1000));
            EXPECT_EQ(gSequenceKind.get(rdram()), c.kind);
            golden.push_back("func_8026F92C(0x1000, 0)");
        } else {
            golden.push_back(call_line("func_801ECA50", {c.level & 0xFF}));
            EXPECT_EQ(result, state_lo(0x200));
            golden.push_back("func_8026F92C(0, 0x200)");
        }
        golden.push_back("func_8029A7E4(0x8030D5E0, 9)");
        // The set-up runs for real: its print comes first.
        EXPECT_TRUE(same_calls(calls.lines(), golden));
    }
}

TEST_F(LevelSequencesTest, AttractBannerLoadAndDraw) {
    gHeapTop.set(rdram(), 0x80200000);
    calls.on("func_8028B4C4", 6).effect([](uint8_t* r, GuestCpuContext* c) { qv::write_u32(r, c->u32(qv::reg::a2), 0x2000); });
    gAttractBannerAlpha.set(rdram(), 200);
    func_8029A130(rdram(), ctx());
    const Lines recorded = calls.lines();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded[0].starts_with("func_8028B4C4(0x48FA70, 0x80200000, ")) << recorded[0];
    EXPECT_TRUE(recorded[0].ends_with(", 0xC, 0, 1)")) << recorded[0];
    EXPECT_EQ(gAttractBannerImage.get(rdram()), 0x80200000u);
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80202000u);
    EXPECT_EQ(gAttractBannerAlpha.get(rdram()), 0);

    constexpr uint32_t kList = 0x80100000;
    for (const int16_t alpha : {64, 128, 192, 255, 255}) {
        qv::set_guest_args(rdram(), ctx(), 0x803156F8u, kList);
        func_8029A1A8(rdram(), ctx());
        EXPECT_EQ(gAttractBannerAlpha.get(rdram()), alpha);
        EXPECT_EQ(qv::result_u32(ctx()), kList + 18 * 8);
    }
    const std::vector<uint32_t> golden = {
        0xE7000000, 0x00000000, 0xBB000000, 0x00000000, 0xBA001301, 0x00000000, 0xB900031D, 0x00504240,
        0xFC119623, 0xFF2FFFFF, 0xFA000000, 0xFFFFFFFF, 0xFD700000, 0x80200000, 0xF5700000, 0x07080000,
        0xE6000000, 0x00000000, 0xF3000000, 0x077FF040, 0xE7000000, 0x00000000, 0xF5684000, 0x00080200,
        0xF2000000, 0x003FC03C, 0xE4480380, 0x00080340, 0xB3000000, 0x00000000, 0xB2000000, 0x04000400,
        0xE7000000, 0x00000000, 0xBA001301, 0x00080000,
    };
    EXPECT_EQ(guest_words(kList, 36), golden);
    gAttractBannerAlpha.set(rdram(), 0);
    func_8029A1A8(rdram(), ctx());
    EXPECT_EQ(qv::read_u32(rdram(), kList + 5 * 8 + 4), 0xFFFFFF40u);
}

// Credit lines print where they reach the screen band; heights add up
// from the flags of every line.
class CreditsTest : public LevelSequencesTest {
protected:
    static constexpr uint32_t kFrame = 0x80336B90;
    static constexpr uint32_t kList = 0x80100000;

    CreditsTest() {
        for (uint32_t row = 0; row < 82; ++row) line(row, 0x20, 0, 1);  // 38 pixels each
        for (uint32_t i = 0; i < 8; ++i) qv::write_u8(rdram(), 0x802F47B0 + 8 * 2 + i, static_cast<uint8_t>(0x10 + i));
        gWindowState.set(rdram(), 1);
    }
    void line(uint32_t row, uint32_t flags, uint8_t colour, uint8_t scale) {
        const uint32_t address = 0x80304A90 + 48 * row;
        qv::write_u32(rdram(), address, flags);
        qv::write_u8(rdram(), address + 4, colour);
        qv::write_u8(rdram(), address + 5, scale);
    }
    Lines roll() {
        calls.clear();
        qv::set_guest_args(rdram(), ctx(), kFrame, kList);
        func_8029A518(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), kList);
        return calls.lines();
    }
    // The print calls of a roll, or all its other calls.
    static Lines of_roll(const Lines& lines, bool prints) {
        Lines out;
        for (const std::string& l : lines) {
            if (l.starts_with("func_80259DC8(") == prints) out.push_back(l);
        }
        return out;
    }
    Lines printed(const Lines& lines) { return of_roll(lines, true); }
};

TEST_F(CreditsTest, LinesInTheBandArePrinted) {
    calls.on("func_80259DC8", 18);
    line(0, 0x01 | 0x10 | 0x40, 2, 3);  // x 160, 39 pixels
    line(1, 0x04, 0, 1);                // x 106, no height
    line(2, 0x08 | 0x20, 0, 1);         // x 213
    gModeFrames.set(rdram(), 1);
    // Rows 1 and 2 lie at 39 - scroll, row r > 2 at 39 + 38 * (r - 2) - scroll.
    gCreditsScroll.set(rdram(), 49);  // row 0 at -49
    Lines lines = printed(roll());
    ASSERT_EQ(lines.size(), 3u + 6u);  // rows 3..8 up to y = 218; row 9 at 256 is out
    EXPECT_EQ(lines[0], call_line("func_80259DC8", {kFrame, 0x80304A96, 0, 0, 160, 0, static_cast<uint32_t>(-49), 3, 3, 1, 0x10, 0x11,
                                                    0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    EXPECT_TRUE(lines[1].starts_with("func_80259DC8(0x80336B90, 0x80304AC6, 0, 0, 0x6A, 0, 0xFFFFFFF6, 1, 1, 1, 0")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("func_80259DC8(0x80336B90, 0x80304AF6, 0, 0, 0xD5, 0, 0xFFFFFFF6,")) << lines[2];
    gCreditsScroll.set(rdram(), 50);  // row 0 at -50
    lines = printed(roll());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("func_80259DC8(0x80336B90, 0x80304AC6,")) << lines.front();
    gCreditsScroll.set(rdram(), 27);  // row 7 at 202, row 8 at 240
    lines = printed(roll());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("func_80259DC8(0x80336B90, 0x80304BE6, 0, 0, 0, 0, 0xCA,")) << lines.back();
}

TEST_F(CreditsTest, WindowsScrollAndTheClosingFade) {
    calls.on("func_80259DC8", 18);
    calls.on("func_802753C0").returns(0);
    struct Case {
        uint32_t mode_frames;
        uint8_t failed;
        int32_t timer_before;
        int32_t scroll_after;  // from 0
        int32_t timer_after;
        Lines extra;  // besides the prints, in order
    };
    const Case cases[] = {
        {99, 0, 0, 0, 0, {}},
        {100, 0, 0, 0, 0, {"func_8026AF6C(0x8036)"}},
        {395, 0, 0, 0, 0, {}},
        {396, 0, 0, 1, 0, {}},
        {400, 1, 123, 1, 124, {}},
        {400, 1, 124, 1, 125, {"func_8026AF6C(0x8037)", "func_80260EE0(0x25)"}},
        {400, 1, 125, 1, 126, {"func_802753C0()", "func_80275270(0x2000, 0, 0x3F400000)"}},
        {400, 0, 130, 1, 130, {"func_802753C0()", "func_80275270(0x2000, 0, 0x3F400000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode_frames << " timer " << c.timer_before);
        gModeFrames.set(rdram(), c.mode_frames);
        gLevelFailed.set(rdram(), c.failed);
        gCreditsEndTimer.set(rdram(), c.timer_before);
        gCreditsScroll.set(rdram(), 0);
        EXPECT_TRUE(same_calls(of_roll(roll(), false), c.extra));
        EXPECT_EQ(gCreditsScroll.get(rdram()), c.scroll_after);
        EXPECT_EQ(gCreditsEndTimer.get(rdram()), c.timer_after);
    }
    // A running fade, or a window that is not idle, starts no fade.
    gModeFrames.set(rdram(), 400);
    gCreditsEndTimer.set(rdram(), 200);
    calls.on("func_802753C0").returns(1);
    EXPECT_TRUE(same_calls(of_roll(roll(), false), {"func_802753C0()"}));
    gWindowState.set(rdram(), 2);
    EXPECT_TRUE(same_calls(of_roll(roll(), false), {}));
}

TEST_F(LevelSequencesTest, VariableArgumentStubStoresItsRegisters) {
    const uint32_t sp = ctx()->u32(qv::reg::sp);
    qv::set_guest_args(rdram(), ctx(), 0x11u, 0x22u, 0x33u, 0x44u);
    func_8029A7D0(rdram(), ctx());
    EXPECT_EQ(guest_words(sp, 4), (std::vector<uint32_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(ctx()->u32(qv::reg::sp), sp);
}

}  // namespace
