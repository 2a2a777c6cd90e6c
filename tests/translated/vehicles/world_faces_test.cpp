// The structure array (empty, append through the face builder, deactivate,
// its room) and the key table (put, refresh, release, membership, full).
#include <gtest/gtest.h>

#include "tests/support/world_fixture.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace SR = StructureRecord;
namespace Slot = KeyTableSlot;

class WorldFacesTest : public test::CollisionTest {
protected:
    WorldFacesTest() : builder_("func_802A41B0", test::build_face_from_registers) {}

    void put(uint32_t key, int32_t x, int32_t radius) {
        ctx()->set_u32(reg::a0, key);
        ctx()->set_s32(reg::a1, x);
        ctx()->set_s32(reg::a2, 2 * x);
        ctx()->set_s32(reg::a3, 3 * x);
        write_s32(rdram(), stack_arg_address(4), radius);
        func_802CE880(rdram(), ctx());
    }
    uint32_t present(uint32_t key) {
        ctx()->set_u32(reg::a0, key);
        func_802CE958(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
    void append(uint32_t source, uint32_t count, uint32_t part) {
        ctx()->set_u32(reg::a0, source);
        ctx()->set_u32(reg::a1, count);
        ctx()->set_u32(reg::a2, part);
        ctx()->set_u32(reg::t9, 4);
        ctx()->set_u32(reg::v0, 5);
        ctx()->set_u32(reg::t6, 6);
        func_802CE9C8(rdram(), ctx());
    }
    uint32_t key(uint32_t slot) { return read_u32(rdram(), Slot::at(slot) + Slot::kKey); }

private:
    GuestFake builder_;
};

TEST_F(WorldFacesTest, AppendedFacesAreActiveOneSidedAndCarryTheCallersBytes) {
    constexpr uint32_t kSource = 0x80600000;
    test::write_face_source(rdram(), kSource, test::wall_x(1024, 0, 1024, 512), 0, 9);
    test::write_face_source(rdram(), kSource + 22, test::wall_x(2048, 0, 1024, 512, 1000), 1, 9);
    func_802CE9A4(rdram(), ctx());
    EXPECT_EQ(gStructureArrayEnd.get(rdram()), SR::kArray);
    append(kSource, 2, 12);
    EXPECT_EQ(gStructureArrayEnd.get(rdram()), SR::kArray + 2 * SR::kSize);
    const uint8_t sides[] = {0, 1};
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t face = SR::kArray + i * SR::kSize;
        EXPECT_EQ(read_u8(rdram(), face + SR::kActive), 1);
        EXPECT_EQ(read_u8(rdram(), face + SR::kTwoSided), 0);
        EXPECT_EQ(read_u8(rdram(), face + SR::kDeflectSide), sides[i]);
        EXPECT_EQ(read_u16(rdram(), face + SR::kPart), 12);
        EXPECT_EQ(read_u8(rdram(), face + SR::kGroup), 4);
        EXPECT_EQ(read_u8(rdram(), face + SR::kFaceId), 5);
        EXPECT_EQ(read_u8(rdram(), face + SR::kExposedBy), 6);
        EXPECT_EQ(read_u8(rdram(), face + SR::kContactTrigger), 0);
    }
    EXPECT_EQ(read_u16(rdram(), SR::kArray + SR::kSize + SR::kFacingAngle), 1000);
    EXPECT_EQ(ctx()->u32(reg::v0), 5u);  // every register comes back

    ctx()->set_u32(reg::a0, SR::kArray);
    ctx()->set_u32(reg::a1, SR::kArray + SR::kSize);
    func_802CEA68(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), SR::kArray + SR::kActive), 0);
    EXPECT_EQ(read_u8(rdram(), SR::kArray + SR::kSize + SR::kActive), 1);
}

TEST_F(WorldFacesTest, TheAppendStopsAtTheArraysRoomLeavingItsEndWordAndTheKeyTable) {
    constexpr uint32_t kSource = 0x80600000;
    for (uint32_t i = 0; i < 8; ++i) test::write_face_source(rdram(), kSource + 22 * i, test::wall_x(1024, 0, 1024, 512), 1, 0);
    func_802CE9A4(rdram(), ctx());
    for (int i = 0; i < 12; ++i) append(kSource, 8, 1);  // 96 faces
    put(0x77, 1, 2);
    testing::internal::CaptureStderr();
    append(kSource, 8, 3);
    append(kSource, 1, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"structure_array_full\",\"part\":3,\"dropped\":4}\n"
              "{\"event\":\"structure_array_full\",\"part\":4,\"dropped\":1}\n");
    EXPECT_EQ(gStructureArrayEnd.get(rdram()), gStructureArrayEnd.address);
    EXPECT_EQ(read_u16(rdram(), SR::kArray + 99 * SR::kSize + SR::kPart), 3);
    EXPECT_EQ(key(0), 0x77u);
    EXPECT_EQ(read_s32(rdram(), Slot::at(0) + Slot::kRadius), 2);
}

TEST_F(WorldFacesTest, TwentyFiveKeysFillTheTableAndTheTwentySixthIsDropped) {
    func_802CE840(rdram(), ctx());
    for (uint32_t k = 0; k < 25; ++k) put(100 + k, static_cast<int32_t>(k), 50);
    put(999, 7, 7);
    EXPECT_EQ(ctx()->s32(reg::a0), 7);  // a0 ends holding the radius
    EXPECT_EQ(present(999), 0u);
    for (uint32_t k = 0; k < 25; ++k) {
        EXPECT_EQ(key(k), 100 + k);
        EXPECT_EQ(read_s32(rdram(), Slot::at(k) + Slot::kX), static_cast<int32_t>(k));
    }
}

TEST_F(WorldFacesTest, APresentKeyIsRefreshedInPlaceAndAReleasedSlotIsReused) {
    func_802CE840(rdram(), ctx());
    put(1, 10, 5);
    put(2, 20, 5);
    put(3, 30, 5);
    ctx()->set_u32(reg::a0, 1);
    func_802CE90C(rdram(), ctx());
    EXPECT_EQ(present(1), 0u);
    EXPECT_EQ(present(3), 1u);
    put(3, 33, 6);  // refreshed in its own slot, though slot 0 is free
    EXPECT_EQ(key(0), Slot::kFree);
    EXPECT_EQ(read_s32(rdram(), Slot::at(2) + Slot::kX), 33);
    EXPECT_EQ(read_s32(rdram(), Slot::at(2) + Slot::kZ), 99);
    EXPECT_EQ(read_s32(rdram(), Slot::at(2) + Slot::kRadius), 6);
    put(4, 40, 5);
    EXPECT_EQ(key(0), 4u);
    ctx()->set_u32(reg::a0, 77);  // an absent key: nothing happens
    func_802CE90C(rdram(), ctx());
    EXPECT_EQ(key(1), 2u);
}

}  // namespace
}  // namespace qv
