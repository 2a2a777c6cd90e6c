#include "core/zip/raw_inflate.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/deflate_writer.h"

namespace qv {
namespace {

TEST(RawInflateTest, DeliversExactlyTheOutputSize) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 / 3);
    const std::vector<uint8_t> stream = test::zlib_raw_deflate(data, 6);
    struct Case {
        const char* what;
        size_t input;
        size_t output;
        bool complete;
    };
    const Case cases[] = {
        {"exact", stream.size(), 1000, true},
        {"output one byte longer than the stream", stream.size(), 1001, false},
        {"output one byte shorter than the stream", stream.size(), 999, false},
        {"stream cut short", stream.size() / 2, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> output(c.output);
        EXPECT_EQ(inflate_raw_exact({stream.data(), c.input}, output), c.complete);
        if (c.complete) {
            EXPECT_EQ(output, data);
        }
    }
    const std::vector<uint8_t> empty = test::zlib_raw_deflate({}, 6);
    std::vector<uint8_t> none;
    EXPECT_TRUE(inflate_raw_exact(empty, none));
}

}  // namespace
}  // namespace qv
