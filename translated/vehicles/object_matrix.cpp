// The model matrix of a vehicle: its body scaled, pitched about X, rolled
// about Z, turned to its heading about Y and moved to its position, composed
// from the three body angles as S x Rx x Rz x Ry x T and left in the
// display-list layout. Each factor is built in gWorkMatrix and multiplied in.
#include "core/guest/guest_toolkit.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// M := M x (the factor the builder makes in gWorkMatrix from t0).
void multiply_in(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* builder, uint32_t matrix) {
    ctx->set_u32(qv::reg::t3, gWorkMatrix.address);
    builder(rdram, ctx);
    ctx->set_u32(qv::reg::s2, matrix);
    ctx->set_u32(qv::reg::a0, gWorkMatrix.address);
    func_802ACCCC(rdram, ctx);
}

void multiply_rotation(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* builder, qv::GuestVar<int16_t> angle,
                       uint32_t matrix) {
    ctx->set_u32(qv::reg::t0, qv::read_u16(rdram, angle.address));
    multiply_in(rdram, ctx, builder, matrix);
}

}  // namespace

// s4, s5, s6 = position x, y, z (position units); s7 = scale (16.16); t8 =
// destination. Changes t0-t3, a0-a3, s2 (= t8) and the sine's floating registers.
QV_GUEST_FUNCTION(0x802AA764, func_802AA764) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3,
                                                       qv::reg::a0, qv::reg::a1, qv::reg::a2, qv::reg::a3,
                                                       qv::reg::s2}) |
                                    kFixedSineFloatChanges);
    const uint32_t matrix = ctx->u32(qv::reg::t8);
    const uint32_t scale = ctx->u32(qv::reg::s7);
    ctx->set_u32(qv::reg::t0, scale);
    ctx->set_u32(qv::reg::t1, scale);
    ctx->set_u32(qv::reg::t2, scale);
    ctx->set_u32(qv::reg::t3, matrix);
    func_802ACC68(rdram, ctx);
    multiply_rotation(rdram, ctx, func_802ACBDC, gBodyPitch, matrix);
    multiply_rotation(rdram, ctx, func_802ACB50, gBodyRoll, matrix);
    multiply_rotation(rdram, ctx, func_802ACAC4, gBodyYaw, matrix);
    ctx->set_s32(qv::reg::t0, qv::shift_left(ctx->s32(qv::reg::s4), 11));
    ctx->set_s32(qv::reg::t1, qv::shift_left(ctx->s32(qv::reg::s5), 11));
    ctx->set_s32(qv::reg::t2, qv::shift_left(ctx->s32(qv::reg::s6), 11));
    multiply_in(rdram, ctx, func_802ACA60, matrix);
    ctx->set_u32(qv::reg::s2, matrix);
    func_802AC8CC(rdram, ctx);
}

// The standard-convention wrapper: a0, a1, a2 = position; a3 = pitch; stack
// words +16 = yaw, +20 = roll, +24 = scale, +28 = destination. Sets the three
// body angles from their low halves and runs the builder. Keeps s0-s7, gp
// and fp; t8 holds the destination on return.
QV_GUEST_FUNCTION(0x802AA6D0, func_802AA6D0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3,
                                                       qv::reg::a0, qv::reg::a1, qv::reg::a2, qv::reg::a3,
                                                       qv::reg::t8}) |
                                    kFixedSineFloatChanges);
    gBodyPitch.set(rdram, static_cast<int16_t>(ctx->u32(qv::reg::a3)));
    gBodyYaw.set(rdram, static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4)));
    gBodyRoll.set(rdram, static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 5)));
    ctx->set_u32(qv::reg::s7, qv::guest_arg_u32(rdram, ctx, 6));
    ctx->set_u32(qv::reg::t8, qv::guest_arg_u32(rdram, ctx, 7));
    ctx->set_u32(qv::reg::s4, ctx->u32(qv::reg::a0));
    ctx->set_u32(qv::reg::s5, ctx->u32(qv::reg::a1));
    ctx->set_u32(qv::reg::s6, ctx->u32(qv::reg::a2));
    func_802AA764(rdram, ctx);
}
