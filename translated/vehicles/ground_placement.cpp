// Putting a vehicle that nobody drives onto the ground: the initial
// placement every vehicle type module's init runs, and the parked refresh
// its parked update runs each frame. Both fill each inner contact point's
// three height-history words with one height, record its support and class,
// and set the body height midway between points 1 and 2 and the mean
// surface class; neither touches the contact states or the fall words.
//
// v1 = inner offsets, s4 = address of the heading, s1 = height histories, t7
// = x, s0 = z, t2 = reference height, s2 = address of the word y, t8 =
// vehicle type, gp = the VehicleMotion.
#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/support_list.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr uint8_t kMovingSurfaceClass = 1;  // the class the full probe records for a deck

const qv::RegisterSet kSineFloats = qv::RegisterSet::fprs({0, 2}) | qv::RegisterSet::fpr_range(4, 16);

// The position of point i (v0 = i): px = t7 + t5, pz = s0 + t6, also left in t0, t1.
void point_position(uint8_t* rdram, GuestCpuContext* ctx, uint32_t point) {
    ctx->set_u32(qv::reg::v0, point);
    func_802A94A4(rdram, ctx);
    const int32_t x = qv::add32(ctx->s32(qv::reg::t7), ctx->s32(qv::reg::t5));
    const int32_t z = qv::add32(ctx->s32(qv::reg::s0), ctx->s32(qv::reg::t6));
    ctx->set_s32(qv::reg::t0, x);
    ctx->set_s32(qv::reg::t1, z);
    ctx->set_s32(qv::reg::s5, x);
    ctx->set_s32(qv::reg::s6, z);
}

void fill_history(uint8_t* rdram, uint32_t history, int32_t height) {
    for (uint32_t k = 0; k < 3; ++k) qv::write_s32(rdram, history + 4 * k, height);
}

// y = the mean of the newest heights of points 1 and 2 (32-bit sum, logical
// shift) at s2 and in t2, and the surface class = the mean of the three classes.
void body_height_and_class(uint8_t* rdram, GuestCpuContext* ctx, uint32_t histories) {
    const uint32_t sum = qv::read_u32(rdram, histories + 12) + qv::read_u32(rdram, histories + 24);
    qv::write_u32(rdram, ctx->u32(qv::reg::s2), sum >> 1);
    ctx->set_u32(qv::reg::t2, sum >> 1);
    uint32_t classes = 0;
    for (uint32_t point = 0; point < 3; ++point) classes += qv::read_u8(rdram, gContactClass.at(point));
    qv::write_u8(rdram, ctx->u32(qv::reg::gp) + VehicleMotion::kSurfaceClass, static_cast<uint8_t>(classes / 3));
}

}  // namespace

// Initial placement: each point's height is that of the moving surface under
// it (support = its owner, class 1), else that of the terrain with its class
// (support 0), else 99999999 with the class register as it stands; the
// placed list is not consulted. Then the vehicle registers in the support
// list. Changes v0 (3), a1 (the last terrain answer), a2 (t8), t0, t1 (the
// last point), t2 (the body height), t3 (the support entry), t4-t6, s3 (the histories), s5,
// s6 (the last point), at and the floating registers of isin12 and icos12.
QV_GUEST_FUNCTION(0x802A992C, func_802A992C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::a1, qv::reg::a2, qv::reg::t0, qv::reg::t1,
                                                       qv::reg::t2, qv::reg::t3, qv::reg::t4, qv::reg::t5, qv::reg::t6,
                                                       qv::reg::s3, qv::reg::s5, qv::reg::s6, qv::reg::at}) |
                                    kSineFloats);
    const uint32_t histories = ctx->u32(qv::reg::s1);
    ctx->set_u32(qv::reg::s3, histories);
    for (uint32_t point = 0; point < 3; ++point) {
        point_position(rdram, ctx, point);
        func_802A9F24(rdram, ctx);
        uint8_t surface_class = kMovingSurfaceClass;
        if (ctx->u32(qv::reg::t6) == 0) {
            func_802AA094(rdram, ctx);
            surface_class = static_cast<uint8_t>(ctx->u32(qv::reg::fp));
        }
        qv::write_u8(rdram, gContactSupport.at(point), static_cast<uint8_t>(ctx->u32(qv::reg::t6)));
        fill_history(rdram, histories + 12 * point, ctx->s32(qv::reg::t3));
        qv::write_u8(rdram, gContactClass.at(point), surface_class);
    }
    ctx->set_u32(qv::reg::v0, 3);
    body_height_and_class(rdram, ctx, histories);
    register_support_link(rdram, ctx);
}

// Parked refresh: the full ground probe under each point, from the
// reference height t2, fills its history; the body stays level (pitch and
// roll 0). Changes v0 (3), t0, t1 (the last point), t2 (the body height), t3 (the last height),
// t4-t6, s3 (the histories), s5, s6 (the last point), at (0) and the
// floating registers of isin12 and icos12.
QV_GUEST_FUNCTION(0x802A9A60, func_802A9A60) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3, qv::reg::t4,
                                    qv::reg::t5, qv::reg::t6, qv::reg::s3, qv::reg::s5, qv::reg::s6, qv::reg::at}) |
                 kSineFloats);
    const uint32_t histories = ctx->u32(qv::reg::s1);
    ctx->set_u32(qv::reg::s3, histories);
    for (uint32_t point = 0; point < 3; ++point) {
        point_position(rdram, ctx, point);
        qv::write_u8(rdram, ctx->u32(qv::reg::gp) + VehicleMotion::kPlacedSurface, 0);
        func_802A9B1C(rdram, ctx);
        fill_history(rdram, histories + 12 * point, ctx->s32(qv::reg::t3));
    }
    ctx->set_u32(qv::reg::v0, 3);
    body_height_and_class(rdram, ctx, histories);
    gBodyPitch.set(rdram, 0);
    gBodyRoll.set(rdram, 0);
    ctx->set_u32(qv::reg::at, 0);
}
