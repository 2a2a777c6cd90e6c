// The runner tracker: reset, release (radius cap, the sound before the third
// runner, dropped runners), the flee step (hold frames, clamped corners,
// speeds, the 4095 wrap), the scatter step, the claim handover (nearest idle
// runner, ties, catches, the 600-frame time-out), the target refresh and the
// kind list; every transition of the slot state table; the register
// contract of every routine.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace Slot = TrackerSlot;
namespace Catcher = CatcherBlock;

constexpr uint32_t kSoundBank = 0x80380000;
constexpr uint32_t kInstance = 0x80381000;
constexpr uint32_t kSeedA = 0x8036B968;
constexpr uint32_t kStartDistance = 0x80309640;

class RunnerTrackerTest : public test::GuestTest {
protected:
    RunnerTrackerTest() {
        gSfxBank.set(rdram(), kSoundBank);
        write_f32(rdram(), kStartDistance, 1.0e6f);
        calls_.on("osGetCount").returns(0xC0FFEE);
        calls_.on("func_8026AD30", 1);
        calls_.on("func_80260650", 3).returns(kInstance);
        calls_.on("func_80260AB8", 3);
        calls_.on("func_8026A8E0", 2).effect([this](uint8_t*, GuestCpuContext* c) {
            // Scripted draws: the low end, then the high end, alternately, unless a list is given.
            const int32_t low = c->s32(reg::a0), high = c->s32(reg::a1);
            const size_t k = draws_++;
            c->set_s32(reg::v0, k < script_.size() ? script_[k] : (k % 2 == 0 ? low : high));
        });
        auto exact = [](uint32_t angle, double phase) {
            return static_cast<int32_t>(std::lround(32767.0 * std::sin(2 * std::numbers::pi * (angle + phase) / 65536.0)));
        };
        calls_.on("sins", 1).effect([exact](uint8_t*, GuestCpuContext* c) { c->set_s32(reg::v0, exact(c->u32(reg::a0), 0)); });
        calls_.on("coss", 1).effect(
            [exact](uint8_t*, GuestCpuContext* c) { c->set_s32(reg::v0, exact(c->u32(reg::a0), 0x4000)); });
        calls_.on("func_8026A610", 4).real();
    }

    static uint32_t slot(uint32_t i) { return Slot::at(i); }
    uint8_t state(uint32_t i) { return read_u8(rdram(), slot(i) + Slot::kState); }
    int16_t half(uint32_t i, uint32_t field) { return read_s16(rdram(), slot(i) + field); }

    void release(int16_t x, int16_t y, int16_t z, int16_t radius, uint8_t kind, uint32_t count) {
        call_guest(rdram(), ctx(), func_80264CB4, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z),
                   static_cast<int32_t>(radius), uint32_t{kind}, count);
    }

    // An idle or other runner at (x, z) with a home square of half `home_half` around (hx, hz).
    void runner(uint32_t i, uint8_t st, int16_t x, int16_t z, int16_t hx, int16_t hz, int16_t home_half) {
        const uint32_t s = slot(i);
        write_s16(rdram(), s + Slot::kX, x);
        write_s16(rdram(), s + Slot::kZ, z);
        write_s16(rdram(), s + Slot::kHomeX, hx);
        write_s16(rdram(), s + Slot::kHomeZ, hz);
        write_s16(rdram(), s + Slot::kHomeHalf, home_half);
        write_s16(rdram(), s + Slot::kAlertHalf, static_cast<int16_t>(home_half * 3 / 2));
        write_u8(rdram(), s + Slot::kState, st);
    }

    void player(int32_t x, int32_t z, int16_t speed = 400, int16_t heading = 0) {
        write_s32(rdram(), gPlayerPos.at(0), x);
        write_s32(rdram(), gPlayerPos.at(2), z);
        gPlayerSpeed.set(rdram(), speed);
        gPlayerHeading.set(rdram(), heading);
    }

    void flee_step() { func_80265428(rdram(), ctx()); }
    void handover() { func_80265E48(rdram(), ctx()); }

    std::vector<std::string> lines_of(const std::string& name) {
        std::vector<std::string> out;
        for (const std::string& line : calls_.lines())
            if (line.rfind(name + "(", 0) == 0) out.push_back(line);
        return out;
    }

    test::CallRecorder calls_;
    std::vector<int32_t> script_;
    size_t draws_ = 0;
};

TEST_F(RunnerTrackerTest, ResetFreesEverySlotSeedsTheFirstGeneratorAndRestoresTheCount) {
    struct Case {
        uint32_t restore;
        uint8_t released;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0x34}, Case{0x100, 0x34}}) {
        SCOPED_TRACE(c.restore);
        for (uint32_t i = 0; i < 20; ++i) write_u8(rdram(), slot(i) + Slot::kState, static_cast<uint8_t>(1 + i % 5));
        gTrackerRestoreCount.set(rdram(), 0x1234);
        gRunnersReleased.set(rdram(), 9);
        call_guest(rdram(), ctx(), func_80264C20, c.restore);
        for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(state(i), Slot::kFree) << i;
        EXPECT_EQ(read_u32(rdram(), kSeedA), 0xC0FFEEu);
        EXPECT_EQ(gTrackerCountdown.get(rdram()), 99999999);
        EXPECT_EQ(gRunnersReleased.get(rdram()), c.released);
    }
}

TEST_F(RunnerTrackerTest, ARadiusAbove200ActsAs200AndTheDrawsComeInOrder) {
    script_ = {-40, 40, -200, 200, 500};
    gRunnersReleased.set(rdram(), 250);
    release(1000, 77, 2000, 250, 9, 1);
    EXPECT_TRUE(test::same_calls(calls_.lines(),
                                 {"func_8026AD30(0x48)", "func_8026A8E0(0xFFFFFFD8, 0x28)", "func_8026A8E0(0xFFFFFFD8, 0x28)",
                                  "func_8026A8E0(0xFFFFFF38, 0xC8)", "func_8026A8E0(0xFFFFFF38, 0xC8)",
                                  "func_8026A8E0(0xFFFFFE0C, 0x1F4)"}));
    EXPECT_EQ(gRunnersReleased.get(rdram()), 251);
    EXPECT_EQ(half(0, Slot::kX), 1000);
    EXPECT_EQ(half(0, Slot::kY), 77);
    EXPECT_EQ(half(0, Slot::kZ), 2000);
    EXPECT_EQ(half(0, Slot::kHomeX), 1000 - 200 - 40);
    EXPECT_EQ(half(0, Slot::kHomeZ), 2000 + 200 + 40);
    EXPECT_EQ(half(0, Slot::kHomeHalf), 200);   // a home square 400 wide
    EXPECT_EQ(half(0, Slot::kAlertHalf), 300);  // an alert square 600 wide
    EXPECT_EQ(half(0, Slot::kScatterX), 760 - 200);
    EXPECT_EQ(half(0, Slot::kScatterZ), 2240 + 200);
    EXPECT_EQ(half(0, Slot::kHeadingOffset), 500);
    EXPECT_EQ(half(0, Slot::kHeading), 4000);
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kCell), 9);
    EXPECT_EQ(state(0), Slot::kScattering);
    EXPECT_EQ(read_f32(rdram(), slot(0) + Slot::kLastDistance), 1.0e6f);
}

TEST_F(RunnerTrackerTest, ThreeOrMoreRunnersPlaySound36OnceJustBeforeTheThird) {
    struct Case {
        uint32_t count;
        size_t sound_after_draws;  // 0: no sound
    };
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 10}, Case{5, 10}}) {
        SCOPED_TRACE(c.count);
        calls_.clear();
        for (uint32_t i = 0; i < 20; ++i) write_u8(rdram(), slot(i) + Slot::kState, 0);
        release(10, 0, 10, 100, 1, c.count);
        std::vector<std::string> lines = calls_.lines();
        size_t sounds = 0, draws_before = 0, draws = 0;
        for (const std::string& line : lines) {
            if (line.rfind("func_8026A8E0(", 0) == 0) ++draws;
            if (line == "func_80260650(0x80380000, 0x24, 0)") ++sounds, draws_before = draws;
        }
        EXPECT_EQ(sounds, c.sound_after_draws == 0 ? 0u : 1u);
        if (c.sound_after_draws != 0) {
            EXPECT_EQ(draws_before, c.sound_after_draws);
        }
        EXPECT_EQ(draws, 5 * c.count);
    }
}

TEST_F(RunnerTrackerTest, RunnersWithoutAFreeSlotAreDroppedButCountedAndPausedReleasesShowNoMessage) {
    for (uint32_t i = 0; i < 20; ++i) write_u8(rdram(), slot(i) + Slot::kState, i == 7 ? 0 : 1);
    gPaused.set(rdram(), 1);
    release(10, 0, 10, 100, 1, 3);
    EXPECT_EQ(state(7), Slot::kScattering);
    EXPECT_EQ(gRunnersReleased.get(rdram()), 3);
    EXPECT_TRUE(lines_of("func_8026AD30").empty());
    EXPECT_EQ(lines_of("func_8026A8E0").size(), 5u);
}

TEST_F(RunnerTrackerTest, TheScatterStepMovesFiveUnitsAFrameThenGoesIdle) {
    runner(0, Slot::kScattering, 0, 0, 0, 0, 100);
    write_s16(rdram(), slot(0) + Slot::kScatterX, 30);
    write_s16(rdram(), slot(0) + Slot::kScatterZ, -40);
    write_f32(rdram(), slot(0) + Slot::kLastDistance, 1000.0f);
    func_8026513C(rdram(), ctx());
    EXPECT_EQ(half(0, Slot::kX), 3);  // 30 / 50 * 5
    EXPECT_EQ(half(0, Slot::kZ), -4);
    EXPECT_EQ(read_f32(rdram(), slot(0) + Slot::kLastDistance), 50.0f);
    for (int frame = 0; frame < 9; ++frame) func_8026513C(rdram(), ctx());
    EXPECT_EQ(half(0, Slot::kX), 30);
    EXPECT_EQ(state(0), Slot::kScattering);
    func_8026513C(rdram(), ctx());  // distance 0: idle
    EXPECT_EQ(state(0), Slot::kIdle);
    // A first distance beyond the start value idles at once, unmoved.
    runner(1, Slot::kScattering, 0, 0, 0, 0, 100);
    write_s16(rdram(), slot(1) + Slot::kScatterX, 30);
    write_f32(rdram(), slot(1) + Slot::kLastDistance, 29.0f);
    func_8026513C(rdram(), ctx());
    EXPECT_EQ(state(1), Slot::kIdle);
    EXPECT_EQ(half(1, Slot::kX), 0);
}

TEST_F(RunnerTrackerTest, TheAlertSquareIsHalfOpen) {
    runner(0, Slot::kIdle, 100, 100, 100, 100, 20);  // alert half 30: inside for 70 <= p < 130
    struct Case {
        int32_t px, pz;
        uint32_t inside;
    };
    for (const Case& c : {Case{70 * 32, 100 * 32, 1}, Case{69 * 32 + 31, 100 * 32, 0}, Case{129 * 32 + 31, 100 * 32, 1},
                          Case{130 * 32, 100 * 32, 0}, Case{100 * 32, 130 * 32, 0}, Case{100 * 32, 70 * 32, 1}}) {
        SCOPED_TRACE(c.px);
        player(c.px, c.pz);
        call_guest(rdram(), ctx(), func_80265A0C, 0u);
        EXPECT_EQ(result_u32(ctx()), c.inside);
    }
}

TEST_F(RunnerTrackerTest, TheFleeSpeedFollowsThePlayersSpeedOneStepAFrame) {
    struct Case {
        int16_t player_speed;
        uint8_t speed_before, speed_after;
    };
    const Case cases[] = {{0, 3, 2}, {0, 0, 0}, {1, 0, 1}, {79, 1, 2}, {79, 2, 2}, {-79, 3, 2}, {-40, 2, 2},
                          {80, 1, 2}, {400, 4, 5}, {-400, 10, 10}, {40, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_speed);
        runner(0, Slot::kIdle, 100, 100, 100, 100, 20);
        write_u8(rdram(), slot(0) + Slot::kAnimStep, c.speed_before);
        player(0, 0, c.player_speed);
        call_guest(rdram(), ctx(), func_80265B7C, 0u);
        EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kAnimStep), c.speed_after);
    }
}

TEST_F(RunnerTrackerTest, TheFleeStepVectorTurnsWithThePlayersHeadingByQuadrant) {
    struct Case {
        int16_t offset, heading, facing;
    };
    // Speed 10 (from 9, player speed 400); the step takes sin and cos of h mod 1024 by quadrant.
    const Case cases[] = {
        {-1024, 0, 0}, {-1000, 0, 24}, {0, 0, 1024}, {100, 1024, 2148}, {0, 2048, 3072},
        {500, 3000, 429},  // 500 + 3000 + 1024 = 4524 wraps by 4095 to 429
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        runner(0, Slot::kIdle, 100, 100, 100, 100, 20);
        write_s16(rdram(), slot(0) + Slot::kHeadingOffset, c.offset);
        write_u8(rdram(), slot(0) + Slot::kAnimStep, 9);
        player(0, 0, 400, c.heading);
        call_guest(rdram(), ctx(), func_80265B7C, 0u);
        EXPECT_EQ(half(0, Slot::kHeading), c.facing);
        const int32_t b = c.facing % 1024;
        const int32_t angle = b * 65535 / 4095;
        const int32_t s = static_cast<int32_t>(std::lround(32767.0 * std::sin(2 * std::numbers::pi * angle / 65536.0)));
        const int32_t co = static_cast<int32_t>(std::lround(32767.0 * std::cos(2 * std::numbers::pi * angle / 65536.0)));
        const int32_t big_s = (s * 10) >> 15, big_c = (co * 10) >> 15;
        const int32_t quadrant = c.facing / 1024;
        const int32_t want_x[] = {big_s, big_c, -big_s, -big_c}, want_z[] = {big_c, -big_s, -big_c, big_s};
        EXPECT_EQ(gTrackerStepX.get(rdram()), want_x[quadrant]);
        EXPECT_EQ(gTrackerStepZ.get(rdram()), want_z[quadrant]);
    }
}

TEST_F(RunnerTrackerTest, AFleeingRunnerMovesAwayAndADirectionChangeHoldsForFiveFrames) {
    // The flee step points along +z (heading -1024 + 0 + 1024 = 0); the player sits on the +z side, so minus wins.
    runner(0, Slot::kIdle, 100, 100, 100, 100, 50);
    write_s16(rdram(), slot(0) + Slot::kHeadingOffset, -1024);
    write_u8(rdram(), slot(0) + Slot::kAnimStep, 9);
    write_u8(rdram(), slot(0) + Slot::kFleeSign, 1);
    player(100 * 32, 120 * 32);
    flee_step();
    EXPECT_EQ(state(0), Slot::kFleeing);
    EXPECT_EQ(half(0, Slot::kZ), 100 - 9);
    EXPECT_EQ(half(0, Slot::kHeading), 2048);  // 0 + 0x800
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kFleeSign), 0);
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kHoldFrames), 5);
    // The player jumps to the -z side: for five frames the runner keeps going along minus, toward the player.
    player(100 * 32, 30 * 32);
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        const int16_t z = half(0, Slot::kZ);
        flee_step();
        EXPECT_LT(half(0, Slot::kZ), z);
    }
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kHoldFrames), 0);
    const int16_t z = half(0, Slot::kZ);
    flee_step();  // free to turn: plus is farther now
    EXPECT_GT(half(0, Slot::kZ), z);
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kFleeSign), 1);
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kHoldFrames), 5);
}

TEST_F(RunnerTrackerTest, TheFacingWrapsBy4095WhenTheRunnerTurnsToMinus) {
    // The flee vector gives facing 4000 and a step of (-1, 9); the player beside the plus candidate
    // sends the runner to minus, and the facing turns: 4000 + 2048 - 4095 = 1953.
    runner(0, Slot::kIdle, 100, 100, 100, 100, 50);
    write_s16(rdram(), slot(0) + Slot::kHeadingOffset, 4000 - 1024);
    write_u8(rdram(), slot(0) + Slot::kAnimStep, 9);
    player(100 * 32, 120 * 32);
    flee_step();
    EXPECT_EQ(gTrackerStepX.get(rdram()), -1);
    EXPECT_EQ(gTrackerStepZ.get(rdram()), 9);
    EXPECT_EQ(half(0, Slot::kX), 101);
    EXPECT_EQ(half(0, Slot::kZ), 91);
    EXPECT_EQ(half(0, Slot::kHeading), 1953);
}

TEST_F(RunnerTrackerTest, BothCandidatesClampedToOneCornerLeaveTheRunnerThereStillFleeing) {
    // Home 100 +- 10 ([90, 109]); a runner scattered out to (130, 130) with a step smaller than its
    // distance from the square: both candidates are the corner (109, 109).
    runner(0, Slot::kIdle, 130, 130, 100, 100, 10);
    write_s16(rdram(), slot(0) + Slot::kAlertHalf, 60);
    write_s16(rdram(), slot(0) + Slot::kHeadingOffset, -1024 + 128);
    write_u8(rdram(), slot(0) + Slot::kAnimStep, 9);
    player(100 * 32, 100 * 32);
    flee_step();
    EXPECT_EQ(state(0), Slot::kFleeing);
    EXPECT_EQ(half(0, Slot::kX), 109);
    EXPECT_EQ(half(0, Slot::kZ), 109);
    // At the corner with the player still: a zero step keeps it there, fleeing.
    write_u8(rdram(), slot(0) + Slot::kAnimStep, 1);
    player(100 * 32, 100 * 32, 0);
    for (int frame = 0; frame < 3; ++frame) flee_step();
    EXPECT_EQ(read_u8(rdram(), slot(0) + Slot::kAnimStep), 0);
    EXPECT_EQ(half(0, Slot::kX), 109);
    EXPECT_EQ(half(0, Slot::kZ), 109);
    EXPECT_EQ(state(0), Slot::kFleeing);
}

TEST_F(RunnerTrackerTest, TheSecondSlotPlaysTheFleeSoundWhenItStartsToFlee) {
    runner(0, Slot::kIdle, 100, 100, 100, 100, 50);
    runner(1, Slot::kIdle, 100, 100, 100, 100, 50);
    player(100 * 32, 110 * 32);
    flee_step();
    EXPECT_EQ(lines_of("func_80260650"), std::vector<std::string>{"func_80260650(0x80380000, 0x24, 0)"});
    calls_.clear();
    flee_step();  // already fleeing: no sound
    EXPECT_TRUE(lines_of("func_80260650").empty());
}

TEST_F(RunnerTrackerTest, TheIdleRunnerNearestTheCatcherIsClaimedTheLowerSlotOnATie) {
    write_s32(rdram(), gLevelViewPoint.at(0), 0);
    write_s32(rdram(), gLevelViewPoint.at(2), 0);
    runner(3, Slot::kIdle, 10, 0, 10, 0, 50);
    runner(5, Slot::kIdle, 0, 10, 0, 10, 50);   // as far as slot 3
    runner(8, Slot::kIdle, 20, 0, 20, 0, 50);
    runner(9, Slot::kFleeing, 1, 0, 1, 0, 50);  // not idle
    runner(10, Slot::kCaught, 1, 1, 1, 1, 50);
    write_s16(rdram(), slot(3) + Slot::kY, 7);
    write_u8(rdram(), Catcher::kState, Catcher::kCircle);
    gTrackerCountdown.set(rdram(), 99999999);
    player(320, 0);  // 0 from the target: volume 35000 capped to 32767
    handover();
    EXPECT_EQ(state(3), Slot::kClaimed);
    EXPECT_EQ(state(5), Slot::kIdle);
    EXPECT_EQ(state(10), Slot::kFree);
    EXPECT_EQ(read_s32(rdram(), Catcher::kTargetX), 320);
    EXPECT_EQ(read_s32(rdram(), Catcher::kTargetZ), 0);
    EXPECT_EQ(gTrackerTargetY.get(rdram()), 224);
    EXPECT_EQ(gTrackerCountdown.get(rdram()), 600);
    EXPECT_EQ(gTrackerClaimedSlot.get(rdram()), 3);
    EXPECT_EQ(read_u8(rdram(), Catcher::kState), Catcher::kFlyToTarget);
    EXPECT_EQ(lines_of("func_80260650"), std::vector<std::string>{"func_80260650(0x80380000, 0x25, 0)"});
    EXPECT_EQ(lines_of("func_80260AB8"), std::vector<std::string>{"func_80260AB8(0x80381000, 8, 0x7FFF)"});
}

TEST_F(RunnerTrackerTest, TheClaimSoundPlaysOnlyAbove4000) {
    struct Case {
        int32_t player_x;
        size_t sounds;
        std::string volume;
    };
    // The target is at x = 320; v = 35000 - 2d.
    for (const Case& c : {Case{320 + 15500, 0, ""}, Case{320 + 15499, 1, "func_80260AB8(0x80381000, 8, 0xFA2)"}}) {
        SCOPED_TRACE(c.player_x);
        calls_.clear();
        runner(3, Slot::kIdle, 10, 0, 10, 0, 50);
        write_u8(rdram(), Catcher::kState, Catcher::kCircle);
        player(c.player_x, 0);
        handover();
        EXPECT_EQ(lines_of("func_80260650").size(), c.sounds);
        if (c.sounds != 0) {
            EXPECT_EQ(lines_of("func_80260AB8"), std::vector<std::string>{c.volume});
        }
    }
}

TEST_F(RunnerTrackerTest, ACatchTurnsTheClaimedRunnerCaughtAndTheNextHandoverFreesIt) {
    runner(2, Slot::kIdle, 10, 0, 10, 0, 50);
    runner(4, Slot::kClaimed, 10, 0, 10, 0, 50);
    write_u8(rdram(), slot(4) + Slot::kAnimFrame, 6);
    write_u8(rdram(), Catcher::kCaught, 1);
    write_u8(rdram(), Catcher::kState, 5);
    gTrackerCountdown.set(rdram(), 300);
    handover();
    EXPECT_EQ(state(4), Slot::kCaught);
    EXPECT_EQ(read_u8(rdram(), slot(4) + Slot::kAnimFrame), 0);
    EXPECT_EQ(read_u8(rdram(), Catcher::kCaught), 0);
    EXPECT_EQ(gTrackerCountdown.get(rdram()), 99999999);
    EXPECT_EQ(state(2), Slot::kIdle);  // the catcher is not circling yet
    write_u8(rdram(), Catcher::kState, Catcher::kCircle);
    handover();
    EXPECT_EQ(state(4), Slot::kFree);
    EXPECT_EQ(state(2), Slot::kClaimed);
}

TEST_F(RunnerTrackerTest, AClaimTimesOutAfter600Frames) {
    runner(6, Slot::kIdle, 10, 0, 10, 0, 50);
    write_u8(rdram(), Catcher::kState, Catcher::kCircle);
    handover();
    ASSERT_EQ(state(6), Slot::kClaimed);
    for (int frame = 1; frame < 600; ++frame) handover();
    EXPECT_EQ(state(6), Slot::kClaimed);
    EXPECT_EQ(gTrackerCountdown.get(rdram()), 1);
    handover();
    EXPECT_EQ(state(6), Slot::kIdle);
    EXPECT_EQ(read_u8(rdram(), Catcher::kState), Catcher::kGiveUp);
}

TEST_F(RunnerTrackerTest, EveryTransitionOfTheSlotStateTable) {
    struct Case {
        const char* name;
        uint8_t from, to;
        bool player_inside;
        uint8_t catcher_state, caught;
        int32_t countdown;
        uint8_t catcher_after;
    };
    // The frame step on one runner in slot 0 (the claimed slot), the catcher 1000 units off.
    const Case cases[] = {
        {"scatter target reached", Slot::kScattering, Slot::kIdle, false, 1, 0, 99999999, 1},
        {"idle to fleeing", Slot::kIdle, Slot::kFleeing, true, 1, 0, 99999999, 1},
        {"claimed to fleeing", Slot::kClaimed, Slot::kFleeing, true, 1, 0, 99999999, Catcher::kGiveUp},
        {"fleeing to idle", Slot::kFleeing, Slot::kIdle, false, 1, 0, 99999999, 1},
        {"idle to claimed", Slot::kIdle, Slot::kClaimed, false, Catcher::kCircle, 0, 99999999, Catcher::kFlyToTarget},
        {"claimed to caught", Slot::kClaimed, Slot::kCaught, false, 4, 1, 100, 4},
        {"claim runs out", Slot::kClaimed, Slot::kIdle, false, 1, 0, 1, Catcher::kGiveUp},
        {"claim runs out in any state", Slot::kScattering, Slot::kIdle, false, 1, 0, 1, Catcher::kGiveUp},
        {"caught to free", Slot::kCaught, Slot::kFree, false, Catcher::kCircle, 0, 99999999, Catcher::kCircle},
        {"claimed stays outside", Slot::kClaimed, Slot::kClaimed, false, 1, 0, 99999999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < 20; ++i) write_u8(rdram(), slot(i) + Slot::kState, 0);
        runner(0, c.from, 100, 100, 100, 100, 50);
        write_s16(rdram(), slot(0) + Slot::kScatterX, 100);
        write_s16(rdram(), slot(0) + Slot::kScatterZ, 100);
        write_s32(rdram(), gLevelViewPoint.at(0), 100 * 32 + 1000);
        write_s32(rdram(), gLevelViewPoint.at(2), 100 * 32);
        write_u8(rdram(), Catcher::kState, c.catcher_state);
        write_u8(rdram(), Catcher::kCaught, c.caught);
        gTrackerCountdown.set(rdram(), c.countdown);
        gTrackerClaimedSlot.set(rdram(), 0);
        player(c.player_inside ? 110 * 32 : 1000 * 32, 100 * 32);
        func_8026510C(rdram(), ctx());
        EXPECT_EQ(state(0), c.to);
        EXPECT_EQ(read_u8(rdram(), Catcher::kState), c.catcher_after);
    }
}

TEST_F(RunnerTrackerTest, TheTargetRefreshSendsTheCatcherToTheRouteObject) {
    write_s32(rdram(), gRouteObjectPos.at(0), -5000);
    write_s32(rdram(), gRouteObjectPos.at(2), 7000);
    player(111, 222);
    func_802661EC(rdram(), ctx());
    EXPECT_EQ(read_s32(rdram(), Catcher::kTargetX), -5000);
    EXPECT_EQ(read_s32(rdram(), Catcher::kTargetZ), 7000);
    EXPECT_EQ(gTrackerPlayerX.get(rdram()), 111);
    EXPECT_EQ(gTrackerPlayerZ.get(rdram()), 222);
    EXPECT_EQ(read_u8(rdram(), Catcher::kState), Catcher::kFlyToTarget);
    EXPECT_EQ(gTrackerCountdown.get(rdram()), 2000);
}

TEST_F(RunnerTrackerTest, AKindIsListedWhenTheFramesListHoldsItBeforeItsEnd) {
    seed_halves(gVisibleCells.address, {3, 17, 200, 0xFFFF, 9});
    struct Case {
        uint8_t kind;
        uint32_t listed;
    };
    for (const Case& c : {Case{3, 1}, Case{200, 1}, Case{9, 0}, Case{4, 0}}) {
        SCOPED_TRACE(c.kind);
        write_u8(rdram(), slot(2) + Slot::kCell, c.kind);
        call_guest(rdram(), ctx(), func_80267614, slot(2));
        EXPECT_EQ(result_u32(ctx()), c.listed);
    }
}

// Contracts: every routine keeps every register but the two tests' v0, over a
// world that takes each along its main path: a runner the player is inside,
// one scattering, one claimed and one caught, a circling catcher whose caught
// flag is set, and a release of three. The distance runs for real.
void tracker_world(uint8_t* rdram, GuestCpuContext* ctx) {
    auto runner = [rdram](uint32_t i, uint8_t state, int16_t x, int16_t z) {
        const uint32_t s = Slot::at(i);
        write_s16(rdram, s + Slot::kX, x);
        write_s16(rdram, s + Slot::kZ, z);
        write_s16(rdram, s + Slot::kScatterX, static_cast<int16_t>(x + 20));
        write_s16(rdram, s + Slot::kScatterZ, static_cast<int16_t>(z + 20));
        write_s16(rdram, s + Slot::kHomeX, x);
        write_s16(rdram, s + Slot::kHomeZ, z);
        write_s16(rdram, s + Slot::kHomeHalf, 50);
        write_s16(rdram, s + Slot::kAlertHalf, 75);
        write_u8(rdram, s + Slot::kCell, 7);
        write_u8(rdram, s + Slot::kState, state);
        write_f32(rdram, s + Slot::kLastDistance, 1.0e6f);
    };
    for (uint32_t i = 0; i < Slot::kCount; ++i) write_u8(rdram, Slot::at(i) + Slot::kState, Slot::kFree);
    runner(0, Slot::kIdle, 100, 100);
    runner(1, Slot::kScattering, 400, 400);
    runner(2, Slot::kClaimed, 900, 900);
    runner(3, Slot::kCaught, 1200, 1200);
    runner(4, Slot::kIdle, 1500, 1500);
    write_s32(rdram, gPlayerPos.at(0), 100 * 32);
    write_s32(rdram, gPlayerPos.at(2), 100 * 32);
    gPlayerSpeed.set(rdram, 200);
    write_u8(rdram, Catcher::kCaught, 1);
    write_u8(rdram, Catcher::kState, Catcher::kCircle);
    gTrackerCountdown.set(rdram, 600);
    const uint16_t kinds[] = {3, 7, 0xFFFF};
    for (uint32_t k = 0; k < 3; ++k) write_u16(rdram, gVisibleCells.address + 2 * k, kinds[k]);
    ctx->set_u32(reg::a0, 0);
    write_u32(rdram, ctx->u32(reg::sp) + 16, 7);
    write_u32(rdram, ctx->u32(reg::sp) + 20, 3);
}

const std::vector<const char*> kTrackerNeighbours = {"osGetCount",    "func_8026AD30", "func_80260650", "func_80260AB8",
                                                     "func_8026A8E0", "sins",          "coss"};

#define TRACKER_ROW(address, name, changes) \
    test::RegisterContract { #name, address, changes, tracker_world, {}, kTrackerNeighbours }

const test::RegisterContract kTrackerContracts[] = {
    TRACKER_ROW(0x80264C20, func_80264C20, RegisterSet{}),
    TRACKER_ROW(0x80264CB4, func_80264CB4, RegisterSet{}),
    TRACKER_ROW(0x8026510C, func_8026510C, RegisterSet{}),
    TRACKER_ROW(0x8026513C, func_8026513C, RegisterSet{}),
    TRACKER_ROW(0x80265428, func_80265428, RegisterSet{}),
    TRACKER_ROW(0x80265A0C, func_80265A0C, RegisterSet::gprs({reg::v0})),
    TRACKER_ROW(0x80265B7C, func_80265B7C, RegisterSet{}),
    TRACKER_ROW(0x80265E48, func_80265E48, RegisterSet{}),
    TRACKER_ROW(0x802661EC, func_802661EC, RegisterSet{}),
    {"func_80267614", 0x80267614, RegisterSet::gprs({reg::v0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         tracker_world(rdram, ctx);
         ctx->set_u32(reg::a0, Slot::at(0));
     }},
};
#undef TRACKER_ROW

class RunnerTrackerContracts : public test::GuestTest, public ::testing::WithParamInterface<test::RegisterContract> {};

TEST_P(RunnerTrackerContracts, ChangesExactlyItsDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(Routines, RunnerTrackerContracts, ::testing::ValuesIn(kTrackerContracts), test::contract_name);

}  // namespace
}  // namespace qv
