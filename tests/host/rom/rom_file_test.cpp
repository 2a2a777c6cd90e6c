#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>

#include "host/rom/executable_overlay.h"
#include "host/rom/rom_file.h"
#include "host/rom/sha1.h"
#include "host/rom/zip_rom.h"
#include "tests/support/error_of.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace qv {
namespace {

using test::ByteOrder;

using test::error_of;

// The intake's byte arrays beside the plain vectors the fixtures make.
std::vector<uint8_t> plain(const RomBytes& bytes) { return {bytes.begin(), bytes.end()}; }
RomBytes rom_bytes(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Each compression engine, forced through the switch; the default comes back afterwards.
class Sha1EngineTest : public ::testing::TestWithParam<Sha1Engine> {
protected:
    void SetUp() override {
        if (!select_sha1_engine(GetParam())) GTEST_SKIP() << "this processor lacks the engine";
    }
    void TearDown() override { select_sha1_engine(Sha1Engine::best); }

    static std::string digest(const std::string& text) {
        return sha1_hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
};

TEST_P(Sha1EngineTest, KnownDigests) {
    EXPECT_EQ(digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes: the length no longer fits in the first padding block.
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 112 bytes: two whole blocks, then a padding block.
    EXPECT_EQ(digest("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
                     "mnopqrstnopqrstu"),
              "a49b2446a02c645bf419f995b67091253a04a259");
    EXPECT_EQ(digest(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(sha1_hex(test::make_synthetic_rom()), test::kFixtureRomSha1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha1EngineTest, ::testing::Values(Sha1Engine::portable, Sha1Engine::sha_extensions),
                         [](const ::testing::TestParamInfo<Sha1Engine>& info) {
                             return info.param == Sha1Engine::portable ? "portable" : "sha_extensions";
                         });

// The processor's engine against the portable one on every tail length and at
// an unaligned start, where block and padding handling meet.
TEST(Sha1Test, TheEnginesAgreeOnEveryLength) {
    if (!sha1_extensions_available()) GTEST_SKIP() << "this processor lacks the SHA extensions";
    std::vector<uint8_t> bytes(1 + 300);
    uint32_t state = 7;
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
    std::vector<std::string> portable, extensions;
    for (Sha1Engine engine : {Sha1Engine::portable, Sha1Engine::sha_extensions}) {
        ASSERT_TRUE(select_sha1_engine(engine));
        std::vector<std::string>& out = engine == Sha1Engine::portable ? portable : extensions;
        for (size_t length = 0; length < bytes.size(); ++length) {
            out.push_back(sha1_hex(std::span(bytes).subspan(1, length)));
        }
    }
    select_sha1_engine(Sha1Engine::best);
    EXPECT_EQ(extensions, portable);
}

TEST(RomByteOrderTest, AllThreeOrdersNormaliseToTheSameImage) {
    const std::vector<uint8_t> z64 = test::make_synthetic_rom();
    EXPECT_EQ(sha1_hex(z64), test::kFixtureRomSha1);
    for (ByteOrder order : {ByteOrder::z64, ByteOrder::v64, ByteOrder::n64}) {
        EXPECT_EQ(plain(normalize_rom_byte_order(rom_bytes(test::in_byte_order(z64, order)))), z64);
    }
    RomBytes zeros(kRomSize, 0);
    EXPECT_EQ(error_of([&] { normalize_rom_byte_order(zeros); }), "Unknown N64 ROM byte order");
    EXPECT_EQ(error_of([&] { normalize_rom_byte_order(RomBytes(16, 0x80)); }), "ROM must be exactly 8 MiB");
}

TEST(RomFileTest, ReadingRules) {
    test::TempDir dir;
    const std::vector<uint8_t> rom = test::make_synthetic_rom();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;  // nullptr: reads as the image
    };
    std::vector<uint8_t> big(kRomInputLimit, 0x80);
    std::vector<uint8_t> too_big(kRomInputLimit + 1, 0);
    const std::vector<uint8_t> zip = test::make_zip({{"game.z64", rom}});
    const Case cases[] = {
        {"empty.z64", {}, "ROM must be exactly 8 MiB"},
        {"pk.bin", {'P', 'K', 3}, "ROM must be exactly 8 MiB"},
        {"big.n64", big, "ROM must be exactly 8 MiB"},
        {"too-big.z64", too_big, "ROM input exceeds 32 MiB limit"},
        {"raw.zip", rom, "Invalid ZIP archive"},
        {"GAME.ZIP", zip, nullptr},
        {"archive.rom", zip, nullptr},
        {"game.v64", test::in_byte_order(rom, ByteOrder::v64), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_test_file(dir / c.name, c.bytes);
        if (c.error) {
            EXPECT_EQ(error_of([&] { read_rom_file(dir / c.name); }), c.error);
        } else {
            EXPECT_EQ(plain(read_rom_file(dir / c.name)), rom);
        }
    }
    EXPECT_EQ(error_of([&] { read_rom_file(dir / "missing.z64"); }),
              "Cannot read ROM: " + (dir / "missing.z64").string());
}

TEST(RomFileTest, VerificationChecksTheDigestThenBuildsTheSegments) {
    test::TempDir dir;
    std::vector<uint8_t> rom = test::make_synthetic_rom();
    test::write_test_file(dir / "game.n64", test::in_byte_order(rom, ByteOrder::n64));
    RomImage image = verify_rom_image(dir / "game.n64", test::kFixtureRomSha1);
    EXPECT_EQ(plain(image.rom), rom);
    ASSERT_EQ(image.code.size(), kCodeSegmentSize);
    ASSERT_EQ(image.frontend.size(), kFrontendSegmentSize);
    EXPECT_EQ(std::vector<uint8_t>(image.code.begin(), image.code.begin() + 4),
              (std::vector<uint8_t>{'S', 'E', 'G', '1'}));
    EXPECT_EQ(image.code[672784], 'S');  // overlay two follows overlay one directly
    EXPECT_EQ(image.code.back(), 0xA1);
    EXPECT_EQ(image.frontend[135232 - 1], 0xA2);  // overlay three ends where overlay four begins
    EXPECT_EQ(image.frontend.back(), 0xA3);

    rom[0x100000] ^= 1;
    test::write_test_file(dir / "changed.z64", rom);
    EXPECT_EQ(error_of([&] { verify_rom_image(dir / "changed.z64", test::kFixtureRomSha1); }),
              "Unmodified Quarvak USA Rev 1 ROM required");
    EXPECT_EQ(error_of([&] { verify_rom_image(dir / "game.n64", ""); }), "Unmodified Quarvak USA Rev 1 ROM required");
}

TEST(ZipRomTest, ArchiveRules) {
    const std::vector<uint8_t> rom = test::make_synthetic_rom();
    const std::vector<uint8_t> v64 = test::in_byte_order(rom, ByteOrder::v64);
    const std::vector<uint8_t> readme = {'h', 'i'};
    std::vector<test::ZipEntry> many;
    for (int i = 0; i < 128; ++i) many.push_back({"file" + std::to_string(i) + ".txt", readme});
    many.push_back({"game.z64", rom});
    std::vector<test::ZipEntry> exactly_128(many.end() - 128, many.end());
    struct Case {
        const char* what;
        std::vector<test::ZipEntry> entries;
        const char* error;
    };
    const Case cases[] = {
        {"readme and a .V64 in a folder", {{"README.txt", readme}, {"roms/Game.V64", v64}}, nullptr},
        {"deflated entry", {{"game.n64", test::in_byte_order(rom, ByteOrder::n64), true}}, nullptr},
        {"128 entries", exactly_128, nullptr},
        {"129 entries", many, "ZIP has too many entries (maximum 128)"},
        {"two ROMs", {{"a.z64", rom}, {"b.n64", rom}}, "ZIP must contain exactly one N64 ROM"},
        {"first encrypted", {{"a.z64", rom, false, true}, {"b.z64", rom}}, "Encrypted or unsupported ZIP ROM"},
        {"4 MiB entry",
         {{"half.z64", std::vector<uint8_t>(rom.begin(), rom.begin() + kRomSize / 2)}, {"game.bin", rom}},
         "ZIP ROM must expand to exactly 8 MiB"},
        {"damaged CRC", {{"game.z64", rom, false, false, true}}, "ZIP ROM extraction or checksum failed"},
        {"directory named like a ROM", {{"dir.z64", {}, false, false, false, true}}, "ZIP contains no N64 ROM"},
        {"empty archive", {}, "ZIP contains no N64 ROM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> zip = test::make_zip(c.entries);
        if (c.error) {
            EXPECT_EQ(error_of([&] { extract_zip_rom(rom_bytes(zip)); }), c.error);
        } else {
            EXPECT_EQ(plain(extract_zip_rom(rom_bytes(zip))), rom);
        }
    }
    EXPECT_EQ(error_of([&] { extract_zip_rom({'P', 'K', 5, 6}); }), "Invalid ZIP archive");
}

TEST(ExecutableOverlayTest, HeaderTrailerAndInflateRules) {
    const std::vector<uint8_t> contents(100, 7);
    const std::vector<uint8_t> deflated = test::deflate_runs(contents);
    auto member = [&](uint8_t flags, std::vector<uint8_t> header_tail, uint32_t size_field) {
        std::vector<uint8_t> m = {0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 3};
        m.reserve(m.size() + header_tail.size() + deflated.size() + 8);
        m.insert(m.end(), header_tail.begin(), header_tail.end());
        m.insert(m.end(), deflated.begin(), deflated.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0L, contents.data(), static_cast<uInt>(contents.size())));
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(size_field >> (8 * i)));
        return m;
    };
    EXPECT_EQ(plain(inflate_executable_overlay(member(0, {}, 100), 100)), contents);
    EXPECT_EQ(plain(inflate_executable_overlay(member(0x02, {0xDE, 0xAD}, 100), 100)), contents);  // header CRC skipped
    EXPECT_EQ(plain(inflate_executable_overlay(member(0x04, {2, 0, 'x', 'y'}, 100), 100)), contents);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t expected;
        const char* error;
    };
    std::vector<uint8_t> name_to_end = {0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3};
    name_to_end.insert(name_to_end.end(), 20, 'n');
    std::vector<uint8_t> short_extra = {0x1F, 0x8B, 8, 0x04, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"short", std::vector<uint8_t>(17, 0), 100, "Invalid executable overlay header"},
        {"reserved flag", member(0x20, {}, 100), 100, "Invalid executable overlay header"},
        {"wrong method",
         [&] {
             auto m = member(0, {}, 100);
             m[2] = 7;
             return m;
         }(),
         100, "Invalid executable overlay header"},
        {"extra in a tiny member", short_extra, 100, "Truncated overlay extra header"},
        {"extra too long", member(0x04, {0xFF, 0x7F}, 100), 100, "Invalid overlay extra header"},
        {"name to the end", name_to_end, 100, "Truncated overlay name/comment"},
        {"trailer size differs", member(0, {}, 99), 100, "Executable overlay size mismatch"},
        {"one byte more than expected", member(0, {}, 99), 99, "Executable overlay inflate/checksum failed"},
        {"bad CRC",
         [&] {
             auto m = member(0, {}, 100);
             m[m.size() - 8] ^= 1;
             return m;
         }(),
         100, "Executable overlay inflate/checksum failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of([&] { inflate_executable_overlay(c.bytes, c.expected); }), c.error);
    }
    std::vector<uint8_t> crc_to_end = {0x1F, 0x8B, 8, 0x02, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    crc_to_end.resize(10 + 1 + 8);
    EXPECT_EQ(error_of([&] { inflate_executable_overlay(crc_to_end, 0); }), "Truncated overlay header checksum");
}

}  // namespace
}  // namespace qv
