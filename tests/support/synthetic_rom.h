// Deterministic synthetic cartridge images for tests: filler bytes, at each of
// the four overlay offsets a gzip member of exactly the stored size that
// inflates to the chosen segment bytes, and the small game data the boot and
// the first screens read from the image (made here by our own writers). The
// same inputs always give the same image, so its digest is fixed.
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

// The default contents of overlay i (a short marker, then zeros; the code
// segment's data holds the front-end segment's ROM range).
std::vector<uint8_t> default_overlay_contents(int i);

// Where the game data lies in the image and how long the game reads it.
struct SyntheticRomBlock {
    uint32_t rom;
    uint32_t stored_length;
};
inline constexpr SyntheticRomBlock kSyntheticResourcePacks[3] = {
    {0x006E8980, 0x1ED0}, {0x006EA850, 0x340}, {0x006EAB90, 0x1930}};
inline constexpr SyntheticRomBlock kSyntheticIntroLogo{0x0048F5A0, 0x3D0};   // 256 x 32, 8-bit intensity-alpha
inline constexpr SyntheticRomBlock kSyntheticIntroMark{0x0048F970, 0x100};   // 40 x 24, 16-bit intensity-alpha
inline constexpr SyntheticRomBlock kSyntheticCommonLists{0x00787F40, 0x90};  // up to the first overlay
// What the first attract demo reads: the controller display's four images,
// the demo bank (one gzip member each), the banner of demo 0 (one member) and
// the demo's level, whose range holds the level block as two gzip members.
inline constexpr SyntheticRomBlock kSyntheticInputDisplay{0x006A8DA0, 0x1170};
inline constexpr SyntheticRomBlock kSyntheticDemoBank{0x006A9F10, 0x34E0};
inline constexpr SyntheticRomBlock kSyntheticAttractBanner{0x0048FA70, 0x420};
inline constexpr uint8_t kSyntheticDemoLevel = 3;
inline constexpr SyntheticRomBlock kSyntheticDemoLevelData{0x004BFD60, 0x3D60};
// The driver's model section (the driven level's), two gzip members.
inline constexpr SyntheticRomBlock kSyntheticDriverModel{0x00491E00, 0xBD0};

// A resource pack as the game loads it: a header (+0x14 the data table's
// offset, +0x1C the display list's, +0x20 the list's end), a small table and
// a display list of state commands (no texture commands, so the texture
// resolver loads nothing), stored as two gzip members.
std::vector<uint8_t> synthetic_resource_pack(int pack);
// The intro's two images, inflated.
std::vector<uint8_t> synthetic_intro_logo();
std::vector<uint8_t> synthetic_intro_mark();
// The common display-list block (segment 1 of every frame), inflated.
std::vector<uint8_t> synthetic_common_lists();
// The controller display's images (picture, dot, shoulder, trigger), inflated.
std::vector<uint8_t> synthetic_input_display();
// The demo bank, inflated: one demo on foot in the demo level, whose one
// record holds the stick at rest for 256 frames, and its vehicle snapshot.
std::vector<uint8_t> synthetic_demo_bank();
// The attract banner, a 256 x 16 8-bit intensity-alpha image.
std::vector<uint8_t> synthetic_attract_banner();
// The demo level's block, inflated: the driven level's flat 4 x 4 grid of
// 8192-unit cells, without walls, the driver placed in its middle.
std::vector<uint8_t> synthetic_demo_level();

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
