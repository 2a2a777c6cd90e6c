// The best-run ghost of kind-2 levels: the player's position and angles are
// recorded with a time stamp every frame into the recording buffer; the front
// end's commit copies a run no worse than the best into the replay buffer; the
// next attempt replays it as a translucent copy of the vehicle model,
// interpolated between the samples around the replay time.
//
// Sample times are vertical blanks since the first sample, kept in 16 bits.
// A span of no time between two samples gives the later sample (the fraction
// 1.0, as at the end of a recording), and a best run of one sample holds it;
// an empty one draws nothing.
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace f3d = qv::f3d;
namespace Sample = GhostSample;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

// Vertical blanks counted by the game loop; they stop while paused.
constexpr qv::GuestVar<int32_t> gVblankCount{0x803156C0};

// The ghost's switches and model, of the game core and the level start.
constexpr auto& gGhostReplayOn = gByte_8039CA61;
constexpr auto& gGhostRecordOn = gByte_8039CA62;
constexpr auto& gGhostModelKind = gByte_8039CA7E;
constexpr auto& gGhostModelSeg7 = gWord_803BDB00;
constexpr auto& gGhostModelSeg6 = gWord_803BDB04;
constexpr auto& gGhostModelList = gWord_803BDB08;

// Game data: the recorder's overflow report and the angle range corrections.
constexpr uint32_t kGhostOverflowFormat = 0x8030CD60;
constexpr qv::GuestVar<double> gGhostAngleWrapUp{0x8030CDC0};
constexpr qv::GuestVar<double> gGhostAngleLimit{0x8030CDC8};
constexpr qv::GuestVar<double> gGhostAngleWrapDown{0x8030CDD0};

constexpr uint32_t kGhostRecordStates = 0x104;
constexpr uint32_t kGhostStartStateLo = 0x2000;
constexpr uint32_t kGhostNoStart = 0xFFFFFFFF;
constexpr uint16_t kGhostLongestTime = 0xFFFF;
constexpr int32_t kGhostHalfTurn = 0x800;
constexpr int32_t kGhostTurnWrap = 0xFFF;  // the game wraps by 4095
constexpr uint32_t kGhostEnvColour = 0x000000FF;
constexpr uint32_t kGhostPrimColour = 0xFFFFFF64;  // white, alpha 100
constexpr uint32_t kGhostSegmentBase = 0x02000000;

// The draw's frame: outgoing arguments, then the interpolation's results.
constexpr uint32_t kGhostFrameSize = 0x38;
constexpr uint32_t kGhostResultPosition = 0x20;  // s32 x, y, z
constexpr uint32_t kGhostResultAngles = 0x2C;    // s16 x 3

uint32_t sample_at(const uint8_t* rdram, int32_t index) {
    return gGhostReplay.get(rdram) + Sample::kSize * static_cast<uint32_t>(index);
}
int32_t sample_time(const uint8_t* rdram, int32_t index) {
    return qv::read_s16(rdram, sample_at(rdram, index) + Sample::kTime);
}

}  // namespace

// Fresh start: the two buffers, no best run, the slowest best time.
QV_GUEST_FUNCTION(0x80294E30, func_80294E30) {
    gGhostReplay.set(rdram, Sample::kReplayBuffer);
    gGhostRecord.set(rdram, Sample::kRecordBuffer);
    qv::call_guest(rdram, ctx, func_80286038, uint32_t{kGhostLongestTime});
    gGhostBestTime.set(rdram, qv::result_s32(ctx) - 1);
    gGhostAvailable.set(rdram, 0);
}

// Arms the recording of this run.
QV_GUEST_FUNCTION(0x80294E88, func_80294E88) {
    gGhostRecordCount.set(rdram, 0);
    gGhostRecordStart.set(rdram, static_cast<int32_t>(kGhostNoStart));
    gGhostRecordOn.set(rdram, 1);
    gGhostOverflow.set(rdram, 0);
}

// Arms the replay when a complete best run is kept.
QV_GUEST_FUNCTION(0x80294EB8, func_80294EB8) {
    if (gGhostAvailable.get(rdram) == 0) return;
    gGhostReplayOn.set(rdram, 1);
    gGhostReplayStart.set(rdram, static_cast<int32_t>(kGhostNoStart));
    gGhostCursor.set(rdram, 0);
    gGhostModelKind.set(rdram, gGhostKind.get(rdram));
}

// The recorder, once a frame while playing: one sample, or past the room the
// overflow flag and a debug report on every later frame.
QV_GUEST_FUNCTION(0x80294F00, func_80294F00) {
    if ((gGameStateLo.get(rdram) & kGhostRecordStates) == 0) return;
    if (static_cast<uint32_t>(gGhostRecordStart.get(rdram)) == kGhostNoStart) {
        gGhostRecordStart.set(rdram, gVblankCount.get(rdram));
    }
    const auto count = static_cast<uint32_t>(gGhostRecordCount.get(rdram));
    if (count >= Sample::kRoom) {
        gGhostOverflow.set(rdram, 1);
        qv::call_guest(rdram, ctx, func_8029A7E4, kGhostOverflowFormat);
        return;
    }
    const uint32_t sample = gGhostRecord.get(rdram) + Sample::kSize * count;
    qv::write_s32(rdram, sample + Sample::kX, qv::read_s32(rdram, gPlayerPos.at(0)));
    qv::write_s32(rdram, sample + Sample::kY, qv::read_s32(rdram, gPlayerPos.at(1)));
    qv::write_s32(rdram, sample + Sample::kZ, qv::read_s32(rdram, gPlayerPos.at(2)));
    qv::write_s16(rdram, sample + Sample::kAngles, gBodyPitch.get(rdram));
    qv::write_s16(rdram, sample + Sample::kAngles + 2, gBodyYaw.get(rdram));
    qv::write_s16(rdram, sample + Sample::kAngles + 4, gBodyRoll.get(rdram));
    const uint32_t elapsed = static_cast<uint32_t>(gVblankCount.get(rdram) - gGhostRecordStart.get(rdram));
    qv::write_s16(rdram, sample + Sample::kTime, static_cast<int16_t>(elapsed));
    gGhostRecordCount.set(rdram, static_cast<int32_t>(count + 1));
}

// The replay draw: a0 = address of the display-list pointer, a1 = the frame's
// dynamic block. The ghost's model under its matrix at block + kGhostMatrix,
// translucent, then the identity model-view again.
QV_GUEST_FUNCTION(0x80295120, func_80295120) {
    const uint32_t cursor_word = ctx->u32(a0);
    const uint32_t block = ctx->u32(a1);
    if (gGhostReplayOn.get(rdram) == 0 || gGhostReplayCount.get(rdram) <= 0) return;
    qv::GuestStackFrame frame(rdram, ctx, kGhostFrameSize);
    const uint32_t position = frame.at(kGhostResultPosition);
    const uint32_t angles = frame.at(kGhostResultAngles);
    qv::call_guest(rdram, ctx, func_80295394, position, position + 4, position + 8, angles, angles + 2, angles + 4);
    auto angle = [&](uint32_t k) { return static_cast<int32_t>(qv::read_s16(rdram, angles + 2 * k)); };
    qv::call_guest(rdram, ctx, func_802AA6D0, qv::read_s32(rdram, position), qv::read_s32(rdram, position + 4),
                   qv::read_s32(rdram, position + 8), angle(0), angle(1), angle(2),
                   qv::read_s32(rdram, gGhostScales.at(gGhostKind.get(rdram))), block + FrameRecord::kGhostMatrix);

    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    qv::call_guest(rdram, ctx, osVirtualToPhysical, gGhostModelSeg6.get(rdram));
    f3d::segment(list, 6, qv::result_u32(ctx));
    qv::call_guest(rdram, ctx, osVirtualToPhysical, gGhostModelSeg7.get(rdram));
    f3d::segment(list, 7, qv::result_u32(ctx));
    f3d::matrix(list, 0, kGhostSegmentBase + FrameRecord::kGhostMatrix);
    f3d::pipe_sync(list);
    f3d::set_env_color(list, kGhostEnvColour);
    f3d::set_prim_color(list, 0, 0, kGhostPrimColour);
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    qv::call_guest(rdram, ctx, osVirtualToPhysical, gGhostModelList.get(rdram));
    f3d::call_list(list, qv::result_u32(ctx));
    f3d::matrix(list, f3d::kMtxLoad, kGhostSegmentBase + FrameRecord::kIdentity);
    f3d::pipe_sync(list);
    qv::write_u32(rdram, cursor_word, list.address());
}

// Sample interpolation: a0, a1, a2 = addresses of the s32 x, y, z results,
// a3 and the stack words at sp + 16, sp + 20 = of the three s16 angles. In
// the start state (0, 0x2000) the ghost holds sample 0 and the replay clock
// restarts; otherwise the cursor moves forward to the sample at the replay
// time and the result lies between it and the next, or on the last sample
// once the recording is over.
QV_GUEST_FUNCTION(0x80295394, func_80295394) {
    const uint32_t position[3] = {ctx->u32(a0), ctx->u32(a1), ctx->u32(a2)};
    const uint32_t angles[3] = {ctx->u32(a3), qv::guest_arg_u32(rdram, ctx, 4), qv::guest_arg_u32(rdram, ctx, 5)};
    const int32_t count = gGhostReplayCount.get(rdram);
    const int32_t now = gVblankCount.get(rdram) - gGhostReplayStart.get(rdram);

    const bool start_state = gGameStateHi.get(rdram) == 0 && gGameStateLo.get(rdram) == kGhostStartStateLo;
    if (start_state || count < 2) {
        // A best run of one sample holds it, as the start state holds sample 0.
        const uint32_t first = sample_at(rdram, 0);
        for (uint32_t k = 0; k < 3; ++k) {
            qv::write_s32(rdram, position[k], qv::read_s32(rdram, first + 4 * k));
            qv::write_s16(rdram, angles[k], qv::read_s16(rdram, first + Sample::kAngles + 2 * k));
        }
        if (start_state) gGhostReplayStart.set(rdram, gVblankCount.get(rdram));
        return;
    }

    int32_t c = gGhostCursor.get(rdram);
    while (c < count - 2 && !(sample_time(rdram, c) <= now && now < sample_time(rdram, c + 1))) {
        ++c;
        gGhostCursor.set(rdram, c);
    }
    int32_t next = c + 1;
    while (next < count - 2 && sample_time(rdram, next) < now) ++next;

    const int32_t span = sample_time(rdram, next) - sample_time(rdram, c);
    const int32_t elapsed = next < count - 2 ? now - sample_time(rdram, c) : span;
    // No time between the two samples: the later one, as at the end of the run.
    const float fraction = span == 0 ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(span);

    const uint32_t from = sample_at(rdram, c), to = sample_at(rdram, next);
    for (uint32_t k = 0; k < 3; ++k) {
        const int32_t a = qv::read_s32(rdram, from + 4 * k), b = qv::read_s32(rdram, to + 4 * k);
        const float delta = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
        qv::write_s32(rdram, position[k], qv::trunc_w(delta * fraction + static_cast<float>(a)));
    }
    for (uint32_t k = 0; k < 3; ++k) {
        qv::call_guest(rdram, ctx, func_80295924, static_cast<int32_t>(qv::read_s16(rdram, from + Sample::kAngles + 2 * k)),
                       static_cast<int32_t>(qv::read_s16(rdram, to + Sample::kAngles + 2 * k)), fraction);
        qv::write_s16(rdram, angles[k], static_cast<int16_t>(qv::result_u32(ctx)));
    }
}

// Angle interpolation, half a turn 0x800: a0 = from, a1 = to (low 16 bits,
// signed), a2 = the fraction's f32 bits; v0 = the angle between them the
// shorter way round, brought back into range by the game's constants.
QV_GUEST_FUNCTION(0x80295924, func_80295924) {
    const int32_t from = static_cast<int16_t>(ctx->u32(a0));
    const int32_t to = static_cast<int16_t>(ctx->u32(a1));
    const float fraction = std::bit_cast<float>(ctx->u32(a2));
    int32_t d = static_cast<int16_t>(to - from);
    if (d < -kGhostHalfTurn) d += kGhostTurnWrap;
    else if (d > kGhostHalfTurn) d -= kGhostTurnWrap;
    float r = static_cast<float>(d) * fraction + static_cast<float>(from);
    if (static_cast<double>(r) < 0.0) r = static_cast<float>(static_cast<double>(r) + gGhostAngleWrapUp.get(rdram));
    if (static_cast<double>(r) > gGhostAngleLimit.get(rdram)) {
        r = static_cast<float>(static_cast<double>(r) - gGhostAngleWrapDown.get(rdram));
    }
    qv::return_s32(ctx, static_cast<int16_t>(qv::trunc_w(r)));
}
