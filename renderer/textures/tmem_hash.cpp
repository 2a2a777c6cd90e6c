#include "renderer/textures/tmem_hash.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>

namespace Kiln {
namespace {

// Streams TMEM ranges into one XXH3 state and, when asked, records which
// palette entries the fed texels refer to.
class TMEMHasher {
public:
    TMEMHasher(const uint8_t* TMEM, bool recordIndexes, bool fourBit)
        : TMEM_(TMEM), recordIndexes_(recordIndexes), fourBit_(fourBit) {
        XXH3_64bits_reset(&state_);
    }

    void feed(uint32_t offset, uint32_t length) {
        const uint8_t* bytes = TMEM_ + offset;
        XXH3_64bits_update(&state_, bytes, length);
        if (!recordIndexes_) return;
        if (fourBit_) {
            for (uint32_t i = 0; i < length; ++i)
                indexes_[0] |= (uint64_t{1} << (bytes[i] & 15)) | (uint64_t{1} << (bytes[i] >> 4));
        } else {
            for (uint32_t i = 0; i < length; ++i) indexes_[bytes[i] >> 6] |= uint64_t{1} << (bytes[i] & 63);
        }
    }

    // Palette bytes, appended without recording indexes.
    void append(uint32_t offset, uint32_t length) { XXH3_64bits_update(&state_, TMEM_ + offset, length); }

    void appendValue(uint64_t value, int bytes) {
        uint8_t little[8];
        for (int i = 0; i < bytes; ++i) little[i] = static_cast<uint8_t>(value >> (8 * i));
        XXH3_64bits_update(&state_, little, static_cast<size_t>(bytes));
    }

    uint64_t index(int word) const { return indexes_[word]; }
    uint64_t digest() const { return XXH3_64bits_digest(&state_); }

private:
    const uint8_t* TMEM_;
    bool recordIndexes_;
    bool fourBit_;
    uint64_t indexes_[4] = {};
    XXH3_state_t state_;
};

}  // namespace

uint64_t hashTMEM(std::span<const uint8_t, kTMEMSize> TMEM, const TMEMHashTile& tile, uint16_t width, uint16_t height,
                  uint32_t tlut, uint32_t version) {
    const bool rgba32 = tile.siz == 3 && tile.fmt == 0;
    const bool usesTLUT = tlut != 0;
    const bool half = rgba32 || (usesTLUT && version >= 3);
    const uint32_t tmemSize = half ? 2048 : 4096;
    const uint32_t rowSiz = rgba32 ? 2 : tile.siz;
    const uint32_t rowBytes = std::max<uint32_t>((uint32_t{width} << rowSiz) >> 1, 1);
    const uint32_t stride = uint32_t{tile.line} * 8;
    const uint32_t total = (uint32_t{height} - 1) * stride + rowBytes;  // wraps for a height of 0
    const uint32_t start = (uint32_t{tile.tmem} * 8) & (tmemSize - 1);

    TMEMHasher hasher(TMEM.data(), version >= 5 && usesTLUT, tile.siz == 0);
    const int halves = rgba32 ? 2 : 1;
    if (version < 2 || stride <= rowBytes) {
        for (int h = 0; h < halves; ++h) {
            const uint32_t upper = h == 0 ? 0 : tmemSize;
            // Compared without overflow: a wrapped total must not pass for a short range.
            if (total > tmemSize - start) {
                hasher.feed(start | upper, tmemSize - start);
                hasher.feed(upper, std::min(total - (tmemSize - start), start));
            } else {
                hasher.feed(start | upper, total);
            }
        }
    } else {
        for (int h = 0; h < halves; ++h) {
            const uint32_t upper = h == 0 ? 0 : tmemSize;
            for (uint32_t r = 0; r < height; ++r) {
                uint32_t a = (r * stride + start) & (tmemSize - 1);
                uint32_t n = rowBytes;
                if (a + n > tmemSize) {
                    hasher.feed(a | upper, tmemSize - a);
                    n = std::min(rowBytes - (tmemSize - a), a);
                    a = 0;
                }
                if ((r & 1) == 0 || version < 4) {
                    hasher.feed(a | upper, n);
                    continue;
                }
                // An odd row's last, partial 64-bit word is read with its 32-bit halves swapped.
                const uint32_t k = n >> 3;
                if (k > 0) {
                    hasher.feed(a | upper, 8 * k);
                    a += 8 * k;
                    n -= 8 * k;
                }
                if (n > 4) {
                    hasher.feed(a | upper, n - 4);
                    hasher.feed((a + 4) | upper, 4);
                } else if (n > 0) {
                    hasher.feed((a + 4) | upper, n);
                }
            }
        }
    }

    if (usesTLUT) {
        // The palette number is a 4-bit field; masking keeps a 4-bit palette inside TMEM.
        const uint32_t base = tile.siz == 0 ? 2048 + (tile.palette & 15u) * 128 : 2048;
        if (version < 5) {
            hasher.append(base, tile.siz == 0 ? 128 : 2048);
        } else if (tile.siz == 0 && hasher.index(0) == 0xFFFF) {
            hasher.append(base, 128);
        } else {
            const int words = tile.siz == 0 ? 1 : 4;
            for (int q = 0; q < words; ++q) {
                const uint64_t used = hasher.index(q);
                if (used == ~uint64_t{0}) {
                    hasher.append(base + 512 * q, 512);
                    continue;
                }
                for (uint64_t bits = used; bits != 0; bits &= bits - 1) {
                    const uint32_t i = static_cast<uint32_t>(__builtin_ctzll(bits));
                    hasher.append(base + (64 * q + i) * 8, 8);
                }
            }
        }
    }

    hasher.appendValue(width, 2);
    hasher.appendValue(height, 2);
    hasher.appendValue(tlut, 4);
    hasher.appendValue(tile.line, 2);
    hasher.appendValue(tile.siz, 1);
    hasher.appendValue(tile.fmt, 1);
    return hasher.digest();
}

uint64_t hashTMEM(std::span<const uint8_t, kTMEMSize> TMEM, const TileDescriptor& tile, uint16_t width,
                  uint16_t height, uint32_t tlut, uint32_t version) {
    const TMEMHashTile hashTile{tile.fmt, tile.siz, tile.line, tile.tmem, tile.palette};
    return hashTMEM(TMEM, hashTile, width, height, tlut, version);
}

}  // namespace Kiln
