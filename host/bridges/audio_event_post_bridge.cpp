// The bridge at the audio library's event-post routine. Every post, direct or
// through the lookup, passes here and then runs the translated body. On the
// game's sound player queue it keeps the queue's last free item for the
// player's own tick event, and posts that tick from a fresh record with zero
// message bytes: the player's handler re-posts the tick each time from a
// record of which it sets only the type, so the tick can neither be lost to a
// full pool nor carry stale bytes.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

namespace {

// The game's sound player record (gSoundPlayer) and the words of it the guard reads.
constexpr uint32_t kSoundPlayerSize = 0x58;
constexpr uint32_t kSoundPlayerQueue = 0x14;  // its event queue
constexpr uint32_t kQueueFirstFree = 0x0;     // the queue's free-list head: its first free item
constexpr uint32_t kItemNext = 0x0;           // an item's next free item
constexpr uint32_t kItemLinkSize = 8;
constexpr uint32_t kEventType = 0x0;  // s16
constexpr uint32_t kEventSize = 16;
constexpr int16_t SND_TICK_EVT = 0x20;

// The fresh tick record sits just below the caller's stack pointer; the body
// runs with the stack pointer lowered past it.
constexpr uint32_t kFreshEventBelowSp = 0x10;
constexpr uint32_t kStackLowered = 0x20;
constexpr uint32_t kLowestStackPointer = 0x80000080;

constexpr uint32_t kMaskInterrupts = 1;

// The guest's interrupt-mask routine (the shared empty function here), called
// on a scratch copy of the guest state so that the caller's registers stay.
uint32_t set_int_mask(uint8_t* rdram, GuestCpuContext scratch, uint32_t mask) {
    qv::call_guest(rdram, &scratch, guest_empty_function, mask);
    return qv::result_u32(&scratch);
}

bool is_sound_player_queue(const uint8_t* rdram, uint32_t queue) {
    const uint32_t player = gSoundPlayer.get(rdram);
    return qv::in_console_ram(player, kSoundPlayerSize, 4) && queue == player + kSoundPlayerQueue;
}

// True when the queue's first free item is its last one.
bool one_free_item_left(const uint8_t* rdram, uint32_t queue) {
    const uint32_t first = qv::read_u32(rdram, queue + kQueueFirstFree);
    return qv::in_console_ram(first, kItemLinkSize, 4) && qv::read_u32(rdram, first + kItemNext) == 0;
}

// Posts a fresh tick in place of the caller's record.
void post_fresh_tick(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t sp = ctx->u32(qv::reg::sp);
    const uint32_t fresh = sp - kFreshEventBelowSp;
    qv::fill_guest(rdram, fresh, 0, kEventSize);
    qv::write_s16(rdram, fresh + kEventType, SND_TICK_EVT);
    ctx->set_u32(qv::reg::a1, fresh);
    ctx->set_u32(qv::reg::sp, sp - kStackLowered);
    func_802D6C8C(rdram, ctx);
    ctx->set_u32(qv::reg::sp, sp);
}

bool stack_fits_fresh_tick(uint32_t sp) {
    return sp >= kLowestStackPointer && qv::in_console_ram(sp - kStackLowered, kStackLowered, 4);
}

}  // namespace

// (queue, event, delta in microseconds).
QV_GUEST_FUNCTION(0x802D6C8C, alEvtqPostEvent) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);
    if (!is_sound_player_queue(rdram, queue) || !qv::in_console_ram(event, kEventSize, 4)) {
        func_802D6C8C(rdram, ctx);
        return;
    }

    const uint32_t mask = set_int_mask(rdram, *ctx, kMaskInterrupts);
    if (qv::read_s16(rdram, event + kEventType) != SND_TICK_EVT) {
        // Only the tick may take the last free item; anything else is dropped then.
        if (!one_free_item_left(rdram, queue)) func_802D6C8C(rdram, ctx);
    } else if (stack_fits_fresh_tick(ctx->u32(qv::reg::sp))) {
        post_fresh_tick(rdram, ctx);
    } else {
        func_802D6C8C(rdram, ctx);
    }
    set_int_mask(rdram, *ctx, mask);
}
