// The level-select screen's frame on synthetic guest memory. Its callees are
// fakes except the angle wrap func_801FD6B8, which runs for real: the view
// point func_801FD484 (it reads the globe's ROM constants), the move's start
// func_801F885C (region, music and sounds), the three list builders
// (func_801F9258 would draw the whole scene; the paths and marker lists each
// return a chosen end and write their length word) and the quad field
// func_801FD748 are faked.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace frontend_level_select_screen_test {

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer0 = 0x803156F8, kBuffer1 = kBuffer0 + 0x21498;
constexpr uint32_t kBank = 0x80400000;
constexpr uint32_t kLevel = 12, kTarget = 13;
constexpr uint32_t kMainLength = 300;
constexpr uint32_t kPathsEnd = 0x80320000, kPathsLength = 40;  // the lists the last frame built
constexpr uint32_t kMarkerEnd = 0x80320400, kMarkerLength = 24;
constexpr uint32_t kNewPathsLength = 7, kNewMarkerLength = 5;  // the ones the fakes build
constexpr uint32_t kMainListEnd = kBuffer1 + 0x48B0 + 8 * kMainLength;
constexpr uint32_t kLoopSound = 0x80401234;
constexpr float kRadius = 400.0f;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kStart = 0x1000;

void set_f64(uint8_t* rdram, uint32_t address, double value) { qv::write_f64(rdram, address, value); }

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Frame index 0 was built last; state 1 (choose) on level 12 of the globe,
// at rest, the panel shown, no window, no fade.
class LevelSelectScreenTest : public qv::test::GuestTest {
protected:
    LevelSelectScreenTest() {
        gSfxBank.set(rdram(), kBank);
        gModeFrames.set(rdram(), 5);
        gDisplayListLength.set(rdram(), kMainLength);
        rewind();
        gLevelSelectState.set(rdram(), 1);
        gLevelSelectLevel.set(rdram(), kLevel);
        gLevelSelectTarget.set(rdram(), -1);
        gLevelSelectRegion.set(rdram(), 3);
        gLevelSelectRegionAlpha.set(rdram(), 255);
        gLevelSelectPanelAlpha.set(rdram(), 255);
        gLevelSelectZoom.set(rdram(), 3000.0f);
        gWindowState.set(rdram(), 1);
        gTickCount.set(rdram(), 777);
        qv::write_f32(rdram(), 0x80210338, kRadius);
        qv::write_f32(rdram(), 0x8021033C, 10000.0f);
        qv::write_f32(rdram(), 0x80210340, 20000.0f);
        set_f64(rdram(), 0x80210320, 1000.0);  // the arrive ends at 1000
        qv::write_f32(rdram(), 0x80210328, 1500.0f);
        set_f64(rdram(), 0x80210330, 500.0);  // the leave ends at 500
        // The cursor's level straight ahead of the view, so the angles hold still.
        const uint32_t menu = LevelMenuRecord::at(kLevel);
        qv::write_f32(rdram(), menu + LevelMenuRecord::kLatitude, 20.0f);
        qv::write_f32(rdram(), menu + LevelMenuRecord::kLongitude, 30.0f);
        gLevelSelectAngleA.set(rdram(), 20.0f);
        gLevelSelectAngleB.set(rdram(), 30.0f);

        calls.on({{"func_802A5720"},
                  {"func_8028A3E4"},
                  {"func_80284E54", 6},
                  {"func_8028A470"},
                  {"func_80260A10"},
                  {"func_80260650", 3},
                  {"func_8029A7E4", 2},
                  {"func_801ECB18"},
                  {"func_80275390", 2},
                  {"func_801F885C", 1},
                  {"func_802608C8", 1},
                  {"func_80299FE8", 1},
                  {"func_801FD484", 6},
                  {"func_801FD748"},
                  {"osRecvMesg", 3},
                  {"func_802A57AC"}});
        calls.on("func_802753C0");
        calls.on("func_8028BBF4", 4).effect([](uint8_t*, GuestCpuContext* c) { c->set_f32(0, 135.0f); });
        calls.on("func_801FD6B8", 0, true).real();
        calls.on("func_801F9258", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
            qv::write_u32(ram, c->u32(qv::reg::a2), kMainLength);
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) + 8 * kMainLength);
        });
        list_fake("func_801F9820", kNewPathsLength);
        list_fake("func_801F9B84", kNewMarkerLength);
    }

    // Frame index 0 and its lists as the frame before built them.
    void rewind() {
        gFrameIndex.set(rdram(), 0);
        seed_words(gLevelSelectListEnd.address, {kPathsEnd, kMarkerEnd});
        seed_words(gLevelSelectListLength.address, {kPathsLength, kMarkerLength});
    }
    void list_fake(const char* name, uint32_t length) {
        calls.on(name, 3).effect([length](uint8_t* ram, GuestCpuContext* c) {
            qv::write_u32(ram, c->u32(qv::reg::a2), length);
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) + 8 * length);
        });
    }
    void buttons(uint16_t now, uint16_t before) {
        seed_halves(InputState::field(InputState::kPadButtons), {now, before});
    }
    void stick(int8_t x, int8_t y) {
        seed_bytes(InputState::field(InputState::kProcessedX), {static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    }
    void fade_running(bool running) { calls.on("func_802753C0").returns(running ? 1 : 0); }
    void frame() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801F8980);
    }

    // The frame's calls up to the controller read, with frame index 0 built last.
    static Lines opening() {
        return {"func_802A5720()",
                "func_8028A3E4()",
                call_line("func_80284E54", {kBuffer0 + 0x48B0, kMainLength, 2, 0, 1234, 0}),
                call_line("func_80284E54", {kPathsEnd, kPathsLength, 0, 0, 1234, 0}),
                call_line("func_80284E54", {kMarkerEnd, kMarkerLength, 1, 1, 1234, 0}),
                "func_8028A470()"};
    }
    // From the view point on, building into buffer 1, angles at rest.
    static Lines closing() {
        const uint32_t paths_end = kMainListEnd + 8 * kNewPathsLength;
        return {call_line("func_801FD484", {0x8021A920, 0x8021A91C, 0x8021A90C, 0x8021A910, 0x8021A914, bits(kRadius)}),
                "func_801FD6B8(f12=30.0)",
                "func_801FD6B8(f12=20.0)",
                call_line("func_801F9258", {kBuffer1 + 0x48B0, kBuffer1, 0x80358078}),
                call_line("func_801F9820", {kMainListEnd, kBuffer1, 0x8021AB58}),
                call_line("func_801F9B84", {paths_end, kBuffer1, 0x8021AB5C}),
                "func_801FD748()"};
    }
    static Lines confirmed() {
        return {"func_80260A10()", call_line("func_80260650", {kBank, 30, 0}),
                call_line("func_8029A7E4", {0x802102DC, kLevel}), "func_801ECB18()"};
    }

    CallRecorder calls;
};

TEST_F(LevelSelectScreenTest, TheFirstFrameSubmitsTheMainListAloneLaterFramesAllThree) {
    gModeFrames.set(rdram(), 0);
    frame();
    Lines golden = {"func_802A5720()", "func_8028A3E4()",
                    call_line("func_80284E54", {kBuffer0 + 0x48B0, kMainLength, 1, 1, 1234, 0}), "func_8028A470()",
                    "func_802753C0()"};
    golden = golden + closing();
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(gFrameIndex.get(rdram()), 1);
    // The frame's list ends and lengths, for the next frame's submissions.
    EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectListEnd.at(0)), kMainListEnd);
    EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectListEnd.at(1)), kMainListEnd + 8 * kNewPathsLength);
    EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectListLength.at(0)), kNewPathsLength);
    EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectListLength.at(1)), kNewMarkerLength);

    gModeFrames.set(rdram(), 1);
    frame();
    const uint32_t main1 = kBuffer1 + 0x48B0;
    golden = {"func_802A5720()",
              "func_8028A3E4()",
              call_line("func_80284E54", {main1, kMainLength, 2, 0, 1234, 0}),
              call_line("func_80284E54", {kMainListEnd, kNewPathsLength, 0, 0, 1234, 0}),
              call_line("func_80284E54", {kMainListEnd + 8 * kNewPathsLength, kNewMarkerLength, 1, 1, 1234, 0}),
              "func_8028A470()",
              "func_802753C0()"};
    const uint32_t main0_end = kBuffer0 + 0x48B0 + 8 * kMainLength;
    golden = golden + Lines{call_line("func_801FD484",
                                      {0x8021A920, 0x8021A91C, 0x8021A90C, 0x8021A910, 0x8021A914, bits(kRadius)}),
                            "func_801FD6B8(f12=30.0)",
                            "func_801FD6B8(f12=20.0)",
                            call_line("func_801F9258", {kBuffer0 + 0x48B0, kBuffer0, 0x80358078}),
                            call_line("func_801F9820", {main0_end, kBuffer0, 0x8021AB58}),
                            call_line("func_801F9B84", {main0_end + 8 * kNewPathsLength, kBuffer0, 0x8021AB5C}),
                            "func_801FD748()"};
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(gFrameIndex.get(rdram()), 0);
}

TEST_F(LevelSelectScreenTest, TheFramesTransfersAreAwaitedThenDecodedWithTheCountsReadAgain) {
    gPendingLoads.set(rdram(), 9);  // last frame's: zeroed at the start
    gPendingRawLoads.set(rdram(), 9);
    calls.on("func_801FD748").effect([](uint8_t* ram, GuestCpuContext*) {
        gPendingLoads.set(ram, 2);
        gPendingRawLoads.set(ram, 1);
    });
    // A transfer started while the first message was awaited counts too.
    calls.on("osRecvMesg", 3).effect([](uint8_t* ram, GuestCpuContext*) {
        if (gPendingLoads.get(ram) == 2) gPendingLoads.set(ram, 3);
    });
    frame();
    Lines golden = opening() + Lines{"func_802753C0()"} + closing();
    golden = golden + Lines{call_line("osRecvMesg", {0x80315180, 0, 1}), call_line("osRecvMesg", {0x80315180, 0, 1}),
                            call_line("osRecvMesg", {0x80315180, 0, 1}), "func_802A57AC()", "func_802A57AC()"};
    EXPECT_TRUE(same_calls(calls.lines(), golden));
}

TEST_F(LevelSelectScreenTest, OnlyTheFrameInWhichAOrStartGoesDownConfirms) {
    struct Case {
        uint16_t now, before;
        bool confirms;
    };
    for (const Case& c : {Case{kA, 0, true}, Case{kStart, 0, true}, Case{kA, kA, false}, Case{kA | kStart, kA, false},
                          Case{kStart, kStart, false}, Case{0, kA, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.now << " after " << c.before);
        gLevelSelectState.set(rdram(), 1);
        rewind();
        gCurrentLevel.set(rdram(), 0);
        buttons(c.now, c.before);
        frame();
        Lines golden = opening() + Lines{"func_802753C0()"};
        if (c.confirms) golden = golden + confirmed();
        EXPECT_TRUE(same_calls(calls.lines(), golden + closing()));
        EXPECT_EQ(gLevelSelectState.get(rdram()), c.confirms ? 2 : 1);
        EXPECT_EQ(gCurrentLevel.get(rdram()), c.confirms ? static_cast<int32_t>(kLevel) : 0);
        EXPECT_EQ(gLevelSelectConfirmPending.get(rdram()), 0);
    }
}

TEST_F(LevelSelectScreenTest, AConfirmDuringAMoveIsTakenWhenItEndsInAnyStateAndUnderAFade) {
    gLevelSelectMoving.set(rdram(), 2);
    buttons(kA, 0);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), opening() + Lines{"func_802753C0()"} + closing()));
    EXPECT_EQ(gLevelSelectConfirmPending.get(rdram()), 1);
    EXPECT_EQ(gLevelSelectState.get(rdram()), 1);

    // Still travelling, A let go: the press waits, without a fade test.
    rewind();
    buttons(0, kA);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), opening() + closing()));
    EXPECT_EQ(gLevelSelectConfirmPending.get(rdram()), 1);

    // The move has ended in another region (a new arrive) and a fade runs.
    rewind();
    gLevelSelectMoving.set(rdram(), 0);
    gLevelSelectState.set(rdram(), 0);
    buttons(0, 0);
    fade_running(true);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(), opening() + confirmed() + closing()));
    EXPECT_EQ(gLevelSelectState.get(rdram()), 2);
    EXPECT_EQ(gLevelSelectConfirmPending.get(rdram()), 0);
    EXPECT_EQ(gCurrentLevel.get(rdram()), static_cast<int32_t>(kLevel));
}

TEST_F(LevelSelectScreenTest, ConfirmAndBackInOneFrameConfirm) {
    gSaveFlags.set(rdram(), 0xFF);
    buttons(kA | kB, 0);
    frame();
    // The back test still asks for the fade before it finds the state changed.
    EXPECT_TRUE(same_calls(calls.lines(),
                           opening() + Lines{"func_802753C0()"} + confirmed() + Lines{"func_802753C0()"} + closing()));
    EXPECT_EQ(gLevelSelectState.get(rdram()), 2);
    EXPECT_EQ(gSaveFlags.get(rdram()), 0xFF);
}

TEST_F(LevelSelectScreenTest, BackFadesToTheFrontEndAndLeavesTheStateAtChoose) {
    gSaveFlags.set(rdram(), 0xFF);
    buttons(kB, 0);
    frame();
    EXPECT_TRUE(same_calls(calls.lines(),
                           opening() +
                               Lines{"func_802753C0()", "func_802753C0()", call_line("func_80260650", {kBank, 222, 0}),
                                     call_line("func_80275390", {0x40000000, 0})} +
                               closing()));
    EXPECT_EQ(gLevelSelectState.get(rdram()), 1);
    EXPECT_EQ(gSaveFlags.get(rdram()), 0);
    EXPECT_EQ(gCurrentLevel.get(rdram()), static_cast<int32_t>(kLevel));

    // Under a running fade neither press counts, and B held does not repeat.
    for (const auto& [now, before, fading] : {std::tuple{kB, uint16_t{0}, true}, std::tuple{kB, kB, false}}) {
        rewind();
        gSaveFlags.set(rdram(), 0xFF);
        buttons(now, before);
        fade_running(fading);
        frame();
        const Lines fades = fading ? Lines{"func_802753C0()", "func_802753C0()"} : Lines{"func_802753C0()"};
        EXPECT_TRUE(same_calls(calls.lines(), opening() + fades + closing()));
        EXPECT_EQ(gSaveFlags.get(rdram()), 0xFF);
    }
}

// x² + y² of 1500 itself cannot come from two stick bytes (1500 = 2² 3 5³ is
// no sum of two squares); 1493 and 1508 are the nearest values either side.
TEST_F(LevelSelectScreenTest, TheStickReleasesBelow1500AndMovesAboveItWhenTheScreenAllows) {
    struct Case {
        const char* what;
        int8_t x, y;
        uint8_t released;
        int8_t target;
        int16_t panel;
        uint16_t state;
        int16_t window;
        bool fading;
        uint8_t released_after;
        bool moves;
    };
    const Case cases[] = {
        {"at rest", 0, 0, 0, 13, 255, 1, 1, false, 1, false},
        {"1493 releases", 7, 38, 0, 13, 255, 1, 1, false, 1, false},
        {"1493 after a release does not move", 7, 38, 1, 13, 255, 1, 1, false, 1, false},
        {"1508 moves", 8, 38, 1, 13, 255, 1, 1, false, 0, true},
        {"1508 moves under a fade", 8, -38, 1, 13, 255, 1, 1, true, 0, true},
        {"1508 without a release", 8, 38, 0, 13, 255, 1, 1, false, 0, false},
        {"no target", 8, 38, 1, -1, 255, 1, 1, false, 1, false},
        {"the panel not yet shown", 8, 38, 1, 13, 254, 1, 1, false, 1, false},
        {"arriving", 8, 38, 1, 13, 255, 0, 1, false, 1, false},
        {"a window open", 8, 38, 1, 13, 255, 1, 2, false, 1, false},
        {"full stick", 127, -128, 1, 13, 255, 1, 1, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rewind();
        stick(c.x, c.y);
        gLevelSelectStickReleased.set(rdram(), c.released);
        gLevelSelectTarget.set(rdram(), c.target);
        gLevelSelectPanelAlpha.set(rdram(), c.panel);
        gLevelSelectState.set(rdram(), c.state);
        gLevelSelectZoom.set(rdram(), 3000.0f);
        gWindowState.set(rdram(), c.window);
        gLevelSelectMoving.set(rdram(), 0);
        gLevelSelectMoveParam.set(rdram(), 0.25f);
        gLevelSelectPrevLevel.set(rdram(), 40);
        gLevelSelectLoopSound.set(rdram(), kLoopSound);
        fade_running(c.fading);
        frame();
        Lines golden = opening() + Lines{"func_802753C0()"};
        if (c.x != 0 || c.y != 0) {
            golden.push_back(call_line(
                "func_8028BBF4", {0, 0, static_cast<uint32_t>(int32_t{c.x}), static_cast<uint32_t>(-int32_t{c.y})}));
            EXPECT_EQ(gLevelSelectStickAngle.get(rdram()), 135.0f);
        }
        if (c.moves)
            golden = golden + Lines{call_line("func_801F885C", {kTarget}), call_line("func_802608C8", {kLoopSound})};
        EXPECT_TRUE(same_calls(calls.lines(), golden + closing()));
        EXPECT_EQ(gLevelSelectStickReleased.get(rdram()), c.released_after);
        EXPECT_EQ(gLevelSelectMoving.get(rdram()), c.moves ? 1 : 0);
        EXPECT_EQ(gLevelSelectMoveParam.get(rdram()), c.moves ? 1.0f : 0.25f);
        EXPECT_EQ(gLevelSelectPrevLevel.get(rdram()), c.moves ? kLevel : 40u);
    }
}

TEST_F(LevelSelectScreenTest, AMoveWithoutALoopSoundStopsNone) {
    stick(8, 38);
    gLevelSelectStickReleased.set(rdram(), 1);
    gLevelSelectTarget.set(rdram(), static_cast<int8_t>(kTarget));
    frame();
    EXPECT_EQ(calls.lines_of("func_801F885C"), Lines{call_line("func_801F885C", {kTarget})});
    EXPECT_TRUE(calls.lines_of("func_802608C8").empty());
}

TEST_F(LevelSelectScreenTest, TheAlphaStepsSaturate) {
    struct Case {
        uint16_t state, moving;
        int32_t region;
        uint8_t region_alpha;
        int16_t panel;
        uint8_t region_after;
        int16_t panel_after;
    };
    const Case cases[] = {
        // Arriving: the region fades in by 10, the panel stays.
        {0, 0, 3, 200, 40, 210, 40},
        {0, 0, 3, 245, 40, 255, 40},
        {0, 0, 3, 246, 40, 255, 40},
        {0, 0, 3, 255, 40, 255, 40},
        // Choosing: the region shown, the panel fades in by 32 while the cursor rests.
        {1, 0, 3, 17, 100, 255, 132},
        {1, 0, 3, 17, 223, 255, 255},
        {1, 0, 3, 17, 224, 255, 255},
        {1, 0, 3, 17, 255, 255, 255},
        {1, 2, 3, 17, 100, 255, 100},
        {7, 0, 3, 17, 224, 255, 255},  // any other state chooses
        // Leaving: the region by 25, the panel by 64, down to 0.
        {2, 0, 3, 30, 100, 5, 36},
        {2, 0, 3, 25, 64, 0, 0},
        {2, 0, 3, 24, 63, 0, 0},
        {2, 0, 3, 0, 0, 0, 0},
        // Away from the globe the region alpha is 0 in every state.
        {0, 0, 0, 200, 40, 0, 40},
        {1, 0, 4, 17, 100, 0, 132},
        {2, 0, 6, 30, 100, 0, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " region " << c.region << " alphas "
                                        << int{c.region_alpha} << ", " << c.panel);
        rewind();
        gLevelSelectState.set(rdram(), c.state);
        gLevelSelectMoving.set(rdram(), c.moving);
        gLevelSelectRegion.set(rdram(), c.region);
        gLevelSelectRegionAlpha.set(rdram(), c.region_alpha);
        gLevelSelectPanelAlpha.set(rdram(), c.panel);
        gLevelSelectZoom.set(rdram(), 3000.0f);
        frame();
        EXPECT_EQ(gLevelSelectRegionAlpha.get(rdram()), c.region_after);
        EXPECT_EQ(gLevelSelectPanelAlpha.get(rdram()), c.panel_after);
    }
}

TEST_F(LevelSelectScreenTest, TheArriveAndLeaveEndAtTheirThresholds) {
    gLevelSelectRegionAlpha.set(rdram(), 0);
    struct Case {
        uint16_t state;
        float zoom;
        uint16_t state_after;
        float zoom_after;
        bool leaves;
    };
    const Case cases[] = {
        {0, 1200.0f, 1, 1500.0f, false},  // 1000 reaches the arrive's end: the choose zoom
        {0, 1201.0f, 0, 1001.0f, false}, {0, 900.0f, 1, 1500.0f, false},
        {2, 550.0f, 2, 500.0f, true},  // 500 reaches the leave's end: the level's state
        {2, 551.0f, 2, 501.0f, false},   {2, 100.0f, 2, 50.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " zoom " << c.zoom);
        rewind();
        gLevelSelectState.set(rdram(), c.state);
        gLevelSelectZoom.set(rdram(), c.zoom);
        gLevelSelectArrivalFrame.set(rdram(), 5);
        gCurrentLevel.set(rdram(), 21);
        gGameStatePending.set(rdram(), GameState{});
        calls.on("func_80299FE8", 1).returns_u64(0x0000000020000000ull);
        frame();
        EXPECT_EQ(gLevelSelectState.get(rdram()), c.state_after);
        EXPECT_EQ(gLevelSelectZoom.get(rdram()), c.zoom_after);
        const bool arrived = c.state == 0 && c.state_after == 1;
        EXPECT_EQ(gLevelSelectArrivalFrame.get(rdram()), arrived ? 777u : 5u);
        EXPECT_EQ(calls.lines_of("func_80299FE8"), c.leaves ? Lines{call_line("func_80299FE8", {21})} : Lines{});
        EXPECT_EQ(gGameStatePending.get(rdram()), c.leaves ? state_lo(0x20000000) : GameState{});
    }
}

TEST_F(LevelSelectScreenTest, TheAnglesEaseAtAPaceOf500BelowAStickOf2000AndAQuarterOfItAbove) {
    struct Case {
        int8_t x, y;
        uint32_t pace;
    };
    // 1997, 2000, 2005 and 32513 as x² + y².
    for (const Case& c :
         {Case{0, 0, 500}, Case{29, 34, 500}, Case{8, 44, 500}, Case{18, 41, 501}, Case{127, -128, 8128}}) {
        SCOPED_TRACE(testing::Message() << int{c.x} << ", " << int{c.y});
        rewind();
        stick(c.x, c.y);
        gLevelSelectAngleB.set(rdram(), 50.0f);   // 20 beyond the level's longitude
        gLevelSelectAngleA.set(rdram(), -20.0f);  // 40 short of its latitude
        frame();
        const float step_b = static_cast<float>(c.pace) * 20.0f / 10000.0f;
        const float step_a = static_cast<float>(c.pace) * -40.0f / 20000.0f;
        EXPECT_EQ(qv::read_f32(rdram(), gLevelSelectAngleStep.at(0)), step_b);
        EXPECT_EQ(qv::read_f32(rdram(), gLevelSelectAngleStep.at(1)), step_a);
        EXPECT_EQ(gLevelSelectAngleB.get(rdram()), 50.0f - step_b);
        EXPECT_EQ(gLevelSelectAngleA.get(rdram()), -20.0f - step_a);
        EXPECT_EQ(qv::read_f32(rdram(), gLevelSelectTargetAngles.at(0)), 30.0f);
        EXPECT_EQ(qv::read_f32(rdram(), gLevelSelectTargetAngles.at(1)), 20.0f);
    }
}

}  // namespace

}  // namespace frontend_level_select_screen_test
