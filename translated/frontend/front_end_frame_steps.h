// The steps the front-end frame handler and the frame drawn during saves
// share: the previous list goes to the scheduler as graphics task 1234, the
// new list starts with the segment words and the two start-up lists of
// segment 1, ends with a full sync, and the ROM transfers started during the
// frame are waited for and decoded.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace front_end_frame {

inline constexpr uint32_t kTaskMessage = 1234;

// The list built last (in work area gFrameIndex) goes to the scheduler.
inline void submit_previous_list(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t area = FrameRecord::at(gFrameIndex.get(rdram));
    qv::call_guest(rdram, ctx, func_80284E54, area + FrameRecord::kMainDisplayList, gDisplayListLength.get(rdram), 1u,
                   1u, kTaskMessage, 0u);
}

// Segment 0 at 0, segment 2 at the work area, segment 1 at the start-up lists,
// and the two start-up lists; returns the advanced list pointer. The level
// select's main list starts the same way.
inline uint32_t write_segments(uint8_t* rdram, GuestCpuContext* ctx, uint32_t gfx, uint32_t area) {
    gfx = qv::write_gfx_command(rdram, gfx, 0xBC000006, 0);
    gfx = qv::write_gfx_command(rdram, gfx, 0xBC000806, qv::virtual_to_physical(rdram, ctx, area));
    gfx = qv::write_gfx_command(rdram, gfx, 0xBC000406, qv::virtual_to_physical(rdram, ctx, gStaticListBlock.get(rdram)));
    gfx = qv::write_gfx_command(rdram, gfx, 0x06000000, 0x01000038);
    return qv::write_gfx_command(rdram, gfx, 0x06000000, 0x01000010);
}

// Full sync and the list's end; the list's length in commands is kept for the next submission.
inline void close_list(uint8_t* rdram, uint32_t gfx, uint32_t area) {
    gfx = qv::write_gfx_command(rdram, gfx, 0xE9000000, 0);
    gfx = qv::write_gfx_command(rdram, gfx, 0xB8000000, 0);
    const auto commands = static_cast<int32_t>(gfx - (area + FrameRecord::kMainDisplayList)) >> 3;
    gDisplayListLength.set(rdram, static_cast<uint32_t>(commands));
}

// One completion message per ROM transfer started during the frame, then one
// decode per transfer not yet decoded; both counts are read again each time.
inline void drain_transfers(uint8_t* rdram, GuestCpuContext* ctx) {
    for (int32_t i = 0; i < gPendingLoads.get(rdram); ++i) {
        qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kRomStream, 0u, 1u);
    }
    for (int32_t i = 0; i < gPendingLoads.get(rdram) - gPendingRawLoads.get(rdram); ++i) {
        qv::call_guest(rdram, ctx, func_802A57AC);
    }
}

}  // namespace front_end_frame
