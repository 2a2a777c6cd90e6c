// Whether a Controller Pak is plugged into the controllers, and whether the
// player holds START at boot. The probe serves the save thread's Pak
// initialisation and presence query; the boot probe runs once, from the game
// start-up, which chooses the first game state from it.
#include "core/guest/controller_records.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/runtime_waits.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::os_mesg::kNoBlock;
using qv::os_mesg::kBlock;
constexpr uint32_t kChannels = 4;

}  // namespace

// a0 message queue, a1 address of the pattern byte: bit i set when channel i
// holds a Pak and reported no error. Returns channel 0's error byte.
QV_GUEST_FUNCTION(0x8028FCD4, func_8028FCD4) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t pattern = ctx->u32(qv::reg::a1);
    constexpr uint32_t kStatus = 0x18;  // four OSContStatus records
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    qv::write_u8(rdram, pattern, 0);
    qv::call_guest(rdram, ctx, osContStartQuery, queue);
    while (qv::read_u32(rdram, queue + qv::os_mesg_queue::kValidCount) == 0) guestos::wait_for_message_briefly(rdram);
    qv::call_guest(rdram, ctx, osRecvMesg, queue, 0u, kNoBlock);
    const uint32_t status = frame.at(kStatus);
    qv::call_guest(rdram, ctx, osContGetQuery, status);
    for (uint32_t channel = 0; channel < kChannels; ++channel) {
        const uint32_t record = status + channel * guestos::os_cont_status::kBytes;
        if ((qv::read_u8(rdram, record + guestos::os_cont_status::kStatus) & 1) != 0 &&
            qv::read_u8(rdram, record + guestos::os_cont_status::kError) == 0) {
            qv::write_u8(rdram, pattern, static_cast<uint8_t>(qv::read_u8(rdram, pattern) | 1u << channel));
        }
    }
    qv::return_u32(ctx, qv::read_u8(rdram, status + guestos::os_cont_status::kError));
}

// The boot probe: START held on controller 1, and whether a Pak answered.
QV_GUEST_FUNCTION(0x8028FC10, func_8028FC10) {
    constexpr uint32_t kPads = 0x10;     // four OSContPad records
    constexpr uint32_t kPattern = 0x28;  // the probe's pattern byte
    qv::GuestStackFrame frame(rdram, ctx, 0x30);
    uint8_t held = 0;
    qv::call_guest(rdram, ctx, osContStartReadData, GameQueues::kController);
    qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kController, 0u, kBlock);
    qv::call_guest(rdram, ctx, osContGetReadData, frame.at(kPads));
    if ((qv::read_u16(rdram, frame.at(kPads) + guestos::os_cont_pad::kButtons) & InputState::kButtonStart) != 0) held = 1;
    qv::call_guest(rdram, ctx, func_8028FCD4, GameQueues::kController, frame.at(kPattern));
    const uint32_t error = qv::result_u32(ctx);
    if (error == 0 && (qv::read_u8(rdram, frame.at(kPattern)) & 1) != 0) gBootStartHeld.set(rdram, held);
    gBootStartNoPak.set(rdram, held == 1 && gBootStartHeld.get(rdram) == 0 ? 1 : 0);
    qv::return_u32(ctx, error);
}
