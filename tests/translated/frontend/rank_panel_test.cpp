#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kList = 0x80200000, kCounter = 0x80210000, kBuffer = 0x803156F8;
constexpr uint32_t kBank = 0x80400000;
constexpr uint32_t kImages = 20;
constexpr uint32_t kLevel = 7;
constexpr uint32_t kTimeText = 0x80215470;

// List writers leave one marker command each; the level's rank scores are
// 1000, 2000, 3000, 4000 tenths for ranks 4, 3, 2, 1.
class RankPanelTest : public qv::test::GuestTest {
protected:
    RankPanelTest() {
        gSfxBank.set(rdram(), kBank);
        gCurrentLevel.set(rdram(), kLevel);
        gSaveSlot.set(rdram(), 1);
        gWindowState.set(rdram(), 2);
        seed_halves(LevelInfoRecord::at(kLevel) + LevelInfoRecord::kRankScores, {1000, 2000, 3000, 4000});
        calls.on({{"func_80260650", 3}, {"func_80259DC8", 18}});
        calls.on("func_80272C5C", 6).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, c->u32(reg::a2) == 4 ? kImages : kImages + 4);
        });
        calls.on("func_80264A34", 3).real();
        auto marker = [](uint32_t w0) {
            return [=](uint8_t* ram, GuestCpuContext* c) {
                c->set_u32(reg::v0, qv::write_gfx_command(ram, c->u32(reg::a0), w0, 0));
            };
        };
        calls.on("func_80274868", 1).effect(marker(0xAA000000));
        calls.on("func_80274AA4", 1).effect(marker(0xAB000000));
        calls.on("func_80272ED8", 7).effect(marker(0xAC000000));
    }

    void set_up(uint32_t rank, uint8_t level_flag) {
        qv::write_u8(rdram(), LevelInfoRecord::at(kLevel) + LevelInfoRecord::kKind, level_flag);
        qv::call_guest(rdram(), ctx(), func_801EC30C, 0x100u | rank);
    }
    uint32_t panel() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801EC770, kList, kBuffer, kCounter);
        return qv::result_u32(ctx());
    }
    void item(uint32_t i, uint8_t state, int16_t alpha) {
        qv::write_u8(rdram(), gRankItemState.at(i), state);
        qv::write_s16(rdram(), gRankItemAlpha.at(i), alpha);
    }
    uint8_t state(uint32_t i) { return qv::read_u8(rdram(), gRankItemState.at(i)); }
    int16_t alpha(uint32_t i) { return qv::read_s16(rdram(), gRankItemAlpha.at(i)); }
    int32_t timer(uint32_t i) { return qv::read_s32(rdram(), gRankItemTimer.at(i)); }

    CallRecorder calls;
};

TEST_F(RankPanelTest, ResetMakesBothItemsWaitSilently) {
    item(0, 2, 255);
    item(1, 3, 40);
    qv::call_guest(rdram(), ctx(), func_801EC288, 0x105u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(state(i), 4);
        EXPECT_EQ(timer(i), 50);
        EXPECT_EQ(alpha(i), 0);
    }
    EXPECT_EQ(qv::read_u8(rdram(), gRankItemRank.at(0)), 3);
    EXPECT_EQ(qv::read_u8(rdram(), gRankItemRank.at(1)), 5);
}

TEST_F(RankPanelTest, SetUpRegistersTheImagesAndTimesTheItems) {
    struct Case {
        uint8_t level_flag;
        uint8_t state0;
        int32_t timer0, timer1;
    };
    for (const Case& c : {Case{1, 0, 40, 100}, Case{0x81, 2, 7, 40}, Case{0x20, 2, 7, 40}}) {
        SCOPED_TRACE(int(c.level_flag));
        item(0, 2, 255);
        qv::write_s32(rdram(), gRankItemTimer.at(0), 7);
        item(1, 2, 255);
        calls.clear();
        set_up(2, c.level_flag);
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_80272C5C", {0x802082E4, 0x802082D8, 4, 2, 0, bits(1.0f)}),
                                               call_line("func_80272C5C", {0x802082E8, 0, 1, 2, 1, bits(1.0f)})}));
        EXPECT_EQ(qv::read_u8(rdram(), 0x80215914), kImages);
        EXPECT_EQ(state(0), c.state0);
        EXPECT_EQ(timer(0), c.timer0);
        EXPECT_EQ(alpha(0), c.state0 == 0 ? 0 : 255);
        EXPECT_EQ(state(1), 0);
        EXPECT_EQ(timer(1), c.timer1);
        EXPECT_EQ(alpha(1), 0);
    }
}

// Frame by frame: the sound and the first draw in the frame the wait ends,
// then 16 more alpha per frame.
TEST_F(RankPanelTest, ItemsFadeInOneAfterTheOther) {
    struct Case {
        uint8_t level_flag;
        uint32_t rank;
        std::vector<uint32_t> sound_frames;
        Lines sounds;
    };
    const Case cases[] = {
        {1, 2, {40, 100}, {call_line("func_80260650", {kBank, 230, 0}), call_line("func_80260650", {kBank, 230, 0})}},
        {1, 5, {40, 100}, {call_line("func_80260650", {kBank, 230, 0}), call_line("func_80260650", {kBank, 234, 0})}},
        {0, 2, {40}, {call_line("func_80260650", {kBank, 230, 0})}},
    };
    gLevelKind.set(rdram(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << int(c.level_flag) << " rank " << c.rank);
        item(0, 2, 0);  // item 0 kept as it was when skipped: shown, transparent
        set_up(c.rank, c.level_flag);
        std::vector<uint32_t> frames;
        Lines sounds;
        for (uint32_t f = 1; f <= 130; ++f) {
            panel();
            for (const std::string& line : calls.lines_of("func_80260650")) {
                frames.push_back(f);
                sounds.push_back(line);
            }
            if (f == 100) {
                EXPECT_EQ(alpha(1), c.level_flag == 1 ? 0 : 255);
            }
        }
        EXPECT_EQ(frames, c.sound_frames);
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(state(1), 2);
        EXPECT_EQ(alpha(1), 255);
    }
}

TEST_F(RankPanelTest, GoldenDrawOfAnItemFadingIn) {
    set_up(4, 1);
    item(1, 1, 240);
    calls.clear();
    qv::call_guest(rdram(), ctx(), func_801EC49C, kList, 0x101u, 130u, 104u);
    EXPECT_EQ(qv::result_u32(ctx()), kList + 8);
    EXPECT_EQ(alpha(1), 255);
    EXPECT_EQ(state(1), 2);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_80272ED8", {kList, kImages + 4, 130, 104, 255, 1, bits(1.0f)})}));
    // A waiting item draws nothing; a later state skips the step and still draws.
    item(1, 0, 0);
    qv::write_s32(rdram(), gRankItemTimer.at(1), 5);
    calls.clear();
    qv::call_guest(rdram(), ctx(), func_801EC49C, kList, 1u, 130u, 104u);
    EXPECT_EQ(qv::result_u32(ctx()), kList);
    EXPECT_EQ(timer(1), 4);
    item(1, 7, 99);
    qv::call_guest(rdram(), ctx(), func_801EC49C, kList, 1u, 130u, 104u);
    EXPECT_EQ(state(1), 7);
    EXPECT_EQ(alpha(1), 99);
    EXPECT_EQ(calls.lines_of("func_80272ED8").back(), call_line("func_80272ED8", {kList, kImages + 4, 130, 104, 99, 1, bits(1.0f)}));
}

TEST_F(RankPanelTest, TargetRankAndTimeText) {
    struct Case {
        uint32_t rank;
        uint8_t stage;
        uint32_t image, target;
        uint32_t mode;
        std::string text;
    };
    // Rank m's score is the u16 at +0x38 - 2m; the time text keeps five characters.
    const Case cases[] = {
        {5, 13, kImages + 0, 1, 2, "06:40"},  // no rank: image + 0, flag 2, aims at rank 1
        {3, 11, kImages + 3, 3, 1, "03:20"},  // stage 11: at most rank 3
        {3, 12, kImages + 3, 4, 1, "01:40"},  // stage 12: rank 4
        {4, 13, kImages + 4, 4, 1, "01:40"},
        {1, 5, kImages + 1, 2, 1, "05:00"},
    };
    gLevelKind.set(rdram(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rank " << c.rank << " stage " << int(c.stage));
        qv::write_u8(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kStoryStep, c.stage);
        set_up(c.rank, 2);
        item(1, 2, 200);
        qv::write_u32(rdram(), kCounter, 10);
        const uint32_t end = panel();
        const Lines golden = {
            call_line("func_80274868", {kList}),
            call_line("func_80272ED8", {kList + 8, c.image, 130, 104, 200, c.mode, bits(1.0f)}),
            call_line("func_80272ED8", {kList + 16, kImages + c.target, 46, 108, 150, 0, bits(0.75f)}),
            call_line("func_80274AA4", {kList + 24}),
            call_line("func_80264A34", {kTimeText, 4000u - 1000u * (c.target - 1), 0}),
            call_line("func_80259DC8",
                      {kBuffer, kTimeText, 0, 0, 0, 41, 125, 16, 16, 1, 255, 180, 0, 200, 255, 120, 0, 200}),
        };
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(guest_string(kTimeText), c.text);
        EXPECT_EQ(end, kList + 32);
        EXPECT_EQ(qv::read_u32(rdram(), kCounter), 14u);
    }
}

TEST_F(RankPanelTest, KindOneDrawsItemZeroAloneWithoutATimeText) {
    gLevelKind.set(rdram(), 1);
    set_up(0, 1);
    item(0, 2, 255);
    item(1, 2, 255);
    panel();
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_80274868", {kList}),
                                           call_line("func_80272ED8", {kList + 8, kImages + 3, 92, 104, 255, 1, bits(1.0f)}),
                                           call_line("func_80274AA4", {kList + 16})}));
    set_up(2, 1);
    item(0, 2, 255);
    item(1, 2, 255);
    panel();
    EXPECT_EQ(calls.lines_of("func_80272ED8").back(), call_line("func_80272ED8", {kList + 16, kImages + 2, 168, 104, 255, 1, bits(1.0f)}));
}

TEST_F(RankPanelTest, AClosingWindowOrTheStoredRoutineFadesTheItemsOut) {
    gLevelKind.set(rdram(), 1);
    set_up(2, 1);
    item(0, 2, 255);
    item(1, 1, 100);
    gWindowState.set(rdram(), 8);
    panel();
    EXPECT_EQ(state(0), 3);
    EXPECT_EQ(state(1), 3);
    EXPECT_EQ(alpha(0), 223);
    EXPECT_EQ(alpha(1), 68);
    for (int f = 0; f < 8; ++f) panel();
    EXPECT_EQ(alpha(0), 0);  // stays at 0, still drawn
    EXPECT_EQ(calls.lines_of("func_80272ED8").size(), 2u);

    gWindowState.set(rdram(), 2);
    item(0, 2, 255);
    item(1, 0, 0);
    GuestFunction* fade_out = qv::lookup_guest_function(0x801EC464);
    ASSERT_NE(fade_out, nullptr);
    fade_out(rdram(), ctx());
    EXPECT_EQ(state(0), 3);
    EXPECT_EQ(state(1), 3);
}

}  // namespace
