// Effect sprites spawned at a point through the level's asset slots, and the
// save and restore of a vehicle's 178-byte snapshot (the type modules' save
// and restore entries). These follow the standard guest convention but keep
// the registers named beside each.
#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr uint32_t kPointSpriteDescriptor = 0x802C2A5C;  // game data
constexpr uint32_t kPointSpriteParameter = 0x28488;

// What a routine of the standard convention may change: at, v0, v1, a0-a3,
// t0-t9 and the floating registers below f20.
const qv::RegisterSet kStandardChanges =
    qv::RegisterSet::gprs({qv::reg::at, qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::a1, qv::reg::a2,
                           qv::reg::a3, qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3, qv::reg::t4,
                           qv::reg::t5, qv::reg::t6, qv::reg::t7, qv::reg::t8, qv::reg::t9}) |
    qv::RegisterSet::fpr_range(0, 19);

// The asset-slot set-up with t0 = descriptor, t1 = parameter, t2 = 0 (the
// start position and motion words are stored), t3..t5 = start (16.16), t6
// through s5 = 0 and a3 = the byte it stores at 0x803EB792. Keeps s0-s7, fp
// and ra; s0-s5 are cleared for the call only.
void spawn_effect(uint8_t* rdram, GuestCpuContext* ctx, uint32_t descriptor, uint32_t parameter, uint32_t shift,
                  uint32_t mode) {
    qv::KeepRegisters keep(ctx, kStandardChanges);
    const int32_t x = ctx->s32(qv::reg::a0), y = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    ctx->set_u32(qv::reg::t0, descriptor);
    ctx->set_u32(qv::reg::t1, parameter);
    ctx->set_u32(qv::reg::t2, 0);
    ctx->set_s32(qv::reg::t3, qv::shift_left(x, shift));
    ctx->set_s32(qv::reg::t4, qv::shift_left(y, shift));
    ctx->set_s32(qv::reg::t5, qv::shift_left(z, shift));
    for (int r = qv::reg::t6; r <= qv::reg::s5; ++r) ctx->set_u32(r, 0);
    ctx->set_u32(qv::reg::a3, mode);
    func_802A6274(rdram, ctx);
}

// a0, a1, a2 = position (1/32 world unit), a3 = effect index, stack word +16 = parameter.
void spawn_indexed_effect(uint8_t* rdram, GuestCpuContext* ctx, uint32_t mode) {
    const uint32_t descriptor = qv::read_u32(rdram, gEffectSpriteDescriptors.at(ctx->u32(qv::reg::a3)));
    spawn_effect(rdram, ctx, descriptor, qv::guest_arg_u32(rdram, ctx, 4), 11, mode);
}

}  // namespace

// The point sprite at a0, a1, a2 (whole world units).
QV_GUEST_FUNCTION(0x802AC544, func_802AC544) {
    spawn_effect(rdram, ctx, kPointSpriteDescriptor, kPointSpriteParameter, 16, 0);
}

// The effect of index a3 at a0, a1, a2 (1/32 world unit), with the stack word
// +16 as its parameter; the second form hands the slot set-up mode byte 1.
QV_GUEST_FUNCTION(0x802AC61C, func_802AC61C) { spawn_indexed_effect(rdram, ctx, 0); }
QV_GUEST_FUNCTION(0x802AC6FC, func_802AC6FC) { spawn_indexed_effect(rdram, ctx, 1); }

// Snapshot save: a0 = destination (any alignment), a1 = the VehicleMotion, a2
// = address of the three position words. v0 = 178; a0 advances by 178.
QV_GUEST_FUNCTION(0x802AC7DC, func_802AC7DC) {
    const uint32_t snapshot = ctx->u32(qv::reg::a0);
    const uint32_t position = ctx->u32(qv::reg::a2);
    qv::copy_guest_bytes(rdram, snapshot + VehicleSnapshot::kMotion, ctx->u32(qv::reg::a1), VehicleMotion::kSize);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_unaligned_u32(rdram, snapshot + VehicleSnapshot::kPosition + 4 * axis,
                                qv::read_u32(rdram, position + 4 * axis));
    }
    ctx->set_u32(qv::reg::v0, VehicleSnapshot::kSize);
    ctx->set_u32(qv::reg::a0, snapshot + VehicleSnapshot::kSize);
}

// Snapshot restore: a0 = source, a1 = the VehicleMotion, a2 = address of the
// three (aligned) position words. a0 advances by 178.
QV_GUEST_FUNCTION(0x802AC85C, func_802AC85C) {
    const uint32_t snapshot = ctx->u32(qv::reg::a0);
    const uint32_t position = ctx->u32(qv::reg::a2);
    qv::copy_guest_bytes(rdram, ctx->u32(qv::reg::a1), snapshot + VehicleSnapshot::kMotion, VehicleMotion::kSize);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_u32(rdram, position + 4 * axis,
                      qv::read_unaligned_u32(rdram, snapshot + VehicleSnapshot::kPosition + 4 * axis));
    }
    ctx->set_u32(qv::reg::a0, snapshot + VehicleSnapshot::kSize);
}
