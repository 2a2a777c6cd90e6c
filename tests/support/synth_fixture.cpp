#include "tests/support/synth_fixture.h"

#include <cmath>
#include <random>

#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"

namespace qv::test {

using namespace al;

void seed_synth_game_data(uint8_t* rdram) {
    // Pan gains falling from full to nothing: pan 0 is all left.
    for (uint32_t i = 0; i < 128; ++i) {
        const double gain = 32767.0 * std::cos(static_cast<double>(i) / 127.0 * 1.5707963267948966);
        write_s16(rdram, SynthTest::kMixGain + 2 * i, static_cast<int16_t>(gain));
    }
    write_s16(rdram, SynthTest::kMixGain + 2 * 127, 0);
    write_f64(rdram, 0x8030DDA0, 1e6);
    write_f64(rdram, 0x8030DDA8, 1e6);
    write_f32(rdram, 0x8030DAC0, 1.0005778f);
    write_f32(rdram, 0x8030DAC4, 0.9994225f);
    write_f64(rdram, 0x8030E1B8, 1.99996);
    write_f32(rdram, 0x8030E1C0, 1.99996f);
    write_f32(rdram, 0x8030E2A4, 65536.0f);
    write_f32(rdram, 0x8030E178, 1000.0f);
    write_f64(rdram, 0x8030E180, 1000.0);
    write_f32(rdram, 0x8030E380, 1000.0f);
    write_f64(rdram, 0x8030E388, 1000.0);
}

std::vector<uint8_t> adpcm_noise(uint32_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
        data[i] = i % 9 == 0 ? static_cast<uint8_t>((random() % 10) << 4) : static_cast<uint8_t>(random());
    }
    return data;
}

SynthTest::SynthTest() {
    seed_synth_game_data(rdram());

    fakes_.push_back(std::make_unique<GuestFake>("func_802683E0", [](uint8_t*, GuestCpuContext* c) {
        return_u32(c, kDma);
    }));
    fakes_.push_back(std::make_unique<GuestFake>("func_80268664", [this](uint8_t*, GuestCpuContext* c) {
        const uint32_t address = c->u32(reg::a0);
        dma_requests.push_back({address, c->s32(reg::a1)});
        return_u32(c, dma(address, c->s32(reg::a1)));
    }));
    fakes_.push_back(std::make_unique<GuestFake>("func_802688C4", [this](uint8_t*, GuestCpuContext* c) {
        handled.push_back(c->u32(reg::a0));
        return_s32(c, handler(c->u32(reg::a0)));
    }));
}

SynthTest::~SynthTest() {
    alGlobals.set(rdram(), 0);
    clear_audio_command_lists();
}

void SynthTest::build(int voices, int updates, uint8_t fx_type) {
    call_guest(rdram(), ctx(), alHeapInit, kHeap, kHeapBase, kHeapBytes);
    write_s32(rdram(), kConfig + ALSynConfig::maxPVoices, voices);
    write_s32(rdram(), kConfig + ALSynConfig::maxUpdates, updates);
    write_s32(rdram(), kConfig + ALSynConfig::maxFXbusses, 1);
    write_u32(rdram(), kConfig + ALSynConfig::dmaproc, kDmaNew);
    write_u32(rdram(), kConfig + ALSynConfig::heap, kHeap);
    write_s32(rdram(), kConfig + ALSynConfig::outputRate, 22050);
    write_u8(rdram(), kConfig + ALSynConfig::fxType, fx_type);
    write_u32(rdram(), kConfig + ALSynConfig::params, kEffectTable);
    // The physical voices are the block after the bus source arrays: found from the free list's last voice.
    call_guest(rdram(), ctx(), alInit, kGlobals, kConfig);
    uint32_t last = read_u32(rdram(), kGlobals + ALSynth::pFreeList);
    while (read_u32(rdram(), last + ALLink::next) != 0) last = read_u32(rdram(), last + ALLink::next);
    pvoices_ = last;
}

void SynthTest::add_player(uint32_t player) {
    write_u32(rdram(), player + ALPlayer::clientData, player);
    write_u32(rdram(), player + ALPlayer::handler, kHandler);
    call_guest(rdram(), ctx(), alSynAddPlayer, synth(), player);
}

int SynthTest::alloc_voice(int i, int16_t priority) {
    constexpr uint32_t config = kVoices - 0x10;
    write_s16(rdram(), config + ALVoiceConfig::priority, priority);
    write_s16(rdram(), config + ALVoiceConfig::fxBus, 0);
    write_u8(rdram(), config + ALVoiceConfig::unityPitch, 0);
    call_guest(rdram(), ctx(), alSynAllocVoice, synth(), voice(i), config);
    return result_s32(ctx());
}

namespace {
uint32_t table_at(int slot) { return SynthTest::kWaves + 0x100 * static_cast<uint32_t>(slot); }
}  // namespace

uint32_t SynthTest::adpcm_table(int slot, uint32_t base, int32_t len, uint32_t loop_start, uint32_t loop_end,
                                uint32_t loop_count) {
    const uint32_t table = table_at(slot);
    const uint32_t book = table + 0x20, loop = table + 0x40;
    write_u32(rdram(), table + ALWaveTable::base, base);
    write_s32(rdram(), table + ALWaveTable::len, len);
    write_u8(rdram(), table + ALWaveTable::type, ALWaveTable::kADPCM);
    write_u32(rdram(), table + ALWaveTable::loop, loop_count != 0 ? loop : 0);
    write_u32(rdram(), table + ALWaveTable::book, book);
    write_s32(rdram(), book + ALADPCMBook::order, 2);
    write_s32(rdram(), book + ALADPCMBook::npredictors, 1);
    write_u32(rdram(), loop + ALADPCMloop::start, loop_start);
    write_u32(rdram(), loop + ALADPCMloop::end, loop_end);
    write_u32(rdram(), loop + ALADPCMloop::count, loop_count);
    return table;
}

uint32_t SynthTest::raw_table(int slot, uint32_t base, int32_t len, uint32_t loop_start, uint32_t loop_end,
                              uint32_t loop_count) {
    const uint32_t table = table_at(slot);
    const uint32_t loop = table + 0x40;
    write_u32(rdram(), table + ALWaveTable::base, base);
    write_s32(rdram(), table + ALWaveTable::len, len);
    write_u8(rdram(), table + ALWaveTable::type, ALWaveTable::kRaw16);
    write_u32(rdram(), table + ALWaveTable::loop, loop_count != 0 ? loop : 0);
    write_u32(rdram(), loop + ALRawLoop::start, loop_start);
    write_u32(rdram(), loop + ALRawLoop::end, loop_end);
    write_u32(rdram(), loop + ALRawLoop::count, loop_count);
    return table;
}

std::vector<AudioCommand> SynthTest::frame(int32_t samples) {
    call_guest(rdram(), ctx(), alAudioFrame, kCommands, kCount, kOutput & 0x1FFFFFFF, samples);
    frame_end = result_u32(ctx());
    return read_audio_commands(rdram(), kCommands, read_u32(rdram(), kCount));
}

AudioCommand segment_command() { return {0x07000000, 0}; }

}  // namespace qv::test
