// Vehicle type 9: the exit check, the camera heights, rest mode's collision,
// the turn ramp, and the mode machine's lift, dive, landing, bounce and step
// sounds, with the shared routines recorded and the channels in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/module_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using namespace Type9Instance;
constexpr uint32_t kTable = 0x803F7850;
constexpr uint32_t kMotion = 0x803F7B50;
constexpr uint32_t kPoint = 0x80470100;  // point 1 of group 9

class VehicleType9Test : public test::ModuleTest {
protected:
    VehicleType9Test() {
        for (const char* name : {"func_802A7E70", "func_802A785C", "func_8029FC74", "func_802A6274", "func_802A6F6C",
                                 "func_80258500", "func_802AAD0C", "func_802AAE54"}) {
            calls_.on(name);
        }
        calls_.on("func_802AC0BC").effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::a1, 0); });
        calls_.on("func_802ABC88").effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::a0, kPoint); });
        calls_.on("func_80288284", 5);
        write_u32(rdram(), kLayout.model, kModel);
        gWord_803F7C10.set(rdram(), 1000);
        gWord_803F7C14.set(rdram(), 5000);
    }
    uint8_t mode() { return read_u8(rdram(), kMotion + kMode); }
    void set_mode(uint8_t m) { write_u8(rdram(), kMotion + kMode, m); }
    void set_y(int32_t y) { write_s32(rdram(), kLayout.y(), y); }
    void set_speed(int16_t v) { write_s16(rdram(), kMotion + VehicleMotion::kSpeed, v); }
    void set_contact(uint32_t i, bool airborne) { write_u8(rdram(), kMotion + VehicleMotion::kContactState + i, airborne); }
    void set_flag(uint32_t flag, bool on) { write_u8(rdram(), InputState::field(flag), on ? 1 : 0); }
    int32_t launch_velocity() { return read_s32(rdram(), kMotion + VehicleMotion::kFallSpeed); }
    int32_t launch_frame() { return read_s32(rdram(), kMotion + VehicleMotion::kFallFrame); }
    // In the air, contact 0 airborne since the previous frame.
    void flying(int32_t y) {
        set_mode(kAir);
        set_y(y);
        for (uint32_t i = 0; i < 3; ++i) set_contact(i, true);
        write_u8(rdram(), kAirbornePrevious, 1);
    }
    void step() { func_802C61F0(rdram(), ctx()); }
};

TEST_F(VehicleType9Test, TheExitCheckAnswersByContactsModeAndChannels) {
    struct Case {
        const char* what;
        int airborne;  // -1 none
        uint8_t mode;
        bool blend, stand_up;
        uint32_t answer;
        uint8_t mode_after;
    };
    for (const Case& c : {Case{"contact 0 airborne", 0, kGround, false, false, 0, kGround},
                          Case{"contact 0 airborne in the air", 0, kAir, false, false, 0, kAir},
                          Case{"contact 1 airborne", 1, kGround, false, false, 2, kGround},
                          Case{"contact 2 airborne", 2, kRest, false, false, 2, kRest},
                          Case{"rest stands up", -1, kRest, false, false, 2, kGround},
                          Case{"ground while blending", -1, kGround, true, false, 2, kGround},
                          Case{"ground while standing up", -1, kGround, false, true, 2, kGround},
                          Case{"ground", -1, kGround, false, false, 1, kGround},
                          Case{"air", -1, kAir, false, false, 2, kAir},
                          Case{"knock-back", -1, kKnockBack, false, false, 2, kKnockBack},
                          Case{"hard hit", -1, kHardHit, false, false, 2, kHardHit},
                          Case{"dive", -1, kDive, false, false, 2, kDive}}) {
        calls_.clear();
        for (int i = 0; i < 3; ++i) set_contact(i, i == c.airborne);
        set_mode(c.mode);
        set_running(kTable, 31, c.blend);
        set_running(kTable, 9, c.stand_up);
        func_802C5508(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), c.answer) << c.what;
        EXPECT_EQ(mode(), c.mode_after) << c.what;
        if (c.mode == kRest && c.airborne < 0) {
            EXPECT_TRUE(running(kTable, 9)) << c.what;
            EXPECT_EQ(lines_with("stop"), (std::vector<std::string>{"stop(7)", "stop(8)"}));
        }
    }
}

TEST_F(VehicleType9Test, TheCameraHalvesFollowTheHeightThroughTheBand) {
    struct Case {
        int32_t low, high, y;
        int16_t a, b;
    };
    for (const Case& c : {Case{1000, 5000, 999, 3400, 600}, Case{1000, 5000, 1000, 3400, 600},
                          Case{1000, 5000, 3000, 2200, 1800}, Case{1000, 5000, 4999, 1001, 2999},
                          Case{1000, 5000, 5000, 1000, 3000}, Case{1000, 5000, 90000, 1000, 3000}}) {
        gWord_803F7C10.set(rdram(), c.low);
        gWord_803F7C14.set(rdram(), c.high);
        set_y(c.y);
        func_802C7410(rdram(), ctx());
        EXPECT_EQ(gCameraDistance.get(rdram()), c.a) << c.y;
        EXPECT_EQ(gCameraHeightOffset.get(rdram()), c.b) << c.y;
    }
}

TEST_F(VehicleType9Test, InRestModeNoQueryRunsAndTheBoxesStay) {
    for (uint8_t m : {kRest, kGround}) {
        calls_.clear();
        set_mode(m);
        set_speed(0);
        write_u8(rdram(), kRestCountdown, 30);
        func_802C5AFC(rdram(), ctx());
        EXPECT_EQ(called("func_8029A800"), m != kRest) << int{m};
        EXPECT_EQ(called("func_8029C454"), m != kRest) << int{m};
        EXPECT_TRUE(called("func_802ABBEC"));
        EXPECT_EQ(gByte_803F7C3F.get(rdram()), 0);
    }
}

TEST_F(VehicleType9Test, TheAirTurnRampGrowsWithAFarStickAndDropsWhenReleased) {
    set_mode(kAir);
    struct Case {
        int8_t x;
        uint8_t ramp, after;
    };
    for (const Case& c : {Case{60, 20, 22}, Case{-51, 99, 100}, Case{51, 100, 100}, Case{50, 80, 20},
                          Case{0, 100, 20}}) {
        write_u8(rdram(), kTurnRamp, c.ramp);
        write_s8(rdram(), InputState::field(DrivingInput::kStickX), c.x);
        func_802C7DFC(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), c.after) << int{c.x};
        EXPECT_EQ(read_u8(rdram(), kTurnRamp), c.after);
    }
    set_mode(kGround);
    set_speed(-100);
    func_802C7DFC(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s3), -67);  // mirrored while reversing
}

TEST_F(VehicleType9Test, HoldingALiftsEveryFrameWithABoostFadingAcrossTheBand) {
    struct Case {
        int32_t y;
        bool lifts;
        int32_t boost;
    };
    gGravity.set(rdram(), 0.0f);
    for (const Case& c : {Case{500, true, 30}, Case{1000, true, 30}, Case{3000, true, 15}, Case{5000, true, 0},
                          Case{5001, false, 0}}) {
        flying(c.y);
        set_flag(InputState::kAFlag, true);
        for (int frame = 0; frame < 3; ++frame) {
            write_s32(rdram(), kMotion + VehicleMotion::kFallSpeed, 7);
            write_s32(rdram(), kMotion + VehicleMotion::kFallFrame, 4);
            step();
            EXPECT_EQ(read_u8(rdram(), kLifting), c.lifts) << c.y;
            EXPECT_EQ(launch_velocity(), c.lifts ? 7 + c.boost : 7) << c.y;
            EXPECT_EQ(launch_frame(), c.lifts ? 1 : 4) << c.y;
        }
    }
    // The present velocity: h(n) = v n + [g n^2], ties to even.
    gGravity.set(rdram(), -0.5f);
    write_s32(rdram(), kMotion + VehicleMotion::kFallSpeed, 10);
    write_s32(rdram(), kMotion + VehicleMotion::kFallFrame, 3);
    set_y(0);
    func_802C6FD8(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s6), (30 - 4) - (20 - 2) + 30);
}

TEST_F(VehicleType9Test, ABandWithoutHeightGivesNoBoostInsteadOfTrapping) {
    gWord_803F7C10.set(rdram(), 2000);
    gWord_803F7C14.set(rdram(), 2000);
    gGravity.set(rdram(), 0.0f);
    write_s32(rdram(), kMotion + VehicleMotion::kFallSpeed, 12);
    write_s32(rdram(), kMotion + VehicleMotion::kFallFrame, 2);
    set_y(2000);
    func_802C6FD8(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s6), 12);
    gWord_803F7C14.set(rdram(), 1500);
    set_y(1800);
    func_802C6FD8(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s6), 12 + 30);  // below the low height the full boost
}

TEST_F(VehicleType9Test, BHeldSinceLastFrameDoesNotDiveButThreeLEdgesDo) {
    flying(6000);  // above the band: no lift
    set_flag(InputState::kAFlag + 1, true);
    write_u8(rdram(), kBPrevious, 1);
    step();
    EXPECT_EQ(mode(), kAir);
    set_flag(InputState::kAFlag + 1, false);

    std::vector<int> dive_frames;
    for (int frame = 1; frame <= 4; ++frame) {
        set_flag(DrivingInput::kL, frame != 3);  // press, press, release, press
        step();
        if (mode() == kDive) dive_frames.push_back(frame);
    }
    EXPECT_EQ(dive_frames, (std::vector<int>{4}));
    EXPECT_EQ(read_u8(rdram(), kDiveCountdown), 20);
    EXPECT_EQ(read_u8(rdram(), kDivePending), 1);
    EXPECT_EQ(launch_velocity(), 0);
    EXPECT_TRUE(running(kTable, 5));
    EXPECT_EQ(sound_plays().back(), "play(92)");
    EXPECT_EQ(read_u8(rdram(), kLTaps), 0);
}

TEST_F(VehicleType9Test, NoDiveInTheFirstNineAirFrames) {
    set_mode(kGround);
    set_y(6000);
    for (uint32_t i = 0; i < 3; ++i) set_contact(i, true);  // taking off this frame
    write_u8(rdram(), kAirbornePrevious, 0);
    set_flag(InputState::kAFlag + 1, true);
    int dive_frame = 0;
    for (int frame = 1; frame <= 12 && dive_frame == 0; ++frame) {
        write_u8(rdram(), kBPrevious, 0);  // B newly pressed every frame
        step();
        if (mode() == kDive) dive_frame = frame;
    }
    EXPECT_EQ(dive_frame, 10);
}

TEST_F(VehicleType9Test, ADiveLandingShakesAndSkipsTheLandingBlend) {
    struct Case {
        uint8_t from;
        bool dive;
    };
    for (const Case& c : {Case{kDive, true}, Case{kAir, false}}) {
        calls_.clear();
        sounds_->clear();
        set_mode(c.from);
        set_y(1200);
        write_u8(rdram(), kAirbornePrevious, 1);
        for (uint32_t i = 0; i < 3; ++i) set_contact(i, false);
        write_u8(rdram(), kHit, 0);
        set_speed(400);
        gCameraShakeFrames.set(rdram(), 0);
        step();
        EXPECT_EQ(mode(), kGround);
        EXPECT_EQ(read_s16(rdram(), kMotion + VehicleMotion::kSpeed), 150);
        EXPECT_EQ(read_s32(rdram(), kMotion + VehicleMotion::height_history(2) + 8), 1200);
        EXPECT_EQ(called("func_8029FC74"), !c.dive);
        EXPECT_EQ(lines_with("blend"), c.dive ? std::vector<std::string>{} : std::vector<std::string>{"blend(0x1E, 6)"});
        EXPECT_EQ(called("func_802A6274"), c.dive);
        EXPECT_EQ(gCameraShakeFrames.get(rdram()), c.dive ? 20 : 0);
        if (c.dive) {
            EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 800);
        }
        const std::vector<std::string> plays = sound_plays();
        EXPECT_EQ(std::count(plays.begin(), plays.end(), "play(125)"), c.dive ? 1 : 0);
    }
}

TEST_F(VehicleType9Test, TheBounceAfterAnAirHitLaunchesWith330) {
    flying(6000);
    write_u8(rdram(), kHit, 1);
    set_speed(100);
    write_s32(rdram(), kMotion + VehicleMotion::kFallSpeed, 200);  // already rising
    write_s32(rdram(), kMotion + VehicleMotion::kFallFrame, 3);
    step();
    EXPECT_EQ(launch_velocity(), 330);
    EXPECT_EQ(launch_frame(), 1);
    EXPECT_EQ(read_s16(rdram(), kMotion + VehicleMotion::kSpeed), 20);
    EXPECT_EQ(mode(), kAir);
}

TEST_F(VehicleType9Test, StepSoundsPlayOncePerKeyChangeToZeroOrThree) {
    set_mode(kGround);
    set_speed(64);
    write_s16(rdram(), kStepKey, 5);
    for (uint8_t key : {0, 0, 3, 3, 1, 0, 2}) {
        set_key(kTable, 6, key);
        step();
    }
    EXPECT_EQ(sound_plays(), (std::vector<std::string>{"play(90)", "play(91)", "play(90)"}));
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 6) + 20), 4);
}

TEST_F(VehicleType9Test, TheTakeOffEffectGetsAZeroFifthWord) {
    seed_words(kPoint, {100, 200, 300});
    for (uint32_t a = kStackTop - 0x100; a < kStackTop; a += 4) write_u32(rdram(), a, 0xAAAAAAAA);
    write_u8(rdram(), kAirbornePrevious, 0);
    set_contact(0, true);
    write_u8(rdram(), kLifting, 1);
    set_mode(kAir);
    func_802C7544(rdram(), ctx());
    EXPECT_EQ(lines_with("func_80288284"), (std::vector<std::string>{"func_80288284(4, 0x64, 0xC8, 0x12C, 0)"}));
    EXPECT_EQ(read_s8(rdram(), kLiftCounter), 1);
    EXPECT_EQ(read_u8(rdram(), kSpriteCountdown), 1);
    EXPECT_EQ(lines_with("func_802A6274").size(), 2u);
}

// Every entry keeps gp and the saved registers; some name one result.
struct Entry {
    const char* name;
    GuestFunction* function;
    std::vector<int> changes;
};

class Type9EntryContract : public VehicleType9Test, public ::testing::WithParamInterface<Entry> {};

TEST_P(Type9EntryContract, ChangesOnlyItsResult) {
    const Entry& entry = GetParam();
    expect_entry_keeps_registers(entry.name, entry.function, entry.changes);
}

INSTANTIATE_TEST_SUITE_P(
    TypeNine, Type9EntryContract,
    ::testing::Values(Entry{"init", func_802C5120, {}}, Entry{"enter", func_802C5714, {}},
                      Entry{"exitcheck", func_802C5508, {reg::v0}}, Entry{"exit", func_802C5688, {}},
                      Entry{"parked", func_802C5860, {}}, Entry{"riderboard", func_802C59B4, {}},
                      Entry{"riderupdate", func_802C5A14, {}}, Entry{"driven", func_802C5AFC, {}},
                      Entry{"trigger", func_802C5970, {}}, Entry{"fallrate", func_802C7ECC, {}},
                      Entry{"bands", func_802C7F28, {}}, Entry{"turnrate", func_802C7DFC, {reg::s3}},
                      Entry{"coasting", func_802C617C, {}}, Entry{"highstep", func_802C71FC, {}},
                      Entry{"camera", func_802C7410, {}}, Entry{"draw", func_802C7CB0, {}},
                      Entry{"save", func_802C8074, {reg::v0}}, Entry{"restore", func_802C80A0, {}},
                      Entry{"step", func_802C61F0, {}}, Entry{"steptail", func_802C6878, {}},
                      Entry{"resttimer", func_802C6DAC, {}}, Entry{"airsounds", func_802C6ECC, {}},
                      Entry{"liftvelocity", func_802C6FD8, {reg::s6}}, Entry{"launchsurface", func_802C70E8, {}},
                      Entry{"surfacekind", func_802C7354, {}}, Entry{"takeoff", func_802C7544, {}},
                      Entry{"taps", func_802C770C, {}}, Entry{"lean", func_802C7864, {}},
                      Entry{"leantarget", func_802C7BC0, {}}, Entry{"sidelimit", func_802C7C1C, {}}),
    [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
