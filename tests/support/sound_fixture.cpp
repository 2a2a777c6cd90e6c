#include "tests/support/sound_fixture.h"

#include <algorithm>

#include "tests/support/synth_fixture.h"
#include "translated/audio/sound_effects.h"
#include "translated/libaudio/audio_records.h"

namespace qv::test {

using namespace al;

namespace {

// Arguments of the diagnostic prints: the format, and the values its format reads.
int sound_print_arguments(const uint8_t*, const GuestCpuContext* ctx) {
    switch (ctx->u32(reg::a0)) {
        case 0x803090A0: return 6;  // an event for a freed instance: counts, type, parameter
        case 0x80309124: return 2;  // no free instance: the id
        case 0x80309280: return 2;  // a cue out of range
        default: return 1;
    }
}

}  // namespace

SoundTest::SoundTest() {
    seed_synth_game_data(rdram());  // the one-cent ratios
    call_guest(rdram(), ctx(), alHeapInit, kHeap, 0x80370C80u, 0x2A280);
    gSoundPlayer.set(rdram(), kPlayer);
    alGlobals.set(rdram(), kSynth);
    write_u32(rdram(), kBank + ALBank::instArray, kInstrument);
    write_u32(rdram(), kBank, 0x00010000);  // one instrument
    calls.on({{"alSynAddPlayer", 2}, {"alSynStartVoice", 3}, {"alSynSetVol", 4}, {"alSynSetPan", 3},
              {"alSynSetPitch", 3}, {"alSynSetFXMix", 3}, {"alSynStopVoice", 2}, {"alSynFreeVoice", 2}});
    calls.on("alSynAllocVoice", 3).returns(1);
    calls.on("func_8029A7E4").arguments(sound_print_arguments);
}

void SoundTest::build(int instances, int events, int limit) {
    write_s32(rdram(), kConfig + 0x0, instances);
    write_s32(rdram(), kConfig + 0x4, events);
    write_s32(rdram(), kConfig + 0x8, limit);
    write_u32(rdram(), kConfig + 0xC, kHeap);
    write_u16(rdram(), kConfig + 0x10, 8);
    call_guest(rdram(), ctx(), func_8025EDF0, kConfig);
    calls.clear();
}

void SoundTest::add_sound(int id, const Sound& s) {
    const uint32_t i = static_cast<uint32_t>(id - 1);
    const uint32_t snd = sound(id), env = kEnvelopes + 16 * i, map = kKeyMaps + 8 * i, wave = kWaves + 32 * i;
    write_s32(rdram(), env + ALEnvelope::attackTime, s.attack);
    write_s32(rdram(), env + ALEnvelope::decayTime, s.decay);
    write_s32(rdram(), env + ALEnvelope::releaseTime, s.release);
    write_u8(rdram(), env + ALEnvelope::attackVolume, s.attack_volume);
    write_u8(rdram(), env + ALEnvelope::decayVolume, s.decay_volume);
    write_u8(rdram(), map + ALKeyMap::velocityMin, static_cast<uint8_t>(s.next & 0xFF));
    write_u8(rdram(), map + ALKeyMap::velocityMax, s.delay);
    write_u8(rdram(), map + ALKeyMap::keyMin, static_cast<uint8_t>(((s.next >> 8) << 6) | s.group));
    write_u8(rdram(), map + ALKeyMap::keyMax, s.key_max);
    write_u8(rdram(), map + ALKeyMap::keyBase, s.key_base);
    write_u8(rdram(), map + ALKeyMap::detune, static_cast<uint8_t>(s.detune));
    write_u32(rdram(), snd + ALSound::envelope, env);
    write_u32(rdram(), snd + ALSound::keyMap, map);
    write_u32(rdram(), snd + ALSound::wavetable, wave);
    write_u8(rdram(), snd + ALSound::samplePan, s.pan);
    write_u8(rdram(), snd + ALSound::sampleVolume, s.volume);
    sounds_ = std::max(sounds_, id);
    write_s16(rdram(), kInstrument + ALInstrument::soundCount, static_cast<int16_t>(sounds_));
    write_u32(rdram(), kInstrument + ALInstrument::soundArray + 4 * i, snd);
}

uint32_t SoundTest::inst(int i) const {
    const uint8_t* r = const_cast<SoundTest*>(this)->rdram();
    return read_u32(r, kPlayer + SoundPlayer::kPool) + SoundInstance::kSize * static_cast<uint32_t>(i);
}

uint32_t SoundTest::play(int id, uint32_t handle) {
    call_guest(rdram(), ctx(), func_80260650, kBank, static_cast<uint32_t>(id), handle);
    return result_u32(ctx());
}

std::vector<SoundTest::Queued> SoundTest::queued() {
    std::vector<Queued> out;
    int32_t time = 0;
    const uint32_t queue = kPlayer + SoundPlayer::kQueue;
    for (uint32_t item = read_u32(rdram(), queue + ALEventQueue::allocList); item != 0; item = read_u32(rdram(), item)) {
        time += read_s32(rdram(), item + ALEventListItem::delta);
        const uint32_t e = item + ALEventListItem::evt;
        out.push_back({read_s16(rdram(), e), time, read_u32(rdram(), e + 4), read_u32(rdram(), e + 8)});
    }
    return out;
}

int32_t SoundTest::step() {
    calls.note("at " + std::to_string(now_));
    call_guest(rdram(), ctx(), func_8025F044, kPlayer);
    const int32_t delta = result_s32(ctx());
    now_ += delta;
    return delta;
}

void SoundTest::run_to(int32_t time) {
    while (now_ < time) step();
}

}  // namespace qv::test
