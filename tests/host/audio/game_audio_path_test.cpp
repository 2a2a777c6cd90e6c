// The game's audio from its start-up to the captured file: func_80261588 loads
// a synthetic music bank, sound-effect bank and sequence file through a fake
// ROM loader (it serves the decoded bank files and passes the plain copies to
// the real loader, which reads the synthetic cartridge), the game starts a
// track and a cue, and every frame's task runs through the RSP task runner and
// the translated microcode. Each buffer handed to the audio interface goes to
// the audio output, whose WAV capture must be complete and not silent after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/host/audio/audio_frame_fixture.h"
#include "tests/host/audio/wav_expect.h"
#include "tests/support/audio_bank_builder.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sequence_builders.h"
#include "tests/support/temp_dir.h"
#include "translated/audio/audio_manager.h"
#include "translated/audio/sound_effects.h"
#include "translated/game/game_globals.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;

// Where the start-up finds its data in the cartridge.
constexpr uint32_t kMusicBankRom = 0x350950;
constexpr uint32_t kMusicSamplesRom = 0x3539A0;
constexpr uint32_t kSfxBankRom = 0x3A1920;
constexpr uint32_t kSfxSamplesRom = 0x3A48C0;
constexpr uint32_t kSequenceFileRom = 0x44F5C0;
constexpr uint32_t kSequenceOffset = 0x220;  // the one sequence, after the 66 entries
constexpr uint32_t kImageSize = 0x460000;

// Game data the music and the cue read.
constexpr uint32_t kTrackVolumes = 0x802E8D00;  // s16 per track
constexpr uint32_t kVolumeFactor = 0x802E8D88;  // f32
constexpr uint32_t kSoundPlayerRecord = 0x80203000;

constexpr uint32_t kTrack = 7;
constexpr uint32_t kCue = 3;
constexpr uint32_t kCueSound = 1;
constexpr uint32_t kWaveBytes = 0x1000;

// A raw 16-bit wave of `period` samples per cycle, big-endian, as the ROM keeps it.
void place_wave(std::vector<uint8_t>& image, uint32_t offset, uint32_t period, bool square) {
    for (uint32_t i = 0; i < kWaveBytes / 2; ++i) {
        const uint32_t phase = i % period;
        const int16_t sample = square ? static_cast<int16_t>(phase < period / 2 ? 12000 : -12000)
                                      : static_cast<int16_t>(static_cast<int32_t>(phase * 49152 / period) - 24576);
        image[offset + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
        image[offset + 2 * i + 1] = static_cast<uint8_t>(sample);
    }
}

// A bank file of one bank with one instrument whose one sound loops its wave for ever.
std::vector<uint8_t> looping_bank_file(const test::BankFileBuilder::Envelope& envelope,
                                       const test::BankFileBuilder::KeyMap& key_map) {
    test::BankFileBuilder file(1);
    const uint32_t loop = file.add_raw_loop(0, kWaveBytes / 2 - 64, 0xFFFFFFFF);
    const uint32_t wave = file.add_wavetable({.base = 0, .len = kWaveBytes, .type = ALWaveTable::kRaw16, .loop = loop});
    const uint32_t sound =
        file.add_sound({.envelope = file.add_envelope(envelope), .key_map = file.add_key_map(key_map), .wavetable = wave});
    file.add_bank(0, {file.add_instrument({.sounds = {sound}})});
    return file.bytes();
}

class GameAudioPathTest : public test::AudioFrameTest {
protected:
    GameAudioPathTest()
        : rom_loader_("func_8028B4C4",
                      [this](uint8_t* r, GuestCpuContext* c) {
                          if (c->u32(reg::a3) == 0) {  // no compressed member: a plain copy
                              rom_loader_.call_real(r, c);
                              return;
                          }
                          const std::vector<uint8_t>& file = bank_files_.at(c->u32(reg::a0));
                          copy_to_guest(r, c->u32(reg::a1), file);
                          write_u32(r, c->u32(reg::a2), static_cast<uint32_t>(file.size()));
                      }),
          print_("func_8029A7E4", [](uint8_t*, GuestCpuContext*) {}) {
        // The music: a sawtooth note; the cue: a sustained square wave of its own group.
        bank_files_[kMusicBankRom] = looping_bank_file({.attack_time = 2000, .decay_time = 500000, .release_time = 20000}, {});
        bank_files_[kSfxBankRom] =
            looping_bank_file({.attack_time = 2000, .decay_time = -1, .release_time = 20000},
                              {.velocity_min = 0, .velocity_max = 0, .key_min = 1, .key_max = 0, .key_base = 60});

        std::vector<uint8_t> image(kImageSize);
        place_wave(image, kMusicSamplesRom, 64, false);
        place_wave(image, kSfxSamplesRom, 40, true);
        test::CompactSequenceBuilder sequence(96);
        sequence.track(0).delta(0).note_on(0, 60, 110, 9600).delta(9600).end();
        const std::vector<uint8_t> bytes = sequence.bytes();
        const std::vector<std::pair<uint32_t, int32_t>> entries(66, {kSequenceOffset, static_cast<int32_t>(bytes.size())});
        test::place_in_rom(image, kSequenceFileRom, test::sequence_directory(entries));
        test::place_in_rom(image, kSequenceFileRom + kSequenceOffset, bytes);
        test::AudioSchedulerFake::install_rom(image);

        gSoundPlayer.set(rdram(), kSoundPlayerRecord);
        write_s16(rdram(), kTrackVolumes + 2 * kTrack, 24000);
        write_f32(rdram(), kVolumeFactor, 1.0f);
        write_u16(rdram(), kSoundCueTable + 2 * kCue, kCueSound);
        // The custom effect: one section (input, output, feedback, feed-forward, gain, no chorus, no low-pass).
        const std::vector<int32_t> effect{1, 800, 0, 400, 0x2000, 0x1000, 0x2400, 0, 0, 0};
        for (uint32_t i = 0; i < effect.size(); ++i) write_s32(rdram(), kAudioEffectParams + 4 * i, effect[i]);
    }

    // The capture's samples from byte `from` of its data on: how many are clearly off zero.
    static int loud_samples(const std::vector<uint8_t>& wav, uint32_t from) {
        int loud = 0;
        for (size_t at = 44 + from; at + 1 < wav.size(); at += 2) {
            const int16_t sample = static_cast<int16_t>(wav[at] | (wav[at + 1] << 8));
            loud += std::abs(sample) > 256 ? 1 : 0;
        }
        return loud;
    }

    // The start-up, the track and the cue, then frames, each handed buffer checked
    // in the capture; returns what the run wrote to stderr.
    std::string play_track_and_cue() {
        const test::TempDir dir;
        const std::string path = dir / "game.wav";
        testing::internal::CaptureStderr();  // the output's events
        out.set_capture_path(path);

        call_guest(rdram(), ctx(), func_80261588);
        call_guest(rdram(), ctx(), func_80261FB0, kTrack);
        call_guest(rdram(), ctx(), func_802619D0, kCue);

        uint32_t data_bytes = 0;
        for (int n = 0; n < kFrames; ++n) {
            backend.device_queue = 0;  // the device has played what it was given
            const size_t before = handed.size();
            frame();
            if (handed.size() == before) continue;
            EXPECT_EQ(backend.blocks.size(), handed.size());
            const uint32_t from = data_bytes;
            data_bytes += static_cast<uint32_t>(2 * backend.blocks.back().size());
            const std::vector<uint8_t> wav = test::read_test_file(path);
            test::expect_wav(wav, 22050, data_bytes);
            EXPECT_GT(loud_samples(wav, from), 500) << "buffer " << handed.size();
        }
        std::string events = testing::internal::GetCapturedStderr();

        EXPECT_EQ(tasks, kFrames);
        EXPECT_EQ(handed.size(), static_cast<size_t>(kFrames - 2));  // a build's output is handed on two frames later
        EXPECT_EQ(out.rejected_buffers, 0u);
        // The track plays on the music player and the cue's sound holds a voice of the sound player.
        EXPECT_EQ(read_s32(rdram(), gMusicPlayer.get(rdram()) + ALCSPlayer::state), 1);
        EXPECT_EQ(gSoundVoiceCount.get(rdram()), 1);
        return events;
    }
    static constexpr int kFrames = 5;

private:
    std::map<uint32_t, std::vector<uint8_t>> bank_files_;  // decoded bank files by ROM offset
    GuestFake rom_loader_, print_;
};

TEST_F(GameAudioPathTest, TheStartUpsTrackAndCueReachAValidCaptureAfterEveryBuffer) {
    EXPECT_EQ(play_track_and_cue().find("audio_effect"), std::string::npos);
}

// Mend: game data whose effect table is all zero (no line, no sections) plays dry,
// with one warning, and nothing the frames write lands outside their buffers.
TEST_F(GameAudioPathTest, AnAllZeroEffectTablePlaysDry) {
    for (uint32_t i = 0; i < kAudioEffectParamCount; ++i) write_s32(rdram(), kAudioEffectParams + 4 * i, 0);
    const std::string events = play_track_and_cue();
    EXPECT_NE(events.find("{\"event\":\"audio_effect_without_delay_line\",\"table\":\"0x"), std::string::npos)
        << events;
}

}  // namespace
}  // namespace qv
