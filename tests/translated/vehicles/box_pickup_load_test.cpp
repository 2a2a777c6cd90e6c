// The box pickup load (records, the kind's two assets, the heap's vertex
// blocks and their corners, the refusal beyond the table's room) and the
// reset of the matrix-copy pool.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/level_objects_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

namespace Box = RefillBoxRecord;

constexpr uint32_t kPlacements = 0x80580000;

class BoxPickupLoadTest : public test::LevelObjectsTest {
protected:
    BoxPickupLoadTest() {
        // Kind rows: x offsets, y offsets, z offsets, then the two asset ids.
        kind_row(0, {-10, 10, 0, 20, -5, 5, 0x31, 0x32});
        kind_row(2, {1, 2, 3, 4, 5, 6, 0x41, 0x42});
        asset_size(0x31, 0x100);
        asset_size(0x32, 0x40);
        asset_size(0x41, 0x20);
        asset_size(0x42, 0x20);
    }

    void kind_row(uint32_t kind, std::initializer_list<int16_t> halves) {
        uint32_t at = RefillBoxKind::at(kind);
        for (int16_t h : halves) write_s16(rdram(), (at += 2) - 2, h);
    }

    // Writes the placements (x, y, z, fourth half) and runs the load over them.
    void load(std::initializer_list<std::array<int16_t, 4>> placements) {
        uint32_t at = kPlacements;
        for (const auto& p : placements)
            for (int16_t h : p) write_s16(rdram(), (at += 2) - 2, h);
        ctx()->set_u32(reg::a0, kPlacements);
        ctx()->set_u32(reg::a1, at);
        func_8028C190(rdram(), ctx());
    }

    struct Corner {
        int16_t x, y, z, s, t;
    };
    Corner corner(uint32_t block, uint32_t k) {
        const uint32_t v = block + 16 * k;
        return {read_s16(rdram(), v), read_s16(rdram(), v + 2), read_s16(rdram(), v + 4), read_s16(rdram(), v + 8),
                read_s16(rdram(), v + 10)};
    }
};

TEST_F(BoxPickupLoadTest, EachPlacementGetsARecordItsKindsAssetsAndAVertexBlockFromTheHeap) {
    load({{{100, 200, -300, 0x0000}}, {{7, 8, 9, 0x0102}}});
    EXPECT_TRUE(test::same_calls(calls_.lines(), {"func_802A0CC8(0x31, 0)", "func_802A0CC8(0x32, 0)",
                                                  "func_802A0CC8(0x41, 0)", "func_802A0CC8(0x42, 0)"}));
    EXPECT_EQ(gRefillBoxCount.get(rdram()), 2);
    struct Expected {
        int16_t x, y, z;
        uint8_t kind;
        uint32_t side, top, vertices;
    };
    // The assets land at the heap top before each vertex block.
    const Expected expected[] = {{100, 200, -300, 0, 0x00400000, 0x00400100, 0x80400140},
                                 {7, 8, 9, 2, 0x004001C0, 0x004001E0, 0x80400200}};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const uint32_t box = Box::at(i);
        EXPECT_EQ(read_s16(rdram(), box + Box::kX), expected[i].x);
        EXPECT_EQ(read_s16(rdram(), box + Box::kY), expected[i].y);
        EXPECT_EQ(read_s16(rdram(), box + Box::kZ), expected[i].z);
        EXPECT_EQ(read_u8(rdram(), box + Box::kKind), expected[i].kind);
        EXPECT_EQ(read_u8(rdram(), box + Box::kCollected), 0);
        EXPECT_EQ(read_s16(rdram(), box + Box::kFade), 255);
        EXPECT_EQ(read_u32(rdram(), box + Box::kSideTexture), expected[i].side);
        EXPECT_EQ(read_u32(rdram(), box + Box::kTopTexture), expected[i].top);
        EXPECT_EQ(read_u32(rdram(), box + Box::kVertices), expected[i].vertices);
    }
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80400280u);
}

TEST_F(BoxPickupLoadTest, TheCornersTakeTheKindRowsOffsetsAndTextureCoordinates) {
    load({{{100, 200, -300, 0}}, {{32767, 8, 9, 2}}});
    const uint32_t block = read_u32(rdram(), Box::at(0) + Box::kVertices);
    // x: +0 = -10, +2 = 10; y: +4 = 0, +6 = 20; z: +8 = -5, +10 = 5.
    const Corner expected[8] = {{110, 200, -305, 0, 0},     {110, 220, -305, 0, 480}, {110, 220, -295, 480, 480},
                                {110, 200, -295, 480, 0},   {90, 200, -305, 480, 0},  {90, 220, -305, 480, 480},
                                {90, 220, -295, 0, 480},    {90, 200, -295, 0, 0}};
    for (uint32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const Corner c = corner(block, k);
        EXPECT_EQ(c.x, expected[k].x);
        EXPECT_EQ(c.y, expected[k].y);
        EXPECT_EQ(c.z, expected[k].z);
        EXPECT_EQ(c.s, expected[k].s);
        EXPECT_EQ(c.t, expected[k].t);
    }
    // Sums wrap as s16: 32767 + 2 on corner 0 of the second box.
    EXPECT_EQ(corner(read_u32(rdram(), Box::at(1) + Box::kVertices), 0).x, -32767);
}

TEST_F(BoxPickupLoadTest, NoPlacementsLeaveTheCountAtZeroAndTheHeapUnmoved) {
    gRefillBoxCount.set(rdram(), 9);
    load({});
    EXPECT_EQ(gRefillBoxCount.get(rdram()), 0);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(BoxPickupLoadTest, PlacementsBeyondFifteenAreRefusedWithOneEventAndTheCountWordStays) {
    std::vector<std::array<int16_t, 4>> placements(17, {{1, 2, 3, 0}});
    uint32_t at = kPlacements;
    for (const auto& p : placements)
        for (int16_t h : p) write_s16(rdram(), (at += 2) - 2, h);
    ctx()->set_u32(reg::a0, kPlacements);
    ctx()->set_u32(reg::a1, at);
    testing::internal::CaptureStderr();
    func_8028C190(rdram(), ctx());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "{\"event\":\"box_pickups_full\",\"room\":15,\"refused\":2}\n");
    EXPECT_EQ(gRefillBoxCount.get(rdram()), 15);
    EXPECT_NE(read_u32(rdram(), Box::at(14) + Box::kVertices), 0u);
    EXPECT_EQ(calls_.lines().size(), 30u);
}

TEST_F(BoxPickupLoadTest, ThePoolResetPointsTheMarkAtTheFirstSlotAndFreesEveryKey) {
    for (uint32_t k = 0; k < 120 * 3; ++k) write_u32(rdram(), gMatrixCopySlots.address + 4 * k, 0x1000 + k);
    gMatrixCopyMark.set(rdram(), 0x803B8550);
    func_8029DC80(rdram(), ctx());
    EXPECT_EQ(gMatrixCopyMark.get(rdram()), 0x803B7FC8u);
    for (uint32_t slot = 0; slot < 120; ++slot) {
        const uint32_t at = gMatrixCopySlots.address + 12 * slot;
        ASSERT_EQ(read_u32(rdram(), at), 0u) << slot;
        ASSERT_EQ(read_u32(rdram(), at + 4), 0u) << slot;
        ASSERT_EQ(read_u32(rdram(), at + 8), 0x1000 + 3 * slot + 2) << slot;
    }
}

// Contracts: the load of two placements (the asset loader quiet), the
// corners of one box and the pool reset each keep every register.
void two_placements(uint8_t* rdram, GuestCpuContext* ctx) {
    const int16_t halves[] = {10, 20, 30, 0x0102, -10, -20, -30, 0};
    for (uint32_t k = 0; k < 8; ++k) write_s16(rdram, kPlacements + 2 * k, halves[k]);
    gHeapTop.set(rdram, 0x80600000);
    ctx->set_u32(reg::a0, kPlacements);
    ctx->set_u32(reg::a1, kPlacements + 16);
}

const test::RegisterContract kBoxPickupContracts[] = {
    {"func_8028C190", 0x8028C190, RegisterSet{}, two_placements, {}, {"func_802A0CC8"}},
    {"func_8028C41C", 0x8028C41C, RegisterSet{},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::a0, 0x80600000);
         ctx->set_u32(reg::a1, 0x102);
         ctx->set_u32(reg::a2, 10);
         ctx->set_u32(reg::a3, 20);
         write_u32(rdram, ctx->u32(reg::sp) + 16, 30);
     }},
    {"func_8029DC80", 0x8029DC80, RegisterSet{}, [](uint8_t*, GuestCpuContext*) {}},
};

class BoxPickupContracts : public test::GuestTest, public ::testing::WithParamInterface<test::RegisterContract> {};

TEST_P(BoxPickupContracts, ChangesNoRegister) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(Routines, BoxPickupContracts, ::testing::ValuesIn(kBoxPickupContracts), test::contract_name);

}  // namespace
}  // namespace qv
