// The driver on foot: the get-out spot tests and placement, footsteps, the
// states that freeze or shield the driver, and the idle animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"
#include "tests/support/module_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using OnFootInstance::kLayout;
constexpr uint32_t kTable = 0x803ED460;
constexpr uint32_t kMotion = 0x803ED760;
constexpr uint32_t kRules = 0x80305CB1;

class OnFootTest : public test::ModuleTest {
protected:
    OnFootTest() {
        write_u32(rdram(), kLayout.model, kModel);
        write_s8(rdram(), kRules, -1);  // no rules
        write_u8(rdram(), OnFootInstance::kSide, 1);
        write_s32(rdram(), gPlayerPos.at(0), 10000);
        write_s32(rdram(), gPlayerPos.at(1), 2000);
        write_s32(rdram(), gPlayerPos.at(2), 30000);
        // Each spot test notes where it looked.
        calls_.on("func_8029A800").effect([this](uint8_t* ram, GuestCpuContext*) {
            spots_.push_back({read_s32(ram, kLayout.x()), read_s32(ram, kLayout.z())});
        });
    }
    uint32_t get_out(int32_t base) {
        ctx()->set_s32(reg::a0, base);
        func_802AE888(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
    void update() { func_802AEEC8(rdram(), ctx()); }
    void set_speed(int16_t speed) { write_s16(rdram(), kMotion + VehicleMotion::kSpeed, speed); }

    struct Spot {
        int32_t x, z;
        bool operator==(const Spot&) const = default;
    };
    std::vector<Spot> spots_;
};

TEST_F(OnFootTest, GetOutTestsEachStepThenTheFullDistance) {
    struct Case {
        int32_t base;
        int8_t factor;  // 0: no rule
        uint8_t side;
        std::vector<int32_t> offsets;
    };
    for (const Case& c : {Case{0, 0, 0, {0, 0}}, Case{250, 0, 0, {0, 100, 200, 250}}, Case{200, 0, 0, {0, 100, 200, 200}},
                          Case{100, -2, 0, {-200}}, Case{300, 1, 3, {0, 100, 200, 300, 300}}}) {
        spots_.clear();
        if (c.factor != 0) {
            seed_bytes(kRules, {5, 1, c.side, static_cast<uint8_t>(c.factor), 0, 0xFF});
        } else {
            write_s8(rdram(), kRules, -1);
        }
        gCurrentLevel.set(rdram(), 5);
        gVehicleType.set(rdram(), 1);
        ASSERT_EQ(get_out(c.base), 1u) << c.base;
        std::vector<Spot> expected;
        for (int32_t d : c.offsets) {
            expected.push_back(c.side == 3 ? Spot{10000 - d, 30000} : Spot{10000, 30000 + d});
        }
        EXPECT_EQ(spots_, expected) << c.base << " " << int{c.factor};
        EXPECT_EQ(read_u8(rdram(), OnFootInstance::kPlacing), 0);
        EXPECT_EQ(gStreakOff.get(rdram()), 0);
    }
}

TEST_F(OnFootTest, GetOutIsRefusedOnTheClosedSideOrABlockedSpot) {
    write_u8(rdram(), OnFootInstance::kSide, 0);
    EXPECT_EQ(get_out(200), 0u);
    EXPECT_TRUE(spots_.empty());
    EXPECT_EQ(read_u8(rdram(), OnFootInstance::kWalkingOut), 0);

    write_u8(rdram(), OnFootInstance::kSide, 1);
    calls_.on("func_802BE77C").effect([this](uint8_t* ram, GuestCpuContext*) {
        if (spots_.size() == 2) write_u8(ram, 0x803A7424, 1);
    });
    EXPECT_EQ(get_out(500), 0u);
    EXPECT_EQ(spots_.size(), 2u);
    EXPECT_EQ(read_u8(rdram(), OnFootInstance::kWalkingOut), 0);
    EXPECT_EQ(read_s32(rdram(), kLayout.z()), 30100);  // the last tested spot stays
}

// The spot test is a guest function of its own, in the lookup: it moves the
// driver to the spot on the side, runs the collision query there and answers
// whether the query's hit byte stayed clear.
TEST_F(OnFootTest, TheSpotTestStandsAtItsOwnAddress) {
    ASSERT_TRUE(is_guest_function_address(0x802AEC3C));
    struct Case {
        uint8_t side;
        int32_t d;
        uint8_t vehicle_type;
        bool blocked;
        Spot spot;
        uint32_t free;
    };
    for (const Case& c : {Case{0, 300, 1, false, {10000, 30300}, 1}, Case{1, 300, 1, false, {10000, 29700}, 1},
                          Case{2, -200, 1, false, {9800, 30000}, 1}, Case{3, 300, 11, false, {9700, 30000}, 1},
                          Case{0, 100, 1, true, {10000, 30100}, 0}}) {
        SCOPED_TRACE(testing::Message() << "side " << int{c.side} << " offset " << c.d);
        spots_.clear();
        calls_.clear();
        gVehicleType.set(rdram(), c.vehicle_type);
        calls_.on("func_802BE77C").effect([&](uint8_t* ram, GuestCpuContext*) {
            write_u8(ram, 0x803A7424, c.blocked ? 1 : 0);
        });
        ctx()->set_u32(reg::a0, c.side);
        ctx()->set_s32(reg::a1, c.d);
        ctx()->set_u32(reg::s5, 0x5A5A);
        lookup_guest_function(0x802AEC3C)(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), c.free);
        EXPECT_EQ(ctx()->u32(reg::s5), 0x5A5Au);
        EXPECT_EQ(spots_, std::vector<Spot>{c.spot});
        // The structure list's point test runs at the spot, except from type 11.
        const std::vector<std::string> point_tests = calls_.lines_of("func_8028F994");
        if (c.vehicle_type == 11) {
            EXPECT_TRUE(point_tests.empty());
        } else {
            EXPECT_EQ(point_tests.size(), 1u);
        }
    }
}

// The get-out asks the spot test for every spot it tries.
TEST_F(OnFootTest, TheGetOutCallsTheSpotTestForEachSpot) {
    gCurrentLevel.set(rdram(), 5);
    gVehicleType.set(rdram(), 1);
    seed_bytes(kRules, {5, 1, 2, 1, 0, 0xFF});
    calls_.on("func_802AEC3C", 2).returns({1, 1, 0});
    EXPECT_EQ(get_out(250), 0u);
    EXPECT_EQ(calls_.lines_of("func_802AEC3C"),
              (std::vector<std::string>{"func_802AEC3C(2, 0)", "func_802AEC3C(2, 0x64)", "func_802AEC3C(2, 0xC8)"}));
    calls_.clear();
    calls_.on("func_802AEC3C", 2).returns(1);
    EXPECT_EQ(get_out(250), 1u);
    EXPECT_EQ(calls_.lines_of("func_802AEC3C").size(), 4u);
    EXPECT_EQ(calls_.lines_of("func_802AEC3C").back(), "func_802AEC3C(2, 0xFA)");
}

TEST_F(OnFootTest, APlacedDriverFacesTheSideAndStartsInsideTheVehicle) {
    struct Case {
        uint8_t type;
        uint8_t side;
        uint16_t heading;
        int32_t y;
        int32_t target;
    };
    for (const Case& c : {Case{1, 0, 0, 2000, 30300}, Case{11, 1, 2048, 2500, 29700}, Case{17, 2, 1024, 2500, 10300},
                          Case{18, 3, 3072, 2500, 9700}}) {
        gVehicleType.set(rdram(), c.type);
        gCurrentLevel.set(rdram(), 7);
        seed_bytes(kRules, {7, c.type, c.side, 1, 0, 0xFF});
        ASSERT_EQ(get_out(300), 1u);
        EXPECT_EQ(read_u16(rdram(), kMotion + VehicleMotion::kHeading), c.heading);
        EXPECT_EQ(read_u16(rdram(), kMotion + VehicleMotion::kFollowAngle), c.heading);
        EXPECT_EQ(read_s32(rdram(), kLayout.x()), 10000);
        EXPECT_EQ(read_s32(rdram(), kLayout.y()), c.y) << int{c.type};
        EXPECT_EQ(read_s32(rdram(), kLayout.z()), 30000);
        EXPECT_EQ(read_s32(rdram(), OnFootInstance::kWalkOutTarget), c.target);
        EXPECT_EQ(read_u8(rdram(), OnFootInstance::kWalkingOut), 1);
        EXPECT_EQ(gCameraDistance.get(rdram()), 3400);
    }
}

TEST_F(OnFootTest, TheRuleConditionsReadThePlayerPositionInUnitsOf32) {
    gCurrentLevel.set(rdram(), 3);
    gVehicleType.set(rdram(), 4);
    // Condition 1 (z / 32 in 3277..3508) does not hold at z = 30000; condition 2 at x = 70000, z = 40000 does.
    seed_bytes(kRules, {3, 4, 1, 1, 1, 3, 4, 2, 1, 2, 0xFF});
    write_s32(rdram(), gPlayerPos.at(0), 70000);
    write_s32(rdram(), gPlayerPos.at(2), 40000);
    ASSERT_EQ(get_out(0), 1u);
    EXPECT_EQ(read_u8(rdram(), OnFootInstance::kGetOutSide), 2);
}

TEST_F(OnFootTest, FootstepsSoundOnWalkKeysTwoAndSixWhenTheKeyChanges) {
    struct Case {
        int32_t level;
        std::vector<uint8_t> keys;
        std::vector<std::string> plays;
    };
    for (const Case& c : {Case{5, {1, 2, 2, 3, 6, 6, 2}, {"play(20)", "play(21)", "play(20)"}},
                          Case{38, {2, 6, 2}, {}}, Case{49, {2, 6}, {}}}) {
        sounds_->clear();
        gCurrentLevel.set(rdram(), c.level);
        write_u8(rdram(), kMotion + OnFootInstance::kWasWalking, 1);
        write_s16(rdram(), OnFootInstance::kWalkKey, 0);
        set_speed(44);
        for (uint8_t key : c.keys) {
            set_key(kTable, 1, key);
            update();
        }
        std::vector<std::string> plays;
        for (const std::string& e : sounds_->events()) plays.push_back(e.substr(0, e.find(')') + 1));
        EXPECT_EQ(plays, c.plays) << c.level;
        if (c.level != 5) {
            EXPECT_EQ(read_s16(rdram(), OnFootInstance::kWalkKey), 0);  // not even noted
        }
    }
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 1) + 20), 4);  // 44 / 11
}

TEST_F(OnFootTest, FrozenStatesStopMovementAndShieldStatesStopCollision) {
    struct Case {
        uint32_t loop_hi, loop_lo, game_hi, game_lo;
        bool moves, collides;
    };
    for (const Case& c : {Case{0, 0, 0, 4, true, true}, Case{0, 0, 0, 1, false, false}, Case{0, 2048, 0, 4, false, false},
                          Case{0, 0, 0, 4096, false, false}, Case{0, 0, 0, 0x801, true, false},
                          Case{1, 0, 0, 0, true, true}, Case{0, 4, 0, 1, true, true},
                          Case{0, 0, 1, 0x1000, true, false}}) {
        calls_.clear();
        gGameStatePendingHi.set(rdram(), c.loop_hi);
        gGameStatePendingLo.set(rdram(), c.loop_lo);
        gGameStateHi.set(rdram(), c.game_hi);
        gGameStateLo.set(rdram(), c.game_lo);
        update();
        EXPECT_EQ(called("func_802A7834"), c.moves) << c.loop_lo << " " << c.game_lo;
        EXPECT_EQ(called("func_8029A800"), c.collides) << c.loop_lo << " " << c.game_lo;
        EXPECT_TRUE(called("func_802A133C"));
    }
}

TEST_F(OnFootTest, IdleAnimationsPickChannelsThreeFourAndTwo) {
    struct Case {
        std::vector<uint32_t> answers;
        const char* start;  // "" none
    };
    for (const Case& c : {Case{{0, 0}, "start(3, 1)"}, Case{{0, 1}, "start(4, 1)"}, Case{{0, 2}, "start(2, 1)"},
                          Case{{1}, ""}, Case{{20}, ""}}) {
        calls_.clear();
        for (uint32_t ch : {2u, 3u, 4u, 31u}) set_running(kTable, ch, false);
        size_t answered = 0;
        const std::vector<uint32_t> answers = c.answers;
        calls_.on("func_8026A8E0", 2).effect([&](uint8_t*, GuestCpuContext* cx) {
            cx->set_u32(reg::v0, answers[std::min(answered++, answers.size() - 1)]);
        });
        update();
        const std::vector<std::string> starts = lines_with("start(");
        std::vector<std::string> idle;
        for (const std::string& s : starts) {
            if (s != "start(1, 0xFFFF)") idle.push_back(s);
        }
        EXPECT_EQ(idle, c.start[0] ? std::vector<std::string>{c.start} : std::vector<std::string>{});
        EXPECT_EQ(lines_with("func_8026A8E0").front(), "func_8026A8E0(0, 0x14)");
    }
    // A running idle animation starts no other.
    calls_.clear();
    set_running(kTable, 4, true);
    update();
    EXPECT_TRUE(lines_with("func_8026A8E0").empty());
}

TEST_F(OnFootTest, StartingToWalkBlendsFromTheIdleAnimationThatRuns) {
    set_running(kTable, 3, true);
    set_speed(20);
    update();
    const std::vector<std::string> golden = {"key(1, 2, 0)", "blend(3, 1)", "stop(3)", "speed(0x1F, 0x28)",
                                             "direction(0x1F, 0)", "mode(0x1F, 0)", "start(0x1F, 1)"};
    std::vector<std::string> channel_lines;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind("func_", 0) != 0) channel_lines.push_back(line);
    }
    EXPECT_TRUE(test::same_calls(channel_lines, golden));
    EXPECT_EQ(read_u8(rdram(), kMotion + OnFootInstance::kWasWalking), 1);
}

TEST_F(OnFootTest, TheWalkOutMovesTheDriverUntilTheTarget) {
    write_u8(rdram(), OnFootInstance::kWalkingOut, 1);
    write_u8(rdram(), OnFootInstance::kGetOutSide, 1);
    write_s32(rdram(), kLayout.z(), 30000);
    write_s32(rdram(), OnFootInstance::kWalkOutTarget, 29850);
    update();
    EXPECT_EQ(read_s32(rdram(), kLayout.z()), 29900);
    EXPECT_EQ(read_u8(rdram(), OnFootInstance::kWalkingOut), 1);
    EXPECT_FALSE(called("func_802A7834"));
    EXPECT_FALSE(called("func_8029A800"));
    update();
    EXPECT_EQ(read_s32(rdram(), kLayout.z()), 29800);
    EXPECT_EQ(read_u8(rdram(), OnFootInstance::kWalkingOut), 0);
    EXPECT_EQ(read_s16(rdram(), kMotion + VehicleMotion::kSpeed), 0);
    EXPECT_EQ(lines_with("func_802582C4").size(), 2u);
}

TEST_F(OnFootTest, TheBoardHookStopsTheTransition) {
    set_running(kTable, 31, true);
    func_802AE860(rdram(), ctx());
    EXPECT_FALSE(running(kTable, 31));
}

}  // namespace
}  // namespace qv
