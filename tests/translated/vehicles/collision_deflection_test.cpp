#include <gtest/gtest.h>

#include <string>

#include "tests/support/code_segment.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

class DeflectionTest : public test::VehicleTest {
protected:
    void set_contact(uint16_t a, uint16_t b) {
        write_u16(rdram(), CollisionQuery::kInstance + CollisionQuery::kContactAngleA, a);
        write_u16(rdram(), CollisionQuery::kInstance + CollisionQuery::kContactAngleB, b);
    }
    uint16_t contact(uint32_t field_offset) { return read_u16(rdram(), CollisionQuery::kInstance + field_offset); }
    void set_angles(uint16_t heading, uint16_t travel) {
        write_u16(rdram(), field(VehicleMotion::kHeading), heading);
        write_u16(rdram(), field(VehicleMotion::kTravelDirection), travel);
    }
    uint16_t heading() { return read_u16(rdram(), field(VehicleMotion::kHeading)); }
    uint16_t travel() { return read_u16(rdram(), field(VehicleMotion::kTravelDirection)); }
};

TEST_F(DeflectionTest, BisectorOfTheFreeArc) {
    struct Case {
        uint16_t a, b;
        int32_t middle;
    };
    for (const Case& c : {Case{1000, 3000, 2000}, Case{3000, 1000, 4047}, Case{4000, 200, 52}, Case{0, 4095, 2047},
                          Case{5, 5, 5}}) {
        set_contact(c.a, c.b);
        func_802A6F6C(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::v0), c.middle) << c.a << ".." << c.b;
    }
}

TEST_F(DeflectionTest, TravellingAwayFromTheHeadingBecomesBackwardTravel) {
    struct Case {
        uint16_t heading, travel;
        bool flips;
        uint16_t travel_after;
    };
    const Case cases[] = {
        {0, 2048, true, 1},        // 4096 - 4095
        {0, 1000, false, 1000},
        {0, 3071, false, 3071},    // the window wraps: from 0 - 1024 + 4095 up through 0 to 1024
        {0, 3070, true, 1023},
        {3500, 400, false, 400},   // 3500 + 1024 - 4095 = 429
        {3500, 430, true, 2478},
        {2000, 976, false, 976},
        {2000, 975, true, 3023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " " + std::to_string(c.travel));
        set_angles(c.heading, c.travel);
        set_speed(40);
        set_contact(1000, 3000);
        func_802A70D8(rdram(), ctx());
        EXPECT_EQ(travel(), c.travel_after);
        EXPECT_EQ(speed(), c.flips ? -40 : 40);
        EXPECT_EQ(contact(CollisionQuery::kContactAngleA), c.flips ? 1000 - 2048 + 4095 : 1000);
        EXPECT_EQ(contact(CollisionQuery::kContactAngleB), c.flips ? 3000 + 2048 - 4095 : 3000);
    }
    // The contact angles wrap by 4095 too.
    set_angles(0, 2048);
    set_contact(2100, 2000);
    func_802A70D8(rdram(), ctx());
    EXPECT_EQ(contact(CollisionQuery::kContactAngleA), 52);
    EXPECT_EQ(contact(CollisionQuery::kContactAngleB), 4048);
}

TEST_F(DeflectionTest, DeflectedTurnChoosesADirectionInTheFreeArc) {
    struct Case {
        std::string what;
        uint16_t a, b, heading, travel;
        int32_t speed;
        int32_t direction, step;
    };
    const Case cases[] = {
        {"heading inside", 1000, 3000, 2000, 3500, 100, 2000, 0},
        {"travel inside", 1000, 3000, 500, 1500, 100, 1500, 50},
        {"nearer bound b, turning down the short way", 1000, 3000, 500, 3500, 100, 2880, -50},
        {"nearer bound a, turning up the short way", 1000, 3000, 3500, 700, 100, 1120, 50},
        {"arc narrower than 120: the bisector", 1000, 1100, 500, 3000, 100, 1050, 50},
        {"arc of 200: its bound", 1000, 1200, 500, 3000, 100, 1080, 50},
        {"wrapped arc, heading inside", 3900, 300, 100, 2000, 100, 100, 0},
        {"wrapped arc, nothing inside", 4000, 200, 2000, 3000, 100, 25, -50},
        {"step rounded to even", 1000, 3000, 500, 1500, -101, 1500, 50},
        {"step rounded up", 1000, 3000, 500, 1500, 103, 1500, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_contact(c.a, c.b);
        set_speed(c.speed);
        ctx()->set_u32(reg::a0, c.travel);
        ctx()->set_u32(reg::a1, c.heading);
        ctx()->set_f32(0, test::code_segment::kTurnFactorPlaceholder);
        func_802A71DC(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::a0), c.direction);
        EXPECT_EQ(ctx()->s32(reg::a1), c.step);
    }
}

TEST_F(DeflectionTest, HeadingTurnsTowardsTheTravelDirectionWithoutPassingIt) {
    struct Case {
        uint16_t heading, travel;
        int32_t step;
        uint16_t expected;
    };
    const Case cases[] = {
        {50, 4000, -100, 4045},  // -50 + 4095
        {4045, 4000, -100, 4000},
        {1000, 500, -100, 900},
        {550, 500, -100, 500},
        {100, 1000, 100, 200},
        {100, 150, 100, 150},
        {4050, 200, 100, 55},    // 4150 - 4095
        {4050, 50, 100, 50},
        {300, 300, 100, 300},    // already there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " -> " + std::to_string(c.travel));
        set_angles(c.heading, c.travel);
        ctx()->set_s32(reg::a1, c.step);
        func_802A746C(rdram(), ctx());
        EXPECT_EQ(heading(), c.expected);
        EXPECT_EQ(ctx()->u32(reg::v0), c.heading);
        EXPECT_EQ(ctx()->u32(reg::a0), c.travel);
    }
}

TEST_F(DeflectionTest, SpeedDecaysAfterAHitAndTheTravelReversesWithIt) {
    struct Case {
        uint32_t play_frames;
        int32_t speed, least;
        int32_t expected;
        uint8_t sign;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 255}, {1, -2, 0, 0, 255}, {1, 50, 0, 47, 1},   {1, -50, 0, -47, 255},
        {1, 10, 8, 8, 1},  {1, -10, 8, -8, 255}, {0, 50, 0, 50, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        gPlayFrames.set(rdram(), c.play_frames);
        set_speed(c.speed);
        write_u8(rdram(), field(VehicleMotion::kSpeedSign), 77);
        ctx()->set_s32(reg::a1, c.least);
        func_802A6FE4(rdram(), ctx());
        EXPECT_EQ(speed(), c.expected);
        EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kSpeedSign)), c.sign);
    }

    constexpr uint32_t kSaved = kPosition;
    struct Reverse {
        int32_t speed;
        uint8_t recorded;
        uint16_t saved, travel;
    };
    for (const Reverse& r : {Reverse{50, 1, 1000, 1000}, Reverse{50, 255, 1000, 3047}, Reverse{0, 255, 3000, 3000},
                             Reverse{-5, 1, 3000, 952}}) {
        set_speed(r.speed);
        write_u8(rdram(), field(VehicleMotion::kSpeedSign), r.recorded);
        write_u16(rdram(), kSaved, r.saved);
        set_angles(0, 123);
        ctx()->set_u32(reg::t7, kSaved);
        func_802A7070(rdram(), ctx());
        EXPECT_EQ(travel(), r.travel) << r.speed << " " << int{r.recorded};
    }
}

}  // namespace
}  // namespace qv
