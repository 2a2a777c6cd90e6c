#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

class GlyphCacheTest : public qv::test::GuestTest {
protected:
    GlyphCacheTest() {
        calls.on("func_802A1040", 3);
        calls.on("func_8029A7E4", 4);
        qv::call_guest(rdram(), ctx(), func_8025B070);
    }
    uint32_t lookup(uint32_t key) {
        qv::call_guest(rdram(), ctx(), func_8025B0B8, key);
        return qv::result_u32(ctx());
    }
    void age() { qv::call_guest(rdram(), ctx(), func_8025B2B8); }
    uint8_t age_of(uint32_t slot) { return qv::read_u8(rdram(), gGlyphCacheAges.at(slot)); }
    static uint32_t image(uint32_t slot) { return 0x8039CAF0 + 512 * slot; }
    CallRecorder calls;
};

TEST_F(GlyphCacheTest, TheFirstLookupLoadsSlotZeroAndARepeatDoesNotLoad) {
    EXPECT_EQ(lookup(3926), 0x8039CAF0u);
    EXPECT_EQ(lookup(0x10000 + 3926), 0x8039CAF0u);  // only the low 16 bits are the key
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A1040(0xF56, 0x8039CAF0, 0)"}));
    EXPECT_EQ(age_of(0), 3);
}

TEST_F(GlyphCacheTest, SlotsAgeOncePerPassAndAnExpiredKeyIsFoundWithoutReloading) {
    lookup(100);
    for (uint8_t expected : {2, 1, 0, 0}) {
        age();
        EXPECT_EQ(age_of(0), expected);
    }
    calls.clear();
    EXPECT_EQ(lookup(100), image(0));
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    EXPECT_EQ(age_of(0), 3);
}

// With all 80 slots filled a new key takes the lowest slot whose age reached
// 0, never one handed out this pass.
TEST_F(GlyphCacheTest, AFullCacheReusesTheLowestExpiredSlot) {
    for (uint32_t key = 1; key <= 80; ++key) lookup(key);
    age();
    age();
    age();  // every slot expired
    for (uint32_t key : {1u, 2u, 3u, 4u, 5u, 7u}) lookup(key);  // held again: slots 0-4 and 6
    calls.clear();
    EXPECT_EQ(lookup(500), image(5));
    EXPECT_EQ(lookup(501), image(7));
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A1040(0x1F4, 0x8039D4F0, 0)", "func_802A1040(0x1F5, 0x8039D8F0, 0)"}));
    EXPECT_EQ(qv::read_u16(rdram(), gGlyphCacheKeys.at(5)), 500);
}

// Every slot held: the report, then slot 0's image as it is, without loading.
TEST_F(GlyphCacheTest, WithNoSlotFreeTheLookupReportsAndHandsOutSlotZeroUnloaded) {
    for (uint32_t key = 1; key <= 80; ++key) lookup(key);
    calls.clear();
    EXPECT_EQ(lookup(900), image(0));
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x80308EE0, 0x80308F0C, 0x80308F14, 0x51)"}));
    EXPECT_EQ(qv::read_u16(rdram(), gGlyphCacheKeys.at(0)), 1);
}

TEST_F(GlyphCacheTest, TheClearEmptiesEverySlot) {
    lookup(7);
    qv::call_guest(rdram(), ctx(), func_8025B070);
    EXPECT_EQ(age_of(0), 0);
    EXPECT_EQ(qv::read_u16(rdram(), gGlyphCacheKeys.at(0)), 0);
    calls.clear();
    lookup(7);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A1040(7, 0x8039CAF0, 0)"}));
}

}  // namespace
