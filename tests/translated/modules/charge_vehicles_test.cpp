// Vehicle types 2 and 16, one table of the two copies: the charge's fire
// rule and its outcomes, the exit check, the travel cycles and their sounds,
// the transitions at stopping and starting, and every entry's registers.
#include <gtest/gtest.h>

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

struct TypeRow {
    uint32_t type;
    uint32_t table, motion;
    GuestFunction* control;
    GuestFunction* exit_check;
    GuestFunction* turn_rate;
    int16_t charge_speed;
    std::vector<int16_t> cycle_bounds;  // |speed| from which cycle channel 5, then 6 takes over
    int32_t slow_turn, travel_turn;
    uint8_t slow_turn_last;
};

const TypeRow kRows[] = {
    {2, 0x803EDC10, 0x803EDF10, func_802B18F4, func_802B1150, func_802B28B8, 446, {120}, 50, 120, 2},
    {16, 0x803FC5D0, 0x803FC8D0, func_802D1360, func_802D0B90, func_802D2444, 280, {60, 110}, 5, 110, 4},
};

constexpr uint32_t kState = 161, kSelector = 162, kMoving = 163, kDestroyed = 156, kStruck = 157;

class ChargeVehiclesTest : public test::ModuleTest {
protected:
    ChargeVehiclesTest() {
        for (const char* name : {"func_802794A4", "func_802C444C", "func_802BCC10", "func_802A6274", "func_802A6F6C",
                                 "func_802A7E70", "func_802A785C"}) {
            calls_.on(name);
        }
        calls_.on("func_80278EB0", 3);
        write_u32(rdram(), 0x8030D8B0, 0x3F000000);
        write_u32(rdram(), 0x8030D9E0, 0x3F400000);
        write_u32(rdram(), VehicleInstance::of_type(2)->model, kModel);
        write_u32(rdram(), VehicleInstance::of_type(16)->model, kModel);
        gFrameTime.set(rdram(), 0x100);  // no dust this frame
    }
    uint8_t motion_byte(const TypeRow& r, uint32_t offset) { return read_u8(rdram(), r.motion + offset); }
    void set_motion_byte(const TypeRow& r, uint32_t offset, uint8_t value) { write_u8(rdram(), r.motion + offset, value); }
    int16_t speed(const TypeRow& r) { return read_s16(rdram(), r.motion + VehicleMotion::kSpeed); }
    void set_speed(const TypeRow& r, int16_t v) { write_s16(rdram(), r.motion + VehicleMotion::kSpeed, v); }
    // Travelling on the slow cycle, already moving.
    void travelling(const TypeRow& r, int16_t v) {
        set_speed(r, v);
        set_motion_byte(r, kState, 0);
        set_motion_byte(r, kMoving, 1);
        set_running(r.table, 1, true);
        set_running(r.table, 31, false);
    }
    void set_flag(uint32_t flag, bool on) { write_u8(rdram(), InputState::field(flag), on ? 1 : 0); }
    void release_all() {
        for (uint32_t flag : {InputState::kAFlag, InputState::kAFlag + 1, DrivingInput::kL, DrivingInput::kR}) {
            set_flag(flag, false);
        }
    }
};

TEST_F(ChargeVehiclesTest, AFireControlAtSpeed150WindsUp) {
    struct Case {
        const char* what;
        int16_t speed;
        uint32_t flag;
        bool alternative;
        bool fires;
    };
    for (const TypeRow& r : kRows) {
        for (const Case& c : {Case{"149 travels", 149, DrivingInput::kL, false, false},
                              Case{"150 fires", 150, DrivingInput::kL, false, true},
                              Case{"reverse never", -300, DrivingInput::kR, false, false},
                              Case{"A fires", 200, InputState::kAFlag, false, true},
                              Case{"B fires", 200, InputState::kAFlag + 1, false, true},
                              Case{"A in the other layout", 200, InputState::kAFlag, true, false},
                              Case{"B in the other layout", 200, InputState::kAFlag + 1, true, false},
                              Case{"R in the other layout", 200, DrivingInput::kR, true, true},
                              Case{"L in the other layout", 200, DrivingInput::kL, true, true}}) {
            calls_.clear();
            travelling(r, c.speed);
            release_all();
            set_flag(c.flag, true);
            write_u8(rdram(), InputState::field(InputState::kControlMode), c.alternative ? 1 : 0);
            r.control(rdram(), ctx());
            EXPECT_EQ(motion_byte(r, kState), c.fires ? 1 : 0) << r.type << ": " << c.what;
            EXPECT_EQ(called("func_80278EB0"), c.fires) << r.type << ": " << c.what;
            if (c.fires) {
                EXPECT_FALSE(running(r.table, 1)) << r.type << ": " << c.what;
                EXPECT_EQ(lines_with("blend"), (std::vector<std::string>{"blend(1, 2)"})) << r.type;
            }
        }
    }
}

TEST_F(ChargeVehiclesTest, TheWindUpAndTheChargeEndBySmashOrByDroppingBack) {
    struct Case {
        const char* what;
        uint8_t state;
        bool destroyed, struck, blend_running, charge_running;
        int16_t speed;
        uint8_t state_after;
        int16_t speed_after;  // 0: the type's charge speed; 1: half of it
        uint8_t special_after;
        const char* blend;
    };
    for (const TypeRow& r : kRows) {
        for (const Case& c : {
                 Case{"wind-up breaks a part", 1, true, false, true, false, 0, 3, 1, 1, "blend(0x1F, 3)"},
                 Case{"wind-up meets a wall", 1, false, true, true, false, 300, 0, 60, 0, "blend(0x1F, 1)"},
                 Case{"wind-up backing into a wall", 1, false, true, true, false, -40, 0, -40, 0, "blend(0x1F, 1)"},
                 Case{"wind-up goes on", 1, false, false, true, false, 10, 1, 0, 0, nullptr},
                 Case{"wind-up ends", 1, false, false, false, false, 10, 2, 0, 0, nullptr},
                 Case{"charge breaks a part", 2, true, false, false, true, 0, 3, 1, 1, "blend(2, 3)"},
                 Case{"charge meets a wall", 2, false, true, false, true, 300, 0, 60, 0, "blend(2, 1)"},
                 Case{"charge runs", 2, false, false, false, true, 10, 2, 0, 0, nullptr},
                 Case{"charge meets nothing", 2, false, false, false, false, 10, 0, 60, 0, "blend(2, 1)"},
             }) {
            calls_.clear();
            set_motion_byte(r, kState, c.state);
            set_motion_byte(r, kDestroyed, c.destroyed);
            set_motion_byte(r, kStruck, c.struck);
            set_running(r.table, 31, c.blend_running);
            set_running(r.table, 2, c.charge_running);
            gSpecialDamage.set(rdram(), 0);
            set_speed(r, c.speed != 0 ? c.speed : r.charge_speed);
            r.control(rdram(), ctx());
            const int16_t expected = c.speed_after == 0   ? r.charge_speed
                                     : c.speed_after == 1 ? static_cast<int16_t>(r.charge_speed / 2)
                                                          : c.speed_after;
            EXPECT_EQ(motion_byte(r, kState), c.state_after) << r.type << ": " << c.what;
            EXPECT_EQ(speed(r), expected) << r.type << ": " << c.what;
            EXPECT_EQ(gSpecialDamage.get(rdram()), c.special_after) << r.type << ": " << c.what;
            const std::vector<std::string> blends = lines_with("blend");
            EXPECT_EQ(blends, c.blend ? std::vector<std::string>{c.blend} : std::vector<std::string>{})
                << r.type << ": " << c.what;
        }
    }
}

TEST_F(ChargeVehiclesTest, TheDriverLeavesOnlyWhileTravellingOnTheGround) {
    for (const TypeRow& r : kRows) {
        for (uint8_t state = 0; state <= 4; ++state) {
            for (int airborne = -1; airborne < 3; ++airborne) {
                set_motion_byte(r, kState, state);
                for (int p = 0; p < 3; ++p) set_motion_byte(r, VehicleMotion::kContactState + p, p == airborne);
                r.exit_check(rdram(), ctx());
                EXPECT_EQ(ctx()->u32(reg::v0), state == 0 && airborne < 0 ? 1u : 0u)
                    << r.type << " state " << int{state} << " airborne " << airborne;
            }
        }
    }
}

TEST_F(ChargeVehiclesTest, TheCycleChannelFollowsTheSpeedWhenTheRunningCycleEnds) {
    for (const TypeRow& r : kRows) {
        std::vector<std::pair<int16_t, uint32_t>> cases = {{1, 1}};
        uint32_t faster = 5;
        for (int16_t bound : r.cycle_bounds) {
            cases.push_back({static_cast<int16_t>(bound - 1), faster == 5 ? 1u : 5u});
            cases.push_back({bound, faster});
            cases.push_back({static_cast<int16_t>(-bound), faster});
            faster = 6;
        }
        for (auto [v, expected] : cases) {
            calls_.clear();
            for (uint32_t c : {1u, 5u, 6u}) set_running(r.table, c, false);
            travelling(r, v);
            set_running(r.table, 1, false);  // the slow cycle has ended
            release_all();
            r.control(rdram(), ctx());
            EXPECT_TRUE(running(r.table, expected)) << r.type << " at " << v;
            const uint8_t selector = motion_byte(r, kSelector);
            EXPECT_EQ(selector == 0 ? 1u : selector + 4u, expected) << r.type << " at " << v;
            EXPECT_EQ(read_u8(rdram(), channel(r.table, expected) + 17), v < 0 ? 1 : 0);
            const int magnitude = v < 0 ? -v : v;
            EXPECT_EQ(read_u8(rdram(), channel(r.table, expected) + 20), magnitude / 24);
        }
        // A running cycle is kept whatever the speed.
        for (uint32_t c : {1u, 5u, 6u}) set_running(r.table, c, false);
        travelling(r, 150);
        set_motion_byte(r, kSelector, 0);
        r.control(rdram(), ctx());
        EXPECT_TRUE(running(r.table, 1)) << r.type;
        EXPECT_FALSE(running(r.table, 5)) << r.type;
    }
}

TEST_F(ChargeVehiclesTest, CycleSoundsPlayOncePerKeyChangeToSixOrTwo) {
    for (const TypeRow& r : kRows) {
        sounds_->clear();
        travelling(r, 50);
        write_u16(rdram(), r.motion + 0xC6, 0);  // the cycle key seen last frame
        for (uint8_t key : {1, 2, 2, 3, 6, 6, 2, 5}) {
            set_key(r.table, 1, key);
            r.control(rdram(), ctx());
        }
        EXPECT_EQ(sound_plays(), (std::vector<std::string>{"play(79)", "play(78)", "play(79)"})) << r.type;
    }
}

TEST_F(ChargeVehiclesTest, StoppingBlendsIntoIdleSevenAndStartingIntoTheCycle) {
    for (const TypeRow& r : kRows) {
        calls_.clear();
        travelling(r, 0);
        calls_.on("func_8026A8E0", 2).returns(1);  // no idle starts
        r.control(rdram(), ctx());
        EXPECT_EQ(motion_byte(r, kMoving), 0);
        EXPECT_FALSE(running(r.table, 1));
        EXPECT_EQ(lines_with("blend"), (std::vector<std::string>{"blend(1, 7)"})) << r.type;
        EXPECT_EQ(lines_with("speed(0x1F"), (std::vector<std::string>{"speed(0x1F, 0x1E)"})) << r.type;

        calls_.clear();
        set_running(r.table, 31, false);
        set_running(r.table, 8, true);
        set_speed(r, 20);
        r.control(rdram(), ctx());
        EXPECT_EQ(motion_byte(r, kMoving), 1);
        EXPECT_FALSE(running(r.table, 8));
        EXPECT_EQ(lines_with("blend"), (std::vector<std::string>{"blend(8, 1)"})) << r.type;
        EXPECT_EQ(lines_with("speed(0x1F"), (std::vector<std::string>{"speed(0x1F, 0x28)"})) << r.type;
        set_running(r.table, 31, false);
    }
}

TEST_F(ChargeVehiclesTest, TurnRateByActionState) {
    for (const TypeRow& r : kRows) {
        for (uint8_t state = 0; state <= 4; ++state) {
            set_motion_byte(r, kState, state);
            set_speed(r, 100);
            r.turn_rate(rdram(), ctx());
            const bool slow = state >= 1 && state <= r.slow_turn_last;
            EXPECT_EQ(ctx()->s32(reg::s3), slow ? r.slow_turn : r.travel_turn) << r.type << " " << int{state};
            set_speed(r, 0);
            r.turn_rate(rdram(), ctx());
            EXPECT_EQ(ctx()->s32(reg::s3), 0);
        }
    }
}

// Every entry keeps gp and the saved registers; the trigger step leaves t1 = the type.
struct Entry {
    const char* name;
    GuestFunction* function;
    std::vector<int> changes;
};

class ChargeEntryContract : public ChargeVehiclesTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(ChargeEntryContract, ChangesOnlyItsResult) {
    const Entry& entry = GetParam();
    expect_entry_keeps_registers(entry.name, entry.function, entry.changes);
}

INSTANTIATE_TEST_SUITE_P(
    TypesTwoAndSixteen, ChargeEntryContract,
    ::testing::Values(Entry{"init2", func_802B0DA0, {}}, Entry{"enter2", func_802B1228, {}},
                      Entry{"exitcheck2", func_802B1150, {reg::v0}}, Entry{"exit2", func_802B11B8, {}},
                      Entry{"parked2", func_802B13D8, {}}, Entry{"trigger2", func_802B14E8, {reg::t1}},
                      Entry{"driven2", func_802B152C, {}}, Entry{"control2", func_802B18F4, {}},
                      Entry{"draw2", func_802B2768, {}}, Entry{"turnrate2", func_802B28B8, {reg::s3}},
                      Entry{"save2", func_802B295C, {reg::v0}}, Entry{"restore2", func_802B2988, {}},
                      Entry{"init16", func_802D07E0, {}}, Entry{"enter16", func_802D0C68, {}},
                      Entry{"exitcheck16", func_802D0B90, {reg::v0}}, Entry{"exit16", func_802D0BF8, {}},
                      Entry{"parked16", func_802D0E44, {}}, Entry{"trigger16", func_802D0F54, {reg::t1}},
                      Entry{"driven16", func_802D0F98, {}}, Entry{"control16", func_802D1360, {}},
                      Entry{"draw16", func_802D22F4, {}}, Entry{"turnrate16", func_802D2444, {reg::s3}},
                      Entry{"save16", func_802D24F8, {reg::v0}}, Entry{"restore16", func_802D2524, {}}),
    [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

TEST_F(ChargeVehiclesTest, TheGroundParameterRoutinesAreTheOnFootDriversOne) {
    EXPECT_EQ(lookup_guest_function(0x802B2900), lookup_guest_function(0x802AFBA0));
    EXPECT_EQ(lookup_guest_function(0x802D249C), lookup_guest_function(0x802AFBA0));
}

}  // namespace
}  // namespace qv
