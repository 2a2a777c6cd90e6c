#include "renderer/textures/png_image.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

// The PNG decoder is compiled into this file alone (static functions).
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Kiln {
namespace {

constexpr size_t kSignature = 8, kChunkFrame = 12;  // a chunk's length, type and CRC

uint32_t bigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// Where the chunks before IEND lie. A file whose chunk runs past its end is
// cut short: stb_image would first grow its buffer to the declared length (up
// to 4 GiB for a few bytes), then fail. Empty IDAT chunks are valid PNG but
// make stb_image copy zero bytes from a null buffer; without them the image is
// the same.
struct PNGChunks {
    bool cutShort = false;
    std::vector<size_t> emptyData;  // offsets of the empty IDAT chunks
};

PNGChunks scanChunks(const uint8_t* bytes, size_t byteCount) {
    PNGChunks chunks;
    for (size_t at = kSignature; at < byteCount;) {
        if (byteCount - at < kChunkFrame) {
            chunks.cutShort = true;
            break;
        }
        const uint32_t length = bigEndian32(bytes + at);
        if (length > byteCount - at - kChunkFrame) {
            chunks.cutShort = true;
            break;
        }
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
        if (length == 0 && std::memcmp(bytes + at + 4, "IDAT", 4) == 0) chunks.emptyData.push_back(at);
        at += kChunkFrame + length;
    }
    return chunks;
}

// The file without the chunks at the offsets.
std::vector<uint8_t> withoutEmptyChunks(const uint8_t* bytes, size_t byteCount, const std::vector<size_t>& offsets) {
    std::vector<uint8_t> kept;
    kept.reserve(byteCount);
    size_t from = 0;
    for (size_t at : offsets) {
        kept.insert(kept.end(), bytes + from, bytes + at);
        from = at + kChunkFrame;
    }
    kept.insert(kept.end(), bytes + from, bytes + byteCount);
    return kept;
}

}  // namespace

void PNGPixelsFree::operator()(uint8_t* pixels) const { stbi_image_free(pixels); }

bool decodePNG(const uint8_t* bytes, size_t byteCount, uint32_t maxDimension, PNGImage& image) {
    image = PNGImage();
    if (byteCount > static_cast<size_t>(INT_MAX) || byteCount < kSignature) return false;
    const PNGChunks chunks = scanChunks(bytes, byteCount);
    if (chunks.cutShort) return false;
    std::vector<uint8_t> kept;
    if (!chunks.emptyData.empty()) {
        kept = withoutEmptyChunks(bytes, byteCount, chunks.emptyData);
        bytes = kept.data();
        byteCount = kept.size();
    }
    const int length = static_cast<int>(byteCount);
    int width = 0, height = 0, channels = 0;
    // The decoder sizes its buffers from the header before reading the pixels.
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels) || width <= 0 || height <= 0 ||
        static_cast<uint32_t>(std::max(width, height)) > maxDimension) {
        return false;
    }
    image.pixels.reset(stbi_load_from_memory(bytes, length, &width, &height, &channels, 4));
    if (image.pixels == nullptr) return false;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    return true;
}

}  // namespace Kiln
