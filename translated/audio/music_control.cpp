// The game's music and its audio start-up. One compact sequence player plays
// one of the sequence file's tracks with the music bank; on top of it the game
// keeps a per-track volume with a pause factor and a ramped target, a
// two-record stack that lets a short track interrupt the current one and then
// resumes it where it was, per-level track tables and the reaction to coming
// game-state changes. The requests run on the game thread; the steps that wait
// for the player run on the audio thread after each frame build.
#include <cmath>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/audio/audio_manager.h"
#include "translated/audio/sound_effects.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/libaudio/audio_records.h"

using namespace qv::al;

namespace {

// One saved track of the music stack.
namespace MusicRecord {
inline constexpr uint32_t kBase = 0x80366C30;
inline constexpr uint32_t kSize = 500;
inline constexpr uint32_t kPushed = kBase + kSize;
inline constexpr uint32_t kChannels = 0x000;  // u32 x 64: the player's channel states
inline constexpr uint32_t kMarker = 0x100;    // ALCSeqMarker
inline constexpr uint32_t kTempo = 0x1EC;     // s32
inline constexpr uint32_t kTrack = 0x1F0;     // byte
inline constexpr uint32_t kChannelWords = 64;
static_assert(kMarker + ALCSeqMarker::kSize <= kTempo);
}  // namespace MusicRecord

constexpr qv::GuestVar<uint32_t> gMusicStackTop{0x80367400};
constexpr uint32_t kMusicLengths = 0x80367408;                   // u32 x 66, rounded up to even
constexpr qv::GuestVar<uint32_t> gMusicSeqBuffer{0x80367510};
constexpr qv::GuestVar<uint32_t> gMusicSeqFile{0x80367514};
constexpr uint32_t kMusicSeqRecords = 0x80367518;                // ALCSeq x 2
constexpr qv::GuestVar<uint8_t> gMusicTrack{0x80367708};
constexpr qv::GuestVar<float> gMusicTarget{0x8036770C};
constexpr qv::GuestVar<float> gMusicStartMultiplier{0x80367710};
constexpr qv::GuestVar<float> gMusicReturnMultiplier{0x80367714};
constexpr uint32_t kAudioHeap = 0x80367718;                      // gAudioHeap
constexpr qv::GuestVar<uint32_t> gMusicBank{0x8036773C};
constexpr uint32_t kMusicTrackVolumes = 0x802E8D00;              // s16 x 66 (game data)
constexpr qv::GuestVar<uint8_t> gMusicSeqSlot{0x802E8D84};
constexpr qv::GuestVar<float> gMusicVolumeFactor{0x802E8D88};
constexpr uint32_t kReactionTracks = 0x802E8D8C;                 // byte per level (game data)
constexpr uint32_t kPushTracks = 0x802E8DC8;
constexpr uint32_t kTempoRestartTracks = 0x802E8E04;
constexpr uint32_t kRestartTracks = 0x802E8E40;
constexpr qv::GuestVar<double> gMusicRampRate{0x803092A0};       // game data
constexpr qv::GuestVar<float> gMusicLevel38Multiplier{0x803092A8};

constexpr uint32_t kSeqBufferBytes = 0x21AE;
constexpr uint32_t kTrackCount = 66;
constexpr int32_t kRampSnap = 10;
constexpr int32_t kMusicLevelWithQuietStart = 38;

// Formats of the diagnostic prints (game data).
constexpr uint32_t kPushRefusedFormat = 0x803091F0;
constexpr uint32_t kPushFormat = 0x80309224;
constexpr uint32_t kReturnFormat = 0x80309240;
constexpr uint32_t kAutoReturnFormat = 0x80309250;
constexpr uint32_t kHeapFreeFormat = 0x80309260;

// ROM data of the start-up.
constexpr uint32_t kDecodeWork = 0x8004B400;
constexpr uint32_t kMusicBankRom = 0x350950;
constexpr uint32_t kMusicBankBytes = 0x3050;
constexpr uint32_t kMusicSamplesRom = 0x3539A0;
constexpr uint32_t kSfxBankRom = 0x3A1920;
constexpr uint32_t kSfxBankBytes = 0x2FA0;
constexpr uint32_t kSfxSamplesRom = 0x3A48C0;
constexpr uint32_t kSequenceFileRom = 0x44F5C0;
constexpr uint32_t kBlockDecoder = 2;
constexpr uint32_t kBankParameter = 13;

int8_t player_state(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::call_guest(rdram, ctx, alCSPGetState, gMusicPlayer.get(rdram));
    return static_cast<int8_t>(qv::result_u32(ctx));
}

uint32_t seq_record(const uint8_t* rdram) { return kMusicSeqRecords + ALCSeq::kSize * gMusicSeqSlot.get(rdram); }

int16_t track_volume(const uint8_t* rdram, uint32_t track) { return qv::read_s16(rdram, kMusicTrackVolumes + 2 * track); }

uint8_t level_track(const uint8_t* rdram, uint32_t table) {
    return qv::read_u8(rdram, table + static_cast<uint32_t>(gCurrentLevel.get(rdram)));
}

void set_player_volume(uint8_t* rdram, GuestCpuContext* ctx, float factor) {
    const float volume = static_cast<float>(track_volume(rdram, gMusicTrack.get(rdram))) * gMusicTarget.get(rdram) * factor;
    qv::call_guest(rdram, ctx, alCSPSetVol, gMusicPlayer.get(rdram), qv::trunc_w(volume));
}

void copy_words(uint8_t* rdram, uint32_t destination, uint32_t source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) qv::write_u32(rdram, destination + 4 * i, qv::read_u32(rdram, source + 4 * i));
}

uint32_t channel_states(const uint8_t* rdram) { return qv::read_u32(rdram, gMusicPlayer.get(rdram) + ALCSPlayer::chanState); }

uint32_t music_alloc(uint8_t* rdram, GuestCpuContext* ctx, uint32_t size) {
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, kAudioHeap, 1, size);
    return qv::result_u32(ctx);
}

// A bank file decoded once into the work area to learn its size, then into a
// block of that size; returns its first bank.
uint32_t load_bank_file(uint8_t* rdram, GuestCpuContext* ctx, uint32_t size_word, uint32_t rom, uint32_t packed,
                        uint32_t samples) {
    qv::write_u32(rdram, size_word, packed);
    qv::call_guest(rdram, ctx, func_8028B4C4, rom, kDecodeWork, size_word, kBankParameter, 0u, kBlockDecoder);
    const uint32_t block = music_alloc(rdram, ctx, qv::read_u32(rdram, size_word));
    qv::write_u32(rdram, size_word + 4, packed);
    qv::call_guest(rdram, ctx, func_8028B4C4, rom, block, size_word + 4, kBankParameter, 0u, kBlockDecoder);
    qv::call_guest(rdram, ctx, alBnkfNew, block, samples);
    return qv::read_u32(rdram, block + ALBankFile::bankArray);
}

// The start-up's frame: outgoing arguments (six), the two size words, the
// synthesizer, music player and sound player configurations.
constexpr uint32_t kStartFrameSize = 0x78;
constexpr uint32_t kStartSizeWords = 0x18;
constexpr uint32_t kStartSynthConfig = 0x20;
constexpr uint32_t kStartPlayerConfig = 0x44;
constexpr uint32_t kStartSoundConfig = 0x60;
static_assert(kStartSynthConfig + ALSynConfig::kSize <= kStartPlayerConfig);
static_assert(kStartPlayerConfig + ALSeqpConfig::kSize <= kStartSoundConfig);
static_assert(kStartSoundConfig + SoundPlayerConfig::kSize <= kStartFrameSize);

// The steps that read the reader's position keep a marker in their frame.
constexpr uint32_t kMarkerFrameSize = 0x20 + ALCSeqMarker::kSize + 4;
constexpr uint32_t kMarkerLocal = 0x20;

}  // namespace

// (): the audio heap, the banks and the sequence file from the ROM, the
// synthesizer and the audio thread, the music player and the sound player.
QV_GUEST_FUNCTION(0x80261588, func_80261588) {
    qv::GuestStackFrame frame(rdram, ctx, kStartFrameSize);
    const uint32_t sizes = frame.at(kStartSizeWords);

    qv::call_guest(rdram, ctx, alHeapInit, kAudioHeap, 0x80370C80u, 0x2A280);
    gMusicBank.set(rdram, load_bank_file(rdram, ctx, sizes, kMusicBankRom, kMusicBankBytes, kMusicSamplesRom));
    gSfxBank.set(rdram, load_bank_file(rdram, ctx, sizes, kSfxBankRom, kSfxBankBytes, kSfxSamplesRom));

    const uint32_t header = music_alloc(rdram, ctx, 4);
    qv::write_u32(rdram, sizes, 4);
    qv::call_guest(rdram, ctx, func_8028B4C4, kSequenceFileRom, header, sizes, 0u, 0u, 0u);
    const uint32_t file_bytes = 8 * static_cast<uint32_t>(qv::read_s16(rdram, header + ALSeqFile::seqCount)) + 4;
    const uint32_t file = music_alloc(rdram, ctx, file_bytes);
    qv::write_u32(rdram, sizes, file_bytes);
    qv::call_guest(rdram, ctx, func_8028B4C4, kSequenceFileRom, file, sizes, 0u, 0u, 0u);
    qv::call_guest(rdram, ctx, alSeqFileNew, file, kSequenceFileRom);
    gMusicSeqFile.set(rdram, file);
    gMusicSeqBuffer.set(rdram, music_alloc(rdram, ctx, kSeqBufferBytes));
    for (uint32_t i = 0; i < kTrackCount; ++i) {
        const uint32_t len = qv::read_u32(rdram, file + ALSeqFile::seqArray + ALSeqFile::kEntrySize * i + ALSeqFile::kEntryLen);
        qv::write_u32(rdram, kMusicLengths + 4 * i, len + (len & 1));
    }

    const uint32_t synth = frame.at(kStartSynthConfig);
    qv::fill_guest(rdram, synth, 0, ALSynConfig::kSize);
    qv::write_s32(rdram, synth + ALSynConfig::maxVVoices, 0);
    qv::write_s32(rdram, synth + ALSynConfig::maxPVoices, 24);
    qv::write_s32(rdram, synth + ALSynConfig::maxUpdates, 128);
    qv::write_s32(rdram, synth + ALSynConfig::maxFXbusses, 1);
    qv::write_u32(rdram, synth + ALSynConfig::heap, kAudioHeap);
    qv::write_u8(rdram, synth + ALSynConfig::fxType, 6);
    qv::call_guest(rdram, ctx, func_802676A0, synth, 12u);

    const uint32_t config = frame.at(kStartPlayerConfig);
    qv::fill_guest(rdram, config, 0, ALSeqpConfig::kSize);
    qv::write_s32(rdram, config + ALSeqpConfig::maxVoices, 24);
    qv::write_s32(rdram, config + ALSeqpConfig::maxEvents, 32);
    qv::write_u8(rdram, config + ALSeqpConfig::maxChannels, 16);
    qv::write_u32(rdram, config + ALSeqpConfig::heap, kAudioHeap);
    const uint32_t player = music_alloc(rdram, ctx, ALCSPlayer::kSize);
    gMusicPlayer.set(rdram, player);
    qv::call_guest(rdram, ctx, alCSPNew, player, config);
    qv::call_guest(rdram, ctx, alCSPSetBank, player, gMusicBank.get(rdram));

    const uint32_t sounds = frame.at(kStartSoundConfig);
    qv::write_s32(rdram, sounds + SoundPlayerConfig::kInstances, 32);
    qv::write_s32(rdram, sounds + SoundPlayerConfig::kEvents, 64);
    qv::write_s32(rdram, sounds + SoundPlayerConfig::kVoiceLimit, 8);
    qv::write_u32(rdram, sounds + SoundPlayerConfig::kHeap, kAudioHeap);
    qv::write_u16(rdram, sounds + SoundPlayerConfig::kGroups, kSoundGroupCount);
    qv::call_guest(rdram, ctx, func_8025EDF0, sounds);

    const int32_t used = static_cast<int32_t>(qv::read_u32(rdram, kAudioHeap + ALHeap::cur) - qv::read_u32(rdram, kAudioHeap + ALHeap::base));
    qv::call_guest(rdram, ctx, func_8029A7E4, kHeapFreeFormat, qv::read_s32(rdram, kAudioHeap + ALHeap::len) - used);

    gMusicRampActive.set(rdram, 0);
    gMusicReturnState.set(rdram, 0);
    gMusicTarget.set(rdram, 1.0f);
    gMusicStartMultiplier.set(rdram, 1.0f);
    gMusicAtBase.set(rdram, 1);
    gMusicStackTop.set(rdram, MusicRecord::kBase);
    qv::call_guest(rdram, ctx, func_80267A74);
}

// (track, multiplier as f32 bits): the current track stopped and `track`
// started from the sequence buffer in the other reader record. A track longer
// than the buffer is not started.
QV_GUEST_FUNCTION(0x80260C20, func_80260C20) {
    const uint8_t track = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    const float multiplier = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t length_word = kMusicLengths + 4u * track;
    if (qv::read_u32(rdram, length_word) > kSeqBufferBytes) {
        qv::write_event_line(qv::format_text("{\"event\":\"music_track_too_long\",\"track\":%u,\"bytes\":%u,\"buffer\":%u}\n",
                                             track, qv::read_u32(rdram, length_word), kSeqBufferBytes));
        return;
    }
    const uint32_t player = gMusicPlayer.get(rdram);
    gMusicSeqSlot.set(rdram, gMusicSeqSlot.get(rdram) ^ 1);
    qv::call_guest(rdram, ctx, alCSPStop, player);
    gMusicRampActive.set(rdram, 0);
    gMusicTarget.set(rdram, multiplier);
    gMusicTrack.set(rdram, track);
    const uint32_t rom = qv::read_u32(rdram, gMusicSeqFile.get(rdram) + ALSeqFile::seqArray + ALSeqFile::kEntrySize * track +
                                                 ALSeqFile::kEntryOffset);
    qv::call_guest(rdram, ctx, func_8028B4C4, rom, gMusicSeqBuffer.get(rdram), length_word, 0u, 0u, 0u);
    const uint32_t record = seq_record(rdram);
    qv::call_guest(rdram, ctx, alCSeqNew, record, gMusicSeqBuffer.get(rdram));
    qv::call_guest(rdram, ctx, alCSPSetSeq, player, record);
    qv::call_guest(rdram, ctx, alCSPPlay, player);
    set_player_volume(rdram, ctx, gMusicVolumeFactor.get(rdram));
}

// (factor f12): the pause factor, applied at once.
QV_GUEST_FUNCTION(0x80260D7C, func_80260D7C) {
    const float factor = ctx->f32(12);
    gMusicVolumeFactor.set(rdram, factor);
    set_player_volume(rdram, ctx, factor);
}

// () -> the pause factor.
QV_GUEST_FUNCTION(0x80260DF0, func_80260DF0) { qv::return_f32(ctx, gMusicVolumeFactor.get(rdram)); }

// (track): a start on a clean stack with the start multiplier.
QV_GUEST_FUNCTION(0x80261FB0, func_80261FB0) {
    const uint32_t track = ctx->u32(qv::reg::a0) & 0xFF;
    gMusicReturnState.set(rdram, 0);
    gMusicPushState.set(rdram, 0);
    gMusicStackTop.set(rdram, MusicRecord::kBase);
    gMusicAtBase.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_80260C20, track, gMusicStartMultiplier.get(rdram));
}

// (track, multiplier as f32 bits): a start on a clean stack; the return and push states stay.
QV_GUEST_FUNCTION(0x80262008, func_80262008) {
    const uint32_t track = ctx->u32(qv::reg::a0) & 0xFF;
    const uint32_t multiplier = ctx->u32(qv::reg::a1);
    gMusicStackTop.set(rdram, MusicRecord::kBase);
    gMusicAtBase.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_80260C20, track, multiplier);
}

// (): the level's track restarted.
QV_GUEST_FUNCTION(0x80260E80, func_80260E80) {
    gMusicRestartTime.set(rdram, Scheduler::retrace_count(rdram));
    qv::call_guest(rdram, ctx, func_80261FB0, static_cast<uint32_t>(level_track(rdram, kRestartTracks)));
}

// (): the level's track restarted at the tempo now playing.
QV_GUEST_FUNCTION(0x80260E2C, func_80260E2C) {
    gMusicRestartTime.set(rdram, Scheduler::retrace_count(rdram));
    qv::call_guest(rdram, ctx, alCSPGetTempo, gMusicPlayer.get(rdram));
    gMusicSavedTempo.set(rdram, qv::result_s32(ctx));
    qv::call_guest(rdram, ctx, func_80261FB0, static_cast<uint32_t>(level_track(rdram, kTempoRestartTracks)));
}

// (track): asks the audio thread to interrupt the current track with `track`.
// The stack holds one pushed track: a push while one is pushed or while a
// return runs is refused.
QV_GUEST_FUNCTION(0x80260EE0, func_80260EE0) {
    const uint32_t track = ctx->u32(qv::reg::a0) & 0xFF;
    if (gMusicReturnState.get(rdram) != 0 || gMusicAtBase.get(rdram) == 0) {
        qv::call_guest(rdram, ctx, func_8029A7E4, kPushRefusedFormat);
        return;
    }
    qv::call_guest(rdram, ctx, func_8029A7E4, kPushFormat, track);
    qv::write_u8(rdram, gMusicStackTop.get(rdram) + MusicRecord::kTrack, gMusicTrack.get(rdram));
    gMusicTrack.set(rdram, static_cast<uint8_t>(track));
    gMusicAtBase.set(rdram, 0);
    gMusicPushState.set(rdram, 1);
}

// (): a push of the level's track.
QV_GUEST_FUNCTION(0x80260DFC, func_80260DFC) {
    qv::call_guest(rdram, ctx, func_80260EE0, static_cast<uint32_t>(level_track(rdram, kPushTracks)));
}

// (): the same push of the level's track.
QV_GUEST_FUNCTION(0x80260EC0, func_80260EC0) {
    qv::call_guest(rdram, ctx, func_80260EE0, static_cast<uint32_t>(level_track(rdram, kPushTracks)));
}

// (multiplier f12): back to the interrupted track, started with the multiplier.
QV_GUEST_FUNCTION(0x80260F60, func_80260F60) {
    const float multiplier = ctx->f32(12);
    const uint32_t top = gMusicStackTop.get(rdram);
    if (top == MusicRecord::kBase) return;
    const uint32_t record = top - MusicRecord::kSize;
    gMusicStackTop.set(rdram, record);
    if (record == MusicRecord::kBase) gMusicAtBase.set(rdram, 1);
    const uint8_t track = qv::read_u8(rdram, record + MusicRecord::kTrack);
    qv::call_guest(rdram, ctx, func_8029A7E4, kReturnFormat, static_cast<uint32_t>(track));
    gMusicTrack.set(rdram, track);
    qv::call_guest(rdram, ctx, alCSPStop, gMusicPlayer.get(rdram));
    gMusicReturnState.set(rdram, 2);
    gMusicReturnMultiplier.set(rdram, multiplier);
}

// (): return, silent.
QV_GUEST_FUNCTION(0x8026101C, func_8026101C) { qv::call_guest(rdram, ctx, func_80260F60, 0.0f); }
// (): return at full volume.
QV_GUEST_FUNCTION(0x80261040, func_80261040) { qv::call_guest(rdram, ctx, func_80260F60, 1.0f); }

// (target f12): the volume ramps towards the target from the next frame on.
QV_GUEST_FUNCTION(0x80261570, func_80261570) {
    gMusicTarget.set(rdram, ctx->f32(12));
    gMusicRampActive.set(rdram, 1);
}

// () -> the current track.
QV_GUEST_FUNCTION(0x80262050, func_80262050) { qv::return_u32(ctx, gMusicTrack.get(rdram)); }

// Audio thread: one step of the volume ramp; within 10 of the goal it snaps and stops.
QV_GUEST_FUNCTION(0x802613C8, func_802613C8) {
    const uint32_t player = gMusicPlayer.get(rdram);
    qv::call_guest(rdram, ctx, alCSPGetVol, player);
    const auto current = static_cast<int16_t>(qv::result_u32(ctx));
    const float base = gMusicVolumeFactor.get(rdram) * static_cast<float>(track_volume(rdram, gMusicTrack.get(rdram)));
    const float goal = base * gMusicTarget.get(rdram);
    auto next = static_cast<int16_t>(qv::trunc_w(static_cast<double>(goal - static_cast<float>(current)) * gMusicRampRate.get(rdram) +
                                                 static_cast<double>(current)));
    if (std::fabs(static_cast<double>(next) - static_cast<double>(goal)) < kRampSnap) {
        next = static_cast<int16_t>(qv::trunc_w(gMusicTarget.get(rdram) * base));
        gMusicRampActive.set(rdram, 0);
    }
    qv::call_guest(rdram, ctx, alCSPSetVol, player, static_cast<int32_t>(next));
}

// Audio thread: the return, once the old track has stopped and the resumed one plays.
QV_GUEST_FUNCTION(0x80261068, func_80261068) {
    qv::GuestStackFrame frame(rdram, ctx, kMarkerFrameSize);
    const uint32_t player = gMusicPlayer.get(rdram);
    if (gMusicReturnState.get(rdram) == 2) {
        if (player_state(rdram, ctx) != ALCSPlayer::kStopped) return;
        qv::call_guest(rdram, ctx, func_80260C20, static_cast<uint32_t>(gMusicTrack.get(rdram)), gMusicReturnMultiplier.get(rdram));
        gMusicReturnState.set(rdram, 1);
        return;
    }
    if (gMusicReturnState.get(rdram) != 1) return;
    const uint32_t marker = frame.at(kMarkerLocal);
    qv::call_guest(rdram, ctx, alCSeqGetLoc, seq_record(rdram), marker);
    if (player_state(rdram, ctx) != ALCSPlayer::kPlaying || qv::read_u32(rdram, marker + ALCSeqMarker::lastTicks) == 0) return;
    const uint32_t record = gMusicStackTop.get(rdram);
    qv::call_guest(rdram, ctx, alCSeqSetLoc, seq_record(rdram), record + MusicRecord::kMarker);
    qv::call_guest(rdram, ctx, alCSPSetTempo, player, qv::read_s32(rdram, record + MusicRecord::kTempo));
    copy_words(rdram, channel_states(rdram), record + MusicRecord::kChannels, MusicRecord::kChannelWords);
    gMusicReturnState.set(rdram, 0);
    if (static_cast<double>(gMusicReturnMultiplier.get(rdram)) != 1.0) qv::call_guest(rdram, ctx, func_80261570, 1.0f);
}

// Audio thread: the push, once the current track plays (saved, stopped) and then has stopped.
QV_GUEST_FUNCTION(0x80261284, func_80261284) {
    const uint32_t player = gMusicPlayer.get(rdram);
    if (gMusicPushState.get(rdram) == 1) {
        if (player_state(rdram, ctx) != ALCSPlayer::kPlaying) return;
        const uint32_t record = gMusicStackTop.get(rdram);
        qv::call_guest(rdram, ctx, alCSeqGetLoc, seq_record(rdram), record + MusicRecord::kMarker);
        qv::call_guest(rdram, ctx, alCSPGetTempo, player);
        qv::write_s32(rdram, record + MusicRecord::kTempo, qv::result_s32(ctx));
        copy_words(rdram, record + MusicRecord::kChannels, channel_states(rdram), MusicRecord::kChannelWords);
        qv::call_guest(rdram, ctx, alCSPStop, player);
        gMusicStackTop.set(rdram, record + MusicRecord::kSize);
        gMusicPushState.set(rdram, 2);
    } else if (gMusicPushState.get(rdram) == 2) {
        if (player_state(rdram, ctx) != ALCSPlayer::kStopped) return;
        qv::call_guest(rdram, ctx, func_80260C20, static_cast<uint32_t>(gMusicTrack.get(rdram)), 1.0f);
        gMusicPushState.set(rdram, 0);
    }
}

// Audio thread: a pushed track that has played to its end returns, silent, to the interrupted one.
QV_GUEST_FUNCTION(0x802611F0, func_802611F0) {
    qv::GuestStackFrame frame(rdram, ctx, kMarkerFrameSize);
    const uint32_t marker = frame.at(kMarkerLocal);
    qv::call_guest(rdram, ctx, alCSeqGetLoc, seq_record(rdram), marker);
    if (gMusicPushState.get(rdram) != 0 || gMusicReturnState.get(rdram) != 0) return;
    if (player_state(rdram, ctx) != ALCSPlayer::kStopped || qv::read_u32(rdram, marker + ALCSeqMarker::lastTicks) == 0) return;
    qv::call_guest(rdram, ctx, func_8029A7E4, kAutoReturnFormat);
    qv::call_guest(rdram, ctx, func_8026101C);
}

// Audio thread: the kept tempo, once the restarted track plays.
QV_GUEST_FUNCTION(0x80261528, func_80261528) {
    const uint32_t player = gMusicPlayer.get(rdram);
    if (qv::read_s32(rdram, player + ALCSPlayer::state) != ALCSPlayer::kPlaying) return;
    qv::call_guest(rdram, ctx, alCSPSetTempo, player, gMusicSavedTempo.get(rdram));
    gMusicSavedTempo.set(rdram, 0);
}

// (state high, state low) -> the track to start once the coming game state
// takes effect, or 0; stops the sounds the change ends and fades the music.
QV_GUEST_FUNCTION(0x80261A44, func_80261A44) {
    const uint32_t hi = ctx->u32(qv::reg::a0);
    const uint32_t lo = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    uint8_t track = gMusicTrack.get(rdram);
    bool restart = false;

    if (!(hi == 0 && lo == 4)) qv::call_guest(rdram, ctx, func_80260A10);
    qv::call_guest(rdram, ctx, func_802609F0);
    qv::call_guest(rdram, ctx, func_80261E9C, hi, lo);
    if ((gGameStateHi.get(rdram) & 0xC9FD8FE7u) != 0 || (gGameStateLo.get(rdram) & 0xFBFFC0B0u) != 0) {
        qv::call_guest(rdram, ctx, func_80260A30, 0u);
        qv::call_guest(rdram, ctx, func_80260A30, 5u);
    }
    gMusicStartMultiplier.set(rdram, 1.0f);

    const auto fade_out = [&] { qv::call_guest(rdram, ctx, func_80261570, 0.0f); };
    const auto level_music = [&] {
        track = level_track(rdram, kReactionTracks);
        restart = true;
    };
    if (hi == 0) {
        switch (lo) {
            case 2: track = 17; break;
            case 4: level_music(); break;
            case 64: track = 10; break;
            case 128:
            case 0x4000:
                qv::call_guest(rdram, ctx, func_80264BA4, static_cast<uint32_t>(gCurrentLevel.get(rdram)));
                track = qv::result_u32(ctx) == 3 ? 12 : 19;
                break;
            case 2048:
            case 4096: track = 3; break;
            case 8192:
                if (qv::read_u8(rdram, LevelMission::at(gCurrentLevel.get(rdram)) + LevelMission::kKind) == 1) {
                    level_music();
                } else {
                    fade_out();
                }
                break;
            case 0x10000:
            case 0x20000:
            case 0x40000: track = 33; break;
            case 0x8000000: track = 14; break;
            case 0x20000000: track = 29; break;
            case 0x40000000: track = 15; break;
            case 0x80000000: fade_out(); break;
            default: break;
        }
    } else if (lo == 0) {
        switch (hi) {
            case 1:
            case 2: track = 33; break;
            case 0x1000:
                level_music();
                if (gCurrentLevel.get(rdram) == kMusicLevelWithQuietStart) {
                    gMusicStartMultiplier.set(rdram, gMusicLevel38Multiplier.get(rdram));
                }
                break;
            case 0x8000:
            case 0x40000: fade_out(); break;
            case 0x100000: track = 40; break;
            case 0x400000: track = 33; break;
            default: break;
        }
    }
    if (track != gMusicTrack.get(rdram) || restart) {
        fade_out();
        qv::return_u32(ctx, track);
        return;
    }
    qv::return_u32(ctx, 0);
}

// (state high, state low): the volumes of sound groups 0 and 5 for the coming state.
QV_GUEST_FUNCTION(0x80261E9C, func_80261E9C) {
    const uint32_t hi = ctx->u32(qv::reg::a0);
    const uint32_t lo = ctx->u32(qv::reg::a1);
    if (hi == 0 && lo == 0x20000000) {
        qv::call_guest(rdram, ctx, func_80260B40, 0u, 25000);
        return;
    }
    int32_t volume = 32767;
    if (hi == 0 && lo == 2) volume = 24000;
    if (hi == 0 && lo == 64) volume = 20000;
    if (hi == 0 && (lo == 2048 || lo == 4096)) volume = 28000;
    qv::call_guest(rdram, ctx, func_80260B40, 0u, volume);
    qv::call_guest(rdram, ctx, func_80260B40, 5u, volume);
}
