#include "tests/renderer/gpu/golden_image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>

#ifndef OSTRIVEL_GOLDEN_DIR
#error "OSTRIVEL_GOLDEN_DIR names the folder of the golden images"
#endif

namespace qv::test {

std::string golden_path(const std::string& name) { return std::string(OSTRIVEL_GOLDEN_DIR) + "/" + name + ".png"; }

bool read_png(const std::string& path, RgbaImage& image) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) return false;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}

bool write_png(const std::string& path, const RgbaImage& image) {
    return stbi_write_png(path.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
                          image.pixels.data(), static_cast<int>(image.width * 4)) != 0;
}

testing::AssertionResult matches_golden(const RgbaImage& image, const std::string& name, int tolerance) {
    const std::string path = golden_path(name);
    const char* update = std::getenv("OSTRIVEL_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        if (!write_png(path, image)) return testing::AssertionFailure() << "could not write " << path;
        return testing::AssertionSuccess();
    }
    RgbaImage golden;
    if (!read_png(path, golden)) {
        return testing::AssertionFailure() << "could not read " << path
                                           << " (OSTRIVEL_UPDATE_GOLDENS=1 writes it)";
    }
    if (golden.width != image.width || golden.height != image.height) {
        return testing::AssertionFailure() << path << " is " << golden.width << "x" << golden.height
                                           << ", the image " << image.width << "x" << image.height;
    }
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const int difference = std::abs(int(image.pixels[i]) - int(golden.pixels[i]));
        if (difference > tolerance) {
            const size_t pixel = i / 4;
            return testing::AssertionFailure()
                   << path << ": pixel (" << pixel % image.width << ", " << pixel / image.width << ") channel "
                   << i % 4 << " is " << int(image.pixels[i]) << ", the golden " << int(golden.pixels[i]);
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace qv::test
