#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kMatrix = 0x80490400;
constexpr uint32_t kOffsets = 0x80490500;  // oX, oY, oZ
constexpr uint32_t kState = 0x80490600;    // direction, heading, last waypoint
constexpr int32_t kLevel = 5;

enum : int32_t { kPlusZ = 1, kMinusZ = 2, kPlusX = 4, kMinusX = 8 };

class WaypointRoamerTest : public qv::test::LevelObjectsTest {
protected:
    WaypointRoamerTest() {
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));  // guRotateF's degree
        gCurrentLevel.set(rdram(), kLevel);
        calls_.on("func_802608C8", 1);
        // Another level's waypoint at the same place comes first and is passed over.
        waypoint(0, kLevel + 1, 0, 0, 15);
        state(0, 0, -1);
    }
    void waypoint(uint32_t i, int32_t level, int16_t x, int16_t z, uint8_t exits) {
        const uint32_t w = RoamWaypoint::at(i);
        qv::write_u8(rdram(), w + RoamWaypoint::kLevel, static_cast<uint8_t>(level));
        qv::write_s16(rdram(), w + RoamWaypoint::kX, x);
        qv::write_s16(rdram(), w + RoamWaypoint::kZ, z);
        qv::write_u8(rdram(), w + RoamWaypoint::kExits, exits);
    }
    void state(int32_t direction, int32_t heading, int32_t last) {
        qv::write_s32(rdram(), kState, direction);
        qv::write_s32(rdram(), kState + 4, heading);
        qv::write_s32(rdram(), kState + 8, last);
    }
    int32_t word(uint32_t n) { return qv::read_s32(rdram(), kState + 4 * n); }
    // The player in level units.
    void player(int32_t x, int32_t z) { set_player(x * 32, 0, z * 32); }
    // One frame of a roamer whose home is (bx, bz) and whose current place is (px, pz).
    void roam(int16_t px, int16_t pz, int32_t speed, int16_t bx = 0, int16_t bz = 0) {
        for (uint32_t i = 0; i < 3; ++i) qv::write_s16(rdram(), kOffsets + 2 * i, 0);  // as the transform leaves them
        qv::call_guest(rdram(), ctx(), func_802936AC, kMatrix, static_cast<int32_t>(bx), static_cast<int32_t>(bz),
                       static_cast<int32_t>(px), static_cast<int32_t>(pz), kOffsets, kOffsets + 2, kOffsets + 4, kState,
                       speed);
    }
    std::vector<int16_t> offsets() {
        return {qv::read_s16(rdram(), kOffsets), qv::read_s16(rdram(), kOffsets + 2),
                qv::read_s16(rdram(), kOffsets + 4)};
    }
    std::vector<float> translation() {
        return {qv::read_f32(rdram(), kMatrix + 48), qv::read_f32(rdram(), kMatrix + 52),
                qv::read_f32(rdram(), kMatrix + 56)};
    }
};

TEST_F(WaypointRoamerTest, AtAWaypointTheRoamerTakesTheOpenExitTowardThePlayer) {
    struct Case {
        const char* name;
        uint8_t exits;
        int32_t direction;  // before
        int32_t player_x, player_z;
        bool fleeing;
        int32_t chosen;
        std::vector<int16_t> offsets;
    };
    const Case cases[] = {
        {"a diagonal tie goes along x", 15, 0, 10, 10, false, kPlusX, {3, 0, 0}},
        {"a clear z lead goes along z", 15, 0, 10, -11, false, kMinusZ, {0, 0, -3}},
        {"-x on a tie behind", 15, 0, -7, 7, false, kMinusX, {-3, 0, 0}},
        {"the preferred exit closed: the first side way",
         kMinusZ | kMinusX | kPlusX,
         kMinusZ,
         0,
         20,
         false,
         kPlusX,
         {3, 0, 0}},
        {"the other side way", kMinusZ | kMinusX, kMinusZ, 0, 20, false, kMinusX, {-3, 0, 0}},
        {"never straight back while another way is open", kPlusX | kMinusX, kPlusX, -30, 0, false, kPlusX, {3, 0, 0}},
        {"a dead end turns back", kMinusX, kPlusX, 30, 0, false, kMinusX, {-3, 0, 0}},
        {"a dead end with no exits at all", 0, kPlusZ, 0, 30, false, kMinusZ, {0, 0, -3}},
        {"fleeing goes away from the player", 15, 0, 10, 2, true, kMinusX, {-4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waypoint(1, kLevel, 0, 0, c.exits);
        state(c.direction, 0, -1);
        player(c.player_x, c.player_z);
        gFleeTimer.set(rdram(), c.fleeing ? 100 : 0);
        gTickCount.set(rdram(), 7);  // not a blink retrace
        roam(0, 0, 3);
        EXPECT_EQ(word(0), c.chosen);
        EXPECT_EQ(word(2), 1) << "the waypoint used";
        EXPECT_EQ(offsets(), c.offsets);
        EXPECT_EQ(translation(), (std::vector<float>(c.offsets.begin(), c.offsets.end())));
    }
}

TEST_F(WaypointRoamerTest, TheWaypointWindowAndTheOneJustLeft) {
    waypoint(1, kLevel, 40, -20, kPlusZ);
    player(40, 100);
    struct Case {
        int16_t px, pz;
        int32_t last;
        bool found;
    };
    for (const Case& c :
         {Case{35, -25, -1, true}, Case{44, -16, -1, true}, Case{45, -20, -1, false}, Case{40, -15, -1, false},
          Case{34, -20, -1, false}, Case{40, -20, 1, false}, Case{40, -20, 7, true}}) {
        SCOPED_TRACE(std::to_string(c.px) + ", " + std::to_string(c.pz));
        state(kPlusX, 0, c.last);
        roam(c.px, c.pz, 2, 30, -30);
        EXPECT_EQ(word(0), c.found ? kPlusZ : kPlusX);
        EXPECT_EQ(word(2), c.found ? 1 : c.last);
        // Measured from the home (30, -30).
        EXPECT_EQ(
            offsets(),
            c.found ? (std::vector<int16_t>{static_cast<int16_t>(c.px - 30), 0, static_cast<int16_t>(c.pz + 30 + 2)})
                    : (std::vector<int16_t>{static_cast<int16_t>(c.px - 30 + 2), 0, static_cast<int16_t>(c.pz + 30)}));
    }
}

TEST_F(WaypointRoamerTest, AFleeStartReversesBetweenWaypointsAndSpeedsUpByHalf) {
    struct Case {
        int32_t speed, step;
    };
    for (const Case& c : {Case{3, 4}, Case{1, 1}, Case{2, 3}, Case{-3, -4}}) {
        state(kPlusX, 0, 6);
        gFleeTimer.set(rdram(), 400);
        gFleeStart.set(rdram(), 1);
        gTickCount.set(rdram(), 15);
        roam(100, 100, c.speed);
        EXPECT_EQ(word(0), kMinusX) << c.speed;
        EXPECT_EQ(word(2), -1) << "the last waypoint forgotten";
        EXPECT_EQ(offsets(), (std::vector<int16_t>{static_cast<int16_t>(100 - c.step), 0, 100})) << c.speed;
    }
    // A roamer without a direction keeps none.
    state(0, 33, 6);
    roam(100, 100, 3);
    EXPECT_EQ(word(0), 0);
}

TEST_F(WaypointRoamerTest, DuringAFleeTheRoamerIsLiftedForSevenOfEverySixteenRetraces) {
    gFleeTimer.set(rdram(), 50);
    for (uint32_t tick = 0x1230; tick < 0x1250; ++tick) {
        gTickCount.set(rdram(), tick);
        state(kPlusZ, 270, -1);
        roam(10, 20, 2);
        const bool lifted = (tick & 15) < 7;
        EXPECT_EQ(translation(),
                  lifted ? (std::vector<float>{0.0f, 20000.0f, 0.0f}) : (std::vector<float>{10.0f, 0.0f, 23.0f}))
            << tick;
        EXPECT_EQ(offsets(), (std::vector<int16_t>{10, 0, 23})) << "the true place";
    }
    gFleeTimer.set(rdram(), 0);
    gTickCount.set(rdram(), 0x1230);
    roam(10, 20, 2);
    EXPECT_EQ(translation(), (std::vector<float>{10.0f, 0.0f, 22.0f}));
}

TEST_F(WaypointRoamerTest, TheHeadingEasesTenDegreesAFrameAndSnapsWhenClose) {
    struct Case {
        int32_t direction, heading, after;
    };
    for (const Case& c : {Case{kMinusZ, 0, 10}, Case{kMinusZ, 85, 90}, Case{kMinusZ, 79, 89}, Case{kPlusX, 355, 0},
                          Case{kMinusX, 5, 15}, Case{kMinusZ, 350, 0}, Case{kPlusZ, 5, 355}, Case{kPlusZ, 270, 270},
                          Case{kPlusX, 180, 170}}) {
        state(c.direction, c.heading, -1);
        roam(0, 0, 1);
        EXPECT_EQ(word(1), c.after) << c.direction << " from " << c.heading;
    }
    // No direction yet: the heading is left as it is and the roamer stands at home.
    state(0, 123, -1);
    roam(7, 9, 3, 7, 9);
    EXPECT_EQ(word(1), 123);
    EXPECT_EQ(offsets(), (std::vector<int16_t>{0, 0, 0}));
}

TEST_F(WaypointRoamerTest, PausedTheRoamerStandsButItsMatrixIsBuilt) {
    waypoint(1, kLevel, 0, 0, 15);
    player(50, 0);
    gPaused.set(rdram(), 1);
    gFleeStart.set(rdram(), 1);
    state(kPlusZ, 270, -1);
    roam(3, 4, 5, 1, 1);
    EXPECT_EQ(word(0), kPlusZ);
    EXPECT_EQ(word(2), -1);
    EXPECT_EQ(offsets(), (std::vector<int16_t>{2, 0, 3}));
    EXPECT_EQ(translation(), (std::vector<float>{2.0f, 0.0f, 3.0f}));
    EXPECT_EQ(qv::read_f32(rdram(), kMatrix + 20), 1.0f) << "turned about y only";
}

TEST_F(WaypointRoamerTest, EveryRoamerStopsTheFleeSoundOnceTheTimerHasRunOut) {
    gFleeSoundHandle.set(rdram(), 0x80500040);
    gFleeTimer.set(rdram(), 1);
    roam(0, 0, 1);
    EXPECT_TRUE(calls_.lines().empty()) << "the sound plays on while the timer runs";
    gFleeTimer.set(rdram(), 0);
    roam(0, 0, 1);
    roam(0, 0, 1);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_802608C8(0x80500040)", "func_802608C8(0x80500040)"}));
    calls_.clear();
    gFleeSoundHandle.set(rdram(), 0);
    roam(0, 0, 1);
    EXPECT_TRUE(calls_.lines().empty());
}

}  // namespace
