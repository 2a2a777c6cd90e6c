#include "tests/support/deflate_writer.h"

#include <gtest/gtest.h>

namespace qv::test {

namespace {

std::vector<uint8_t> deflate_writer_stream(const std::vector<uint8_t>& data, int level, int window_bits, int strategy) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::vector<uint8_t> zlib_raw_deflate(const std::vector<uint8_t>& data, int level, int strategy) {
    return deflate_writer_stream(data, level, -MAX_WBITS, strategy);
}

std::vector<uint8_t> zlib_gzip_member(const std::vector<uint8_t>& data, int level) {
    return deflate_writer_stream(data, level, 16 + MAX_WBITS, Z_DEFAULT_STRATEGY);
}

}  // namespace qv::test
