#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/vehicle_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::WorldFixture;

constexpr int32_t kX = 5000, kZ = 7000, kHeight = 1000;

class SupportListTest : public test::VehicleTest {
protected:
    test::ExactSine sine;
    WorldFixture world{rdram()};

    SupportListTest() {
        fill_guest(rdram(), gSupportList.address, 0xFF, SupportLink::kEntries * SupportLink::kSize);
        seed_halves(field(VehicleMotion::kOuterOffsets),
                    {380, 380, static_cast<uint16_t>(-380), 380, 380, static_cast<uint16_t>(-380)});
        for (uint32_t point = 0; point < 3; ++point) {
            write_s32(rdram(), field(VehicleMotion::height_history(point)), kHeight);
        }
        world.set_terrain(0x100000, 0x100000, 1, 1, {{}});
    }

    // A deck of the type under the two front outer points (z + 380), not under the rear one (z - 380).
    void front_deck(uint16_t owner) {
        world.add_moving({kX - 1000, kHeight, kZ + 100}, {kX + 3000, kHeight, kZ + 100},
                         {kX - 1000, kHeight, kZ + 4000}, owner);
    }

    void refresh(uint32_t type) {
        using namespace reg;
        ctx()->set_s32(t0, kX);
        ctx()->set_s32(t1, kZ);
        ctx()->set_u32(t3, field(VehicleMotion::kOuterOffsets));
        ctx()->set_u32(s4, field(VehicleMotion::kHeading));
        ctx()->set_u32(s7, field(VehicleMotion::kHeightHistory));
        ctx()->set_u32(t8, type);
        func_802A92C8(rdram(), ctx());
    }

    std::array<uint8_t, 4> entry(uint32_t n) {
        std::array<uint8_t, 4> bytes;
        for (uint32_t k = 0; k < 4; ++k) bytes[k] = read_u8(rdram(), gSupportList.at(n) + k);
        return bytes;
    }
};

using Entry = std::array<uint8_t, 4>;

TEST_F(SupportListTest, TypesClaimEntriesInOrderAndARegistrationChangesOnlyItsSupports) {
    refresh(3);
    refresh(5);
    EXPECT_EQ(entry(0), (Entry{3, 0, 0, 0}));
    EXPECT_EQ(entry(1), (Entry{5, 0, 0, 0}));
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(2)), 0xFFFFFFFFu);
    EXPECT_EQ(ctx()->u32(reg::v0), 3u);
    EXPECT_EQ(ctx()->s32(reg::t0), kX);

    front_deck(6);
    refresh(3);
    EXPECT_EQ(entry(0), (Entry{3, 6, 6, 0}));
    EXPECT_EQ(entry(1), (Entry{5, 0, 0, 0}));
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(2)), 0xFFFFFFFFu);
}

TEST_F(SupportListTest, AnEntryThatIsNotWhollyFreeIsPassedOver) {
    write_u32(rdram(), gSupportList.at(0), 0xFF060000);
    refresh(3);
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(0)), 0xFF060000u);
    EXPECT_EQ(entry(1), (Entry{3, 0, 0, 0}));
}

using SupportListDeathTest = SupportListTest;

TEST_F(SupportListDeathTest, AThirteenthTypeStopsTheGame) {
    for (uint32_t type = 1; type <= SupportLink::kEntries; ++type) refresh(type);
    refresh(7);  // a type already in the list finds its entry
    EXPECT_EQ(entry(SupportLink::kEntries - 1), (Entry{12, 0, 0, 0}));
    EXPECT_EXIT(refresh(13), testing::ExitedWithCode(71), test::fatal_line("support_list_full", 13));
}

}  // namespace
}  // namespace qv
