#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

constexpr uint32_t kTable = ObjectTypeRecord::kRoomFirst;
constexpr uint32_t kBuildingTop = 0x803EBBF8;

class ObjectTypeRecordsTest : public qv::test::GuestTest {
protected:
    ObjectTypeRecordsTest() {
        gWord_803643C8.set(rdram(), kTable);
        gWord_803643CC.set(rdram(), kTable);
    }

    void register_type(uint32_t type, int32_t size, uint32_t p1, uint32_t p2) {
        qv::call_guest(rdram(), ctx(), func_80258230, type, size, p1, p2);
    }
    void update(uint32_t type, int32_t x, int32_t y, int32_t z, int32_t w5, uint32_t w6, uint32_t w7, uint32_t w8) {
        qv::call_guest(rdram(), ctx(), func_802582C4, type, x, y, z, w5, w6, w7, w8);
    }
    int32_t placement_height(uint32_t type) {
        qv::call_guest(rdram(), ctx(), func_802584BC, type);
        return qv::result_s32(ctx());
    }
    int32_t ground_height(uint32_t type) {
        qv::call_guest(rdram(), ctx(), func_80258500, type);
        return qv::result_s32(ctx());
    }
    uint32_t record(uint32_t i) const { return ObjectTypeRecord::at(kTable, i); }
};

TEST_F(ObjectTypeRecordsTest, RegistrationFillsTheRecordAtTheWritePointer) {
    const uint32_t r = record(0);
    qv::write_u32(rdram(), r + ObjectTypeRecord::kX, 77);  // positions and the picture stay as they are
    qv::write_u8(rdram(), r + ObjectTypeRecord::kPlacementKind, 2);
    qv::write_u16(rdram(), r + ObjectTypeRecord::kAngle2, 9);
    register_type(0x106, -12, 0x12345, 0xFFFF8000);
    EXPECT_EQ(qv::read_u8(rdram(), r + ObjectTypeRecord::kType), 6);
    EXPECT_EQ(qv::read_u8(rdram(), r + ObjectTypeRecord::kPlacementKind), 0);
    EXPECT_EQ(qv::read_f32(rdram(), r + ObjectTypeRecord::kSizeValue), -12.0f);
    EXPECT_EQ(qv::read_u16(rdram(), r + ObjectTypeRecord::kFirstParameter), 0x2345);
    EXPECT_EQ(qv::read_u16(rdram(), r + ObjectTypeRecord::kSecondParameter), 0x8000);
    EXPECT_EQ(qv::read_u16(rdram(), r + ObjectTypeRecord::kAngle2), 0);
    EXPECT_EQ(qv::read_u32(rdram(), r + ObjectTypeRecord::kX), 77u);
    EXPECT_EQ(gWord_803643CC.get(rdram()), record(1));
}

TEST_F(ObjectTypeRecordsTest, AThirteenthRegistrationIsDroppedAndTheTableWordsStay) {
    for (uint32_t type = 1; type <= 12; ++type) register_type(type, 1, 0, 0);
    EXPECT_EQ(gWord_803643CC.get(rdram()), 0x803643C0u);
    testing::internal::CaptureStderr();
    register_type(13, 1, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"object_type_table_full\",\"type\":13,\"write_pointer\":\"0x803643C0\"}\n");
    EXPECT_EQ(gWord_803643C8.get(rdram()), kTable);
    EXPECT_EQ(gWord_803643CC.get(rdram()), 0x803643C0u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x803643C0), 0u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x803643C4), 0u);
}

TEST_F(ObjectTypeRecordsTest, AnUpdateStoresTheFirstRecordOfItsType) {
    register_type(4, 1, 0, 0);
    register_type(7, 1, 0, 0);
    register_type(7, 1, 0, 0);
    update(7, 100, -50, 300, 40, 0x11, 0x22, 0x33);
    const uint32_t r = record(1);
    EXPECT_EQ(guest_words(r + ObjectTypeRecord::kX, 5),
              (std::vector<uint32_t>{100, static_cast<uint32_t>(-50), 300, 40, static_cast<uint32_t>(-50)}));
    EXPECT_EQ(qv::read_u16(rdram(), r + ObjectTypeRecord::kAngle1), 0x11);
    EXPECT_EQ(qv::read_u16(rdram(), r + ObjectTypeRecord::kAngle2), 0x33);
    EXPECT_EQ(qv::read_u16(rdram(), r + ObjectTypeRecord::kAngle3), 0x22);
    EXPECT_EQ(qv::read_u8(rdram(), r + ObjectTypeRecord::kPlacementKind), 0);
    EXPECT_EQ(qv::read_u32(rdram(), record(2) + ObjectTypeRecord::kX), 0u);
    EXPECT_EQ(placement_height(7), -50);
    EXPECT_EQ(ground_height(7), -50);
}

// A type without a record: the searches stop at the write pointer.
TEST_F(ObjectTypeRecordsTest, SearchesStopAtTheWritePointer) {
    register_type(4, 1, 0, 0);
    const uint32_t beyond = record(1);
    qv::write_u8(rdram(), beyond + ObjectTypeRecord::kType, 8);  // a stale record past the pointer
    qv::write_u32(rdram(), beyond + ObjectTypeRecord::kPlacementHeight, 99);
    qv::write_u32(rdram(), beyond + ObjectTypeRecord::kGroundHeight, 98);
    update(8, 1, 2, 3, 4, 0, 0, 0);
    EXPECT_EQ(qv::read_u32(rdram(), beyond + ObjectTypeRecord::kX), 0u);
    EXPECT_EQ(placement_height(8), 0);
    EXPECT_EQ(ground_height(8), 0);
}

// Type 9 compares the ground (y), a building top and the module's surface
// (h << 5) below its height w5; a surface at or above w5 is never chosen.
TEST_F(ObjectTypeRecordsTest, TypeNineChoosesTheNearestSurfaceBelowIt) {
    struct Case {
        const char* name;
        uint32_t type;
        bool on_building;
        int32_t building_top;
        bool surface;
        int16_t h;  // the surface height in units of 32
        uint8_t kind;
        int32_t placement;
    };
    // The object is at height 1024 with the ground at 200.
    const Case cases[] = {
        {"ground only", 9, false, 0, false, 0, 0, 200},
        {"building, no surface", 9, true, 640, false, 0, 1, 640},
        {"surface above the building top", 9, true, 640, true, 25, 2, 800},
        {"surface below the building top", 9, true, 640, true, 10, 1, 640},
        {"surface above the object", 9, false, 0, true, 33, 0, 200},
        {"surface at the object's height", 9, true, 640, true, 32, 1, 640},
        {"surface just below the object", 9, false, 0, true, 31, 2, 992},
        {"surface below the ground", 9, false, 0, true, 5, 0, 200},
        {"another type on a building", 3, true, 640, true, 25, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gWord_803643CC.set(rdram(), kTable);
        register_type(c.type, 1, 0, 0);
        CallRecorder calls;
        calls.on("func_802ABEDC", 3).returns(c.on_building ? 1 : 0).effect([&](uint8_t* r, GuestCpuContext*) {
            if (c.on_building) qv::write_s32(r, kBuildingTop, c.building_top);
        });
        calls.on("func_8027EED8", 3).returns(c.surface ? 1 : 0).effect([&](uint8_t* r, GuestCpuContext* x) {
            qv::write_s16(r, x->u32(qv::reg::a2), c.h);
        });
        qv::write_s32(rdram(), kBuildingTop, -1);
        update(c.type, 0x1240, 200, -0x520, 1024, 0, 0, 0);
        if (c.type == 9) {
            ASSERT_EQ(calls.lines().size(), 2u);
            EXPECT_EQ(calls.lines()[0], "func_802ABEDC(0x1240, 0x400, 0xFFFFFAE0)");
            EXPECT_EQ(calls.lines()[1], "func_8027EED8(0x92, 0xFFFFFFD7, 0x807EFFF8)");  // an s16 of the frame
        } else {
            EXPECT_TRUE(calls.lines().empty());
        }
        EXPECT_EQ(qv::read_u8(rdram(), record(0) + ObjectTypeRecord::kPlacementKind), c.kind);
        EXPECT_EQ(placement_height(c.type), c.placement);
        EXPECT_EQ(ground_height(c.type), 200);
    }
}

}  // namespace
