#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Block = PushBlock;
namespace Target = PushBlockTarget;
namespace Marker = PushBlockMarker;
namespace Query = CollisionQuery;
using qv::test::FakeSoundPlayer;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

// Block 0 stands at (3200, 64, -1600); sliding at 20 it moves to x 3220.
const std::string kAt = "0xC80, 0x40, 0xFFFFF9C0";
const std::string kSlidAt = "0xC94, 0x40, 0xFFFFF9C0";
constexpr uint32_t kBounceHeading = 0x111, kBisectorHeading = 0x222;

class PushBlockUpdateTest : public qv::test::LevelObjectsTest {
protected:
    PushBlockUpdateTest() {
        // Kind 0: radius 96, capture distance 10; kind 1: radius 64.
        seed_kind(0, 96, 10);
        seed_kind(1, 64, 10);
        for (uint32_t type = 0; type < 20; ++type) qv::write_s16(rdram(), gPushBlockSpeedCap.at(type), 100);
        qv::call_guest(rdram(), ctx(), func_802CE840);  // an empty key table
        set_angles(Query::kNoContactA, Query::kNoContactB);

        for (const char* name : {"func_802CE880", "func_802CE90C", "func_802CE958"}) {
            calls_.on(name, std::string(name) == "func_802CE880" ? 5 : 1).real();
        }
        calls_.on("sqrtf", 0, true).real();
        calls_.on("func_8026A610", 4).real();
        calls_.on("func_80291724", 1).real();
        calls_.on({{"func_802CDB70", 2}, {"func_802CEA68", 2}});
        calls_.on("func_8029B930").effect([this](uint8_t*, GuestCpuContext* ctx) { ctx->set_u32(qv::reg::v0, span_); });
        calls_.on("func_802CE3B8", 1).returns(kBounceHeading);
        calls_.on("func_802A6F6C").returns(kBisectorHeading);
        // The point advance moves along x by the speed; the floor keeps the height.
        calls_.on("func_802CE65C", 4).effect([](uint8_t* ram, GuestCpuContext* ctx) {
            qv::write_s32(ram, PointProbe::field(PointProbe::kStepX), ctx->s32(qv::reg::a0) + ctx->s32(qv::reg::a3));
            qv::write_s32(ram, PointProbe::field(PointProbe::kStepZ), ctx->s32(qv::reg::a1));
        });
        calls_.on("func_802CE6F8", 3).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, static_cast<uint32_t>(ctx->s32(qv::reg::a2)));
            qv::write_u8(ram, PointProbe::field(PointProbe::kFloorOwner), floor_owner_);
        });
        calls_.on("func_802CE4F0", 3).effect([this](uint8_t*, GuestCpuContext*) {
            set_angles(Query::kNoContactA, Query::kNoContactB);
        });
        // The vehicle-box test: touch_ boxes hit, by level object B and by the driven vehicle as told.
        calls_.on("func_802CDF94", 1).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, touch_);
            qv::write_u8(ram, PointProbe::field(PointProbe::kTouchedObject), by_object_b_);
            qv::write_u8(ram, PointProbe::field(PointProbe::kTouchedDriven), by_vehicle_);
            if (touch_contact_[1] != Query::kNoContactB) set_angles(touch_contact_[0], touch_contact_[1]);
        });
        calls_.on("func_802CE5BC", 6).effect([this](uint8_t*, GuestCpuContext*) {
            if (world_contact_[1] != Query::kNoContactB) set_angles(world_contact_[0], world_contact_[1]);
        });
    }

    void seed_kind(uint32_t kind, int16_t radius, int16_t capture) {
        qv::write_s16(rdram(), PushBlockKind::at(kind) + PushBlockKind::kRadius, radius);
        qv::write_s16(rdram(), PushBlockKind::at(kind) + PushBlockKind::kCaptureDistance, capture);
    }
    void set_angles(uint16_t a, uint16_t b) {
        qv::write_u16(rdram(), Query::field(Query::kContactAngleA), a);
        qv::write_u16(rdram(), Query::field(Query::kContactAngleB), b);
    }
    // A loose block of kind 0, at rest unless a speed is given.
    void place(uint32_t i, int32_t x = 3200, int32_t y = 64, int32_t z = -1600, int16_t speed = 0, uint8_t kind = 0) {
        const uint32_t r = Block::at(i);
        for (uint32_t b = 0; b < Block::kSize; ++b) qv::write_u8(rdram(), r + b, 0);
        qv::write_s32(rdram(), r + Block::kX, x);
        qv::write_s32(rdram(), r + Block::kY, y);
        qv::write_s32(rdram(), r + Block::kZ, z);
        qv::write_u8(rdram(), r + Block::kKind, kind);
        qv::write_s16(rdram(), r + Block::kSpeed, speed);
        qv::write_s16(rdram(), r + Block::kHeading, 0x64);
        if (gPushBlockCount.get(rdram()) <= static_cast<int32_t>(i)) gPushBlockCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    void add_target(uint32_t j, int32_t x, int32_t y, int32_t z, uint8_t kind = 0, int32_t bottom = -256) {
        const uint32_t t = Target::at(j);
        qv::write_s32(rdram(), t + Target::kX, x);
        qv::write_s32(rdram(), t + Target::kY, y);
        qv::write_s32(rdram(), t + Target::kZ, z);
        qv::write_s32(rdram(), t + Target::kBottom, bottom);
        qv::write_u8(rdram(), t + Target::kKind, kind);
        qv::write_u8(rdram(), t + Target::kOccupied, 0);
        qv::write_u32(rdram(), t + Target::kFirstStructure, 0x803F9330 + 96 * j);
        qv::write_u32(rdram(), t + Target::kStructureEnd, 0x803F9330 + 96 * (j + 1));
        if (gPushBlockTargetCount.get(rdram()) <= static_cast<int32_t>(j)) gPushBlockTargetCount.set(rdram(), static_cast<int32_t>(j + 1));
    }
    // Block i captured by target j, drop state as given.
    void capture(uint32_t i, uint32_t j, int32_t approach, int32_t base, int32_t frame, int32_t velocity) {
        qv::write_u8(rdram(), Block::at(i) + Block::kCaptured, 1);
        qv::write_u8(rdram(), Block::at(i) + Block::kTarget, static_cast<uint8_t>(j));
        qv::write_u8(rdram(), Target::at(j) + Target::kOccupied, 1);
        set(i, Block::kApproach, approach);
        set(i, Block::kDropBase, base);
        set(i, Block::kDropFrame, frame);
        set(i, Block::kDropVelocity, velocity);
    }
    void set(uint32_t i, uint32_t field, int32_t value) { qv::write_s32(rdram(), Block::at(i) + field, value); }
    int32_t word(uint32_t i, uint32_t field) { return qv::read_s32(rdram(), Block::at(i) + field); }
    int16_t speed(uint32_t i) { return qv::read_s16(rdram(), Block::at(i) + Block::kSpeed); }
    uint8_t byte(uint32_t i, uint32_t field) { return qv::read_u8(rdram(), Block::at(i) + field); }
    // One update with type T; the previous update's type given.
    void update(uint8_t type, uint8_t previous_type) {
        gPushBlockPrevVehicleType.set(rdram(), previous_type);
        gVehicleType.set(rdram(), type);
        qv::call_guest(rdram(), ctx(), func_802906C0, static_cast<uint32_t>(type));
    }
    void update(uint8_t type) { update(type, type); }
    // The player 5 world units on from the previous update's position.
    void player_travel_5(uint8_t type, int16_t vehicle_speed) {
        seed_words(gPushBlockPrevPlayerPos.address, {100, 200, 300});
        set_player(103, 204, 300, type);
        gPlayerSpeed.set(rdram(), vehicle_speed);
    }

    uint32_t touch_ = 0;
    uint8_t by_object_b_ = 0, by_vehicle_ = 0;
    uint8_t floor_owner_ = 0;
    uint32_t span_ = 1000;
    uint16_t touch_contact_[2] = {Query::kNoContactA, Query::kNoContactB};
    uint16_t world_contact_[2] = {Query::kNoContactA, Query::kNoContactB};
};

TEST_F(PushBlockUpdateTest, OnFootNothingMovesAndEveryLooseBlockIsASolidObstacle) {
    place(0, 3200, 64, -1600, 20);
    place(1, 6400, 64, -1600, 0, 1);
    place(2, 9600);
    qv::write_u8(rdram(), Block::at(2) + Block::kSettled, 1);
    set_player(50, 60, 70, 0);
    seed_words(gRouteObjectPos.address, {7, 8, 9});
    update(0, 3);
    const Lines golden = {"func_802CE4F0(" + kAt + ")",
                          "func_802CDF94(0x60)",
                          "func_802CE880(0, " + kAt + ", 0x60)",
                          "func_802CE4F0(0x1900, 0x40, 0xFFFFF9C0)",
                          "func_802CDF94(0x40)",
                          "func_802CE880(1, 0x1900, 0x40, 0xFFFFF9C0, 0x40)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    EXPECT_EQ(key_table(), (Lines{"key(0, " + kAt + ", 0x60)", "key(1, 0x1900, 0x40, 0xFFFFF9C0, 0x40)"}));
    EXPECT_EQ(word(0, Block::kX), 3200);
    EXPECT_EQ(speed(0), 0);
    // The previous-frame globals describe this frame.
    EXPECT_EQ(gPushBlockPrevVehicleType.get(rdram()), 0);
    EXPECT_EQ(guest_bytes(gPushBlockPrevPlayerPos.address, 12), guest_bytes(gPlayerPos.address, 12));
    EXPECT_EQ(guest_bytes(gPushBlockPrevObjectPos.address, 12), guest_bytes(gRouteObjectPos.address, 12));
}

TEST_F(PushBlockUpdateTest, APushIsThePushersTravelPlusTenWhenItQualifies) {
    struct Case {
        const char* name;
        uint8_t type, previous_type;
        int16_t vehicle_speed, cap;
        uint8_t by_object_b, by_vehicle;
        int16_t speed;  // after the update's friction
        uint8_t half_speed;
    };
    // The player travels 5, level object B 10 (6, 8, 0).
    const Case cases[] = {
        {"standing vehicle", 3, 3, 0, 100, 0, 1, 0, 1},
        {"standing type 9 pushes", 9, 9, 0, 100, 0, 1, 7, 1},
        {"moving vehicle", 3, 3, 4, 100, 0, 1, 7, 1},
        {"first touch after a vehicle change", 3, 2, 4, 100, 0, 1, 0, 1},
        {"cut to the cap", 3, 3, 4, 14, 0, 1, 6, 1},
        {"equal to the cap", 3, 3, 4, 15, 0, 0, 7, 0},
        {"object B whatever the vehicle", 3, 2, 0, 100, 1, 1, 12, 0},
        {"object B on foot: solid, stopped", 0, 0, 0, 100, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        calls_.clear();
        place(0);
        qv::call_guest(rdram(), ctx(), func_802CE840);
        qv::write_s16(rdram(), gPushBlockSpeedCap.at(c.type), c.cap);
        player_travel_5(c.type, c.vehicle_speed);
        seed_words(gPushBlockPrevObjectPos.address, {0, 0, 0});
        seed_words(gRouteObjectPos.address, {6, 8, 0});
        gSlowZone.set(rdram(), 0);
        touch_ = 0x100 | 1;  // only the low byte counts
        by_object_b_ = c.by_object_b;
        by_vehicle_ = c.by_vehicle;
        update(c.type, c.previous_type);
        EXPECT_EQ(speed(0), c.speed) << c.name;
        EXPECT_EQ(gSlowZone.get(rdram()), c.half_speed) << c.name;
        EXPECT_EQ(key_table().size(), c.type == 0 ? 1u : 0u) << c.name;
    }
    // A push moves nothing in its own frame; the golden list of a moving vehicle's push.
    calls_.clear();
    place(0);
    player_travel_5(3, 4);
    by_object_b_ = 0;
    by_vehicle_ = 1;
    update(3);
    const Lines golden = {"func_802CE4F0(" + kAt + ")",
                          "func_802CDF94(0x60)",
                          "sqrtf(f12=25.0)",
                          "func_802CE5BC(" + kAt + ", 0x60, 0xC8, 0)",
                          "func_802CDB70(0x60, 0)",
                          "func_802CE90C(0)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    EXPECT_EQ(word(0, Block::kX), 3200);
}

TEST_F(PushBlockUpdateTest, FrictionTakesASpeedOfTenThroughTwoAndMinusSixToRest) {
    place(0);
    player_travel_5(3, 4);
    seed_words(gPushBlockPrevPlayerPos.address, {103, 204, 300});  // no travel: sqrt 0 + 10
    touch_ = 1;
    update(3);
    touch_ = 0;
    std::vector<int32_t> xs = {word(0, Block::kX)};
    std::vector<int16_t> speeds = {speed(0)};
    for (int frame = 0; frame < 3; ++frame) {
        update(3);
        xs.push_back(word(0, Block::kX));
        speeds.push_back(speed(0));
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{3200, 3202, 3196, 3196}));
    EXPECT_EQ(speeds, (std::vector<int16_t>{2, -6, 0, 0}));
}

TEST_F(PushBlockUpdateTest, ANarrowContactJamsAWideOneTurnsTheBlock) {
    struct Case {
        const char* name;
        bool world;  // the contact comes from the building query (changed), else from the touch test
        uint32_t span;
        int16_t heading, speed;
        size_t keys;
    };
    const Case cases[] = {
        {"changed contact, span 300: bounce", true, 300, kBounceHeading, 12, 0},
        {"changed contact, span 299: jammed", true, 299, 0x64, 0, 1},
        {"kept contact, span 300: bisector", false, 300, kBisectorHeading, 12, 0},
    };
    for (const Case& c : cases) {
        calls_.clear();
        qv::call_guest(rdram(), ctx(), func_802CE840);
        place(0, 3200, 64, -1600, 20);
        span_ = c.span;
        const uint16_t contact[2] = {100, 500};
        for (int k = 0; k < 2; ++k) {
            (c.world ? world_contact_ : touch_contact_)[k] = contact[k];
            (c.world ? touch_contact_ : world_contact_)[k] = k == 0 ? Query::kNoContactA : Query::kNoContactB;
        }
        update(3);
        EXPECT_EQ(qv::read_s16(rdram(), Block::at(0) + Block::kHeading), c.heading) << c.name;
        EXPECT_EQ(speed(0), c.speed) << c.name;
        EXPECT_EQ(key_table().size(), c.keys) << c.name;
    }
    // The bounce's golden list: the slide, the building test, the span, the bounce, the release.
    calls_.clear();
    span_ = 300;
    world_contact_[0] = 100;
    world_contact_[1] = 500;
    touch_contact_[0] = Query::kNoContactA;
    touch_contact_[1] = Query::kNoContactB;
    place(0, 3200, 64, -1600, 20);
    update(3);
    const Lines golden = {"func_802CE958(0)",
                          "func_802CE65C(0xC80, 0xFFFFF9C0, 0x64, 0x14)",
                          "func_802CE6F8(0xC94, 0xFFFFF9C0, 0x40)",
                          "func_802CE4F0(" + kSlidAt + ")",
                          "func_802CDF94(0x60)",
                          "func_802CE5BC(" + kSlidAt + ", 0x60, 0xC8, 0)",
                          "func_802CDB70(0x60, 0)",
                          "func_8029B930()",
                          "func_802CE3B8(0x64)",
                          "func_802CE90C(0)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
}

TEST_F(PushBlockUpdateTest, AFullKeyTableLeavesAJammedBlockNonSolidButStopped) {
    for (uint32_t slot = 0; slot < KeyTableSlot::kCount; ++slot) qv::write_u32(rdram(), KeyTableSlot::at(slot), 0x40 + slot);
    place(0, 3200, 64, -1600, 20);
    world_contact_[0] = 100;
    world_contact_[1] = 500;
    span_ = 10;
    update(3);
    EXPECT_EQ(speed(0), 0);
    for (const std::string& key : key_table()) EXPECT_EQ(key.find("key(0,"), std::string::npos) << key;
    // Not an obstacle: it slides again in the next push.
    calls_.clear();
    qv::write_s16(rdram(), Block::at(0) + Block::kSpeed, 20);
    world_contact_[1] = Query::kNoContactB;
    update(3);
    EXPECT_EQ(word(0, Block::kX), 3240);
}

TEST_F(PushBlockUpdateTest, TheFirstBlockInIndexOrderCapturesAFreeTargetOfItsKindWithinTheDistance) {
    struct Case {
        const char* name;
        int32_t target_x;  // the block slides to 3220
        uint8_t target_kind, occupied, floor_owner;
        uint8_t captured;
    };
    const Case cases[] = {
        {"at the capture distance", 2900, 0, 0, 0, 1},   // (3220 - 2900) >> 5 = 10
        {"one unit beyond", 2868, 0, 0, 0, 0},           // 352 >> 5 = 11
        {"on a moving surface", 2900, 0, 0, 5, 0},
        {"target occupied", 2900, 0, 1, 0, 0},
        {"another kind", 2900, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        gPushBlockTargetCount.set(rdram(), 0);
        place(0, 3200, 64, -1600, 20);
        add_target(0, c.target_x, 64, -1600, c.target_kind);
        qv::write_u8(rdram(), Target::at(0) + Target::kOccupied, c.occupied);
        floor_owner_ = c.floor_owner;
        update(3);
        EXPECT_EQ(byte(0, Block::kCaptured), c.captured) << c.name;
        if (c.captured == 0) continue;
        EXPECT_EQ(byte(0, Block::kTarget), 0) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Target::at(0) + Target::kOccupied), 1) << c.name;
        EXPECT_EQ(word(0, Block::kDropBase), 64) << c.name;
        // The same frame's first approach step: 12 (20 after friction) of the 320 left.
        EXPECT_EQ(word(0, Block::kX), 3208) << c.name;
        EXPECT_EQ(word(0, Block::kApproach), 308) << c.name;
        EXPECT_EQ(speed(0), 12) << c.name;
    }
    // Two blocks near two targets of their kind: block 0 takes target 0 only, block 1 target 1.
    floor_owner_ = 0;
    gPushBlockTargetCount.set(rdram(), 0);
    place(0, 3200, 64, -1600, 20);
    place(1, 3200, 64, -1600, 20);
    add_target(0, 2900, 64, -1600);
    add_target(1, 2910, 64, -1600);
    update(3);
    EXPECT_EQ(byte(0, Block::kTarget), 0);
    EXPECT_EQ(byte(1, Block::kTarget), 1);
    EXPECT_EQ(byte(1, Block::kCaptured), 1);
}

TEST_F(PushBlockUpdateTest, TheApproachStepsBySpeedAndSnapsWhenItGetsNoCloser) {
    struct Case {
        const char* name;
        int32_t x, z;  // the block; the target is at (300, 400) or (0, 0)
        int32_t tx, tz;
        int16_t speed;
        int32_t x_after, z_after, approach_after;
    };
    const Case cases[] = {
        // ((300 << 10) / 500) x 50 >> 10 = 29; ((400 << 10) / 500) x 50 >> 10 = 39.
        {"towards +x +z", 0, 0, 300, 400, 50, 29, 39, 451},
        {"towards -x -z", 300, 400, 0, 0, 50, 271, 361, 451},
        {"speed 0 snaps", 0, 0, 300, 400, 0, 300, 400, 500},
        {"negative speed snaps", 0, 0, 300, 400, -6, 300, 400, 500},
    };
    for (const Case& c : cases) {
        calls_.clear();
        gPushBlockTargetCount.set(rdram(), 0);
        place(0, c.x, 64, c.z, c.speed);
        add_target(0, c.tx, 64, c.tz);
        capture(0, 0, 500, 64, 0, 0);
        update(3);
        EXPECT_EQ((std::vector<int32_t>{word(0, Block::kX), word(0, Block::kZ), word(0, Block::kApproach)}),
                  (std::vector<int32_t>{c.x_after, c.z_after, c.approach_after}))
            << c.name;
        EXPECT_EQ(speed(0), c.speed) << c.name;  // no friction while captured
        EXPECT_EQ(word(0, Block::kY), 64) << c.name;
    }
    // The distances before and after the step (-4, -5) that goes the wrong way.
    const Lines golden = {"func_8026A610(0, 0, 0x12C, 0x190)", "func_8026A610(0xFFFFFFFC, 0xFFFFFFFB, 0x12C, 0x190)"};
    EXPECT_TRUE(same_calls(lines_with("func_8026A610"), golden));
}

TEST_F(PushBlockUpdateTest, TheDropFollowsItsArcBouncesOnImpactsOfTwentyAndRestsBelow) {
    // A first fall from the rim at 64 into a hole whose bottom is -256.
    place(0, 0, 64, 0);
    add_target(0, 0, 64, 0);
    capture(0, 0, 0, 64, 0, 0);
    std::vector<int32_t> ys;
    for (int frame = 0; frame < 10; ++frame) {
        update(3);
        ys.push_back(word(0, Block::kY));
    }
    // y(n) = 64 - 4 n^2 down to the bottom; n = 9 passes it with an impact of |-324 + 256| = 68.
    EXPECT_EQ(ys, (std::vector<int32_t>{64, 60, 48, 28, 0, -36, -80, -132, -192, -256}));
    // Sound 100 on the arc's first frame; n = 0 leaves the block at its base, so the next frame plays it too.
    EXPECT_EQ(sounds_->events(), (Lines{"play(100) = 0x80500000", "play(100) = 0x80500040", "play(12) = 0x80500080"}));
    EXPECT_EQ((std::vector<int32_t>{word(0, Block::kDropVelocity), word(0, Block::kDropFrame), word(0, Block::kDropBase)}),
              (std::vector<int32_t>{34, 0, -256}));
    EXPECT_EQ(byte(0, Block::kCaptured), 1);

    struct Case {
        const char* name;
        int32_t frame, velocity;
        uint8_t settled;
    };
    // Frame 3 from 35 above the bottom with v = 0 lands 1 below it: impact |-36 + 16| = 20; with v = 1, 19.
    const Case cases[] = {{"impact 20 bounces", 3, 0, 0}, {"impact 19 rests", 3, 1, 1}};
    for (const Case& c : cases) {
        calls_.clear();
        sounds_->clear();
        gPushBlockMarkerCount.set(rdram(), 2);
        qv::write_u8(rdram(), Marker::at(0) + Marker::kTarget, 1);
        qv::write_u8(rdram(), Marker::at(1) + Marker::kTarget, 0);
        qv::write_u8(rdram(), Marker::at(0) + Marker::kDone, 0);
        qv::write_u8(rdram(), Marker::at(1) + Marker::kDone, 0);
        const int32_t base = -256 + 35 - c.velocity * 3;
        place(0, 0, base - 1, 0);
        capture(0, 0, 0, base, c.frame, c.velocity);
        update(3);
        EXPECT_EQ(word(0, Block::kY), -256) << c.name;
        EXPECT_EQ(byte(0, Block::kSettled), c.settled) << c.name;
        EXPECT_EQ(byte(0, Block::kCaptured), 1 - c.settled) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Marker::at(1) + Marker::kDone), c.settled) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Marker::at(0) + Marker::kDone), 0) << c.name;
        if (c.settled != 0) {
            EXPECT_TRUE(same_calls(calls_.lines(), {"func_802CEA68(0x803F9330, 0x803F9390)", "func_80291724(0)"})) << c.name;
            EXPECT_EQ(sounds_->events(), Lines{}) << c.name;
        } else {
            EXPECT_TRUE(calls_.lines().empty()) << c.name;
            EXPECT_EQ(sounds_->events(), (Lines{"play(12) = 0x805000C0"})) << c.name;
            EXPECT_EQ(word(0, Block::kDropVelocity), 10) << c.name;
            EXPECT_EQ(word(0, Block::kDropFrame), 0) << c.name;
        }
    }
    // A target without a marker fills none.
    qv::call_guest(rdram(), ctx(), func_80291724, 5u);
    EXPECT_EQ(qv::read_u8(rdram(), Marker::at(0) + Marker::kDone), 0);
}

TEST_F(PushBlockUpdateTest, TheSlideSoundStartsOnceWhileMovingAndStopsWithTheBlock) {
    place(0, 3200, 64, -1600, 20);
    std::vector<size_t> events;
    for (int frame = 0; frame < 4; ++frame) {  // 20 -> 12 -> 4 -> -4 -> 0
        update(3);
        events.push_back(sounds_->events().size());
    }
    EXPECT_EQ(sounds_->events(), (Lines{"play(7) = 0x80500000", "stop(0x80500000)"}));
    EXPECT_EQ(events, (std::vector<size_t>{1, 1, 1, 2}));

    struct Case {
        const char* name;
        uint32_t field;  // the state byte set while the sound plays
    };
    for (const Case& c : {Case{"captured", Block::kCaptured}, Case{"settled", Block::kSettled}}) {
        sounds_->handle_events();
        sounds_->clear();
        gPushBlockTargetCount.set(rdram(), 0);
        place(0, 3200, 64, -1600, 20);
        add_target(0, 0, 64, 0);
        qv::call_guest(rdram(), ctx(), func_80260650, kSoundPlayer, 7u, Block::at(0) + Block::kSlideSound);
        const uint32_t instance = qv::read_u32(rdram(), Block::at(0) + Block::kSlideSound);
        qv::write_u8(rdram(), Block::at(0) + c.field, 1);
        if (c.field == Block::kCaptured) set(0, Block::kApproach, 1 << 20);
        update(3);
        EXPECT_EQ(sounds_->events().back(), qv::test::call_line("stop", {instance})) << c.name;
    }
}

}  // namespace
