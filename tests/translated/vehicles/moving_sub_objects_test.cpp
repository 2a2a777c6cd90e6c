// The sub-object records of a level data block: the lookup and its checked
// walk, moving a sub-object and the rebuild of the moving triangles.
#include <gtest/gtest.h>

#include <array>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv::vehicles_moving_sub_objects_test {
namespace {

constexpr uint32_t kLevelBlock = 0x80500000;
constexpr uint32_t kList = kLevelBlock + 0x100;
constexpr uint32_t kRecord1 = kList + 4;
constexpr uint32_t kItems1 = kRecord1 + 44;
constexpr uint32_t kRecord2 = kItems1 + 2 * 68;
constexpr uint32_t kRecord3 = kRecord2 + 44;
constexpr uint32_t kMatrices0 = 0x80520000, kMatrices1 = 0x80530000;
constexpr uint32_t kOut = 0x80540000;

class SubObjectsTest : public test::GuestTest {
protected:
    SubObjectsTest() {
        gLevelData.set(rdram(), kLevelBlock);
        write_u32(rdram(), kLevelBlock + 0x74, 0x100);
        write_u32(rdram(), kList, 3);
        // Record 1: slots 0x40 and 0x80, two triangles.
        write_u16(rdram(), kRecord1, kRecord2 - kList);
        seed_halves(kRecord1 + 20, {0x40, 0x80});
        write_u32(rdram(), kRecord1 + 40, 2);
        triangle(kItems1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x40, 0x80, 0x40});
        triangle(kItems1 + 68, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x80, 0x80});
        // Record 2: no triangles.
        write_u16(rdram(), kRecord2, kRecord3 - kList);
        // Record 3: one triangle, the last record.
        write_u16(rdram(), kRecord3, 0xFFFF);
        write_u32(rdram(), kRecord3 + 40, 1);
        triangle(kRecord3 + 44, {10, 10, 10, 10, 10, 10, 10, 10, 10}, {0x40, 0x40, 0x40});
        gSegment10Bases.set(rdram(), kMatrices0);
        write_u32(rdram(), gSegment10Bases.at(1), kMatrices1);
        gPlacedTriangles.set(rdram(), kOut);
        gPlacedTrianglesEnd.set(rdram(), kOut + 3 * 40);
    }
    void triangle(uint32_t item, std::array<uint16_t, 9> local, std::array<uint32_t, 3> keys) {
        for (uint32_t k = 0; k < 9; ++k) write_u16(rdram(), item + 2 * k, local[k]);
        for (uint32_t v = 0; v < 3; ++v) {
            write_u32(rdram(), item + 20 + 16 * v, keys[v]);
            for (uint32_t axis = 0; axis < 3; ++axis) write_s32(rdram(), item + 24 + 16 * v + 4 * axis, 1000 * (v + 1));
        }
    }
    uint32_t lookup(uint32_t number) {
        ctx()->set_u32(reg::a0, number);
        func_802C1EE0(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
    std::vector<int32_t> base(uint32_t item, uint32_t v) {
        std::vector<int32_t> out;
        for (uint32_t axis = 0; axis < 3; ++axis) out.push_back(read_s32(rdram(), item + 24 + 16 * v + 4 * axis));
        return out;
    }
    test::CallRecorder calls;
};

TEST_F(SubObjectsTest, LookupFollowsTheLinks) {
    EXPECT_EQ(lookup(1), kRecord1 + 2);
    EXPECT_EQ(lookup(2), kRecord2 + 2);
    EXPECT_EQ(lookup(3), kRecord3 + 2);
}

TEST_F(SubObjectsTest, ALookupOffTheChainEndsTheProgram) {
    EXPECT_EXIT(lookup(0), testing::ExitedWithCode(71), test::fatal_line("sub_object_lookup", kRecord1));
    EXPECT_EXIT(lookup(4), testing::ExitedWithCode(71), test::fatal_line("sub_object_lookup", kRecord3));
    write_u16(rdram(), kRecord2, kRecord1 - kList);  // a link back
    EXPECT_EXIT(lookup(3), testing::ExitedWithCode(71), test::fatal_line("sub_object_lookup", kRecord2));
}

TEST_F(SubObjectsTest, AMoveSetsTheMatrixAndTheBasesOfTheSlotsVertices) {
    uint32_t matrix = 0;
    std::array<int32_t, 3> translation{};
    calls.on("func_802ACA60").effect([&](uint8_t*, GuestCpuContext* c) {
        matrix = c->u32(reg::t3);
        translation = {c->s32(reg::t0), c->s32(reg::t1), c->s32(reg::t2)};
    });
    calls.on("func_802AC8CC");
    gFrameIndex.set(rdram(), 1);
    ctx()->set_s32(reg::s0, 5);
    call_guest(rdram(), ctx(), func_802C1F30, 1u, 1u, static_cast<uint32_t>(-2048), 4096u + 2047u, 0x7FF800u);
    EXPECT_EQ(matrix, kMatrices1 + 0x40);
    EXPECT_EQ(translation, (std::array<int32_t, 3>{-2048, 6143, 0x7FF800}));
    EXPECT_EQ(base(kItems1, 0), (std::vector<int32_t>{-1, 2, 4095}));
    EXPECT_EQ(base(kItems1, 1), (std::vector<int32_t>{2000, 2000, 2000}));  // keyed to the other slot
    EXPECT_EQ(base(kItems1, 2), (std::vector<int32_t>{-1, 2, 4095}));
    EXPECT_EQ(base(kRecord3 + 44, 0), (std::vector<int32_t>{1000, 1000, 1000}));  // another record
    EXPECT_EQ(ctx()->s32(reg::s0), 5);
}

TEST_F(SubObjectsTest, TheRebuildPassesOverARecordWithoutTriangles) {
    fill_guest(rdram(), kOut, 0xEE, 3 * 40);
    func_802C2054(rdram(), ctx());
    EXPECT_EQ(guest_words(kOut, 9), (std::vector<uint32_t>{1032, 1064, 1096, 2128, 2160, 2192, 3224, 3256, 3288}));
    EXPECT_EQ(guest_words(kOut + 40, 9), (std::vector<uint32_t>{1000, 1000, 1000, 2000, 2000, 2000, 3000, 3000, 3000}));
    EXPECT_EQ(guest_words(kOut + 80, 3), (std::vector<uint32_t>{1320, 1320, 1320}));
    EXPECT_EQ(read_u32(rdram(), kOut + 36), 0xEEEEEEEEu);  // the last word of an item is not written
    // No records at all: nothing is written.
    write_u32(rdram(), kList, 0);
    fill_guest(rdram(), kOut, 0xEE, 40);
    func_802C2054(rdram(), ctx());
    EXPECT_EQ(read_u32(rdram(), kOut), 0xEEEEEEEEu);
}

TEST_F(SubObjectsTest, ARebuildPastTheTableEndEndsTheProgram) {
    gPlacedTrianglesEnd.set(rdram(), kOut + 2 * 40);
    EXPECT_EXIT(func_802C2054(rdram(), ctx()), testing::ExitedWithCode(71),
                test::fatal_line("moving_triangles_rebuild", kRecord3));
}

}  // namespace
}  // namespace qv::vehicles_moving_sub_objects_test