// Making LZSS bit streams for the section decoder's tests and benchmark: a
// writer for hand-made streams (flag bit, literal byte or n-bit window
// position and (16 - n)-bit length, most significant bit first) and a greedy
// compressor whose references the decoder resolves against a window that
// starts zeroed at position 1.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qv::test {

class LzssWriter {
public:
    explicit LzssWriter(uint32_t window_bits) : window_bits_(window_bits) {}
    LzssWriter& literal(uint8_t byte);
    // k + 3 bytes from window position p (p != 0).
    LzssWriter& reference(uint32_t position, uint32_t k);
    // The end marker: flag 0 and a zero position.
    LzssWriter& end();
    // Raw bits, most significant first (for streams of an unusual shape).
    LzssWriter& bits(uint32_t value, uint32_t count);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    uint32_t window_bits_;
    std::vector<uint8_t> bytes_;
    uint32_t used_ = 0;  // bits used in the last byte
};

// A stream of `data` with references of up to 2^(16 - n) + 2 bytes into a
// window of 2^n bytes that is zero when decoding starts, ended by the marker.
std::vector<uint8_t> lzss_compress(std::span<const uint8_t> data, uint32_t window_bits);

}  // namespace qv::test
