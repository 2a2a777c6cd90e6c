// The game's sound-effect calls: playing a chain of sounds of the effect bank,
// stopping and steering them, and the pool of sound instances behind them
// (an active list, newest first, and a free list). Each call only allocates
// instances and posts events to the game's sound player, which applies them on
// the audio thread; the group volume table is kept here.
#include "translated/audio/sound_effects.h"

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/libaudio/audio_records.h"

using namespace qv::al;

namespace {

// Formats of the diagnostic prints (game data).
constexpr uint32_t kNoInstanceFormat = 0x80309124;
constexpr uint32_t kStopNullFormat = 0x8030914C;
constexpr uint32_t kControlNullFormat = 0x8030917C;
constexpr uint32_t kBadCueFormat = 0x80309280;

constexpr int16_t kRefusedBeforeFirstFrame = 12;  // refused while the game loop has run no frame
constexpr int16_t kRefusedOnQuietLevelA = 20;     // refused on the two levels below
constexpr int16_t kRefusedOnQuietLevelB = 21;
constexpr int32_t kQuietLevelA = 38;
constexpr int32_t kQuietLevelB = 49;

constexpr uint8_t kBasePriority = 64;
constexpr uint8_t kCentrePan = 64;
constexpr int32_t kOwnPitchKey = 60;

// The routines that post build their event here, above the outgoing arguments.
constexpr uint32_t kSoundPostFrameSize = 0x28;
constexpr uint32_t kSoundPostEvent = 0x18;

uint8_t flags_of(const uint8_t* rdram, uint32_t inst) { return qv::read_u8(rdram, inst + SoundInstance::kFlags); }
void set_flags(uint8_t* rdram, uint32_t inst, uint8_t flags) { qv::write_u8(rdram, inst + SoundInstance::kFlags, flags); }
uint32_t key_map_of_sound(const uint8_t* rdram, uint32_t sound) { return qv::read_u32(rdram, sound + ALSound::keyMap); }
uint32_t key_map_of(const uint8_t* rdram, uint32_t inst) {
    return key_map_of_sound(rdram, qv::read_u32(rdram, inst + SoundInstance::kSound));
}
uint32_t sound_queue(const uint8_t* rdram) { return gSoundPlayer.get(rdram) + SoundPlayer::kQueue; }

// Posts an event for an instance to the sound player's queue.
void post_sound_event(uint8_t* rdram, GuestCpuContext* ctx, uint32_t inst, int16_t type, uint32_t param, int32_t delta,
                      uint32_t bank = 0) {
    qv::GuestStackFrame frame(rdram, ctx, kSoundPostFrameSize);
    const uint32_t event = frame.at(kSoundPostEvent);
    qv::write_s16(rdram, event + SoundEvent::kType, type);
    qv::write_u32(rdram, event + SoundEvent::kInstance, inst);
    qv::write_u32(rdram, event + SoundEvent::kParam, param);
    qv::write_u32(rdram, event + SoundEvent::kBank, bank);
    qv::call_guest(rdram, ctx, alEvtqPostEvent, sound_queue(rdram), event, delta);
}

void post_stop(uint8_t* rdram, GuestCpuContext* ctx, uint32_t inst) {
    set_flags(rdram, inst, flags_of(rdram, inst) & static_cast<uint8_t>(~SoundInstance::kRepeat));
    post_sound_event(rdram, ctx, inst, SND_STOP_EVT, 0, 0);
}

void debug_print(uint8_t* rdram, GuestCpuContext* ctx, uint32_t format, uint32_t value) {
    qv::call_guest(rdram, ctx, func_8029A7E4, format, value);
}

// The next id of a chain: velocityMin, with bits 8-9 from keyMin's top bits.
int32_t next_chain_id(const uint8_t* rdram, uint32_t key_map) {
    return qv::read_u8(rdram, key_map + ALKeyMap::velocityMin) + (qv::read_u8(rdram, key_map + ALKeyMap::keyMin) & 0xC0) * 4;
}

uint32_t sound_group(const uint8_t* rdram, uint32_t inst) {
    return qv::read_u8(rdram, key_map_of(rdram, inst) + ALKeyMap::keyMin) & 0x3F;
}

bool refused(const uint8_t* rdram, int32_t id) {
    if (id == 0) return true;
    if (id == kRefusedBeforeFirstFrame && gModeFrames.get(rdram) == 0) return true;
    const int32_t level = gCurrentLevel.get(rdram);
    return (id == kRefusedOnQuietLevelA || id == kRefusedOnQuietLevelB) && (level == kQuietLevelA || level == kQuietLevelB);
}

// The sound of an id (from 1) in the bank's first instrument, or 0 past its sound count.
uint32_t sound_of_id(const uint8_t* rdram, uint32_t bank, int32_t id) {
    const uint32_t instrument = qv::read_u32(rdram, bank + ALBank::instArray);
    if (id < 1 || id > qv::read_s16(rdram, instrument + ALInstrument::soundCount)) return 0;
    return qv::read_u32(rdram, instrument + ALInstrument::soundArray + 4 * static_cast<uint32_t>(id - 1));
}

// Links `inst` in front of the list whose first element is `head` (0: an empty list).
void push_front(uint8_t* rdram, uint32_t inst, uint32_t head) {
    qv::write_u32(rdram, inst + SoundInstance::kNext, head);
    qv::write_u32(rdram, inst + SoundInstance::kPrev, 0);
    if (head != 0) qv::write_u32(rdram, head + SoundInstance::kPrev, inst);
}

}  // namespace

// (bank, id s16, address of a handle word or 0) -> the chain's handle, its last instance, or 0.
QV_GUEST_FUNCTION(0x80260650, func_80260650) {
    const uint32_t bank = ctx->u32(qv::reg::a0);
    int32_t id = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const uint32_t handle = ctx->u32(qv::reg::a2);

    uint32_t last = 0;
    int32_t repeat_id = 0;
    int32_t repeat_delta = 0;
    int32_t accumulated = 0;
    if (refused(rdram, id)) {
        qv::return_u32(ctx, 0);
        return;
    }
    while (id != 0) {
        // An id past the instrument's sounds ends the chain as a full pool does.
        const uint32_t sound = sound_of_id(rdram, bank, id);
        uint32_t inst = 0;
        if (sound != 0) {
            qv::call_guest(rdram, ctx, func_80260300, bank, sound);
            inst = qv::result_u32(ctx);
        }
        if (inst == 0) {
            debug_print(rdram, ctx, kNoInstanceFormat, static_cast<uint32_t>(id));
            break;
        }
        qv::write_u32(rdram, gSoundPlayer.get(rdram) + SoundPlayer::kLastInstance, inst);
        const uint32_t key_map = key_map_of_sound(rdram, sound);
        const int32_t delay = qv::read_u8(rdram, key_map + ALKeyMap::velocityMax) * kSoundFrameMicros;
        if ((flags_of(rdram, inst) & SoundInstance::kRepeat) == 0) {
            post_sound_event(rdram, ctx, inst, SND_PLAY_EVT, 0, delay + 1);
        } else {
            set_flags(rdram, inst, flags_of(rdram, inst) & static_cast<uint8_t>(~SoundInstance::kRepeat));
            post_sound_event(rdram, ctx, inst, SND_PLAY_EVT, 0, qv::add32(accumulated, 1));
            repeat_delta = delay + 1;
            repeat_id = id;
        }
        last = inst;
        accumulated = qv::add32(accumulated, delay);
        id = next_chain_id(rdram, key_map);
    }
    if (last != 0) {
        set_flags(rdram, last, flags_of(rdram, last) | SoundInstance::kHandle);
        qv::write_u32(rdram, last + SoundInstance::kHandleWord, handle);
        if (repeat_id != 0) {
            set_flags(rdram, last, flags_of(rdram, last) | SoundInstance::kRepeat);
            post_sound_event(rdram, ctx, last, SND_REPEAT_EVT, static_cast<uint32_t>(repeat_id), repeat_delta, bank);
        }
    }
    if (handle != 0) qv::write_u32(rdram, handle, last);
    qv::return_u32(ctx, last);
}

// (bank, sound) -> a fresh instance at the head of the active list, or 0 when the pool is empty.
QV_GUEST_FUNCTION(0x80260300, func_80260300) {
    const uint32_t sound = ctx->u32(qv::reg::a1);
    const uint32_t inst = gSoundFreeHead.get(rdram);
    if (inst == 0) {
        qv::return_u32(ctx, 0);
        return;
    }
    gSoundFreeHead.set(rdram, qv::read_u32(rdram, inst + SoundInstance::kNext));
    qv::call_guest(rdram, ctx, alUnlink, inst);

    const uint32_t head = gSoundActiveHead.get(rdram);
    push_front(rdram, inst, head);
    if (head == 0) gSoundActiveTail.set(rdram, inst);
    gSoundActiveHead.set(rdram, inst);

    const uint32_t envelope = qv::read_u32(rdram, sound + ALSound::envelope);
    const uint32_t key_map = key_map_of_sound(rdram, sound);
    const bool sustained = qv::read_s32(rdram, envelope + ALEnvelope::decayTime) == -1;
    qv::write_u32(rdram, inst + SoundInstance::kSound, sound);
    qv::write_u8(rdram, inst + SoundInstance::kPriority, static_cast<uint8_t>(kBasePriority + (sustained ? 1 : 0)));
    qv::write_u8(rdram, inst + SoundInstance::kState, SoundInstance::kAllocated);
    qv::write_f32(rdram, inst + SoundInstance::kPitch, 1.0f);
    qv::write_s32(rdram, inst + SoundInstance::kRetries, 2);
    uint8_t flags = qv::read_u8(rdram, key_map + ALKeyMap::keyMax) & 0xF0;
    qv::write_u32(rdram, inst + SoundInstance::kHandleWord, 0);

    int32_t cents = qv::read_u8(rdram, key_map + ALKeyMap::keyBase) * 100 - kOwnPitchKey * 100;
    if ((flags & SoundInstance::kGlide) == 0) cents += qv::read_s8(rdram, key_map + ALKeyMap::detune);
    qv::call_guest(rdram, ctx, alCents2Ratio, cents);
    qv::write_f32(rdram, inst + SoundInstance::kBasePitch, qv::result_f32(ctx));

    if (sustained) flags |= SoundInstance::kSustained;
    set_flags(rdram, inst, flags);
    qv::write_u8(rdram, inst + SoundInstance::kFxOffset, 0);
    qv::write_u8(rdram, inst + SoundInstance::kPanOffset, kCentrePan);
    qv::write_s16(rdram, inst + SoundInstance::kVolume, kFullSoundVolume);
    qv::return_u32(ctx, inst);
}

// (instance): back to the head of the free list; the caller's handle word is
// cleared while it still names the instance.
QV_GUEST_FUNCTION(0x802604FC, func_802604FC) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    if (gSoundActiveHead.get(rdram) == inst) gSoundActiveHead.set(rdram, qv::read_u32(rdram, inst + SoundInstance::kNext));
    if (gSoundActiveTail.get(rdram) == inst) gSoundActiveTail.set(rdram, qv::read_u32(rdram, inst + SoundInstance::kPrev));
    qv::call_guest(rdram, ctx, alUnlink, inst);

    push_front(rdram, inst, gSoundFreeHead.get(rdram));
    gSoundFreeHead.set(rdram, inst);
    if ((flags_of(rdram, inst) & SoundInstance::kHasVoice) != 0) {
        gSoundVoiceCount.set(rdram, static_cast<int16_t>(gSoundVoiceCount.get(rdram) - 1));
    }
    qv::write_u8(rdram, inst + SoundInstance::kState, SoundInstance::kFree);
    const uint32_t handle = qv::read_u32(rdram, inst + SoundInstance::kHandleWord);
    if (handle != 0) {
        if (qv::read_u32(rdram, handle) == inst) qv::write_u32(rdram, handle, 0);
        qv::write_u32(rdram, inst + SoundInstance::kHandleWord, 0);
    }
}

// (instance): its voice stopped and freed, the instance freed, its pending events dropped.
QV_GUEST_FUNCTION(0x8026005C, func_8026005C) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    const uint32_t player = gSoundPlayer.get(rdram);
    if ((flags_of(rdram, inst) & SoundInstance::kHasVoice) != 0) {
        const uint32_t synth = qv::read_u32(rdram, player + SoundPlayer::kSynth);
        qv::call_guest(rdram, ctx, alSynStopVoice, synth, inst + SoundInstance::kVoice);
        qv::call_guest(rdram, ctx, alSynFreeVoice, synth, inst + SoundInstance::kVoice);
    }
    qv::call_guest(rdram, ctx, func_802604FC, inst);
    qv::call_guest(rdram, ctx, func_80260148, player + SoundPlayer::kQueue, inst, 0xFFFFu);
}

// (queue, instance, type mask): the instance's pending events of those types
// go back to the free items; their time passes to the event behind them.
QV_GUEST_FUNCTION(0x80260148, func_80260148) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t inst = ctx->u32(qv::reg::a1);
    const uint16_t mask = static_cast<uint16_t>(ctx->u32(qv::reg::a2));

    uint32_t item = qv::read_u32(rdram, queue + ALEventQueue::allocList + ALLink::next);
    while (item != 0) {
        const uint32_t next = qv::read_u32(rdram, item + ALLink::next);
        const uint32_t event = item + ALEventListItem::evt;
        const auto type = static_cast<uint16_t>(qv::read_s16(rdram, event + SoundEvent::kType));
        if (qv::read_u32(rdram, event + SoundEvent::kInstance) == inst && (type & mask) != 0) {
            if (next != 0) {
                qv::write_s32(rdram, next + ALEventListItem::delta,
                              qv::add32(qv::read_s32(rdram, next + ALEventListItem::delta),
                                        qv::read_s32(rdram, item + ALEventListItem::delta)));
            }
            qv::call_guest(rdram, ctx, alUnlink, item);
            qv::call_guest(rdram, ctx, alLink, item, queue + ALEventQueue::freeList);
        }
        item = next;
    }
}

// (instance): one glide step, the keymap's detune applied to the pitch 1/30 s from now.
QV_GUEST_FUNCTION(0x802600D8, func_802600D8) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, alCents2Ratio, static_cast<int32_t>(qv::read_s8(rdram, key_map_of(rdram, inst) + ALKeyMap::detune)));
    const float value = qv::result_f32(ctx) * qv::read_f32(rdram, inst + SoundInstance::kPitch);
    post_sound_event(rdram, ctx, inst, SND_PITCH_EVT, std::bit_cast<uint32_t>(value), kSoundFrameMicros);
}

// (instance or 0): the chain's repeat cancelled and a stop posted.
QV_GUEST_FUNCTION(0x802608C8, func_802608C8) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    if (inst == 0) {
        qv::call_guest(rdram, ctx, func_8029A7E4, kStopNullFormat);
        return;
    }
    post_stop(rdram, ctx, inst);
}

// (mask, low byte): a stop for every active instance whose flags hold every bit of the mask.
QV_GUEST_FUNCTION(0x80260934, func_80260934) {
    const uint8_t mask = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    for (uint32_t inst = gSoundActiveHead.get(rdram); inst != 0; inst = qv::read_u32(rdram, inst + SoundInstance::kNext)) {
        if ((flags_of(rdram, inst) & mask) == mask) post_stop(rdram, ctx, inst);
    }
}

// (): every chain handle stopped.
QV_GUEST_FUNCTION(0x802609D0, func_802609D0) { qv::call_guest(rdram, ctx, func_80260934, 0x01u); }
// (): every handle with a pending repeat stopped.
QV_GUEST_FUNCTION(0x802609F0, func_802609F0) { qv::call_guest(rdram, ctx, func_80260934, 0x11u); }
// (): every sustained handle stopped.
QV_GUEST_FUNCTION(0x80260A10, func_80260A10) { qv::call_guest(rdram, ctx, func_80260934, 0x03u); }

// (group, low byte): every active instance of the group stopped.
QV_GUEST_FUNCTION(0x80260A30, func_80260A30) {
    const uint32_t group = ctx->u32(qv::reg::a0) & 0xFF;
    for (uint32_t inst = gSoundActiveHead.get(rdram); inst != 0; inst = qv::read_u32(rdram, inst + SoundInstance::kNext)) {
        if (sound_group(rdram, inst) == group) qv::call_guest(rdram, ctx, func_802608C8, inst);
    }
}

// (instance or 0, event type s16, value): the event posted for the instance now.
QV_GUEST_FUNCTION(0x80260AB8, func_80260AB8) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    const auto type = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const uint32_t value = ctx->u32(qv::reg::a2);
    if (inst == 0) {
        qv::call_guest(rdram, ctx, func_8029A7E4, kControlNullFormat);
        return;
    }
    post_sound_event(rdram, ctx, inst, type, value, 0);
}

// (group, low byte; volume s16): the group's volume, applied to each of its
// active instances. The table has kSoundGroupCount entries: a group past it
// keeps full volume.
QV_GUEST_FUNCTION(0x80260B40, func_80260B40) {
    const uint32_t group = ctx->u32(qv::reg::a0) & 0xFF;
    const auto volume = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    if (group < kSoundGroupCount) qv::write_s16(rdram, gSoundGroupVolumes.get(rdram) + 2 * group, volume);
    for (uint32_t inst = gSoundActiveHead.get(rdram); inst != 0; inst = qv::read_u32(rdram, inst + SoundInstance::kNext)) {
        if (sound_group(rdram, inst) == group) post_sound_event(rdram, ctx, inst, SND_GROUP_VOL_EVT, 0, 0);
    }
}

// (group, low byte) -> its volume.
QV_GUEST_FUNCTION(0x80260B24, func_80260B24) {
    qv::return_u32(ctx, static_cast<uint16_t>(sound_group_volume(rdram, ctx->u32(qv::reg::a0) & 0xFF)));
}

// (instance or 0) -> its state, 0 for none.
QV_GUEST_FUNCTION(0x80260634, func_80260634) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    qv::return_u32(ctx, inst == 0 ? 0u : qv::read_u8(rdram, inst + SoundInstance::kState));
}

// (instance or 0, priority s16): the voice priority (its low byte).
QV_GUEST_FUNCTION(0x80260618, func_80260618) {
    const uint32_t inst = ctx->u32(qv::reg::a0);
    if (inst != 0) qv::write_u8(rdram, inst + SoundInstance::kPriority, static_cast<uint8_t>(ctx->u32(qv::reg::a1)));
}

// (cue): the cue's sound of the effect bank, without a handle.
QV_GUEST_FUNCTION(0x802619D0, func_802619D0) {
    const uint32_t cue = ctx->u32(qv::reg::a0);
    if (cue >= kSoundCueCount) {
        debug_print(rdram, ctx, kBadCueFormat, cue);
        return;
    }
    const uint16_t id = qv::read_u16(rdram, kSoundCueTable + 2 * cue);
    if (id != 0) qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), static_cast<uint32_t>(id), 0u);
}

// (address A, address B) -> the active list's length counted backwards; the
// free count (16 bits) at A, the active count at B.
QV_GUEST_FUNCTION(0x80260210, func_80260210) {
    const uint32_t free_out = ctx->u32(qv::reg::a0);
    const uint32_t active_out = ctx->u32(qv::reg::a1);
    uint32_t free_count = 0;
    for (uint32_t i = gSoundFreeHead.get(rdram); i != 0; i = qv::read_u32(rdram, i + SoundInstance::kNext)) ++free_count;
    uint32_t active = 0;
    for (uint32_t i = gSoundActiveHead.get(rdram); i != 0; i = qv::read_u32(rdram, i + SoundInstance::kNext)) ++active;
    uint32_t backward = 0;
    for (uint32_t i = gSoundActiveTail.get(rdram); i != 0; i = qv::read_u32(rdram, i + SoundInstance::kPrev)) ++backward;
    qv::write_u16(rdram, free_out, static_cast<uint16_t>(free_count));
    qv::write_u32(rdram, active_out, active);
    qv::return_u32(ctx, backward);
}
