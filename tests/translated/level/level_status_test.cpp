#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr int32_t kStatusLevel = 12;
constexpr uint32_t kStatusBank = 0x80400000;
constexpr uint32_t kStatusMission = 0x802E8F94 + 12 * 68;
constexpr uint32_t kUnpausedClock = 0x803156C0;
constexpr uint32_t kRetraceClock = 0x803156C4;

std::string sound(uint32_t id) { return qv::test::call_line("func_80260650", {kStatusBank, id, 0}); }

// A level of kind 8 with a time limit of 300 tenths; the timer's callees pass
// through, the sounds, windows, fades and checks are recorded.
class LevelStatusTest : public qv::test::GuestTest {
protected:
    LevelStatusTest() {
        gCurrentLevel.set(rdram(), kStatusLevel);
        gSfxBank.set(rdram(), kStatusBank);
        gLevelMission.set(rdram(), kStatusMission);
        gLevelKind.set(rdram(), 8);
        qv::write_u8(rdram(), kStatusMission + LevelMission::kKind, 8);
        limit(300);
        gGameState.set(rdram(), state_lo(0x4));
        gWindowState.set(rdram(), 1);
        calls.on("func_8028604C", 1).real();
        calls.on("func_80264A34", 3).real();
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
        calls.on({{"func_80260650", 3}, {"func_80260A10"},   {"func_802609F0"},   {"func_8026AF6C", 1},
                  {"func_802753C0"},    {"func_80275270", 3}, {"func_802633E0"},    {"func_8026303C"},
                  {"func_80263358"},    {"func_80262FD0"},    {"func_80263140"},    {"func_80262840"},
                  {"func_8026205C", 1}, {"func_8026FA38", 2}, {"func_8028B4C4", 6}, {"func_80272C5C", 6}});
    }

    void limit(uint16_t tenths) { qv::write_u16(rdram(), kStatusMission + LevelMission::kTimeLimit, tenths); }
    // Play began at retrace 1000; `elapsed` unpaused retraces since.
    void clock(uint32_t elapsed) {
        gLevelStartTick.set(rdram(), 1000);
        qv::write_u32(rdram(), kUnpausedClock, 1000 + elapsed);
    }
    void frame() { func_80262BF4(rdram(), ctx()); }
    // The recorded lines but the briefing's own, for tests that run its real body.
    Lines briefing_calls() {
        Lines out;
        for (const std::string& l : calls.lines()) {
            if (l != "func_80262840()") out.push_back(l);
        }
        return out;
    }
    int count(const std::string& line) {
        int n = 0;
        for (const std::string& l : calls.lines()) n += l == line ? 1 : 0;
        return n;
    }

    CallRecorder calls;
};

TEST_F(LevelStatusTest, TimeConversionsHoldTheCap) {
    struct Case {
        uint32_t raw;
        uint32_t tenths;
    };
    for (const Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{3600, 600}, Case{359994, 59999}, Case{360000, 59999},
                         Case{0xFFFFFFFF, 59999}}) {
        SCOPED_TRACE(c.raw);
        ctx()->set_u32(qv::reg::a0, c.raw);
        func_8028604C(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), c.tenths);
    }
    ctx()->set_u32(qv::reg::a0, 59999);
    func_80286038(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 359994u);
    ctx()->set_u32(qv::reg::a0, 0x10000 + 600);  // only the low half counts
    func_80286038(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 3600u);
}

// The last ten seconds tick once per second: 9.9 s plays 154 once however
// many frames show it, 0.5 s plays 163, and 0 raises the fail trigger instead.
TEST_F(LevelStatusTest, CountdownTicksOncePerSecondAndZeroFails) {
    gLastCountdownSecond.set(rdram(), 0xFFFF);
    for (const uint32_t elapsed : {1206u, 1207u, 1210u, 1212u}) {  // 99, 99, 99 and 98 tenths left
        clock(elapsed);
        frame();
    }
    EXPECT_EQ(gSecondsLeft.get(rdram()), 9);
    EXPECT_EQ(count(sound(154)), 1);
    EXPECT_EQ(guest_string(gTimerText.address), "00:09.8");
    EXPECT_EQ(gFailRequest.get(rdram()), 0);

    calls.clear();
    clock(1770);  // 5 tenths left
    frame();
    EXPECT_EQ(count(sound(163)), 1);
    EXPECT_EQ(gSecondsLeft.get(rdram()), 0);

    calls.clear();
    clock(1800);
    frame();
    EXPECT_EQ(gTimeLeft.get(rdram()), 0);
    EXPECT_EQ(count(sound(163)), 0);
    EXPECT_EQ(gFailRequest.get(rdram()), 1);
    EXPECT_EQ(gTimeLeft.get(rdram()), 0);
    clock(90000);  // far past the limit: the time left stays 0
    frame();
    EXPECT_EQ(gTimeLeft.get(rdram()), 0);
}

TEST_F(LevelStatusTest, ZeroTimeLimitFailsInTheFirstPlayFrame) {
    limit(0);
    clock(0);
    frame();
    EXPECT_EQ(gFailRequest.get(rdram()), 1);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028604C(0)", "func_80264A34(0x80367BB0, 0, 0)", "func_80263358()"}));
}

// A fail event raises the fail trigger; only kind 64 plays its sound.
TEST_F(LevelStatusTest, FailEventSoundOnlyForKind64) {
    for (const uint32_t kind : {64u, 16u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        gLevelKind.set(rdram(), kind);
        gFailRequest.set(rdram(), 0);
        gCollisionStop.set(rdram(), 1);
        clock(0);
        frame();
        EXPECT_EQ(gFailRequest.get(rdram()), 1);
        EXPECT_EQ(count(sound(60)), kind == 64 ? 1 : 0);
        EXPECT_EQ(count("func_80262FD0()"), 1);  // the check of the frame still runs
    }
}

// A failed level keeps its time left, stops the sounds, opens the failure
// window and asks for the level-over state; a completed one only asks.
TEST_F(LevelStatusTest, FailedAndCompletedLevelsRequestLevelOver) {
    gTimeLeft.set(rdram(), 250);
    gLastCountdownSecond.set(rdram(), 25);
    gLevelFailed.set(rdram(), 1);
    clock(1200);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_80264A34(0x80367BB0, 0xFA, 0)", "func_80260A10()", "func_802609F0()",
                                           "func_8026AF6C(0xA00E)"}));
    EXPECT_EQ(gTimeLeft.get(rdram()), 250);
    EXPECT_EQ(gWindowNextId.get(rdram()), -1);
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4000000));

    calls.clear();
    gLevelFailed.set(rdram(), 0);
    gLevelComplete.set(rdram(), 1);
    gGameStatePending.set(rdram(), {});
    gWindowNextId.set(rdram(), 3);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_80264A34(0x80367BB0, 0xFA, 0)"}));
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4000000));
    EXPECT_EQ(gWindowNextId.get(rdram()), 3);
}

// In the level-over state a failed level fades, once the window system is
// idle and no fade runs, to the result state when the slot completed the level
// before, else to the retry state.
TEST_F(LevelStatusTest, LevelOverFadeFollowsTheCompletionByte) {
    struct Case {
        uint8_t grade;
        uint32_t fading;
        int16_t window;
        const char* fade;
    };
    const Case cases[] = {{3, 0, 1, "func_80275270(0, 0x8000000, 0x3E800000)"},
                          {1, 0, 1, "func_80275270(0, 0x8000000, 0x3E800000)"},
                          {5, 0, 1, "func_80275270(0, 0x8000000, 0x3E800000)"},
                          {0, 0, 1, "func_80275270(0, 0x40, 0x3E800000)"},
                          {8, 0, 1, "func_80275270(0, 0x40, 0x3E800000)"},
                          {3, 1, 1, nullptr},
                          {3, 0, 2, nullptr}};
    gGameState.set(rdram(), state_lo(0x4000000));
    gLevelFailed.set(rdram(), 1);
    gSaveSlot.set(rdram(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.grade} << " " << c.fading << " " << c.window);
        calls.clear();
        qv::write_u8(rdram(), SaveSlotRecord::at(2) + SaveSlotRecord::kLevelGrade + kStatusLevel, c.grade);
        calls.on("func_802753C0").returns(c.fading);
        gWindowState.set(rdram(), c.window);
        frame();
        Lines golden = {"func_80264A34(0x80367BB0, 0, 0)", "func_802753C0()"};
        if (c.fade != nullptr) golden.push_back(c.fade);
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        EXPECT_EQ(gFailRequest.get(rdram()), 0);
    }
}

TEST_F(LevelStatusTest, EachKindRunsItsCheck) {
    struct Case {
        uint32_t kind;
        const char* check;
    };
    for (const Case c : {Case{2, "func_802633E0()"}, Case{4, "func_8026303C()"}, Case{8, "func_80263358()"},
                         Case{16, "func_80262FD0()"}, Case{64, "func_80262FD0()"}, Case{32, "func_80263140()"},
                         Case{128, "func_80263140()"}, Case{1, nullptr}, Case{3, nullptr}}) {
        SCOPED_TRACE(c.kind);
        calls.clear();
        gLevelKind.set(rdram(), c.kind);
        clock(0);
        frame();
        Lines golden = {"func_8028604C(0)", "func_80264A34(0x80367BB0, 0x12C, 0)"};
        if (c.check != nullptr) golden.push_back(c.check);
        EXPECT_TRUE(same_calls(calls.lines(), golden));
    }
}

TEST_F(LevelStatusTest, IntroRunsTheBriefingOnly) {
    gGameState.set(rdram(), state_lo(0x2000));
    clock(0);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028604C(0)", "func_80264A34(0x80367BB0, 0x12C, 0)", "func_80262840()"}));
}

// Briefing stages from the retrace count since the status init: the window and
// a random voice at 0, beeps at 1 to 3, the last tone at 4, each once; the
// play request at stage 4 waits for a frame whose parity bytes agree.
TEST_F(LevelStatusTest, BriefingStagesAndThePlayRequest) {
    calls.on("func_80262840").real();
    calls.on("func_8026205C").returns(77);
    gIntroStartCount.set(rdram(), 5000);
    gIntroStage.set(rdram(), -1);
    gLevelKind.set(rdram(), 8);
    qv::write_u32(rdram(), kStatusMission + LevelMission::kTarget, 25000);
    limit(1234);
    seed_string(0x80309310, "EARN $%d");
    seed_string(0x80309334, "%d MINUTE%c %d SECONDS");
    seed_bytes(0x802E9FA0, {' ', 'S'});
    qv::write_u8(rdram(), 0x803156F4, 1);
    gFrameIndex.set(rdram(), 0);
    for (const uint32_t retraces : {0u, 30u, 60u, 119u, 120u, 180u, 240u, 250u}) {
        qv::write_u32(rdram(), kRetraceClock, 5000 + retraces);
        func_80262840(rdram(), ctx());
    }
    EXPECT_TRUE(same_calls(briefing_calls(),
                           {"sprintf(0x80367C18, 0x80309310, 0x61A8)", "sprintf(0x80367C40, 0x80309334, 2, 0x53, 3)",
                            "func_8026AF6C(0x8009)", "func_8026205C(0)", sound(77), sound(150), sound(150), sound(150),
                            sound(153)}));
    EXPECT_EQ(guest_string(0x80367C18), "EARN $25000");
    EXPECT_EQ(guest_string(0x80367C40), "2 MINUTES 3 SECONDS");
    EXPECT_EQ(qv::read_u16(rdram(), 0x80367C68), 0x0FFF);
    EXPECT_EQ(qv::read_u16(rdram(), 0x80367CB8), 0x0FFF);
    EXPECT_EQ(guest_words(0x802F5C00, 2), (std::vector<uint32_t>{0x80367C18, 0x80367C68}));
    EXPECT_EQ(guest_words(0x802F5C1C, 2), (std::vector<uint32_t>{0x80367C40, 0x80367CB8}));
    EXPECT_EQ(gIntroStage.get(rdram()), 4);
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());  // parity 1 against frame index 0

    gFrameIndex.set(rdram(), 1);
    func_80262840(rdram(), ctx());
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4));
    qv::write_u32(rdram(), kRetraceClock, 5000 + 300);  // stage 5: no sound more
    calls.clear();
    func_80262840(rdram(), ctx());
    EXPECT_TRUE(briefing_calls().empty());
}

// A frame that comes more than a second late skips stage 4 (a stall of the
// first frames on a slow device): the first frame past it still starts play,
// once its parity bytes agree, instead of leaving the level in its intro.
TEST_F(LevelStatusTest, BriefingStartsPlayAfterAFrameThatSkippedStage4) {
    calls.on("func_80262840").real();
    calls.on("func_8026205C").returns(77);
    gIntroStartCount.set(rdram(), 5000);
    gIntroStage.set(rdram(), 2);
    qv::write_u8(rdram(), 0x803156F4, 1);
    gFrameIndex.set(rdram(), 0);
    qv::write_u32(rdram(), kRetraceClock, 5000 + 330);  // stage 5
    func_80262840(rdram(), ctx());
    EXPECT_TRUE(briefing_calls().empty()) << "no sound past the count-in";
    EXPECT_TRUE(gGameStatePending.get(rdram()).none());  // parity 1 against frame index 0
    gFrameIndex.set(rdram(), 1);
    qv::write_u32(rdram(), kRetraceClock, 5000 + 400);
    func_80262840(rdram(), ctx());
    EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(0x4));
    EXPECT_EQ(gIntroStage.get(rdram()), 6);
}

// The objective line by kind; the building kinds name the level's target
// except on level 52, the kind-128 line depends on level 50.
TEST_F(LevelStatusTest, BriefingGoalLineByKind) {
    calls.on("func_80262840").real();
    qv::write_u32(rdram(), kStatusMission + LevelMission::kTarget, 3);
    gTargetName.set(rdram(), 0x80123450);
    struct Case {
        uint32_t kind;
        int32_t level;
        const char* line;
    };
    const Case cases[] = {{2, 12, "sprintf(0x80367C18, 0x803092B0, 3)"},  {8, 12, "sprintf(0x80367C18, 0x80309310, 3)"},
                          {16, 12, "sprintf(0x80367C18, 0x80309324, 3)"}, {64, 12, "sprintf(0x80367C18, 0x80309324, 3)"},
                          {4, 12, "sprintf(0x80367C18, 0x803092D8, 0x80123450)"},
                          {32, 12, "sprintf(0x80367C18, 0x803092D8, 0x80123450)"},
                          {32, 52, "sprintf(0x80367C18, 0x803092C4)"},    {128, 50, "sprintf(0x80367C18, 0x803092E8)"},
                          {128, 12, "sprintf(0x80367C18, 0x803092FC)"},   {1, 12, nullptr}};
    seed_string(0x803092B0, "%d");
    seed_string(0x80309310, "%d");
    seed_string(0x80309324, "%d");
    seed_string(0x803092D8, "%s");
    seed_string(0x80309334, "%d%c%d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        calls.clear();
        gLevelKind.set(rdram(), c.kind);
        gCurrentLevel.set(rdram(), c.level);
        gIntroStage.set(rdram(), -1);
        func_80262840(rdram(), ctx());
        const Lines lines = briefing_calls();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.line != nullptr ? c.line : "sprintf(0x80367C40, 0x80309334, 0, 0, 0x1E)");
    }
}

TEST_F(LevelStatusTest, WideViewTablePicks80Degrees) {
    seed_bytes(0x802E8F30, {3, 9, 17, 21, 40, 41});  // the sixth byte is not part of the table
    for (const uint32_t level : {3u, 40u, 9u, 4u, 41u, 0x111u}) {
        SCOPED_TRACE(level);
        gFieldOfViewY.set(rdram(), 0.0f);
        gWideView.set(rdram(), 7);
        ctx()->set_u32(qv::reg::a0, level);
        func_80262150(rdram(), ctx());
        const bool wide = level == 3 || level == 40 || level == 9 || level == 0x111;  // the level is a byte
        EXPECT_EQ(gFieldOfViewY.get(rdram()), wide ? 80.0f : 45.0f);
        EXPECT_EQ(gWideView.get(rdram()), wide ? 1 : 0);
    }
}

TEST_F(LevelStatusTest, LevelStartStepsCopyTablePositions) {
    seed_halves(kStatusMission + 0x26, {0xFFFF, 2, 0x0400});
    ctx()->set_u32(qv::reg::a0, kStatusLevel);
    func_802621DC(rdram(), ctx());
    EXPECT_EQ(guest_words(0x803EF2EC, 3), (std::vector<uint32_t>{0xFFFFFFE0, 64, 0x8000}));

    seed_bytes(0x802E8F68, {12, 0});
    seed_halves(0x802E8F6A, {1, 0xFFFE, 3, 100});
    qv::write_u8(rdram(), 0x803EFEC8, 9);
    ctx()->set_u32(qv::reg::a0, 13);
    func_80262238(rdram(), ctx());
    EXPECT_EQ(qv::read_u8(rdram(), 0x803EFEC8), 0);
    EXPECT_EQ(guest_words(0x803EFEB0, 4), (std::vector<uint32_t>{0, 0, 0, 0}));
    ctx()->set_u32(qv::reg::a0, 12);
    func_80262238(rdram(), ctx());
    EXPECT_EQ(qv::read_u8(rdram(), 0x803EFEC8), 1);
    EXPECT_EQ(guest_words(0x803EFEB0, 4), (std::vector<uint32_t>{32, 0xFFFFFFC0, 96, 3200}));
}

// The status init of a kind-32 level entering the intro: a fixed eye, the
// camera values, the window system's sprite set, the banner images loaded to
// the heap and the sprite set at half its scale.
TEST_F(LevelStatusTest, StatusInitForTheIntro) {
    gLevelKind.set(rdram(), 32);
    qv::write_u8(rdram(), kStatusMission, 32);
    gGameStatePending.set(rdram(), state_lo(0x2000));
    qv::write_u32(rdram(), kRetraceClock, 4321);
    gHeapTop.set(rdram(), 0x80200000);
    seed_bytes(0x802E8F74, {5, 0, 0, 0, 0, 0, 0, 0, 12, 0});
    seed_halves(0x802E8F7E, {1, 0xFFFF, 2});
    seed_bytes(0x802E8F84, {12});  // a second record of the level: the first match wins
    seed_halves(kStatusMission + 0x1C, {0xFFFE, 5});
    qv::write_u8(rdram(), kStatusMission + 0x38, 1);
    qv::write_u32(rdram(), kStatusMission + 0x3C, 100);
    seed_halves(kStatusMission + 0x40, {7, 20});
    const uint32_t record = 0x802F49F4 + 27 * 48;
    seed_bytes(record + 4, {3});
    seed_bytes(record + 0x2C, {2, 1});
    seed_floats(record + 0x28, {3.0f});
    gLap.set(rdram(), 2);
    gBoostEarned.set(rdram(), 1), gBoostPending.set(rdram(), 1), gBoostGiven.set(rdram(), 1), gEarlyPress.set(rdram(), 1);
    calls.on("func_8026FA38").returns(27);
    calls.on("func_8028B4C4").effect([](uint8_t* r, GuestCpuContext* c) { qv::write_u32(r, c->u32(qv::reg::a2), 0x28000); });
    calls.on("func_80272C5C").returns(40);
    ctx()->set_u32(qv::reg::a0, kStatusLevel);
    func_80262320(rdram(), ctx());

    EXPECT_TRUE(same_calls(calls.lines(), {"func_8026FA38(0x80367C08, 0x80367C0C)",
                                           "func_8028B4C4(0x6A32B0, 0x80200000, 0x807EFFF8, 0xA, 0, 1)",
                                           "func_80272C5C(0x802F4F0A, 0, 3, 2, 1, 0x3FC00000)"}));
    EXPECT_EQ(gCameraFixedMode.get(rdram()), 1);
    EXPECT_EQ(guest_words(gCameraFixedEye.address, 3), (std::vector<uint32_t>{0x10000, 0xFFFF0000, 0x20000}));
    EXPECT_EQ(gLevelMission.get(rdram()), kStatusMission);
    EXPECT_EQ(qv::read_s32(rdram(), 0x803F7C10), -64);
    EXPECT_EQ(qv::read_s32(rdram(), 0x803F7C14), 160);
    EXPECT_EQ(gCameraCollideEnabled.get(rdram()), 1);
    EXPECT_EQ(gCameraHeightMax.get(rdram()), 3200);
    EXPECT_EQ(gCameraHeightStep.get(rdram()), 7);
    EXPECT_EQ(gCameraProbeHeight.get(rdram()), 640);
    EXPECT_EQ(gIntroStartCount.get(rdram()), 4321u);
    EXPECT_EQ(gIntroStage.get(rdram()), -1);
    EXPECT_EQ(gHudYOffset.get(rdram()), 2);
    EXPECT_EQ(guest_words(gStartBannerImages.address, 5),
              (std::vector<uint32_t>{0x80200000, 0x80208000, 0x80210000, 0x80218000, 0x80220000}));
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80228000u);
    EXPECT_EQ(gStartBannerState.get(rdram()), 1);
    EXPECT_EQ(guest_bytes(gBoostEarned.address, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(gHudSprite.get(rdram()), record);
    EXPECT_EQ(gHudSpriteBase.get(rdram()), 40);
    EXPECT_EQ(gLap.get(rdram()), 0);
}

// By kind: the sprite set and offset, the banner and the boost flags, and
// in the result states the time used in the timer text and the lap kept.
TEST_F(LevelStatusTest, StatusInitByKindAndEnteredState) {
    struct Case {
        uint32_t kind;
        GameState entered;
        uint32_t sprites;  // 0: none
        int16_t offset;
        uint16_t banner;
        uint8_t earned;
        bool loads_banner;
    };
    const Case cases[] = {{4, state_lo(0x40), 6, 6, 0, 1, false},    {128, state_lo(0x2000), 6, 6, 1, 0, false},
                          {16, state_lo(0x2000), 9, -2, 1, 0, true}, {64, state_lo(0x400), 9, -2, 1, 0, false},
                          {8, state_lo(0x2000), 0, 0, 1, 0, true},   {1, state_lo(0x2000), 0, 0, 0, 0, false},
                          {2, state_lo(0x40), 0, 0, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        calls.clear();
        gLevelKind.set(rdram(), c.kind);
        qv::write_u8(rdram(), kStatusMission, static_cast<uint8_t>(c.kind));
        gGameStatePending.set(rdram(), c.entered);
        gTargetName.set(rdram(), 0);
        gHeapTop.set(rdram(), 0);
        seed_words(0x802E9F9C, {0x12345678});
        gBoostEarned.set(rdram(), 1);
        gLap.set(rdram(), 3);
        gTimeLeft.set(rdram(), 120);
        gTimerText.set(rdram(), 0);
        ctx()->set_u32(qv::reg::a0, kStatusLevel);
        func_80262320(rdram(), ctx());
        EXPECT_EQ(gHudSprite.get(rdram()), c.sprites == 0 ? 0u : 0x802F49F4 + 48 * c.sprites);
        EXPECT_EQ(gHudYOffset.get(rdram()), c.offset);
        EXPECT_EQ(gStartBannerState.get(rdram()), c.banner);
        EXPECT_EQ(gBoostEarned.get(rdram()), c.earned);
        EXPECT_EQ(count("func_8028B4C4(0x6A32B0, 0, 0x807EFFF8, 0xA, 0, 1)") == 1, c.loads_banner);
        EXPECT_EQ(count(qv::test::call_line("func_80272C5C", {0x802F49F4 + 48 * c.sprites + 6, 0, 0, 0, 0, 0x3F800000})),
                  c.sprites == 0 ? 0 : 1);
        if (c.sprites == 6) {
            EXPECT_EQ(gTargetName.get(rdram()), 0x802E9F90u);
            EXPECT_EQ(qv::read_u32(rdram(), 0x80367C0C), 0x12345678u);
        }
        const bool result_state = c.entered.lo_has(0x440);
        EXPECT_EQ(gLap.get(rdram()), result_state ? 3 : 0);
        EXPECT_EQ(guest_string(gTimerText.address), result_state ? "00:18.0" : "");
    }
}

TEST_F(LevelStatusTest, TimeLeftAfterTheLevel) {
    limit(1200);
    qv::write_u16(rdram(), gLapTimes.at(0), 400);
    qv::write_u16(rdram(), gLapTimes.at(1), 350);
    qv::write_u16(rdram(), gLapTimes.at(2), 999);
    struct Case {
        uint32_t kind;
        uint8_t lap;
        uint16_t left;
        uint16_t expected;
    };
    for (const Case c : {Case{2, 3, 5, 450}, Case{2, 2, 5, 800}, Case{2, 1, 5, 5}, Case{2, 4, 5, 0}, Case{4, 3, 65000, 0},
                         Case{4, 3, 59999, 59999}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int{c.lap});
        gLevelKind.set(rdram(), c.kind);
        gLap.set(rdram(), c.lap);
        gTimeLeft.set(rdram(), c.left);
        func_80264AEC(rdram(), ctx());
        EXPECT_EQ(gTimeLeft.get(rdram()), c.expected);
    }
}

}  // namespace
