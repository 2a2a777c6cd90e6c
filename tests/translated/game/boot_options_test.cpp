#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

constexpr uint32_t kBlock = 0x80100000;

// The eight flag words in address order: -v, -d, -s, -j, -m, -l, -c, -C.
std::vector<uint32_t> flag_words(uint8_t* rdram) {
    std::vector<uint32_t> words;
    for (uint32_t address = 0x802FA250; address <= 0x802FA26C; address += 4)
        words.push_back(qv::read_u32(rdram, address));
    return words;
}

class BootOptionsTest : public qv::test::GuestTest {
protected:
    // The string at the block, then whatever follows it in memory.
    std::vector<uint32_t> parse(const std::string& block, const std::string& after = "") {
        std::vector<uint8_t> bytes(block.begin(), block.end());
        bytes.insert(bytes.end(), after.begin(), after.end());
        bytes.push_back(0);
        seed_bytes(kBlock, bytes);
        for (uint32_t address = 0x802FA250; address <= 0x802FA26C; address += 4) qv::write_u32(rdram(), address, 0);
        qv::call_guest(rdram(), ctx(), func_80270AE0, kBlock);
        return flag_words(rdram());
    }
};

TEST_F(BootOptionsTest, LeadingOptionsSetTheirFlagWords) {
    struct Case {
        const char* text;
        std::vector<uint32_t> flags;  // -v, -d, -s, -j, -m, -l, -c, -C
    };
    const Case cases[] = {
        {"-c -d", {0, 1, 0, 0, 0, 0, 1, 0}},
        {"-c foo -d", {0, 0, 0, 0, 0, 0, 1, 0}},  // the first word that is no option ends them
        {"-C", {0, 0, 0, 0, 0, 0, 1, 1}},
        {"-vx", {1, 0, 0, 0, 0, 0, 0, 0}},  // only the second character counts
        {"-", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"-Z", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"-c   -d", {0, 1, 0, 0, 0, 0, 1, 0}},
        {"  -j -l -m -s", {0, 0, 1, 1, 1, 1, 0, 0}},
        {"-e -d", {0, 1, 0, 0, 0, 0, 0, 0}},  // a letter without a flag word is passed over
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.flags);
    }
}

TEST_F(BootOptionsTest, SpacesBecomeZeroBytes) {
    parse("-c  foo");
    EXPECT_EQ(guest_bytes(kBlock, 8), (std::vector<uint8_t>{'-', 'c', 0, 0, 'f', 'o', 'o', 0}));
}

TEST_F(BootOptionsTest, ANullStringDoesNothing) {
    seed_string(0x80000000, "-c");
    qv::call_guest(rdram(), ctx(), func_80270AE0, 0u);
    EXPECT_EQ(flag_words(rdram()), std::vector<uint32_t>(8, 0));
}

// A block with no zero byte: the walk ends after its 64 bytes and the "-d"
// behind it is never read.
TEST_F(BootOptionsTest, TheWalkStopsAtTheEndOfTheBlock) {
    const std::string block = "-c" + std::string(62, ' ');
    EXPECT_EQ(parse(block, " -d"), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(guest_bytes(kBlock + 63, 4), (std::vector<uint8_t>{0, ' ', '-', 'd'}));
    // An option cut by the end of the block reads as a lone dash.
    EXPECT_EQ(parse(std::string(63, ' ') + "-", "d"), std::vector<uint32_t>(8, 0));
}

// 31 words fill the list; a 32nd is dropped.
TEST_F(BootOptionsTest, WordsPastTheListAreDropped) {
    std::string block;
    for (int i = 0; i < 31; ++i) block += "- ";
    block += "-d";
    ASSERT_EQ(block.size(), 64u);
    EXPECT_EQ(parse(block), std::vector<uint32_t>(8, 0));
    std::string fits;
    for (int i = 0; i < 30; ++i) fits += "- ";
    EXPECT_EQ(parse(fits + "-d"), (std::vector<uint32_t>{0, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
