#pragma once

// Compares an RGBA8 image with a golden PNG under tests/renderer/gpu/goldens/,
// channel by channel within a tolerance. With OSTRIVEL_UPDATE_GOLDENS=1 in the
// environment the golden is written from the image instead (and the
// comparison passes).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes, rows top down
};

// The golden file of a name ("wrap_mirror_clamp" -> .../goldens/wrap_mirror_clamp.png).
std::string golden_path(const std::string& name);
// Reads a PNG as RGBA8; false when it cannot be read.
bool read_png(const std::string& path, RgbaImage& image);
bool write_png(const std::string& path, const RgbaImage& image);
// Success when every channel of every pixel is within tolerance of the golden;
// otherwise names the golden and the first pixel that differs.
testing::AssertionResult matches_golden(const RgbaImage& image, const std::string& name, int tolerance);

}  // namespace qv::test
