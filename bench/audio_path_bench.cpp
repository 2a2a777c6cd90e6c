// The whole audio path on 736-sample frames at 22050 Hz: 24 looping ADPCM voices at
// pitches other than 1, an 8-section custom effect (feedback, low-pass and modulated
// taps among them), the command list built by alAudioFrame and run by the microcode.
// Reports frames per CPU second and the real-time ratio (audio seconds per CPU second
// of the thread); the target is at least 100x real time on one core in the release
// build. The voices' pitches and sample data come from a seed the compiler cannot see.
// BM_AudioPathFirstFrameCost puts the cold first frame beside a warm one in the same run.
// BM_AudioManagerFrame adds the game's frame build (the audio manager, its sample
// cache and the compact player on 24 voices), with the same target; BM_GameAudioFrame
// adds the game's sound player with 8 sound effects sounding beside the music, one of
// them replaced by a new one every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "host/rsp/rsp_task_runner.h"
#include "tests/support/audio_bank_builder.h"
#include "tests/support/audio_microcode_data.h"
#include "tests/support/audio_scheduler_fake.h"
#include "tests/support/audio_task.h"
#include "tests/support/sequence_builders.h"
#include "tests/support/synth_fixture.h"
#include "tests/support/sync_message_fakes.h"
#include "translated/audio/audio_manager.h"
#include "translated/audio/sound_effects.h"
#include "translated/libaudio/audio_records.h"

namespace audio_path_bench {

namespace {

using namespace qv::al;
using qv::test::SynthTest;

constexpr int32_t kFrameSamples = 736;
constexpr int kVoices = 24;
constexpr double kOutputRate = 22050.0;
constexpr uint32_t kWaveBytes = 0x900;  // 256 frames, 4096 samples per voice

// Builds the synthesizer and starts the voices; the fakes live as long as the path.
struct AudioPath {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    qv::test::AudioMicrocodeData data;
    std::vector<std::unique_ptr<qv::GuestFake>> fakes;
    bool started = false;
    std::vector<float> pitches;

    uint8_t* rdram() { return ram.get(); }

    explicit AudioPath(uint32_t seed) {
        uint8_t* r = rdram();
        qv::test::seed_synth_game_data(r);
        std::mt19937 random(seed);
        for (int v = 0; v < kVoices; ++v) pitches.push_back(0.6f + 0.05f * static_cast<float>(random() % 20) + 0.013f);

        fakes.push_back(std::make_unique<qv::GuestFake>(
            "func_802683E0", [](uint8_t*, GuestCpuContext* c) { qv::return_u32(c, SynthTest::kDma); }));
        fakes.push_back(std::make_unique<qv::GuestFake>(
            "func_80268664", [](uint8_t*, GuestCpuContext* c) { qv::return_u32(c, c->u32(qv::reg::a0) & 0x1FFFFFFF); }));
        fakes.push_back(std::make_unique<qv::GuestFake>("func_802688C4", [this](uint8_t* rd, GuestCpuContext* c) {
            if (!started) start_voices(rd, c);
            qv::return_s32(c, 1000000);
        }));

        // Eight sections: plain, feedback, low-pass and modulated taps. A modulated
        // tap's rate word over the image's divisor (1000) is its sawtooth step per
        // sample: 3 gives a sweep of a few seconds, as an effect table would; a step
        // that outruns the sawtooth's one wrap per chunk would read past the delay.
        std::vector<int32_t> table{8, 8000};
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t in = 200 + 700 * i, out = in + 300 + 100 * i;
            table.insert(table.end(), {in, out, i % 2 == 0 ? 0x2000 : 0, 0x1000, 0x2400, i % 3 == 0 ? 3 : 0,
                                       i % 3 == 0 ? 20 : 0, i % 4 == 1 ? 0x2000 : 0});
        }
        for (size_t i = 0; i < table.size(); ++i) {
            qv::write_s32(r, SynthTest::kEffectTable + 4 * static_cast<uint32_t>(i), table[i]);
        }
        for (int v = 0; v < kVoices; ++v) {
            const uint32_t base = SynthTest::kSamples + 0x1000 * static_cast<uint32_t>(v);
            qv::copy_to_guest(r, base, qv::test::adpcm_noise(kWaveBytes, seed + static_cast<uint32_t>(v)));
            const uint32_t wave = SynthTest::kWaves + 0x100 * static_cast<uint32_t>(v);
            const uint32_t book = wave + 0x20, loop = wave + 0x40;
            qv::write_u32(r, wave + ALWaveTable::base, base);
            qv::write_s32(r, wave + ALWaveTable::len, kWaveBytes);
            qv::write_u8(r, wave + ALWaveTable::type, ALWaveTable::kADPCM);
            qv::write_u32(r, wave + ALWaveTable::loop, loop);
            qv::write_u32(r, wave + ALWaveTable::book, book);
            qv::write_s32(r, book + ALADPCMBook::order, 2);
            qv::write_s32(r, book + ALADPCMBook::npredictors, 1);
            qv::write_s16(r, book + ALADPCMBook::book + 2, 0x800);
            qv::write_u32(r, loop + ALADPCMloop::start, 160);
            qv::write_u32(r, loop + ALADPCMloop::end, 4000);
            qv::write_u32(r, loop + ALADPCMloop::count, 0xFFFFFFFF);
        }

        const uint32_t config = SynthTest::kConfig;
        qv::call_guest(r, &ctx, alHeapInit, SynthTest::kHeap, SynthTest::kHeapBase, SynthTest::kHeapBytes);
        qv::write_s32(r, config + ALSynConfig::maxPVoices, kVoices);
        qv::write_s32(r, config + ALSynConfig::maxUpdates, 128);
        qv::write_u32(r, config + ALSynConfig::dmaproc, SynthTest::kDmaNew);
        qv::write_u32(r, config + ALSynConfig::heap, SynthTest::kHeap);
        qv::write_s32(r, config + ALSynConfig::outputRate, 22050);
        qv::write_u8(r, config + ALSynConfig::fxType, 6);
        qv::write_u32(r, config + ALSynConfig::params, SynthTest::kEffectTable);
        alGlobals.set(r, 0);
        qv::call_guest(r, &ctx, alInit, SynthTest::kGlobals, config);
        qv::write_u32(r, SynthTest::kPlayer + ALPlayer::handler, SynthTest::kHandler);
        qv::call_guest(r, &ctx, alSynAddPlayer, SynthTest::kGlobals, SynthTest::kPlayer);
        data.install(r, 0x802C0000);
    }

    void start_voices(uint8_t* r, GuestCpuContext* c) {
        started = true;
        constexpr uint32_t voice_config = SynthTest::kVoices - 0x10;
        qv::write_s16(r, voice_config + ALVoiceConfig::priority, 1);
        for (int v = 0; v < kVoices; ++v) {
            const uint32_t voice = SynthTest::kVoices + 28 * static_cast<uint32_t>(v);
            qv::call_guest(r, c, alSynAllocVoice, SynthTest::kGlobals, voice, voice_config);
            qv::call_guest(r, c, alSynStartVoiceParams, SynthTest::kGlobals, voice,
                           SynthTest::kWaves + 0x100 * static_cast<uint32_t>(v), pitches[static_cast<size_t>(v)],
                           0x5000, static_cast<uint32_t>(5 * v), 40u, 0);
        }
    }

    // One frame: the synthesizer's commands, then the microcode.
    void frame() {
        uint8_t* r = rdram();
        qv::call_guest(r, &ctx, alAudioFrame, SynthTest::kCommands, SynthTest::kCount, SynthTest::kOutput & 0x1FFFFFFF,
                       kFrameSamples);
        const uint32_t bytes = 8 * qv::read_u32(r, SynthTest::kCount);
        qv::test::run_audio_command_list(r, data, SynthTest::kCommands & 0x1FFFFFFF, bytes);
    }

    ~AudioPath() { alGlobals.set(rdram(), 0); }
};

void report(benchmark::State& state) {
    state.counters["frames_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_ratio"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrameSamples / kOutputRate, benchmark::Counter::kIsRate);
}

// Warm: the path runs frame after frame, as the audio thread does.
void BM_AudioPathFrame(benchmark::State& state) {
    AudioPath path(static_cast<uint32_t>(state.range(0)));
    path.frame();  // the voices start
    for (auto _ : state) {
        path.frame();
        benchmark::DoNotOptimize(qv::read_u32(path.rdram(), SynthTest::kOutput));
    }
    report(state);
}
BENCHMARK(BM_AudioPathFrame)->Arg(1);

// Cold: each measured frame is the first one of a freshly built synthesizer.
void BM_AudioPathFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto path = std::make_unique<AudioPath>(static_cast<uint32_t>(state.range(0)));
        state.ResumeTiming();
        path->frame();
        benchmark::DoNotOptimize(qv::read_u32(path->rdram(), SynthTest::kOutput));
        state.PauseTiming();
        path.reset();
        state.ResumeTiming();
    }
    report(state);
}
BENCHMARK(BM_AudioPathFirstFrame)->Arg(1)->Iterations(50);

// The cold frame against a warm one in the same run (alternately, so that the load of
// the machine weighs on both alike): "first_frame_cost" is the first frame's time over
// a warm frame's, which turns the warm real-time ratio into the cold one.
void BM_AudioPathFirstFrameCost(benchmark::State& state) {
    const auto seed = static_cast<uint32_t>(state.range(0));
    AudioPath warm(seed);
    warm.frame();
    std::unique_ptr<AudioPath> cold;
    qv::bench::report_same_run_ratio(
        // The paths' fakes nest: the old cold path goes before the new one comes.
        state, "first_frame_cost",
        [&] {
            cold.reset();
            cold = std::make_unique<AudioPath>(seed);
        },
        [&] {
            cold->frame();
            benchmark::DoNotOptimize(qv::read_u32(cold->rdram(), SynthTest::kOutput));
        },
        [&] {
            warm.frame();
            benchmark::DoNotOptimize(qv::read_u32(warm.rdram(), SynthTest::kOutput));
        });
}
BENCHMARK(BM_AudioPathFirstFrameCost)->Arg(1)->Iterations(50);

// The game's frame build on top: the audio manager's func_80267CDC with the
// compact player sounding 24 looping ADPCM notes (keys from the seed) whose
// samples come from a synthetic ROM through the manager's block cache, each
// task run by the RSP task runner and its reply taken, as the audio thread does.
struct ManagedAudioPath {
    static constexpr uint32_t kSampleRom = 0x100000;
    static constexpr uint32_t kBankFile = 0x80220000;
    static constexpr uint32_t kSequence = 0x80226000;
    static constexpr uint32_t kSeqRecord = 0x80202300;
    static constexpr uint32_t kCsp = 0x80202000;
    static constexpr uint32_t kCspConfig = 0x80202100;
    static constexpr uint32_t kDoneQueue = 0x80368270;

    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);
    qv::test::SyncMessageFakes messages;
    qv::test::AudioSchedulerFake scheduler{messages};
    std::vector<std::unique_ptr<qv::GuestFake>> fakes;
    uint32_t last_info = 0;
    int built = 0;

    uint8_t* rdram() { return ram.get(); }

    static constexpr uint32_t kSoundPlayerRecord = 0x80203000;
    static constexpr uint32_t kSoundConfig = 0x80203100;
    static constexpr int kEffects = 8;
    std::vector<uint32_t> effects;  // the sounding effects' handles, oldest first
    uint32_t effect_bank = 0;
    int next_effect = 0;

    // effects: the game's sound player beside the music, on 8 more voices.
    explicit ManagedAudioPath(uint32_t seed, bool with_effects = false) {
        uint8_t* r = rdram();
        qv::test::seed_synth_game_data(r);
        qv::rsp_callbacks_init();
        qv::test::AudioMicrocodeData{}.install(r, 0x8030EB90);
        gMusicAtBase.set(r, 1);
        qv::write_f32(r, 0x8030DD94, 500000.0f);  // the default tempo of the game's data
        fakes.push_back(std::make_unique<qv::GuestFake>(
            "osAiSetFrequency", [](uint8_t*, GuestCpuContext* c) { qv::return_u32(c, c->u32(qv::reg::a0)); }));
        fakes.push_back(std::make_unique<qv::GuestFake>("osAiGetLength", [](uint8_t*, GuestCpuContext* c) { qv::return_u32(c, 0); }));
        fakes.push_back(std::make_unique<qv::GuestFake>("osAiSetNextBuffer", [](uint8_t*, GuestCpuContext* c) { qv::return_u32(c, 0); }));
        fakes.push_back(std::make_unique<qv::GuestFake>("osCreateMesgQueue", [](uint8_t*, GuestCpuContext*) {}));
        fakes.push_back(std::make_unique<qv::GuestFake>("osCreateThread", [](uint8_t*, GuestCpuContext*) {}));

        std::vector<uint8_t> rom(kSampleRom + 0x1000);
        const std::vector<uint8_t> noise = qv::test::adpcm_noise(kWaveBytes, seed);
        std::copy(noise.begin(), noise.end(), rom.begin() + kSampleRom);
        qv::test::AudioSchedulerFake::install_rom(rom);
        qv::test::BankFileBuilder file(2);
        std::vector<int16_t> book(16, 0);
        book[1] = 0x800;
        const uint32_t wave = file.add_wavetable({.base = 0, .len = kWaveBytes, .type = ALWaveTable::kADPCM,
                                                  .loop = file.add_adpcm_loop(160, 4000, 0xFFFFFFFF),
                                                  .book = file.add_adpcm_book(2, 1, book)});
        const uint32_t sound = file.add_sound({.envelope = file.add_envelope({.decay_time = 100000000}),
                                               .key_map = file.add_key_map({}),
                                               .wavetable = wave});
        file.add_bank(0, {file.add_instrument({.sounds = {sound}})});
        // The effects: sustained sounds, each its own chain, one group, no delay.
        std::vector<uint32_t> effect_sounds;
        for (int e = 0; e < kEffects; ++e) {
            effect_sounds.push_back(file.add_sound(
                {.envelope = file.add_envelope({.decay_time = -1, .release_time = 20000}),
                 .key_map = file.add_key_map({.velocity_min = 0, .velocity_max = 0, .key_min = 0, .key_max = 2,
                                              .key_base = static_cast<uint8_t>(54 + random_key(seed, e))}),
                 .wavetable = wave, .sample_pan = static_cast<uint8_t>(16 * e)}));
        }
        file.add_bank(0, {file.add_instrument({.sounds = effect_sounds})});
        qv::copy_to_guest(r, kBankFile, file.bytes());
        qv::call_guest(r, &ctx, alBnkfNew, kBankFile, kSampleRom);

        std::mt19937 random(seed);
        qv::test::CompactSequenceBuilder sequence(96);
        qv::test::CompactTrack& track = sequence.track(0).delta(0);
        for (uint8_t v = 0; v < kVoices; ++v) {
            track.note_on(static_cast<uint8_t>(v % 16), static_cast<uint8_t>(36 + random() % 48), 100, 100000).delta(0);
        }
        track.delta(100000).end();
        qv::copy_to_guest(r, kSequence, sequence.bytes());

        qv::call_guest(r, &ctx, alHeapInit, SynthTest::kHeap, SynthTest::kHeapBase, SynthTest::kHeapBytes);
        const uint32_t config = SynthTest::kConfig;
        qv::write_s32(r, config + ALSynConfig::maxPVoices, with_effects ? kVoices + kEffects : kVoices);
        qv::write_s32(r, config + ALSynConfig::maxUpdates, 128);
        qv::write_s32(r, config + ALSynConfig::maxFXbusses, 1);
        qv::write_u32(r, config + ALSynConfig::heap, SynthTest::kHeap);
        alGlobals.set(r, 0);
        qv::call_guest(r, &ctx, func_802676A0, config, 12u);
        qv::write_s32(r, kCspConfig + ALSeqpConfig::maxVoices, kVoices);
        qv::write_s32(r, kCspConfig + ALSeqpConfig::maxEvents, 64);
        qv::write_u8(r, kCspConfig + ALSeqpConfig::maxChannels, 16);
        qv::write_u32(r, kCspConfig + ALSeqpConfig::heap, SynthTest::kHeap);
        qv::call_guest(r, &ctx, alCSPNew, kCsp, kCspConfig);
        qv::call_guest(r, &ctx, alCSeqNew, kSeqRecord, kSequence);
        qv::call_guest(r, &ctx, alCSPSetBank, kCsp, qv::read_u32(r, kBankFile + ALBankFile::bankArray));
        qv::call_guest(r, &ctx, alCSPSetSeq, kCsp, kSeqRecord);
        qv::call_guest(r, &ctx, alCSPPlay, kCsp);
        if (!with_effects) return;

        gSoundPlayer.set(r, kSoundPlayerRecord);
        qv::write_s32(r, kSoundConfig + SoundPlayerConfig::kInstances, 32);
        qv::write_s32(r, kSoundConfig + SoundPlayerConfig::kEvents, 64);
        qv::write_s32(r, kSoundConfig + SoundPlayerConfig::kVoiceLimit, kEffects);
        qv::write_u32(r, kSoundConfig + SoundPlayerConfig::kHeap, SynthTest::kHeap);
        qv::write_u16(r, kSoundConfig + SoundPlayerConfig::kGroups, kSoundGroupCount);
        qv::call_guest(r, &ctx, func_8025EDF0, kSoundConfig);
        effect_bank = qv::read_u32(r, kBankFile + ALBankFile::bankArray + 4);
        for (int e = 0; e < kEffects; ++e) play_effect();
    }

    static uint32_t random_key(uint32_t seed, int e) { return (seed * 7u + static_cast<uint32_t>(e) * 5u) % 12u; }

    // A new effect; once eight sound, the oldest is stopped first.
    void play_effect() {
        uint8_t* r = rdram();
        if (effects.size() == kEffects) {
            qv::call_guest(r, &ctx, func_802608C8, effects.front());
            effects.erase(effects.begin());
        }
        qv::call_guest(r, &ctx, func_80260650, effect_bank, static_cast<uint32_t>(1 + next_effect), 0u);
        effects.push_back(qv::result_u32(&ctx));
        next_effect = (next_effect + 1) % kEffects;
    }

    uint32_t info(uint32_t i) { return qv::read_u32(rdram(), AudioManager::at(AudioManager::kInfos) + 4 * i); }

    void frame() {
        uint8_t* r = rdram();
        qv::call_guest(r, &ctx, func_80267CDC, info(gAudioFrameCounter.get(r) % 3), last_info);
        scheduler.run_audio_tasks(r, [r](uint32_t task) { qv::rsp_callbacks_run_task(r, r + qv::guest_offset(task + 0x10, 0x40)); });
        if (built++ > 0) last_info = messages.take(kDoneQueue);
    }

    ~ManagedAudioPath() { alGlobals.set(rdram(), 0); }
};

// Frames of the managed path, warm; with effects, one new sound effect each frame.
void run_managed_frames(benchmark::State& state, bool effects) {
    ManagedAudioPath path(static_cast<uint32_t>(state.range(0)), effects);
    path.frame();  // the notes (and the effects) start
    const int32_t samples = qv::read_s16(path.rdram(), path.info(0) + AudioInfo::kFrameSamples);
    for (auto _ : state) {
        if (effects) path.play_effect();
        path.frame();
        benchmark::DoNotOptimize(qv::read_u32(path.rdram(), path.info(0)));
    }
    state.counters["frames_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_ratio"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * samples / kOutputRate, benchmark::Counter::kIsRate);
}

void BM_AudioManagerFrame(benchmark::State& state) { run_managed_frames(state, false); }
BENCHMARK(BM_AudioManagerFrame)->Arg(1);

void BM_GameAudioFrame(benchmark::State& state) { run_managed_frames(state, true); }
BENCHMARK(BM_GameAudioFrame)->Arg(1);

}  // namespace

}  // namespace audio_path_bench
