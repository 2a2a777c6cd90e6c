#include "renderer/textures/dds_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/textures/texture_cache.h"
#include "tests/support/dds_file.h"

namespace Kiln {
namespace {

using qv::test::DDSHeaderFields;
using qv::test::ddsFile;
using qv::test::fourCC;

DDSDescriptor decoded(const std::vector<uint8_t>& bytes) {
    DDSDescriptor descriptor;
    EXPECT_FALSE(decodeDDSHeader(bytes.data(), bytes.size(), descriptor));
    return descriptor;
}

TEST(DDSHeaderTest, LegacyPixelFormatsDecodeToTheirDXGINumbers) {
    struct LegacyCase {
        const char* name;
        DDSHeaderFields fields;
        uint32_t format;
    };
    const LegacyCase cases[] = {
        {"DXT1", {.pixelFlags = 0x4, .fourCC = fourCC("DXT1")}, 71},
        {"DXT3", {.pixelFlags = 0x4, .fourCC = fourCC("DXT3")}, 74},
        {"DXT5", {.pixelFlags = 0x4, .fourCC = fourCC("DXT5")}, 77},
        {"ATI2", {.pixelFlags = 0x4, .fourCC = fourCC("ATI2")}, 83},
        {"D3D float 113", {.pixelFlags = 0x4, .fourCC = 113}, 10},
        {"RGBA8", {.pixelFlags = 0x40, .bits = 32, .r = 0xFF, .g = 0xFF00, .b = 0xFF0000, .a = 0xFF000000}, 28},
        {"BGRA8", {.pixelFlags = 0x40, .bits = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF, .a = 0xFF000000}, 87},
        {"24-bit RGB", {.pixelFlags = 0x40, .bits = 24, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF, .a = 0x1}, 88},
        {"luminance 16 with alpha", {.pixelFlags = 0x20000, .bits = 16, .r = 0xFF, .a = 0xFF00}, 49},
        {"alpha 8", {.pixelFlags = 0x2, .bits = 8}, 65},
        {"bump 16", {.pixelFlags = 0x80000, .bits = 16, .r = 0xFF, .g = 0xFF00}, 51},
        {"unknown masks", {.pixelFlags = 0x40, .bits = 32, .r = 1, .g = 2, .b = 4, .a = 8}, 0},
        // FourCC comes first: the RGB flag is not looked at.
        {"FourCC before RGB", {.pixelFlags = 0x44, .fourCC = fourCC("DXT1"), .bits = 32, .r = 0xFF}, 71},
    };
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DDSDescriptor d = decoded(ddsFile(c.fields));
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.headerSize, 128u);
    }
    // B8G8R8X8 has no render format: no texture is made from it.
    EXPECT_EQ(TextureCache::toRenderFormat(88), rhi::RenderFormat::UNKNOWN);
    EXPECT_EQ(TextureCache::toRenderFormat(29), rhi::RenderFormat::UNKNOWN);
    EXPECT_EQ(TextureCache::toRenderFormat(71), rhi::RenderFormat::BC1_UNORM);
    EXPECT_EQ(TextureCache::toRenderFormat(97), rhi::RenderFormat::BC7_UNORM);
}

TEST(DDSHeaderTest, SizesTypesAndFailures) {
    const DDSDescriptor zero = decoded(ddsFile({.pixelFlags = 0x4, .fourCC = fourCC("DXT1")}));
    EXPECT_EQ(zero.width, 1u);
    EXPECT_EQ(zero.height, 1u);
    EXPECT_EQ(zero.depth, 1u);
    EXPECT_EQ(zero.numMips, 1u);
    EXPECT_EQ(zero.type, DDSTextureType::Texture2D);
    EXPECT_EQ(zero.bitsPerPixelOrBlock, 64u);
    EXPECT_EQ(zero.blockWidth, 4u);

    const DDSDescriptor cube = decoded(ddsFile({.dx10 = true, .dxgi = 28, .dimension = 3, .misc = 0x4}));
    EXPECT_EQ(cube.type, DDSTextureType::CubeMap);
    EXPECT_EQ(cube.headerSize, 148u);
    const DDSDescriptor legacyCube = decoded(ddsFile({.pixelFlags = 0x4, .fourCC = fourCC("DXT1"), .caps2 = 0xFE00}));
    EXPECT_EQ(legacyCube.type, DDSTextureType::CubeMap);
    const DDSDescriptor volume = decoded(ddsFile({.flags = 0x800000, .depth = 4, .pixelFlags = 0x4, .fourCC = 113}));
    EXPECT_EQ(volume.type, DDSTextureType::Texture3D);
    EXPECT_EQ(volume.depth, 4u);
    const DDSDescriptor line = decoded(ddsFile({.width = 64, .depth = 9, .dx10 = true, .dxgi = 61, .dimension = 2}));
    EXPECT_EQ(line.type, DDSTextureType::Texture1D);
    EXPECT_EQ(line.depth, 1u);

    DDSDescriptor d;
    std::vector<uint8_t> partialCube = ddsFile({.pixelFlags = 0x4, .fourCC = fourCC("DXT1"), .caps2 = 0x200 | 0x400});
    EXPECT_TRUE(decodeDDSHeader(partialCube.data(), partialCube.size(), d));
    std::vector<uint8_t> badMagic = ddsFile({});
    badMagic[3] = 'X';
    EXPECT_TRUE(decodeDDSHeader(badMagic.data(), badMagic.size(), d));
    EXPECT_TRUE(decodeDDSHeader(badMagic.data(), 100, d));
}

TEST(DDSHeaderTest, MipChainLayoutAlignsLevelsAndPitches) {
    struct LayoutCase {
        const char* name;
        DDSHeaderFields fields;
        uint32_t width, height;
        uint64_t bufferSize, fileBytes;
        std::vector<uint64_t> offsets, pitches, rows, rowBytes;
        std::vector<uint32_t> footprintWidths, rowWidths;
    };
    const LayoutCase cases[] = {
        {"BC1 6x6, 3 levels", {.height = 6, .width = 6, .mips = 3, .pixelFlags = 0x4, .fourCC = fourCC("DXT1")},
         8, 8, 1280, 128 + 32 + 8 + 8, {0, 512, 1024}, {256, 256, 256}, {2, 1, 1}, {16, 8, 8}, {8, 4, 2},
         {128, 128, 128}},
        {"RGBA8 100x1", {.height = 1, .width = 100, .dx10 = true, .dxgi = 28}, 100, 1, 512, 148 + 400, {0}, {512},
         {1}, {400}, {100}, {128}},
        {"RGBA8 64x64", {.height = 64, .width = 64, .dx10 = true, .dxgi = 28}, 64, 64, 16384, 148 + 16384, {0}, {256},
         {64}, {256}, {64}, {64}},
        {"BC7 typeless 8x4", {.height = 4, .width = 8, .dx10 = true, .dxgi = 97}, 8, 4, 256, 148 + 32, {0}, {256},
         {1}, {32}, {8}, {64}},
        // The second level of the rounded-up 12 x 12 texture has two block
        // rows, the file one: the extra row stays zero, so the file is enough.
        {"BC1 9x9, 2 levels", {.height = 9, .width = 9, .mips = 2, .pixelFlags = 0x4, .fourCC = fourCC("DXT1")},
         12, 12, 1024 + 512, 128 + 72 + 8, {0, 1024}, {256, 256}, {3, 2}, {24, 8}, {12, 6}, {128, 128}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DDSDescriptor d = decoded(ddsFile(c.fields));
        DDSLayout layout;
        ASSERT_TRUE(computeDDSLayout(d, 16384, layout));
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.bufferSize, c.bufferSize);
        EXPECT_EQ(layout.fileBytesNeeded, c.fileBytes);
        ASSERT_EQ(layout.levels.size(), c.offsets.size());
        for (size_t i = 0; i < layout.levels.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "level " << i);
            EXPECT_EQ(layout.levels[i].offset, c.offsets[i]);
            EXPECT_EQ(layout.levels[i].pitch, c.pitches[i]);
            EXPECT_EQ(layout.levels[i].rows, c.rows[i]);
            EXPECT_EQ(layout.levels[i].rowBytes, c.rowBytes[i]);
            EXPECT_EQ(layout.levels[i].footprintWidth, c.footprintWidths[i]);
            EXPECT_EQ(layout.levels[i].rowWidth, c.rowWidths[i]);
        }
    }
}

TEST(DDSHeaderTest, LayoutRefusesSizesTheFileOrDeviceCannotHave) {
    struct RefusedCase {
        const char* name;
        DDSHeaderFields fields;
    };
    const RefusedCase cases[] = {
        {"too many levels", {.height = 4, .width = 4, .mips = 4, .dx10 = true, .dxgi = 28}},
        {"wider than the device", {.height = 1, .width = 16385, .dx10 = true, .dxgi = 28}},
        {"taller than the device", {.height = 0xFFFFFFFF, .width = 1, .dx10 = true, .dxgi = 28}},
        {"no byte size", {.dx10 = true, .dxgi = 29}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DDSLayout layout;
        EXPECT_FALSE(computeDDSLayout(decoded(ddsFile(c.fields)), 16384, layout));
    }
    // 4 x 4 has three levels; the largest allowed size is laid out in 64 bits.
    DDSLayout layout;
    EXPECT_TRUE(computeDDSLayout(decoded(ddsFile({.height = 4, .width = 4, .mips = 3, .dx10 = true, .dxgi = 28})),
                                 16384, layout));
    EXPECT_TRUE(computeDDSLayout(decoded(ddsFile({.height = 16384, .width = 16384, .dx10 = true, .dxgi = 2})), 16384,
                                 layout));
    EXPECT_EQ(layout.bufferSize, uint64_t{16384} * 16384 * 16);
}

}  // namespace
}  // namespace Kiln
