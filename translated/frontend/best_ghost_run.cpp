// The best ghost run of kind-2 levels beside the ghost recorder: a finished
// run at least as fast as the best is kept as the next attempt's ghost, and
// the ghost model's display lists are made to draw translucently.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/debug_check.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

constexpr uint8_t kSetOtherModeL = 0xB9;
constexpr uint8_t kSetCombine = 0xFC;
constexpr uint32_t kRenderModeShift = 3;
constexpr uint32_t kTranslucentCombine0 = 0xFC119623, kTranslucentCombine1 = 0xFF2FFFFF;  // texel x primitive

// The report of a render mode without a translucent form.
constexpr uint32_t kUnknownModeFormat = 0x8030CD7C, kUnknownModeFile = 0x8030CDA8, kUnknownModeText = 0x8030CDB0;
constexpr uint32_t kUnknownModeLine = 338;

}  // namespace

// a0 = the finished run's time in 1/600 s: a run no slower than the best
// becomes the best, with its recording, vehicle type and sample count.
QV_GUEST_FUNCTION(0x80295A20, func_80295A20) {
    const uint32_t time = ctx->u32(qv::reg::a0);
    if (static_cast<uint32_t>(gGhostBestTime.get(rdram)) < time) return;
    gGhostAvailable.set(rdram, gGhostOverflow.get(rdram) == 0 ? 1 : 0);
    qv::copy_guest_bytes(rdram, gGhostReplay.get(rdram), gGhostRecord.get(rdram), GhostSample::kBufferSize);
    gGhostKind.set(rdram, gSelectedVehicleType.get(rdram));
    gGhostReplayCount.set(rdram, gGhostRecordCount.get(rdram));
    gGhostBestTime.set(rdram, static_cast<int32_t>(time));
}

// a0 = first command, a1 = end of a display list: its render modes become
// their translucent pairs and every combiner modulates by the primitive
// colour. A render mode without a pair is reported and left as it is.
QV_GUEST_FUNCTION(0x80295AE0, func_80295AE0) {
    const uint32_t first = ctx->u32(qv::reg::a0), end = ctx->u32(qv::reg::a1);
    for (uint32_t command = first; command < end; command += 8) {
        const uint32_t w0 = qv::read_u32(rdram, command);
        const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
        if (opcode == kSetOtherModeL && (w0 >> 8 & 0xFFFF) == kRenderModeShift) {
            const uint32_t mode = qv::read_u32(rdram, command + 4);
            uint32_t pair = 0;
            while (pair < GhostRenderMode::kCount &&
                   qv::read_u32(rdram, GhostRenderMode::at(pair) + GhostRenderMode::kFind) != mode) {
                ++pair;
            }
            if (pair < GhostRenderMode::kCount) {
                qv::write_u32(rdram, command + 4,
                              qv::read_u32(rdram, GhostRenderMode::at(pair) + GhostRenderMode::kReplace));
            } else {
                debug_check(rdram, ctx, kUnknownModeFormat, kUnknownModeFile, kUnknownModeText, kUnknownModeLine);
            }
        } else if (opcode == kSetCombine) {
            qv::write_u32(rdram, command, kTranslucentCombine0);
            qv::write_u32(rdram, command + 4, kTranslucentCombine1);
        }
    }
}
