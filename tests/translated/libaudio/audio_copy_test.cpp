#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

using AudioCopyTest = test::GuestTest;

// The copy goes up through the addresses one byte after another, so a
// destination one byte above its source repeats the first byte.
TEST_F(AudioCopyTest, CopyOrderForLengthsZeroToNine) {
    constexpr uint32_t source = 0x80200001;
    const std::vector<uint8_t> pattern{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int32_t length = 0; length <= 9; ++length) {
        SCOPED_TRACE(length);
        seed_bytes(source, pattern);
        call_guest(rdram(), ctx(), alCopy, source, source + 1, length);
        std::vector<uint8_t> smeared = pattern;
        for (int32_t i = 0; i < length; ++i) smeared[static_cast<size_t>(i) + 1] = pattern[0];
        EXPECT_EQ(guest_bytes(source, 11), smeared);

        seed_bytes(source, pattern);
        call_guest(rdram(), ctx(), alCopy, source + 1, source, length);
        std::vector<uint8_t> shifted = pattern;
        for (int32_t i = 0; i < length; ++i) shifted[static_cast<size_t>(i)] = pattern[static_cast<size_t>(i) + 1];
        EXPECT_EQ(guest_bytes(source, 11), shifted);

        seed_bytes(source, pattern);
        fill_guest(rdram(), 0x80210002, 0, 12);
        call_guest(rdram(), ctx(), alCopy, source, 0x80210002u, length);
        std::vector<uint8_t> copied(12, 0);
        for (int32_t i = 0; i < length; ++i) copied[static_cast<size_t>(i)] = pattern[static_cast<size_t>(i)];
        EXPECT_EQ(guest_bytes(0x80210002, 12), copied);
    }
    seed_bytes(source, pattern);
    call_guest(rdram(), ctx(), alCopy, source, source + 1, -4);
    EXPECT_EQ(guest_bytes(source, 11), pattern);
}

}  // namespace
}  // namespace qv
