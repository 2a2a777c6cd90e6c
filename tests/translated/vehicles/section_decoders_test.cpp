// The LZSS decoder on hand-made streams (end marker, literals, references at
// the length limit, overlapping copies, a window that is not cleared, window
// wrap), the bit-field reader, the pointer-word entry and the inflate
// wrapper's word protocol with its callee faked and end to end through the
// real gzip member routine; and the register contracts.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/deflate_corpus.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/inflate_tables.h"
#include "tests/support/lzss_writer.h"
#include "tests/support/register_contract.h"

namespace qv {
namespace {

using test::LzssWriter;

constexpr uint32_t kSource = 0x80500000;
constexpr uint32_t kDestination = 0x80510000;
constexpr uint32_t kWindow = 0x80520000;
constexpr uint32_t kSourceWord = 0x80530000;
constexpr uint32_t kDestinationWord = 0x80530004;
constexpr uint8_t kUntouched = 0xA5;

class SectionDecodersTest : public test::GuestTest {
protected:
    SectionDecodersTest() { fill_guest(rdram(), kDestination, kUntouched, 0x1000); }

    // Runs the decoder on the stream at `source`; returns the output bytes.
    std::vector<uint8_t> decode(const std::vector<uint8_t>& stream, uint32_t n, uint32_t source = kSource) {
        copy_to_guest(rdram(), source, stream);
        ctx()->set_u32(reg::a0, source);
        ctx()->set_u32(reg::a1, kDestination);
        ctx()->set_u32(reg::a2, kWindow);
        ctx()->set_u32(reg::a3, n);
        func_802C41C0(rdram(), ctx());
        return guest_bytes(kDestination, ctx()->u32(reg::a1) - kDestination);
    }
};

TEST_F(SectionDecodersTest, AnEndMarkerAloneWritesNothingAndLeavesTheSourceEven) {
    struct Case {
        uint32_t n, source, after;
    };
    // Flag and n zero bits: 13 bits are two bytes; 5 bits one.
    for (const Case& c : {Case{12, kSource + 1, kSource + 4}, Case{12, kSource, kSource + 2}, Case{4, kSource, kSource + 2},
                          Case{4, kSource + 1, kSource + 2}}) {
        SCOPED_TRACE(c.n);
        EXPECT_TRUE(decode(LzssWriter(c.n).end().bytes(), c.n, c.source).empty());
        EXPECT_EQ(ctx()->u32(reg::a0), c.after);
        EXPECT_EQ(read_u8(rdram(), kDestination), kUntouched);
    }
}

TEST_F(SectionDecodersTest, LiteralsGoToTheOutputAndTheWindowFromPositionOne) {
    const std::vector<uint8_t> out = decode(LzssWriter(10).literal('Q').literal(0).literal(0xFF).end().bytes(), 10);
    EXPECT_EQ(out, (std::vector<uint8_t>{'Q', 0, 0xFF}));
    EXPECT_EQ(guest_bytes(kWindow + 1, 3), (std::vector<uint8_t>{'Q', 0, 0xFF}));
    EXPECT_EQ(read_u8(rdram(), kDestination + 3), kUntouched);
}

TEST_F(SectionDecodersTest, AReferenceCopiesFromAWindowThatIsNotClearedAndAtMostEighteenBytesWithTwelveBits) {
    std::vector<uint8_t> window(4096);
    for (size_t i = 0; i < window.size(); ++i) window[i] = static_cast<uint8_t>(i * 7 + 3);
    copy_to_guest(rdram(), kWindow, window);
    struct Case {
        uint32_t k;
        size_t copied;
    };
    for (const Case& c : {Case{0, 3}, Case{15, 18}}) {
        SCOPED_TRACE(c.k);
        copy_to_guest(rdram(), kWindow, window);
        const std::vector<uint8_t> out = decode(LzssWriter(12).reference(4000, c.k).end().bytes(), 12);
        EXPECT_EQ(out, std::vector<uint8_t>(window.begin() + 4000, window.begin() + 4000 + c.copied));
        EXPECT_EQ(guest_bytes(kWindow + 1, static_cast<uint32_t>(c.copied)), out);  // written back from position 1
    }
}

TEST_F(SectionDecodersTest, AnOverlappingReferenceRepeatsTheBytesJustWritten) {
    const std::vector<uint8_t> out =
        decode(LzssWriter(12).literal('a').literal('b').reference(1, 3).literal('c').end().bytes(), 12);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ababababc");
}

TEST_F(SectionDecodersTest, TheWindowPositionWrapsAndCopiesReadAcrossTheEnd) {
    // A 16-byte window: 18 literals wrap the position to 3; a reference at 14 reads 14, 15, 0, 1.
    LzssWriter writer(4);
    for (uint8_t i = 0; i < 18; ++i) writer.literal(static_cast<uint8_t>(0x10 + i));
    const std::vector<uint8_t> out = decode(writer.reference(14, 1).end().bytes(), 4);
    ASSERT_EQ(out.size(), 22u);
    // Window slot s holds the last literal written there: slots 1..15 took 0x10..0x1E, 0, 1, 2 took 0x1F..0x21.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 18, out.end()), (std::vector<uint8_t>{0x1D, 0x1E, 0x1F, 0x20}));
    EXPECT_EQ(ctx()->u32(reg::s4), 7u);  // 1 + 22, modulo 16
}

TEST_F(SectionDecodersTest, ACompressedCorpusExpandsToItself) {
    const std::vector<uint8_t> data = test::deflate_corpus(20000, 3);
    for (uint32_t n : {10u, 12u}) {
        SCOPED_TRACE(n);
        fill_guest(rdram(), kWindow, 0, 1u << n);
        EXPECT_EQ(decode(test::lzss_compress(data, n), n), data);
    }
}

TEST_F(SectionDecodersTest, TheBitFieldReaderLoadsABytePerEightBitsAndAdvancesItsRegisters) {
    seed_bytes(kSource, {0xB4, 0x5F});
    struct Case {
        uint32_t top, bit_mask, byte, source, value, bit_mask_after, byte_after, source_after;
    };
    const Case cases[] = {
        {0x80, 0x80, 0, kSource, 0xB4, 0x80, 0xB4, kSource + 1},  // a whole byte from a fresh load
        {0x1, 0x80, 0, kSource, 1, 0x40, 0xB4, kSource + 1},      // one bit loads the byte first
        // Three bits (1, 0, 0) from the byte held, the fourth (0) from the next.
        {0x8, 0x04, 0xB4, kSource + 1, 0x8, 0x40, 0x5F, kSource + 2},
        {0, 0x04, 0xB4, kSource + 1, 0, 0x04, 0xB4, kSource + 1},  // an empty field reads nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        ctx()->set_u32(reg::a3, c.top);
        ctx()->set_u32(reg::t4, c.bit_mask);
        ctx()->set_u32(reg::t3, c.byte);
        ctx()->set_u32(reg::a0, c.source);
        func_802C42CC(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), c.value);
        EXPECT_EQ(ctx()->u32(reg::t4), c.bit_mask_after);
        EXPECT_EQ(ctx()->u32(reg::t3), c.byte_after);
        EXPECT_EQ(ctx()->u32(reg::a0), c.source_after);
    }
}

TEST_F(SectionDecodersTest, ThePointerWordEntryAdvancesBothWordsSoStreamsFollowOneAnother) {
    // 29 bits (4 bytes), then 37 bits (5 bytes, rounded up to 6).
    std::vector<uint8_t> stream = LzssWriter(10).literal('x').literal('y').end().bytes();
    const std::vector<uint8_t> second = LzssWriter(10).reference(1, 0).literal('z').end().bytes();
    stream.insert(stream.end(), second.begin(), second.end());
    copy_to_guest(rdram(), kSource, stream);
    write_u32(rdram(), kSourceWord, kSource);
    write_u32(rdram(), kDestinationWord, kDestination);
    for (int member = 0; member < 2; ++member) {
        ctx()->set_u32(reg::a0, kSourceWord);
        ctx()->set_u32(reg::a1, kDestinationWord);
        ctx()->set_u32(reg::a2, kWindow);
        ctx()->set_u32(reg::a3, 10);
        func_802C4070(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::a0), read_u32(rdram(), kSourceWord));
        EXPECT_EQ(ctx()->u32(reg::a1), read_u32(rdram(), kDestinationWord));
    }
    ASSERT_EQ(stream.size(), 9u);
    EXPECT_EQ(read_u32(rdram(), kSourceWord), kSource + 10);
    // The second member starts at window position 1 again, over what the first left there.
    EXPECT_EQ(guest_bytes(kDestination, 7), (std::vector<uint8_t>{'x', 'y', 'x', 'y', 0, 'z', kUntouched}));
    EXPECT_EQ(read_u32(rdram(), kDestinationWord), kDestination + 6);
}

TEST_F(SectionDecodersTest, TheInflateWrapperHandsItsTwoWordsToTheInflateRoutine) {
    test::CallRecorder calls;
    calls.on("func_8025C230", 3).effect([](uint8_t* r, GuestCpuContext* c) {
        write_u32(r, c->u32(reg::a0), read_u32(r, c->u32(reg::a0)) + 0x123);
        write_u32(r, c->u32(reg::a1), read_u32(r, c->u32(reg::a1)) + 0x4567);
        c->set_u32(reg::a2, 0);  // the callee's convention does not keep a2
    });
    ctx()->set_u32(reg::a0, kSource);
    ctx()->set_u32(reg::a1, kDestination);
    ctx()->set_u32(reg::a2, 0x8004B400);
    func_802C4108(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8025C230(0x803F7830, 0x803F7834, 0x8004B400)"}));
    EXPECT_EQ(read_u32(rdram(), 0x803F7830), kSource + 0x123);
    EXPECT_EQ(read_u32(rdram(), 0x803F7834), kDestination + 0x4567);
    EXPECT_EQ(ctx()->u32(reg::a0), kSource + 0x123);
    EXPECT_EQ(ctx()->u32(reg::a1), kDestination + 0x4567);
    EXPECT_EQ(ctx()->u32(reg::a2), 0x8004B400u);
}

// Two zlib gzip members back to back expand through the real member routine:
// the registers the first call hands back start the second, as a section
// loader chains them, and the table area passes through untouched.
TEST_F(SectionDecodersTest, TheInflateWrapperExpandsGzipMembersOneAfterAnother) {
    test::seed_inflate_tables(rdram());
    std::vector<uint8_t> first(3000), second(900, 'k');
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    const std::vector<uint8_t> member_a = test::zlib_gzip_member(first, 9);
    const std::vector<uint8_t> member_b = test::zlib_gzip_member(second, 6);
    std::vector<uint8_t> both = member_a;
    for (uint8_t b : member_b) both.push_back(b);
    copy_to_guest(rdram(), kSource, both);
    constexpr uint32_t kTableArea = 0x8004B400;

    ctx()->set_u32(reg::a0, kSource);
    ctx()->set_u32(reg::a1, kDestination);
    ctx()->set_u32(reg::a2, kTableArea);
    func_802C4108(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a0), kSource + member_a.size());
    EXPECT_EQ(ctx()->u32(reg::a1), kDestination + first.size());
    EXPECT_EQ(ctx()->u32(reg::a2), kTableArea);
    func_802C4108(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a0), kSource + both.size());
    EXPECT_EQ(ctx()->u32(reg::a1), kDestination + first.size() + second.size());
    EXPECT_EQ(read_u32(rdram(), 0x803F7830), kSource + both.size());
    EXPECT_EQ(read_u32(rdram(), 0x803F7834), kDestination + first.size() + second.size());

    std::vector<uint8_t> expected = first;
    for (uint8_t b : second) expected.push_back(b);
    expected.push_back(kUntouched);
    EXPECT_EQ(guest_bytes(kDestination, static_cast<uint32_t>(expected.size())), expected);
}

// Contracts, each on a stream with a literal and a reference.
void seed_decoder_stream(uint8_t* rdram, GuestCpuContext* ctx) {
    copy_to_guest(rdram, kSource, LzssWriter(10).literal(7).reference(1, 2).end().bytes());
    ctx->set_u32(reg::a0, kSource);
    ctx->set_u32(reg::a1, kDestination);
    ctx->set_u32(reg::a2, kWindow);
    ctx->set_u32(reg::a3, 10);
}

using Rs = RegisterSet;
const test::RegisterContract kSectionDecoderContracts[] = {
    {"func_802C42CC", 0x802C42CC, Rs::gprs({reg::v0, reg::t3, reg::t4, reg::a0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u8(rdram, kSource, 0x5A);
         ctx->set_u32(reg::a0, kSource);
         ctx->set_u32(reg::a3, 0x20);
         ctx->set_u32(reg::t4, 0x80);
     }},
    {"func_802C41C0", 0x802C41C0,
     Rs::gprs({reg::a0, reg::a1, reg::a3, reg::v0, reg::t3, reg::t4, reg::s0, reg::s4, reg::s5, reg::s6, reg::s7}),
     seed_decoder_stream},
    {"func_802C4070", 0x802C4070, Rs::gprs({reg::a0, reg::a1, reg::a3, reg::v0, reg::t3, reg::t4}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         seed_decoder_stream(rdram, ctx);
         write_u32(rdram, kSourceWord, kSource);
         write_u32(rdram, kDestinationWord, kDestination);
         ctx->set_u32(reg::a0, kSourceWord);
         ctx->set_u32(reg::a1, kDestinationWord);
     }},
    // With a callee that consumes nothing a0 and a1 come back as they went in.
    {"func_802C4108", 0x802C4108, Rs{},
     [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_u32(reg::a0, kSource);
         ctx->set_u32(reg::a1, kDestination);
     },
     {}, {"func_8025C230"}},
};

class SectionDecoderContracts : public test::GuestTest,
                                public ::testing::WithParamInterface<test::RegisterContract> {};

TEST_P(SectionDecoderContracts, ChangesExactlyItsDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(Routines, SectionDecoderContracts, ::testing::ValuesIn(kSectionDecoderContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
