#include "tests/support/dds_file.h"

#include <cstring>

namespace qv::test {
namespace {

void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); }

}  // namespace

uint32_t fourCC(const char* code) {
    uint32_t value;
    std::memcpy(&value, code, 4);
    return value;
}

std::vector<uint8_t> ddsFile(const DDSHeaderFields& f, size_t dataBytes) {
    std::vector<uint8_t> bytes((f.dx10 ? 148 : 128) + dataBytes);
    std::memcpy(bytes.data(), "DDS ", 4);
    putU32(bytes, 8, f.flags);
    putU32(bytes, 12, f.height);
    putU32(bytes, 16, f.width);
    putU32(bytes, 24, f.depth);
    putU32(bytes, 28, f.mips);
    putU32(bytes, 80, f.dx10 ? 0x4 : f.pixelFlags);
    putU32(bytes, 84, f.dx10 ? fourCC("DX10") : f.fourCC);
    putU32(bytes, 88, f.bits);
    putU32(bytes, 92, f.r);
    putU32(bytes, 96, f.g);
    putU32(bytes, 100, f.b);
    putU32(bytes, 104, f.a);
    putU32(bytes, 112, f.caps2);
    if (f.dx10) {
        putU32(bytes, 128, f.dxgi);
        putU32(bytes, 132, f.dimension);
        putU32(bytes, 136, f.misc);
        putU32(bytes, 140, f.arraySize);
    }
    return bytes;
}

}  // namespace qv::test
