// Fuzz target: a replacement texture's DDS header and the layout of its mip
// chain in the upload buffer, then the copies of the levels the file holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "renderer/textures/dds_header.h"

namespace {

constexpr uint32_t kMaxDimension = 16384;           // the software device's limit
constexpr uint64_t kCopiedBufferLimit = 64u << 20;  // larger layouts are checked, not copied

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kiln::DDSDescriptor descriptor;
    if (Kiln::decodeDDSHeader(data, size, descriptor)) return 0;
    Kiln::DDSLayout layout;
    if (!Kiln::computeDDSLayout(descriptor, kMaxDimension, layout)) return 0;
    // Every level lies inside the buffer and reads only the bytes the file must hold.
    if (layout.levels.size() != descriptor.numMips) std::abort();
    for (const Kiln::DDSLevelLayout& level : layout.levels) {
        const uint64_t rows = std::min(level.rows, level.storedRows);
        if (level.rowBytes > level.pitch) std::abort();
        if (level.rows > 0 && level.offset + (level.rows - 1) * level.pitch + level.rowBytes > layout.bufferSize) {
            std::abort();
        }
        if (level.sourceOffset + rows * level.rowBytes > layout.fileBytesNeeded) std::abort();
    }
    if (size < layout.fileBytesNeeded || layout.bufferSize > kCopiedBufferLimit) return 0;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[layout.bufferSize]);
    for (const Kiln::DDSLevelLayout& level : layout.levels) {
        const uint64_t rows = std::min(level.rows, level.storedRows);
        for (uint64_t row = 0; row < rows; ++row) {
            std::memcpy(buffer.get() + level.offset + row * level.pitch, data + level.sourceOffset + row * level.rowBytes,
                        level.rowBytes);
        }
    }
    return 0;
}
