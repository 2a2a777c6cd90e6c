// Fuzz target: a replacement texture's PNG file decoded to RGBA8 as the texture
// cache does, under the software device's size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "renderer/textures/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint32_t kMaxDimension = 16384;
    Kiln::PNGImage image;
    if (!Kiln::decodePNG(data, size, kMaxDimension, image)) return 0;
    if (image.width == 0 || image.height == 0 || image.width > kMaxDimension || image.height > kMaxDimension) {
        std::abort();
    }
    // Every texel is there: touch the last one.
    volatile uint8_t last = image.pixels.get()[static_cast<size_t>(image.width) * image.height * 4 - 1];
    (void)last;
    return 0;
}
