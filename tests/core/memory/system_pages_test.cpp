#include "core/memory/system_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/guest/guest_ram.h"

namespace qv {
namespace {

bool all_zero(const uint8_t* bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

TEST(SystemPages, BlocksAreAlignedZeroAndWritableToTheirLastByte) {
    for (size_t size : {size_t{1}, kLargePageSize - 1, kLargePageSize, kLargePageSize + 1, size_t{0x900000}}) {
        SCOPED_TRACE(size);
        uint8_t* block = map_zero_pages(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePageSize, 0u);
        EXPECT_TRUE(all_zero(block, size));
        block[0] = 1;
        block[size - 1] = 2;
        EXPECT_EQ(block[size - 1], 2);
        unmap_zero_pages(block, size);
    }
}

TEST(SystemPages, GuestRamIsNineMebibytesOfZeros) {
    GuestRam ram = allocate_guest_ram();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ram.get()) % 32, 0u);
    EXPECT_TRUE(all_zero(ram.get(), kRdramSize));
    write_u32(ram.get(), kRdramEnd - 4, 0xDEADBEEF);
    EXPECT_EQ(read_u32(ram.get(), kRdramEnd - 4), 0xDEADBEEFu);
}

TEST(SystemPageAllocator, BigBuffersReadAsZerosAndContentsSurviveGrowth) {
    using Bytes = std::vector<uint8_t, SystemPageAllocator<uint8_t>>;
    Bytes big(8 << 20);  // mapped: zeros without being written
    EXPECT_TRUE(all_zero(big.data(), big.size()));

    // Growing from the heap into mapped blocks and on keeps every byte.
    Bytes grown;
    for (size_t i = 0; i < 3 * SystemPageAllocator<uint8_t>::kMappedFrom; ++i)
        grown.push_back(static_cast<uint8_t>(i * 7));
    bool kept = true;
    for (size_t i = 0; i < grown.size(); ++i) kept = kept && grown[i] == static_cast<uint8_t>(i * 7);
    EXPECT_TRUE(kept);

    Bytes filled(16, 0xAB);  // an explicit value is still written
    EXPECT_EQ(std::count(filled.begin(), filled.end(), 0xAB), 16);
}

}  // namespace
}  // namespace qv
