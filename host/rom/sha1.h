// SHA-1 (FIPS 180-4).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// The digest of the bytes as 40 lower-case hexadecimal digits.
std::string sha1_hex(std::span<const uint8_t> bytes);

}  // namespace qv
