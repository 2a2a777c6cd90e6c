// The audio microcode on one synthetic 736-sample frame at 22050 Hz, in chunks of at most
// 160 samples: 24 playing voices, each decoding ADPCM, resampling at its own pitch and
// mixing its envelope into the dry and wet buses, then a two-section effect on the wet bus, the bus mixes,
// the interleave and the save. Reports frames per CPU second and the real-time ratio
// (audio seconds per CPU second of the thread); the target is at least 100x real time,
// the microcode's share of the whole audio path. Warm: the voices' state and caches
// carry from frame to frame; cold: the caches are flushed before every frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "host/rsp/audio_microcode.h"
#include "tests/support/audio_command_encoder.h"
#include "tests/support/audio_microcode_data.h"
#include "tests/support/audio_task.h"

namespace {

using namespace qv::audio_command;
using namespace qv::test;

constexpr uint32_t kFrameSamples = 736;
constexpr uint32_t kChunkSamples = 160;
constexpr uint32_t kVoices = 24;
constexpr double kOutputRate = 22050.0;

constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kStartList = 0x80310000;
constexpr uint32_t kSamples = 0x80100000;  // ADPCM sample data, 64 KiB per voice
constexpr uint32_t kCodebooks = 0x80280000;
constexpr uint32_t kStates = 0x80290000;  // 256 bytes of state records per voice
constexpr uint32_t kDelayLine = 0x802A0000;
constexpr uint32_t kOutput = 0x802C0000;

// DMEM buffers as offsets from the buffer base.
constexpr uint32_t kDecoderIn = 0x000, kDecoderOut = 0x140, kResampled = 0x000;
constexpr uint32_t kDryLeft = 0x440, kDryRight = 0x580, kWetLeft = 0x6C0, kWetRight = 0x800;

struct Frame {
    qv::GuestRam ram = qv::allocate_guest_ram();
    AudioMicrocodeData data;
    uint32_t list_bytes = 0;
};

// Writes the sample data, codebooks and the command list of one frame.
void build_frame(Frame& frame, uint32_t seed) {
    uint8_t* rdram = frame.ram.get();
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(0x10000 * kVoices);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Frame headers with modest scales so the decoded signal stays in range.
        bytes[i] =
            i % 9 == 0 ? static_cast<uint8_t>((random() % 10) << 4 | (random() % 2)) : static_cast<uint8_t>(random());
    }
    qv::copy_to_guest(rdram, kSamples, bytes);
    for (uint32_t i = 0; i < 16 * kVoices * 2; ++i) {
        qv::write_s16(rdram, kCodebooks + 2 * i, static_cast<int16_t>(static_cast<int>(random() % 3000) - 1500));
    }

    AudioCommandList list;
    list << a_segment(0, 0);
    for (uint32_t done = 0; done < kFrameSamples; done += kChunkSamples) {
        const uint32_t n = std::min(kChunkSamples, kFrameSamples - done);
        list << a_clearbuff(kDryLeft, 2 * n) << a_clearbuff(kDryRight, 2 * n) << a_clearbuff(kWetLeft, 2 * n)
             << a_clearbuff(kWetRight, 2 * n);
        for (uint32_t v = 0; v < kVoices; ++v) {
            const uint32_t pitch = 0x6000 + 0x1000 * (v % 6) + (random() & 0xFF);  // 0.75 .. 1.4
            const uint32_t in_samples = ((n * pitch) >> 15) + 4;
            const uint32_t frames = (in_samples + 15) / 16;
            const uint32_t state = (kStates + 0x100 * v) & 0xFFFFFF;
            list << a_loadadpcm(64, (kCodebooks + 64 * v) & 0xFFFFFF) << a_setbuff(0, kDecoderIn, 0, 9 * frames)
                 << a_loadbuff((kSamples + 0x10000 * v + 9 * 16 * (done / 16)) & 0xFFFFFF)
                 << a_setbuff(0, kDecoderIn, kDecoderOut, 32 * frames) << a_adpcm(0, state)
                 << a_setbuff(0, kDecoderOut + 32, kResampled, 2 * n) << a_resample(0, pitch, state + 0x20)
                 << a_setbuff(0, kResampled, kDryLeft, 2 * n) << a_setbuff(A_AUX, kDryRight, kWetLeft, kWetRight)
                 << a_envmixer(A_AUX, state + 0x40);
        }
        // Two effect sections on the wet bus: a delay tap, a pole filter, and mixes back.
        for (uint32_t section = 0; section < 2; ++section) {
            const uint32_t tap = (kDelayLine + 0x2000 * section) & 0xFFFFFF;
            list << a_loadadpcm(32, (kCodebooks + 32 * section) & 0xFFFFFF) << a_setbuff(0, kDecoderIn, 0, 2 * n)
                 << a_loadbuff(tap) << a_setbuff(0, kDecoderIn, kDecoderOut, 2 * n)
                 << a_polef(0, 0x4000, (kStates + 0x1C00 + 0x10 * section) & 0xFFFFFF)
                 << a_mixer(0, 0x5000, kDecoderOut, kWetLeft) << a_mixer(0, 0x5000, kDecoderOut, kWetRight)
                 << a_setbuff(0, 0, kWetLeft, 2 * n) << a_savebuff(tap + 0x1000);
        }
        list << a_setbuff(0, 0, 0, 2 * n) << a_mixer(0, 0x7FFF, kWetLeft, kDryLeft)
             << a_mixer(0, 0x7FFF, kWetRight, kDryRight) << a_setbuff(0, 0, 0, 2 * n)
             << a_interleave(kDryLeft, kDryRight) << a_setbuff(0, 0, 0, 4 * n)
             << a_savebuff((kOutput + 4 * done) & 0xFFFFFF);
    }
    frame.list_bytes = list.write(rdram, kList);

    // The voices' envelopes start once, before the frames: volumes ramping to their targets.
    AudioCommandList start;
    for (uint32_t v = 0; v < kVoices; ++v) {
        start << a_setbuff(0, kResampled, kDryLeft, 2 * kChunkSamples)
              << a_setbuff(A_AUX, kDryRight, kWetLeft, kWetRight) << a_setvol(A_VOL | A_LEFT, 0x3000, 0)
              << a_setvol(A_VOL, 0x2000, 0) << a_setvol(A_LEFT, 0x5000, 0x00010000 + v)
              << a_setvol(0, 0x1000, 0xFFFF0000) << a_setvol(A_AUX, 0x7000, 0x3000)
              << a_envmixer(A_INIT | A_AUX, (kStates + 0x100 * v + 0x40) & 0xFFFFFF);
    }
    const uint32_t start_bytes = start.write(rdram, kStartList);
    run_audio_command_list(rdram, frame.data, kStartList, start_bytes);
}

// One frame through the microcode, with DMEM loaded as the task runner leaves it.
void run_frame(Frame& frame, benchmark::State& state) {
    if (run_audio_command_list(frame.ram.get(), frame.data, kList, frame.list_bytes) != qv::kAudioRspFinished) {
        state.SkipWithError("the microcode did not finish the list");
    }
    benchmark::DoNotOptimize(qv::read_u32(frame.ram.get(), kOutput));
}

void report(benchmark::State& state) {
    state.counters["frames_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_ratio"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrameSamples / kOutputRate, benchmark::Counter::kIsRate);
}

void BM_AudioMicrocodeFrame(benchmark::State& state) {
    Frame frame;
    build_frame(frame, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) run_frame(frame, state);
    report(state);
}
BENCHMARK(BM_AudioMicrocodeFrame)->Arg(1);

void BM_AudioMicrocodeFrameCold(benchmark::State& state) {
    Frame frame;
    build_frame(frame, static_cast<uint32_t>(state.range(0)));
    std::vector<uint8_t> flush(32 << 20);
    uint8_t value = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(flush.data(), value++, flush.size());
        benchmark::ClobberMemory();
        state.ResumeTiming();
        run_frame(frame, state);
    }
    report(state);
}
BENCHMARK(BM_AudioMicrocodeFrameCold)->Arg(1)->Iterations(200);

}  // namespace
