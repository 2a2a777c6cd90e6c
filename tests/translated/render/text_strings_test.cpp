#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kA = 0x80100000, kB = 0x80100100, kC = 0x80100200;

class TextStringsTest : public qv::test::GuestTest {
protected:
    uint32_t run(GuestFunction* routine, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        qv::call_guest(rdram(), ctx(), routine, a0, a1, a2, a3);
        return qv::result_u32(ctx());
    }
    std::vector<uint16_t> halves(uint32_t address, uint32_t count) {
        std::vector<uint16_t> out;
        for (uint32_t i = 0; i < count; ++i) out.push_back(qv::read_u16(rdram(), address + 2 * i));
        return out;
    }
};

TEST_F(TextStringsTest, VisibleLengthsLeaveOutTheMarkers) {
    struct Case {
        const char* text;
        uint32_t length;
    };
    for (const Case& c : {Case{"A*B", 2}, Case{"***", 0}, Case{"", 0}, Case{"HELLO", 5}}) {
        seed_string(kA, c.text);
        EXPECT_EQ(run(func_8025B300, kA), c.length) << c.text;
    }
    EXPECT_EQ(run(func_8025B300, 0), 0u);
    seed_halves(kB, {0x21, 0x1000, 0x22, 0xFFE});
    EXPECT_EQ(run(func_8025B370, kB), 2u);
    seed_halves(kB, {0xFFE, 0x21});
    EXPECT_EQ(run(func_8025B370, kB), 0u);
    EXPECT_EQ(run(func_8025B370, 0), 0u);
}

TEST_F(TextStringsTest, TheComparisonLooksAtTheCommonVisibleLength) {
    struct Case {
        const char* a;
        const char* b;
        uint32_t result;
    };
    for (const Case& c : {Case{"AB", "AB", 0}, Case{"AB", "AC", 1}, Case{"AB", "ABC", 1}, Case{"A*B", "AB*", 1},
                          Case{"AB*", "AB", 0}}) {
        seed_string(kA, c.a);
        seed_string(kB, c.b);
        EXPECT_EQ(run(func_8025B3F0, kA, kB), c.result) << c.a << " " << c.b;
    }
}

TEST_F(TextStringsTest, HalfwordsBecomeAtMost255Bytes) {
    for (uint32_t i = 0; i < 300; ++i) qv::write_u16(rdram(), kA + 2 * i, static_cast<uint16_t>(0x141 + i % 26));
    qv::write_u16(rdram(), kA + 600, 0);
    EXPECT_EQ(run(func_8025B558, kA), 0x80365458u);
    const std::string text = guest_string(0x80365458);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 3), "ABC");
    seed_halves(kB, {0x41, 0x42, 0});
    run(func_8025B558, kB);
    EXPECT_EQ(guest_string(0x80365458), "AB");
}

// The number format is game data; here it prints the decimal number.
TEST_F(TextStringsTest, TemplatesTakeTheStringAndTheNumbersDigits) {
    qv::test::CallRecorder calls;
    calls.on("sprintf", 3).effect([](uint8_t* r, GuestCpuContext* c) {
        const std::string text = std::to_string(c->s32(qv::reg::a2));
        for (size_t i = 0; i <= text.size(); ++i) {
            qv::write_u8(r, c->u32(qv::reg::a0) + static_cast<uint32_t>(i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    });
    seed_halves(kA, {0x21, 0x1004, 0xFFE});
    EXPECT_EQ(run(func_8025B5D4, kC, kA, 0, 42), kC);
    EXPECT_EQ(halves(kC, 4), (std::vector<uint16_t>{0x21, 0x14, 0x12, 0xFFE}));
    ASSERT_EQ(calls.lines().size(), 1u);
    // Into the routine's own buffer, with the game's number format.
    EXPECT_NE(calls.lines()[0].find(", 0x80308F1C, 0x2A)"), std::string::npos) << calls.lines()[0];
    seed_halves(kA, {0x1003, 0x30, 0x1004, 0xFFE});
    seed_halves(kB, {0x5, 0x6, 0xFFE});
    run(func_8025B5D4, kC, kA, kB, static_cast<uint32_t>(-7));
    EXPECT_EQ(halves(kC, 6), (std::vector<uint16_t>{0x5, 0x6, 0x30, 0x0D, 0x17, 0xFFE}));
    // An empty template gives the empty string.
    seed_halves(kA, {0xFFE, 0x21, 0x22});
    seed_halves(kC, {0x77, 0x77});
    run(func_8025B5D4, kC, kA, kB, 1);
    EXPECT_EQ(halves(kC, 2), (std::vector<uint16_t>{0xFFE, 0x77}));
}

TEST_F(TextStringsTest, ByteStringsBecomeFontCodesOfTheirVisibleLength) {
    seed_string(kA, "A 1.8/:'0");
    EXPECT_EQ(run(func_8025B7AC, kA), 0x80365558u);
    EXPECT_EQ(halves(0x80365558, 10),
              (std::vector<uint16_t>{0x1A, 0x1002, 0x11, 0x3C, 0x11, 0x3D, 0x3E, 0x00, 0x09, 0xFFE}));
    // Codes of the first bytes, as many as the visible length: the marker takes a code, the last byte none.
    seed_string(kA, "A*B");
    run(func_8025B7AC, kA);
    EXPECT_EQ(halves(0x80365558, 3), (std::vector<uint16_t>{0x1A, 0x2A - 0x27, 0xFFE}));
}

// The buffer holds 20 codes before the replay sign's slot byte at 0x80365580.
TEST_F(TextStringsTest, ALongByteStringStopsAtNineteenCodesAndKeepsTheNextByte) {
    seed_string(kA, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    qv::write_u8(rdram(), 0x80365580, 0x5A);
    run(func_8025B7AC, kA);
    EXPECT_EQ(qv::read_u16(rdram(), 0x80365558 + 2 * 18), 'S' - 0x27);
    EXPECT_EQ(qv::read_u16(rdram(), 0x80365558 + 2 * 19), 0xFFE);
    EXPECT_EQ(qv::read_u8(rdram(), 0x80365580), 0x5A);
}

TEST_F(TextStringsTest, AppendingWritesAtTheVisibleLength) {
    seed_halves(kA, {0x21, 0xFFE, 0x99});
    seed_halves(kB, {0x22, 0xFFE});
    run(func_8025B918, kA, kB);
    EXPECT_EQ(halves(kA, 3), (std::vector<uint16_t>{0x21, 0x22, 0xFFE}));
    seed_halves(kA, {0x1000, 0x21, 0xFFE});
    seed_halves(kB, {0x23, 0x1000, 0x24, 0xFFE});
    run(func_8025B918, kA, kB);
    EXPECT_EQ(halves(kA, 4), (std::vector<uint16_t>{0x1000, 0x23, 0x1000, 0xFFE}));
}

}  // namespace
