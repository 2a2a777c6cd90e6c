// PNG replacement textures decoded to RGBA8 through stb_image. The image size
// and the chunk lengths are checked before the decoder allocates anything, so a
// small file that declares a huge image or chunk costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kiln {

struct PNGPixelsFree {
    void operator()(uint8_t* pixels) const;
};

struct PNGImage {
    uint32_t width = 0, height = 0;
    std::unique_ptr<uint8_t, PNGPixelsFree> pixels;  // width * height RGBA8 texels, rows top to bottom
};

// False when the bytes are no PNG the decoder reads, when a chunk runs past the
// end of the file, or when the image's width or height is above maxDimension.
bool decodePNG(const uint8_t* bytes, size_t byteCount, uint32_t maxDimension, PNGImage& image);

}  // namespace Kiln
