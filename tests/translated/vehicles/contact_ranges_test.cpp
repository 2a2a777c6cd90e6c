// The contact range: merging half-turns, the span, the 4095 wrap, the pinned
// rule with the strength it raises, the away-from-sphere merge, and the
// strength and reversing rule after a hit.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kMotion = 0x80400300;

class ContactRangesTest : public test::CollisionTest {
protected:
    void merge(int32_t start, int32_t end) {
        ctx()->set_s32(reg::a0, start);
        ctx()->set_s32(reg::a1, end);
        func_8029B7CC(rdram(), ctx());
    }
    int32_t span() {
        func_8029B930(rdram(), ctx());
        return ctx()->s32(reg::v0);
    }
    uint8_t strength() { return world.query_byte(CollisionQuery::kStrength); }
};

TEST_F(ContactRangesTest, ThreeMergesNarrowTheRangeAndTheThirdPinsIt) {
    merge(1000, 3000);
    EXPECT_EQ(world.range_a(), 1000);
    EXPECT_EQ(world.range_b(), 3000);
    EXPECT_EQ(span(), 2000);
    merge(2000, 4000);
    EXPECT_EQ(world.range_a(), 2000);
    EXPECT_EQ(world.range_b(), 3000);
    EXPECT_EQ(span(), 1000);
    EXPECT_EQ(world.query_byte(CollisionQuery::kPinned), 0);
    merge(3500, 500);
    EXPECT_EQ(world.range_a(), 3500);
    EXPECT_EQ(world.range_b(), 3000);
    EXPECT_EQ(span(), 3595);
    EXPECT_EQ(world.query_byte(CollisionQuery::kPinned), 1);
    EXPECT_EQ(strength(), 1);  // no vehicle contact in this query
}

TEST_F(ContactRangesTest, NothingIsPinnedOnTheLevelsFirstFrame) {
    gPlayFrames.set(rdram(), 0);
    merge(1000, 3000);
    merge(2000, 4000);
    merge(3500, 500);
    EXPECT_EQ(world.range_a(), 3500);
    EXPECT_EQ(world.query_byte(CollisionQuery::kPinned), 0);
}

TEST_F(ContactRangesTest, EndsOutsideTheTurnWrapBy4095) {
    merge(-1, 4096);
    EXPECT_EQ(world.range_a(), 4094);
    EXPECT_EQ(world.range_b(), 1);
    EXPECT_EQ(ctx()->s32(reg::a0), 4094);
    EXPECT_EQ(ctx()->s32(reg::a1), 1);
}

TEST_F(ContactRangesTest, AfterAVehicleContactPinningRaisesTheStrengthOncePerQuery) {
    struct Case {
        uint8_t before, after;
    } cases[] = {{1, 8}, {8, 9}, {3, 4}};
    for (const Case& c : cases) {
        world.begin_query(0, 0, 0);
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kStrength), c.before);
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kVehicleContact), 1);
        merge(1000, 3000);
        merge(2000, 4000);
        merge(3500, 500);
        merge(1500, 1800);  // widens again, the strength stays
        EXPECT_EQ(strength(), c.after);
        EXPECT_EQ(world.query_byte(CollisionQuery::kStrengthRaised), 1);
    }
}

TEST_F(ContactRangesTest, TheAwayMergeTakesTheHalfTurnOppositeTheOtherCentre) {
    // A ratio of exactly 1 reads the arcsine's steep table at its first entry.
    const int32_t straight = test::code_segment::arcsin_top_entry(0) >> 4;
    struct Case {
        int32_t dx, dz;
        int32_t heading;
    } cases[] = {
        {0, 100, 0},                   // along +z
        {100, 0, straight},            // along +x
        {0, -100, straight + 1024},    // along -z
        {-100, 0, 3072},               // along -x
        {0, 0, 0},                     // the same place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
        world.begin_query(0, 0, 0);
        ctx()->set_s32(reg::v0, 500);
        ctx()->set_s32(reg::v1, 7);
        ctx()->set_s32(reg::a0, -500);
        ctx()->set_s32(reg::a2, 500 + c.dx);
        ctx()->set_s32(reg::a3, 99);
        ctx()->set_s32(reg::t0, -500 + c.dz);
        func_802CE204(rdram(), ctx());
        const auto wrap = [](int32_t end) { return end < 0 ? end + 4095 : end > 4095 ? end - 4095 : end; };
        EXPECT_EQ(world.range_a(), wrap(c.heading + 1024));
        EXPECT_EQ(world.range_b(), wrap(c.heading - 1024));
    }
}

TEST_F(ContactRangesTest, StrengthTakesTheRaisedValueOrEasesAndAReversingVehicleTurnsTheRange) {
    struct Case {
        uint8_t raised, working, stored;
        int16_t speed;
        uint32_t play_frames;
        uint16_t a, b;
        uint8_t strength;
        int16_t speed_after;
        uint16_t a_after, b_after;
    } cases[] = {
        {0, 1, 1, 5, 1, 10, 20, 1, 5, 10, 20},          // strength 1 with no raise stays 1
        {0, 1, 6, 5, 1, 10, 20, 5, 5, 10, 20},          // eases by one
        {1, 230, 3, 5, 1, 10, 20, 200, 5, 10, 20},      // a raise above 200 is stored as 200
        {1, 8, 1, 5, 1, 10, 20, 8, 5, 10, 20},
        {0, 1, 1, 0, 1, 10, 20, 1, 10, 10, 20},         // a stopped vehicle gets speed 10
        {0, 1, 1, 0, 0, 10, 20, 1, 0, 10, 20},          // but not on the level's first frame
        {0, 1, 1, -4, 1, 0, 4095, 1, -4, 2047, 2048},   // reversing turns the range
        {0, 1, 1, -4, 1, 100, 200, 1, -4, 2147, 2248},
    };
    for (const Case& c : cases) {
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kStrengthRaised), c.raised);
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kStrength), c.working);
        write_u8(rdram(), kMotion + VehicleMotion::kHitStrength, c.stored);
        write_s16(rdram(), kMotion + VehicleMotion::kSpeed, c.speed);
        gPlayFrames.set(rdram(), c.play_frames);
        world.set_range(c.a, c.b);
        ctx()->set_u32(reg::gp, kMotion);
        func_8029A914(rdram(), ctx());
        EXPECT_EQ(read_u8(rdram(), kMotion + VehicleMotion::kHitStrength), c.strength);
        EXPECT_EQ(read_s16(rdram(), kMotion + VehicleMotion::kSpeed), c.speed_after);
        EXPECT_EQ(world.range_a(), c.a_after);
        EXPECT_EQ(world.range_b(), c.b_after);
    }
}

}  // namespace
}  // namespace qv
