// Collision box registration, refresh and the type-6 tool box: scaled radii,
// the tables' room and end records, the transform of the extra boxes and the
// hook that hands the tool box to the structure lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/world_fixture.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace CB = CollisionBox;
using test::BoxItem;

class CollisionBoxesTest : public test::CollisionTest {
protected:
    void register_boxes(uint32_t type, uint32_t end, uint32_t scale) {
        ctx()->set_u32(reg::t0, type);
        ctx()->set_u32(reg::t1, test::CollisionWorld::kSourceArea);
        ctx()->set_u32(reg::t2, end);
        ctx()->set_u32(reg::t3, scale);
        func_8029C354(rdram(), ctx());
    }
    int8_t main_end(uint32_t i) { return read_s8(rdram(), CB::table_at(i) + CB::kEnabled); }
    int8_t extra_end(uint32_t i) { return read_s8(rdram(), CB::extra_at(i) + CB::kActive); }
};

TEST_F(CollisionBoxesTest, RegistrationScalesTheRadiiAndLeavesTheBoxesDisabled) {
    write_s32(rdram(), CB::table_at(0), 1234);  // the centre stays as it was
    const uint32_t end = world.write_box_source(100, {{1, 2, 3, 100, 7, {}}, {4, 5, 6, 3, 8, {0x40, 0x80}}, {0, 0, 0, 9, 9, {0}}});
    register_boxes(5, end, 7000);
    EXPECT_EQ(read_s32(rdram(), CB::table_at(0) + CB::kRadius), 341);  // 100 x 32 x 7000 >> 16
    EXPECT_EQ(read_u8(rdram(), CB::table_at(0) + CB::kType), 5);
    EXPECT_EQ(main_end(0), 0);
    EXPECT_EQ(read_s32(rdram(), CB::table_at(0)), 1234);
    EXPECT_EQ(main_end(1), -1);
    const int32_t radii[] = {341, 10, 30};
    const uint16_t ids[] = {7, 8, 9};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read_s32(rdram(), CB::extra_at(i) + CB::kRadius), radii[i]);
        EXPECT_EQ(read_u16(rdram(), CB::extra_at(i) + CB::kDamage), ids[i]);
        EXPECT_EQ(read_u8(rdram(), CB::extra_at(i) + CB::kOwner), 5);
        EXPECT_EQ(extra_end(i), 0);
    }
    EXPECT_EQ(extra_end(3), -1);
    EXPECT_EQ(ctx()->u32(reg::t1), end);

    // A second type follows in both tables.
    register_boxes(6, end, 0x10000);
    EXPECT_EQ(read_u8(rdram(), CB::table_at(1) + CB::kType), 6);
    EXPECT_EQ(read_s32(rdram(), CB::table_at(1) + CB::kRadius), 3200);
    EXPECT_EQ(read_u8(rdram(), CB::extra_at(3) + CB::kOwner), 6);
    EXPECT_EQ(extra_end(6), -1);
}

TEST_F(CollisionBoxesTest, ATwelfthMainBoxIsRefusedAndTheEndRecordStays) {
    const uint32_t end = world.write_box_source(10, {});
    for (uint32_t type = 1; type <= 11; ++type) register_boxes(type, end, 0x10000);
    EXPECT_EQ(read_u8(rdram(), CB::table_at(10) + CB::kType), 11);
    testing::internal::CaptureStderr();
    register_boxes(12, end, 0x10000);
    register_boxes(13, end, 0x10000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"collision_box_table_full\",\"type\":12,\"table\":\"main\"}\n"
              "{\"event\":\"collision_box_table_full\",\"type\":13,\"table\":\"main\"}\n");
    EXPECT_EQ(main_end(11), -1);
    EXPECT_EQ(read_u32(rdram(), CollisionQuery::kInstance), 0u);
}

TEST_F(CollisionBoxesTest, ExtraBoxesBeyondTheRoomAreRefusedWithOneEvent) {
    const std::vector<BoxItem> items(40, BoxItem{0, 0, 0, 1, 1, {}});
    const uint32_t end = world.write_box_source(10, items);
    register_boxes(1, end, 0x10000);
    register_boxes(2, end, 0x10000);
    testing::internal::CaptureStderr();
    register_boxes(3, end, 0x10000);  // 19 fit, then the room ends
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"collision_box_table_full\",\"type\":3,\"table\":\"extra\"}\n");
    EXPECT_EQ(read_u8(rdram(), CB::extra_at(98) + CB::kOwner), 3);
    EXPECT_EQ(extra_end(98), 0);
    EXPECT_EQ(extra_end(99), -1);
    EXPECT_EQ(read_u8(rdram(), CB::table_at(2) + CB::kType), 3);
}

TEST_F(CollisionBoxesTest, RefreshEnablesTheMainBoxAndMovesEachExtraBoxThroughItsParts) {
    const uint32_t end = world.write_box_source(10, {{1, 2, 3, 4, 1, {0x40}}, {-5, 6, 7, 4, 2, {0x40, 0x80}}});
    world.add_main_box(2, 0, 0, 0, 50, 0);
    world.add_main_box(4, 0, 0, 0, 50, 0);
    world.add_extra_box(2, 0, 0, 0, 9, 0);
    world.add_extra_box(4, 0, 0, 0, 9, 0);
    world.add_extra_box(4, 0, 0, 0, 9, 0);
    std::vector<std::string> calls;
    GuestFake transform("func_802AA890", [&](uint8_t*, GuestCpuContext* c) {
        calls.push_back(std::to_string(c->s32(reg::v0)) + " " + std::to_string(c->s32(reg::v1)) + " " +
                        std::to_string(c->s32(reg::a0)) + " n=" + std::to_string(c->u32(reg::a1)) + " parts=" +
                        std::to_string(c->u32(reg::a2) - test::CollisionWorld::kSourceArea) + " base=" +
                        std::to_string(c->u32(reg::s4)));
        c->set_s32(reg::v0, c->s32(reg::v0) * 100);
        c->set_s32(reg::v1, c->s32(reg::v1) * 100);
        c->set_s32(reg::a0, c->s32(reg::a0) * 100);
        c->set_u32(reg::s1, 0);  // the transform's own scratch
    });
    ctx()->set_s32(reg::v0, 11);
    ctx()->set_s32(reg::v1, 22);
    ctx()->set_s32(reg::a0, 33);
    ctx()->set_u32(reg::s1, 0x55);
    ctx()->set_u32(reg::t0, 4);
    ctx()->set_u32(reg::t1, test::CollisionWorld::kSourceArea);
    ctx()->set_u32(reg::t2, end);
    ctx()->set_u32(reg::s4, 0x80700000);
    func_8029C454(rdram(), ctx());
    EXPECT_EQ(calls, (std::vector<std::string>{"1 2 3 n=1 parts=16 base=2154823680",
                                               "-5 6 7 n=2 parts=32 base=2154823680"}));
    EXPECT_EQ(read_s32(rdram(), CB::table_at(1)), 11);
    EXPECT_EQ(read_s32(rdram(), CB::table_at(1) + 8), 33);
    EXPECT_EQ(main_end(1), 1);
    EXPECT_EQ(main_end(0), 0);
    EXPECT_EQ(read_s32(rdram(), CB::extra_at(1)), 100);
    EXPECT_EQ(read_s32(rdram(), CB::extra_at(2)), -500);
    EXPECT_EQ(read_s32(rdram(), CB::extra_at(2) + 8), 700);
    EXPECT_EQ(extra_end(1), 1);
    EXPECT_EQ(extra_end(2), 1);
    EXPECT_EQ(extra_end(0), 0);
    EXPECT_EQ(ctx()->s32(reg::v0), 11);  // only t1 changes
    EXPECT_EQ(ctx()->u32(reg::s1), 0x55u);
    EXPECT_EQ(ctx()->u32(reg::t1), end);
}

TEST_F(CollisionBoxesTest, TheToolHookHandsTheType6BoxOfRadius957ToBothStructureLists) {
    test::CallRecorder calls;
    calls.on({{"func_8028FAC0", 4}, {"func_802920DC", 4}});
    world.add_extra_box(6, 1, 2, 3, 782);
    world.add_extra_box(5, 1, 2, 3, 957);
    func_8029C5EC(rdram(), ctx());
    EXPECT_TRUE(calls.lines().empty());
    func_8029C6E4(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::s4), 0u);

    world.add_extra_box(6, 100, -200, 300, 957);
    func_8029C6E4(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::s4), 1u);
    EXPECT_EQ(ctx()->s32(reg::s1), -200);
    EXPECT_EQ(ctx()->s32(reg::s3), 957);
    func_8029C5EC(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8028FAC0(0x64, 0xFFFFFF38, 0x12C, 0x3BD)",
                                                 "func_802920DC(0x64, 0xFFFFFF38, 0x12C, 0x3BD)"}));
}

}  // namespace
}  // namespace qv
