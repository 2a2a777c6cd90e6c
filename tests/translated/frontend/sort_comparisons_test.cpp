#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_records.h"

namespace {

// The three routines only guest data names, called through the lookup.
class SortComparisonsTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kA = 0x80100000, kB = 0x80100100;

    int32_t compare(uint32_t routine, uint32_t a, uint32_t b) {
        qv::call_guest_indirect(rdram(), ctx(), routine, a, b);
        return qv::result_s32(ctx());
    }
};

TEST_F(SortComparisonsTest, SceneEntriesCompareByTheirNodesDepthsTruncated) {
    struct Case {
        float key_a, key_b;
        int32_t result;
    };
    const Case cases[] = {{1.0f, 1.9f, 0}, {-2.7f, 0.0f, 2}, {0.0f, -2.7f, -2}, {10.0f, 250.5f, 240},
                          {5.0f, 5.0f, 0}, {300.0f, 1.0f, -299}};
    for (const Case& c : cases) {
        qv::write_f32(rdram(), SceneNode::at(2) + SceneNode::kDepthKey, c.key_a);
        qv::write_f32(rdram(), SceneNode::at(5) + SceneNode::kDepthKey, c.key_b);
        seed_words(kA, {2, 0x80200000});  // node index, then the node's list
        seed_words(kB, {5, 0x80200100});
        EXPECT_EQ(compare(0x801F36B0, kA, kB), c.result) << c.key_a << " " << c.key_b;
    }
}

TEST_F(SortComparisonsTest, SaveRecordsSortEmptyOnesLastAndOthersByTheirValue) {
    struct Case {
        uint32_t used_a, used_b;
        uint16_t value_a, value_b;
        int32_t result;
    };
    const Case cases[] = {
        {1, 1, 0xFFF0, 5, 65515},  // no sign extension
        {1, 1, 5, 0xFFF0, -65515},
        {1, 1, 7, 7, 0},
        {0, 1, 1, 9, 1},  // an empty record goes after
        {1, 0, 9, 1, -1},
        {0, 0, 1, 2, 1},  // two empty records compare as 1
    };
    for (const Case& c : cases) {
        qv::write_u32(rdram(), kA + 0x0C, c.used_a);
        qv::write_u32(rdram(), kB + 0x0C, c.used_b);
        qv::write_u16(rdram(), kA + 0x16, c.value_a);
        qv::write_u16(rdram(), kB + 0x16, c.value_b);
        EXPECT_EQ(compare(0x801F7FF4, kA, kB), c.result) << c.value_a << " " << c.value_b;
    }
}

TEST_F(SortComparisonsTest, TheMatrixCopyMovesExactly64Bytes) {
    for (uint32_t i = 0; i < 24; ++i) qv::write_u32(rdram(), kA + 4 * i, 0x11110000 + i);
    for (uint32_t i = 0; i < 24; ++i) qv::write_u32(rdram(), kB - 16 + 4 * i, 0xEEEEEEEE);
    ctx()->set_u32(qv::reg::v0, 0x5A5A5A5A);
    qv::call_guest_indirect(rdram(), ctx(), 0x801F4E1C, kA, kB);
    EXPECT_EQ(guest_words(kB, 16), guest_words(kA, 16));
    EXPECT_EQ(guest_words(kB - 16, 4), (std::vector<uint32_t>(4, 0xEEEEEEEE)));
    EXPECT_EQ(guest_words(kB + 64, 4), (std::vector<uint32_t>(4, 0xEEEEEEEE)));
    EXPECT_EQ(ctx()->u32(qv::reg::v0), 0x5A5A5A5Au);  // no result
}

}  // namespace
