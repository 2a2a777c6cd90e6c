// DDS file headers (legacy and DX10) and the layout of a DDS mip chain in an
// upload buffer (levels at 512-byte offsets, rows at 256-byte pitches).
// Format numbers are the file's DXGI numbers.
#pragma once

#include <cstdint>
#include <vector>

namespace Kiln {

enum class DDSTextureType : uint32_t { Texture1D = 0, Texture2D = 1, Texture3D = 2, CubeMap = 3 };

struct DDSDescriptor {
    uint32_t format = 0;  // DXGI number, 0 when not recognised
    DDSTextureType type = DDSTextureType::Texture2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t numMips = 1;
    uint32_t arraySize = 1;
    uint32_t bitsPerPixelOrBlock = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint32_t headerSize = 128;  // 148 with the DX10 header
};

// True when it failed: too short, a wrong magic, or a legacy cube map without all six faces.
bool decodeDDSHeader(const uint8_t* bytes, uint64_t byteCount, DDSDescriptor& descriptor);
// 4 x 4 for the block-compressed formats, 1 x 1 otherwise.
void getDDSBlockSize(uint32_t dxgiFormat, uint32_t& blockWidth, uint32_t& blockHeight);
// Bytes per texel or per block of the formats the cache can create; 0 otherwise.
uint32_t getDDSBytesPerBlock(uint32_t dxgiFormat);

struct DDSLevelLayout {
    uint64_t offset = 0;      // in the upload buffer
    uint64_t rowBytes = 0;    // bytes of one block row in the file
    uint64_t pitch = 0;       // bytes of one block row in the buffer
    uint64_t rows = 0;        // block rows copied (of the rounded-up texture)
    uint64_t storedRows = 0;  // block rows the file holds for the level
    uint64_t sourceOffset = 0;
    uint32_t footprintWidth = 0, footprintHeight = 0, rowWidth = 0;
};

struct DDSLayout {
    uint32_t width = 0, height = 0;  // rounded up to whole blocks
    uint64_t bufferSize = 0;
    uint64_t fileBytesNeeded = 0;  // the farthest file byte the levels read
    std::vector<DDSLevelLayout> levels;
};

// False when the file cannot be laid out safely: no byte size for the format,
// a width or height above maxDimension, or more levels than the size has.
bool computeDDSLayout(const DDSDescriptor& descriptor, uint32_t maxDimension, DDSLayout& layout);

}  // namespace Kiln
