// Fuzz target: inflating an executable overlay. The first two bytes choose the
// expected inflated size (at most 64 KiB), the rest is the gzip member.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "host/rom/executable_overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t expected = data[0] | (size_t{data[1]} << 8);
    try {
        auto out = qv::inflate_executable_overlay(std::span<const uint8_t>(data + 2, size - 2), expected);
        if (out.size() != expected) std::abort();
    } catch (const std::exception&) {
        return 0;  // a clear error
    }
    return 0;
}
