#include "renderer/frame/guest_memory_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Kiln {
namespace {

TEST(GuestMemoryViewTest, ReadsPastTheEndYieldZeros) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const GuestMemoryView view(bytes, sizeof bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(view.word(4), 0x08070605u);
    EXPECT_EQ(view.byte(0), 4);  // the guest's byte order
    EXPECT_EQ(view.half(0), 0x0403);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const uint64_t before = GuestMemoryView::outOfRangeReads();
    testing::internal::CaptureStderr();
    EXPECT_EQ(view.word(6), 0u);
    EXPECT_EQ(view.word(0xFFFFFFFE), 0u);
    EXPECT_EQ(view.byte(8), 0);
    uint8_t out[6];
    view.copyRaw(4, out);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Guest memory read of 4 bytes at 0x6"), 0u);
    EXPECT_EQ(GuestMemoryView::outOfRangeReads(), before + 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{5, 6, 7, 8, 0, 0}));
}

// Block copies in the guest's byte order, at every alignment, near and past a
// view end that is not a whole word: each byte is what byte() reads there,
// and only a copy reaching outside reports once.
TEST(GuestMemoryViewTest, GuestByteCopiesMatchByteReadsAtEveryAlignment) {
    uint8_t bytes[10];
    for (uint8_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(0x10 + i);
    const GuestMemoryView view(bytes, sizeof bytes);
    for (uint32_t offset = 0; offset <= 12; ++offset) {
        for (uint32_t count = 0; count <= 12; ++count) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count);
            std::vector<uint8_t> expected(count);
            bool outside = false;
            testing::internal::CaptureStderr();
            for (uint32_t i = 0; i < count; ++i) {
                expected[i] = view.byte(offset + i);
                const uint32_t host = (offset + i) ^ 3;
                outside = outside || offset + i >= sizeof bytes || host >= sizeof bytes;
            }
            testing::internal::GetCapturedStderr();
            std::vector<uint8_t> out(count, 0xEE);
            const uint64_t before = GuestMemoryView::outOfRangeReads();
            testing::internal::CaptureStderr();
            view.copyGuestBytes(offset, out);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(out, expected);
            EXPECT_EQ(GuestMemoryView::outOfRangeReads(), before + (outside ? 1 : 0));
        }
    }
    // A copy whose end wraps past 2^32 is outside, not a read from the start.
    std::vector<uint8_t> wrapped(6, 0xEE);
    testing::internal::CaptureStderr();
    view.copyGuestBytes(0xFFFFFFFE, wrapped);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrapped, std::vector<uint8_t>(6, 0));
}

}  // namespace
}  // namespace Kiln
