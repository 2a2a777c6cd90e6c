#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/widescreen.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace render_level_end_test {

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

constexpr uint32_t kCursorWord = 0x80100000;
constexpr uint32_t kList = 0x80110000;
constexpr uint32_t kSoundBank = 0x80330000;
constexpr uint32_t kMusicPlayer = 0x80331000;

class LevelEndTest : public qv::test::GuestTest {
protected:
    LevelEndTest() {
        calls.on({{"func_802C1DD0", 1}, {"func_8026AF6C", 1}, {"func_8026B10C"}, {"func_80260650", 3},
                  {"func_802609D0"}, {"func_802609F0"}, {"func_80260A10"}, {"func_80260DFC"}, {"func_80260E2C"},
                  {"func_80260EE0", 1}, {"func_80278318"}, {"func_80277EDC", 4}, {"func_80275270", 3},
                  {"func_80275390", 2}, {"func_802753C0"}, {"alCSPGetState", 1}});
        calls.on("func_80261570", 0, true);
        calls.on("func_8026205C", 1).returns({77, 88});
        gSfxBank.set(rdram(), kSoundBank);
        gMusicPlayer.set(rdram(), kMusicPlayer);
        qv::write_u32(rdram(), kCursorWord, kList);
        gWindowCurrentId.set(rdram(), -1);
        gWindowNextId.set(rdram(), 12);
    }
    ~LevelEndTest() override { qv::set_widescreen(false); }
    void level(int32_t number, uint8_t kind, uint8_t grade) {
        gCurrentLevel.set(rdram(), number);
        qv::write_u8(rdram(), LevelMission::kFirst + LevelMission::kSize * static_cast<uint32_t>(number), kind);
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + static_cast<uint32_t>(number), grade);
    }
    void complete_step(uint32_t now) {
        gTickCount.set(rdram(), now);
        qv::call_guest(rdram(), ctx(), func_8025E2CC, kCursorWord, 0u, 0u);
        EXPECT_EQ(qv::read_u32(rdram(), kCursorWord), kList);
    }
    void failed_step(uint32_t now, uint32_t parity = 0) {
        gTickCount.set(rdram(), now);
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_8025E67C, kCursorWord, 0u, parity);
        gLevelFailedCopy.set(rdram(), gLevelFailed.get(rdram()));
    }
    uint32_t quad_colour(uint32_t parity, uint32_t i) { return qv::read_u32(rdram(), gFullScreenQuads.at(64 * parity + 16 * i + 12)); }
    CallRecorder calls;
};

// A replayed level of kind 1: window 5 with the random sound and no music
// switch; the fade-out comes with the time limit of k = 1.
TEST_F(LevelEndTest, AReplayedKindOneCompletionOpensWindow5WithTheRandomSound) {
    level(12, 0x20, 3);
    gLevelKind.set(rdram(), 1);
    gLevelComplete.set(rdram(), 1);
    qv::write_u32(rdram(), 0x802E8CD0, 1000);
    qv::write_u32(rdram(), 0x802E8CD4, 300);
    calls.on("alCSPGetState").returns(1);
    complete_step(5000);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "func_802C1DD0(1)", "func_802609F0()", "func_80260A10()",
                                           "func_8026AF6C(0xA005)", "func_8026205C(2)",
                                           "func_80260650(0x80330000, 0x4D, 0)"}));
    EXPECT_EQ(gResultWindow.get(rdram()), 5);
    EXPECT_EQ(gResultMusicSwitched.get(rdram()), 0);
    EXPECT_EQ(gWindowNextId.get(rdram()), -1);
    EXPECT_EQ(gCompleteSeen.get(rdram()), 1);

    // Waiting for the window: open but another one, then the result window fully open.
    gWindowState.set(rdram(), 8);
    gWindowCurrentId.set(rdram(), 6);
    calls.clear();
    complete_step(5010);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()"}));
    gWindowCurrentId.set(rdram(), 5);
    calls.clear();
    complete_step(5020);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "func_80278318()", "func_8026205C(3)",
                                           "func_80277EDC(2, 1, 2, 0x58)"}));
    EXPECT_EQ(gResultStart.get(rdram()), 5020u);

    calls.clear();
    complete_step(5320);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "alCSPGetState(0x80331000)"}));
    calls.clear();
    complete_step(5321);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "alCSPGetState(0x80331000)",
                                           "func_80275270(0, 0x8000000, 0x3F400000)"}));
    EXPECT_EQ(gResultStart.get(rdram()), 0u);
    EXPECT_EQ(gCompleteSeen.get(rdram()), 0);
}

TEST_F(LevelEndTest, FirstFramesOfACompletionByLevel) {
    struct Case {
        int32_t level;
        uint8_t grade;
        uint32_t kind;
        Lines music;
        uint16_t window;
        uint8_t switched;
    };
    const Case cases[] = {
        {40, 0, 2, {"func_80260A10()", "func_80260DFC()", "func_8026AF6C(0xA01E)"}, 30, 0},
        {50, 6, 2, {"func_80260A10()", "func_80260EE0(0x25)", "func_8026AF6C(0xA023)"}, 35, 0},
        {7, 0, 2, {"func_80260A10()", "func_80260E2C()", "func_8026AF6C(0xA005)", "func_8026205C(2)",
                   "func_80260650(0x80330000, 0x4D, 0)"}, 5, 1},
        {7, 5, 4, {"func_802609F0()", "func_80260A10()", "func_80260E2C()", "func_8026AF6C(0xA005)",
                   "func_8026205C(2)", "func_80260650(0x80330000, 0x4D, 0)"}, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " grade " << int{c.grade});
        calls.clear();
        calls.on("func_8026205C").returns(77);
        level(c.level, 0x4, c.grade);
        gLevelKind.set(rdram(), c.kind);
        gLevelComplete.set(rdram(), 1);
        gCompleteSeen.set(rdram(), 0);
        gResultStart.set(rdram(), 99);
        complete_step(100);
        Lines golden = {"func_802753C0()", "func_802C1DD0(0)"};
        golden.insert(golden.end(), c.music.begin(), c.music.end());
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gResultWindow.get(rdram()), c.window);
        EXPECT_EQ(gResultMusicSwitched.get(rdram()), c.switched);
        EXPECT_EQ(gResultStart.get(rdram()), 0u);
    }
}

// With the music switched the fade-out waits for 481 retraces after the
// switch unless the music stops first; nothing runs during a fade-out.
TEST_F(LevelEndTest, SwitchedMusicFadesOutAt481TicksOrWhenItStops) {
    gLevelComplete.set(rdram(), 1);
    gCompleteSeen.set(rdram(), 1);
    gResultStart.set(rdram(), 2000);
    gResultMusicSwitched.set(rdram(), 1);
    gMusicRestartTime.set(rdram(), 1000);
    calls.on("alCSPGetState").returns(1);
    complete_step(1480);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "alCSPGetState(0x80331000)"}));
    calls.clear();
    complete_step(1481);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "alCSPGetState(0x80331000)",
                                           "func_80275270(0, 0x8000000, 0x3F400000)"}));
    calls.clear();
    gResultStart.set(rdram(), 2000);
    gCompleteSeen.set(rdram(), 1);
    calls.on("alCSPGetState").returns(0);
    complete_step(1100);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "alCSPGetState(0x80331000)",
                                           "func_80275270(0, 0x8000000, 0x3F400000)"}));
    calls.clear();
    calls.on("func_802753C0").returns(1);
    complete_step(1200);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()"}));
}

const GfxRows kWhiteQuad = {{0x01030040, 0x020000C0}, {0x01020040, 0x020001C0}, {0xE7000000, 0},
                            {0xB900031D, 0x00504340}, {0xFCFFFFFF, 0xFFFE793C}, {0xB7000000, 0x00000204},
                            {0xBB000000, 0xFFFFFFFF}, {0x04300040, 0x802FA8F0}, {0xBF000000, 0x00000A14},
                            {0xBF000000, 0x0000141E}, {0xE7000000, 0}};

// An ordinary level: sounds, pause, music down; from 180 retraces the white
// quad rises, from 270 it is white, from 316 the game leaves the level.
TEST_F(LevelEndTest, AFailedLevelsTimeline) {
    level(9, 0x4, 0);
    qv::write_f64(rdram(), 0x80309098, 2.5);
    gLevelFailed.set(rdram(), 1);
    gWindowCurrentId.set(rdram(), 3);
    failed_step(1000, 1);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802609D0()", "func_802C1DD0(0)", "func_80260650(0x80330000, 0x31, 0)",
                                           "func_8026AF6C(0x4000)", "func_80261570(f12=0.0)"}));
    EXPECT_EQ(gPauseRequest.get(rdram()), 1);
    EXPECT_EQ(gWindowNextId.get(rdram()), -1);
    EXPECT_EQ(gResultStart.get(rdram()), 1000u);
    EXPECT_EQ(qv::read_u32(rdram(), kCursorWord), kList);

    struct Case {
        uint32_t e;
        Lines calls;
        int v;  // -1: colours untouched
    };
    const Case cases[] = {
        {179, {}, -1},
        {180, {"func_80260650(0x80330000, 0x32, 0)", "func_802753C0()"}, 0},
        {181, {"func_802753C0()"}, 2},
        {269, {"func_802753C0()"}, 222},
        {270, {"func_802753C0()"}, 255},
        {315, {"func_802753C0()"}, 255},
        {316, {"func_802753C0()", "func_80275390(0, 0x40)"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        calls.clear();
        for (uint32_t i = 0; i < 4; ++i) qv::write_u32(rdram(), gFullScreenQuads.at(64 + 16 * i + 12), 0x01020304);
        failed_step(1000 + c.e, 1);
        EXPECT_TRUE(same_calls(calls.lines(), c.calls));
        const uint32_t end = qv::read_u32(rdram(), kCursorWord);
        if (c.e < 180) {
            EXPECT_EQ(end, kList);
        } else {
            EXPECT_TRUE(same_list(rdram(), kList, end, kWhiteQuad));
        }
        const uint32_t v = c.v < 0 ? 0x01020304 : static_cast<uint32_t>(c.v) * 0x01010101;
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(quad_colour(1, i), v) << i;
    }

    // In the free-run state the level ends by a direct switch.
    calls.clear();
    gGameState.set(rdram(), state_hi(0x1000));
    failed_step(1400, 1);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()"}));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_hi(0x2000));
}

// Level 50 never draws the quad; it leaves once the window system is idle.
// The wide setting moves both quads' x.
TEST_F(LevelEndTest, ALevel50FailureDrawsNoQuadAndWideMovesBothQuadSets) {
    qv::set_widescreen(true);
    level(50, 0x4, 2);
    gLevelFailed.set(rdram(), 1);
    failed_step(500);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802609D0()", "func_802C1DD0(0)", "func_8026AF6C(0xA00E)",
                                           "func_80261570(f12=0.0)"}));
    EXPECT_EQ(gPauseRequest.get(rdram()), 0);
    for (uint32_t set = 0; set < 2; ++set) {
        const int16_t x[4] = {-54, 373, 373, -54};
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(qv::read_s16(rdram(), gFullScreenQuads.at(64 * set + 16 * i)), x[i]);
    }
    calls.clear();
    gWindowState.set(rdram(), 8);
    failed_step(700);
    EXPECT_TRUE(calls.lines().empty());
    gWindowState.set(rdram(), 1);
    failed_step(800);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802753C0()", "func_80275390(0, 0x8000000)"}));
    EXPECT_EQ(qv::read_u32(rdram(), kCursorWord), kList);

    qv::set_widescreen(false);
    failed_step(801);
    EXPECT_EQ(qv::read_s16(rdram(), gFullScreenQuads.at(0)), 0);
    EXPECT_EQ(qv::read_s16(rdram(), gFullScreenQuads.at(16)), 319);
}

TEST_F(LevelEndTest, Level49PlaysItsTwoSoundsOnly) {
    level(49, 0x20, 0);
    gLevelFailed.set(rdram(), 1);
    failed_step(0);
    failed_step(179);
    failed_step(180);
    failed_step(400);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802609D0()", "func_802C1DD0(1)", "func_80260650(0x80330000, 0x31, 0)",
                                           "func_80261570(f12=0.0)", "func_80260650(0x80330000, 0x32, 0)"}));
    EXPECT_EQ(qv::read_u32(rdram(), kCursorWord), kList);
}

}  // namespace

}  // namespace render_level_end_test
