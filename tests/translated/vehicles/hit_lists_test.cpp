// The damage-box hit lists: appends, membership, the roll into the previous
// list, and the 12-entry room of the current list.
#include <gtest/gtest.h>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace HL = DamageBoxHitList;

class HitListsTest : public test::GuestTest {
protected:
    HitListsTest() {
        gWord_803F77D4.set(rdram(), HL::kCurrent);
        gWord_803F77E4.set(rdram(), HL::kPrevious);
        gModeFrames.set(rdram(), 5);
    }
    void append(uint32_t id) {
        ctx()->set_u32(reg::fp, id);
        func_802BCCD4(rdram(), ctx());
    }
    uint32_t ask(GuestFunction* routine, int id_register, uint32_t id) {
        ctx()->set_u32(id_register, id);
        routine(rdram(), ctx());
        return ctx()->u32(reg::v1);
    }
    std::vector<uint8_t> current() {
        return guest_bytes(HL::kCurrent, gWord_803F77D4.get(rdram()) - HL::kCurrent);
    }
    std::vector<uint8_t> previous() {
        return guest_bytes(HL::kPrevious, gWord_803F77E4.get(rdram()) - HL::kPrevious);
    }
};

TEST_F(HitListsTest, AppendsEachIdentifierOnceAndFindsOnlyWhatItHolds) {
    for (uint32_t id : {3u, 7u, 3u, 255u, 7u}) append(id);
    EXPECT_EQ(current(), (std::vector<uint8_t>{3, 7, 255}));
    struct Case {
        uint32_t id;
        uint32_t found;
    };
    for (const Case& c : {Case{3, 1}, Case{255, 1}, Case{4, 0}, Case{0x103, 0}, Case{0x1FF, 0}}) {
        EXPECT_EQ(ask(func_802BCD80, reg::v0, c.id), c.found) << c.id;
    }
    // Only what the previous list holds counts for func_802BCDE0.
    EXPECT_EQ(ask(func_802BCDE0, reg::fp, 3), 0u);
    func_802BCC48(rdram(), ctx());
    EXPECT_EQ(previous(), (std::vector<uint8_t>{3, 7, 255}));
    EXPECT_EQ(ask(func_802BCDE0, reg::fp, 7), 1u);
    EXPECT_EQ(ask(func_802BCDE0, reg::fp, 0x107), 0u);
}

TEST_F(HitListsTest, TheRollEmptiesThePreviousListOnAModesFirstFrame) {
    append(1);
    append(2);
    func_802BCC48(rdram(), ctx());
    ASSERT_EQ(previous().size(), 2u);
    gModeFrames.set(rdram(), 0);
    func_802BCC48(rdram(), ctx());
    EXPECT_TRUE(previous().empty());
    func_802BCBD8(rdram(), ctx());
    EXPECT_TRUE(current().empty());
    append(4);
    func_802BCC10(rdram(), ctx());
    EXPECT_TRUE(previous().empty());
    EXPECT_EQ(current(), std::vector<uint8_t>{4});
}

TEST_F(HitListsTest, AnyOtherIdentifier) {
    EXPECT_EQ(ask(func_802BCD20, reg::v0, 5), 0u);  // empty
    append(5);
    EXPECT_EQ(ask(func_802BCD20, reg::v0, 5), 0u);  // only v0
    append(6);
    EXPECT_EQ(ask(func_802BCD20, reg::v0, 5), 1u);
}

TEST_F(HitListsTest, AThirteenthIdentifierIsDroppedAndThePreviousEndSurvives) {
    for (uint32_t id = 1; id <= 12; ++id) append(id);
    func_802BCC48(rdram(), ctx());
    const uint32_t previous_end = gWord_803F77E4.get(rdram());
    ASSERT_EQ(previous_end, HL::kPrevious + 12);
    testing::internal::CaptureStderr();
    append(13);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "{\"event\":\"hit_list_full\",\"id\":13}\n");
    EXPECT_EQ(gWord_803F77E4.get(rdram()), previous_end);
    EXPECT_EQ(gWord_803F77D4.get(rdram()), HL::kCurrent + 12);
    EXPECT_EQ(ask(func_802BCD80, reg::v0, 13), 0u);
}

}  // namespace
}  // namespace qv
