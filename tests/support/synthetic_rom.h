// Deterministic synthetic cartridge images for tests: filler bytes, and at each
// of the four overlay offsets a gzip member of exactly the stored size that
// inflates to the chosen segment bytes. The same inputs always give the same
// image, so its digest is fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// The digest of make_synthetic_rom() with default contents.
inline constexpr char kFixtureRomSha1[] = OSTRIVEL_FIXTURE_ROM_SHA1;

struct SyntheticSegments {
    // Inflated contents of the four overlays; empty means a default pattern.
    std::vector<uint8_t> overlay[4];
};

// The default contents of overlay i (a short marker, then zeros).
std::vector<uint8_t> default_overlay_contents(int i);

// A big-endian image. Throws std::length_error when contents cannot be packed
// into an overlay's stored size.
std::vector<uint8_t> make_synthetic_rom(const SyntheticSegments& segments = {});

// A gzip member of exactly `stored_size` bytes holding `contents`.
std::vector<uint8_t> make_gzip_member(const std::vector<uint8_t>& contents, size_t stored_size);

// Raw deflate (fixed codes, runs of a repeated byte as matches) of the bytes.
std::vector<uint8_t> deflate_runs(const std::vector<uint8_t>& contents);

enum class ByteOrder { z64, v64, n64 };
std::vector<uint8_t> in_byte_order(std::vector<uint8_t> big_endian, ByteOrder order);

}  // namespace qv::test
