// The route object: its init (buffers, start, level distances, ground
// placement, channels, boxes, one update with the init flag set), the speed
// rows, the tests' switches, the proximity sound, the view channel, the goal,
// the stop rule and the end effect.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace Route = RouteObjectInstance;
constexpr VehicleInstance::Layout kRoute = Route::kLayout;
constexpr uint32_t kRouteModel = 0x80600000;
constexpr uint32_t kDistanceRows = 0x80305D74;
constexpr uint32_t kSpeedRows = 0x80305D62;

struct SpeedRow {
    int16_t threshold;  // z / 32
    uint8_t level, speed;
};
struct DistanceRow {
    int16_t level;
    uint16_t box, building;  // / 32
};

class RouteObjectTest : public test::LevelObjectsTest {
protected:
    RouteObjectTest() {
        write_module_model(kRouteModel);
        write_f32(rdram(), 0x8030D920, 0.0078125f);
        write_f32(rdram(), 0x8030D924, 1365.0f);
        write_f32(rdram(), 0x8030D928, 0.5f);
        gCurrentLevel.set(rdram(), 3);
        set_distance_rows({});
        set_speed_rows({});
        calls_.on({{"func_802A1388"}, {"func_802A754C"}, {"func_802A992C"}, {"func_8029C354"}, {"func_80258230", 4},
                   {"func_802ABD54"}, {"func_802A83B8"}, {"func_802A843C"}, {"func_802AA764"}, {"func_8029C454"},
                   {"func_802ABBEC"}, {"func_8029A800"}, {"func_8029C52C"}, {"func_8029AA10"}, {"func_802BE77C"},
                   {"func_80278318"}, {"func_802A133C"}, {"func_802AA838"}});
        calls_.on("func_802ABCDC").real();
        // The advance moves the object its speed along +z; the contact step stores x and z.
        calls_.on("func_802A860C").effect([](uint8_t* ram, GuestCpuContext* c) {
            const int16_t speed = read_s16(ram, c->u32(reg::t6));
            c->set_s32(reg::t0, read_s32(ram, c->u32(reg::t7)));
            c->set_s32(reg::t1, read_s32(ram, c->u32(reg::s1)) + speed);
        });
        calls_.on("func_802A8768").effect([](uint8_t* ram, GuestCpuContext* c) {
            write_s32(ram, c->u32(reg::t7), c->s32(reg::t0));
            write_s32(ram, c->u32(reg::s1), c->s32(reg::t1));
        });
        calls_.on("func_802A6274").effect([this](uint8_t*, GuestCpuContext* c) {
            char line[128];
            std::snprintf(line, sizeof line, "sprite(0x%X, t1=%u, t2=%u, t3=%u, t4=%u, t5=%u, a3=%u, s5=%u)",
                          c->u32(reg::t0), c->u32(reg::t1), c->u32(reg::t2), c->u32(reg::t3), c->u32(reg::t4),
                          c->u32(reg::t5), c->u32(reg::a3), c->u32(reg::s5));
            sprites_.push_back(line);
        });
        gFrameIndex.set(rdram(), 0);
    }

    void set_speed_rows(std::initializer_list<SpeedRow> rows) {
        uint32_t row = kSpeedRows;
        for (const SpeedRow& r : rows) {
            write_s16(rdram(), row, r.threshold);
            write_u8(rdram(), row + 2, r.level);
            write_u8(rdram(), row + 3, r.speed);
            row += 4;
        }
        write_s16(rdram(), row, -1);
    }
    void set_distance_rows(std::initializer_list<DistanceRow> rows) {
        uint32_t row = kDistanceRows;
        for (const DistanceRow& r : rows) {
            write_s16(rdram(), row, r.level);
            write_u16(rdram(), row + 2, r.box);
            write_u16(rdram(), row + 4, r.building);
            row += 6;
        }
        write_s16(rdram(), row, -1);
    }

    // Init at (x, z) heading 1024 with the goal distance and target speed given.
    void init(int32_t x = 1000, int32_t z = 2000, int32_t goal = 50000, uint32_t target_speed = 40) {
        ctx()->set_s32(reg::t4, x);
        ctx()->set_s32(reg::t5, z);
        ctx()->set_u32(reg::t6, 1024);
        ctx()->set_s32(reg::t7, goal);
        ctx()->set_u32(reg::s1, target_speed);
        ctx()->set_u32(reg::s2, kRouteModel);
        func_802B9C50(rdram(), ctx());
    }
    void update() {
        calls_.clear();
        sounds_->clear();
        func_802BA354(rdram(), ctx());
    }
    int16_t speed() { return read_s16(rdram(), kRoute.motion + VehicleMotion::kSpeed); }
    void set_speed(int16_t v) { write_s16(rdram(), kRoute.motion + VehicleMotion::kSpeed, v); }
    int16_t target_speed() { return read_s16(rdram(), Route::kTargetSpeed); }
    bool called(const std::string& name) const { return !lines_with(name + "(").empty(); }

    std::vector<std::string> sprites_;
};

TEST_F(RouteObjectTest, InitPlacesTheObjectRunsOneQuietUpdateAndStartsItsChannels) {
    set_distance_rows({{2, 1, 1}, {3, 10, 20}, {3, 99, 99}});
    init();
    const std::vector<std::string> golden = {
        "func_802A1388()", "func_802A754C()", "func_802A992C()",
        "anim_setup(t0=0x803EF330, t1=0x80600000, v1=0x80400000, a0=0x80400C00)",
        "speed(0x803EF330, 0, 0x64)", "direction(0x803EF330, 0, 0)", "mode(0x803EF330, 0, 0)",
        "sub_part(0x803EF330, 0, 0, 0)", "start(0x803EF330, 0, 1)",
        "anim_pass(t0=0x803EF330, v0=0x80400000, v1=0x80400C00)",
        "rewind(0x803EF330, 0)", "start(0x803EF330, 0, 1)",
        "anim_pass(t0=0x803EF330, v0=0x80400C00, v1=0x80400000)",
        "func_8029C354()", "func_80258230(0xFF, 0x96, 0x3C, 0x3C)",
        // The draw, then the update with the init flag: no sound step, no collision.
        "func_802AA764()", "func_8029C454()", "func_802ABBEC()",
        "func_802ABD54()", "func_802ABCDC()", "func_802A83B8()", "func_802A843C()", "func_802A860C()",
        "func_802A8768()", "anim_pass(t0=0x803EF330, v0=0x80400C00, v1=0x80400000)",
        "func_802AA764()", "func_8029C454()", "func_802ABBEC()", "func_802ABCDC()", "func_802A133C()",
        "func_802AA838()",
        "speed(0x803EF330, 1, 0)", "direction(0x803EF330, 1, 0)", "mode(0x803EF330, 1, 0)", "start(0x803EF330, 1, -1)",
        "speed(0x803EF330, 2, 0)", "direction(0x803EF330, 2, 0)", "mode(0x803EF330, 2, 1)", "start(0x803EF330, 2, -1)",
        "keyed_speed(0x802C236C, 100)", "keyed_direction(0x802C236C, 0)", "keyed_mode(0x802C236C, 1)",
        "keyed_start(0x802C236C, -1)",
    };
    EXPECT_TRUE(test::same_calls(calls_.lines(), golden));
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80401800u);
    EXPECT_EQ(read_s32(rdram(), Route::kStartX), 1000);
    EXPECT_EQ(read_s32(rdram(), Route::kStartZ), 2000);
    EXPECT_EQ(read_u16(rdram(), kRoute.motion + VehicleMotion::kTravelDirection), 1024);
    EXPECT_EQ(read_s32(rdram(), Route::kBoxTestDistance), 320);  // the first row of level 3
    EXPECT_EQ(read_s32(rdram(), Route::kBuildingTestDistance), 640);
    EXPECT_EQ(read_u8(rdram(), Route::kBoxTestOn), 0);
    EXPECT_EQ(read_u8(rdram(), Route::kEndCountdown), 5);
    EXPECT_EQ(read_u8(rdram(), kRoute.motion + VehicleMotion::kModuleByte154), 0);
    EXPECT_EQ(read_s16(rdram(), kRoute.motion + VehicleMotion::kInnerOffsets + 2), 1200);
    EXPECT_EQ(read_s16(rdram(), kRoute.motion + VehicleMotion::kOuterOffsets + 10), -1240);
    EXPECT_EQ(speed(), 8);  // the init's update already accelerates
    EXPECT_TRUE(sounds_->events().empty());
}

TEST_F(RouteObjectTest, WithoutADistanceRowBothTestsAreOnAtOnce) {
    set_distance_rows({{4, 10, 20}});
    init();
    EXPECT_EQ(read_u8(rdram(), Route::kBoxTestOn), 1);
    EXPECT_EQ(read_u8(rdram(), Route::kBuildingTestOn), 1);
    update();
    EXPECT_EQ(lines_with("func_8029AA10"), std::vector<std::string>{"func_8029AA10()"});
    EXPECT_EQ(lines_with("func_802BE77C"), std::vector<std::string>{"func_802BE77C()"});
    EXPECT_EQ(gHitListOwner.get(rdram()), 0x803EF330u);
}

TEST_F(RouteObjectTest, TheTestsSwitchOnAtTheirDistancesFromTheStart) {
    set_distance_rows({{3, 10, 20}});  // 320 and 640 units
    init(0, 0, 50000, 0);
    struct Case {
        int32_t z;
        uint8_t box, building;
    };
    for (const Case& c : {Case{319, 0, 0}, Case{320, 1, 0}, Case{639, 1, 0}, Case{640, 1, 1}, Case{0, 1, 1}}) {
        SCOPED_TRACE(c.z);
        write_s32(rdram(), kRoute.z(), c.z);
        func_802BA5A4(rdram(), ctx());
        EXPECT_EQ(read_u8(rdram(), Route::kBoxTestOn), c.box);
        EXPECT_EQ(read_u8(rdram(), Route::kBuildingTestOn), c.building);
    }
}

TEST_F(RouteObjectTest, TheSpeedRowsSetTheTargetByZAndNeverSlowTheObject) {
    set_speed_rows({{100, 3, 40}, {300, 3, 80}, {200, 4, 120}});
    init(0, 0, 50000, 24);
    struct Case {
        int32_t z;
        int16_t target_before, speed_before;
        int16_t target, speed;
    };
    for (const Case& c : {Case{9600, 24, 0, 80, 8}, Case{9599, 24, 0, 40, 8}, Case{3199, 24, 0, 24, 8},
                          Case{3200, 24, 36, 40, 40}, Case{9600, 80, 78, 80, 80},
                          // A lower later row: the target drops, the speed stays.
                          Case{3200, 80, 80, 40, 80}, Case{-5000, 7, 3, 7, 7}}) {
        SCOPED_TRACE(c.z);
        write_s32(rdram(), kRoute.z(), c.z);
        write_s16(rdram(), Route::kTargetSpeed, c.target_before);
        set_speed(c.speed_before);
        func_802BA638(rdram(), ctx());
        EXPECT_EQ(target_speed(), c.target);
        EXPECT_EQ(speed(), c.speed);
    }
}

TEST_F(RouteObjectTest, TheProximitySoundFollowsThePlayersDistance) {
    init(0, 0);
    write_s32(rdram(), kRoute.x(), 0);
    write_s32(rdram(), kRoute.y(), 0);
    write_s32(rdram(), kRoute.z(), 0);
    struct Case {
        int32_t x, z;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {4000, 0, {"play(117) = 0x80500000", "control(0x80500000, 8, 0x7FFF)", "control(0x80500000, 4, 0x7F)"}},
        {0, 16000, {"control(0x80500000, 8, 0x223F)", "control(0x80500000, 4, 0x40)"}},
        {-1000, 0, {"control(0x80500000, 8, 0x7FFF)", "control(0x80500000, 4, 0x20)"}},
        {0, 16001, {"stop(0x80500000)"}},
        {0, 20000, {}},
        {-16000, 0, {"play(117) = 0x80500040", "control(0x80500040, 8, 0x223F)", "control(0x80500040, 4, 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + c.z);
        set_player(c.x, 0, c.z);
        sounds_->clear();
        func_802BA148(rdram(), ctx());
        EXPECT_EQ(sounds_->events(), c.events);
    }
    set_player(0, 0, 16001);
    func_802BA148(rdram(), ctx());
    EXPECT_EQ(read_u32(rdram(), Route::kLoopSound), 0u);
}

TEST_F(RouteObjectTest, TheViewChannelFollowsTheCameraAimAndTheTrackTheSpeed) {
    init();
    struct Case {
        int16_t aim;
        const char* key;
    };
    for (const Case& c : {Case{0, "key(0x803EF330, 2, 1, 0.500366)"}, Case{4095, "key(0x803EF330, 2, 1, 0.500366)"},
                          Case{2048, "key(0x803EF330, 2, 0, 0.000732601)"}, Case{1000, "key(0x803EF330, 2, 2, 0.232967)"},
                          Case{3411, "key(0x803EF330, 2, 0, 0.999267)"}, Case{3412, "key(0x803EF330, 2, 1, 0)"}}) {
        SCOPED_TRACE(c.aim);
        gCameraHeading.set(rdram(), c.aim);
        calls_.clear();
        func_802BA6AC(rdram(), ctx());
        EXPECT_EQ(lines_with("key("), std::vector<std::string>{c.key});
    }
    set_speed(41);
    calls_.clear();
    func_802BA6AC(rdram(), ctx());
    EXPECT_EQ(lines_with("speed("), std::vector<std::string>{"speed(0x803EF330, 1, 0x14)"});  // 20.5 to even
    gPaused.set(rdram(), 1);
    calls_.clear();
    func_802BA6AC(rdram(), ctx());
    EXPECT_EQ(lines_with("speed("), std::vector<std::string>{"speed(0x803EF330, 1, 0)"});
}

TEST_F(RouteObjectTest, ThePitchFollowsTheSpeedOnceEachChange) {
    init();
    set_player(0, 0, 0);
    func_802BA148(rdram(), ctx());  // starts the loop
    set_speed(64);
    sounds_->clear();
    func_802BA6AC(rdram(), ctx());
    func_802BA6AC(rdram(), ctx());
    EXPECT_EQ(sounds_->events(), std::vector<std::string>{"control(0x80500000, 0x10, 0x40000000)"});  // 2.0
}

TEST_F(RouteObjectTest, TheGoalIsReachedAtTheGoalDistance) {
    init(0, 0, 1000, 0);
    struct Case {
        int32_t x, z;
        uint8_t reached;
    };
    for (const Case& c : {Case{0, 999, 0}, Case{600, 799, 0}, Case{0, 1000, 1}, Case{600, 800, 1}}) {
        SCOPED_TRACE(c.z);
        gCompleteRequest.set(rdram(), 0);
        gPauseRequest.set(rdram(), 0);
        write_s32(rdram(), kRoute.x(), c.x);
        write_s32(rdram(), kRoute.z(), c.z);
        func_802BA91C(rdram(), ctx());
        EXPECT_EQ(gCompleteRequest.get(rdram()), c.reached);
        EXPECT_EQ(gPauseRequest.get(rdram()), c.reached);
    }
}

TEST_F(RouteObjectTest, ItDrivesToItsGoalAtTheTargetSpeed) {
    init(0, 0, 100, 40);
    int frames = 0;
    while (gCompleteRequest.get(rdram()) == 0 && frames < 10) {
        update();
        ++frames;
    }
    // 8 at init, then 16, 24, 32, 40: 120 units after four frames.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(speed(), 40);
    EXPECT_EQ(read_s32(rdram(), kRoute.z()), 120);
    EXPECT_EQ(gFailRequest.get(rdram()), 0);
}

TEST_F(RouteObjectTest, AnythingThatStopsItFailsTheGoal) {
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> arrange;
        uint8_t failed;
        bool world_tested;
    };
    const uint32_t history = kRoute.motion + VehicleMotion::kHeightHistory;
    const std::vector<Case> cases = {
        {"nothing", [](uint8_t*) {}, 0, true},
        {"a contact", [](uint8_t* ram) { write_u8(ram, 0x803A7424, 1); }, 1, true},
        {"a box meets a vehicle", [](uint8_t* ram) { gByte_803A7426.set(ram, 1); }, 1, false},
        {"a step of 10000", [=](uint8_t* ram) { write_s32(ram, history + 12, 10000); }, 0, true},
        {"a step above 10000", [=](uint8_t* ram) { write_s32(ram, history + 24 + 4, 10001); }, 1, true},
        {"a drop above 10000", [=](uint8_t* ram) { write_s32(ram, history, -10001); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        init();
        for (uint32_t word = 0; word < 9; ++word) write_s32(rdram(), history + 4 * word, 0);
        gFailRequest.set(rdram(), 0);
        gPauseRequest.set(rdram(), 0);
        gByte_803A7426.set(rdram(), 0);
        // The contact byte is cleared before the world test, which finds the contact.
        calls_.on("func_8029AA10").effect([&](uint8_t* ram, GuestCpuContext*) { c.arrange(ram); });
        c.arrange(rdram());
        calls_.clear();
        func_802BA9A0(rdram(), ctx());
        calls_.on("func_8029AA10").effect([](uint8_t*, GuestCpuContext*) {});
        EXPECT_EQ(gFailRequest.get(rdram()), c.failed);
        EXPECT_EQ(gPauseRequest.get(rdram()), c.failed);
        EXPECT_EQ(called("func_8029AA10"), c.world_tested);
        EXPECT_EQ(called("func_80278318"), c.failed == 1);
        EXPECT_EQ(read_u8(rdram(), Route::kEndCountdown), c.failed == 1 ? 4 : 5);
    }
}

TEST_F(RouteObjectTest, AStoppedObjectPlaysItsEndEffectOnceAfterFiveFramesAndIsDoneEighteenLater) {
    init();
    gLevelFailed.set(rdram(), 1);
    const int32_t start_z = read_s32(rdram(), kRoute.z());
    std::vector<int> effect_frames;
    int done_frame = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        sprites_.clear();
        update();
        EXPECT_FALSE(called("func_8029A800"));  // no query while the level has failed
        if (!sprites_.empty()) effect_frames.push_back(frame);
        if (done_frame == 0 && gByte_803EF6FF.get(rdram()) != 0) done_frame = frame;
    }
    EXPECT_EQ(effect_frames, std::vector<int>{6});
    EXPECT_EQ(done_frame, 24);
    EXPECT_EQ(read_s32(rdram(), kRoute.z()), start_z);  // it no longer moves
    sprites_.clear();
    gLevelFailed.set(rdram(), 0);
    write_u8(rdram(), Route::kEndCountdown, 0);
    write_u8(rdram(), Route::kEndStarted, 0);
    calls_.on("func_8029AA10").effect([](uint8_t* ram, GuestCpuContext*) { write_u8(ram, 0x803A7424, 1); });
    gByte_803EF6FF.set(rdram(), 0);
    update();
    EXPECT_EQ(sprites_, std::vector<std::string>{"sprite(0x802C3B44, t1=500000, t2=1, t3=255, t4=2, t5=0, a3=1, s5=0)"});
}

TEST_F(RouteObjectTest, TheEndStepsStopTheLoopTrackAndEffectsOnlyBeforeTheGameCoreCopiesTheFailure) {
    init();
    gLevelFailed.set(rdram(), 1);
    update();
    EXPECT_EQ(lines_with("stop("), std::vector<std::string>{"stop(0x803EF330, 1)"});
    EXPECT_TRUE(called("func_80278318") && called("func_802A5E60") && called("func_802C049C"));
    gLevelFailedCopy.set(rdram(), 1);
    update();
    EXPECT_TRUE(lines_with("stop(").empty());
    EXPECT_FALSE(called("func_80278318") || called("func_802A5E60") || called("func_802C049C"));
}

}  // namespace
}  // namespace qv
