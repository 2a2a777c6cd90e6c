// Vehicle types 11, 17 and 18: the rebound, its latch over a lasting contact,
// the fixed heading, the exit, the type fallbacks and the one table behind
// the three blocks, with the shared routines recorded and the channels in
// memory.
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

struct Block {
    uint8_t type;
    VehicleInstance::Layout layout;
    uint32_t latch;
};
const Block kBlocks[] = {
    {11, *VehicleInstance::of_type(11), 0x803F8790},
    {17, *VehicleInstance::of_type(17), 0x803F8791},
    {18, *VehicleInstance::of_type(18), 0x803F8792},
};

class ReboundTypesTest : public test::ModuleTest {
protected:
    ReboundTypesTest() {
        for (const Block& b : kBlocks) write_u32(rdram(), b.layout.model, kModel);
        for (const char* name : {"func_802A785C", "func_802AABE4", "func_8029D040", "func_802A768C"}) calls_.on(name);
        // Real, so the channel table in v0 stays for the look.
        calls_.on("func_802A75DC").real().effect([this](uint8_t*, GuestCpuContext* c) { saved_from_ = c->u32(reg::v0); });
        calls_.on("func_8029AA10").effect([this](uint8_t* ram, GuestCpuContext*) { write_u8(ram, 0x803A7424, touch_); });
    }
    int16_t speed(const Block& b) { return read_s16(rdram(), b.layout.motion + VehicleMotion::kSpeed); }
    void set_speed(const Block& b, int16_t v) { write_s16(rdram(), b.layout.motion + VehicleMotion::kSpeed, v); }
    void rebound(const Block& b) {
        ctx()->set_u32(reg::gp, b.layout.motion);
        func_802C95D8(rdram(), ctx());
    }
    void driven(uint32_t type) {
        ctx()->set_u32(reg::a0, type);
        func_802C8BB8(rdram(), ctx());
    }

    uint8_t touch_ = 0;
    uint32_t saved_from_ = 0;
};

TEST_F(ReboundTypesTest, ReboundHalvesTheSpeedBackwardsFromAtLeast80) {
    struct Case {
        int16_t before, after;
    };
    for (const Case& c : {Case{100, -50}, Case{10, -40}, Case{-100, 50}, Case{-10, 40}, Case{80, -40}, Case{81, -41},
                          Case{-81, 40}, Case{250, -125}}) {
        set_speed(kBlocks[1], c.before);
        rebound(kBlocks[1]);
        EXPECT_EQ(speed(kBlocks[1]), c.after) << c.before;
    }
}

TEST_F(ReboundTypesTest, ALastingContactReboundsOnceThenMovesOn) {
    const Block& b = kBlocks[0];
    set_speed(b, 100);
    touch_ = 1;
    driven(11);
    EXPECT_TRUE(called("func_802A768C"));
    EXPECT_FALSE(called("func_802A133C"));  // the undone frame publishes nothing
    EXPECT_EQ(speed(b), -50);
    EXPECT_EQ(read_u8(rdram(), b.latch), 1);
    EXPECT_EQ(lines_with("func_802AA764").size(), 2u);  // drawn again after the undo

    calls_.clear();
    driven(11);  // still touching: moves on
    EXPECT_FALSE(called("func_802A768C"));
    EXPECT_TRUE(called("func_802A133C"));
    EXPECT_EQ(speed(b), -50);
    EXPECT_EQ(gPlayerSpeed.get(rdram()), -50);

    touch_ = 0;
    driven(11);
    EXPECT_EQ(read_u8(rdram(), b.latch), 0);
}

TEST_F(ReboundTypesTest, TheUndoRestoresTheOtherBufferOverTheWrittenOne) {
    const Block& b = kBlocks[2];
    write_u32(rdram(), b.layout.buffer1(), 0x80460000);
    write_u32(rdram(), b.layout.buffer2(), 0x80470000);
    touch_ = 1;
    std::vector<uint32_t> restore;
    calls_.on("func_802A768C").effect([&](uint8_t*, GuestCpuContext* c) {
        restore = {c->u32(reg::a2), c->u32(reg::a3), c->u32(reg::t0), c->u32(reg::a1), c->u32(reg::gp)};
    });
    driven(18);
    EXPECT_EQ(restore, (std::vector<uint32_t>{0x80460000, 0x80470000, 2048, b.layout.z(), b.layout.motion}));
    gFrameIndex.set(rdram(), 1);
    write_u8(rdram(), b.latch, 0);
    driven(18);
    EXPECT_EQ(restore, (std::vector<uint32_t>{0x80470000, 0x80460000, 2048, b.layout.z(), b.layout.motion}));
}

TEST_F(ReboundTypesTest, TheHeadingNeverTurnsAndExitKeepsTheSpeed) {
    const Block& b = kBlocks[1];
    write_u16(rdram(), b.layout.motion + VehicleMotion::kHeading, 1234);
    write_s8(rdram(), InputState::field(DrivingInput::kStickX), 80);
    driven(17);
    EXPECT_FALSE(called("func_802A7E70"));
    EXPECT_FALSE(called("func_802A7834"));
    EXPECT_TRUE(called("func_802A785C"));
    EXPECT_EQ(read_u16(rdram(), b.layout.motion + VehicleMotion::kHeading), 1234);

    set_speed(b, 77);
    ctx()->set_u32(reg::a0, 17);
    func_802C8B0C(rdram(), ctx());
    EXPECT_EQ(speed(b), 77);
    ctx()->set_u32(reg::v0, 0);
    lookup_guest_function(0x802C8AF0)(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 1u);
}

TEST_F(ReboundTypesTest, OtherTypesAre18ForInitAndUpdateAnd11ForExit) {
    ctx()->set_u32(reg::t3, 5);
    ctx()->set_u32(reg::s2, kModel);
    ctx()->set_u32(reg::t7, 1000);
    ctx()->set_u32(reg::s3, 2000);
    ctx()->set_u32(reg::s0, 3000);
    write_u32(rdram(), kBlocks[2].layout.model, 0);
    func_802C80D0(rdram(), ctx());
    EXPECT_EQ(read_u32(rdram(), kBlocks[2].layout.model), kModel);
    EXPECT_EQ(read_s32(rdram(), kBlocks[2].layout.x()), 1000);
    EXPECT_EQ(read_s32(rdram(), kBlocks[0].layout.x()), 0);

    driven(12);
    EXPECT_EQ(saved_from_, kBlocks[2].layout.channels);

    for (const Block& b : kBlocks) {
        write_u32(rdram(), b.layout.buffer1(), 0x80460000 + b.type);
        write_u32(rdram(), b.layout.buffer2(), 0x80470000 + b.type);
    }
    calls_.clear();
    ctx()->set_u32(reg::a0, 9);
    func_802C8B0C(rdram(), ctx());
    EXPECT_EQ(lines_with("func_802A7764"), (std::vector<std::string>{"func_802A7764(0x8046000B, 0x8047000B, 0x800)"}));
}

TEST_F(ReboundTypesTest, OneTableDrivesTheThreeBlocks) {
    for (const Block& b : kBlocks) {
        const uint32_t heap = gHeapTop.get(rdram());
        ctx()->set_u32(reg::t3, b.type);
        ctx()->set_u32(reg::s2, kModel);
        ctx()->set_u32(reg::t7, 100 * b.type);
        ctx()->set_u32(reg::s3, 7);
        ctx()->set_u32(reg::s0, 300 * b.type);
        ctx()->set_u32(reg::s1, 2048);
        write_u8(rdram(), b.latch, 1);
        func_802C80D0(rdram(), ctx());
        EXPECT_EQ(read_u32(rdram(), b.layout.buffer1()), heap) << int{b.type};
        EXPECT_EQ(read_u32(rdram(), b.layout.buffer2()), heap + 2048) << int{b.type};
        EXPECT_EQ(read_u8(rdram(), b.latch), 0) << int{b.type};
        EXPECT_EQ(read_u16(rdram(), b.layout.motion + VehicleMotion::kFollowAngle), 2048) << int{b.type};
        EXPECT_EQ(read_s16(rdram(), b.layout.motion + VehicleMotion::band(3) + VehicleMotion::kBandLow), 140);
        // The init's own update publishes the new vehicle to the player globals.
        EXPECT_EQ(guest_words(gPlayerPos.address, 3),
                  (std::vector<uint32_t>{100u * b.type, 7u, 300u * b.type})) << int{b.type};
        EXPECT_EQ(saved_from_, b.layout.channels) << int{b.type};

        calls_.clear();
        sounds_->clear();
        func_802C8AB0(rdram(), ctx());
        EXPECT_EQ(gCameraDistance.get(rdram()), 3000);
        EXPECT_EQ(gCameraHeightOffset.get(rdram()), 0);
        EXPECT_EQ(sounds_->events().at(0).substr(0, 9), "play(114)");
    }
}

TEST_F(ReboundTypesTest, InitRegistersBoxesAtItsScaleAndItsObjectRecord) {
    uint32_t box_scale = 0;
    calls_.on("func_8029C354").effect([&](uint8_t*, GuestCpuContext* c) { box_scale = c->u32(reg::t3); });
    ctx()->set_u32(reg::t3, 17);
    ctx()->set_u32(reg::s2, kModel);
    func_802C80D0(rdram(), ctx());
    EXPECT_EQ(box_scale, 35000u);
    EXPECT_EQ(lines_with("func_80258230"), (std::vector<std::string>{"func_80258230(0x11, 0x96, 0x2D, 0x2D)"}));
    EXPECT_EQ(lines_with("func_802A1388").size(), 1u);
}

TEST_F(ReboundTypesTest, TurnRateIsTheSpeedOverTheDivisor) {
    seed_floats(0x8030D980, {8.0f});
    struct Case {
        int16_t speed;
        int32_t rate;
    };
    for (const Case& c : {Case{80, 10}, Case{84, 10}, Case{92, 12}, Case{-84, -10}, Case{0, 0}}) {
        set_speed(kBlocks[0], c.speed);
        ctx()->set_u32(reg::gp, kBlocks[0].layout.motion);
        func_802C9AF8(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), c.rate) << c.speed;
    }
}

}  // namespace
}  // namespace qv
