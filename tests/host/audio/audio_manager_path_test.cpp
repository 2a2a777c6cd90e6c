// The audio manager on the test thread, end to end: it is created as the audio
// start-up creates it, a compact player plays a synthetic sequence with a bank
// whose samples lie in a synthetic ROM, each frame's task runs through the RSP
// task runner and the translated microcode, and two frames after a build its
// output reaches the audio output's backend through osAiSetNextBuffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/host/audio/audio_frame_fixture.h"
#include "tests/support/audio_bank_builder.h"
#include "tests/support/sequence_builders.h"
#include "translated/audio/audio_manager.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;

constexpr uint32_t kSampleRom = 0x100000;  // ROM address of the bank's sample data
constexpr uint32_t kBankFile = 0x80220000;
constexpr uint32_t kSequence = 0x80226000;
constexpr uint32_t kSeqRecord = 0x80202300;
constexpr uint32_t kCsp = 0x80202000;
constexpr uint32_t kCspConfig = 0x80202100;

class AudioManagerPathTest : public test::AudioFrameTest {
protected:
    AudioManagerPathTest() {
        gMusicAtBase.set(rdram(), 1);

        // A raw sawtooth that loops for ever, in the ROM.
        std::vector<uint8_t> rom(kSampleRom + 0x1000);
        for (uint32_t i = 0; i < 0x800; ++i) {
            const int16_t sample = static_cast<int16_t>((i % 64) * 768 - 24576);
            rom[kSampleRom + 2 * i] = static_cast<uint8_t>(sample >> 8);
            rom[kSampleRom + 2 * i + 1] = static_cast<uint8_t>(sample);
        }
        test::AudioSchedulerFake::install_rom(rom);
        test::BankFileBuilder file(1);
        const uint32_t loop = file.add_raw_loop(0, 0x7C0, 0xFFFFFFFF);
        const uint32_t wave = file.add_wavetable({.base = 0, .len = 0x1000, .type = ALWaveTable::kRaw16, .loop = loop});
        const uint32_t sound = file.add_sound(
            {.envelope = file.add_envelope({.attack_time = 2000, .decay_time = 500000, .release_time = 20000}),
             .key_map = file.add_key_map({}),
             .wavetable = wave});
        file.add_bank(0, {file.add_instrument({.sounds = {sound}})});
        seed_bytes(kBankFile, file.bytes());
        call_guest(rdram(), ctx(), alBnkfNew, kBankFile, kSampleRom);

        test::CompactSequenceBuilder sequence(96);
        sequence.track(0).delta(0).note_on(0, 60, 110, 960).delta(48).note_on(1, 67, 100, 960).delta(960).end();
        seed_bytes(kSequence, sequence.bytes());
    }

    void create() {
        call_guest(rdram(), ctx(), alHeapInit, kHeap, kHeapBase, kHeapBytes);
        write_s32(rdram(), kConfig + ALSynConfig::maxPVoices, 24);
        write_s32(rdram(), kConfig + ALSynConfig::maxUpdates, 128);
        write_s32(rdram(), kConfig + ALSynConfig::maxFXbusses, 1);
        write_u32(rdram(), kConfig + ALSynConfig::heap, kHeap);
        call_guest(rdram(), ctx(), func_802676A0, kConfig, 12u);

        write_s32(rdram(), kCspConfig + ALSeqpConfig::maxVoices, 24);
        write_s32(rdram(), kCspConfig + ALSeqpConfig::maxEvents, 32);
        write_u8(rdram(), kCspConfig + ALSeqpConfig::maxChannels, 16);
        write_u32(rdram(), kCspConfig + ALSeqpConfig::heap, kHeap);
        call_guest(rdram(), ctx(), alCSPNew, kCsp, kCspConfig);
        call_guest(rdram(), ctx(), alCSeqNew, kSeqRecord, kSequence);
        call_guest(rdram(), ctx(), alCSPSetBank, kCsp, read_u32(rdram(), kBankFile + ALBankFile::bankArray));
        call_guest(rdram(), ctx(), alCSPSetSeq, kCsp, kSeqRecord);
        call_guest(rdram(), ctx(), alCSPPlay, kCsp);
    }
};

TEST_F(AudioManagerPathTest, APlayingSequenceReachesTheAudioOutputTwoFramesAfterItsBuild) {
    create();
    for (int n = 0; n < 4; ++n) frame();
    EXPECT_EQ(tasks, 4);
    // Nothing is handed on by the first two builds; the third hands on the first frame's output.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], read_u32(rdram(), info(0) + AudioInfo::kOutput));
    EXPECT_EQ(handed[1], read_u32(rdram(), info(1) + AudioInfo::kOutput));
    ASSERT_EQ(backend.blocks.size(), 2u);
    int loud = 0;
    for (const std::vector<int16_t>& block : backend.blocks) {
        EXPECT_EQ(block.size(), 2u * 784);
        for (int16_t sample : block) loud += std::abs(sample) > 256 ? 1 : 0;
    }
    EXPECT_GT(loud, 500);
    // The notes' sample blocks came from the ROM through the cache.
    EXPECT_NE(read_u32(rdram(), AudioDmaState::kInstance + AudioDmaState::kFirstUsed), 0u);
}

}  // namespace
}  // namespace qv
