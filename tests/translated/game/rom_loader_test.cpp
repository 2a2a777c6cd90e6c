#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kStaging = 0x8021ED00;
constexpr uint32_t kWork = 0x8004B400;
constexpr uint32_t kFrontEnd = 0x801E7000;
constexpr uint32_t kSizeWord = 0x80100000;
constexpr uint32_t kDestination = 0x80120000;

std::string line(const char* format, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// An argument as the call recorder prints it: values below 10 in decimal.
std::string argument(uint32_t value) { return value < 10 ? std::to_string(value) : line("0x%X", value); }

// One DMA piece and its wait.
Lines piece(uint32_t rom, uint32_t target, uint32_t size) {
    return {line("osPiStartDma(0x80370C58, 0, 0, 0x%X, 0x%X, ", rom, target) + argument(size) + ", 0x803150A0)",
            "osRecvMesg(0x803150A0, 0, 1)"};
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A small local stand-in for the cartridge: DMA copies from a synthetic
// image at once, and each wait returns at once.
class RomLoaderTest : public qv::test::GuestTest {
protected:
    // The loader's decoder pointers, in its frame below the test's stack top.
    static constexpr uint32_t kSource = kStackTop - 0x28 + 0x20;
    static constexpr uint32_t kDecoded = kSource + 4;

    RomLoaderTest() : rom_(0x800000) {
        for (size_t i = 0; i < rom_.size(); ++i) rom_[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        calls_.on("osPiStartDma", 7).effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t offset = c->u32(qv::reg::a3);
            const uint32_t target = qv::guest_arg_u32(r, c, 4);
            const uint32_t size = qv::guest_arg_u32(r, c, 5);
            qv::copy_to_guest(r, target, std::span<const uint8_t>(rom_).subspan(offset, size));
        });
        calls_.on({{"osRecvMesg", 3},
                   {"guest_empty_function", 2},
                   {"osViBlack", 1},
                   {"bzero", 2},
                   {"func_801F57B0"},
                   {"func_8029A7E4", 1}});
    }

    void load(uint32_t rom, uint32_t size, uint32_t c1, uint32_t c2, uint32_t method) {
        qv::write_u32(rdram(), kSizeWord, size);
        qv::call_guest(rdram(), ctx(), func_8028B4C4, rom, kDestination, kSizeWord, c1, c2, method);
    }
    // Each member decoded moves the source by `in` and the destination by `out`.
    void decodes(const char* decoder, uint32_t in, uint32_t out) {
        calls_.on(decoder, decoder == std::string("func_8025C230") ? 3 : 4).effect([=](uint8_t* r, GuestCpuContext* c) {
            const uint32_t s = c->u32(qv::reg::a0);
            const uint32_t d = c->u32(qv::reg::a1);
            qv::write_u32(r, s, qv::read_u32(r, s) + in);
            qv::write_u32(r, d, qv::read_u32(r, d) + out);
        });
    }

    std::vector<uint8_t> rom_;
    CallRecorder calls_;
};

TEST_F(RomLoaderTest, PlainLoadsGoStraightToTheDestinationInPiecesOf16KiB) {
    struct Case {
        uint32_t size;
        Lines dma;
    };
    const Case cases[] = {
        {0x8000, piece(0x1000, kDestination, 0x4000) + piece(0x5000, kDestination + 0x4000, 0x4000)},
        {0x4001, piece(0x1000, kDestination, 0x4000) + piece(0x5000, kDestination + 0x4000, 1)},
        {0x3FFF, piece(0x1000, kDestination, 0x3FFF)},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        calls_.clear();
        load(0x1000, c.size, 0, 0, 1);
        EXPECT_TRUE(
            same_calls(calls_.lines(), Lines{line("guest_empty_function(0x%X, ", kDestination) + argument(c.size) + ")"} + c.dma));
        EXPECT_EQ(qv::read_u32(rdram(), kSizeWord), c.size);  // no member: the size stays
        EXPECT_EQ(guest_bytes(kDestination, c.size),
                  std::vector<uint8_t>(rom_.begin() + 0x1000, rom_.begin() + 0x1000 + c.size));
    }
}

TEST_F(RomLoaderTest, CompressedMembersAreDecodedFromTheStagingBufferOneAfterTheOther) {
    decodes("func_8025C230", 0x1800, 0x5000);
    load(0x20000, 0x4800, 13, 10, 1);
    EXPECT_TRUE(
        same_calls(calls_.lines(), Lines{"guest_empty_function(0x8021ED00, 0x4800)"} +
                                       piece(0x20000, kStaging, 0x4000) + piece(0x24000, kStaging + 0x4000, 0x800) +
                                       Lines{line("func_8025C230(0x%X, 0x%X, 0x8004B400)", kSource, kDecoded),
                                             line("func_8025C230(0x%X, 0x%X, 0x8004B400)", kSource, kDecoded)}));
    EXPECT_EQ(qv::read_u32(rdram(), kSizeWord), 0xA000u);
    EXPECT_EQ(qv::read_u32(rdram(), kSource), kStaging + 0x3000);
    EXPECT_EQ(guest_bytes(kStaging, 0x4800), std::vector<uint8_t>(rom_.begin() + 0x20000, rom_.begin() + 0x24800));
}

TEST_F(RomLoaderTest, MethodTwoHandsEachMemberItsParameter) {
    struct Case {
        uint32_t c1, c2;
        Lines decodes;
        uint32_t size;
    };
    const std::string first = line("func_802C4070(0x%X, 0x%X, 0x8004B400, 0xA)", kSource, kDecoded);
    const Case cases[] = {
        {10, 0, {first}, 0x300},
        {0, 7, {line("func_802C4070(0x%X, 0x%X, 0x8004B400, 7)", kSource, kDecoded)}, 0x300},
        {10, 7, {first, line("func_802C4070(0x%X, 0x%X, 0x8004B400, 7)", kSource, kDecoded)}, 0x600},
    };
    decodes("func_802C4070", 0x40, 0x300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1 << " " << c.c2);
        calls_.clear();
        load(0x787F40, 0xC0, c.c1, c.c2, 2);
        EXPECT_TRUE(same_calls(calls_.lines(), Lines{"guest_empty_function(0x8021ED00, 0xC0)"} +
                                                   piece(0x787F40, kStaging, 0xC0) + c.decodes));
        EXPECT_EQ(qv::read_u32(rdram(), kSizeWord), c.size);
    }
}

// Another method decodes nothing: the data stays in the staging buffer and nothing was produced.
TEST_F(RomLoaderTest, AnUnknownMethodLeavesTheDataStaged) {
    load(0x3000, 0x10, 1, 0, 3);
    EXPECT_EQ(qv::read_u32(rdram(), kSizeWord), 0u);
    EXPECT_EQ(guest_bytes(kStaging, 0x10), std::vector<uint8_t>(rom_.begin() + 0x3000, rom_.begin() + 0x3010));
}

TEST_F(RomLoaderTest, ACompressedLoadLargerThanTheStagingBufferStopsBeforeAnyDma) {
    decodes("func_8025C230", 0, 0);
    load(0, 0x25AC0, 1, 0, 1);  // exactly the room up to the code segment
    EXPECT_EQ(calls_.on("osPiStartDma").calls(), 10);
    EXPECT_EXIT(load(0x2000, 0x25AC1, 1, 0, 1), testing::ExitedWithCode(71),
                qv::test::fatal_line("rom_staging_bounds", 0x2000));
    calls_.clear();
    load(0, 0x25AC1, 0, 0, 1);  // a plain load has no staging bound
    EXPECT_EQ(calls_.on("osPiStartDma").calls(), 10 + 10);
}

class FrontEndLoadTest : public RomLoaderTest {
protected:
    FrontEndLoadTest() {
        qv::write_u32(rdram(), 0x802FDB30, 0x7A0000);
        qv::write_u32(rdram(), 0x802FDB34, 0x7C1000);
        calls_.on("func_8028B4C4", 6).effect([this](uint8_t* r, GuestCpuContext* c) {
            qv::write_u32(r, c->u32(qv::reg::a2), inflated_);
        });
    }
    uint32_t inflated_ = 0x30000;
};

TEST_F(FrontEndLoadTest, TheSegmentLoadsOnceAndStartsTheSaveThread) {
    func_8028B3E0(rdram(), ctx());
    const uint32_t size_word = kStackTop - 0x20 + 0x18;
    EXPECT_TRUE(same_calls(
        calls_.lines(),
        Lines{"osViBlack(1)", "guest_empty_function(0x801E7000, 0x37D00)", "guest_empty_function(0x801E7000, 0x37D00)",
              line("func_8028B4C4(0x7A0000, 0x801E7000, 0x%X, 0xD, 0xA, 1)", size_word), "bzero(0x80217000, 0x7D00)",
              "func_801F57B0()", "func_8029A7E4(0x8030CCA0)"}));
    EXPECT_EQ(gFrontEndLoaded.get(rdram()), 1);

    calls_.clear();
    func_8028B3E0(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls_.lines(), Lines{"osViBlack(1)"}));
}

TEST_F(FrontEndLoadTest, ASegmentThatInflatesPastItsAreaEndsTheProgram) {
    inflated_ = 0x37D00;
    func_8028B3E0(rdram(), ctx());
    EXPECT_EQ(calls_.lines().at(4), "bzero(0x8021ED00, 0)");
    gFrontEndLoaded.set(rdram(), 0);
    inflated_ = 0x37D01;
    EXPECT_EXIT(func_8028B3E0(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("frontend_bounds", 0x37D01));
}

}  // namespace
