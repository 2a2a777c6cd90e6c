#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALHeap;

constexpr uint32_t kHeap = 0x80367718;
constexpr uint32_t kBase = 0x80370C80;
constexpr int32_t kLength = 0x2A280;

class AudioHeapTest : public test::GuestTest {
protected:
    void init(uint32_t base, int32_t length) { call_guest(rdram(), ctx(), alHeapInit, kHeap, base, length); }
    uint32_t alloc(int32_t count, int32_t size) {
        write_s32(rdram(), stack_arg_address(4), size);
        call_guest(rdram(), ctx(), alHeapDBAlloc, 0u, 0u, kHeap, count);
        return result_u32(ctx());
    }
    uint32_t cur() { return read_u32(rdram(), kHeap + ALHeap::cur); }
};

TEST_F(AudioHeapTest, InitKeepsAnAlignedBaseAndRaisesAnUnalignedOne) {
    seed_words(kHeap, {1, 2, 3, 4});
    init(kBase, kLength);
    EXPECT_EQ(guest_words(kHeap, 4), (std::vector<uint32_t>{kBase, kBase, uint32_t(kLength), 0}));

    init(kBase + 1, kLength);
    EXPECT_EQ(guest_words(kHeap, 4), (std::vector<uint32_t>{kBase + 16, kBase + 16, uint32_t(kLength), 0}));
}

TEST_F(AudioHeapTest, BlocksAreRoundedToSixteenAndNotCleared) {
    init(kBase, kLength);
    write_u32(rdram(), kBase + 0x10, 0xDEADBEEF);
    EXPECT_EQ(alloc(3, 5), kBase);  // 15 bytes take 16
    EXPECT_EQ(alloc(1, 16), kBase + 0x10);
    EXPECT_EQ(read_u32(rdram(), kBase + 0x10), 0xDEADBEEFu);
    EXPECT_EQ(alloc(0, 100), kBase + 0x20);  // an empty block
    EXPECT_EQ(cur(), kBase + 0x20);
}

// The graphics task table's bytes inside the block (0x80374A98, 768 bytes).
constexpr uint32_t kTaskTable = 0x80374A98;
constexpr uint32_t kTaskTableEnd = 0x80374DA0;  // its end, 0x80374D98, raised to 16

TEST_F(AudioHeapTest, ExactlyTheRemainingBytesThenOneMore) {
    init(kBase, kLength);
    EXPECT_EQ(alloc(1, 0x100), kBase);
    EXPECT_EQ(alloc(1, int32_t(kBase + uint32_t(kLength) - kTaskTableEnd)), kTaskTableEnd);
    EXPECT_EQ(cur(), kBase + uint32_t(kLength));
    EXPECT_EQ(alloc(1, 1), 0u);
    EXPECT_EQ(cur(), kBase + uint32_t(kLength));
}

// No block shares a byte with the graphics task table: one that would reach
// into it, or start inside it, starts after it; blocks before it stay packed.
TEST_F(AudioHeapTest, BlocksLeaveTheGraphicsTaskTableAlone) {
    init(kBase, kLength);
    const uint32_t before = kTaskTable - kBase;  // 0x3E18: the bytes below the table
    EXPECT_EQ(alloc(1, int32_t(before & ~0xFu)), kBase);  // ends at 0x80374A90, below the table
    EXPECT_EQ(alloc(1, 0x200), kTaskTableEnd);            // would cover the table's first bytes
    EXPECT_EQ(alloc(1, 0x10), kTaskTableEnd + 0x200);
    EXPECT_EQ(alloc(0, 0x10), kTaskTableEnd + 0x210);  // an empty block stays where the heap is

    init(kBase, kLength);
    EXPECT_EQ(alloc(1, 0x8000), kTaskTableEnd);  // one block over the whole table
    EXPECT_EQ(cur(), kTaskTableEnd + 0x8000);
}

// A request whose size or end would wrap in 32 bits does not fit: it gets 0
// and the heap stays as it was, where a wrapped sum would grant a small block.
TEST_F(AudioHeapTest, RequestsThatWouldWrapDoNotFit) {
    struct Case {
        const char* name;
        int32_t count, size;
    };
    const Case cases[] = {
        {"product wraps to 0", 0x10000, 0x10000},
        {"product wraps to 16", 0x10001, 0x10000},
        {"end wraps", 1, 0x7FFFFFF0},
        {"rounding wraps", 1, 0x7FFFFFFF},
        {"negative size", 1, -16},
        {"negative count", -1, 64},
        {"largest product", INT32_MIN, INT32_MIN},
    };
    init(kBase, kLength);
    alloc(1, 0x40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alloc(c.count, c.size), 0u);
        EXPECT_EQ(cur(), kBase + 0x40);
    }
    EXPECT_EQ(alloc(-1, -16), kBase + 0x40);  // two negatives make a real 16-byte request
}

}  // namespace
}  // namespace qv
