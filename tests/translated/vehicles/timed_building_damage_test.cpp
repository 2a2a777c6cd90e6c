// Timed building damage: bookings merge per part, wait, fire once; a firing
// raises the damage, caps it, and at 100 runs the destruction steps before
// the building routines.
#include <gtest/gtest.h>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::call_line;

namespace TE = TimedEvent;

class TimedBuildingDamageTest : public test::GuestTest {
protected:
    TimedBuildingDamageTest() : world(rdram()) {
        type = world.add_building_type({});
        test::FaceSpec own = test::wall_x(1024, 0, 1024, 512);
        own.part = 2;
        test::FaceSpec other = own;
        other.part = 1;
        building = world.add_building({.type = type, .parts = 2, .faces = {own, other}});
        calls.on("func_8026A8E0", 2).returns(3);
        for (const char* name : {"func_802C1438", "func_802C09B8", "func_802C0E8C", "func_802BF384", "func_802BF668",
                                 "func_802BF534", "func_802BF898"})
            calls.on(name).effect([this, name](uint8_t*, GuestCpuContext* c) {
                if (std::string_view(name) == "func_802BF898")
                    calls.note(call_line("  regs", {c->u32(reg::t9), c->u32(reg::t3), c->u32(reg::a2), c->u32(reg::t5)}));
            });
        func_802BC840(rdram(), ctx());
    }
    void book(uint32_t part, uint32_t amount) {
        ctx()->set_u32(reg::t9, building);
        ctx()->set_u32(reg::t3, part);
        ctx()->set_u32(reg::a2, amount);
        func_802BC888(rdram(), ctx());
    }
    void tick() { func_802BCA2C(rdram(), ctx()); }
    uint8_t damage(uint32_t part) { return read_u8(rdram(), BuildingRecord::part_damage(building, part)); }
    uint8_t face_active(uint32_t index) {
        return read_u8(rdram(), read_u32(rdram(), building + BuildingRecord::kFacesStart) + index * 96 +
                                    StructureRecord::kActive);
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
    uint32_t type = 0, building = 0;
};

TEST_F(TimedBuildingDamageTest, ThreeHitsOnOnePartShareOneSlotAndFireOnce) {
    book(2, 10);
    book(2, 20);
    book(2, 5);
    EXPECT_EQ(read_u8(rdram(), TE::at(0) + TE::kFramesLeft), 3);
    EXPECT_EQ(read_u16(rdram(), TE::at(0) + TE::kAmount), 35);
    EXPECT_EQ(read_u8(rdram(), TE::at(1) + TE::kFramesLeft), 0);
    tick();
    tick();
    EXPECT_EQ(damage(2), 0);
    tick();
    tick();
    EXPECT_EQ(damage(2), 35);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 10);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 35);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8026A8E0(1, 0x14)", "func_802BF668()", "func_802BF534()",
                                                 "func_802BF898()", "  regs(0x" + std::string("803F4030") + ", 2, 0x23, 0x23)"}));
}

TEST_F(TimedBuildingDamageTest, AFiringThatWrecksRunsTheDestructionStepsFirst) {
    book(2, 700);
    calls.clear();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(damage(2), 100);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 500);
    EXPECT_EQ(face_active(0), 0);  // part 2's face
    EXPECT_EQ(face_active(1), 1);
    EXPECT_TRUE(test::same_calls(calls.lines(),
                                 {"func_802C1438()", "func_802C09B8()", "func_802C0E8C()", "func_802BF384()",
                                  "func_802BF668()", "func_802BF534()", "func_802BF898()",
                                  "  regs(0x803F4030, 2, 0x2BC, 0x64)"}));
}

TEST_F(TimedBuildingDamageTest, ConditionsOfTheDestructionSteps) {
    struct Case {
        uint8_t failed, complete;
        uint32_t state_lo;
        std::vector<std::string> golden;
    };
    const Case cases[] = {
        {1, 0, 0, {"func_802C1438()", "func_802C0E8C()", "func_802BF384()"}},
        {0, 1, 512, {"func_802C1438()", "func_802C0E8C()"}},
        {0, 0, 1024, {"func_802C1438()", "func_802C09B8()", "func_802C0E8C()"}},
    };
    for (const Case& c : cases) {
        write_u8(rdram(), BuildingRecord::part_damage(building, 2), 100);  // already wrecked: the steps repeat
        gLevelFailed.set(rdram(), c.failed);
        gLevelComplete.set(rdram(), c.complete);
        gGameStateLo.set(rdram(), c.state_lo);
        book(2, 0);
        calls.clear();
        for (int i = 0; i < 3; ++i) tick();
        std::vector<std::string> golden = c.golden;
        test::append_lines(golden, {"func_802BF668()", "func_802BF534()", "func_802BF898()",
                                    "  regs(0x803F4030, 2, 0, 0x64)"});
        EXPECT_TRUE(test::same_calls(calls.lines(), golden)) << int(c.failed) << " " << c.state_lo;
    }
}

TEST_F(TimedBuildingDamageTest, TwoPartsWaitApartAndAFullTableLosesANewHit) {
    calls.on("func_8026A8E0", 2).returns({4, 1});
    book(1, 10);
    book(2, 10);
    tick();
    EXPECT_EQ(damage(1), 0);
    EXPECT_EQ(damage(2), 10);  // booked with 1: fires on the next tick
    for (uint32_t i = 0; i < TE::kCount; ++i) {
        write_u32(rdram(), TE::at(i) + TE::kBuilding, building);
        write_u8(rdram(), TE::at(i) + TE::kPart, 9);
        write_u8(rdram(), TE::at(i) + TE::kFramesLeft, 5);
    }
    const std::vector<uint8_t> before = guest_bytes(TE::kFirst, TE::kCount * TE::kSize);
    book(1, 50);
    EXPECT_EQ(guest_bytes(TE::kFirst, TE::kCount * TE::kSize), before);
}

}  // namespace
}  // namespace qv
