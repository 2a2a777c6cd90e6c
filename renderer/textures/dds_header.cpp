#include "renderer/textures/dds_header.h"

#include <algorithm>
#include <bit>

namespace Kiln {
namespace {

constexpr uint32_t ddsFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

uint32_t ddsReadU32(const uint8_t* bytes, uint32_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

constexpr uint32_t kDDSMagic = ddsFourCC('D', 'D', 'S', ' ');
constexpr uint32_t kDDSFlagFourCC = 0x4, kDDSFlagRGB = 0x40, kDDSFlagLuminance = 0x20000, kDDSFlagAlpha = 0x2,
                   kDDSFlagBump = 0x80000;

struct DDSLegacyMaskFormat {
    uint32_t bits, r, g, b, a;
    bool ignoreAlpha;
    uint32_t format;
};

uint32_t ddsFormatFromFourCC(uint32_t code) {
    switch (code) {
        case ddsFourCC('D', 'X', 'T', '1'): return 71;
        case ddsFourCC('D', 'X', 'T', '2'):
        case ddsFourCC('D', 'X', 'T', '3'): return 74;
        case ddsFourCC('D', 'X', 'T', '4'):
        case ddsFourCC('D', 'X', 'T', '5'): return 77;
        case ddsFourCC('A', 'T', 'I', '1'):
        case ddsFourCC('B', 'C', '4', 'U'): return 80;
        case ddsFourCC('B', 'C', '4', 'S'): return 81;
        case ddsFourCC('A', 'T', 'I', '2'):
        case ddsFourCC('B', 'C', '5', 'U'): return 83;
        case ddsFourCC('B', 'C', '5', 'S'): return 84;
        case ddsFourCC('R', 'G', 'B', 'G'): return 68;
        case ddsFourCC('G', 'R', 'G', 'B'): return 69;
        case ddsFourCC('Y', 'U', 'Y', '2'): return 107;
        case 23: return 85;
        case 25: return 86;
        case 26: return 115;
        case 28: return 61;
        case 31: return 24;
        case 36: return 11;
        case 110: return 13;
        case 111: return 54;
        case 112: return 34;
        case 113: return 10;
        case 114: return 41;
        case 115: return 16;
        case 116: return 2;
        default: return 0;
    }
}

uint32_t ddsFormatFromMasks(const DDSLegacyMaskFormat* table, size_t count, uint32_t bits, uint32_t r, uint32_t g,
                            uint32_t b, uint32_t a) {
    for (size_t i = 0; i < count; ++i) {
        const DDSLegacyMaskFormat& f = table[i];
        if (f.bits == bits && f.r == r && f.g == g && f.b == b && (f.ignoreAlpha || f.a == a)) return f.format;
    }
    return 0;
}

constexpr DDSLegacyMaskFormat kDDSRGBFormats[] = {
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, false, 86},
    {16, 0xF800, 0x7E0, 0x1F, 0, false, 85},
    {16, 0xF00, 0xF0, 0xF, 0xF000, false, 115},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, true, 88},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, 28},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, 87},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, false, 88},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, false, 24},
    {32, 0xFFFF, 0xFFFF0000, 0, 0, false, 35},
    {32, 0xFFFFFFFF, 0, 0, 0, false, 41},
};
constexpr DDSLegacyMaskFormat kDDSLuminanceFormats[] = {
    {8, 0xFF, 0, 0, 0, false, 61},
    {8, 0xFF, 0, 0, 0xFF00, false, 49},
    {16, 0xFF, 0, 0, 0xFF00, false, 49},
    {16, 0xFFFF, 0, 0, 0, false, 56},
};
constexpr DDSLegacyMaskFormat kDDSBumpFormats[] = {
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, 31},
    {32, 0xFFFF, 0xFFFF0000, 0, 0, false, 37},
    {16, 0xFF, 0xFF00, 0, 0, false, 51},
};

uint64_t ddsAlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

uint64_t ddsDivideUp(uint64_t value, uint64_t divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

uint32_t getDDSBytesPerBlock(uint32_t dxgiFormat) {
    if (dxgiFormat >= 1 && dxgiFormat <= 4) return 16;
    if (dxgiFormat >= 5 && dxgiFormat <= 8) return 12;
    if (dxgiFormat >= 9 && dxgiFormat <= 18) return 8;
    if ((dxgiFormat >= 27 && dxgiFormat <= 28) || (dxgiFormat >= 30 && dxgiFormat <= 43) || dxgiFormat == 87) return 4;
    if (dxgiFormat >= 48 && dxgiFormat <= 59) return 2;
    if (dxgiFormat >= 60 && dxgiFormat <= 64) return 1;
    if ((dxgiFormat >= 70 && dxgiFormat <= 72) || (dxgiFormat >= 79 && dxgiFormat <= 81)) return 8;
    if ((dxgiFormat >= 73 && dxgiFormat <= 78) || (dxgiFormat >= 82 && dxgiFormat <= 84) ||
        (dxgiFormat >= 94 && dxgiFormat <= 99)) {
        return 16;
    }
    return 0;
}

void getDDSBlockSize(uint32_t dxgiFormat, uint32_t& blockWidth, uint32_t& blockHeight) {
    const bool compressed = (dxgiFormat >= 70 && dxgiFormat <= 84) || (dxgiFormat >= 94 && dxgiFormat <= 99);
    blockWidth = compressed ? 4 : 1;
    blockHeight = blockWidth;
}

bool decodeDDSHeader(const uint8_t* bytes, uint64_t byteCount, DDSDescriptor& d) {
    if (byteCount < 128 || ddsReadU32(bytes, 0) != kDDSMagic) return true;
    d = DDSDescriptor{};
    const uint32_t headerFlags = ddsReadU32(bytes, 8);
    d.height = std::max(ddsReadU32(bytes, 12), 1u);
    d.width = std::max(ddsReadU32(bytes, 16), 1u);
    d.depth = std::max(ddsReadU32(bytes, 24), 1u);
    d.numMips = std::max(ddsReadU32(bytes, 28), 1u);
    const uint32_t pixelFlags = ddsReadU32(bytes, 80);
    const uint32_t fourCC = ddsReadU32(bytes, 84);
    const uint32_t bits = ddsReadU32(bytes, 88);
    const uint32_t r = ddsReadU32(bytes, 92), g = ddsReadU32(bytes, 96), b = ddsReadU32(bytes, 100),
                   a = ddsReadU32(bytes, 104);
    const uint32_t caps2 = ddsReadU32(bytes, 112);
    const bool dx10 = (pixelFlags & kDDSFlagFourCC) != 0 && fourCC == ddsFourCC('D', 'X', '1', '0');
    if (dx10) {
        if (byteCount < 148) return true;
        d.format = ddsReadU32(bytes, 128);
        const uint32_t dimension = ddsReadU32(bytes, 132);
        const uint32_t misc = ddsReadU32(bytes, 136);
        d.arraySize = ddsReadU32(bytes, 140);
        if (dimension == 2) {
            d.type = DDSTextureType::Texture1D;
            d.depth = 1;
        } else if (dimension == 3) {
            d.depth = 1;
            d.type = (misc & 0x4) != 0 ? DDSTextureType::CubeMap : DDSTextureType::Texture2D;
        } else if (dimension == 4) {
            d.type = DDSTextureType::Texture3D;
            d.arraySize = 1;
        }
        d.headerSize = 148;
    } else {
        if (pixelFlags & kDDSFlagFourCC) {
            d.format = ddsFormatFromFourCC(fourCC);
        } else if (pixelFlags & kDDSFlagRGB) {
            d.format = ddsFormatFromMasks(kDDSRGBFormats, std::size(kDDSRGBFormats), bits, r, g, b, a);
        } else if (pixelFlags & kDDSFlagLuminance) {
            d.format = ddsFormatFromMasks(kDDSLuminanceFormats, std::size(kDDSLuminanceFormats), bits, r, g, b, a);
        } else if (pixelFlags & kDDSFlagAlpha) {
            d.format = bits == 8 ? 65 : 0;
        } else if (pixelFlags & kDDSFlagBump) {
            d.format = ddsFormatFromMasks(kDDSBumpFormats, std::size(kDDSBumpFormats), bits, r, g, b, a);
        }
        if ((headerFlags & 0x800000) != 0 || (caps2 & 0x200000) != 0) {
            d.type = DDSTextureType::Texture3D;
        } else if (caps2 & 0x200) {
            if ((caps2 & 0xFE00) != 0xFE00) return true;
            d.type = DDSTextureType::CubeMap;
            d.depth = 1;
        }
        d.headerSize = 128;
    }
    getDDSBlockSize(d.format, d.blockWidth, d.blockHeight);
    d.bitsPerPixelOrBlock = 8 * getDDSBytesPerBlock(d.format);
    return false;
}

bool computeDDSLayout(const DDSDescriptor& d, uint32_t maxDimension, DDSLayout& layout) {
    const uint64_t bytesPerBlock = getDDSBytesPerBlock(d.format);
    if (bytesPerBlock == 0) return false;
    if (d.width > maxDimension || d.height > maxDimension) return false;
    const uint32_t maxLevels = static_cast<uint32_t>(std::bit_width(std::max(d.width, d.height)));
    if (d.numMips == 0 || d.numMips > maxLevels) return false;
    const uint64_t W = d.width, H = d.height, bw = d.blockWidth, bh = d.blockHeight;
    layout.width = static_cast<uint32_t>(ddsAlignUp(W, bw));
    layout.height = static_cast<uint32_t>(ddsAlignUp(H, bh));
    layout.levels.assign(d.numMips, {});
    uint64_t running = 0;
    uint64_t source = d.headerSize;
    layout.fileBytesNeeded = source;
    for (uint32_t i = 0; i < d.numMips; ++i) {
        DDSLevelLayout& level = layout.levels[i];
        level.offset = ddsAlignUp(running, 512);
        level.rowBytes = ddsDivideUp(std::max<uint64_t>(W >> i, 1), bw) * bytesPerBlock;
        level.pitch = ddsAlignUp(level.rowBytes, 256);
        level.rows = ddsDivideUp(std::max<uint64_t>(layout.height >> i, 1), bh);
        level.storedRows = ddsDivideUp(std::max<uint64_t>(H >> i, 1), bh);
        level.sourceOffset = source;
        level.footprintWidth = std::max<uint32_t>(layout.width >> i, 1);
        level.footprintHeight = std::max<uint32_t>(layout.height >> i, 1);
        level.rowWidth = static_cast<uint32_t>(bw * ddsDivideUp(level.pitch, bytesPerBlock));
        running = level.offset + level.rows * level.pitch;
        source += level.storedRows * level.rowBytes;
        layout.fileBytesNeeded = source;
    }
    layout.bufferSize = running;
    return true;
}

}  // namespace Kiln
