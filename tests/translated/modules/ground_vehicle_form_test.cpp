// The ground-vehicle form over the rows of types 3, 4, 5, 8, 10, 13, 14 and 15: the
// building bounce, the boost step, init, the rider hooks, the driven frame's
// order and the register contracts of every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ground_vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/modules/module_table.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::GroundVehicleType;

class GroundVehicleFormTest : public test::GroundVehicleTest {
protected:
    // The advance moves the vehicle on by (+100, -40).
    GroundVehicleFormTest() {
        drive_on_fakes();
        calls_.on("func_802A860C").effect([](uint8_t* ram, GuestCpuContext* c) {
            c->set_s32(reg::t0, read_s32(ram, c->u32(reg::t7)) + 100);
            c->set_s32(reg::t1, read_s32(ram, c->u32(reg::s1)) - 40);
        });
    }
};

TEST_F(GroundVehicleFormTest, ABuildingHitRestoresTheFrameStartAndBouncesBack) {
    struct Case {
        uint8_t type;
        int16_t before, after;
    };
    // clang-format off
    const Case cases[] = {
        {4, 30, -62}, {4, -20, 45}, {4, 200, -125}, {4, -100, 90}, {4, 0, -62}, {4, -60, 60}, {4, 100, -100},
        {8, 30, -25}, {8, -30, 25}, {8, 0, -25}, {8, 200, -100},
        {13, 30, -25}, {13, -30, 25}, {13, 0, -25}, {13, 200, -100},
        {14, 30, -25}, {14, -30, 25}, {14, 0, -25}, {14, 200, -100},
        {15, 20, -25}, {15, -20, 25}, {15, 0, -25}, {15, 120, -60},
    };
    // clang-format on
    for (const Case& c : cases) {
        const GroundVehicleType& t = test::ground_vehicle_type(c.type);
        place(t, 5000, 200, 7000);
        set_speed(t, c.before);
        write_u8(rdram(), t.deflected, 1);
        write_u8(rdram(), t.throttle_lock, 0);
        hit_building_ = true;
        t.driven(rdram(), ctx());
        EXPECT_EQ(speed(t), c.after) << int{c.type} << " at " << c.before;
        EXPECT_EQ(read_s32(rdram(), t.x), 5000) << int{c.type};
        EXPECT_EQ(read_s32(rdram(), t.x + 8), 7000) << int{c.type};
        EXPECT_EQ(gPlayerSpeed.get(rdram()), c.after) << int{c.type};
        EXPECT_EQ(read_u8(rdram(), t.deflected), 0) << int{c.type};
        EXPECT_EQ(read_u8(rdram(), t.throttle_lock), 5) << int{c.type};

        // The next five frames skip the throttle, the sixth runs it.
        hit_building_ = false;
        const int throttles = calls_.on("func_802A785C").calls();
        for (int frame = 0; frame < 5; ++frame) t.driven(rdram(), ctx());
        EXPECT_EQ(calls_.on("func_802A785C").calls(), throttles) << int{c.type};
        t.driven(rdram(), ctx());
        EXPECT_EQ(calls_.on("func_802A785C").calls(), throttles + 1) << int{c.type};
        EXPECT_EQ(read_s32(rdram(), t.x), 5000 + 600) << int{c.type};  // it moves on again
    }
}

TEST_F(GroundVehicleFormTest, TheBounceCopiesTheOtherBufferOverThisFramesAndDrawsAgain) {
    const GroundVehicleType& t = test::ground_vehicle_type(8);
    place(t, 0, 0, 0);
    for (uint32_t i = 0; i < 256; i += 4) {
        write_u32(rdram(), kHeap + i, 0x11111111);        // buffer 1: the other one at parity 0
        write_u32(rdram(), kHeap + 256 + i, 0x22222222);  // buffer 2: this frame's
    }
    gFrameIndex.set(rdram(), 0);
    hit_building_ = true;
    t.driven(rdram(), ctx());
    EXPECT_EQ(read_u32(rdram(), kHeap + 256 + 252), 0x11111111u);
    EXPECT_EQ(read_u32(rdram(), kHeap + 256 + 256), 0u);  // not a byte further
    EXPECT_EQ(lines_with("func_802AA764").size(), 2u);
}

TEST_F(GroundVehicleFormTest, TheBoostSetsOneAndAHalfTimesTheValue) {
    struct Case {
        int16_t value, speed;
        uint32_t state_lo;
        bool sound;
    };
    const GroundVehicleType& t = test::ground_vehicle_type(4);
    float scale = 0;
    calls_.on("func_80278EB0").effect([&](uint8_t*, GuestCpuContext* ctx) { scale = ctx->f32(freg::f12); });
    for (const Case& c : {Case{100, 150, 0, true}, Case{-3, -5, 0, true}, Case{7, 10, 64, false},
                          Case{0, 0, 65, true}}) {
        sounds_->clear();
        calls_.clear();
        gLeadSpeedMax.set(rdram(), c.value);
        gGameStatePending.set(rdram(), state_lo(c.state_lo));
        gBoostPending.set(rdram(), 1);
        gBoostGiven.set(rdram(), 0);
        ctx()->set_u32(reg::gp, t.motion);
        func_802CB690(rdram(), ctx());
        EXPECT_EQ(speed(t), c.speed) << c.value;
        EXPECT_EQ(gBoostPending.get(rdram()), 0);
        EXPECT_EQ(gBoostGiven.get(rdram()), 1);
        EXPECT_EQ(sound_plays(), c.sound ? std::vector<uint32_t>{85} : std::vector<uint32_t>{}) << c.state_lo;
        EXPECT_EQ(lines_with("func_80278EB0"), (std::vector<std::string>{"func_80278EB0(6, 0x3E800000, 0x64)"}));
        EXPECT_EQ(scale, 0.25f);
    }
    // The high word of the pair counts too.
    sounds_->clear();
    gGameStatePending.set(rdram(), {1, 64});
    func_802CB690(rdram(), ctx());
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{85});
}

TEST_F(GroundVehicleFormTest, APendingBoostRunsInEachDrivenUpdate) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        place(t, 0, 0, 0);
        gLeadSpeedMax.set(rdram(), 40);
        gBoostPending.set(rdram(), 1);
        t.driven(rdram(), ctx());
        EXPECT_EQ(gBoostPending.get(rdram()), 0) << int{t.type};
        EXPECT_EQ(gPlayerSpeed.get(rdram()), 60) << int{t.type};
    }
}

TEST_F(GroundVehicleFormTest, InitTakesItsBuffersRegistersAndRunsOneUpdateWithoutTheControlStep) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        calls_.clear();
        gHeapTop.set(rdram(), kHeap);
        const uint32_t registered_before = static_cast<uint32_t>(calls_.on("func_802A1388").calls());
        uint32_t box_scale = 0, box_type = 0, registered_type = 0, registered_a1 = 99;
        calls_.on("func_8029C354").effect([&](uint8_t*, GuestCpuContext* c) {
            box_scale = c->u32(reg::t3);
            box_type = c->u32(reg::t0);
        });
        calls_.on("func_802A1388").effect([&](uint8_t*, GuestCpuContext* c) {
            registered_type = c->u32(reg::a0);
            registered_a1 = c->u32(reg::a1);
        });
        std::vector<uint8_t> initialising;
        calls_.on("func_8029A800").effect([&](uint8_t* ram, GuestCpuContext*) {
            initialising.push_back(read_u8(ram, t.motion + VehicleMotion::kModuleByte154));
        });
        ctx()->set_u32(reg::t7, 1000);
        ctx()->set_u32(reg::s3, 2000);
        ctx()->set_u32(reg::s0, 3000);
        ctx()->set_u32(reg::s1, 1024);
        ctx()->set_u32(reg::s2, kModel);
        t.init(rdram(), ctx());
        const VehicleInstance::Layout l = *VehicleInstance::of_type(t.type);
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 2 * t.buffer_size) << int{t.type};
        EXPECT_EQ(read_u32(rdram(), l.buffer2()), kHeap + t.buffer_size) << int{t.type};
        EXPECT_EQ(registered_type, t.type);
        EXPECT_EQ(registered_a1, 0u);
        EXPECT_EQ(static_cast<uint32_t>(calls_.on("func_802A1388").calls()), registered_before + 1);
        EXPECT_EQ(box_type, t.type);
        EXPECT_EQ(box_scale, t.scale) << int{t.type};
        EXPECT_EQ(lines_with("func_80258230"),
                  (std::vector<std::string>{test::call_line("func_80258230", {t.type, t.radius, t.size_a, t.size_b})}));
        EXPECT_EQ(initialising, std::vector<uint8_t>{1}) << int{t.type};
        EXPECT_EQ(read_u8(rdram(), t.motion + VehicleMotion::kModuleByte154), 0);
        // The update ran all but the control step: the held-trigger sound, the buildings and the record.
        const std::vector<std::string> n = notes();
        EXPECT_EQ(std::count(n.begin(), n.end(), "held(" + std::to_string(t.held_sound) + ")"), 1) << int{t.type};
        EXPECT_EQ(std::count_if(n.begin(), n.end(), [](const std::string& s) { return s.rfind("pitch", 0) == 0; }), 0)
            << int{t.type};
        EXPECT_TRUE(called("func_802BE77C") && called("func_802A133C")) << int{t.type};
        EXPECT_FALSE(called("func_802A7CB0"));  // type 4's control step
        EXPECT_EQ(calls_.lines().back(), "func_802AA838()");
        EXPECT_EQ(called("func_802A6F00"), t.type != 15) << int{t.type};
        EXPECT_EQ(read_u16(rdram(), t.motion + VehicleMotion::kFollowAngle), 1024);
        EXPECT_EQ(read_s32(rdram(), t.x + 4), 2000);
        calls_.on("func_8029C354").effect({});
        calls_.on("func_802A1388").effect({});
        calls_.on("func_8029A800").effect({});
    }
}

TEST_F(GroundVehicleFormTest, InitWritesTheRowsOffsetsAndBands) {
    struct Case {
        uint8_t type;
        std::vector<int16_t> offsets;  // sets A and B
        std::vector<int16_t> bands;
    };
    // clang-format off
    const Case cases[] = {
        {4, {200, 300, -200, 300, 200, -300, 300, 450, -300, 450, 300, -450},
         {-180, 0, 6, 0, 80, 6, 80, 140, 4, 140, 190, 2, 190, 250, 2}},
        {8, {200, 350, -200, 350, 200, -350, 320, 500, -320, 500, 320, -500},
         {-180, 0, 2, 0, 80, 4, 80, 160, 5, 160, 250, 3, 250, 350, 2}},
        {13, {200, 350, -200, 350, 200, -350, 320, 500, -320, 500, 320, -500},
         {-180, 0, 2, 0, 80, 1, 80, 160, 2, 160, 180, 3, 180, 340, 2}},
        {14, {250, 400, -250, 400, 250, -400, 320, 500, -320, 500, 320, -500},
         {-180, 0, 8, 0, 80, 8, 80, 160, 8, 160, 250, 8, 250, 330, 4}},
        {15, {175, 250, -175, 250, 175, -250, 320, 500, -320, 500, 320, -500},
         {-180, 0, 2, 0, 280, 4, 280, 300, 5, 300, 310, 3, 310, 320, 2}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const GroundVehicleType& t = test::ground_vehicle_type(c.type);
        ctx()->set_u32(reg::s2, kModel);
        t.init(rdram(), ctx());
        std::vector<int16_t> offsets, bands;
        for (uint32_t i = 0; i < 12; ++i) offsets.push_back(read_s16(rdram(), t.motion + 82 + 2 * i));
        for (uint32_t i = 0; i < 15; ++i) bands.push_back(read_s16(rdram(), t.motion + 120 + 2 * i));
        EXPECT_EQ(offsets, c.offsets) << int{c.type};
        EXPECT_EQ(bands, c.bands) << int{c.type};
    }
}

TEST_F(GroundVehicleFormTest, ARiderFollowsTheMovingSurfaceInPositionAndHeading) {
    // The surface query maps a world point into the carrier's frame (a shift); the reverse
    // mapping puts it back after the carrier moved by (+300, -200); the anchors' heading is 1500.
    calls_.on("func_802AAD0C").effect([](uint8_t*, GuestCpuContext* c) {
        c->set_s32(reg::t3, c->s32(reg::t0) - 4000);
        c->set_s32(reg::t4, c->s32(reg::t1) - 6000);
    });
    calls_.on("func_802AAE54").effect([](uint8_t*, GuestCpuContext* c) {
        c->set_s32(reg::t3, c->s32(reg::t0) + 4000 + 300);
        c->set_s32(reg::t4, c->s32(reg::t1) + 6000 - 200);
    });
    calls_.on("func_802A94A4").effect([](uint8_t*, GuestCpuContext* c) {
        c->set_s32(reg::t5, c->u32(reg::v0) == 0 ? 150 : 9999);
        c->set_s32(reg::t6, c->u32(reg::v0) == 0 ? 250 : 9999);
    });
    std::vector<int32_t> anchors_seen;
    calls_.on("func_802AB9A4").effect([&](uint8_t*, GuestCpuContext* c) {
        anchors_seen = {c->s32(reg::t0), c->s32(reg::t1), c->s32(reg::s1), c->s32(reg::s2)};
        c->set_u32(reg::t0, 1500);
    });
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        calls_.clear();
        place(t, 4100, 900, 6200);
        write_u16(rdram(), t.motion + VehicleMotion::kHeading, 700);
        ctx()->set_u32(reg::a3, 9);  // the carrier
        t.rider_board(rdram(), ctx());
        EXPECT_EQ(read_s16(rdram(), t.motion + 106), 100) << int{t.type};
        EXPECT_EQ(read_s16(rdram(), t.motion + 108), 200);
        EXPECT_EQ(read_u16(rdram(), t.motion + 110), 700);
        EXPECT_EQ(read_s16(rdram(), t.motion + 112), 250);
        EXPECT_EQ(read_s16(rdram(), t.motion + 114), 450);

        t.rider_update(rdram(), ctx());
        EXPECT_EQ(anchors_seen, (std::vector<int32_t>{100, 200, 250, 450})) << int{t.type};
        EXPECT_EQ(read_s32(rdram(), t.x), 4400) << int{t.type};
        EXPECT_EQ(read_s32(rdram(), t.x + 8), 6000) << int{t.type};
        EXPECT_EQ(read_u16(rdram(), t.motion + VehicleMotion::kHeading), 1500);
        EXPECT_EQ(read_u16(rdram(), t.motion + VehicleMotion::kTravelDirection), 1500);
        EXPECT_EQ(gLandingSoundOn.get(rdram()), 1);
        const std::vector<std::string> golden = {
            "func_802AAD0C()", "func_802A94A4()", "func_802AAD0C()", "func_802AB9A4()", "func_802AAE54()",
            "func_802A8768()", "func_802AA764()", "func_8029C454()", "func_802ABBEC()", "func_802A133C()"};
        EXPECT_TRUE(test::same_calls(recorded(), golden)) << int{t.type};
    }
}

TEST_F(GroundVehicleFormTest, TheRiderUpdateSettlesWithTheTypesLengthAndWidth) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        int32_t length = 0, width = 0, type = 0;
        calls_.on("func_802A8768").effect([&](uint8_t*, GuestCpuContext* c) {
            length = c->s32(reg::t9);
            width = c->s32(reg::fp);
            type = c->s32(reg::t8);
        });
        place(t, 0, 0, 0);
        t.rider_update(rdram(), ctx());
        EXPECT_EQ(length, t.length) << int{t.type};
        EXPECT_EQ(width, t.width) << int{t.type};
        EXPECT_EQ(type, t.type);
    }
}

TEST_F(GroundVehicleFormTest, TypeFoursDrivenFrameRunsInOrder) {
    const GroundVehicleType& t = test::ground_vehicle_type(4);
    place(t, 0, 0, 0);
    set_speed(t, 60);
    t.driven(rdram(), ctx());
    const std::vector<std::string> golden = {
        "func_802ABD54()", "func_802A75DC()", "held(143)",
        "func_802A6274()", "func_802A7CB0()", "key(2, 0, 0.02)",
        "kdirection(0x802C2190, 0)", "kdirection(0x802C21A4, 0)", "kspeed(0x802C2190, 0x1E)",
        "kspeed(0x802C21A4, 0x1E)", "pitch(7)", "kkey(0x802C21B8, 0, 0)",
        "func_802A7E70()", "func_802A785C()", "func_802A7FD8()", "func_802A83B8()", "func_802A843C()",
        "func_802A860C()", "func_802A8768()", "func_8029E558()", "func_802AA764()", "func_8029C454()",
        "func_802ABBEC()", "func_8029A800()", "func_8029C52C()", "func_8029AA10()", "func_802BE77C()",
        "func_802A133C()",
    };
    EXPECT_TRUE(test::same_calls(recorded(), golden));
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{10});
    EXPECT_EQ(gEngineSoundLevel.get(rdram()), 60);
    EXPECT_EQ(gHitListOwner.get(rdram()), t.channels);
}

TEST_F(GroundVehicleFormTest, PlainDrivenFramesRunInOrder) {
    for (uint8_t type : {8, 13, 14, 15}) {
        const GroundVehicleType& t = test::ground_vehicle_type(type);
        calls_.clear();
        place(t, 0, 0, 0);
        set_speed(t, 64);
        t.driven(rdram(), ctx());
        std::vector<std::string> golden = {"func_802ABD54()", "func_802A75DC()",
                                           "held(" + std::to_string(t.held_sound) + ")"};
        if (type == 13) golden.insert(golden.end(), {"kkey(0x802C2324, 0, 0)", "kkey(0x802C2348, 0, 0)"});
        golden.insert(golden.end(), {"pitch(2)", "func_802A7E70()", "func_802A785C()", "func_802A7FD8()",
                                     "func_802A83B8()", "func_802A843C()", "func_802A860C()", "func_802A8768()",
                                     "func_8029E558()", "func_802AA764()", "func_8029C454()", "func_802ABBEC()",
                                     "func_8029A800()", "func_8029C52C()", "func_8029AA10()", "func_802BE77C()",
                                     "func_802A133C()"});
        EXPECT_TRUE(test::same_calls(recorded(), golden)) << int{type};
    }
}

TEST_F(GroundVehicleFormTest, TheQueryTakesEachRowsValues) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        std::vector<uint32_t> query;
        calls_.on("func_8029A800").effect([&](uint8_t*, GuestCpuContext* c) {
            query = {c->u32(reg::a1), c->u32(reg::a2), c->u32(reg::a3), c->u32(reg::t0), c->u32(reg::t1),
                     c->u32(reg::t2), c->u32(reg::t3), c->u32(reg::t8)};
        });
        place(t, 0, 0, 0);
        set_speed(t, -7);
        t.driven(rdram(), ctx());
        const bool four = t.type == 4;
        EXPECT_EQ(query, (std::vector<uint32_t>{t.ignore_list, four ? 0u : 1u, 1, four ? 8u : 7u, 0xFFFFFFF9u,
                                                four ? 120u : 150u, 0, t.type}))
            << int{t.type};
    }
}

TEST_F(GroundVehicleFormTest, AHitDeflectsWithTheRowsFactor) {
    struct Case {
        uint8_t type;
        float factor;
        bool empties_second_list;
    };
    for (const Case& c : {Case{4, 0.5f, true}, Case{8, 0.25f, false}, Case{13, 0.25f, false},
                          Case{14, 0.25f, false}, Case{15, 0.25f, false}}) {
        const GroundVehicleType& t = test::ground_vehicle_type(c.type);
        calls_.clear();
        calls_.on("func_8029AA10").effect([](uint8_t* ram, GuestCpuContext*) { write_u8(ram, 0x803A7425, 1); });
        float factor = 0;
        calls_.on("func_802A71DC").effect([&](uint8_t*, GuestCpuContext* ctx) {
            factor = ctx->f32(freg::f0);
            ctx->set_u32(reg::a0, 3000);
        });
        place(t, 0, 0, 0);
        t.driven(rdram(), ctx());
        EXPECT_EQ(factor, c.factor) << int{c.type};
        EXPECT_EQ(read_u8(rdram(), t.deflected), 1);
        EXPECT_EQ(read_u16(rdram(), t.deflection_heading), 3000);
        EXPECT_EQ(gPlayerHeading.get(rdram()), 3000);
        EXPECT_EQ(called("func_802BCC10"), c.empties_second_list) << int{c.type};
        EXPECT_TRUE(called("func_802BE77C"));
        // The next frame turns back along the deflection heading.
        calls_.on("func_8029AA10").effect({});
        write_u8(rdram(), 0x803A7425, 0);
        calls_.clear();
        t.driven(rdram(), ctx());
        EXPECT_TRUE(called("func_802A7070")) << int{c.type};
        EXPECT_EQ(read_u8(rdram(), t.deflected), 0);
        write_u8(rdram(), 0x803A7425, 0);
    }
}

TEST_F(GroundVehicleFormTest, ExitStopsCopiesTheBuffersAndStopsTheSounds) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        calls_.clear();
        place(t, 0, 0, 0);
        set_speed(t, 77);
        t.exit(rdram(), ctx());
        EXPECT_EQ(speed(t), 0);
        std::vector<std::string> golden = {
            test::call_line("func_802A7764", {kHeap, kHeap + t.buffer_size, t.buffer_size}), "func_802C444C()"};
        if (t.type == 4) golden.insert(golden.end(), {"kspeed(0x802C2190, 0)", "kspeed(0x802C21A4, 0)"});
        EXPECT_TRUE(test::same_calls(recorded(), golden)) << int{t.type};
    }
}

TEST_F(GroundVehicleFormTest, ExitIsRefusedWhileAnyContactPointIsOffTheGround) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        for (int off : {-1, 0, 1, 2}) {
            for (uint32_t p = 0; p < 3; ++p) set_contact_state(t, p, static_cast<int>(p) == off ? 1 : 0);
            t.exit_check(rdram(), ctx());
            EXPECT_EQ(ctx()->u32(reg::v0), off < 0 ? 1u : 0u) << int{t.type} << " point " << off;
        }
        set_contact_state(t, 2, 2);  // only 1 means off the ground
        t.exit_check(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), 1u);
        set_contact_state(t, 2, 0);
    }
}

TEST_F(GroundVehicleFormTest, ParkedAndDrawUseTheRowsScale) {
    for (const GroundVehicleType& t : test::ground_vehicle_types()) {
        calls_.clear();
        uint32_t scale = 0;
        calls_.on("func_802AA764").effect([&](uint8_t*, GuestCpuContext* c) { scale = c->u32(reg::s7); });
        place(t, 0, 0, 0);
        t.parked(rdram(), ctx());
        EXPECT_EQ(scale, t.scale) << int{t.type};
        EXPECT_TRUE(test::same_calls(recorded(), {"func_802A9A60()", "func_802AA764()", "func_8029C454()",
                                                      "func_802ABBEC()", "func_802A133C()"}));
    }
}

TEST_F(GroundVehicleFormTest, TheTypesWithPartsKeepTheFormsQueryDrawRiderAndExit) {
    struct Case {
        uint8_t type;
        uint32_t impact_size;
    };
    for (const Case& c : {Case{3, 6}, Case{5, 8}, Case{10, 8}}) {
        const GroundVehicleType& t = test::ground_vehicle_type(c.type);
        calls_.clear();
        place(t, 0, 0, 0);
        std::vector<uint32_t> query;
        uint32_t scale = 0;
        int32_t length = 0, width = 0;
        calls_.on("func_8029A800").effect([&](uint8_t*, GuestCpuContext* r) {
            query = {r->u32(reg::a1), r->u32(reg::a2), r->u32(reg::a3), r->u32(reg::t0), r->u32(reg::t2),
                     r->u32(reg::t3), r->u32(reg::t8)};
        });
        calls_.on("func_802AA764").effect([&](uint8_t*, GuestCpuContext* r) { scale = r->u32(reg::s7); });
        calls_.on("func_802A8768").effect([&](uint8_t*, GuestCpuContext* r) {
            length = r->s32(reg::t9);
            width = r->s32(reg::fp);
        });
        t.driven(rdram(), ctx());
        EXPECT_EQ(query, (std::vector<uint32_t>{t.ignore_list, 1, 1, c.impact_size, 100, 0, t.type})) << int{c.type};
        EXPECT_EQ(scale, t.scale) << int{c.type};
        EXPECT_EQ(length, t.length) << int{c.type};
        EXPECT_EQ(width, t.width) << int{c.type};
        EXPECT_TRUE(lines_with("held").empty()) << int{c.type};  // none has a held-trigger sound
        length = width = 0;
        t.rider_update(rdram(), ctx());
        EXPECT_EQ(length, t.length) << int{c.type};
        calls_.clear();
        t.parked(rdram(), ctx());
        EXPECT_TRUE(test::same_calls(recorded(), {"func_802A9A60()", "func_802AA764()", "func_8029C454()",
                                                      "func_802ABBEC()", "func_802A133C()"}));
        calls_.clear();
        set_speed(t, 50);
        t.exit(rdram(), ctx());
        EXPECT_EQ(speed(t), 0);
        EXPECT_TRUE(test::same_calls(
            recorded(), {test::call_line("func_802A7764", {kHeap, kHeap + t.buffer_size, t.buffer_size}),
                         "func_802C444C()"}))
            << int{c.type};
        calls_.on("func_8029A800").effect({});
        calls_.on("func_802AA764").effect({});
        calls_.on("func_802A8768").effect({});
    }
}

TEST_F(GroundVehicleFormTest, EveryEntryOfTheFormsModulesIsBuilt) {
    for (int number : {4, 5, 6, 7, 14, 15, 16, 17}) {
        for (const ModuleTable::VehicleModule& m : ModuleTable::kVehicleModules) {
            if (m.number != number) continue;
            for (const ModuleTable::Entry* e : {&m.init, &m.enter, &m.exit_check, &m.exit, &m.parked, &m.rider_board,
                                                &m.rider_update, &m.driven, &m.draws[0], &m.save, &m.restore}) {
                if (!*e) continue;
                const GuestRegistryEntry* registered = find_guest_entry(e->name);
                ASSERT_NE(registered, nullptr) << e->name;
                EXPECT_TRUE(registered->built) << e->name;
            }
        }
    }
    for (uint32_t address : {0x802B8424u, 0x802CD9ACu, 0x802D0784u}) {
        EXPECT_EQ(lookup_guest_function(address), lookup_guest_function(0x802B8424)) << std::hex << address;
    }
}

// Register contracts: every entry and internal routine keeps every general
// register but its result.
struct FormRoutine {
    const char* name;
    uint8_t type;
    int result;  // -1: none
};

class GroundVehicleContract : public GroundVehicleFormTest, public ::testing::WithParamInterface<FormRoutine> {
protected:
    GroundVehicleContract() {
        // Callees that may change any register.
        for (const char* name : {"func_802A8768", "func_802A9A60", "func_8029E558", "func_802ABD54", "func_8029C454",
                                 "func_802A7E70", "func_802AAD0C", "func_802A6274", "func_8027BE7C"}) {
            calls_.on(name).effect([](uint8_t*, GuestCpuContext* c) {
                for (int r = 1; r < 32; ++r) {
                    if (r != reg::sp) c->gpr[r] = 0x5A5A5A5A00000000ull | static_cast<uint64_t>(r);
                }
            });
        }
    }
};

GuestFunction* form_routine(const FormRoutine& r) {
    if (r.type == 0) return func_802CB690;
    const GroundVehicleType& t = test::ground_vehicle_type(r.type);
    const std::string n = r.name;
    if (n.starts_with("init")) return t.init;
    if (n.starts_with("enter")) return t.enter;
    if (n.starts_with("exitcheck")) return t.exit_check;
    if (n.starts_with("exit")) return t.exit;
    if (n.starts_with("parked")) return t.parked;
    if (n.starts_with("board")) return t.rider_board;
    if (n.starts_with("rider")) return t.rider_update;
    if (n.starts_with("driven")) return t.driven;
    if (n.starts_with("draw")) return t.draw;
    if (n.starts_with("trigger")) return t.trigger;
    if (n.starts_with("control")) return t.control;
    if (n.starts_with("marks")) return t.marks;
    if (n.starts_with("turn")) return t.turn_rate;
    if (n.starts_with("save")) return lookup_guest_function(ModuleTable::of_type(r.type)->save.address);
    if (n.starts_with("restore")) return lookup_guest_function(ModuleTable::of_type(r.type)->restore.address);
    if (n.starts_with("bound")) return r.type == 5 ? func_802B71DC : func_802CB3C8;
    return t.ground_parameters;
}

TEST_P(GroundVehicleContract, KeepsEveryRegisterButItsResult) {
    const FormRoutine& r = GetParam();
    for (const std::vector<GroundVehicleType>* list : {&test::ground_vehicle_types(), &test::parted_vehicle_types()}) {
        for (const GroundVehicleType& t : *list) {
            place(t, 0, 0, 0);
            write_u8(rdram(), t.motion + VehicleMotion::kSkidLatch, 1);  // marks and puffs run
            set_speed(t, 90);
        }
    }
    for (int r2 = 1; r2 < 32; ++r2) {
        if (r2 != reg::sp) ctx()->gpr[r2] = 0x0123456700000000ull + static_cast<uint64_t>(r2) * 0x0101;
    }
    ctx()->set_u32(reg::a0, 0x80470002);
    ctx()->set_u32(reg::s2, kModel);
    ctx()->set_u32(reg::gp, test::ground_vehicle_type(4).motion);
    const GuestCpuContext before = *ctx();
    form_routine(r)(rdram(), ctx());
    for (int reg_number = 1; reg_number < 32; ++reg_number) {
        if (reg_number == r.result) continue;
        EXPECT_EQ(ctx()->gpr[reg_number], before.gpr[reg_number]) << r.name << " r" << reg_number;
    }
}

// clang-format off
const FormRoutine kFormRoutines[] = {
    {"boost", 0, -1},
    {"init4", 4, -1}, {"enter4", 4, -1}, {"exitcheck4", 4, reg::v0}, {"exit4", 4, -1}, {"parked4", 4, -1},
    {"board4", 4, -1}, {"rider4", 4, -1}, {"driven4", 4, -1}, {"draw4", 4, -1}, {"trigger4", 4, -1},
    {"control4", 4, -1}, {"marks4", 4, -1}, {"turn4", 4, reg::s3}, {"ground4", 4, -1}, {"save4", 4, reg::v0},
    {"restore4", 4, -1},
    {"init8", 8, -1}, {"enter8", 8, -1}, {"exitcheck8", 8, reg::v0}, {"exit8", 8, -1}, {"parked8", 8, -1},
    {"board8", 8, -1}, {"rider8", 8, -1}, {"driven8", 8, -1}, {"draw8", 8, -1}, {"trigger8", 8, -1},
    {"control8", 8, -1}, {"marks8", 8, -1}, {"turn8", 8, reg::s3}, {"ground8", 8, -1},
    {"init13", 13, -1}, {"enter13", 13, -1}, {"exitcheck13", 13, reg::v0}, {"exit13", 13, -1},
    {"parked13", 13, -1}, {"board13", 13, -1}, {"rider13", 13, -1}, {"driven13", 13, -1}, {"draw13", 13, -1},
    {"trigger13", 13, -1}, {"control13", 13, -1}, {"marks13", 13, -1}, {"turn13", 13, reg::s3},
    {"ground13", 13, -1},
    {"init14", 14, -1}, {"enter14", 14, -1}, {"exitcheck14", 14, reg::v0}, {"exit14", 14, -1},
    {"parked14", 14, -1}, {"board14", 14, -1}, {"rider14", 14, -1}, {"driven14", 14, -1}, {"draw14", 14, -1},
    {"trigger14", 14, -1}, {"control14", 14, -1}, {"marks14", 14, -1}, {"turn14", 14, reg::s3},
    {"init15", 15, -1}, {"enter15", 15, -1}, {"exitcheck15", 15, reg::v0}, {"exit15", 15, -1},
    {"parked15", 15, -1}, {"board15", 15, -1}, {"rider15", 15, -1}, {"driven15", 15, -1}, {"draw15", 15, -1},
    {"trigger15", 15, -1}, {"control15", 15, -1}, {"marks15", 15, -1}, {"turn15", 15, reg::s3},
    {"init3", 3, -1}, {"enter3", 3, -1}, {"exitcheck3", 3, reg::v0}, {"exit3", 3, -1}, {"parked3", 3, -1},
    {"board3", 3, -1}, {"rider3", 3, -1}, {"driven3", 3, -1}, {"draw3", 3, -1}, {"trigger3", 3, -1},
    {"control3", 3, -1}, {"marks3", 3, -1}, {"turn3", 3, reg::s3}, {"ground3", 3, -1}, {"save3", 3, reg::v0},
    {"restore3", 3, -1},
    {"init5", 5, -1}, {"enter5", 5, -1}, {"exitcheck5", 5, reg::v0}, {"exit5", 5, -1}, {"parked5", 5, -1},
    {"board5", 5, -1}, {"rider5", 5, -1}, {"driven5", 5, -1}, {"draw5", 5, -1}, {"trigger5", 5, -1},
    {"control5", 5, -1}, {"marks5", 5, -1}, {"turn5", 5, reg::s3}, {"ground5", 5, -1}, {"bound5", 5, -1},
    {"save5", 5, reg::v0}, {"restore5", 5, -1},
    {"init10", 10, -1}, {"enter10", 10, -1}, {"exitcheck10", 10, reg::v0}, {"exit10", 10, -1},
    {"parked10", 10, -1}, {"board10", 10, -1}, {"rider10", 10, -1}, {"driven10", 10, -1}, {"draw10", 10, -1},
    {"trigger10", 10, -1}, {"control10", 10, -1}, {"marks10", 10, -1}, {"turn10", 10, reg::s3},
    {"ground10", 10, -1}, {"bound10", 10, -1}, {"save10", 10, reg::v0}, {"restore10", 10, -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(FormRoutines, GroundVehicleContract, ::testing::ValuesIn(kFormRoutines),
                         [](const ::testing::TestParamInfo<FormRoutine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
