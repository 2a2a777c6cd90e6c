#include "core/zip/raw_inflate.h"

#include <zlib.h>

#include <climits>

namespace qv {

bool inflate_raw_exact(std::span<const uint8_t> input, std::span<uint8_t> output) {
    if (input.size() > UINT_MAX || output.size() > UINT_MAX) return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    Bytef unused = 0;  // zlib refuses a null output even when none is wanted
    stream.next_out = output.empty() ? &unused : output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    int status = inflate(&stream, Z_FINISH);
    bool complete = status == Z_STREAM_END && stream.total_out == output.size();
    inflateEnd(&stream);
    return complete;
}

}  // namespace qv
