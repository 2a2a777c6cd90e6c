#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace {

using qv::test::CallRecorder;
using qv::test::call_line;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kRecords = 0x80100000;
constexpr uint32_t kSize = 12;
constexpr uint32_t kCompare = 0x80259814;

uint32_t record(uint32_t k) { return kRecords + kSize * k; }

class RecordSortTest : public qv::test::GuestTest {
protected:
    void keys(const std::vector<uint16_t>& values) {
        for (uint32_t k = 0; k < values.size(); ++k) {
            qv::write_u16(rdram(), record(k), values[k]);
            qv::write_u32(rdram(), record(k) + 4, k);  // the record's own number travels with it
        }
    }
    void sort(int32_t n, uint32_t size = kSize) { qv::call_guest(rdram(), ctx(), func_802595E0, kRecords, n, size, kCompare); }
};

// Records in order: one compare per record from index h on, per gap, each of
// the record h places before the one being placed.
TEST_F(RecordSortTest, TheGapsFollowTheCountAsACompareSeesThem) {
    struct Case {
        int32_t n;
        std::vector<uint32_t> gaps;
    };
    const Case cases[] = {{0, {}}, {1, {}}, {8, {1}}, {9, {4, 1}}, {40, {13, 4, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<uint16_t> ordered(static_cast<size_t>(c.n));
        for (size_t k = 0; k < ordered.size(); ++k) ordered[k] = static_cast<uint16_t>(10 * k);
        keys(ordered);
        CallRecorder calls;
        calls.on("func_80259814", 1).real();
        sort(c.n);
        Lines golden;
        for (uint32_t h : c.gaps) {
            for (uint32_t i = h; i < static_cast<uint32_t>(c.n); ++i) golden.push_back(call_line("func_80259814", {record(i - h)}));
        }
        EXPECT_TRUE(same_calls(calls.lines(), golden));
        for (uint32_t k = 0; k < static_cast<uint32_t>(c.n); ++k) EXPECT_EQ(qv::read_u32(rdram(), record(k) + 4), k);
    }
}

TEST_F(RecordSortTest, RecordsEndInAscendingOrderOfTheirUnsignedKeys) {
    std::vector<uint16_t> values;
    for (uint32_t k = 0; k < 40; ++k) values.push_back(static_cast<uint16_t>((k * 7919u) % 41 * 1597u));
    values[3] = 0xFFFF;
    values[17] = 0x0001;
    keys(values);
    sort(40);
    std::vector<uint16_t> expected = values;
    std::sort(expected.begin(), expected.end());
    for (uint32_t k = 0; k < 40; ++k) {
        EXPECT_EQ(qv::read_u16(rdram(), record(k)), expected[k]) << k;
        EXPECT_EQ(values[qv::read_u32(rdram(), record(k) + 4)], expected[k]) << "record " << k << " moved whole";
    }
}

TEST_F(RecordSortTest, TheKeyCompareIsUnsignedAndTheCopyIgnoresCountsBelowOne) {
    seed_halves(0x80100000, {0x0001});
    seed_halves(0x80100010, {0xFFFF});
    qv::call_guest(rdram(), ctx(), func_80259814, 0x80100000u, 0x80100010u);
    EXPECT_EQ(qv::result_s32(ctx()), -65534);
    seed_bytes(0x80110000, {1, 2, 3, 4, 5});
    for (int32_t count : {0, -1}) {
        qv::call_guest(rdram(), ctx(), func_802597D8, 0x80120001u, 0x80110000u, count);
        EXPECT_EQ(guest_bytes(0x80120000, 8), std::vector<uint8_t>(8, 0));
    }
    qv::call_guest(rdram(), ctx(), func_802597D8, 0x80120001u, 0x80110000u, 3);
    EXPECT_EQ(guest_bytes(0x80120000, 5), (std::vector<uint8_t>{0, 1, 2, 3, 0}));
}

using RecordSortDeathTest = RecordSortTest;

// The record in flight lives in 256 bytes of the sort's frame.
TEST_F(RecordSortDeathTest, ARecordLargerThanTheFramesBufferEndsTheProgram) {
    EXPECT_EXIT(sort(2, 257), testing::ExitedWithCode(71), qv::test::fatal_line("sort_record_size", 257));
}

}  // namespace
