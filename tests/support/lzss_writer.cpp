#include "tests/support/lzss_writer.h"

#include <algorithm>

namespace qv::test {

LzssWriter& LzssWriter::bits(uint32_t value, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
        if (used_ == 0) bytes_.push_back(0);
        if (((value >> i) & 1) != 0) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> used_));
        used_ = (used_ + 1) & 7;
    }
    return *this;
}

LzssWriter& LzssWriter::literal(uint8_t byte) { return bits(1, 1).bits(byte, 8); }

LzssWriter& LzssWriter::reference(uint32_t position, uint32_t k) {
    return bits(0, 1).bits(position, window_bits_).bits(k, 16 - window_bits_);
}

LzssWriter& LzssWriter::end() { return bits(0, 1).bits(0, window_bits_); }

std::vector<uint8_t> lzss_compress(std::span<const uint8_t> data, uint32_t window_bits) {
    const size_t window = size_t{1} << window_bits;
    const size_t longest = (size_t{1} << (16 - window_bits)) - 1 + 3;
    constexpr size_t kChainDepth = 48;
    constexpr size_t kHashSize = 1 << 16;
    std::vector<int64_t> head(kHashSize, -1), previous(data.size(), -1);
    auto hash = [&](size_t i) {
        return ((data[i] << 8) ^ (data[i + 1] << 4) ^ data[i + 2] ^ (data[i] >> 3)) & (kHashSize - 1);
    };
    LzssWriter writer(window_bits);
    size_t at = 0;
    auto remember = [&](size_t i) {
        if (i + 2 >= data.size()) return;
        const size_t h = hash(i);
        previous[i] = head[h];
        head[h] = static_cast<int64_t>(i);
    };
    while (at < data.size()) {
        size_t best_length = 0, best_from = 0;
        if (at + 2 < data.size()) {
            size_t depth = 0;
            for (int64_t from = head[hash(at)]; from >= 0 && depth < kChainDepth; from = previous[from], ++depth) {
                const size_t source = static_cast<size_t>(from);
                // Recent enough that the copy never reads a slot it overwrote,
                // and not at window position 0, which ends the stream.
                if (at - source > window - longest - 1) break;
                if (((source + 1) & (window - 1)) == 0) continue;
                size_t length = 0;
                while (length < longest && at + length < data.size() && data[source + length] == data[at + length])
                    ++length;
                if (length > best_length) best_length = length, best_from = source;
            }
        }
        if (best_length >= 3) {
            writer.reference((best_from + 1) & (window - 1), static_cast<uint32_t>(best_length - 3));
            for (size_t j = 0; j < best_length; ++j) remember(at + j);
            at += best_length;
        } else {
            writer.literal(data[at]);
            remember(at);
            ++at;
        }
    }
    writer.end();
    return writer.bytes();
}

}  // namespace qv::test
