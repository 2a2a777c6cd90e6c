// Vehicle type 7: the end-box bounces and their debounce, the puff button,
// the track line, the group report of the draw and the driven update's
// order, with the shared routines recorded and the channels in memory.
#include <gtest/gtest.h>

#include <set>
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

using Type7Instance::kLayout;
constexpr uint32_t kMotion = 0x803EFDF0;

class VehicleType7Test : public test::ModuleTest {
protected:
    VehicleType7Test() {
        write_u32(rdram(), kLayout.model, kModel);
        for (const char* name : {"func_802A785C", "func_802AABE4", "func_8029D040", "func_8029DC14", "func_802A6274"}) {
            calls_.on(name);
        }
        calls_.on("func_802BCD80").real();  // over the first hit list the collision test leaves
        calls_.on("func_8029AA10").effect([this](uint8_t* ram, GuestCpuContext*) {
            write_u8(ram, 0x803A7425, hit_);
            uint32_t end = gByte_803F77D8.address;
            for (uint32_t box : boxes_hit_) write_u8(ram, end++, static_cast<uint8_t>(box));
            gWord_803F77D4.set(ram, end);
        });
        calls_.on("func_802A860C").effect([](uint8_t*, GuestCpuContext* c) {
            c->set_s32(reg::t0, 777);
            c->set_s32(reg::t1, 888);
        });
        calls_.on("func_802A8768").effect([this](uint8_t*, GuestCpuContext* c) {
            contact_x_ = c->s32(reg::t0);
            contact_z_ = c->s32(reg::t1);
        });
    }
    void driven() { func_802BBEB8(rdram(), ctx()); }
    void set_speed(int16_t speed) { write_s16(rdram(), kMotion + VehicleMotion::kSpeed, speed); }
    int16_t speed() { return read_s16(rdram(), kMotion + VehicleMotion::kSpeed); }
    void hold(uint32_t flag, bool held) { write_u8(rdram(), InputState::field(flag), held ? 1 : 0); }

    std::set<uint32_t> boxes_hit_;
    uint8_t hit_ = 0;
    int32_t contact_x_ = 0, contact_z_ = 0;
};

TEST_F(VehicleType7Test, EndBoxesBounceItBackUnlessTheOtherEndWasJustHit) {
    struct Case {
        uint8_t hit;
        std::set<uint32_t> boxes;
        int32_t box3_frames, box2_frames;  // before the frame, which adds 1 to both
        int16_t speed;                     // after
        int32_t box3_after, box2_after;
    };
    const Case cases[] = {
        {1, {2, 3}, 999999, 999999, 0, 1000000, 1000000},
        {1, {2}, 999999, 999999, 40, 1000000, 0},
        {1, {2}, 5, 100, 40, 6, 0},
        {1, {2}, 4, 100, 0, 5, 0},
        {1, {3}, 100, 999999, -40, 0, 1000000},
        {1, {3}, 100, 4, 0, 0, 5},
        {1, {}, 100, 100, 25, 101, 101},
        {0, {2}, 100, 100, 25, 101, 101},
    };
    for (const Case& c : cases) {
        hit_ = c.hit;
        boxes_hit_ = c.boxes;
        write_s32(rdram(), Type7Instance::kBox3Frames, c.box3_frames);
        write_s32(rdram(), Type7Instance::kBox2Frames, c.box2_frames);
        set_speed(25);
        driven();
        EXPECT_EQ(speed(), c.speed) << int{c.hit} << " " << c.boxes.size() << " " << c.box3_frames;
        EXPECT_EQ(read_s32(rdram(), Type7Instance::kBox3Frames), c.box3_after);
        EXPECT_EQ(read_s32(rdram(), Type7Instance::kBox2Frames), c.box2_after);
    }
    EXPECT_EQ(gPlayerSpeed.get(rdram()), 25);
}

TEST_F(VehicleType7Test, InitStartsTheCountersSoTheFirstTouchBounces) {
    ctx()->set_u32(reg::s2, kModel);
    write_s32(rdram(), Type7Instance::kBox2Frames, 3);
    func_802BBA60(rdram(), ctx());
    EXPECT_EQ(read_s32(rdram(), Type7Instance::kBox3Frames), 1000000);  // the init's one update added 1
    EXPECT_EQ(read_s32(rdram(), Type7Instance::kBox2Frames), 1000000);
    EXPECT_EQ(read_s16(rdram(), kMotion + VehicleMotion::band(4) + VehicleMotion::kBandHigh), 250);
    EXPECT_FALSE(called("func_8029A800"));  // no collision while initialising
}

TEST_F(VehicleType7Test, ThePuffButtonIsABelowSpeedOneAndBOrZFromOne) {
    struct Case {
        int16_t speed;
        bool a, b_or_z;
        bool puffs;
    };
    for (const Case& c : {Case{0, true, false, true}, Case{-20, true, false, true}, Case{0, false, true, false},
                          Case{1, true, false, false}, Case{1, false, true, true}, Case{90, false, true, true}}) {
        calls_.clear();
        sounds_->clear();
        write_u8(rdram(), Type7Instance::kPuffCooldown, 0);
        set_speed(c.speed);
        hold(InputState::kAFlag, c.a);
        hold(InputState::kBOrZ, c.b_or_z);
        func_802BC2C8(rdram(), ctx());
        EXPECT_EQ(lines_with("func_802A6274").size(), c.puffs ? 2u : 0u) << c.speed << c.a << c.b_or_z;
        EXPECT_EQ(read_u8(rdram(), Type7Instance::kPuffCooldown), c.puffs ? 1 : 0);
    }
    // Held, it puffs every second frame.
    calls_.clear();
    write_u8(rdram(), Type7Instance::kPuffCooldown, 0);
    for (int frame = 0; frame < 4; ++frame) func_802BC2C8(rdram(), ctx());
    EXPECT_EQ(lines_with("func_802A6274").size(), 4u);
}

TEST_F(VehicleType7Test, APuffSendsTwoSpritesFromTheEndBoxesAndASound) {
    hold(InputState::kAFlag, true);
    std::vector<std::vector<uint32_t>> sprites;
    calls_.on("func_802A6274").effect([&](uint8_t*, GuestCpuContext* c) {
        sprites.push_back({c->u32(reg::t0), c->u32(reg::t1), c->u32(reg::t2), c->u32(reg::t3), c->u32(reg::t4),
                           c->u32(reg::t5), c->u32(reg::s5), c->u32(reg::a3)});
    });
    func_802BC2C8(rdram(), ctx());
    EXPECT_EQ(sprites, (std::vector<std::vector<uint32_t>>{{0x802C2984, 40000, 1, 7, 2, 1, 0, 0},
                                                           {0x802C2984, 40000, 1, 7, 3, 1, 0, 0}}));
    ASSERT_FALSE(sounds_->events().empty());
    EXPECT_EQ(sounds_->events()[0].substr(0, 8), "play(41)");
}

TEST_F(VehicleType7Test, XFollowsTheTrackLineWhateverTheHeading) {
    seed_words(0x803EFEB0, {1000, 0, 2000, 1000});
    gByte_803EFEC8.set(rdram(), 1);
    seed_words(kLayout.position, {5, 0, 500});
    write_u16(rdram(), kMotion + VehicleMotion::kHeading, 1024);
    driven();
    EXPECT_EQ(contact_x_, 1500);
    EXPECT_EQ(contact_z_, 888);
    EXPECT_EQ(read_s32(rdram(), kLayout.x()), 1500);

    // A line whose ends share z gives no ratio: the advanced x stays.
    seed_words(0x803EFEB0, {1000, 300, 2000, 300});
    driven();
    EXPECT_EQ(contact_x_, 777);
    // Without a line, the advanced x.
    gByte_803EFEC8.set(rdram(), 0);
    seed_words(0x803EFEB0, {1000, 0, 2000, 1000});
    driven();
    EXPECT_EQ(contact_x_, 777);
}

TEST_F(VehicleType7Test, TheDrivenUpdateRunsTheThrottleAloneAndCollidesAfterTheDraw) {
    write_u8(rdram(), kMotion + VehicleMotion::kModuleByte154, 0);
    driven();
    std::vector<std::string> golden = {"func_802ABD54()"};
    // The control step: engine pitch and horn are the real sound routines; no recorded line.
    test::append_lines(golden, {"func_802A785C()", "func_802A7FD8()", "func_802A83B8()", "func_802A843C()",
                                "func_802A860C()", "func_802A8768()", "func_8029E558()", "func_802AA764()",
                                "func_8029C454()", "func_802ABBEC()", "func_802AABE4()", "func_8029D040()",
                                "func_8029DC14()", "func_8029A800()", "func_8029C52C()", "func_8029AA10()",
                                "func_802BE77C()", "func_802A133C()"});
    EXPECT_TRUE(test::same_calls(calls_.lines(), golden));
    EXPECT_EQ(gGravity.get(rdram()), 0.0f);  // the level's base (0 here) x 2
    EXPECT_EQ(gLandingThreshold.get(rdram()), 60);
    EXPECT_EQ(gBounceDivisor.get(rdram()), 4);
}

TEST_F(VehicleType7Test, TheDrawReportsWhetherGroup7IsWhole) {
    for (uint32_t answer : {0u, 1u, 0u}) {
        calls_.on("func_8029DC14").effect([answer](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v1, answer); });
        func_802BC3D0(rdram(), ctx());
        EXPECT_EQ(gGroup7Complete.get(rdram()), answer);
    }
}

TEST_F(VehicleType7Test, LeavingIsAlwaysAllowedAtBothAddressesOfTheCheck) {
    for (uint32_t address : {0x802BBE10u, 0x802C8AF0u}) {
        ctx()->set_u32(reg::v0, 0);
        lookup_guest_function(address)(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), 1u) << std::hex << address;
    }
    EXPECT_EQ(lookup_guest_function(0x802C9B30), lookup_guest_function(0x802BC578));
}

}  // namespace
}  // namespace qv
