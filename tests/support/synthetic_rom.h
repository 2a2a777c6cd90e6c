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

#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_rom_block.h"

namespace qv::test {

// The digest of make_synthetic_rom() with default contents (defined in
// synthetic_rom.cpp alone, so that a new digest recompiles one file).
extern const char kFixtureRomSha1[];

struct SyntheticSegments {
    // Inflated contents of the four overlays; empty means a default pattern.
    std::vector<uint8_t> overlay[4];
};

// The default contents of overlay i (a short marker, then zeros; the code
// segment's data holds the front-end segment's ROM range and the game data of
// the first screens, the front-end segment's the front end's data, from
// synthetic_frontend.h).
std::vector<uint8_t> default_overlay_contents(int i);
// The code segment as the boot assembles it from the default overlays one and
// two (their contents one after the other), to lie from 0x802447C0.
std::vector<uint8_t> synthetic_code_segment();

// Where the game data lies in the image and how long the game reads it (the
// level's own data: tests/support/synthetic_level.h).
inline constexpr SyntheticRomBlock kSyntheticResourcePacks[3] = {
    {0x006E8980, 0x1ED0}, {0x006EA850, 0x340}, {0x006EAB90, 0x1930}};
inline constexpr SyntheticRomBlock kSyntheticIntroLogo{0x0048F5A0, 0x3D0};   // 256 x 32, 8-bit intensity-alpha
inline constexpr SyntheticRomBlock kSyntheticIntroMark{0x0048F970, 0x100};   // 40 x 24, 16-bit intensity-alpha
inline constexpr SyntheticRomBlock kSyntheticCommonLists{0x00787F40, 0x90};  // up to the first overlay
// What the first attract demo reads besides its level: the controller
// display's four images, the demo bank (one gzip member each) and the banner
// of demo 0 (one member).
inline constexpr SyntheticRomBlock kSyntheticInputDisplay{0x006A8DA0, 0x1170};
inline constexpr SyntheticRomBlock kSyntheticDemoBank{0x006A9F10, 0x34E0};
inline constexpr SyntheticRomBlock kSyntheticAttractBanner{0x0048FA70, 0x420};
// The front end's backgrounds, block-coded with a 2^13-byte window: the one
// the game loop loads for the file states and the main menu (mode 1, shown
// as it is) and the title's (mode 7, recoloured by the loader); and the title
// picture set (one gzip member).
inline constexpr SyntheticRomBlock kSyntheticMenuBackground{0x006AD3F0, 0x11F00};
inline constexpr SyntheticRomBlock kSyntheticTitleBackground{0x006BF2F0, 0x14A40};
inline constexpr SyntheticRomBlock kSyntheticTitlePictures{0x0068B550, 0x17D60};

// A resource pack as the game loads it: a header (+0x14 the data table's
// offset, +0x1C the display list's, +0x20 the list's end), a small table and
// a display list (no texture commands, so the texture resolver loads
// nothing), stored as two gzip members. The lists of packs 1 and 2, the intro
// screens' models, draw two crossed triangles shaded in the pack's colour
// (kSyntheticPackModelRgb, 0xRRGGBB, each channel 0 or 255 so that the
// framebuffer's 5 bits keep it).
inline constexpr uint32_t kSyntheticPackModelRgb[2] = {0xFF00FF, 0x00FFFF};
std::vector<uint8_t> synthetic_resource_pack(int pack);
// The intro's two images, inflated.
std::vector<uint8_t> synthetic_intro_logo();
std::vector<uint8_t> synthetic_intro_mark();
// The common display-list block (segment 1 of every frame), inflated.
std::vector<uint8_t> synthetic_common_lists();
// The controller display's images (picture, dot, shoulder, trigger), inflated.
std::vector<uint8_t> synthetic_input_display();
// The demo bank, inflated: kSyntheticDemos demos on foot, the first in the
// intro level (kSyntheticIntroLevel), the others in the demo level (the nine the attract sequence plays in turn, the title screen between
// some of them), each of two records of kSyntheticDemoRecordFrames frames
// (the stick at rest, then pushed), and their vehicle snapshots (the driver
// at the level's start). Short: a whole-game run draws every frame of the
// attract demo and of the new game's intro level on the software device.
inline constexpr uint32_t kSyntheticDemos = 9;
inline constexpr uint8_t kSyntheticDemoRecordFrames = 30;
std::vector<uint8_t> synthetic_demo_bank();
// The attract banner, a 256 x 16 8-bit intensity-alpha image.
std::vector<uint8_t> synthetic_attract_banner();

// A background, inflated: 320 x 240 16-bit RGBA texels of one colour. The
// title's, which the loader's recolouring for the title shows as
// kSyntheticTitleBackgroundRgb; the menu's, shown as it is.
inline constexpr uint16_t kSyntheticTitleBackgroundTexel = 24 << 11 | 16 << 1 | 1;  // r 24, g 0, b 16
inline constexpr uint32_t kSyntheticTitleBackgroundRgb = 0xF71821;                  // r 30, g 3, b 4
inline constexpr uint16_t kSyntheticMenuBackgroundTexel = 16 << 11 | 8 << 6 | 24 << 1 | 1;
inline constexpr uint32_t kSyntheticMenuBackgroundRgb = 0x8442C6;  // r 16, g 8, b 24
std::vector<uint8_t> synthetic_background(uint16_t texel);
// The title picture set, inflated: four 160 x 120 16-bit RGBA pictures, each
// of one colour (picture n shows kSyntheticTitlePictureRgb[n]).
inline constexpr uint32_t kSyntheticTitlePictureRgb[4] = {0xFFFF00, 0x00FF00, 0xFF0000, 0x0000FF};
std::vector<uint8_t> synthetic_title_pictures();
// The tone both audio banks loop: a triangle of 32 samples, which the game's
// 22,050 Hz output plays at its own rate.
inline constexpr double kSyntheticToneHz = 22050.0 / 32.0;
// The intro's first background as the window shows it: grey 185, as 5 bits keep it.
inline constexpr uint32_t kSyntheticIntroBackgroundRgb = 0xBDBDBD;

// A big-endian image. Throws std::length_error when contents cannot be packed
// into an overlay's stored size.
std::vector<uint8_t> make_synthetic_rom(const SyntheticSegments& segments = {});
// The image with default contents, built once per program.
const std::vector<uint8_t>& synthetic_image();

// A gzip member of exactly `stored_size` bytes holding `contents`.
std::vector<uint8_t> make_gzip_member(const std::vector<uint8_t>& contents, size_t stored_size);

// Raw deflate (fixed codes, runs of a repeated byte or of a repeated pair of
// bytes as matches) of the bytes.
std::vector<uint8_t> deflate_runs(const std::vector<uint8_t>& contents);

enum class ByteOrder { z64, v64, n64 };
std::vector<uint8_t> in_byte_order(std::vector<uint8_t> big_endian, ByteOrder order);

}  // namespace qv::test
