// Writes the seed corpora of the fuzz targets, one folder per target below the
// folder given, with the program's own writers and the tests' fixture writers:
//     fuzz_write_seeds tests/fuzz/corpus
// The written files are kept in the tree; rerun this after a format changes.
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/input/controls.h"
#include "host/input/controls_json.h"
#include "host/persistence/controller_pak_file.h"
#include "host/persistence/eeprom_file.h"
#include "host/persistence/json_file.h"
#include "host/persistence/settings_file.h"
#include "renderer/app/user_configuration.h"
#include "renderer/textures/replacement_database.h"
#include "tests/support/dds_file.h"
#include "tests/support/deflate_corpus.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace qv::test {
namespace {

class Seeds {
public:
    explicit Seeds(std::filesystem::path root) : root_(std::move(root)) {}
    void add(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
        std::filesystem::create_directories(root_ / target);
        write_test_file(root_ / target / name, bytes);
    }
    void add(const std::string& target, const std::string& name, const std::string& text) {
        add(target, name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

private:
    std::filesystem::path root_;
};

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// A PNG file of one IDAT chunk: rows of `row_bytes` bytes, each after filter byte 0 (none).
std::vector<uint8_t> png_file(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type,
                              size_t row_bytes) {
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&file](const char* type, const std::vector<uint8_t>& body) {
        const uint32_t length = static_cast<uint32_t>(body.size());
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(length >> shift));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        file.insert(file.end(), typed.begin(), typed.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(crc >> shift));
    };
    std::vector<uint8_t> header;
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
    }
    header.insert(header.end(), {bit_depth, color_type, 0, 0, 0});
    chunk("IHDR", header);
    std::vector<uint8_t> rows;
    const std::vector<uint8_t> row = pattern(row_bytes);
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packed_size);
    compress(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packed_size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return file;
}

void write_saves(Seeds& seeds) {
    TempDir temp;
    Settings settings;
    settings.scale = 2.5;
    settings.volume = 40;
    save_settings(temp / "settings.json", settings);
    seeds.add("fuzz_settings", "settings.json", read_test_file(temp / "settings.json"));

    EepromImage image{};
    std::vector<uint8_t> bytes = pattern(kEepromBytes);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    seeds.add("fuzz_eeprom", "raw.bin", bytes);
    seeds.add("fuzz_eeprom", "record.bin", make_eeprom_record(image));

    PakNoteSlots slots;
    seeds.add("fuzz_controller_pak", "empty.bin", serialize_controller_pak(slots));
    PakNote note;
    note.company_code = 0x3456;
    note.game_code = 0x4E515645;
    note.game_name = {0x1A, 0x1B, 0x1C};
    note.ext_name = {0x0F};
    note.written = true;
    note.data = pattern(512);
    slots[0] = note;
    note.data = pattern(256);
    slots[5] = note;
    seeds.add("fuzz_controller_pak", "two-notes.bin", serialize_controller_pak(slots));

    Controls controls = make_default_controls();
    seeds.add("fuzz_controls", "controls.json",
              dump_json_bytes(controls_to_json(nlohmann::json::object(), controls), "too large"));
}

void write_rom_intake(Seeds& seeds) {
    // The synthetic image's header and boot code, then zeros: a whole image in a few kilobytes.
    std::vector<uint8_t> rom = make_synthetic_rom();
    std::fill(rom.begin() + 0x1000, rom.end(), 0);
    seeds.add("fuzz_zip_rom", "rom.zip",
              make_zip({{.name = "readme.txt", .data = {'h', 'i'}}, {.name = "game.z64", .data = rom, .deflate = true}}));
    seeds.add("fuzz_zip_rom", "zip64.zip", make_zip({{.name = "game.n64", .data = rom, .deflate = true, .zip64 = true}}));

    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> contents = default_overlay_contents(i);
        contents.resize(4096);
        std::vector<uint8_t> member = zlib_gzip_member(contents, 9);
        std::vector<uint8_t> input{static_cast<uint8_t>(contents.size()), static_cast<uint8_t>(contents.size() >> 8)};
        input.insert(input.end(), member.begin(), member.end());
        seeds.add("fuzz_executable_overlay", "overlay" + std::to_string(i) + ".bin", input);
    }
}

void write_guest_inflate(Seeds& seeds) {
    // The accelerator byte, then raw DEFLATE streams of each block kind.
    const std::vector<uint8_t> data = deflate_corpus(6000, 11);
    struct Stream {
        const char* name;
        uint8_t accelerator;
        std::vector<uint8_t> bytes;
    };
    const Stream streams[] = {
        {"dynamic.bin", 1, zlib_raw_deflate(data, 9)},
        {"dynamic-walk.bin", 0, zlib_raw_deflate(data, 6)},
        {"fixed.bin", 1, zlib_raw_deflate(data, 6, Z_FIXED)},
        {"stored.bin", 0, zlib_raw_deflate(std::vector<uint8_t>(data.begin(), data.begin() + 300), 0)},
        {"rle.bin", 1, zlib_raw_deflate(data, 6, Z_RLE)},
    };
    for (const Stream& stream : streams) {
        std::vector<uint8_t> input{stream.accelerator};
        input.insert(input.end(), stream.bytes.begin(), stream.bytes.end());
        seeds.add("fuzz_guest_inflate", stream.name, input);
    }
}

void write_texture_packs(Seeds& seeds) {
    Kiln::ReplacementDatabase database;
    database.textures.push_back({"tex/a", {"0123456789abcdef", "rice#1"}, Kiln::ReplacementOperation::Preload,
                                 Kiln::ReplacementShift::Half});
    database.textures.push_back({"ui/b.png", {"fedcba9876543210", ""}, Kiln::ReplacementOperation::Auto,
                                 Kiln::ReplacementShift::Auto});
    database.operationFilters.push_back({"ui/*", Kiln::ReplacementOperation::Stall});
    database.shiftFilters.push_back({"tex/?", Kiln::ReplacementShift::None});
    database.extraFiles.push_back("notes.txt");
    std::ostringstream text;
    Kiln::writeReplacementDatabase(database, text);
    seeds.add("fuzz_replacement_database", "kiln.json", text.str());

    const std::string document = text.str();
    const std::vector<uint8_t> dds = ddsFile({.flags = 0x20000, .height = 8, .width = 8, .mips = 2,
                                              .pixelFlags = 0x4, .fourCC = fourCC("DXT1")}, 40);
    seeds.add("fuzz_zip_pack", "pack.ktz",
              make_zip({{.name = "kiln.json", .data = {document.begin(), document.end()}},
                        {.name = "pack/tex/a.dds", .data = dds, .deflate = true},
                        {.name = "pack\\ui\\b.png", .data = deflate_corpus(2048, 3), .zstd = true},
                        {.name = "pack", .directory = true},
                        {.name = "pack/bad.bin", .data = pattern(64), .damage_crc = true}}));

    seeds.add("fuzz_dds_header", "dxt1-mips.dds", dds);
    seeds.add("fuzz_dds_header", "rgba8.dds",
              ddsFile({.height = 4, .width = 5, .pixelFlags = 0x40, .bits = 32, .r = 0xFF, .g = 0xFF00,
                       .b = 0xFF0000, .a = 0xFF000000}, 80));
    seeds.add("fuzz_dds_header", "dx10-array.dds",
              ddsFile({.height = 16, .width = 16, .mips = 5, .dx10 = true, .dxgi = 98, .arraySize = 2}, 512));
    seeds.add("fuzz_dds_header", "cube.dds",
              ddsFile({.height = 4, .width = 4, .pixelFlags = 0x4, .fourCC = fourCC("DXT5"), .caps2 = 0xFE00}, 96));

    seeds.add("fuzz_png", "rgba8.png", png_file(5, 3, 8, 6, 20));
    seeds.add("fuzz_png", "grey16.png", png_file(4, 4, 16, 0, 8));

    Kiln::UserConfiguration configuration;
    configuration.resolution = Kiln::UserConfiguration::Resolution::Manual;
    configuration.aspectTarget = 1.5;
    std::ostringstream configurationText;
    configuration.write(configurationText);
    seeds.add("fuzz_user_configuration", "kiln.json", configurationText.str());
}

}  // namespace
}  // namespace qv::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    qv::test::Seeds seeds{std::filesystem::path(argv[1])};
    qv::test::write_saves(seeds);
    qv::test::write_rom_intake(seeds);
    qv::test::write_guest_inflate(seeds);
    qv::test::write_texture_packs(seeds);
    return 0;
}
