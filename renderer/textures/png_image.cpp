#include "renderer/textures/png_image.h"

#include <algorithm>
#include <climits>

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

void PNGPixelsFree::operator()(uint8_t* pixels) const { stbi_image_free(pixels); }

bool decodePNG(const uint8_t* bytes, size_t byteCount, uint32_t maxDimension, PNGImage& image) {
    image = PNGImage();
    if (byteCount > static_cast<size_t>(INT_MAX)) return false;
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
