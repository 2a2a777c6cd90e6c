// The whole path: a player starts voices, alAudioFrame builds the commands and
// the microcode runs them into the output buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/audio_microcode_data.h"
#include "tests/support/audio_task.h"
#include "tests/support/synth_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;

class AudioPathTest : public test::SynthTest {};

TEST_F(AudioPathTest, StartedVoicesReachTheOutputOnTheLeftOnly) {
    build(4);
    std::vector<uint8_t> raw(0x2000);
    for (size_t i = 0; i < raw.size(); i += 2) {
        const int16_t sample = static_cast<int16_t>(((i / 2) % 64) * 512 - 16384);  // a sawtooth
        raw[i] = static_cast<uint8_t>(sample >> 8);
        raw[i + 1] = static_cast<uint8_t>(sample);
    }
    seed_bytes(kSamples, raw);
    seed_bytes(kSamples + 0x4000, test::adpcm_noise(0x900, 7));
    const uint32_t raw_wave = raw_table(0, kSamples, 0x2000);
    const uint32_t adpcm_wave = adpcm_table(1, kSamples + 0x4000, 0x900);
    for (uint32_t i = 0; i < 16; ++i) write_s16(rdram(), adpcm_wave + 0x20 + 8 + 2 * i, static_cast<int16_t>(i == 1 ? 0x800 : 0));

    add_player(kPlayer);
    bool started = false;
    handler = [&](uint32_t) {
        if (!started) {
            started = true;
            for (int v = 0; v < 2; ++v) {
                EXPECT_EQ(alloc_voice(v, 1), 1);
                call_guest(rdram(), ctx(), alSynStartVoiceParams, synth(), voice(v), v == 0 ? raw_wave : adpcm_wave,
                           v == 0 ? 0x3F800000u : 0x3FC00000u, 0x6000, 0u, 0u, 0);
            }
        }
        return 1000000;
    };
    fill_guest(rdram(), kOutput, 0x55, 4 * 320);
    for (int f = 0; f < 2; ++f) {
        frame(320);
        const uint32_t bytes = 8 * read_u32(rdram(), kCount);
        ASSERT_EQ(test::run_audio_command_list(rdram(), test::AudioMicrocodeData{}, kCommands & 0x1FFFFFFF, bytes),
                  1u);
    }
    int loud = 0;
    for (uint32_t i = 0; i < 320; ++i) {
        const int16_t left = read_s16(rdram(), kOutput + 4 * i);
        const int16_t right = read_s16(rdram(), kOutput + 4 * i + 2);
        if (std::abs(left) > 64) ++loud;
        EXPECT_LE(std::abs(right), 1) << i;
    }
    EXPECT_GT(loud, 100);
}

}  // namespace
}  // namespace qv
