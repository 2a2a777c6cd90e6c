#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Box = ExplosiveBoxRecord;
namespace Query = CollisionQuery;
using qv::test::FakeSoundPlayer;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kModeFrame = 0x1234;
constexpr uint32_t kFirstSound = FakeSoundPlayer::kPool;
// Box 0 stands at (3200, 64, -1600); sliding at 20 it moves to x 3220.
const std::string kAt = "0xC80, 0x40, 0xFFFFF9C0";
const std::string kSlidAt = "0xC94, 0x40, 0xFFFFF9C0";

class ExplosiveBoxUpdateTest : public qv::test::LevelObjectsTest {
protected:
    ExplosiveBoxUpdateTest() {
        // Kind 0: hit radius 96, building-hit radius of a pushed box 128.
        seed_halves(ExplosiveBoxKind::at(0) + ExplosiveBoxKind::kHitRadius, {96, 128});
        for (uint32_t type = 0; type < 20; ++type) qv::write_s16(rdram(), gExplosiveBoxPushCap.at(type), 100);
        qv::call_guest(rdram(), ctx(), func_802CE840);  // an empty key table
        gModeFrames.set(rdram(), kModeFrame);
        gCurrentLevel.set(rdram(), 1);
        set_angles(Query::kNoContactA, Query::kNoContactB);

        calls_.on("func_8028DD64", 1).real();
        calls_.on("func_8028DE94").real();
        calls_.on({{"func_802CDAE8", 2}, {"func_802CDA10", 3}, {"func_802CE3B8", 1}, {"func_802A6F6C"},
                   {"func_8029B930"}, {"func_802CE5BC", 6}, {"func_802CDB70", 2}});
        for (const char* name : {"func_802CE880", "func_802CE90C", "func_802CE958"}) {
            calls_.on(name, std::string(name) == "func_802CE880" ? 5 : 1).real();
        }
        calls_.on("sqrtf", 0, true).real();
        // The point advance moves along x by the speed; the floor keeps the height on ordinary ground.
        calls_.on("func_802CE65C", 4).effect([](uint8_t* ram, GuestCpuContext* ctx) {
            qv::write_s32(ram, PointProbe::field(PointProbe::kStepX), ctx->s32(qv::reg::a0) + ctx->s32(qv::reg::a3));
            qv::write_s32(ram, PointProbe::field(PointProbe::kStepZ), ctx->s32(qv::reg::a1));
        });
        calls_.on("func_802CE6F8", 3).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
            ctx->set_u32(qv::reg::v0, static_cast<uint32_t>(ctx->s32(qv::reg::a2) + floor_rise_));
            qv::write_u8(ram, PointProbe::field(PointProbe::kFloorOwner), 0);
        });
        calls_.on("func_802CE4F0", 3).effect([](uint8_t* ram, GuestCpuContext* ctx) {
            for (uint32_t axis = 0; axis < 3; ++axis) {
                qv::write_s32(ram, Query::field(Query::kX + 4 * axis), ctx->s32(qv::reg::a0 + static_cast<int>(axis)));
            }
            qv::write_u16(ram, Query::field(Query::kContactAngleA), Query::kNoContactA);
            qv::write_u16(ram, Query::field(Query::kContactAngleB), Query::kNoContactB);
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

    void set_angles(uint16_t a, uint16_t b) {
        qv::write_u16(rdram(), Query::field(Query::kContactAngleA), a);
        qv::write_u16(rdram(), Query::field(Query::kContactAngleB), b);
    }
    // An active box of kind 0, at rest unless a speed is given.
    void place(uint32_t i, int32_t x = 3200, int32_t y = 64, int32_t z = -1600, int16_t speed = 0) {
        const uint32_t box = Box::at(i);
        qv::write_s32(rdram(), box + Box::kX, x);
        qv::write_s32(rdram(), box + Box::kY, y);
        qv::write_s32(rdram(), box + Box::kZ, z);
        qv::write_u8(rdram(), box + Box::kActive, 1);
        qv::write_s16(rdram(), box + Box::kPushSpeed, speed);
        qv::write_s16(rdram(), box + Box::kHeading, 0x64);
        if (gExplosiveBoxCount.get(rdram()) <= static_cast<int32_t>(i)) gExplosiveBoxCount.set(rdram(), static_cast<int32_t>(i + 1));
    }
    void field16(uint32_t i, uint32_t offset, int16_t value) { qv::write_s16(rdram(), Box::at(i) + offset, value); }
    int16_t half(uint32_t i, uint32_t offset) { return qv::read_s16(rdram(), Box::at(i) + offset); }
    void arm(uint32_t i, int16_t fuse = 0, int16_t length = 0) {
        qv::write_u32(rdram(), Box::at(i) + Box::kArmed, 1);
        field16(i, Box::kFuse, fuse);
        field16(i, Box::kFuseLength, length);
    }
    // One update with type T, the previous update's type and player position given.
    void update(uint8_t type, uint8_t previous_type) {
        gExplosiveBoxPrevVehicleType.set(rdram(), previous_type);
        gVehicleType.set(rdram(), type);
        qv::call_guest(rdram(), ctx(), func_8028DF14, static_cast<uint32_t>(type));
    }
    void update(uint8_t type) { update(type, type); }
    // The sound events without the instances they got.
    Lines sound_events() {
        Lines found;
        for (const std::string& e : sounds_->events()) found.push_back(e.substr(0, e.find(" = ")));
        return found;
    }

    uint32_t touch_ = 0;
    uint8_t by_object_b_ = 0, by_vehicle_ = 0;
    uint16_t touch_contact_[2] = {Query::kNoContactA, Query::kNoContactB};
    uint16_t world_contact_[2] = {Query::kNoContactA, Query::kNoContactB};
    int32_t floor_rise_ = 0;
};

TEST_F(ExplosiveBoxUpdateTest, TheFlashStepGrowsAsTheFuseRunsOutAndReflectsAtTheEnds) {
    struct Case {
        const char* name;
        int16_t fuse, length, level;
        uint8_t falling;
        int16_t level_after;
        uint8_t falling_after;
    };
    const Case cases[] = {
        {"just after arming: step 0", 600, 600, 40, 0, 40, 0},
        {"half way: step 25", 301, 600, 100, 0, 125, 0},
        {"falling half way", 301, 600, 100, 1, 75, 1},
        {"fuse out: step 50", 1, 600, 10, 0, 60, 0},
        {"reflected at 256", 2, 600, 230, 0, 231, 1},  // 230 + 49 = 279 -> 510 - 279
        {"reflected at 0", 2, 600, 20, 1, 29, 0},      // 20 - 49 = -29 -> 29
        {"no fuse: no flash", 0, 0, 40, 0, 40, 0},
    };
    for (const Case& c : cases) {
        place(0);
        arm(0, c.fuse, c.length);
        field16(0, Box::kFlash, c.level);
        qv::write_u8(rdram(), Box::at(0) + Box::kFlashFalling, c.falling);
        update(3);
        EXPECT_EQ(half(0, Box::kFlash), c.level_after) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kFlashFalling), c.falling_after) << c.name;
    }
    // An unarmed box does not flash and its fuse does not run.
    place(0);
    qv::write_u32(rdram(), Box::at(0) + Box::kArmed, 0);
    field16(0, Box::kFuse, 2);
    field16(0, Box::kFuseLength, 600);
    field16(0, Box::kFlash, 40);
    update(3);
    EXPECT_EQ(half(0, Box::kFlash), 40);
    EXPECT_EQ(half(0, Box::kFuse), 2);
}

TEST_F(ExplosiveBoxUpdateTest, AFirstTouchArmsOnceWithOneArmedSound) {
    place(0);
    place(1, 6400);
    touch_ = 1;
    update(3, 2);  // the type changed since the last update: no push
    const Lines golden = {"func_802CE4F0(" + kAt + ")",
                          "func_802CDF94(0x60)",
                          "func_8028DE94()",
                          "func_802CE90C(0x100)",
                          "func_802CE4F0(0x1900, 0x40, 0xFFFFF9C0)",
                          "func_802CDF94(0x60)",
                          "func_8028DE94()",
                          "func_802CE90C(0x101)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    EXPECT_EQ(sounds_->events(), (Lines{"play(115) = 0x80500000"}));
    EXPECT_EQ(qv::read_u32(rdram(), Box::at(0) + Box::kArmedSound), kFirstSound);
    EXPECT_EQ(qv::read_u32(rdram(), Box::at(1) + Box::kArmedSound), 0u);
    for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(qv::read_u32(rdram(), Box::at(i) + Box::kArmed), kModeFrame);

    calls_.clear();
    gModeFrames.set(rdram(), kModeFrame + 1);
    update(3, 2);
    EXPECT_EQ(lines_with("func_8028DE94"), Lines{});
    EXPECT_EQ(sounds_->events().size(), 1u);
    EXPECT_EQ(qv::read_u32(rdram(), Box::at(1) + Box::kArmed), kModeFrame);
}

TEST_F(ExplosiveBoxUpdateTest, TheArmedSoundMovesToTheLowestArmedBoxWhenItsBoxExplodes) {
    place(0);
    place(1);
    place(2);
    place(3);
    arm(0, 1, 600);  // explodes in this update
    arm(2, 500, 600);
    arm(3, 500, 600);
    sounds_->clear();
    qv::call_guest(rdram(), ctx(), func_80260650, kSoundPlayer, 0x73u, Box::at(0) + Box::kArmedSound);
    update(3);
    EXPECT_EQ(sounds_->events(), (Lines{"play(115) = 0x80500000", "stop(0x80500000)", "play(115) = 0x80500040",
                                        "play(16) = 0x80500080"}));
    EXPECT_EQ(qv::read_u32(rdram(), Box::at(2) + Box::kArmedSound), kFirstSound + 0x40);
    EXPECT_EQ(qv::read_u32(rdram(), Box::at(3) + Box::kArmedSound), 0u);
    EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kActive), 0);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 10);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 400);
}

TEST_F(ExplosiveBoxUpdateTest, ThePushIsTheTravelPlusEightCappedByTypeThenFriction) {
    struct Case {
        const char* name;
        uint8_t previous_type;
        int32_t level;
        int16_t cap;
        int16_t speed;  // after the update's friction
    };
    const Case cases[] = {
        {"first frame after a vehicle change", 2, 1, 100, 0},
        {"travel 5 + 8, friction 8", 3, 1, 100, 5},
        {"capped at 10", 3, 1, 10, 2},
        {"no cap on level 34", 3, 34, 10, 5},
        {"friction 4 on level 43", 3, 43, 100, 9},
    };
    for (const Case& c : cases) {
        place(0);
        arm(0);
        gCurrentLevel.set(rdram(), c.level);
        qv::write_s16(rdram(), gExplosiveBoxPushCap.at(3), c.cap);
        seed_words(gExplosiveBoxPrevPlayerPos.address, {100, 200, 300});
        set_player(103, 204, 300, 3);
        touch_ = 1;
        update(3, c.previous_type);
        EXPECT_EQ(half(0, Box::kPushSpeed), c.speed) << c.name;
        EXPECT_EQ(gExplosiveBoxPrevVehicleType.get(rdram()), 3) << c.name;
        EXPECT_EQ(qv::read_s32(rdram(), gExplosiveBoxPrevPlayerPos.at(0)), 103) << c.name;
    }
}

TEST_F(ExplosiveBoxUpdateTest, APushedBoxTestsBuildingsStartsTheSlideSoundAndTheMessageInType4) {
    place(0);
    arm(0);
    field16(0, Box::kBurstDamage, 200);  // burst radius 0: direct damage
    seed_words(gExplosiveBoxPrevPlayerPos.address, {100, 200, 300});
    set_player(103, 204, 300, 4);
    touch_ = 1;
    by_vehicle_ = 1;
    update(4);
    const Lines golden = {"func_802CE4F0(" + kAt + ")",
                          "func_802CDF94(0x60)",
                          "sqrtf(f12=25.0)",
                          "func_802CE5BC(" + kAt + ", 0x60, 0xC9, 0)",
                          "func_802CDB70(0x80, 0xC8)",
                          "func_802CE90C(0x100)",
                          "func_8026AD30(0x54)"};
    EXPECT_TRUE(same_calls(calls_.lines(), golden));
    EXPECT_EQ(sounds_->events(), (Lines{"play(7) = 0x80500000"}));
    EXPECT_EQ(gSlowZone.get(rdram()), 1);
    EXPECT_EQ(half(0, Box::kPushSpeed), 5);
}

TEST_F(ExplosiveBoxUpdateTest, TheTravelsSumOfSquaresWrapsIn32Bits) {
    place(0);
    arm(0);
    seed_words(gExplosiveBoxPrevPlayerPos.address, {0, 0, 0});
    set_player(46341, 0, 0, 3);  // 46341 squared passes 2^31
    touch_ = 1;
    update(3);
    EXPECT_EQ(lines_with("sqrtf"), Lines{"sqrtf(f12=-2.14748e+09)"});
}

TEST_F(ExplosiveBoxUpdateTest, OnFootEveryActiveBoxIsAnObstacleEachFrameTouchedOrNot) {
    place(0, 3200, 64, -1600, 30);
    place(1, 6400);
    place(2, 9600);
    qv::write_u8(rdram(), Box::at(2) + Box::kActive, 0);
    for (int frame = 0; frame < 2; ++frame) {
        calls_.clear();
        touch_ = static_cast<uint32_t>(frame);
        update(0);
        // A touch on foot computes a push (the building test runs with it); the obstacle entry stops it.
        Lines golden = {"func_802CE4F0(" + kAt + ")", "func_802CDF94(0x60)"};
        if (frame == 1) {
            golden.insert(golden.end(), {"sqrtf(f12=0.0)", "func_802CE5BC(" + kAt + ", 0x60, 0xC9, 0)",
                                         "func_802CDB70(0x80, 0)"});
        }
        golden.insert(golden.end(), {"func_802CE880(0x100, " + kAt + ", 0x60)",
                                     "func_802CE4F0(0x1900, 0x40, 0xFFFFF9C0)",
                                     "func_802CDF94(0x60)"});
        if (frame == 1) {
            golden.insert(golden.end(), {"sqrtf(f12=0.0)", "func_802CE5BC(0x1900, 0x40, 0xFFFFF9C0, 0x60, 0xC9, 0)",
                                         "func_802CDB70(0x80, 0)"});
        }
        golden.push_back("func_802CE880(0x101, 0x1900, 0x40, 0xFFFFF9C0, 0x60)");
        EXPECT_TRUE(same_calls(calls_.lines(), golden)) << "frame " << frame;
        EXPECT_EQ(key_table(), (Lines{"key(0x100, " + kAt + ", 0x60)", "key(0x101, 0x1900, 0x40, 0xFFFFF9C0, 0x60)"}));
        EXPECT_EQ(half(0, Box::kPushSpeed), 0);
        EXPECT_EQ(qv::read_u32(rdram(), Box::at(0) + Box::kArmed), 0u);
    }
    // Boarding a vehicle releases them in the next update.
    update(3, 0);
    EXPECT_EQ(key_table(), Lines{});
}

TEST_F(ExplosiveBoxUpdateTest, AFullKeyTableLeavesAnOnFootBoxNonSolidButStopped) {
    for (uint32_t slot = 0; slot < KeyTableSlot::kCount; ++slot) qv::write_u32(rdram(), KeyTableSlot::at(slot), 7 + slot);
    place(0, 3200, 64, -1600, 30);
    update(0);
    EXPECT_EQ(half(0, Box::kPushSpeed), 0);
    qv::call_guest(rdram(), ctx(), func_802CE958, 0x100u);
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
}

TEST_F(ExplosiveBoxUpdateTest, ContactsBlockTakeTheBisectorOrBounce) {
    struct Case {
        const char* name;
        uint32_t touch;
        uint16_t touch_contact[2];
        uint16_t world_contact[2];
        uint32_t span;
        Lines tail;  // the calls after the world query and the building test
        int16_t heading, speed;
    };
    const Case cases[] = {
        {"span 99 blocks", 0, {0, 4095}, {1000, 1099}, 99,
         {"func_8029B930()", "func_802CE880(0x100, " + kSlidAt + ", 0x60)"}, 0x64, 0},
        {"a wider vehicle contact takes the bisector", 1, {1000, 1500}, {0, 4095}, 500,
         {"func_8029B930()", "func_802A6F6C()", "func_802CE90C(0x100)"}, 1250, 12},
        {"a changed world contact bounces", 0, {0, 4095}, {200, 900}, 700,
         {"func_8029B930()", "func_802CE3B8(0x64)", "func_802CE90C(0x100)"}, 3000, 12},
    };
    for (const Case& c : cases) {
        calls_.clear();
        place(0, 3200, 64, -1600, 20);
        arm(0);
        touch_ = c.touch;
        touch_contact_[0] = c.touch_contact[0];
        touch_contact_[1] = c.touch_contact[1];
        world_contact_[0] = c.world_contact[0];
        world_contact_[1] = c.world_contact[1];
        calls_.on("func_8029B930").returns(c.span);
        calls_.on("func_802A6F6C").returns(1250);
        calls_.on("func_802CE3B8", 1).returns(3000);
        // The touching player stands still: the push gives 0 + 8, then the slide of 20 gone, friction.
        seed_words(gExplosiveBoxPrevPlayerPos.address, {0, 0, 0});
        set_player(0, 0, 0, 3);
        update(3, c.touch ? 3 : 2);
        Lines golden = {"func_802CE958(0x100)", "func_802CE65C(0xC80, 0xFFFFF9C0, 0x64, 0x14)",
                        "func_802CE6F8(0xC94, 0xFFFFF9C0, 0x40)", "func_802CE4F0(" + kSlidAt + ")",
                        "func_802CDF94(0x60)"};
        if (c.touch) golden.push_back("sqrtf(f12=0.0)");
        golden.push_back("func_802CE5BC(" + kSlidAt + ", 0x60, 0xC9, 0)");
        golden.push_back("func_802CDB70(0x80, 0)");
        golden.insert(golden.end(), c.tail.begin(), c.tail.end());
        EXPECT_TRUE(same_calls(calls_.lines(), golden)) << c.name;
        EXPECT_EQ(half(0, Box::kHeading), c.heading) << c.name;
        // A touch with the player at rest sets 8, friction takes it to 0; else 20 - 8.
        EXPECT_EQ(half(0, Box::kPushSpeed), c.touch ? 0 : c.speed) << c.name;
        // Released while blocked? Only the blocked box stays in the table.
        EXPECT_EQ(key_table().size(), c.span == 99 ? 1u : 0u) << c.name;
        qv::call_guest(rdram(), ctx(), func_802CE90C, 0x100u);
    }
}

TEST_F(ExplosiveBoxUpdateTest, ABuildingHitExplodesTheBoxAndItsBurstComesOnTheFifthUpdate) {
    struct Case {
        const char* name;
        int16_t radius;
        Lines burst;
    };
    const Case cases[] = {
        {"burst radius 0: the damage went to the part hit", 0, {}},
        {"burst radius 3", 3, {"func_802CDAE8(0xC8, 3)"}},
    };
    for (const Case& c : cases) {
        calls_.clear();
        sounds_->clear();
        place(0, 3200, 64, -1600, 20);
        field16(0, Box::kBurstRadius, c.radius);
        field16(0, Box::kBurstDamage, 200);
        calls_.on("func_802CDB70", 2).returns(1);
        update(3, 2);
        const Lines golden = {"func_802CE958(0x100)",
                              "func_802CE65C(0xC80, 0xFFFFF9C0, 0x64, 0x14)",
                              "func_802CE6F8(0xC94, 0xFFFFF9C0, 0x40)",
                              "func_802CE4F0(" + kSlidAt + ")",
                              "func_802CDF94(0x60)",
                              "func_802CE5BC(" + kSlidAt + ", 0x60, 0xC9, 0)",
                              std::string("func_802CDB70(0x80, ") + (c.radius == 0 ? "0xC8)" : "0)"),
                              "func_8028DD64(0)",
                              "func_802CDA10(" + kSlidAt + ")",
                              "func_802CE90C(0x100)"};
        EXPECT_TRUE(same_calls(calls_.lines(), golden)) << c.name;
        EXPECT_EQ(sound_events(), Lines{"play(16)"}) << c.name;  // no slide sound for it
        EXPECT_EQ(half(0, Box::kPushSpeed), 12) << c.name;
        calls_.on("func_802CDB70", 2).returns(0);
        for (int later = 1; later <= 4; ++later) {
            calls_.clear();
            update(3);
            EXPECT_TRUE(same_calls(calls_.lines(), {})) << c.name << ", update " << later;
        }
        qv::write_s32(rdram(), Box::at(0) + Box::kX, 5000);  // the box's last position
        update(3);
        EXPECT_TRUE(same_calls(calls_.lines(), c.burst)) << c.name;
        EXPECT_EQ(qv::read_s32(rdram(), Query::field(Query::kX)), 5000) << c.name;
        EXPECT_EQ(qv::read_s32(rdram(), Query::field(Query::kZ)), -1600) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kBurstCountdown), 0) << c.name;
    }
}

TEST_F(ExplosiveBoxUpdateTest, ObjectBsTouchFailsTheLevelAndExplodesTheBoxOnce) {
    struct Case {
        const char* name;
        int16_t speed;
        bool fuse_out;
        Lines golden;
        Lines sounds;
    };
    const Case cases[] = {
        {"unarmed box at rest: no armed sound", 0, false,
         {"func_802CE4F0(" + kAt + ")", "func_802CDF94(0x60)", "func_8028DD64(0)", "func_802CDA10(" + kAt + ")",
          "func_802CE90C(0x100)"},
         {"play(16)"}},
        {"sliding box: no building test for it", 20, false,
         {"func_802CE958(0x100)", "func_802CE65C(0xC80, 0xFFFFF9C0, 0x64, 0x14)",
          "func_802CE6F8(0xC94, 0xFFFFF9C0, 0x40)", "func_802CE4F0(" + kSlidAt + ")", "func_802CDF94(0x60)",
          "func_8028DD64(0)", "func_802CDA10(" + kSlidAt + ")", "func_802CE90C(0x100)"},
         {"play(16)"}},
        {"a box its fuse exploded is not exploded again", 0, true,
         {"func_8028DD64(0)", "func_802CDA10(" + kAt + ")", "func_802CE4F0(" + kAt + ")", "func_802CDF94(0x60)",
          "func_802CE90C(0x100)"},
         {"play(16)"}},
    };
    for (const Case& c : cases) {
        calls_.clear();
        sounds_->clear();
        gFailRequest.set(rdram(), 0);
        place(0, 3200, 64, -1600, c.speed);
        qv::write_u32(rdram(), Box::at(0) + Box::kArmed, 0);
        qv::write_u8(rdram(), Box::at(0) + Box::kBurstCountdown, 0);
        if (c.fuse_out) arm(0, 1, 0);
        touch_ = 1;
        by_object_b_ = 1;
        update(3);
        EXPECT_TRUE(same_calls(calls_.lines(), c.golden)) << c.name;
        EXPECT_EQ(sound_events(), c.sounds) << c.name;
        EXPECT_EQ(gFailRequest.get(rdram()), 1) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kActive), 0) << c.name;
        EXPECT_EQ(qv::read_u32(rdram(), Box::at(0) + Box::kArmedSound), 0u) << c.name;
        EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kBurstCountdown), 5) << c.name;
    }
}

TEST_F(ExplosiveBoxUpdateTest, TheSlideSoundFollowsTheSpeedAndTheMessageIsOnlyForType4) {
    for (uint8_t type : {3, 4}) {
        calls_.clear();
        sounds_->clear();
        place(0, 3200, 64, -1600, 24);
        update(type);
        EXPECT_EQ(half(0, Box::kPushSpeed), 16);
        EXPECT_EQ(sounds_->events(), Lines{"play(7) = 0x80500000"});
        EXPECT_EQ(lines_with("func_8026AD30"), type == 4 ? Lines{"func_8026AD30(0x54)"} : Lines{}) << int{type};
        update(type);  // still sliding: the sound goes on
        EXPECT_EQ(sounds_->events().size(), 1u);
        update(type);  // at rest: stopped
        EXPECT_EQ(sounds_->events(), (Lines{"play(7) = 0x80500000", "stop(0x80500000)"}));
        sounds_->handle_events();
        EXPECT_EQ(qv::read_u32(rdram(), Box::at(0) + Box::kSlideSound), 0u);
        EXPECT_EQ(lines_with("func_8026AD30").size(), type == 4 ? 1u : 0u);
    }
}

TEST_F(ExplosiveBoxUpdateTest, TheRidingStepMovesRefloorsAndBuildingTestsRidingBoxes) {
    place(0);
    place(1, 6400);
    place(2, 9600);
    qv::write_u8(rdram(), Box::at(0) + Box::kRiding, 1);
    qv::write_u8(rdram(), Box::at(1) + Box::kRiding, 1);
    qv::write_u8(rdram(), Box::at(1) + Box::kActive, 0);  // exploded: left alone
    qv::write_u8(rdram(), Box::at(2) + Box::kRiding, 0);
    field16(0, Box::kSurfaceA, 12);
    field16(0, Box::kSurfaceB, -7);
    field16(0, Box::kBurstDamage, 300);
    qv::write_u8(rdram(), Box::at(0) + Box::kFloorOwner, 9);
    floor_rise_ = 50;
    calls_.on("func_802AAE1C", 5).effect([](uint8_t* ram, GuestCpuContext* ctx) {
        qv::write_s32(ram, ctx->u32(qv::reg::a3), 1000);
        qv::write_s32(ram, qv::guest_arg_u32(ram, ctx, 4), 2000);
    });
    for (uint32_t hit : {0u, 1u}) {
        calls_.clear();
        calls_.on("func_802CDB70", 2).returns(hit);
        qv::call_guest(rdram(), ctx(), func_8028F794, 0x106u);
        const int32_t y = 64 + 50 * static_cast<int32_t>(hit + 1);
        Lines golden = {"func_802AAE1C(6, 0xC, 0xFFFFFFF9, 0x8039B070, 0x8039B078)",
                        qv::test::call_line("func_802CE6F8", {1000, 2000, static_cast<uint32_t>(y - 50)}),
                        qv::test::call_line("func_802CE4F0", {1000, static_cast<uint32_t>(y), 2000}),
                        "func_802CDB70(0x60, 0x12C)"};
        if (hit) golden.insert(golden.end(), {"func_8028DD64(0)", qv::test::call_line("func_802CDA10", {1000, static_cast<uint32_t>(y), 2000})});
        EXPECT_TRUE(same_calls(calls_.lines(), golden)) << hit;
        EXPECT_EQ(qv::read_s32(rdram(), Box::at(0) + Box::kY), y);
        EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kFloorOwner), 9);
    }
    EXPECT_EQ(qv::read_u8(rdram(), Box::at(0) + Box::kActive), 0);
    calls_.clear();
    qv::call_guest(rdram(), ctx(), func_8028F794, 6u);
    EXPECT_TRUE(same_calls(calls_.lines(), {}));
}

}  // namespace
