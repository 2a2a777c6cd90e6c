// Fuzz target: a replacement texture's PNG file through stb_image, decoded to
// RGBA8 as the texture cache does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || std::memcmp(data, "\x89PNG", 4) != 0 || size > INT32_MAX) return 0;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels != nullptr) {
        if (width <= 0 || height <= 0) std::abort();
        // Every pixel is there: touch the last one.
        volatile uint8_t last = pixels[static_cast<size_t>(width) * height * 4 - 1];
        (void)last;
    }
    stbi_image_free(pixels);
    return 0;
}
