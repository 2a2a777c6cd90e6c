// Vehicle type 6: the boom, turntable and tool with their sounds, the touch
// that freezes them, the tool over a level triangle, the exit and the driven
// update's order, with the shared routines recorded and the channels in memory.
#include <gtest/gtest.h>

#include <cstdio>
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

using Type6Instance::kLayout;
constexpr uint32_t kTable = 0x803EF720;
constexpr uint32_t kMotion = 0x803EFA20;
constexpr uint32_t kA = InputState::kAFlag, kB = InputState::kAFlag + 1;
constexpr uint32_t kLeft = InputState::kButtonFlags, kRight = InputState::kButtonFlags + 1;

class VehicleType6Test : public test::ModuleTest {
protected:
    VehicleType6Test() {
        seed_floats(0x8030D930, {1.0f, 0.0f});  // boom upper and lower limits
        write_u32(rdram(), kLayout.model, kModel);
        for (const char* name : {"func_802A92C8", "func_8029C5EC", "func_802AABE4", "func_8029D040", "func_8029C6E4",
                                 "func_802AC0BC"}) {
            calls_.on(name);
        }
        write_f32(rdram(), channel(kTable, 5) + 4, 0.5f);
    }
    void control_step() { func_802BB4C0(rdram(), ctx()); }
    void hold(uint32_t flag, bool held) { write_u8(rdram(), InputState::field(flag), held ? 1 : 0); }
    uint8_t channel_byte(uint32_t index, uint32_t offset) { return read_u8(rdram(), channel(kTable, index) + offset); }
    std::vector<std::string> sound_events() {
        std::vector<std::string> events;
        for (const std::string& e : sounds_->events()) events.push_back(e.substr(0, e.find(')') + 1));
        return events;
    }
    std::string instance(uint32_t handle) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", read_u32(rdram(), handle));
        return text;
    }
};

TEST_F(VehicleType6Test, TheBoomFollowsAAndBWithinItsLimits) {
    struct Case {
        float phase;
        bool a, b;
        int direction;  // -1: still
    };
    for (const Case& c : {Case{0.5f, true, false, 0}, Case{1.0f, true, false, 0}, Case{1.5f, true, false, -1},
                          Case{1.5f, true, true, 1}, Case{0.5f, false, true, 1}, Case{0.0f, false, true, 1},
                          Case{-0.5f, false, true, -1}, Case{-0.5f, true, true, 0}, Case{0.5f, false, false, -1}}) {
        write_f32(rdram(), channel(kTable, 5) + 4, c.phase);
        hold(kA, c.a);
        hold(kB, c.b);
        control_step();
        EXPECT_EQ(channel_byte(5, 20), c.direction < 0 ? 0 : 1) << c.phase << c.a << c.b;
        if (c.direction >= 0) {
            EXPECT_EQ(channel_byte(5, 17), c.direction) << c.phase << c.a << c.b;
        }
    }
}

TEST_F(VehicleType6Test, PartSoundsStartOnceIntoTheirHandlesAndStopOnRelease) {
    const auto frame = [this] {
        control_step();
        sounds_->handle_events();  // the player's turn: a stopped sound's handle is cleared
    };
    hold(kA, true);
    hold(kLeft, true);
    frame();
    frame();
    EXPECT_EQ(sound_events(), (std::vector<std::string>{"play(111)", "play(110)"}));
    EXPECT_EQ(channel_byte(4, 17), 0);
    const std::string boom = instance(Type6Instance::kBoomSound);
    const std::string turntable = instance(Type6Instance::kTurntableSound);
    sounds_->clear();
    hold(kA, false);
    hold(kLeft, false);
    hold(kRight, true);
    frame();
    EXPECT_EQ(sound_events(), (std::vector<std::string>{"stop(" + boom + ")"}));
    EXPECT_EQ(read_u32(rdram(), Type6Instance::kBoomSound), 0u);
    EXPECT_EQ(channel_byte(4, 17), 1);
    EXPECT_EQ(channel_byte(4, 20), 1);
    hold(kRight, false);
    frame();
    EXPECT_EQ(sound_events(), (std::vector<std::string>{"stop(" + boom + ")", "stop(" + turntable + ")"}));
    EXPECT_EQ(channel_byte(4, 20), 0);
}

TEST_F(VehicleType6Test, TheToolRunsOnLOrRAndIsFreeWhenItsChannelStops) {
    hold(DrivingInput::kR, true);
    control_step();
    EXPECT_EQ(lines_with("start(2"), (std::vector<std::string>{"start(2, 1)"}));
    EXPECT_EQ(read_u8(rdram(), Type6Instance::kToolBusy), 1);
    const std::string tool = instance(Type6Instance::kToolSound);
    func_802BB170(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);  // no leaving while busy
    control_step();  // busy and running: no new start
    EXPECT_EQ(lines_with("start(2").size(), 1u);
    hold(DrivingInput::kR, false);
    set_running(kTable, 2, false);
    control_step();
    EXPECT_EQ(read_u8(rdram(), Type6Instance::kToolBusy), 0);
    EXPECT_EQ(sound_events(), (std::vector<std::string>{"play(109)", "stop(" + tool + ")"}));
    func_802BB170(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 1u);
}

TEST_F(VehicleType6Test, ATouchFreezesBoomAndTurntableOnTheNextFrameAndForcesTheTool) {
    write_u8(rdram(), kMotion + VehicleMotion::kModuleByte154, 0);
    calls_.on("func_8029AA10").effect([](uint8_t* ram, GuestCpuContext*) { write_u8(ram, 0x803A7424, 1); });
    func_802BB274(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), Type6Instance::kBlocked), 1);
    calls_.clear();
    hold(kA, true);
    hold(kLeft, true);
    write_u8(rdram(), channel(kTable, 2) + 17, 1);
    control_step();
    EXPECT_EQ(calls_.lines(), (std::vector<std::string>{"speed(5, 0)", "speed(4, 0)", "direction(2, 0)",
                                                        "start(2, 1)"}));
    EXPECT_EQ(read_u8(rdram(), Type6Instance::kToolBusy), 1);
    EXPECT_TRUE(sound_events().empty());
}

TEST_F(VehicleType6Test, OnLevel17TheToolRunsOverALevelTriangleAndStaysAtItsEnd) {
    gCurrentLevel.set(rdram(), 17);
    calls_.on("func_8029C6E4").effect([](uint8_t*, GuestCpuContext* c) {
        c->set_u32(reg::s4, 1);
        c->set_u32(reg::s0, 100);
        c->set_u32(reg::s1, 200);
        c->set_u32(reg::s2, 300);
    });
    uint32_t searched[3] = {};
    calls_.on("func_802AC0BC").effect([&](uint8_t*, GuestCpuContext* c) {
        searched[0] = c->u32(reg::t0);
        searched[1] = c->u32(reg::t2);
        searched[2] = c->u32(reg::t1);
        c->set_u32(reg::a1, 1);
    });
    control_step();
    EXPECT_EQ(lines_with("start(2"), (std::vector<std::string>{"start(2, 1)"}));
    EXPECT_EQ((std::vector<uint32_t>{searched[0], searched[1], searched[2]}), (std::vector<uint32_t>{100, 200, 300}));
    EXPECT_TRUE(sound_events().empty());
    // At key 1 with the phase at its end it is left there.
    calls_.clear();
    set_key(kTable, 2, 1);
    write_f32(rdram(), channel(kTable, 2) + 4, 0.996f);
    control_step();
    EXPECT_TRUE(lines_with("start(2").empty());

    // Elsewhere nothing is searched.
    calls_.clear();
    gCurrentLevel.set(rdram(), 16);
    control_step();
    EXPECT_FALSE(called("func_8029C6E4"));
}

TEST_F(VehicleType6Test, ExitHoldsThePoseAndStopsTheSoundsInOrder) {
    write_u32(rdram(), kLayout.buffer1(), 0x80460000);
    write_u32(rdram(), kLayout.buffer2(), 0x80470000);
    seed_words(Type6Instance::kBoomSound, {0x80500040, 0x80500000, 0});
    func_802BB1A0(rdram(), ctx());
    EXPECT_EQ(lines_with("func_802A7764"), (std::vector<std::string>{"func_802A7764(0x80460000, 0x80470000, 0x800)"}));
    EXPECT_EQ(sound_events(), (std::vector<std::string>{"stop(0x80500000)", "stop(0x80500040)"}));
}

TEST_F(VehicleType6Test, TheDrivenUpdateStaysPutReportsNoSpeedAndKeepsNoRecord) {
    write_u8(rdram(), kMotion + VehicleMotion::kModuleByte154, 1);
    write_s16(rdram(), kMotion + VehicleMotion::kSpeed, 55);
    seed_words(kLayout.position, {1000, 2000, 3000});
    uint32_t query_speed = 99, ignore = 0;
    calls_.on("func_8029A800").effect([&](uint8_t*, GuestCpuContext* c) {
        query_speed = c->u32(reg::t1);
        ignore = c->u32(reg::a1);
    });
    func_802BB274(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(
        calls_.lines(), {"func_802ABD54()", "func_802A92C8()", "func_8029E558()", "func_802AA764()", "func_8029C454()",
                         "func_802ABBEC()", "func_802AABE4()", "func_8029D040()", "func_8029A800()", "func_8029C52C()",
                         "func_8029C5EC()", "func_802BE77C()", "func_8029AA10()"}));
    EXPECT_EQ(query_speed, 0u);
    EXPECT_EQ(ignore, 0x80305DF0u);
    EXPECT_EQ(gPlayerSpeed.get(rdram()), 0);
    EXPECT_EQ(guest_words(gPlayerPos.address, 3), (std::vector<uint32_t>{1000, 2000, 3000}));
    EXPECT_EQ(read_u8(rdram(), Type6Instance::kBlocked), 0);
}

TEST_F(VehicleType6Test, TheDrawCarriesItsFacesWithTheGroupAndChannelTable) {
    seed_words(kModel + 8, {0x180, 0x1C0});
    seed_words(kLayout.position, {1000, 2000, 3000});
    write_u16(rdram(), kMotion + VehicleMotion::kHeading, 900);
    write_u32(rdram(), kLayout.buffer2(), 0x80470000);
    uint32_t group[7] = {};
    calls_.on("func_8029D040").effect([&](uint8_t*, GuestCpuContext* c) {
        const int regs[7] = {reg::t0, reg::t1, reg::t2, reg::t6, reg::a1, reg::a2, reg::s4};
        for (int i = 0; i < 7; ++i) group[i] = c->u32(regs[i]);
    });
    func_802BB8B8(rdram(), ctx());
    EXPECT_EQ((std::vector<uint32_t>(group, group + 7)),
              (std::vector<uint32_t>{1000, 3000, 6, kModel + 0x1C0, 900, kTable, 0x80470000}));
    EXPECT_EQ(gBodyPitch.get(rdram()), 0);
    EXPECT_EQ(gBodyYaw.get(rdram()), 900);
}

}  // namespace
}  // namespace qv
