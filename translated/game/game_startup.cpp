// The game start-up, run once first thing on the game thread, and the
// end-of-frame step that checks the game thread's stack guard.
//
// The start-up creates the message queues, the scheduler and its graphics
// client, starts the controllers and the audio, fixes the framebuffer
// addresses, chooses the first requested state from the controller and
// Controller Pak probes and paints the stack guard.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// Globals only the start-up uses.
constexpr qv::GuestVar<uint32_t> gTvType{0x80000300};         // left by the boot code; 1 = NTSC

constexpr uint32_t kSchedulerStack = 0x80314D80;
constexpr uint32_t kSchedulerPriority = 13;

// The stack guard: the lowest 4 KiB of the game thread's stack, 512 entries
// of one fixed pair of words.
constexpr uint32_t kGuard = 0x80310D80;
constexpr uint32_t kGuardEntries = 512;
constexpr uint32_t kGuardPattern[2] = {0x53544B47, 0x55415244};

uint32_t guard_entry(uint32_t i) { return kGuard + 8 * i; }

}  // namespace

QV_GUEST_FUNCTION(0x80255AD0, func_80255AD0) {
    gGameState.set(rdram, state_lo(0x20));
    qv::call_guest(rdram, ctx, osCreateMesgQueue, GameQueues::kRomDma, 0x803150B8u, 50u);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, GameQueues::kRomStream, 0x80315198u, 144u);

    const uint32_t video_mode = gTvType.get(rdram) == 1 ? 2 : 16;
    qv::call_guest(rdram, ctx, func_80270D20, Scheduler::kInstance, kSchedulerStack, kSchedulerPriority, video_mode,
                   1u);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, SchedulerClient::kGraphicsQueue, 0x803153F8u, 16u);
    qv::call_guest(rdram, ctx, func_80270E50, Scheduler::kInstance, SchedulerClient::kGraphics,
                   SchedulerClient::kGraphicsQueue, 1u, SchedulerClient::kKindGraphics);

    qv::call_guest(rdram, ctx, func_8028A370);  // start the controllers
    const uint32_t controllers = qv::result_u32(ctx);
    qv::call_guest(rdram, ctx, func_80261588);  // start the audio
    qv::call_guest(rdram, ctx, func_8029A7E4, 0x803082C4u);
    qv::call_guest(rdram, ctx, osViSetSpecialFeatures, 2u);     // gamma off
    qv::call_guest(rdram, ctx, osViSetSpecialFeatures, 0x40u);  // dither filter on

    qv::write_u32(rdram, gColorImages.at(0), qv::physical_address(0x80000400));
    qv::write_u32(rdram, gColorImages.at(1), qv::physical_address(0x80025C00));
    gDepthImage.set(rdram, qv::physical_address(0x8021ED00));
    qv::call_guest(rdram, ctx, func_80284DB0);  // the frame tasks' microcode tables
    qv::call_guest(rdram, ctx, func_8028FC10);  // the boot probe of the controller and Controller Pak

    GameState first = state_lo(0x10);
    if ((controllers & 1) == 0) {
        first = state_hi(0x8000000);  // no controller in port 1
    } else if (gBootStartHeld.get(rdram) != 0) {
        first = state_hi(0x800);
    } else if (gBootStartNoPak.get(rdram) != 0) {
        first = state_hi(0x400000);
    }
    gGameStatePending.set(rdram, first);

    for (uint32_t i = kGuardEntries; i-- > 0;) {
        qv::write_u32(rdram, guard_entry(i), kGuardPattern[0]);
        qv::write_u32(rdram, guard_entry(i) + 4, kGuardPattern[1]);
    }
}

// From the guard entry nearest to the used part of the stack downward: the
// first damaged entry is printed, every frame again, and the game goes on.
QV_GUEST_FUNCTION(0x80255D34, func_80255D34) {
    for (uint32_t i = kGuardEntries; i-- > 0;) {
        if (qv::read_u32(rdram, guard_entry(i)) != kGuardPattern[0] ||
            qv::read_u32(rdram, guard_entry(i) + 4) != kGuardPattern[1]) {
            qv::call_guest(rdram, ctx, func_8029A7E4, 0x803082D4u, i);
            return;
        }
    }
}
