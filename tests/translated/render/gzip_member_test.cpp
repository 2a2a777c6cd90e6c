#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/inflate_tables.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::zlib_gzip_member;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMember = 0x80200000;
constexpr uint32_t kOutput = 0x80280000;
constexpr uint32_t kInputWord = 0x80100000;
constexpr uint32_t kOutputWord = 0x80100004;
constexpr uint32_t kTableArea = 0x8004B400;

Bytes sample_data(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i % 251) ^ (i / 97));
    return data;
}

class GzipMemberTest : public qv::test::GuestTest {
protected:
    GzipMemberTest() {
        qv::test::seed_inflate_tables(rdram());
        calls.on("func_8029A7E4", 2);
    }
    void point_words() {
        qv::write_u32(rdram(), kInputWord, kMember);
        qv::write_u32(rdram(), kOutputWord, kOutput);
    }
    void unpack() { qv::call_guest(rdram(), ctx(), func_8025C230, kInputWord, kOutputWord, kTableArea); }
    int32_t parse(const Bytes& bytes) {
        seed_bytes(kMember, bytes);
        gGzipInput.set(rdram(), kMember);
        gGzipInPos.set(rdram(), 0);
        qv::call_guest(rdram(), ctx(), func_8025C30C);
        return qv::result_s32(ctx());
    }
    CallRecorder calls;
};

// Headers as the parse reads them: the body offset and the header bytes it
// leaves, for the flag combinations and a leading byte.
TEST_F(GzipMemberTest, TheHeaderParseSkipsEachOptionalFieldItsFlagsName) {
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t body;
    };
    const Bytes six(6, 0x55);
    auto header = [&](uint8_t flags, Bytes fields) {
        Bytes h{0x1F, 0x8B, 0x08, flags};
        // Element by element: g++ 12 warns falsely on range inserts into a small vector.
        for (uint8_t b : six) h.push_back(b);
        for (uint8_t b : fields) h.push_back(b);
        h.push_back(0xEE);  // first body byte
        return h;
    };
    const Case cases[] = {
        {"plain", header(0x00, {}), 10},
        {"name a", header(0x08, {'a', 0}), 12},
        {"part number", header(0x02, {1, 2}), 12},
        {"extra of 3", header(0x04, {3, 0, 9, 9, 9}), 15},
        {"comment", header(0x10, {'x', 'y', 0}), 13},
        {"all four", header(0x1E, {1, 2, 1, 0, 9, 'n', 0, 'c', 0}), 19},
        {"high flags ignored", header(0xE0, {}), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.bytes), 8);
        EXPECT_EQ(gGzipMethod.get(rdram()), 8);
        EXPECT_EQ(gGzipInPos.get(rdram()), c.body);
        EXPECT_EQ(gGzipHeaderBytes.get(rdram()), c.body + 8);
        EXPECT_EQ(qv::read_u8(rdram(), kMember + static_cast<uint32_t>(c.body)), 0xEE);
    }
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(gGzipError.get(rdram()), 0);
}

// The wrapper skips one byte that is not 0x1F; after two, the method read is
// the identification byte 0x8B, which is refused.
TEST_F(GzipMemberTest, OneLeadingByteIsSkippedAndTwoAreNotRecognised) {
    const Bytes member = zlib_gzip_member(sample_data(300), 6);
    for (uint32_t lead = 0; lead <= 2; ++lead) {
        SCOPED_TRACE(lead);
        calls.clear();
        gGzipError.set(rdram(), 0);
        Bytes bytes(lead, 0x00);
        bytes.insert(bytes.end(), member.begin(), member.end());
        seed_bytes(kMember, bytes);
        point_words();
        unpack();
        if (lead < 2) {
            EXPECT_EQ(gGzipHeaderBytes.get(rdram()), static_cast<int32_t>(18 + lead));
            EXPECT_EQ(qv::read_u32(rdram(), kInputWord), kMember + bytes.size());
            EXPECT_EQ(qv::read_u32(rdram(), kOutputWord), kOutput + 300);
            EXPECT_EQ(guest_bytes(kOutput, 300), sample_data(300));
            EXPECT_TRUE(calls.lines().empty());
        } else {
            EXPECT_EQ(gGzipMethod.get(rdram()), -1);
            EXPECT_EQ(gGzipError.get(rdram()), 1);
            EXPECT_EQ(qv::read_u32(rdram(), kInputWord), kMember);
            EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x80309030, 0x8B)"}));
        }
    }
}

TEST_F(GzipMemberTest, AMethodOtherThanDeflateIsReportedAndLeavesThePointerWordsAlone) {
    seed_bytes(kMember, Bytes{0x1F, 0x8B, 0x09, 0x00, 0, 0, 0, 0, 0, 3, 0xAA, 0xBB});
    gGzipOutCount.set(rdram(), 77);
    point_words();
    unpack();
    EXPECT_EQ(qv::result_s32(ctx()), -1);
    EXPECT_EQ(gGzipMethod.get(rdram()), -1);
    EXPECT_EQ(gGzipError.get(rdram()), 1);
    EXPECT_EQ(gGzipHeaderBytes.get(rdram()), 0);
    EXPECT_EQ(gGzipOutCount.get(rdram()), 0);  // the reset ran
    EXPECT_EQ(qv::read_u32(rdram(), kInputWord), kMember);
    EXPECT_EQ(qv::read_u32(rdram(), kOutputWord), kOutput);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x80309030, 9)"}));
}

// Real members from zlib, one stored and one compressed, unpack through the
// DEFLATE decoder; both words advance and a second member follows the first.
TEST_F(GzipMemberTest, ZlibMembersUnpackAndAdvanceBothWords) {
    const Bytes first_data = sample_data(5000);
    const Bytes second_data(700, 'q');
    const Bytes stored = zlib_gzip_member(first_data, 0);
    const Bytes compressed = zlib_gzip_member(second_data, 9);
    ASSERT_GT(stored.size(), first_data.size());  // stored blocks
    ASSERT_LT(compressed.size(), 100u);
    Bytes both = stored;
    both.insert(both.end(), compressed.begin(), compressed.end());
    seed_bytes(kMember, both);
    point_words();
    unpack();
    EXPECT_EQ(qv::read_u32(rdram(), kInputWord), kMember + stored.size());
    EXPECT_EQ(qv::read_u32(rdram(), kOutputWord), kOutput + first_data.size());
    EXPECT_EQ(gGzipTableArea.get(rdram()), kTableArea);
    unpack();
    EXPECT_EQ(qv::read_u32(rdram(), kInputWord), kMember + both.size());
    EXPECT_EQ(qv::read_u32(rdram(), kOutputWord), kOutput + first_data.size() + second_data.size());
    Bytes expected = first_data;
    expected.insert(expected.end(), second_data.begin(), second_data.end());
    EXPECT_EQ(guest_bytes(kOutput, static_cast<uint32_t>(expected.size())), expected);
    EXPECT_TRUE(calls.lines().empty());
}

// The ROM loader's method 1 runs the wrapper on the staged block.
TEST_F(GzipMemberTest, ARomBlockOfMethodOneUnpacksThroughTheWrapper) {
    const Bytes data = sample_data(9000);
    const Bytes member = zlib_gzip_member(data, 9);
    calls.on("osPiStartDma", 7).effect([&](uint8_t* r, GuestCpuContext* c) {
        const uint32_t offset = c->u32(qv::reg::a3) - 0x1000;
        qv::copy_to_guest(r, qv::guest_arg_u32(r, c, 4),
                          std::span<const uint8_t>(member).subspan(offset, qv::guest_arg_u32(r, c, 5)));
    });
    calls.on({{"osRecvMesg", 3}, {"guest_empty_function", 2}});
    constexpr uint32_t kSizeWord = 0x80100010;
    qv::write_u32(rdram(), kSizeWord, static_cast<uint32_t>(member.size()));
    qv::call_guest(rdram(), ctx(), func_8028B4C4, 0x1000u, kOutput, kSizeWord, 9u, 0u, 1u);
    EXPECT_EQ(qv::read_u32(rdram(), kSizeWord), data.size());
    EXPECT_EQ(guest_bytes(kOutput, static_cast<uint32_t>(data.size())), data);
    EXPECT_EQ(gGzipTableArea.get(rdram()), kTableArea);
}

TEST_F(GzipMemberTest, BitReversalOfTheLowBits) {
    struct Case {
        uint32_t code;
        int32_t bits;
        uint32_t reversed;
    };
    const Case cases[] = {{0b0011, 4, 0b1100}, {1, 1, 1}, {0b10110, 5, 0b01101}, {0xFFFF0001, 16, 0x8000},
                          {0b10, 0, 0},        {0b11, -3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qv::call_guest(rdram(), ctx(), func_8025C56C, c.code, c.bits);
        EXPECT_EQ(qv::result_u32(ctx()), c.reversed);
    }
}

}  // namespace
