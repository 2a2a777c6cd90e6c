#include "tests/support/display_list_expect.h"

#include <cstdio>
#include <string>

#include "core/guest/guest_memory.h"

namespace qv::test {

namespace {

std::string row_text(const GfxRow& row) {
    char text[32];
    std::snprintf(text, sizeof text, "{0x%08X, 0x%08X}", row.w0, row.w1);
    return text;
}

}  // namespace

GfxRows operator+(GfxRows first, const GfxRows& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

GfxRows guest_list(const uint8_t* rdram, uint32_t list, uint32_t count) {
    GfxRows rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        rows.push_back({read_u32(rdram, list + 8 * i), read_u32(rdram, list + 8 * i + 4)});
    }
    return rows;
}

::testing::AssertionResult same_list(const uint8_t* rdram, uint32_t list, uint32_t end, const GfxRows& expected) {
    const uint32_t written = end >= list ? (end - list) / 8 : 0;
    const uint32_t compared = static_cast<uint32_t>(expected.size()) < written ? static_cast<uint32_t>(expected.size())
                                                                                 : written;
    const GfxRows actual = guest_list(rdram, list, compared);
    for (uint32_t i = 0; i < compared; ++i) {
        if (actual[i].w0 == expected[i].w0 && actual[i].w1 == expected[i].w1) continue;
        char where[48];
        std::snprintf(where, sizeof where, "command %u at 0x%08X: ", i, list + 8 * i);
        return ::testing::AssertionFailure() << where << "wrote " << row_text(actual[i]) << ", expected "
                                             << row_text(expected[i]);
    }
    if (end < list || (end - list) % 8 != 0 || written != expected.size()) {
        char text[96];
        std::snprintf(text, sizeof text, "the list ends at 0x%08X after %u commands; expected %zu commands", end, written,
                      expected.size());
        ::testing::AssertionResult failure = ::testing::AssertionFailure() << text;
        if (written > expected.size()) failure << ", the first extra is " << row_text(guest_list(rdram, list + 8 * compared, 1)[0]);
        return failure;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qv::test
