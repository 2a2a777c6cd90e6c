// Making DEFLATE streams for tests: a bit writer for hand-made blocks, raw
// streams and gzip members as zlib compresses them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace qv::test {

// Packs bits least significant first; Huffman codes go in most significant bit first.
class DeflateBitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) put((value >> i) & 1);
    }
    void code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) put((value >> i) & 1);
    }
    // A symbol of the fixed literal/length code.
    void fixed_literal(uint32_t symbol) {
        if (symbol < 144) code(0x30 + symbol, 8);
        else if (symbol < 256) code(0x190 + symbol - 144, 9);
        else if (symbol < 280) code(symbol - 256, 7);
        else code(0xC0 + symbol - 280, 8);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void put(uint32_t bit) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | (bit << used_));
        used_ = (used_ + 1) & 7;
    }
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// Raw DEFLATE data (no zlib or gzip framing) as zlib makes it.
std::vector<uint8_t> zlib_raw_deflate(const std::vector<uint8_t>& data, int level, int strategy = Z_DEFAULT_STRATEGY);

// One whole gzip member (header, DEFLATE body, CRC-32 and length) as zlib writes it.
std::vector<uint8_t> zlib_gzip_member(const std::vector<uint8_t>& data, int level);

}  // namespace qv::test
