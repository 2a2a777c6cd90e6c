// The flying catcher: its init, the proximity sound, every flight state with
// the hand-over radius, the heading step's wrap, the turn toward the target,
// the rotor step, the catch sound, the hand-over step and the ground probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/code_segment.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace Catcher = CatcherBlock;
constexpr VehicleInstance::Layout kCatcher = Catcher::kLayout;
constexpr uint32_t kCatcherModel = 0x80600000;
constexpr uint32_t kCatcherPoints = 0x80610000;  // the transformed points the point lookup hands out
constexpr uint32_t kCatchChannel = Catcher::kChannels + 24 * 4;

class FlyingCatcherTest : public test::LevelObjectsTest {
protected:
    FlyingCatcherTest() {
        test::code_segment::seed_sine_constants(rdram());
        test::code_segment::seed_arcsin_tables(rdram());
        write_module_model(kCatcherModel);
        write_f32(rdram(), 0x8030D910, 1.0f);
        write_f32(rdram(), 0x8030D914, 0.0078125f);
        gCurrentLevel.set(rdram(), 5);
        calls_.on({{"func_802A1388", 2}, {"func_80258230", 4}, {"func_802AA838"}, {"func_802AA764"}, {"func_802ABBEC"},
                   {"func_802A9B1C"}, {"func_802582C4", 8}, {"func_8026AF6C", 1}, {"func_8029A7E4", 1},
                   {"func_80275390", 2}, {"func_802A5604", 1}});
        calls_.on("func_802ABCDC").real();
        calls_.on("func_8026A610", 4).real();
        calls_.on("func_802ABB1C").real();
        calls_.on("func_802ACE38", 4).real();
        calls_.on("func_802A5604", 1).effect([this](uint8_t* ram, GuestCpuContext*) {
            write_s32(ram, Catcher::kFlightHeight, flight_height_);
        });
        // The advance moves the catcher its speed along +z.
        calls_.on("func_802A860C").effect([](uint8_t* ram, GuestCpuContext* c) {
            c->set_s32(reg::t0, read_s32(ram, c->u32(reg::t7)));
            c->set_s32(reg::t1, read_s32(ram, c->u32(reg::s1)) + read_s16(ram, c->u32(reg::t6)));
        });
        calls_.on("func_802ABC88").effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::a0, kCatcherPoints + 16 * c->u32(reg::v1));
        });
        calls_.on("func_802A9B1C").effect([this](uint8_t*, GuestCpuContext* c) { c->set_s32(reg::t3, ground_); });
        gFrameIndex.set(rdram(), 0);
    }

    void init() {
        ctx()->set_u32(reg::s2, kCatcherModel);
        ctx()->set_u32(reg::a1, 0x1234);  // what a level start may leave behind
        func_802B8480(rdram(), ctx());
    }
    void place(int32_t x, int32_t y, int32_t z) {
        write_s32(rdram(), kCatcher.x(), x);
        write_s32(rdram(), kCatcher.y(), y);
        write_s32(rdram(), kCatcher.z(), z);
    }
    void target(int32_t x, int32_t z) {
        write_s32(rdram(), Catcher::kTargetX, x);
        write_s32(rdram(), Catcher::kTargetZ, z);
    }
    void flight(uint8_t state) {
        write_u8(rdram(), Catcher::kState, state);
        calls_.clear();
        sounds_->clear();
        func_802B8D04(rdram(), ctx());
    }
    uint8_t state() { return read_u8(rdram(), Catcher::kState); }
    int16_t speed() { return read_s16(rdram(), kCatcher.motion + VehicleMotion::kSpeed); }
    void set_speed(int16_t v) { write_s16(rdram(), kCatcher.motion + VehicleMotion::kSpeed, v); }
    uint16_t heading() { return read_u16(rdram(), kCatcher.motion + VehicleMotion::kHeading); }
    void set_target_heading(uint16_t h) { write_u16(rdram(), kCatcher.motion + VehicleMotion::kTravelDirection, h); }
    int16_t turn_rate() { return read_s16(rdram(), Catcher::kTurnRate); }
    void set_turn_rate(int16_t r) { write_s16(rdram(), Catcher::kTurnRate, r); }
    void set_catch_running(bool running) { write_u8(rdram(), kCatchChannel + 16, running ? 1 : 0); }
    bool called(const std::string& name) const { return !lines_with(name + "(").empty(); }
    // An argument as the call recorder prints it.
    static std::string arg(int32_t value) {
        char text[16];
        const auto word = static_cast<uint32_t>(value);
        std::snprintf(text, sizeof text, word < 10 ? "%u" : "0x%X", word);
        return text;
    }

    int32_t flight_height_ = 8000;
    int32_t ground_ = 0;
};

TEST_F(FlyingCatcherTest, InitRegistersWithA1ZeroSetsUpChannelsAndRunsOneUpdate) {
    place(100, 8000, 300);
    gLevelData.set(rdram(), kLevelBlock);
    write_s16(rdram(), gLevelBounds.at(1), 100);
    write_s16(rdram(), gLevelBounds.at(3), 100);
    init();
    const std::vector<std::string> golden = {
        "func_802A1388(0xFE, 0)",
        "anim_setup(t0=0x803EEF40, t1=0x80600000, v1=0x80400000, a0=0x80400800)",
        "speed(0x803EEF40, 0, 0x64)", "direction(0x803EEF40, 0, 0)", "mode(0x803EEF40, 0, 0)",
        "sub_part(0x803EEF40, 0, 0, 0)", "start(0x803EEF40, 0, 1)",
        "anim_pass(t0=0x803EEF40, v0=0x80400000, v1=0x80400800)",
        "rewind(0x803EEF40, 0)", "start(0x803EEF40, 0, 1)",
        "anim_pass(t0=0x803EEF40, v0=0x80400800, v1=0x80400000)",
        "speed(0x803EEF40, 1, 9)", "direction(0x803EEF40, 1, 0)", "mode(0x803EEF40, 1, 0)",
        "start(0x803EEF40, 1, 65535)", "start(0x803EEF40, 2, 65535)", "start(0x803EEF40, 3, 65535)",
        "speed(0x803EEF40, 4, 1)", "direction(0x803EEF40, 4, 1)", "mode(0x803EEF40, 4, 1)", "start(0x803EEF40, 4, 1)",
        "func_80258230(0xFE, 0x78, 0x2D, 0x2D)",
        // The update: circling (turn rate 0 -> 1, heading step, tail), rotor, pass, draw, hook, probe.
        "func_802A860C()", "func_802A5604(0x80700000)",
        "key(0x803EEF40, 2, 0, 0.4375)", "key(0x803EEF40, 3, 0, 0.5)",
        "anim_pass(t0=0x803EEF40, v0=0x80400800, v1=0x80400000)",
        "func_802AA764()", "func_802ABBEC()", "func_802ABC88()", "func_802A9B1C()",
        "func_802582C4(0xFE, 0x64, 0, 0x140, 0x1F40, 0, 0, 1)",
        "func_802AA838()",
    };
    EXPECT_TRUE(test::same_calls(calls_.lines(), golden));
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80401000u);
    EXPECT_EQ(speed(), 20);
    EXPECT_EQ(heading(), 1);
    EXPECT_EQ(turn_rate(), 1);
    EXPECT_EQ(state(), Catcher::kCircle);
    EXPECT_EQ(read_s32(rdram(), kCatcher.x()), 100);  // the position is not reset
    EXPECT_EQ(read_s32(rdram(), kCatcher.z()), 320);
}

TEST_F(FlyingCatcherTest, TheProximitySoundFollowsThePlayersDistanceAndPansByX) {
    place(0, 0, 0);
    struct Case {
        int32_t x, z;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {0, 16000, {"play(19) = 0x80500000", "control(0x80500000, 8, 0x4373)", "control(0x80500000, 4, 0x40)"}},
        {-5000, 0, {"control(0x80500000, 8, 0x6E6B)", "control(0x80500000, 4, 0)"}},
        {1000, 0, {"control(0x80500000, 8, 0x7E0B)", "control(0x80500000, 4, 0x5F)"}},
        {0, 300, {"control(0x80500000, 8, 0x7FFF)", "control(0x80500000, 4, 0x40)"}},
        {0, 16001, {"stop(0x80500000)"}},
        {0, 16001, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        set_player(c.x, 0, c.z);
        sounds_->clear();
        func_802B8794(rdram(), ctx());
        EXPECT_EQ(sounds_->events(), c.events);
    }
    EXPECT_EQ(read_u32(rdram(), Catcher::kLoopSound), 0u);
}

TEST_F(FlyingCatcherTest, TheHandOverFiresWithinTheLevelsRadiusInTheHandOverState) {
    struct Case {
        int32_t level, distance;
        bool fires;
    };
    for (const Case& c : {Case{26, 48000, true}, Case{26, 48001, false}, Case{4, 48000, true}, Case{13, 70000, true},
                          Case{13, 70001, false}, Case{58, 70000, true}, Case{5, 30000, true}, Case{5, 30001, false},
                          Case{26, 1999, true}}) {
        SCOPED_TRACE(std::to_string(c.level) + " at " + std::to_string(c.distance));
        gCurrentLevel.set(rdram(), c.level);
        gGameState.set(rdram(), state_lo(0x800));
        gGameStatePending.set(rdram(), {});
        gTrackerPlayerX.set(rdram(), 111);
        gTrackerPlayerZ.set(rdram(), 222);
        place(0, 8000, 0);
        target(c.distance, 0);
        set_speed(100);
        flight(Catcher::kFlyToTarget);
        EXPECT_EQ(called("func_8026AF6C"), c.fires);
        if (c.fires) {
            EXPECT_EQ(lines_with("func_8026AF6C"), std::vector<std::string>{"func_8026AF6C(0x4000)"});
            EXPECT_EQ(lines_with("func_8029A7E4"), std::vector<std::string>{"func_8029A7E4(0x80305D40)"});
            EXPECT_EQ(gGameStatePending.get(rdram()), state_lo(1));
            EXPECT_EQ(read_s32(rdram(), Catcher::kTargetX), 111);
            EXPECT_EQ(read_s32(rdram(), Catcher::kTargetZ), 222);
        } else {
            EXPECT_EQ(gGameStatePending.get(rdram()), GameState{});
        }
        // The distance measured before the switch decides the state.
        EXPECT_EQ(state(), c.distance < 2000 ? Catcher::kBrake : Catcher::kFlyToTarget);
    }
    // Outside the hand-over state nothing switches.
    gGameState.set(rdram(), state_lo(0x4));
    target(10, 0);
    place(0, 8000, 0);
    flight(Catcher::kFlyToTarget);
    EXPECT_FALSE(called("func_8026AF6C"));
}

TEST_F(FlyingCatcherTest, FlyingAtDistance1999BrakesInTheSameFrameAndStillMoves) {
    place(0, 8000, 0);
    target(0, 1999);
    set_speed(100);
    set_target_heading(0);
    flight(Catcher::kFlyToTarget);
    EXPECT_EQ(state(), Catcher::kBrake);
    EXPECT_EQ(speed(), 100);  // no acceleration
    EXPECT_EQ(read_s32(rdram(), kCatcher.z()), 100);
    EXPECT_EQ(read_s32(rdram(), kCatcher.y()), 8000);
    target(0, 100 + 2000);
    place(0, 7000, 100);
    flight(Catcher::kFlyToTarget);
    EXPECT_EQ(state(), Catcher::kFlyToTarget);
    EXPECT_EQ(speed(), 102);
    EXPECT_EQ(read_s32(rdram(), kCatcher.y()), 7020);  // toward the flight height 8000
    for (int16_t before : {159, 160}) {
        place(0, 7000, 100);
        set_speed(before);
        flight(Catcher::kFlyToTarget);
        EXPECT_EQ(speed(), 160);
    }
}

TEST_F(FlyingCatcherTest, TheHeadingStepWrapsWith4095) {
    struct Case {
        uint16_t target_heading;
        int16_t rate;
        uint16_t heading;
    };
    for (const Case& c : {Case{4090, 8, 3}, Case{4095, 1, 1}, Case{4094, 1, 4095}, Case{2, -3, 4094}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.target_heading);
        set_target_heading(c.target_heading);
        set_turn_rate(c.rate);
        set_speed(40);
        flight(Catcher::kBrake);
        EXPECT_EQ(heading(), c.heading);
        EXPECT_EQ(read_u16(rdram(), kCatcher.motion + VehicleMotion::kTravelDirection), c.heading);
        EXPECT_EQ(speed(), 36);
    }
}

TEST_F(FlyingCatcherTest, TheTurnRateTurnsTheShortWayTowardTheTargetWithinItsLimit) {
    struct Case {
        uint16_t target_heading;
        int32_t tx, tz;  // from the catcher at the origin
        int16_t rate_before, rate_after;
    };
    for (const Case& c : {
             Case{0, 50000, 0, 0, 1},         // target along +x (heading 1024): turn up
             Case{2048, 50000, 0, 0, -1},     // from -z to +x: turn down
             Case{0, -50000, 0, 0, -1},       // along -x (3072): the short way is down
             Case{0, 50000, 0, 16, 16},       // e = -1024: limit 16
             Case{0, 50000, 0, 20, 16},       // above the limit: held at it
             Case{0, 0, 50000, 3, 0},         // on course: the limit is 0
             Case{0, 1, 50000, -2, -1},       // along +z: e about 0, limit 0
         }) {
        SCOPED_TRACE(std::to_string(c.target_heading) + " to " + std::to_string(c.tx) + ", " + std::to_string(c.tz));
        place(0, 8000, 0);
        target(c.tx, c.tz);
        set_target_heading(c.target_heading);
        set_turn_rate(c.rate_before);
        set_speed(100);
        flight(Catcher::kFlyToTarget);
        EXPECT_EQ(turn_rate(), c.rate_after);
    }
}

TEST_F(FlyingCatcherTest, BrakingThenSettlingOverTheTarget) {
    place(0, 8000, 0);
    target(0, 1000);
    set_speed(28);
    flight(Catcher::kBrake);
    EXPECT_EQ(speed(), 24);
    EXPECT_EQ(state(), Catcher::kBrake);
    flight(Catcher::kBrake);
    EXPECT_EQ(speed(), 20);
    place(0, 8000, 0);
    set_turn_rate(3);
    flight(Catcher::kBrake);  // speed 20: settle starts in the same frame
    EXPECT_EQ(state(), Catcher::kSettle);
    EXPECT_EQ(read_s32(rdram(), kCatcher.z()), 20);
    EXPECT_EQ(read_s32(rdram(), Catcher::kLastDistance), 980);
    EXPECT_EQ(turn_rate(), 2);
    // A diagonal slide: each axis takes its share of the speed.
    place(0, 8000, 0);
    target(300, -400);
    write_s32(rdram(), Catcher::kLastDistance, 500);
    flight(Catcher::kSettle);
    EXPECT_EQ(read_s32(rdram(), kCatcher.x()), 11);   // ((300 << 10) / 500 * 20) >> 10
    EXPECT_EQ(read_s32(rdram(), kCatcher.z()), -15);  // ((400 << 10) / 500 * 20) >> 10, the sign last
    EXPECT_EQ(read_s32(rdram(), Catcher::kLastDistance), 481);
    EXPECT_EQ(state(), Catcher::kSettle);
}

TEST_F(FlyingCatcherTest, SettlingSnapsOntoTheTargetWhenReachedOrNoLongerNearer) {
    struct Case {
        const char* what;
        int32_t x, z, last;
    };
    for (const Case& c : {Case{"exactly there (no division)", 500, 700, 0}, Case{"overshooting", 500, 690, 5},
                          Case{"not nearer", 0, 0, 100}}) {
        SCOPED_TRACE(c.what);
        place(c.x, 8000, c.z);
        target(500, 700);
        set_speed(20);
        write_s32(rdram(), Catcher::kLastDistance, c.last);
        calls_.clear();
        flight(Catcher::kSettle);
        EXPECT_EQ(read_s32(rdram(), kCatcher.x()), 500);
        EXPECT_EQ(read_s32(rdram(), kCatcher.z()), 700);
        EXPECT_EQ(state(), Catcher::kDescend);
        EXPECT_EQ(lines_with("start("), std::vector<std::string>{"start(0x803EEF40, 4, 1)"});
        EXPECT_FALSE(called("func_802A5604"));  // no tail once descending
    }
}

TEST_F(FlyingCatcherTest, DescendingToTheRunnerThenCatching) {
    gTrackerTargetY.set(rdram(), 1000);
    place(0, 5030, 0);
    set_catch_running(true);
    flight(Catcher::kDescend);
    EXPECT_EQ(read_s32(rdram(), kCatcher.y()), 5010);
    flight(Catcher::kDescend);
    EXPECT_EQ(read_s32(rdram(), kCatcher.y()), 5000);  // not past the hover height
    flight(Catcher::kDescend);
    EXPECT_EQ(read_u8(rdram(), Catcher::kCaught), 0);  // the channel still runs
    set_catch_running(false);
    struct Case {
        int32_t player_x;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{15499, {"play(40) = 0x80500000", "control(0x80500000, 8, 0xFA2)"}}, Case{15500, {}},
                          Case{20000, {}}, Case{0, {"play(40) = 0x80500040", "control(0x80500040, 8, 0x7FFF)"}}}) {
        SCOPED_TRACE(c.player_x);
        set_player(c.player_x, 99999, 0);
        write_u8(rdram(), Catcher::kCaught, 0);
        flight(Catcher::kDescend);
        EXPECT_EQ(read_u8(rdram(), Catcher::kCaught), 1);
        EXPECT_EQ(sounds_->events(), c.events);
        EXPECT_EQ(state(), Catcher::kClimb);
        EXPECT_EQ(lines_with("start("), std::vector<std::string>{"start(0x803EEF40, 4, 1)"});
        set_catch_running(false);
    }
    gGameState.set(rdram(), state_lo(0x1000));  // carrying: no catch sound
    set_player(0, 0, 0);
    flight(Catcher::kDescend);
    EXPECT_TRUE(sounds_->events().empty());
}

TEST_F(FlyingCatcherTest, ClimbingBackToTheFlightHeightThenCircling) {
    write_s32(rdram(), Catcher::kFlightHeight, 5040);
    place(0, 5000, 0);
    set_catch_running(true);
    flight(Catcher::kClimb);
    EXPECT_EQ(read_s32(rdram(), kCatcher.y()), 5020);
    EXPECT_FALSE(called("func_802A5604"));  // the flight height is not refreshed while climbing
    flight(Catcher::kClimb);
    EXPECT_EQ(read_s32(rdram(), kCatcher.y()), 5040);
    flight(Catcher::kClimb);
    EXPECT_EQ(state(), Catcher::kClimb);  // at the height, but the animation runs
    set_catch_running(false);
    flight(Catcher::kClimb);
    EXPECT_EQ(state(), Catcher::kCircle);
    EXPECT_EQ(read_u8(rdram(), Catcher::kCatchDone), 0);
    EXPECT_TRUE(called("func_802A5604"));  // back in state 0 the tail runs
}

TEST_F(FlyingCatcherTest, GivingUpRestartsAMovedCatchAnimationAndCircles) {
    struct Case {
        float phase;
        bool restarts;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.25f, true}}) {
        SCOPED_TRACE(c.phase);
        write_f32(rdram(), kCatchChannel + 4, c.phase);
        set_turn_rate(0);
        flight(Catcher::kGiveUp);
        EXPECT_EQ(state(), Catcher::kCircle);
        EXPECT_EQ(turn_rate(), 1);  // the circling of state 0 in the same frame
        EXPECT_EQ(lines_with("start("),
                  c.restarts ? std::vector<std::string>{"start(0x803EEF40, 4, 1)"} : std::vector<std::string>{});
        EXPECT_EQ(lines_with("direction("),
                  c.restarts ? std::vector<std::string>{"direction(0x803EEF40, 4, 1)"} : std::vector<std::string>{});
    }
}

TEST_F(FlyingCatcherTest, TheRotorShowsTheSpeedAndTheTurnRate) {
    struct Case {
        int16_t speed, rate;
        const char* speed_key;
        const char* turn_key;
    };
    for (const Case& c : {Case{20, 1, "key(0x803EEF40, 2, 0, 0.4375)", "key(0x803EEF40, 3, 0, 0.5)"},
                          Case{160, -1, "key(0x803EEF40, 2, 0, 0)", "key(0x803EEF40, 3, 0, 0.5)"},
                          Case{0, 4, "key(0x803EEF40, 2, 0, 0.5)", "key(0x803EEF40, 3, 0, 0.4375)"},
                          Case{0, -4, "key(0x803EEF40, 2, 0, 0.5)", "key(0x803EEF40, 3, 0, 0.5625)"}}) {
        SCOPED_TRACE(c.rate);
        set_speed(c.speed);
        set_turn_rate(c.rate);
        calls_.clear();
        func_802B98E0(rdram(), ctx());
        EXPECT_EQ(calls_.lines(), (std::vector<std::string>{c.speed_key, c.turn_key}));
    }
    // The loop's pitch on a change of speed only.
    set_player(0, 0, 0);
    place(0, 0, 0);
    func_802B8794(rdram(), ctx());
    set_speed(128);
    sounds_->clear();
    func_802B98E0(rdram(), ctx());
    func_802B98E0(rdram(), ctx());
    EXPECT_EQ(sounds_->events(), std::vector<std::string>{"control(0x80500000, 0x10, 0x40000000)"});  // 2.0
}

TEST_F(FlyingCatcherTest, TheHandOverStepCarriesTheDriverAndMovesTheStates) {
    write_s32(rdram(), Catcher::kHook, 10);
    write_s32(rdram(), Catcher::kHook + 4, 3000);
    write_s32(rdram(), Catcher::kHook + 8, 30);
    struct Case {
        GameState game;
        uint8_t flight_state;
        int32_t ground;
        bool fades;
        GameState pending;
    };
    for (const Case& c : {Case{state_lo(0x1000), Catcher::kClimb, 0, true, {}},
                          Case{state_lo(0x1000), Catcher::kDescend, 2999, false, {}},
                          Case{state_lo(0x1000), Catcher::kDescend, 3000, true, {}},
                          Case{state_lo(0x800), Catcher::kDescend, 0, false, state_lo(0x1000)},
                          Case{state_lo(0x800), Catcher::kClimb, 5000, false, {}}}) {
        SCOPED_TRACE(int{c.flight_state} * 100000 + c.ground);
        gGameState.set(rdram(), c.game);
        gGameStatePending.set(rdram(), {});
        write_s32(rdram(), Catcher::kGroundHeight, c.ground);
        write_u8(rdram(), Catcher::kState, c.flight_state);
        set_speed(77);
        set_target_heading(1234);
        calls_.clear();
        func_802B8AE4(rdram(), ctx());
        EXPECT_EQ(read_s32(rdram(), OnFootInstance::kLayout.x()), 10);
        EXPECT_EQ(read_s32(rdram(), OnFootInstance::kLayout.y()), 3000);
        EXPECT_EQ(read_s32(rdram(), OnFootInstance::kLayout.z()), 30);
        EXPECT_EQ(gTrackerTargetY.get(rdram()), c.ground);
        EXPECT_EQ(read_s16(rdram(), Catcher::kSpeedCopy), 77);
        EXPECT_EQ(read_u16(rdram(), Catcher::kTargetHeadingCopy), 1234);
        EXPECT_EQ(lines_with("func_80275390"),
                  c.fades ? std::vector<std::string>{"func_80275390(0, 0x2000)"} : std::vector<std::string>{});
        EXPECT_EQ(gGameStatePending.get(rdram()), c.pending);
    }
}

TEST_F(FlyingCatcherTest, TheGroundIsProbedOnlyInsideTheLevel) {
    write_s16(rdram(), gLevelBounds.at(1), 100);  // 3200 units
    write_s16(rdram(), gLevelBounds.at(3), 50);   // 1600 units
    struct Case {
        int32_t x, z;
        bool probed;
    };
    for (const Case& c : {Case{1, 1, true}, Case{3199, 1599, true}, Case{0, 5, false}, Case{3200, 5, false},
                          Case{5, 1600, false}, Case{-5, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        write_s32(rdram(), Catcher::kGroundHeight, 77);
        ground_ = 450;
        place(c.x, 6000, c.z);
        write_u16(rdram(), kCatcher.motion + VehicleMotion::kHeading, 2000);
        calls_.clear();
        func_802B8C18(rdram(), ctx());
        EXPECT_EQ(called("func_802A9B1C"), c.probed);
        const int32_t ground = c.probed ? 450 : 77;
        EXPECT_EQ(read_s32(rdram(), Catcher::kGroundHeight), ground);
        const std::string refresh = "func_802582C4(0xFE, " + arg(c.x) + ", " + arg(ground) + ", " + arg(c.z) +
                                    ", 0x1770, 0, 0, 0x7D0)";
        EXPECT_EQ(lines_with("func_802582C4"), std::vector<std::string>{refresh});
        EXPECT_EQ(read_u16(rdram(), Catcher::kHeadingCopy), 2000);
    }
}

}  // namespace
}  // namespace qv
