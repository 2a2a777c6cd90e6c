#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class GuestMemoryTest : public test::GuestTest {};

TEST_F(GuestMemoryTest, BytesAndHalvesFollowTheWordSwizzle) {
    write_u8(rdram(), 0x80000000, 0xAB);
    EXPECT_EQ(rdram()[3], 0xAB);
    write_u16(rdram(), 0x80000002, 0x1234);
    EXPECT_EQ(rdram()[0], 0x34);
    EXPECT_EQ(rdram()[1], 0x12);

    // A word reads back as the console's big-endian bytes.
    seed_bytes(0x80001000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    EXPECT_EQ(read_u32(rdram(), 0x80001000), 0x11223344u);
    EXPECT_EQ(read_u16(rdram(), 0x80001000), 0x1122u);
    EXPECT_EQ(read_u16(rdram(), 0x80001002), 0x3344u);
    EXPECT_EQ(read_u8(rdram(), 0x80001001), 0x22u);
    EXPECT_EQ(read_u64(rdram(), 0x80001000), 0x1122334455667788ull);
    EXPECT_EQ(read_s8(rdram(), 0x80001007), static_cast<int8_t>(0x88));

    // Doublewords on a word boundary that is not a doubleword boundary, high word first.
    write_u64(rdram(), 0x80001004, 0x99AABBCCDDEEFF00ull);
    EXPECT_EQ(guest_bytes(0x80001000, 12),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}));
    EXPECT_EQ(read_u64(rdram(), 0x80001004), 0x99AABBCCDDEEFF00ull);
    EXPECT_EQ(read_s64(rdram(), 0x80001000), 0x1122334499AABBCCll);
}

TEST_F(GuestMemoryTest, DoublesAreHighWordFirstAndHostValuesAreHostOrder) {
    write_f64(rdram(), 0x80002000, 1.0);
    EXPECT_EQ(read_u32(rdram(), 0x80002000), 0x3FF00000u);
    EXPECT_EQ(read_u32(rdram(), 0x80002004), 0u);
    EXPECT_EQ(read_f64(rdram(), 0x80002000), 1.0);

    write_host_u64(rdram(), 0x80002010, 0x0102030405060708ull);
    EXPECT_EQ(read_u32(rdram(), 0x80002010), 0x05060708u);
    EXPECT_EQ(read_host_u64(rdram(), 0x80002010), 0x0102030405060708ull);

    constexpr GuestVar<float> yaw{0x80002020};
    yaw.set(rdram(), -2.5f);
    EXPECT_EQ(read_u32(rdram(), 0x80002020), 0xC0200000u);
    EXPECT_EQ(yaw.get(rdram()), -2.5f);
    EXPECT_EQ(yaw.at(3), 0x8000202Cu);
}

TEST_F(GuestMemoryTest, CopiesApplyTheByteRule) {
    std::vector<uint8_t> text = {'A', 'B', 'C', 'D', 'E'};
    copy_to_guest(rdram(), 0x80003001, text);
    EXPECT_EQ(read_u32(rdram(), 0x80003000), 0x00414243u);
    EXPECT_EQ(read_u32(rdram(), 0x80003004), 0x44450000u);
    EXPECT_EQ(guest_bytes(0x80003001, 5), text);
    fill_guest(rdram(), 0x80003002, 0xEE, 3);
    EXPECT_EQ(read_u32(rdram(), 0x80003000), 0x0041EEEEu);
    EXPECT_EQ(read_u32(rdram(), 0x80003004), 0xEE450000u);
}

TEST_F(GuestMemoryTest, StringsStopAtZeroTheEndOfConsoleMemoryOrTheCap) {
    seed_string(0x80004000, "hello");
    EXPECT_EQ(guest_string(0x80004000), "hello");
    seed_bytes(0x807FFFFE, {'o', 'k'});
    EXPECT_EQ(guest_string(0x807FFFFE), "ok");
    EXPECT_EQ(guest_string(0x7FFFFFFF), "<invalid-string>");
    EXPECT_EQ(guest_string(0x80800000), "<invalid-string>");
    fill_guest(rdram(), 0x80005000, 'x', 2000);
    EXPECT_EQ(guest_string(0x80005000), std::string(1024, 'x'));
}

TEST_F(GuestMemoryTest, TheSpareMegabyteIsAddressable) {
    write_u32(rdram(), 0x808FFFFC, 0xCAFEF00D);
    EXPECT_EQ(read_u32(rdram(), 0x808FFFFC), 0xCAFEF00Du);
}

using GuestMemoryDeathTest = GuestMemoryTest;

TEST_F(GuestMemoryDeathTest, AccessesOutsideTheBlockAreFatal) {
    struct Case {
        const char* what;
        uint32_t address;
        std::function<void(uint8_t*)> access;
    };
    const Case cases[] = {
        {"word past the end", 0x80900000, [](uint8_t* r) { read_u32(r, 0x80900000); }},
        {"word straddling the end", 0x808FFFFE, [](uint8_t* r) { write_u32(r, 0x808FFFFE, 1); }},
        {"below the base", 0x7FFFFFFC, [](uint8_t* r) { read_u16(r, 0x7FFFFFFC); }},
        {"doubleword straddling", 0x808FFFFC, [](uint8_t* r) { read_u64(r, 0x808FFFFC); }},
        {"doubleword written straddling", 0x808FFFFC, [](uint8_t* r) { write_u64(r, 0x808FFFFC, 1); }},
        {"null", 0x00000000, [](uint8_t* r) { write_u8(r, 0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.access(rdram()), testing::ExitedWithCode(71), test::fatal_line("guest_bounds", c.address));
    }
    std::vector<uint8_t> bytes(8);
    EXPECT_EXIT(copy_to_guest(rdram(), 0x808FFFFC, bytes), testing::ExitedWithCode(71),
                test::fatal_line("guest_bounds", 0x80900000));
}

TEST_F(GuestMemoryTest, GuestToGuestCopiesKeepTheByteOrderAtEveryAlignment) {
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(0xA0 + i);
    seed_bytes(0x80100000, source);
    for (uint32_t from = 0; from < 4; ++from) {
        for (uint32_t to = 0; to < 4; ++to) {
            for (uint32_t count : {0u, 1u, 3u, 4u, 7u, 13u, 40u}) {
                SCOPED_TRACE(testing::Message() << from << " " << to << " " << count);
                fill_guest(rdram(), 0x80200000, 0xEE, 64);
                copy_guest_bytes(rdram(), 0x80200000 + to, 0x80100000 + from, count);
                std::vector<uint8_t> expected(64, 0xEE);
                std::copy_n(source.begin() + from, count, expected.begin() + to);
                EXPECT_EQ(guest_bytes(0x80200000, 64), expected);
            }
        }
    }
}

TEST_F(GuestMemoryTest, OverlappingGuestCopiesGoForwardByteByByte) {
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
    struct Case {
        uint32_t to, from, count;
    };
    // Destination behind the source (in-place decompression), ahead of it (a
    // repeating pattern), and the range onto itself.
    for (const Case& c : {Case{0, 5, 40}, Case{8, 0, 40}, Case{3, 1, 30}, Case{4, 4, 16}}) {
        SCOPED_TRACE(testing::Message() << c.to << " " << c.from << " " << c.count);
        seed_bytes(0x80100000, source);
        copy_guest_bytes(rdram(), 0x80100000 + c.to, 0x80100000 + c.from, c.count);
        std::vector<uint8_t> expected = source;
        for (uint32_t i = 0; i < c.count; ++i) expected[c.to + i] = expected[c.from + i];
        EXPECT_EQ(guest_bytes(0x80100000, 64), expected);
    }
}

TEST_F(GuestMemoryDeathTest, GuestToGuestCopiesPastTheBlockAreFatal) {
    EXPECT_EXIT(copy_guest_bytes(rdram(), kRdramEnd - 4, 0x80100000, 5), testing::ExitedWithCode(71),
                test::fatal_line("guest_bounds", kRdramEnd));
    EXPECT_EXIT(copy_guest_bytes(rdram(), 0x80100000, kRdramEnd - 2, 3), testing::ExitedWithCode(71),
                test::fatal_line("guest_bounds", kRdramEnd));
}

}  // namespace
}  // namespace qv
