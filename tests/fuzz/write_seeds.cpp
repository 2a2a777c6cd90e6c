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

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "host/input/controls.h"
#include "host/input/controls_json.h"
#include "host/persistence/controller_pak_file.h"
#include "host/persistence/eeprom_file.h"
#include "host/persistence/json_file.h"
#include "host/persistence/settings_file.h"
#include "renderer/base/matrix4.h"
#include "renderer/base/user_configuration.h"
#include "renderer/textures/replacement_database.h"
#include "tests/fuzz/guest_image_input.h"
#include "tests/support/audio_command_encoder.h"
#include "tests/support/dds_file.h"
#include "tests/support/deflate_corpus.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/rsp_fixture.h"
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

// A fuzz input's chunk holding what lies in guest RAM at [address, address + size).
void append_guest_region(std::vector<uint8_t>& input, const uint8_t* rdram, uint32_t address, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    copy_from_guest(rdram, address, bytes);
    fuzz::append_image_chunk(input, 0, address - kGuestBase, bytes);
}

// Graphics tasks for the display-list walk: a task header (walk and family, microcode text and
// data, list, raw end), then the guest RAM regions the list reads.
void write_display_lists(Seeds& seeds) {
    constexpr uint32_t kText = 0x80100000, kData = 0x80101000;
    constexpr uint32_t kList = 0x80200000, kCalled = 0x80201000, kRawList = 0x80202000;
    constexpr uint32_t kMatrix = 0x80210000, kViewport = 0x80210100, kVertices = 0x80210200;
    constexpr uint32_t kTexture = 0x80220000, kColor = 0x00300000, kDepth = 0x00380000;
    GuestRam ram = allocate_guest_ram();
    uint8_t* rdram = ram.get();
    write_fixed_matrix(rdram, kMatrix, Kiln::kIdentityMatrix);
    write_viewport(rdram, kViewport, {640, 480, 511, 0, 640, 480, 511, 0});
    write_guest_vertices(rdram, kVertices,
                         {{.x = -1, .y = -1, .s = 0, .t = 0, .r = 255, .a = 255},
                          {.x = 1, .y = -1, .s = 1024, .t = 0, .g = 255, .a = 255},
                          {.x = 0, .y = 1, .s = 512, .t = 1024, .b = 255, .a = 255},
                          {.x = 1, .y = 1, .s = 1024, .t = 1024, .r = 128, .g = 128, .a = 255}});
    std::vector<uint8_t> texels(32 * 32 * 2);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 13 + 5);
    copy_to_guest(rdram, kTexture, texels);

    // The called list: a textured rectangle and a fill, then the end.
    GfxCursor called(rdram, kCalled);
    f3d::set_texture_image(called, f3d::kRgba, f3d::kSize16, 32, physical_address(kTexture));
    f3d::set_tile(called, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, {});
    f3d::load_sync(called);
    f3d::load_block(called, 7, 32 * 32 - 1, 256);
    f3d::pipe_sync(called);
    f3d::set_tile(called, f3d::kRgba, f3d::kSize16, 8, 0, 0, 0,
                  {.cm_t = f3d::kClamp, .mask_t = 5, .cm_s = f3d::kMirror, .mask_s = 5});
    f3d::set_tile_size(called, 0, 0, 0, 31 * 4, 31 * 4);
    f3d::scissored_texture_rectangle(called, -8, 16, 160, 120, 0, 0, 0, 1024, 1024);
    f3d::set_other_mode_h(called, 20, 2, 3u << 20);  // fill cycle
    f3d::set_fill_color(called, 0x00010001);
    f3d::fill_rectangle(called, 10, 10, 100, 50);
    f3d::end_list(called);
    const uint32_t called_end = called.address();

    // The task's list: images, modes, a camera, vertices and triangles, the call, the frame's end.
    GfxCursor list(rdram, kList);
    f3d::set_color_image(list, f3d::kRgba, f3d::kSize16, 320, kColor);
    f3d::set_depth_image(list, kDepth);
    f3d::set_scissor(list, 0, 0, 320 * 4, 240 * 4);
    f3d::set_other_mode_h(list, 20, 2, 0);
    f3d::set_other_mode_l(list, 0, 32, 0x00552078);
    f3d::set_combine(list, 0x00127E24, 0xFFFFF9FC);
    f3d::set_prim_color(list, 0, 0, 0xFF8040FF);
    f3d::set_env_color(list, 0x20406080);
    f3d::set_geometry_mode(list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack);
    f3d::texture(list, 0x8000, 0x8000, 0, 0, true);
    f3d::matrix(list, f3d::kMtxProjection | f3d::kMtxLoad, physical_address(kMatrix));
    f3d::matrix(list, f3d::kMtxLoad | f3d::kMtxPush, physical_address(kMatrix));
    f3d::move_mem(list, 0x80, physical_address(kViewport));
    f3d::segment(list, 1, physical_address(kVertices));
    f3d::vertices(list, 4, 0, segmented_address(1, 0));
    f3d::triangle(list, 0, 1, 2);
    f3d::triangle(list, 1, 3, 2);
    f3d::pop_matrix(list);
    f3d::call_list(list, physical_address(kCalled));
    f3d::clear_geometry_mode(list, f3d::kCullBack);
    f3d::cull_list(list, 0, 3);
    f3d::full_sync(list);
    f3d::end_list(list);
    const uint32_t list_end = list.address();

    // A raw RDP list: an image, a fill and the frame's end, the last command cut by the list's end.
    GfxCursor raw(rdram, kRawList);
    f3d::set_color_image(raw, f3d::kRgba, f3d::kSize16, 320, kColor);
    f3d::set_other_mode_h(raw, 20, 2, 3u << 20);
    f3d::set_fill_color(raw, 0xF801F801);
    f3d::fill_rectangle(raw, 0, 0, 319, 239);
    f3d::full_sync(raw);
    const uint32_t raw_end = raw.address();

    auto task = [&](uint8_t walk, uint32_t start, uint32_t end) {
        std::vector<uint8_t> input{walk};
        for (uint32_t word : {physical_address(kText), physical_address(kData), physical_address(start), end}) {
            fuzz::append_big_endian(input, word);
        }
        append_guest_region(input, rdram, kList, list_end - kList);
        append_guest_region(input, rdram, kCalled, called_end - kCalled);
        append_guest_region(input, rdram, kRawList, raw_end - kRawList);
        append_guest_region(input, rdram, kMatrix, 64);
        append_guest_region(input, rdram, kViewport, 16);
        append_guest_region(input, rdram, kVertices, 64);
        append_guest_region(input, rdram, kTexture, static_cast<uint32_t>(texels.size()));
        return input;
    };
    const struct {
        const char* name;
        Kiln::UcodeFamily family;
    } families[] = {{"f3d.bin", Kiln::UcodeFamily::F3D},
                    {"f3dex.bin", Kiln::UcodeFamily::F3DEX},
                    {"f3dex2.bin", Kiln::UcodeFamily::F3DEX2},
                    {"f3dzex.bin", Kiln::UcodeFamily::F3DZEX},
                    {"s2dex.bin", Kiln::UcodeFamily::S2DEX},
                    {"s2dex2.bin", Kiln::UcodeFamily::S2DEX2},
                    {"l3dex2.bin", Kiln::UcodeFamily::L3DEX2},
                    {"f3d-tri4.bin", Kiln::UcodeFamily::F3DTri4},
                    {"f3d-packed.bin", Kiln::UcodeFamily::F3DPackedVtx},
                    {"f3d-div5.bin", Kiln::UcodeFamily::F3DDiv5}};
    for (const auto& entry : families) {
        seeds.add("fuzz_display_list", entry.name, task(static_cast<uint8_t>(entry.family), kList, 0));
    }
    seeds.add("fuzz_display_list", "f3d-two-tasks.bin",
              task(0x40 | static_cast<uint8_t>(Kiln::UcodeFamily::F3D), kList, 0));
    seeds.add("fuzz_display_list", "raw.bin", task(0x80, kRawList, physical_address(raw_end)));
    seeds.add("fuzz_display_list", "raw-cut.bin", task(0xC0, kRawList, physical_address(raw_end) - 4));
}

// Audio tasks for the microcode: the list's address and length, then the list, its sample
// data, codebook and states in guest RAM, and for one seed a change of DMEM's constants.
void write_audio_lists(Seeds& seeds) {
    using namespace audio_command;
    constexpr uint32_t kList = 0x80300000, kSamples = 0x80100000, kCodebook = 0x80280000;
    constexpr uint32_t kStates = 0x80290000, kOutput = 0x802C0000;
    constexpr uint32_t kIn = 0x000, kOut = 0x140, kLeft = 0x440, kRight = 0x580, kWetLeft = 0x6C0, kWetRight = 0x800;
    GuestRam ram = allocate_guest_ram();
    uint8_t* rdram = ram.get();
    std::vector<uint8_t> samples = pattern(9 * 24);
    for (size_t i = 0; i < samples.size(); i += 9) samples[i] = static_cast<uint8_t>((i % 7) << 4 | (i & 1));
    copy_to_guest(rdram, kSamples, samples);
    for (uint32_t i = 0; i < 32; ++i) write_s16(rdram, kCodebook + 2 * i, static_cast<int16_t>(i * 97 - 1500));

    const uint32_t n = 160;
    const uint32_t state = physical_address(kStates);
    AudioCommandList voice;
    voice << a_segment(1, physical_address(kStates)) << a_clearbuff(kLeft, 2 * n) << a_clearbuff(kRight, 2 * n)
          << a_clearbuff(kWetLeft, 2 * n) << a_clearbuff(kWetRight, 2 * n)
          << a_loadadpcm(64, physical_address(kCodebook)) << a_setbuff(0, kIn, 0, 9 * 12)
          << a_loadbuff(physical_address(kSamples)) << a_setbuff(0, kIn, kOut, 32 * 12) << a_adpcm(A_INIT, state)
          << a_setloop(physical_address(kSamples)) << a_setbuff(0, kOut + 32, kIn, 2 * n)
          << a_resample(A_INIT, 0x7000, state + 0x20) << a_setbuff(0, kIn, kLeft, 2 * n)
          << a_setbuff(A_AUX, kRight, kWetLeft, kWetRight) << a_setvol(A_VOL | A_LEFT, 0x3000, 0)
          << a_setvol(A_VOL, 0x2000, 0) << a_setvol(A_LEFT, 0x5000, 0x00010000) << a_setvol(0, 0x1000, 0xFFFF0000)
          << a_setvol(A_AUX, 0x7000, 0x3000) << a_envmixer(A_INIT | A_AUX, state + 0x40)
          << a_setbuff(0, kWetLeft, kOut, 2 * n) << a_polef(A_INIT, 0x4000, state + 0x80)
          << a_mixer(0, 0x5000, kOut, kLeft) << a_dmemmove(kLeft, kIn, 2 * n) << a_setbuff(0, 0, 0, 2 * n)
          << a_interleave(kLeft, kRight) << a_setbuff(0, 0, 0, 4 * n) << a_savebuff(physical_address(kOutput));
    const uint32_t voice_bytes = voice.write(rdram, kList);

    auto task = [&](uint32_t list_bytes) {
        std::vector<uint8_t> input;
        fuzz::append_big_endian(input, physical_address(kList));
        fuzz::append_big_endian(input, list_bytes);
        append_guest_region(input, rdram, kList, voice_bytes);
        append_guest_region(input, rdram, kSamples, static_cast<uint32_t>(samples.size()));
        append_guest_region(input, rdram, kCodebook, 64);
        return input;
    };
    seeds.add("fuzz_audio_microcode", "voice.bin", task(voice_bytes));
    seeds.add("fuzz_audio_microcode", "voice-cut.bin", task(voice_bytes - 12));
    // The same list over other constants (ADPCM scale, mixing gain) and samples already in the dry buffer.
    std::vector<uint8_t> changed = task(voice_bytes);
    const uint8_t constants[] = {0x00, 0x40, 0x10, 0x00, 0x40, 0x00, 0x00, 0x00};
    fuzz::append_image_chunk(changed, 1, 0x008, constants);
    fuzz::append_image_chunk(changed, 1, 0x5C0 + kLeft, pattern(64));
    seeds.add("fuzz_audio_microcode", "changed-dmem.bin", changed);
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
    qv::test::write_display_lists(seeds);
    qv::test::write_audio_lists(seeds);
    qv::test::write_texture_packs(seeds);
    return 0;
}
