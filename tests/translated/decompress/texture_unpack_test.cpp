#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

constexpr uint32_t kWork = 0x803C3250;
constexpr uint32_t kQueue = 0x803C4250;
constexpr uint32_t kQueueHead = 0x803C4B54;
constexpr uint32_t kLoadDescriptor = 0x803C4B58;
constexpr uint32_t kTexture = 0x80200000;
constexpr uint32_t kPalette = 0x80210000;

class TextureUnpackTest : public test::GuestTest {
protected:
    TextureUnpackTest() {
        // Every register holds a value of its own, so a change shows.
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
        for (int f = 0; f < 32; ++f) ctx()->set_f32_bits(f, 0x3F000000u + static_cast<uint32_t>(f));
    }

    void describe(uint32_t descriptor, uint32_t length, uint32_t method) {
        seed_words(descriptor, {kTexture, length, method, kPalette});
    }
    // Decodes halfword tokens with gLoadDescriptor; returns v0 and checks the register contract.
    uint32_t unpack(const std::vector<uint16_t>& tokens, uint32_t method, uint32_t length = 0) {
        for (size_t i = 0; i < tokens.size(); ++i)
            write_u16(rdram(), kTexture + 2 * static_cast<uint32_t>(i), tokens[i]);
        describe(kLoadDescriptor, length ? length : 2 * static_cast<uint32_t>(tokens.size()), method);
        ctx()->set_u32(reg::a0, kLoadDescriptor);
        GuestCpuContext before = *ctx();
        func_802A57DC(rdram(), ctx());
        RegisterSet changed = changed_registers(before, *ctx());
        EXPECT_EQ(changed.gpr_mask() & ~RegisterSet::gprs({reg::v0, reg::t1, reg::at}).gpr_mask(), 0u);
        EXPECT_EQ(changed.fpr_mask(), 0u);
        EXPECT_EQ(ctx()->u32(reg::t1), 0u);
        return result_u32(ctx());
    }
    std::vector<uint8_t> image(uint32_t count) { return guest_bytes(kTexture, count); }
};

TEST_F(TextureUnpackTest, LiteralsOfEachMethod) {
    seed_halves(kPalette, {0x1234, 0xFC1F});  // bit 15 is ignored
    struct Case {
        uint32_t method;
        std::vector<uint16_t> tokens;
        std::vector<uint8_t> image;
    };
    const Case cases[] = {
        {1, {0x7FFF, 0x0041}, {0xFF, 0xBF, 0x00, 0x81}},
        {2, {0x7FFF}, {0xF0, 0xF0, 0xF0, 0xE0}},
        {3, {0x7FFF, 0x0180}, {0xFE, 0xFE, 0x02, 0x00}},
        {4, {0x0301}, {0xF8, 0x3F, 0x24, 0x69}},  // (entry 1 << 1) | 1, then (entry 0 << 1) | 1, cut to 16 bits
        {5, {0x001F}, {0xF8, 0x00, 0xF8, 0xF0}},
        {6, {0x3FFF, 0x7FFF}, {0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(unpack(c.tokens, c.method), c.image.size());
        EXPECT_EQ(image(static_cast<uint32_t>(c.image.size())), c.image);
    }
}

TEST_F(TextureUnpackTest, OutputSizeOfLiteralStreams) {
    for (uint32_t method = 1; method <= 6; ++method) {
        uint32_t expected = (method == 2 || method == 4 || method == 5) ? 16 : 8;
        EXPECT_EQ(unpack({0x0001, 0x0002, 0x0003, 0x0004}, method), expected) << method;
    }
}

TEST_F(TextureUnpackTest, CopyTokensRepeatTheWindow) {
    // Method 1: f = 2, n = 5 after one literal repeats the halfword five times.
    EXPECT_EQ(unpack({0x0041, 0x8000 | (2 << 5) | 5}, 1), 12u);
    EXPECT_EQ(image(12), (std::vector<uint8_t>{0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81}));
    // Method 2: f = 2 starts 4 bytes back; n = 3 repeats the last word three times.
    EXPECT_EQ(unpack({0x7FFF, 0x8000 | (2 << 5) | 3}, 2), 16u);
    EXPECT_EQ(guest_words(kTexture, 4), (std::vector<uint32_t>(4, 0xF0F0F0E0)));
    // A count of 0 consumes the token and writes nothing.
    EXPECT_EQ(unpack({0x0041, 0x8000 | (2 << 5)}, 1), 2u);
}

TEST_F(TextureUnpackTest, StoredMethodAndUnknownMethods) {
    std::vector<uint8_t> packed{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    seed_bytes(kTexture, packed);
    describe(kLoadDescriptor, 12, 0);
    call_guest(rdram(), ctx(), func_802A57DC, kLoadDescriptor);
    EXPECT_EQ(result_u32(ctx()), 8u);  // the 4-byte tail is not copied
    EXPECT_EQ(image(12), packed);
    EXPECT_EQ(guest_bytes(kWork, 12), packed);

    for (uint32_t method : {7u, 100u}) {
        EXPECT_EQ(unpack({0x7FFF, 0x1234}, method), 0u);
        EXPECT_EQ(image(4), (std::vector<uint8_t>{0x7F, 0xFF, 0x12, 0x34}));
        EXPECT_EQ(guest_bytes(kWork, 4), (std::vector<uint8_t>{0x7F, 0xFF, 0x12, 0x34}));
    }
    EXPECT_EQ(unpack({}, 1), 0u);
}

TEST_F(TextureUnpackTest, StreamsTheGameNeverHasStayInBounds) {
    // A trailing odd byte is not a token.
    EXPECT_EQ(unpack({0x0041, 0x0041, 0xAAAA}, 1, 5), 4u);
    // Longer than the work area: nothing is decoded.
    write_u32(rdram(), kWork, 0x5A5A5A5A);
    EXPECT_EQ(unpack({0x0041}, 1, 4098), 0u);
    EXPECT_EQ(read_u32(rdram(), kWork), 0x5A5A5A5Au);
}

TEST_F(TextureUnpackTest, TheQueueStepDecodesTheHeadAndAdvancesIt) {
    write_u16(rdram(), kTexture, 0x0041);
    describe(kQueue + 16, 2, 1);
    write_u32(rdram(), kQueueHead, kQueue + 16);
    func_802A57AC(rdram(), ctx());
    EXPECT_EQ(result_u32(ctx()), 2u);
    EXPECT_EQ(read_u32(rdram(), kQueueHead), kQueue + 32);
    EXPECT_EQ(ctx()->u32(reg::v1), kQueueHead);
    EXPECT_EQ(ctx()->u32(reg::a0), kQueue + 32);
    EXPECT_EQ(image(2), (std::vector<uint8_t>{0x00, 0x81}));
}

}  // namespace
}  // namespace qv
