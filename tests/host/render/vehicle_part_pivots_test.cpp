#include "host/render/vehicle_part_pivots.h"

#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"
#include "tests/support/pivot_fixture.h"

namespace {

using qv::VehiclePartPivot;
using qv::VehiclePartPivotMap;
using qv::test::kPivotIdentity;
using qv::test::seed_pivot_part;
using qv::test::seed_rest_transform;

constexpr uint32_t kModel = 0x80180000;
constexpr uint32_t kMatrices = 0x80190000;
constexpr uint32_t kTable = 0x801A0000;
constexpr uint32_t kDescriptors = 0x801A1000;

class VehiclePartPivots : public qv::test::GuestTest {
protected:
    VehiclePartPivots() { qv::clear_vehicle_part_pivots(); }
    ~VehiclePartPivots() override { qv::clear_vehicle_part_pivots(); }

    VehiclePartPivotMap parse() { return qv::parse_vehicle_part_pivots(rdram(), kModel, kMatrices, kTable); }
};

TEST_F(VehiclePartPivots, TheRestTransformsInverseCarriesThePivotToTheOrigin) {
    seed_rest_transform(rdram(), kModel + 0x100, kPivotIdentity, {1, 2, 3});
    // A quarter turn about z: (-2, 1, 0) x M = (-1, -2, 0), which the translation (1, 2, 0) cancels.
    seed_rest_transform(rdram(), kModel + 0x140, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 2, 0});
    seed_pivot_part(rdram(), kTable, 3, kDescriptors, {{0x40, 0x100}, {0x80, 0x140}});
    const VehiclePartPivotMap expected = {{0x40, {-1, -2, -3}}, {0x80, {-2, 1, 0}}};
    EXPECT_EQ(parse(), expected);
    // The table's own address may be a guest pointer too.
    EXPECT_EQ(qv::parse_vehicle_part_pivots(rdram(), kModel, kMatrices, kTable | 0x80000000), expected);
}

TEST_F(VehiclePartPivots, UnreadableRecordsAreSkippedAndTheRestIsRead) {
    seed_rest_transform(rdram(), kModel + 0x100, kPivotIdentity, {1, 2, 3});
    seed_rest_transform(rdram(), kModel + 0x140, {1, 0, 0, 2, 0, 0, 0, 0, 1}, {1, 2, 3});  // singular
    seed_pivot_part(rdram(), kTable, 0, kDescriptors, {{0x10, 0x100}}, 0);                 // n = 0
    seed_pivot_part(rdram(), kTable, 1, kDescriptors + 0x100,
                    {{0x42, 0x100},       // unaligned matrix offset
                     {0x44, 0x102},       // unaligned transform offset
                     {0x48, 0x140},       // singular transform
                     {0x4C, 0xFFF00000},  // past the memory's end, though the 32-bit sum wraps
                     {0x50, 0x100}},
                    2);
    seed_pivot_part(rdram(), kTable, 2, kDescriptors + 0x200, {{0x60, 0x100}});
    qv::write_u8(rdram(), kTable + 24 * 2 + 16, 0);  // inactive
    EXPECT_EQ(parse(), (VehiclePartPivotMap{{0x50, {-1, -2, -3}}}));
    EXPECT_TRUE(qv::parse_vehicle_part_pivots(rdram(), kModel, kMatrices, 0x807FFF00).empty());  // table past the end
}

TEST_F(VehiclePartPivots, RegistrationMergesAndTableZeroErasesOnlyTheMatrixBase) {
    seed_rest_transform(rdram(), kModel + 0x100, kPivotIdentity, {1, 2, 3});
    seed_rest_transform(rdram(), kModel + 0x140, kPivotIdentity, {4, 5, 6});
    seed_pivot_part(rdram(), kTable, 0, kDescriptors, {{0x40, 0x100}, {0x80, 0x100}});
    qv::register_vehicle_part_pivots(rdram(), kModel, kMatrices, kTable);
    seed_pivot_part(rdram(), kTable, 0, kDescriptors, {{0x80, 0x140}});
    qv::register_vehicle_part_pivots(rdram(), kModel, kMatrices, kTable);

    const VehiclePartPivotMap merged = {{0x40, {-1, -2, -3}}, {0x80, {-4, -5, -6}}};
    EXPECT_EQ(qv::snapshot_vehicle_part_pivots(),
              (qv::VehiclePartPivotRegistry{{0x180000, merged}, {0x190000, merged}}));

    qv::register_vehicle_part_pivots(rdram(), 0, kMatrices, 0);
    EXPECT_EQ(qv::snapshot_vehicle_part_pivots(), (qv::VehiclePartPivotRegistry{{0x180000, merged}}));
}

}  // namespace
