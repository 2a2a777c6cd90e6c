


#include "core/guest/guest_memory.h"
#include "host/rom/executable_overlay.h"
#include "host/rom/rom_image.h"
#include "tests/support/audio_bank_builder.h"
#include "tests/support/audio_microcode_data.h"
#include "tests/support/big_endian_bytes.h"
#include "tests/support/code_segment.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/fixture_frame_boot.h"
#include "tests/support/inflate_tables.h"
#include "tests/support/lzss_writer.h"
#include "tests/support/print_engine_data.h"
#include "tests/support/rgba5551_texel.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sequence_builders.h"
#include "tests/support/synth_fixture.h"
#include "tests/support/synthetic_effects.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level_end.h"
#include "tests/support/synthetic_level_select.h"
#include "tests/support/synthetic_message.h"
#include "tests/support/synthetic_pause_screen.h"
#include "tests/support/synthetic_rom.h"
#include <iterator>
#include <stdexcept>
#include <utility>
#include <zlib.h>
#include "tests/translated/math/float_math_seed.h"

namespace qv::test {

const char kFixtureRomSha1[] = OSTRIVEL_FIXTURE_ROM_SHA1;

namespace {

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t crc_of(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 4);
    put_u32(out, static_cast<uint32_t>(out.size() - 4), v);
}

// Words of the code segment's data that the boot reads: the front-end
// segment's compressed range, and the address of the sound player's record
// (placed in the data's unused tail).
constexpr uint32_t kCodeSegment = 0x802447C0;
constexpr uint32_t kFrontEndRangeWords = 0x802FDB30;
constexpr uint32_t kSoundPlayerWord = 0x802E8CEC;
constexpr uint32_t kSoundPlayerRecord = 0x8030F480;

constexpr uint32_t kDefaultTempo = 0x8030DD94;  // f32, microseconds per quarter note
constexpr uint32_t kAudioMicrocodeData = 0x8030EB90;
// Where the game's graphics tasks name their microcode; the image carries the
// frame boot's synthetic one there, which the test programs register.
constexpr uint32_t kGraphicsMicrocodeText = 0x802E53F0;
constexpr uint32_t kGraphicsMicrocodeData = 0x8030E390;
// Where the cell visibility test's task names its microcode, the variant that
// writes its output to memory.
constexpr uint32_t kMemoryOutputMicrocodeText = 0x802E77B0;
constexpr uint32_t kMemoryOutputMicrocodeData = 0x8030EE60;
// The game's VI mode table: the scheduler's start sets mode 2 (NTSC) or 16.
constexpr uint32_t kViModeTable = 0x80306E70;
constexpr uint32_t kViModeSize = 80;
constexpr uint32_t kViModes[] = {2, 16};
constexpr uint32_t kFrontEndSegment = 0x801E7000;

// Copies the bytes of guest memory that overlay i loads over its contents, in
// ROM byte order (zeros leave the contents as they are).
void copy_overlay_data(const uint8_t* rdram, int i, std::vector<uint8_t>& contents) {
    const uint32_t base = i < 2 ? kCodeSegment + (i == 0 ? 0 : kExecutableOverlays[0].inflated_size)
                                : kFrontEndSegment + (i == 2 ? 0 : kExecutableOverlays[2].inflated_size);
    for (uint32_t k = 0; k < contents.size(); ++k) {
        if (const uint8_t byte = read_u8(rdram, base + k); byte != 0) contents[k] = byte;
    }
}

// The game data of the code segment (overlays one and two) that the boot
// reads, written into a scratch guest memory by the tests' own writers and
// copied over overlay i's contents in ROM byte order.
void place_code_segment_data(int i, std::vector<uint8_t>& contents) {
    std::vector<uint8_t> scratch(kRdramSize, 0);
    uint8_t* rdram = scratch.data();
    write_u32(rdram, kFrontEndRangeWords, kExecutableOverlays[2].rom_offset);
    write_u32(rdram, kFrontEndRangeWords + 4, kExecutableOverlays[3].rom_offset + kExecutableOverlays[3].stored_size);
    write_u32(rdram, kSoundPlayerWord, kSoundPlayerRecord);
    seed_synth_game_data(rdram);
    write_f32(rdram, kDefaultTempo, 500000.0f);
    AudioMicrocodeData{}.install(rdram, kAudioMicrocodeData);
    seed_inflate_tables(rdram);  // every gzip member the game reads goes through them
    write_frame_boot_microcode(rdram, kGraphicsMicrocodeText, kGraphicsMicrocodeData);
    write_memory_output_microcode(rdram, kMemoryOutputMicrocodeText, kMemoryOutputMicrocodeData);
    for (uint32_t mode : kViModes) write_vi_mode(rdram, kViModeTable + mode * kViModeSize);
    // The math routines' constants and tables: the float sine and cosine, the
    // graphics matrices, the fixed-point sine and the arc tables.
    seed_trig_constants(rdram);
    code_segment::seed_graphics_matrix_constants(rdram);
    code_segment::seed_sine_constants(rdram);
    code_segment::seed_sine_table(rdram);
    code_segment::seed_arctan_table(rdram);
    code_segment::seed_arcsin_tables(rdram);
    write_print_engine_data(rdram);
    write_synthetic_frontend_code_data(rdram);
    write_synthetic_pause_screen(rdram);
    seed_synthetic_level_code_data(rdram);
    write_synthetic_level_select_code_data(rdram);
    write_synthetic_effects(rdram);
    write_synthetic_level_end_code_data(rdram);
    write_synthetic_message_code_data(rdram);
    copy_overlay_data(rdram, i, contents);
}

// The front-end segment's data (overlays three and four), likewise.
void place_frontend_segment_data(int i, std::vector<uint8_t>& contents) {
    std::vector<uint8_t> scratch(kRdramSize, 0);
    write_synthetic_frontend_segment(scratch.data());
    write_synthetic_level_select_segment(scratch.data());
    write_synthetic_level_end_segment(scratch.data());
    copy_overlay_data(scratch.data(), i, contents);
}

// The audio start-up's data: two bank files (block-decoded with a 2^13-byte
// window) with their samples, and the sequence file with 66 tracks.
constexpr uint32_t kMusicBankRom = 0x350950, kMusicBankBytes = 0x3050, kMusicSamplesRom = 0x3539A0;
constexpr uint32_t kSfxBankRom = 0x3A1920, kSfxBankBytes = 0x2FA0, kSfxSamplesRom = 0x3A48C0;
constexpr uint32_t kBankWindowBits = 13;
constexpr uint32_t kBackgroundWindowBits = 13;
constexpr uint32_t kSequenceFileRom = 0x44F5C0;
constexpr int kTrackCount = 66;
constexpr uint32_t kWaveBytes = 0x200;
constexpr uint32_t kWavePeriod = 32;
constexpr uint32_t kCommonListsWindowBits = 10;
constexpr uint32_t kCommonListsBytes = 0xC0;

// A bank of one instrument whose sounds loop a raw 16-bit wave at sample
// offset 0: the music bank's instrument has one sound; the effects bank's has
// one for each effect id the game plays (ids count from 1), each played at
// once (no delay) and ending its chain. The sound player reads an effect's
// key map's highest key as its flags (repeat, pitch glide, past the voice
// limit) and effect level, so the effects' key maps end at key 0: no flag.
// A note sustains until its sequence lets it go; an effect rises, holds for a
// third of a second (the sound player releases it when its decay ends) and
// fades, long enough to be heard and measured.
constexpr int kEffectSounds = 200;
constexpr uint8_t kMusicKeyMax = 127, kEffectKeyMax = 0;
constexpr BankFileBuilder::Envelope kMusicEnvelope{.attack_time = 2000, .decay_time = 500000, .release_time = 20000};
constexpr BankFileBuilder::Envelope kEffectEnvelope{
    .attack_time = 2000, .decay_time = 330000, .release_time = 20000, .decay_volume = 127};

std::vector<uint8_t> looping_bank_file(int sounds, uint8_t key_max, const BankFileBuilder::Envelope& envelope) {
    BankFileBuilder file(1);
    const uint32_t loop = file.add_raw_loop(0, kWaveBytes / 2 - 32, 0xFFFFFFFF);
    const uint32_t wave = file.add_wavetable({.base = 0, .len = kWaveBytes, .type = 1, .loop = loop});
    const uint32_t sound = file.add_sound({.envelope = file.add_envelope(envelope),
                                           .key_map = file.add_key_map({.velocity_max = 0, .key_max = key_max}),
                                           .wavetable = wave});
    file.add_bank(0, {file.add_instrument({.sounds = std::vector<uint32_t>(static_cast<size_t>(sounds), sound)})});
    return file.bytes();
}

// A triangle wave of kWavePeriod samples, big-endian, loud enough to measure in the mix.
std::vector<uint8_t> tone_wave() {
    std::vector<uint8_t> wave(kWaveBytes);
    constexpr uint32_t kHalf = kWavePeriod / 2;
    for (uint32_t i = 0; i < kWaveBytes / 2; ++i) {
        const uint32_t phase = i % kWavePeriod;
        const auto rise = static_cast<int32_t>(phase < kHalf ? phase : kWavePeriod - phase);
        const auto sample = static_cast<int16_t>(rise * 1536 - 12288);
        wave[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
        wave[2 * i + 1] = static_cast<uint8_t>(sample);
    }
    return wave;
}

void place_compressed_bank(std::vector<uint8_t>& rom, uint32_t offset, uint32_t stored_bytes, int sounds,
                           uint8_t key_max, const BankFileBuilder::Envelope& envelope) {
    const std::vector<uint8_t> packed = lzss_compress(looping_bank_file(sounds, key_max, envelope), kBankWindowBits);
    if (packed.size() > stored_bytes) throw std::length_error("bank file does not fit");
    place_in_rom(rom, offset, packed);
}

// Every track is one short note on channel 0, then the track's end.
void place_sequence_file(std::vector<uint8_t>& rom) {
    CompactSequenceBuilder sequence(96);
    sequence.track(0).delta(0).note_on(0, 60, 64, 96).delta(960).end();
    const std::vector<uint8_t> bytes = sequence.bytes();
    const auto offset = static_cast<uint32_t>(4 + 8 * kTrackCount);
    const std::vector<std::pair<uint32_t, int32_t>> entries(kTrackCount, {offset, static_cast<int32_t>(bytes.size())});
    place_in_rom(rom, kSequenceFileRom, sequence_directory(entries));
    place_in_rom(rom, kSequenceFileRom + offset, bytes);
}

// A 16-bit intensity-alpha texel.
constexpr uint16_t ia16(uint8_t intensity, uint8_t alpha) { return static_cast<uint16_t>(intensity << 8 | alpha); }

void place_resource_pack(std::vector<uint8_t>& rom, int pack) {
    const std::vector<uint8_t> bytes = synthetic_resource_pack(pack);
    const SyntheticRomBlock block = kSyntheticResourcePacks[pack];
    // Header and table in the first member, the display list in the second.
    const uint32_t split = 0x40;
    const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + split);
    const std::vector<uint8_t> second(bytes.begin() + split, bytes.end());
    const size_t first_size = block.stored_length / 2;
    std::vector<uint8_t> members = make_gzip_member(first, first_size);
    const std::vector<uint8_t> more = make_gzip_member(second, block.stored_length - first_size);
    members.insert(members.end(), more.begin(), more.end());
    place_in_rom(rom, block.rom, members);
}

// The ROM item store: every item of the index empty but the level's (its
// textures), the effect sprites' frames, the text printer's glyphs, the
// level end's rank pictures, the slot ticker's icons and the message
// window's pictures.
constexpr uint32_t kStoreItems = 4094;  // as many as the index holds with its bounding entry

void place_item_store(std::vector<uint8_t>& rom) {
    RomItemStore store;
    for (uint32_t item = 0; item < kStoreItems; ++item) {
        if (std::optional<RomItem> glyph = synthetic_glyph_item(item)) {
            store.add(*glyph);
        } else if (std::optional<RomItem> level = synthetic_level_item(item)) {
            store.add(*level);
        } else if (std::optional<RomItem> effect = synthetic_effect_item(item)) {
            store.add(*effect);
        } else if (std::optional<RomItem> end = synthetic_level_end_item(item)) {
            store.add(*end);
        } else if (std::optional<RomItem> icon = synthetic_ticker_icon_item(item)) {
            store.add(*icon);
        } else if (std::optional<RomItem> message = synthetic_message_item(item)) {
            store.add(*message);
        } else {
            store.add(stored_item({}));
        }
    }
    const std::vector<uint8_t> image = store.rom();
    const uint32_t end = store.rom_offset(kStoreItems - 1) + store.dma_size(kStoreItems - 1);
    place_in_rom(rom, RomItemStore::kBase,
                 std::vector<uint8_t>(image.begin() + RomItemStore::kBase, image.begin() + end));
}

void place_game_data(std::vector<uint8_t>& rom) {
    place_item_store(rom);
    place_synthetic_level(rom);
    place_synthetic_level_select(rom);
    place_compressed_bank(rom, kMusicBankRom, kMusicBankBytes, 1, kMusicKeyMax, kMusicEnvelope);
    place_in_rom(rom, kMusicSamplesRom, tone_wave());
    place_compressed_bank(rom, kSfxBankRom, kSfxBankBytes, kEffectSounds, kEffectKeyMax, kEffectEnvelope);
    place_in_rom(rom, kSfxSamplesRom, tone_wave());
    place_sequence_file(rom);
    for (int pack = 0; pack < 3; ++pack) place_resource_pack(rom, pack);
    place_in_rom(rom, kSyntheticIntroLogo.rom,
                 make_gzip_member(synthetic_intro_logo(), kSyntheticIntroLogo.stored_length));
    place_in_rom(rom, kSyntheticIntroMark.rom,
                 make_gzip_member(synthetic_intro_mark(), kSyntheticIntroMark.stored_length));
    const std::vector<uint8_t> lists = lzss_compress(synthetic_common_lists(), kCommonListsWindowBits);
    if (lists.size() > kSyntheticCommonLists.stored_length) throw std::length_error("common lists do not fit");
    place_in_rom(rom, kSyntheticCommonLists.rom, lists);
    place_in_rom(rom, kSyntheticInputDisplay.rom,
                 make_gzip_member(synthetic_input_display(), kSyntheticInputDisplay.stored_length));
    place_in_rom(rom, kSyntheticDemoBank.rom, make_gzip_member(synthetic_demo_bank(), kSyntheticDemoBank.stored_length));
    place_in_rom(rom, kSyntheticAttractBanner.rom,
                 make_gzip_member(synthetic_attract_banner(), kSyntheticAttractBanner.stored_length));
    for (const auto& [block, texel] : {std::pair{kSyntheticMenuBackground, kSyntheticMenuBackgroundTexel},
                                       std::pair{kSyntheticTitleBackground, kSyntheticTitleBackgroundTexel}}) {
        const std::vector<uint8_t> background = lzss_compress(synthetic_background(texel), kBackgroundWindowBits);
        if (background.size() > block.stored_length) throw std::length_error("background does not fit");
        place_in_rom(rom, block.rom, background);
    }
    place_in_rom(rom, kSyntheticTitlePictures.rom,
                 make_gzip_member(synthetic_title_pictures(), kSyntheticTitlePictures.stored_length));
}

}  // namespace

std::vector<uint8_t> synthetic_resource_pack(int pack) {
    // Header (0x24 bytes), table at 0x28, display list at 0x40.
    constexpr uint32_t kTable = 0x28, kList = 0x40;
    std::vector<uint8_t> bytes(kList, 0);
    put_u32(bytes, 0x00, 0x5041434B);  // "PACK"
    put_u32(bytes, 0x04, static_cast<uint32_t>(pack));
    put_u32(bytes, 0x14, kTable);
    put_u32(bytes, 0x1C, kList);
    for (uint32_t i = 0; i < 6; ++i) put_u32(bytes, kTable + 4 * i, 0x01010101u * (i + 1));
    std::vector<uint32_t> list = {
        0xE7000000, 0x00000000,                                           // pipe sync
        0xFA000000, 0xC0804000u | (0x40u * static_cast<uint32_t>(pack)),  // primitive colour
    };
    // The intro screens' packs hold a model: two shaded triangles crossed on
    // the turntable's axis, in the pack's colour, so that one of them faces
    // the camera at every angle. Its vertices follow the list, in segment 6
    // (the pack's table).
    constexpr uint32_t kModelVertices = 6, kVertexSize = 16;
    const bool model = pack == 1 || pack == 2;
    if (model) {
        const uint32_t list_bytes = 8 * (static_cast<uint32_t>(list.size()) / 2 + 10);
        const uint32_t vertices = kList + list_bytes - kTable;  // the segment's offset of the vertices
        const std::vector<uint32_t> draw = {
            0x01000040, 0x07000000,  // model view, multiply: the turntable's matrix (segment 7)
            0xB6000000, 0xFFFFFFFF,  // geometry mode cleared: no culling, no lighting
            0xB7000000, 0x00000205,  // depth, shade, smooth shading
            0xFCFFFFFF, 0xFFFE793C,  // colour and alpha = shade
            0xBB000000, 0x00000000,  // texture off
            0x04000000 | (kModelVertices - 1) << 20 | kModelVertices * kVertexSize, 0x06000000 | vertices,
            0xBF000000, 0x00000A14,  // vertices 0, 1, 2
            0xBF000000, 0x001E2832,  // vertices 3, 4, 5
            0xE7000000, 0x00000000,
        };
        list.insert(list.end(), draw.begin(), draw.end());
    }
    list.insert(list.end(), {0xB8000000, 0x00000000});  // end of the list
    for (uint32_t word : list) append_be32(bytes, word);
    put_u32(bytes, 0x20, static_cast<uint32_t>(bytes.size()));
    if (model) {
        const uint32_t rgba = pack == 1 ? kSyntheticPackModelRgb[0] << 8 | 0xFF : kSyntheticPackModelRgb[1] << 8 | 0xFF;
        const int16_t corners[kModelVertices][3] = {{-80, -40, 0}, {80, -40, 0}, {0, 120, 0},
                                                    {0, -40, -80}, {0, -40, 80}, {0, 120, 0}};
        for (const auto& corner : corners) {
            for (int16_t c : corner) {
                bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8));
                bytes.push_back(static_cast<uint8_t>(c));
            }
            bytes.insert(bytes.end(), 6, 0);  // flag, s, t
            append_be32(bytes, rgba);
        }
    }
    return bytes;
}

std::vector<uint8_t> synthetic_intro_logo() {
    // Opaque white on the left half, clear on the right, each row the same.
    std::vector<uint8_t> image(256 * 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 256; ++x) image[y * 256 + x] = x < 128 ? 0xFF : 0x00;
    }
    return image;
}

std::vector<uint8_t> synthetic_intro_mark() {
    // A clear frame around an opaque white middle.
    std::vector<uint8_t> image;
    image.reserve(40 * 24 * 2);
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 0; x < 40; ++x) {
            const bool edge = x < 2 || x >= 38 || y < 2 || y >= 22;
            const uint16_t texel = edge ? ia16(0x00, 0x00) : ia16(0xFF, 0xFF);
            image.push_back(static_cast<uint8_t>(texel >> 8));
            image.push_back(static_cast<uint8_t>(texel));
        }
    }
    return image;
}

std::vector<uint8_t> synthetic_common_lists() {
    // The frames call the lists at +0x10 and +0x38; the second also sets the
    // whole 320 x 240 screen as the viewport (its record at +0x60) and the scissor.
    std::vector<uint8_t> block(kCommonListsBytes, 0);
    const uint32_t first[] = {0xE7000000, 0, 0xBA001402, 0x00000000, 0xB8000000, 0};  // one-cycle mode
    const uint32_t second[] = {
        0xE7000000, 0,
        0xB6000000, 0xFFFFFFFF,  // geometry modes cleared
        0x03800010, 0x01000060,  // the viewport, from segment 1 + 0x60
        0xED000000, 0x005003C0,  // scissor (0, 0)-(320, 240)
        0xB8000000, 0,
    };
    // Scale and translation of (160, 120) pixels in quarter pixels, depth 511.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < std::size(first); ++i) put_u32(block, 0x10 + 4 * i, first[i]);
    for (uint32_t i = 0; i < std::size(second); ++i) put_u32(block, 0x38 + 4 * i, second[i]);
    for (uint32_t i = 0; i < 8; ++i) {
        block.at(0x60 + 2 * i) = static_cast<uint8_t>(static_cast<uint16_t>(viewport[i]) >> 8);
        block.at(0x61 + 2 * i) = static_cast<uint8_t>(viewport[i]);
    }
    return block;
}

std::vector<uint8_t> synthetic_input_display() {
    // A grey picture, a white dot, shoulder and trigger, all opaque (texels of
    // two equal bytes, which the run writer packs).
    constexpr uint32_t kPicture = 0x3200, kDot = 0xF0, kShoulder = 0x180, kTrigger = 0x480;
    std::vector<uint8_t> images;
    auto fill = [&](uint32_t bytes, uint16_t texel) {
        for (uint32_t i = 0; i < bytes / 2; ++i) {
            images.push_back(static_cast<uint8_t>(texel >> 8));
            images.push_back(static_cast<uint8_t>(texel));
        }
    };
    fill(kPicture, 0xA5A5);  // 16-bit RGBA (5, 5, 5, 1): (20, 22, 18, 1)
    fill(kDot, ia16(0xFF, 0xFF));
    fill(kShoulder, 0xFFFF);
    fill(kTrigger, 0xFFFF);
    return images;
}

std::vector<uint8_t> synthetic_demo_bank() {
    // Demos one after the other: end frame, playback length, level, vehicle
    // type, 1024 records, the extra data's length and the snapshot (the
    // motion record at rest, then x, y, z). Each demo's records stand still
    // for half a second, then walk: demo 0 ahead, demo 1 to the side. Demo 0 is
    // the intro level's, which the new game's sequence plays too; the
    // others play the demo level (both levels hold the same block).
    constexpr uint32_t kRecords = 0x0C, kExtraLength = 0x140C, kExtra = 0x140E;
    constexpr uint32_t kSnapshot = 178;
    constexpr uint32_t kRecordSize = 5;
    std::vector<uint8_t> bank;
    for (uint32_t demo = 0; demo < kSyntheticDemos; ++demo) {
        std::vector<uint8_t> record(kExtra + kSnapshot, 0);
        put_u16(record, 0x00, 150);  // end frame
        put_u16(record, 0x08, 1);    // playback length: records 0 and 1
        record[0x0A] = demo == 0 ? kSyntheticIntroLevel : kSyntheticDemoLevel;
        record[0x0B] = 0;  // on foot
        // Record 0: no buttons, the stick at rest; record 1: the stick pushed.
        record[kRecords + 2] = kSyntheticDemoRecordFrames - 1;
        record[kRecords + kRecordSize + 2] = kSyntheticDemoRecordFrames - 1;
        record[kRecords + kRecordSize + (demo == 0 ? 4 : 3)] = 48;
        put_u16(record, kExtraLength, kSnapshot);
        const std::vector<uint8_t> driver = synthetic_driver_snapshot();
        std::copy(driver.begin(), driver.end(), record.begin() + kExtra);
        bank.insert(bank.end(), record.begin(), record.end());
    }
    return bank;
}

std::vector<uint8_t> synthetic_attract_banner() {
    // Opaque white letters' band in the middle rows, clear above and below.
    std::vector<uint8_t> image(256 * 16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 256; ++x) image[y * 256 + x] = (y >= 4 && y < 12) ? 0xFF : 0x00;
    }
    return image;
}

std::vector<uint8_t> synthetic_background(uint16_t texel) {
    std::vector<uint8_t> picture;
    picture.reserve(320 * 240 * 2);
    for (uint32_t i = 0; i < 320 * 240; ++i) {
        picture.push_back(static_cast<uint8_t>(texel >> 8));
        picture.push_back(static_cast<uint8_t>(texel));
    }
    return picture;
}

std::vector<uint8_t> synthetic_title_pictures() {
    std::vector<uint8_t> pictures;
    pictures.reserve(4 * 160 * 120 * 2);
    for (uint32_t rgb : kSyntheticTitlePictureRgb) {
        const uint16_t texel = rgba5551_texel(rgb);
        for (uint32_t i = 0; i < 160 * 120; ++i) {
            pictures.push_back(static_cast<uint8_t>(texel >> 8));
            pictures.push_back(static_cast<uint8_t>(texel));
        }
    }
    return pictures;
}

std::vector<uint8_t> deflate_runs(const std::vector<uint8_t>& contents) {
    DeflateBitWriter w;
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed Huffman codes
    // The length of the run at i that repeats the bytes `distance` back.
    auto run_at = [&](size_t i, size_t distance) {
        size_t run = 0;
        if (i >= distance) {
            while (i + run < contents.size() && run < 258 && contents[i + run] == contents[i + run - distance]) ++run;
        }
        return run;
    };
    size_t i = 0;
    while (i < contents.size()) {
        // A repeated byte, else a repeated pair of bytes (a 16-bit texel).
        size_t distance = 1;
        size_t run = run_at(i, 1);
        if (run < 3) {
            distance = 2;
            run = run_at(i, 2);
        }
        if (run >= 3) {
            int code = 28;
            while (kLengthBase[code] > run) --code;
            w.fixed_literal(257 + static_cast<uint32_t>(code));
            w.bits(static_cast<uint32_t>(run - kLengthBase[code]), kLengthExtra[code]);
            w.code(static_cast<uint32_t>(distance - 1), 5);  // distance codes 0 and 1: distances 1 and 2
            i += run;
        } else {
            w.fixed_literal(contents[i]);
            ++i;
        }
    }
    w.fixed_literal(256);
    return w.bytes();
}

std::vector<uint8_t> make_gzip_member(const std::vector<uint8_t>& contents, size_t stored_size) {
    std::vector<uint8_t> deflated = deflate_runs(contents);
    // Header (10) + name + zero + data + trailer (8) fills the stored size exactly.
    if (deflated.size() + 10 + 1 + 8 > stored_size) throw std::length_error("overlay contents do not fit");
    size_t name_length = stored_size - deflated.size() - 10 - 1 - 8;
    std::vector<uint8_t> member = {0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3};
    member.reserve(stored_size);
    member.insert(member.end(), name_length, 'n');
    member.push_back(0);
    member.insert(member.end(), deflated.begin(), deflated.end());
    put_le32(member, crc_of(contents));
    put_le32(member, static_cast<uint32_t>(contents.size()));
    return member;
}

std::vector<uint8_t> default_overlay_contents(int i) {
    const auto& overlay = kExecutableOverlays[i];
    std::vector<uint8_t> contents(overlay.inflated_size, 0);
    const uint8_t marker[8] = {'S', 'E', 'G', static_cast<uint8_t>('1' + i), 0x27, 0xBD, 0xFF, 0xE8};
    std::copy(std::begin(marker), std::end(marker), contents.begin());
    contents.back() = static_cast<uint8_t>(0xA0 + i);
    if (i < 2) {
        place_code_segment_data(i, contents);
    } else {
        place_frontend_segment_data(i, contents);
    }
    return contents;
}

std::vector<uint8_t> synthetic_code_segment() {
    std::vector<uint8_t> code = default_overlay_contents(0);
    const std::vector<uint8_t> second = default_overlay_contents(1);
    code.insert(code.end(), second.begin(), second.end());
    return code;
}

std::vector<uint8_t> make_synthetic_rom(const SyntheticSegments& segments) {
    std::vector<uint8_t> rom(kRomSize);
    uint32_t state = 0x12345678;
    for (uint8_t& byte : rom) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    const uint8_t header[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(header), std::end(header), rom.begin());
    for (int i = 0; i < 4; ++i) {
        const auto& overlay = kExecutableOverlays[i];
        std::vector<uint8_t> contents = segments.overlay[i].empty() ? default_overlay_contents(i) : segments.overlay[i];
        std::vector<uint8_t> member = make_gzip_member(contents, overlay.stored_size);
        std::copy(member.begin(), member.end(), rom.begin() + overlay.rom_offset);
    }
    place_game_data(rom);
    return rom;
}

const std::vector<uint8_t>& synthetic_image() {
    static const std::vector<uint8_t> image = make_synthetic_rom();
    return image;
}

std::vector<uint8_t> in_byte_order(std::vector<uint8_t> bytes, ByteOrder order) {
    if (order == ByteOrder::v64) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    } else if (order == ByteOrder::n64) {
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
    }
    return bytes;
}

}  // namespace qv::test
