#include "renderer/textures/png_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

std::vector<uint8_t> seed(const char* name) {
    return qv::test::read_test_file(std::string(OSTRIVEL_FUZZ_CORPUS_DIR) + "/fuzz_png/" + name);
}

TEST(PNGImageTest, DecodesToRGBA8) {
    // 5 x 3, 8-bit RGBA rows of the bytes 3, 10, 17, ... (see tests/fuzz/write_seeds.cpp).
    const std::vector<uint8_t> file = seed("rgba8.png");
    PNGImage image;
    ASSERT_TRUE(decodePNG(file.data(), file.size(), 16384, image));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(image.pixels.get()[0], 3);
    EXPECT_EQ(image.pixels.get()[5 * 3 * 4 - 1], static_cast<uint8_t>(19 * 7 + 3));
}

TEST(PNGImageTest, EmptyDataChunksAreSkipped) {
    // An empty IDAT chunk (length 0, its CRC) after the header, then the pixels' chunk.
    const std::vector<uint8_t> file = seed("rgba8.png");
    std::vector<uint8_t> padded(file.begin(), file.begin() + 33);
    padded.insert(padded.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
    padded.insert(padded.end(), file.begin() + 33, file.end());
    PNGImage plain, skipped;
    ASSERT_TRUE(decodePNG(file.data(), file.size(), 16384, plain));
    ASSERT_TRUE(decodePNG(padded.data(), padded.size(), 16384, skipped));
    EXPECT_EQ(std::vector<uint8_t>(skipped.pixels.get(), skipped.pixels.get() + 60),
              std::vector<uint8_t>(plain.pixels.get(), plain.pixels.get() + 60));
    // The file the fuzzer found: a 400 x 200 image whose first data chunk is empty.
    const std::vector<uint8_t> found = qv::test::read_test_file(std::string(OSTRIVEL_FUZZ_FINDINGS_DIR) +
                                                                "/fuzz_png/empty-data-chunk.png");
    decodePNG(found.data(), found.size(), 16384, skipped);  // read without undefined behaviour, whatever it holds
}

TEST(PNGImageTest, RefusesWhatItCannotReadAndSidesAboveTheLimit) {
    const std::vector<uint8_t> file = seed("rgba8.png");
    PNGImage image;
    EXPECT_FALSE(decodePNG(file.data(), file.size(), 4, image));  // 5 wide
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_FALSE(decodePNG(file.data(), 30, 16384, image));  // cut short
    const std::vector<uint8_t> text{'n', 'o', 't', ' ', 'p', 'n', 'g'};
    EXPECT_FALSE(decodePNG(text.data(), text.size(), 16384, image));
    // A 77-byte file declaring 7,995,396 x 4 16-bit texels is refused by its
    // header, before the decoder allocates 1.5 GB for it.
    const std::vector<uint8_t> huge = qv::test::read_test_file(std::string(OSTRIVEL_FUZZ_FINDINGS_DIR) +
                                                               "/fuzz_png/huge-declared-grey16.png");
    EXPECT_FALSE(decodePNG(huge.data(), huge.size(), 16384, image));
    // An 896-byte file whose data chunk declares 3.7 GB is cut short: refused
    // before the decoder grows its buffer to that size.
    const std::vector<uint8_t> overlong = qv::test::read_test_file(std::string(OSTRIVEL_FUZZ_FINDINGS_DIR) +
                                                                   "/fuzz_png/data-chunk-past-the-end.png");
    EXPECT_FALSE(decodePNG(overlong.data(), overlong.size(), 16384, image));
}

}  // namespace
}  // namespace Kiln
