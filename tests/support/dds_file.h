// DDS files for tests: a legacy (128-byte) or DX10 (148-byte) header with its
// fields at their file offsets, followed by zeroed data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::test {

struct DDSHeaderFields {
    uint32_t flags = 0, height = 0, width = 0, depth = 0, mips = 0;
    uint32_t pixelFlags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0, caps2 = 0;
    bool dx10 = false;
    uint32_t dxgi = 0, dimension = 3, misc = 0, arraySize = 1;
};

// A four-character code as the header stores it ("DXT1").
uint32_t fourCC(const char* code);

std::vector<uint8_t> ddsFile(const DDSHeaderFields& f, size_t dataBytes = 0);

}  // namespace qv::test
