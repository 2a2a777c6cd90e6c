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

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kHudRecord = 0x803156F8;
constexpr uint32_t kHudList = 0x80100000;
constexpr uint32_t kHudMission = 0x802E8F94 + 30 * 68;
constexpr uint32_t kHudRetraces = 0x803156C4;
constexpr uint32_t kHudUnpaused = 0x803156C0;

std::string text_line(uint32_t text, uint32_t x, uint32_t y, uint32_t size, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return qv::test::call_line("func_80259CCC", {kHudRecord, text, 0, 1, 0, x, y, size, size, 1, r, g, b, a});
}

class TimeTextTest : public qv::test::GuestTest {};

TEST_F(TimeTextTest, EightBytesMinutesSecondsTenths) {
    struct Case {
        uint32_t tenths;
        const char* text;
    };
    for (const Case c : {Case{0, "00:00.0"}, Case{600, "01:00.0"}, Case{7523, "12:32.3"}, Case{59999, "99:59.9"},
                         Case{0x10000 + 35, "00:03.5"}}) {  // the time is a halfword
        SCOPED_TRACE(c.tenths);
        qv::write_u32(rdram(), 0x80200008, 0xFFFFFFFF);
        qv::call_guest(rdram(), ctx(), func_80264A34, 0x80200000u, c.tenths, 0u);
        std::vector<uint8_t> expected(c.text, c.text + 8);
        expected.push_back(0xFF);  // the ninth byte is left alone
        EXPECT_EQ(guest_bytes(0x80200000, 9), expected);
    }
}

// The HUD of a kind-8 level in play; the text printer, the sprite drawer, the
// presets, the screen set-up and the banner are recorded, each list writer
// returning its pointer moved on by one command.
class StatusDisplayTest : public qv::test::GuestTest {
protected:
    StatusDisplayTest() {
        gLevelMission.set(rdram(), kHudMission);
        gLevelKind.set(rdram(), 8);
        gGameState.set(rdram(), state_lo(0x4));
        gHudAlpha.set(rdram(), 200);
        gWindowCurrentId.set(rdram(), -1);
        gSecondsLeft.set(rdram(), 40);
        calls.on("func_80259CCC", 14);
        calls.on("func_8025E2CC", 3);
        list_writer("func_80264264", 2, qv::reg::a1);
        list_writer("func_80274868", 1, qv::reg::a0);
        list_writer("func_80274AA4", 1, qv::reg::a0);
        list_writer("func_80272ED8", 7, qv::reg::a0);
    }

    // A recorded callee that takes the list in register `list` and returns it one command on.
    void list_writer(const char* name, int words, int list) {
        calls.on(name, words).effect([list](uint8_t*, GuestCpuContext* c) { c->set_u32(qv::reg::v0, c->u32(list) + 8); });
    }
    uint32_t draw() {
        qv::call_guest(rdram(), ctx(), func_802639B4, kHudList, kHudRecord, 0x80358078u);
        return qv::result_u32(ctx());
    }
    // The recorded lines of the text printer only.
    Lines texts() {
        Lines out;
        for (const std::string& l : calls.lines()) {
            if (l.rfind("func_80259CCC", 0) == 0) out.push_back(l);
        }
        return out;
    }

    CallRecorder calls;
};

// With 9.9 s left the timer is red and left out on retraces 16..19 of every
// 20; at 10 s it is yellow and steady; with 0 s red and steady; in the intro green.
TEST_F(StatusDisplayTest, TimerColourAndBlinking) {
    struct Case {
        uint32_t state;
        uint16_t seconds;
        uint32_t retraces;
        bool shown;
        uint32_t r, g;
    };
    const Case cases[] = {{0x4, 9, 15, true, 255, 0},     {0x4, 9, 16, false, 0, 0},     {0x4, 9, 19, false, 0, 0},
                          {0x4, 9, 20, true, 255, 0},     {0x4, 9, 36, false, 0, 0},     {0x4, 10, 17, true, 255, 255},
                          {0x4, 0, 17, true, 255, 0},     {0x100, 3, 17, false, 0, 0},   {0x4000000, 3, 18, false, 0, 0},
                          {0x2000, 3, 17, true, 0, 255},  {0x40, 3, 17, true, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.seconds << " " << c.retraces);
        calls.clear();
        gGameState.set(rdram(), state_lo(c.state));
        gSecondsLeft.set(rdram(), c.seconds);
        qv::write_u32(rdram(), kHudRetraces, c.retraces);
        draw();
        const Lines lines = texts();
        const uint32_t alpha = (c.state & 0x4000200) != 0 ? 255 : 200;
        Lines golden = {text_line(gStatusText.address, 28, 18, 20, 255, 255, 255, alpha)};
        if (c.shown) golden.push_back(text_line(gTimerText.address, 28, 42, 16, c.r, c.g, 0, alpha));
        EXPECT_TRUE(same_calls(lines, golden));
    }
}

// The objective line by kind, at its place, white, with the local alpha: 255
// in the states 0x4000000 and 0x200 unless window 30 is shown.
TEST_F(StatusDisplayTest, ObjectiveLineByKindAndAlpha) {
    struct Case {
        uint32_t kind;
        uint32_t state;
        int16_t window;
        uint32_t x, y, alpha;
        int16_t offset;
    };
    const Case cases[] = {{4, 0x4, -1, 56, 20, 200, 6},     {32, 0x4, -1, 56, 20, 200, 2},  {128, 0x4, -1, 56, 20, 200, 6},
                          {8, 0x200, -1, 28, 18, 255, 0},   {16, 0x4000000, 5, 56, 18, 255, -2},
                          {64, 0x4000000, 30, 56, 18, 200, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        calls.clear();
        gLevelKind.set(rdram(), c.kind);
        gGameState.set(rdram(), state_lo(c.state));
        gWindowCurrentId.set(rdram(), c.window);
        gHudYOffset.set(rdram(), c.offset);
        draw();
        EXPECT_TRUE(same_calls(texts(), {text_line(gStatusText.address, c.x, c.y, 20, 255, 255, 255, c.alpha),
                                         text_line(gTimerText.address, 28, static_cast<uint32_t>(42 + c.offset), 16,
                                                   c.state == 0x200 ? 0 : 255, 255, 0, c.alpha)}));  // green outside play
    }
}

// Three laps driven with lap 2 the best: lap 2 red, lap 3 white, lap 1 grey,
// the timer below them; in the result states the lap being driven is left out.
TEST_F(StatusDisplayTest, LapListColours) {
    gLevelKind.set(rdram(), 2);
    qv::write_u32(rdram(), kHudMission + LevelMission::kTarget, 4);
    gLap.set(rdram(), 3);
    gBestLap.set(rdram(), 2);
    auto line = [](uint32_t i) { return gStatusText.at(20 * i); };
    draw();
    EXPECT_TRUE(same_calls(texts(), {text_line(line(0), 24, 18, 20, 160, 160, 160, 200), text_line(line(1), 24, 54, 20, 255, 0, 0, 200),
                                     text_line(line(2), 24, 90, 20, 255, 255, 255, 200),
                                     text_line(gTimerText.address, 24, 128, 16, 255, 255, 0, 200)}));
    calls.clear();
    gGameState.set(rdram(), state_lo(0x400));
    gBestLap.set(rdram(), 3);
    draw();
    EXPECT_TRUE(same_calls(texts(), {text_line(line(0), 24, 18, 20, 160, 160, 160, 200), text_line(line(1), 24, 54, 20, 160, 160, 160, 200),
                                     text_line(gTimerText.address, 24, 92, 16, 0, 255, 0, 200)}));
    calls.clear();
    gGameState.set(rdram(), state_lo(0x4));
    qv::write_u32(rdram(), kHudMission + LevelMission::kTarget, 2);  // no more lines than the target
    draw();
    EXPECT_EQ(texts().size(), 3u);
}

// The whole draw in order: texts, the screen set-up of a completed level,
// the banner, the presets around the animated sprite, and the pointer returned.
TEST_F(StatusDisplayTest, DrawOrderWithBannerSpriteAndCompletedLevel) {
    gLevelKind.set(rdram(), 16);
    gGameState.set(rdram(), state_lo(0x4000000));
    gLevelComplete.set(rdram(), 1);
    gFrameIndex.set(rdram(), 1);
    gStartBannerState.set(rdram(), 3);
    gHudYOffset.set(rdram(), -2);
    const uint32_t sprite = 0x802F49F4 + 9 * 48;
    gHudSprite.set(rdram(), sprite);
    gHudSpriteBase.set(rdram(), 40);
    seed_bytes(sprite + 0x1A, {4, 1, 2, 7, 4});
    qv::write_u8(rdram(), sprite + 0x26, 10);
    qv::write_u32(rdram(), kHudRetraces, 104);  // frame (104 / 10) mod 4 = 2: image 7
    calls.on("func_8025E2CC").effect([](uint8_t* r, GuestCpuContext* c) { qv::write_u32(r, c->u32(qv::reg::a0), kHudList + 0x40); });
    const uint32_t end = draw();
    EXPECT_TRUE(same_calls(calls.lines(), {text_line(gStatusText.address, 56, 18, 20, 255, 255, 255, 255),
                                           text_line(gTimerText.address, 28, 40, 16, 255, 255, 0, 255),
                                           "func_8025E2CC(0x807EFFF8, 0x803156F8, 1)",
                                           "func_80264264(0x803156F8, 0x80100040)", "func_80274868(0x80100048)",
                                           "func_80272ED8(0x80100050, 0x2E, 0x18, 0xA, 0xFF, 1, 0x3F800000)",
                                           "func_80274AA4(0x80100058)"}));
    EXPECT_EQ(end, kHudList + 0x60);
}

using StatusDisplayDeathTest = StatusDisplayTest;

TEST_F(StatusDisplayDeathTest, SpriteRecordWithoutFrameRateBreaks) {
    gHudSprite.set(rdram(), 0x802F49F4 + 6 * 48);
    seed_bytes(0x802F49F4 + 6 * 48 + 0x1A, {2});
    EXPECT_EXIT(draw(), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x802639B4));
}

// The start banner: the state step on synthetic clocks, the strip commands.
class StartBannerTest : public qv::test::GuestTest {
protected:
    StartBannerTest() {
        gLevelKind.set(rdram(), 8);
        gIntroStartCount.set(rdram(), 1000);
        gLevelStartTick.set(rdram(), 500);
        for (uint32_t n = 0; n < 5; ++n) qv::write_u32(rdram(), gStartBannerImages.at(n), 0x80250000 + 0x8000 * n);
    }

    uint32_t step() {
        qv::call_guest(rdram(), ctx(), func_80264264, kHudRecord, kHudList);
        return qv::result_u32(ctx());
    }
    void retraces(uint32_t since_init) { qv::write_u32(rdram(), kHudRetraces, 1000 + since_init); }
    void play_clock(uint32_t g) { qv::write_u32(rdram(), kHudUnpaused, 500 + g); }
    void button(bool down) { qv::write_u8(rdram(), 0x80370C1C, down ? 1 : 0); }

    // From state 1 to the wait: the banner moves down a row per retrace.
    void slide_in() {
        gStartBannerState.set(rdram(), 1);
        step();
        EXPECT_EQ(gStartBannerImage.get(rdram()), 3);
        EXPECT_EQ(gStartBannerState.get(rdram()), 2);
        struct Row {
            uint32_t d;
            int16_t y;
            uint8_t image;
            uint16_t state;
        };
        for (const Row r : {Row{0, -64, 3, 2}, Row{68, 4, 3, 2}, Row{69, 5, 2, 2}, Row{73, 9, 2, 2}, Row{75, 10, 1, 3}}) {
            SCOPED_TRACE(r.d);
            retraces(r.d);
            step();
            EXPECT_EQ(gStartBannerY.get(rdram()), r.y);
            EXPECT_EQ(gStartBannerImage.get(rdram()), r.image);
            EXPECT_EQ(gStartBannerState.get(rdram()), r.state);
        }
    }
};

// The boost: no press while the banner waits, the button up in the first
// frame of the start, and held down as image 4 turns into image 5.
TEST_F(StartBannerTest, BoostDecision) {
    struct Case {
        const char* name;
        bool during_wait, first_frame, middle, at_image_5;
        uint8_t earned;
    };
    const Case cases[] = {{"held through the wait", true, true, true, true, 0},
                          {"pressed while waiting, released after", true, false, true, true, 0},
                          {"the right press", false, false, true, true, 1},
                          {"released before image 5", false, false, true, false, 0},
                          {"down at the first frame", false, true, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoostEarned.set(rdram(), 0), gBoostPending.set(rdram(), 0), gEarlyPress.set(rdram(), 0);
        button(false);
        slide_in();
        gPaused.set(rdram(), 1);
        button(c.during_wait);
        step();
        EXPECT_EQ(gStartBannerState.get(rdram()), 3);
        gPaused.set(rdram(), 0);
        step();
        EXPECT_EQ(gStartBannerState.get(rdram()), 4);
        play_clock(0);
        button(c.first_frame);
        step();
        EXPECT_EQ(gStartBannerImage.get(rdram()), 4);
        play_clock(3);
        button(c.middle);
        step();
        play_clock(7);
        button(c.at_image_5);
        step();
        EXPECT_EQ(gStartBannerImage.get(rdram()), 5);
        EXPECT_EQ(gStartBannerPrevImage.get(rdram()), 4);
        EXPECT_EQ(gBoostEarned.get(rdram()), c.earned);
        play_clock(20);
        step();
        EXPECT_EQ(gStartBannerState.get(rdram()), 4);
        gPlayFrames.set(rdram(), 77);
        play_clock(21);
        step();
        EXPECT_EQ(gStartBannerState.get(rdram()), 5);
        EXPECT_EQ(gBoostPending.get(rdram()), c.earned);
        EXPECT_EQ(gBoostFrame.get(rdram()), 77u);
    }
}

TEST_F(StartBannerTest, SlideOutEndsTheBanner) {
    gStartBannerState.set(rdram(), 5);
    struct Row {
        uint32_t g;
        int16_t y;
        uint16_t state;
    };
    for (const Row r : {Row{21, 8, 5}, Row{30, -10, 5}, Row{56, -62, 5}, Row{57, -64, 0}}) {
        SCOPED_TRACE(r.g);
        play_clock(r.g);
        step();
        EXPECT_EQ(gStartBannerY.get(rdram()), r.y);
        EXPECT_EQ(gStartBannerState.get(rdram()), r.state);
    }
}

TEST_F(StartBannerTest, ReplayLatchAppliesTheBoostAtItsFrame) {
    struct Case {
        uint8_t earned;
        uint32_t frame;
        uint8_t pending;
    };
    gPlayFrames.set(rdram(), 300);
    for (const Case c : {Case{1, 300, 1}, Case{1, 299, 0}, Case{0, 300, 0}}) {
        gBoostEarned.set(rdram(), c.earned);
        gBoostFrame.set(rdram(), c.frame);
        gBoostPending.set(rdram(), 0);
        func_8026420C(rdram(), ctx());
        EXPECT_EQ(gBoostPending.get(rdram()), c.pending);
    }
}

// The banner's commands word for word: the set-up, eight strips of 32 columns
// of the shown image, and the closing sync and perspective.
TEST_F(StartBannerTest, StripCommands) {
    auto strips = [](uint32_t image, int32_t y) {
        GfxRows rows = {{0xE7000000, 0},          {0xBB000000, 0},          {0xBA001301, 0},
                        {0xBA001402, 0},          {0xB900031D, 0x00504340}, {0xFCFF97FF, 0xFF2CFE7F},
                        {0xFA000000, 0x000000FF}};
        const uint32_t bottom = y + 63 < 0 ? 0 : static_cast<uint32_t>(4 * (y + 63));
        for (uint32_t col = 0; col < 256; col += 32) {
            const uint32_t s = col * 4, e = (col + 31) * 4;
            rows = rows + GfxRows{{0xFD1000FF, image},
                                  {0xF5101000, 0x07080200},
                                  {0xE6000000, 0},
                                  {0xF4000000 | (s << 12), 0x07000000 | (e << 12) | 252},
                                  {0xE7000000, 0},
                                  {0xF5101000, 0x00080200},
                                  {0xF2000000 | (s << 12), (e << 12) | 252},
                                  {0xE4000000 | ((col + 64) * 4 << 12) | bottom, (col + 32) * 4 << 12},
                                  {0xB3000000, (col * 32 << 16) | (static_cast<uint32_t>(-32 * y) & 0xFFFF)},
                                  {0xB2000000, 0x04000400}};
        }
        return rows + GfxRows{{0xE7000000, 0}, {0xBA001301, 0x00080000}};
    };
    gStartBannerState.set(rdram(), 3);
    gPaused.set(rdram(), 1);
    gStartBannerImage.set(rdram(), 1);
    gStartBannerY.set(rdram(), 10);
    EXPECT_TRUE(qv::test::same_list(rdram(), kHudList, step(), strips(0x80250000, 10)));

    gStartBannerImage.set(rdram(), 3);
    gStartBannerY.set(rdram(), -70);  // above the screen: the rectangle's bottom is held at 0
    EXPECT_TRUE(qv::test::same_list(rdram(), kHudList, step(), strips(0x80260000, -70)));

    gLevelKind.set(rdram(), 128);  // no drawing, the state still steps
    gPaused.set(rdram(), 0);
    EXPECT_EQ(step(), kHudList);
    EXPECT_EQ(gStartBannerState.get(rdram()), 4);
}

class SoundPickTest : public qv::test::GuestTest {
protected:
    SoundPickTest() { calls.on("osGetCount").returns({6, 7, 12, 14}); }
    int32_t pick(uint32_t row) {
        qv::call_guest(rdram(), ctx(), func_8026205C, row);
        return qv::result_s32(ctx());
    }
    CallRecorder calls;
};

TEST_F(SoundPickTest, PickFollowsTheCycleCounter) {
    seed_words(0x802E8EB4 + 2 * 24, {11, 22, 0xFFFFFFFF, 44, 55, 66});
    EXPECT_EQ(pick(2), 11);  // 6 is even
    EXPECT_EQ(pick(2), 22);  // 7 is odd
    seed_words(0x802E8EB4, {1, 2, 3, 4, 5, 6});  // the sixth word is never picked
    EXPECT_EQ(pick(0), 3);   // 12 mod 5
    EXPECT_EQ(pick(0), 5);   // 14 mod 5
}

using SoundPickDeathTest = SoundPickTest;

TEST_F(SoundPickDeathTest, EmptyRowBreaks) {
    seed_words(0x802E8EB4 + 24, {0xFFFFFFFF, 1});
    EXPECT_EXIT(pick(1), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x8026205C));
}

TEST(LevelGroupTest, GroupCodes) {
    GuestCpuContext ctx{};
    struct Case {
        uint32_t level, code;
    };
    for (const Case c : {Case{40, 0}, Case{41, 3}, Case{42, 3}, Case{43, 5}, Case{44, 4}, Case{45, 2}, Case{46, 1}, Case{0, 3},
                         Case{47, 3}, Case{39, 3}, Case{0x100 + 43, 5}}) {
        SCOPED_TRACE(c.level);
        ctx.set_u32(qv::reg::a0, c.level);
        func_80264BA4(nullptr, &ctx);
        EXPECT_EQ(qv::result_u32(&ctx), c.code);
    }
}

}  // namespace
