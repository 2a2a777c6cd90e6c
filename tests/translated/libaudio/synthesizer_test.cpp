#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "tests/support/audio_command_encoder.h"
#include "tests/support/exact_line.h"
#include "tests/support/synth_fixture.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;
using test::AudioCommand;

class SynthesizerTest : public test::SynthTest {
protected:
    int32_t cur_samples() { return read_s32(rdram(), synth() + ALSynth::curSamples); }
    int32_t param_samples() { return read_s32(rdram(), synth() + ALSynth::paramSamples); }
    void set_param_samples(int32_t t) { write_s32(rdram(), synth() + ALSynth::paramSamples, t); }
    uint32_t phys(uint32_t address) { return address & 0x1FFFFFFF; }

    // The commands of a chunk without a sounding voice and without an effect.
    std::vector<AudioCommand> silent_chunk(uint32_t n, uint32_t out) {
        return {test::a_segment(0, 0),          test::a_clearbuff(0x440, 2 * n), test::a_clearbuff(0x580, 2 * n),
                test::a_clearbuff(0x6C0, 2 * n), test::a_clearbuff(0x800, 2 * n), test::a_setbuff(0, 0, 0, 2 * n),
                test::a_mixer(0, 0x7FFF, 0x6C0, 0x440), test::a_mixer(0, 0x7FFF, 0x800, 0x580),
                test::a_setbuff(0, 0, 0, 2 * n),  test::a_interleave(0x440, 0x580), test::a_setbuff(0, 0, 0, 4 * n),
                test::a_savebuff(out)};
    }

    // The pending updates of a physical voice's mixer: (type, delta).
    std::vector<std::pair<int16_t, int32_t>> pending(int pv) {
        std::vector<std::pair<int16_t, int32_t>> updates;
        for (uint32_t u = read_u32(rdram(), mixer(pv) + ALEnvMixer::ctrlList); u != 0;
             u = read_u32(rdram(), u + ALParam::next)) {
            updates.emplace_back(read_s16(rdram(), u + ALParam::type), read_s32(rdram(), u + ALParam::delta));
        }
        return updates;
    }

    void start_raw_voice(int i, int32_t attack = 0, uint8_t pan = 0, uint8_t send = 0) {
        const uint32_t table = raw_table(i, kSamples, 0x4000);
        call_guest(rdram(), ctx(), alSynStartVoiceParams, synth(), voice(i), table, 0x3F800000u, 0x7FFF,
                   uint32_t{pan}, uint32_t{send}, attack);
    }
};

TEST_F(SynthesizerTest, FrameWithoutPlayersWritesNothing) {
    build(2);
    const uint32_t free_head = read_u32(rdram(), synth() + ALSynth::pFreeList);
    write_u32(rdram(), kCommands, 0xAAAAAAAA);
    write_s32(rdram(), kCount, 99);
    EXPECT_TRUE(frame(184).empty());
    EXPECT_EQ(read_s32(rdram(), kCount), 0);
    EXPECT_EQ(frame_end, kCommands);
    EXPECT_EQ(read_u32(rdram(), kCommands), 0xAAAAAAAAu);
    EXPECT_EQ(cur_samples(), 0);
    EXPECT_EQ(read_u32(rdram(), synth() + ALSynth::pFreeList), free_head);
}

// 184 samples are a chunk of 160 and one of 24; stopped voices add nothing.
TEST_F(SynthesizerTest, FrameIsBuiltInChunksOf160) {
    build(2);
    add_player(kPlayer);
    const std::vector<AudioCommand> commands = frame(184);
    std::vector<AudioCommand> golden = silent_chunk(160, phys(kOutput));
    const std::vector<AudioCommand> second = silent_chunk(24, phys(kOutput) + 640);
    golden.insert(golden.end(), second.begin(), second.end());
    EXPECT_EQ(commands, golden);
    EXPECT_EQ(frame_end, kCommands + 8 * static_cast<uint32_t>(golden.size()));
    EXPECT_EQ(cur_samples(), 184);
}

// Players due at the same time run in list order; one whose next call still
// falls inside the frame runs again before any command.
TEST_F(SynthesizerTest, PlayersRunInDueOrderBeforeTheCommands) {
    build(1);
    add_player(kPlayer);
    add_player(kPlayer + 0x40);  // now the head
    handler = [&](uint32_t player) { return player == kPlayer ? 5000 : 1000000; };  // 5 ms = 110 samples
    frame(160);
    EXPECT_EQ(handled, (std::vector<uint32_t>{kPlayer + 0x40, kPlayer, kPlayer}));
    EXPECT_EQ(read_s32(rdram(), kPlayer + ALPlayer::samplesLeft), 220);  // 110.25 + 0.5, truncated, twice
    EXPECT_EQ(param_samples(), 220);
}

// A start with parameters 40 samples into the chunk: the remaining 120 samples
// are one sub-frame at bus offset 80 with the five volume commands.
TEST_F(SynthesizerTest, StartWithParametersMidChunk) {
    build(1);
    add_player(kPlayer);
    write_s32(rdram(), kPlayer + ALPlayer::samplesLeft, 100000);
    ASSERT_EQ(alloc_voice(0, 1), 1);
    set_param_samples(40);
    start_raw_voice(0);
    const std::vector<AudioCommand> commands = frame(160);

    const int16_t volume = static_cast<int16_t>((0x7FFF * 0x7FFF) >> 15);
    const auto left = static_cast<uint32_t>((volume * mix_gain(0)) >> 15);
    const uint32_t resampler_state = phys(read_u32(rdram(), resampler(0) + ALResampler::state));
    const uint32_t mixer_state = phys(read_u32(rdram(), mixer(0) + ALEnvMixer::state));
    const std::vector<AudioCommand> voice = {
        test::a_setbuff(0, 0x140, 0, 248), test::a_loadbuff(phys(kSamples)),  // 120 raw samples
        test::a_setbuff(0, 0x140, 0, 240), test::a_resample(1, 0x8000, resampler_state),
        test::a_setbuff(0, 0, 0x440 + 80, 240), test::a_setbuff(8, 0x580 + 80, 0x6C0 + 80, 0x800 + 80),
        test::a_setvol(6, left, 0), test::a_setvol(4, 0, 0), test::a_setvol(2, left, 0x7FFFFFFF),
        test::a_setvol(0, 0, 0x7FFFFFFF), test::a_setvol(8, static_cast<uint16_t>(mix_gain(0)), 0),
        test::a_envmixer(9, mixer_state)};
    ASSERT_GE(commands.size(), 5 + voice.size());
    EXPECT_EQ(std::vector<AudioCommand>(commands.begin() + 5, commands.begin() + 5 + static_cast<long>(voice.size())),
              voice);
    EXPECT_EQ(read_s32(rdram(), mixer(0) + ALEnvMixer::motion), AL_PLAYING);
    EXPECT_TRUE(pending(0).empty());
}

// The envelope commands of a voice: its A_ENVMIXER flags and the dry-left
// buffer and byte count of the sub-frame before each.
std::vector<std::array<uint32_t, 3>> sub_frames(const std::vector<AudioCommand>& commands) {
    std::vector<std::array<uint32_t, 3>> found;
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        if (commands[i].w0 >> 24 != 8 || ((commands[i].w0 >> 16) & 0xFF) != 8) continue;  // the aux SETBUFF
        const AudioCommand& setbuff = commands[i - 1];
        size_t j = i + 1;
        while (commands[j].w0 >> 24 == 9) ++j;
        found.push_back({(commands[j].w0 >> 16) & 0xFF, setbuff.w1 >> 16, setbuff.w1 & 0xFFFF});
    }
    return found;
}

TEST_F(SynthesizerTest, VolumeUpdateSplitsTheChunk) {
    build(1);
    add_player(kPlayer);
    write_s32(rdram(), kPlayer + ALPlayer::samplesLeft, 100000);
    ASSERT_EQ(alloc_voice(0, 1), 1);
    set_param_samples(0);
    start_raw_voice(0);
    frame(160);  // started: volume commands sent in this chunk
    set_param_samples(160 + 100);
    call_guest(rdram(), ctx(), alSynSetVol, synth(), voice(0), 0x4000, 0);
    const std::vector<AudioCommand> commands = frame(160);
    EXPECT_EQ(sub_frames(commands),
              (std::vector<std::array<uint32_t, 3>>{{8, 0x440, 200}, {9, 0x440 + 200, 120}}));
}

TEST_F(SynthesizerTest, UpdateAtTheChunkEndIsHandledALaterOneWaits) {
    build(1);
    add_player(kPlayer);
    write_s32(rdram(), kPlayer + ALPlayer::samplesLeft, 100000);
    ASSERT_EQ(alloc_voice(0, 1), 1);
    set_param_samples(0);
    start_raw_voice(0);
    set_param_samples(160);
    call_guest(rdram(), ctx(), alSynSetPan, synth(), voice(0), 64);
    set_param_samples(170);
    call_guest(rdram(), ctx(), alSynSetPan, synth(), voice(0), 32);
    const std::vector<AudioCommand> commands = frame(160);
    // The pan's sub-frame is the whole chunk; the final pull has 0 samples and adds nothing.
    EXPECT_EQ(sub_frames(commands), (std::vector<std::array<uint32_t, 3>>{{9, 0x440, 320}}));
    EXPECT_EQ(read_s16(rdram(), mixer(0) + ALEnvMixer::pan), 64);
    EXPECT_EQ(pending(0), (std::vector<std::pair<int16_t, int32_t>>{{AL_FILTER_SET_PAN, 170}}));
}

TEST_F(SynthesizerTest, ResamplerClampsTheRatioAndCarriesTheFraction) {
    build(1);
    std::vector<int32_t> asked;
    GuestFake loader_pull("alAdpcmPull", [&](uint8_t*, GuestCpuContext* c) {
        asked.push_back(c->s32(reg::a2));
        return_u32(c, guest_arg_u32(rdram(), c, 4));
    });
    constexpr uint32_t position = 0x80201F00;
    auto pull = [&](float ratio, int32_t n) {
        if (ratio != 0) {
            write_f32(rdram(), resampler(0) + ALResampler::ratio, ratio);
            write_f32(rdram(), resampler(0) + ALResampler::delta, 0.0f);
        }
        write_u16(rdram(), position, 0);
        call_guest(rdram(), ctx(), alResamplePull, resampler(0), position, n, 0, kCommands);
        return test::read_audio_commands(rdram(), kCommands + 8, 1)[0].w0 & 0xFFFF;  // the A_RESAMPLE pitch
    };
    EXPECT_EQ(pull(3.0f, 160), 0xFFFEu);  // clamped below 2
    // The clamp decides the whole state: the ratio kept in its 16-bit form, the input
    // asked of the loader, the fraction carried, the first pull's flag on its command
    // and then spent, and the state the command names.
    const float clamped = 65534.0f / 32768.0f;
    EXPECT_EQ(read_f32(rdram(), resampler(0) + ALResampler::ratio), clamped);
    EXPECT_EQ(read_f32(rdram(), resampler(0) + ALResampler::delta), clamped * 160.0f - 319.0f);
    EXPECT_EQ(asked, (std::vector<int32_t>{319}));
    const AudioCommand first_resample = test::read_audio_commands(rdram(), kCommands + 8, 1)[0];
    EXPECT_EQ((first_resample.w0 >> 16) & 0xFF, audio_command::A_INIT);
    EXPECT_EQ(first_resample.w1, read_u32(rdram(), resampler(0) + ALResampler::state) & 0x1FFFFFFF);
    EXPECT_EQ(read_s32(rdram(), resampler(0) + ALResampler::first), 0);
    EXPECT_EQ(read_s32(rdram(), resampler(0) + ALResampler::upitch), 0);
    EXPECT_EQ(pull(1.5f, 25), 0xC000u);
    EXPECT_EQ(read_f32(rdram(), resampler(0) + ALResampler::delta), 0.5f);
    pull(0, 25);
    EXPECT_EQ(asked, (std::vector<int32_t>{319, 37, 38}));
}

// Owners 3, 1, 1, 5 from the head of the allocated list.
TEST_F(SynthesizerTest, StealingTakesTheEarlierOfTheLowestPriorityVoices) {
    build(4);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(alloc_voice(i, std::array<int16_t, 4>{5, 1, 1, 3}[i]), 1);
    const uint32_t first_one = read_u32(rdram(), voice(1) + ALVoice::pvoice);
    const uint32_t second_one = read_u32(rdram(), voice(2) + ALVoice::pvoice);
    set_param_samples(320);

    EXPECT_EQ(alloc_voice(4, 0), 0);
    EXPECT_EQ(read_u32(rdram(), voice(4) + ALVoice::pvoice), 0u);

    ASSERT_EQ(alloc_voice(4, 2), 1);
    EXPECT_EQ(read_u32(rdram(), voice(4) + ALVoice::pvoice), first_one);
    EXPECT_EQ(read_u32(rdram(), voice(1) + ALVoice::pvoice), 0u);
    EXPECT_EQ(read_u32(rdram(), first_one + PVoice::vvoice), voice(4));
    EXPECT_EQ(read_s32(rdram(), first_one + PVoice::offset), 512);
    const int pv = static_cast<int>((first_one - pvoice(0)) / PVoice::kSize);
    call_guest(rdram(), ctx(), alSynStartVoice, synth(), voice(4), raw_table(0, kSamples, 64));
    EXPECT_EQ(pending(pv), (std::vector<std::pair<int16_t, int32_t>>{
                               {AL_FILTER_SET_VOLUME, 320}, {AL_FILTER_STOP_VOICE, 832}, {AL_FILTER_START_VOICE, 832}}));
    const uint32_t ramp = read_u32(rdram(), mixer(pv) + ALEnvMixer::ctrlList);
    EXPECT_EQ(read_s32(rdram(), ramp + ALParam::volume_update::volume), 0);
    EXPECT_EQ(read_s32(rdram(), ramp + ALParam::volume_update::ramp), 448);

    // A voice being stolen is not taken again: the other priority-1 voice goes, then nothing.
    ASSERT_EQ(alloc_voice(5, 2), 1);
    EXPECT_EQ(read_u32(rdram(), voice(5) + ALVoice::pvoice), second_one);
    EXPECT_EQ(alloc_voice(6, 2), 0);
}

// Mend: with no update record for the ramp-down nothing is stolen.
TEST_F(SynthesizerTest, StealingWithAnEmptyUpdatePoolFails) {
    build(1, 0);
    ASSERT_EQ(alloc_voice(0, 1), 1);
    const uint32_t pv = read_u32(rdram(), voice(0) + ALVoice::pvoice);
    EXPECT_EQ(alloc_voice(1, 5), 0);
    EXPECT_EQ(read_u32(rdram(), voice(0) + ALVoice::pvoice), pv);
    EXPECT_EQ(read_u32(rdram(), pv + PVoice::vvoice), voice(0));
    EXPECT_EQ(read_s32(rdram(), pv + PVoice::offset), 0);
    EXPECT_EQ(read_u32(rdram(), voice(1) + ALVoice::pvoice), 0u);
}

// A voice bound while the update pool is empty gets no start, and its sample
// loader no wave table. A later volume update still pulls the voice up to its
// time: that sub-frame is silence, and the voice stays stopped.
TEST_F(SynthesizerTest, AVoiceWhoseStartWasLostPullsSilenceAtItsNextUpdate) {
    build(1, 1);
    add_player(kPlayer);
    write_s32(rdram(), kPlayer + ALPlayer::samplesLeft, 100000);
    ASSERT_EQ(alloc_voice(0, 1), 1);
    call_guest(rdram(), ctx(), alSynSetPan, synth(), voice(0), 64);  // takes the only record
    call_guest(rdram(), ctx(), alSynStartVoice, synth(), voice(0), raw_table(0, kSamples, 0x4000));
    EXPECT_EQ(pending(0), (std::vector<std::pair<int16_t, int32_t>>{{AL_FILTER_SET_PAN, 0}}));
    frame(160);  // the pan, at the chunk's start, pulls nothing and frees its record

    set_param_samples(160 + 40);
    call_guest(rdram(), ctx(), alSynSetVol, synth(), voice(0), 0x4000, 0);
    const std::vector<AudioCommand> commands = frame(160);
    // The 40 samples before the update: the loader's silence, resampled and mixed.
    const std::vector<AudioCommand> loaded(commands.begin() + 5, commands.begin() + 6);
    EXPECT_EQ(loaded, (std::vector<AudioCommand>{test::a_clearbuff(0x140, 80)}));
    EXPECT_EQ(sub_frames(commands), (std::vector<std::array<uint32_t, 3>>{{9, 0x440, 80}}));
    EXPECT_TRUE(dma_requests.empty());
    EXPECT_EQ(read_s32(rdram(), mixer(0) + ALEnvMixer::motion), AL_STOPPED);
    EXPECT_TRUE(pending(0).empty());
}

TEST_F(SynthesizerTest, FreedVoicesAreOfferedFirstAndFreedAtTheFrameEnd) {
    build(2);
    add_player(kPlayer);
    ASSERT_EQ(alloc_voice(0, 1), 1);
    const uint32_t pv = read_u32(rdram(), voice(0) + ALVoice::pvoice);
    call_guest(rdram(), ctx(), alSynFreeVoice, synth(), voice(0));
    EXPECT_EQ(read_u32(rdram(), voice(0) + ALVoice::pvoice), 0u);
    EXPECT_EQ(read_u32(rdram(), synth() + ALSynth::pLameList), pv);
    ASSERT_EQ(alloc_voice(1, 1), 1);  // the lame voice, though another is free
    EXPECT_EQ(read_u32(rdram(), voice(1) + ALVoice::pvoice), pv);

    call_guest(rdram(), ctx(), alSynFreeVoice, synth(), voice(1));
    frame(16);
    EXPECT_EQ(read_u32(rdram(), synth() + ALSynth::pLameList), 0u);
    EXPECT_EQ(read_u32(rdram(), synth() + ALSynth::pFreeList), pv);
}

TEST_F(SynthesizerTest, TimeAndPitchConversions) {
    build(1);
    for (auto [us, samples] : std::vector<std::pair<int32_t, int32_t>>{{1000, 16}, {0, 0}, {10000, 208}}) {
        call_guest(rdram(), ctx(), _timeToSamples, synth(), us);
        EXPECT_EQ(result_s32(ctx()), samples) << us;
    }
    const float up = 1.0005778f, down = 0.9994225f;
    for (auto [cents, ratio] : std::vector<std::pair<int32_t, float>>{
             {0, 1.0f}, {1, up}, {2, up * up}, {3, up * (up * up)}, {-1, down}, {-2, down * down}}) {
        call_guest(rdram(), ctx(), alCents2Ratio, cents);
        EXPECT_EQ(result_f32(ctx()), ratio) << cents;
    }
}

TEST_F(SynthesizerTest, RampRates) {
    build(1);
    struct Case {
        int32_t count;
        float target, current;
        uint32_t rate;
    };
    for (const Case& c : std::vector<Case>{{64, 98.0f, 100.0f, 0xFFFFC000},
                                           {0, 5.0f, 5.0f, 0x7FFFFFFF},
                                           {0, 4.0f, 5.0f, 0x80000000},
                                           {16, 116.0f, 100.0f, 0x00080000}}) {
        call_guest(rdram(), ctx(), _getRate, c.count, c.target, c.current);
        EXPECT_EQ(result_u32(ctx()), c.rate) << c.count << " " << c.target;
    }
}

// Mend: a chunk whose commands would pass the registered room is dropped whole,
// its output is silence and one event says so.
TEST_F(SynthesizerTest, ChunkPastTheListsRoomIsDropped) {
    build(1);
    add_player(kPlayer);
    register_audio_command_list(kCommands, 20);  // room for one silent chunk of 12 commands
    fill_guest(rdram(), kOutput, 0xEE, 4 * 184);
    write_u32(rdram(), kCommands + 8 * 20, 0x12345678);
    testing::internal::CaptureStderr();
    const std::vector<AudioCommand> commands = frame(184);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(commands, silent_chunk(160, phys(kOutput)));
    EXPECT_EQ(frame_end, kCommands + 8 * 12);
    EXPECT_EQ(read_u32(rdram(), kCommands + 8 * 20), 0x12345678u);
    EXPECT_EQ(guest_bytes(kOutput + 640, 96), std::vector<uint8_t>(96, 0));
    EXPECT_EQ(read_u8(rdram(), kOutput + 639), 0xEE);
    EXPECT_EQ(err, "{\"event\":\"audio_command_list_full\",\"list\":\"0x80240000\",\"commands\":20,\"dropped_samples\":24}\n");
    EXPECT_EQ(cur_samples(), 184);
}

TEST_F(SynthesizerTest, InitOnceAndClose) {
    build(1);
    add_player(kPlayer);
    const uint32_t heap_cur = read_u32(rdram(), kHeap + ALHeap::cur);
    call_guest(rdram(), ctx(), alInit, kGlobals + 0x100, kConfig);
    EXPECT_EQ(alGlobals.get(rdram()), kGlobals);
    EXPECT_EQ(read_u32(rdram(), kHeap + ALHeap::cur), heap_cur);
    call_guest(rdram(), ctx(), alClose, kGlobals);
    EXPECT_EQ(alGlobals.get(rdram()), 0u);
    EXPECT_EQ(read_u32(rdram(), synth() + ALSynth::head), 0u);
}

}  // namespace
}  // namespace qv
