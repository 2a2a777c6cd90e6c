#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/audio_bank_builder.h"
#include "tests/support/guest_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALBank;
using al::ALBankFile;
using al::ALInstrument;
using al::ALSeqFile;
using al::ALSound;
using al::ALWaveTable;
using test::BankFileBuilder;

constexpr uint32_t kFile = 0x80250000;
constexpr uint32_t kTable = 0x003539A0;  // ROM address of the sample data

class BankFilesTest : public test::GuestTest {
protected:
    void load(const BankFileBuilder& builder) { seed_bytes(kFile, builder.bytes()); }
    void patch() { call_guest(rdram(), ctx(), alBnkfNew, kFile, kTable); }
    uint32_t word(uint32_t offset) { return read_u32(rdram(), kFile + offset); }
    uint8_t byte(uint32_t offset) { return read_u8(rdram(), kFile + offset); }
};

// One bank of two instruments that share a sound, over every kind of wave table.
struct TwoInstrumentBank {
    BankFileBuilder builder{1};
    uint32_t envelope, key_map, book, adpcm_loop, raw_loop;
    uint32_t adpcm, raw_plain, raw_looped, other;
    uint32_t shared, plain, looped, odd;
    uint32_t first, second, bank;

    TwoInstrumentBank() {
        envelope = builder.add_envelope({});
        key_map = builder.add_key_map({});
        book = builder.add_adpcm_book(2, 1, std::vector<int16_t>(16, 7));
        adpcm_loop = builder.add_adpcm_loop(0x10, 0x80, 0xFFFFFFFF);
        raw_loop = builder.add_raw_loop(4, 60, 2);
        adpcm = builder.add_wavetable({.base = 0x100, .len = 0x90, .type = 0, .loop = adpcm_loop, .book = book});
        raw_plain = builder.add_wavetable({.base = 0x200, .len = 0x40, .type = 1, .loop = 0, .book = 0x77});
        raw_looped = builder.add_wavetable({.base = 0x300, .len = 0x40, .type = 1, .loop = raw_loop});
        other = builder.add_wavetable({.base = 0x400, .len = 0x40, .type = 2, .loop = 0x55, .book = 0x66});
        shared = builder.add_sound({.envelope = envelope, .key_map = key_map, .wavetable = adpcm});
        plain = builder.add_sound({.envelope = envelope, .key_map = key_map, .wavetable = raw_plain});
        looped = builder.add_sound({.envelope = envelope, .key_map = key_map, .wavetable = raw_looped});
        odd = builder.add_sound({.envelope = envelope, .key_map = key_map, .wavetable = other});
        first = builder.add_instrument({.sounds = {shared, plain}});
        second = builder.add_instrument({.sounds = {looped, shared, odd}});
        bank = builder.add_bank(0, {first, second});
    }
};

TEST_F(BankFilesTest, OffsetsBecomeAddressesAndEachRecordIsPatchedOnce) {
    const TwoInstrumentBank f;
    load(f.builder);
    patch();

    EXPECT_EQ(word(ALBankFile::bankArray), kFile + f.bank);
    EXPECT_EQ(byte(f.bank + ALBank::flags), 1);
    EXPECT_EQ(word(f.bank + ALBank::percussion), 0u);  // no percussion stays 0
    EXPECT_EQ(word(f.bank + ALBank::instArray), kFile + f.first);
    EXPECT_EQ(word(f.bank + ALBank::instArray + 4), kFile + f.second);
    for (uint32_t instrument : {f.first, f.second}) EXPECT_EQ(byte(instrument + ALInstrument::flags), 1);
    EXPECT_EQ(word(f.first + ALInstrument::soundArray), kFile + f.shared);
    EXPECT_EQ(word(f.second + ALInstrument::soundArray + 4), kFile + f.shared);

    // The shared sound and its wave table were reached twice and patched once.
    EXPECT_EQ(word(f.shared + ALSound::envelope), kFile + f.envelope);
    EXPECT_EQ(word(f.shared + ALSound::keyMap), kFile + f.key_map);
    EXPECT_EQ(word(f.shared + ALSound::wavetable), kFile + f.adpcm);
    EXPECT_EQ(byte(f.shared + ALSound::flags), 1);
    EXPECT_EQ(word(f.adpcm + ALWaveTable::base), kTable + 0x100);
    EXPECT_EQ(word(f.adpcm + ALWaveTable::book), kFile + f.book);
    EXPECT_EQ(word(f.adpcm + ALWaveTable::loop), kFile + f.adpcm_loop);
    EXPECT_EQ(byte(f.adpcm + ALWaveTable::flags), 1);

    // Raw tables: a loop of 0 stays 0, another loop is patched, the book is left.
    EXPECT_EQ(word(f.raw_plain + ALWaveTable::base), kTable + 0x200);
    EXPECT_EQ(word(f.raw_plain + ALWaveTable::loop), 0u);
    EXPECT_EQ(word(f.raw_plain + ALWaveTable::book), 0x77u);
    EXPECT_EQ(word(f.raw_looped + ALWaveTable::loop), kFile + f.raw_loop);
    // Another type gets only its base.
    EXPECT_EQ(word(f.other + ALWaveTable::base), kTable + 0x400);
    EXPECT_EQ(word(f.other + ALWaveTable::loop), 0x55u);
    EXPECT_EQ(word(f.other + ALWaveTable::book), 0x66u);
    // Records without pointers are untouched.
    EXPECT_EQ(guest_bytes(kFile + f.raw_loop, 12), (std::vector<uint8_t>{0, 0, 0, 4, 0, 0, 0, 60, 0, 0, 0, 2}));
}

TEST_F(BankFilesTest, WrongRevisionIsLeftAsLoaded) {
    TwoInstrumentBank f;
    f.builder.set_revision(0x4232);
    load(f.builder);
    patch();
    EXPECT_EQ(guest_bytes(kFile, static_cast<uint32_t>(f.builder.bytes().size())), f.builder.bytes());
}

// Percussion is tested before the file address is added, instrument entries
// after it: an entry of 0 becomes the file's own address and is patched as an
// instrument there (whose flags byte, the bank count's low byte, stops it).
TEST_F(BankFilesTest, PercussionFirstThenInstrumentsInProgramOrder) {
    BankFileBuilder builder(1);
    const uint32_t sound = builder.add_plain_sound();
    const uint32_t drums = builder.add_instrument({.sounds = {sound}});
    const uint32_t piano = builder.add_instrument({.sounds = {sound}});
    const uint32_t bank = builder.add_bank(drums, {piano, 0});
    load(builder);
    std::vector<uint32_t> patched;
    GuestFake record("_bnkfPatchInst", [&](uint8_t* ram, GuestCpuContext* c) {
        patched.push_back(c->u32(reg::a0));
        EXPECT_EQ(c->u32(reg::a1), kFile);
        EXPECT_EQ(c->u32(reg::a3), kTable);
        record.call_real(ram, c);
    });
    patch();
    EXPECT_EQ(patched, (std::vector<uint32_t>{kFile + drums, kFile + piano, kFile}));
    EXPECT_EQ(word(bank + ALBank::percussion), kFile + drums);
    EXPECT_EQ(word(bank + ALBank::instArray + 4), kFile);
    EXPECT_EQ(read_s16(rdram(), kFile + ALBankFile::bankCount), 1);
}

TEST_F(BankFilesTest, SequenceDirectoryOffsetsGetTheBase) {
    constexpr uint32_t directory = 0x80260000, base = 0x0044F5C0;
    seed_bytes(directory, test::sequence_directory({{0x210, 0x1000}, {0x1210, 0x33}}, 0x7777));
    call_guest(rdram(), ctx(), alSeqFileNew, directory, base);
    EXPECT_EQ(guest_words(directory + ALSeqFile::seqArray, 4),
              (std::vector<uint32_t>{base + 0x210, 0x1000, base + 0x1210, 0x33}));
    EXPECT_EQ(read_u16(rdram(), directory + ALSeqFile::revision), 0x7777u);

    const std::vector<uint8_t> empty = test::sequence_directory({});
    seed_bytes(directory, empty);
    write_u32(rdram(), directory + ALSeqFile::seqArray, 0x210);
    call_guest(rdram(), ctx(), alSeqFileNew, directory, base);
    EXPECT_EQ(read_u32(rdram(), directory + ALSeqFile::seqArray), 0x210u);
}

}  // namespace
}  // namespace qv
