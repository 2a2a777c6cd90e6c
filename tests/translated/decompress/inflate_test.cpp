#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/deflate_corpus.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/inflate_tables.h"
#include "translated/decompress/inflate.h"

namespace qv {
namespace {

constexpr uint32_t kInput = 0x80100000;
constexpr uint32_t kOutput = 0x80200000;
constexpr uint32_t kTables = 0x8004B400;

using test::deflate_corpus;

class InflateTest : public test::GuestTest {
protected:
    InflateTest() { test::seed_inflate_tables(rdram()); }

    // Places the stream (and an 8-byte trailer) at kInput + start and runs inflate.
    int32_t run(const std::vector<uint8_t>& stream, uint32_t start = 0) {
        std::vector<uint8_t> framed = stream;
        framed.reserve(stream.size() + 8);
        framed.insert(framed.end(), {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8});
        seed_bytes(kInput + start, framed);
        test::set_inflate_buffers(rdram(), kInput, start, kOutput, kTables);
        inflate(rdram(), ctx());
        return result_s32(ctx());
    }
    uint32_t in_pos() { return read_u32(rdram(), test::kInflateInPosVar); }
    uint32_t out_pos() { return read_u32(rdram(), test::kInflateOutPosVar); }
};

TEST_F(InflateTest, ReproducesZlibStreamsByteForByte) {
    const std::vector<uint8_t> data = deflate_corpus(96 * 1024, 7);
    struct Case {
        int level;
        int strategy;
    };
    for (Case c : {Case{0, Z_DEFAULT_STRATEGY}, Case{1, Z_DEFAULT_STRATEGY}, Case{6, Z_DEFAULT_STRATEGY},
                   Case{9, Z_DEFAULT_STRATEGY}, Case{6, Z_FIXED}, Case{6, Z_HUFFMAN_ONLY}, Case{6, Z_RLE}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " strategy " << c.strategy);
        std::vector<uint8_t> stream = test::zlib_raw_deflate(data, c.level, c.strategy);
        ASSERT_EQ(run(stream, 10), 0);
        EXPECT_EQ(out_pos(), data.size());
        EXPECT_EQ(in_pos(), 10 + stream.size() + 8);  // just past the trailer
        EXPECT_EQ(guest_bytes(kOutput, static_cast<uint32_t>(data.size())), data);
    }
}

TEST_F(InflateTest, SmallStreamsOfEveryShape) {
    // Short inputs give dynamic blocks with one- and two-symbol codes and
    // blocks that end with whole bytes of look-ahead.
    for (const std::string text : {"", "a", "ab", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "abcabcabcabcabcabd"}) {
        std::vector<uint8_t> data(text.begin(), text.end());
        for (int level : {1, 9}) {
            SCOPED_TRACE(text + " level " + std::to_string(level));
            std::vector<uint8_t> stream = test::zlib_raw_deflate(data, level);
            ASSERT_EQ(run(stream), 0);
            EXPECT_EQ(out_pos(), data.size());
            EXPECT_EQ(in_pos(), stream.size() + 8);
            EXPECT_EQ(guest_bytes(kOutput, static_cast<uint32_t>(data.size())), data);
        }
    }
}

TEST_F(InflateTest, StoredBlocks) {
    // One final empty block: five bytes, then the trailer.
    EXPECT_EQ(run({0x01, 0x00, 0x00, 0xFF, 0xFF}, 3), 0);
    EXPECT_EQ(out_pos(), 0u);
    EXPECT_EQ(in_pos(), 3u + 13u);
    // NLEN is not compared with LEN.
    EXPECT_EQ(run({0x01, 0x03, 0x00, 0x12, 0x34, 'x', 'y', 'z'}), 0);
    EXPECT_EQ(guest_bytes(kOutput, 3), (std::vector<uint8_t>{'x', 'y', 'z'}));
    EXPECT_EQ(in_pos(), 8u + 8u);
}

TEST_F(InflateTest, FixedBlockCopies) {
    // a, b, c, then length 3 at distance 3.
    test::DeflateBitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    for (char c : {'a', 'b', 'c'}) w.fixed_literal(static_cast<uint8_t>(c));
    w.fixed_literal(257);
    w.code(2, 5);
    w.fixed_literal(256);
    EXPECT_EQ(run(w.bytes()), 0);
    EXPECT_EQ(guest_bytes(kOutput, out_pos()), (std::vector<uint8_t>{'a', 'b', 'c', 'a', 'b', 'c'}));

    // One literal, then length 5 at distance 1: the byte six times.
    test::DeflateBitWriter r;
    r.bits(1, 1);
    r.bits(1, 2);
    r.fixed_literal('q');
    r.fixed_literal(259);
    r.code(0, 5);
    r.fixed_literal(256);
    EXPECT_EQ(run(r.bytes()), 0);
    EXPECT_EQ(guest_bytes(kOutput, out_pos()), std::vector<uint8_t>(6, 'q'));
    EXPECT_EQ(in_pos(), r.bytes().size() + 8);
}

TEST_F(InflateTest, ReservedBlockTypeAndCorruptStreamsGiveTwo) {
    // Type 3 after a complete non-final stored block: the output so far stays.
    test::DeflateBitWriter w;
    w.bits(1, 1);
    w.bits(3, 2);
    EXPECT_EQ(run({0x00, 0x01, 0x00, 0xFE, 0xFF, 'k', w.bytes()[0]}), 2);
    EXPECT_EQ(out_pos(), 1u);
    EXPECT_EQ(read_u8(rdram(), kOutput), 'k');

    // A copy from before the start of the output.
    test::DeflateBitWriter c;
    c.bits(1, 1);
    c.bits(1, 2);
    c.fixed_literal('a');
    c.fixed_literal(257);
    c.code(3, 5);  // distance 4
    c.fixed_literal(256);
    EXPECT_EQ(run(c.bytes()), 2);

    // Length code 286, which the tables mark invalid.
    test::DeflateBitWriter l;
    l.bits(1, 1);
    l.bits(1, 2);
    l.fixed_literal(286);
    EXPECT_EQ(run(l.bytes()), 2);
}

TEST_F(InflateTest, DamagedStreamsStayInsideTheirBuffers) {
    // Flipped bits in real streams: whatever the decoder makes of them, it
    // ends with 0 or 2 and never touches guest memory outside the buffers.
    const std::vector<uint8_t> data = deflate_corpus(8 * 1024, 3);
    const std::vector<uint8_t> stream = test::zlib_raw_deflate(data, 9);
    std::mt19937 random(11);
    std::vector<uint8_t> noise(256 * 1024);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> damaged = stream;
        for (int flip = 0; flip < 3; ++flip)
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        damaged.insert(damaged.end(), noise.begin(), noise.end());
        int32_t result = run(damaged);
        EXPECT_TRUE(result == 0 || result == 2) << result;
    }
}

TEST_F(InflateTest, AcceleratorMatchesTheTableWalk) {
    // Whole and damaged streams of every block kind: the output, the tables,
    // the decoder's globals and the result are the same with the host lookup
    // copies and without them.
    constexpr uint32_t kOutputSpan = 160 * 1024;
    constexpr uint32_t kTableSpan = 64 * 1024;
    struct Outcome {
        int32_t result;
        std::vector<uint32_t> globals;
        std::vector<uint8_t> output, tables;
        bool operator==(const Outcome&) const = default;
    };
    auto outcome = [&](const std::vector<uint8_t>& stream, bool accelerated) {
        set_inflate_accelerator(accelerated);
        fill_guest(rdram(), kOutput, 0, kOutputSpan);
        fill_guest(rdram(), kTables, 0, kTableSpan);
        Outcome o{run(stream), {}, std::vector<uint8_t>(kOutputSpan), std::vector<uint8_t>(kTableSpan)};
        set_inflate_accelerator(true);
        for (uint32_t address :
             {test::kInflateInPosVar, test::kInflateOutPosVar, 0x8039CAE4u, 0x8039CAE8u, 0x8039CAECu}) {
            o.globals.push_back(read_u32(rdram(), address));
        }
        copy_from_guest(rdram(), kOutput, o.output);
        copy_from_guest(rdram(), kTables, o.tables);
        return o;
    };
    const std::vector<uint8_t> data = deflate_corpus(96 * 1024, 21);
    std::mt19937 random(17);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    const struct {
        int level, strategy;
    } kinds[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY},
                 {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},
                 {6, Z_HUFFMAN_ONLY},     {6, Z_RLE}};
    for (const auto& kind : kinds) {
        const std::vector<uint8_t> stream = test::zlib_raw_deflate(data, kind.level, kind.strategy);
        EXPECT_EQ(outcome(stream, true), outcome(stream, false)) << kind.level << " " << kind.strategy;
        for (int round = 0; round < 12; ++round) {
            std::vector<uint8_t> damaged = stream;
            for (int flip = 0; flip < 4; ++flip) {
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
            if (round % 3 == 0) damaged.resize(damaged.size() / 2);
            damaged.insert(damaged.end(), noise.begin(), noise.end());
            EXPECT_EQ(outcome(damaged, true), outcome(damaged, false))
                << kind.level << " " << kind.strategy << " " << round;
        }
    }
}

}  // namespace
}  // namespace qv
