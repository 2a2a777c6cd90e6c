// Raw DEFLATE data (no zlib or gzip framing) inflated with zlib into a buffer
// the caller sized: ZIP entries and the gzip members of the executable overlays.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

// True only when the stream ends and has filled `output` exactly: a stream
// that stops short, runs longer or is damaged gives false (output then holds
// whatever was inflated).
bool inflate_raw_exact(std::span<const uint8_t> input, std::span<uint8_t> output);

}  // namespace qv
