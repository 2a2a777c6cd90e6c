// The support list of which vehicle rests on which, and the refresh the
// ground contact step runs every frame. Entries are claimed in order and
// never released during a level, so the first free entry (the word -1) ends
// the used part.
#include "translated/vehicles/support_list.h"

#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/vehicle_registers.h"

namespace {

constexpr uint8_t kFreeRider = 255;

}  // namespace

void register_support_link(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t type = ctx->u32(qv::reg::t8);
    uint32_t entry = gSupportList.address;
    bool claimed = false;
    for (;; entry += SupportLink::kSize) {
        // A thirteenth type would take the bytes behind the list.
        if (entry >= SupportLink::kListEnd) qv::fatal_event("support_list_full", type);
        const uint8_t rider = qv::read_u8(rdram, entry + SupportLink::kRider);
        if (rider == type) break;
        if (rider == kFreeRider && qv::read_u32(rdram, entry) == SupportLink::kFree) {
            qv::write_u8(rdram, entry + SupportLink::kRider, static_cast<uint8_t>(type));
            claimed = true;
            break;
        }
    }
    for (uint32_t point = 0; point < 3; ++point) {
        qv::write_u8(rdram, entry + SupportLink::kSupport + point, qv::read_u8(rdram, gContactSupport.at(point)));
    }
    ctx->set_u32(qv::reg::t3, entry);
    qv::vehicles::set_at(ctx, claimed);
}

// Support refresh: t0, t1 = vehicle x, z, t3 = outer contact offsets (gp +
// 94), s4 = address of the heading, s7 = height histories, t8 = own vehicle
// type, gp. Probes the ground under the three outer contact points, each with
// the newest height of the inner point of its number, and registers what it
// found. Changes v0 (3), v1 (the outer offsets), t2 (the last height
// probed), t3 (the entry), t4-t6 (the last point's offset), s5 and s6 (x and
// z), at, and the floating registers of isin12 and icos12.
QV_GUEST_FUNCTION(0x802A92C8, func_802A92C8) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1, qv::reg::t2, qv::reg::t3, qv::reg::t4, qv::reg::t5,
                                    qv::reg::t6, qv::reg::s5, qv::reg::s6, qv::reg::at}) |
                 qv::RegisterSet::fprs({0, 2}) | qv::RegisterSet::fpr_range(4, 16));
    const int32_t x = ctx->s32(qv::reg::t0), z = ctx->s32(qv::reg::t1);
    const uint32_t outer = ctx->u32(qv::reg::t3);
    const uint32_t histories = ctx->u32(qv::reg::s7);
    ctx->set_s32(qv::reg::s5, x);
    ctx->set_s32(qv::reg::s6, z);
    for (uint32_t point = 0; point < 3; ++point) {
        ctx->set_u32(qv::reg::v0, point);
        ctx->set_u32(qv::reg::v1, outer);
        func_802A94A4(rdram, ctx);
        ctx->set_s32(qv::reg::t0, qv::add32(x, ctx->s32(qv::reg::t5)));
        ctx->set_s32(qv::reg::t1, qv::add32(z, ctx->s32(qv::reg::t6)));
        ctx->set_s32(qv::reg::t2, qv::read_s32(rdram, histories + 12 * point));
        func_802A9B1C(rdram, ctx);
    }
    ctx->set_s32(qv::reg::t0, x);
    ctx->set_s32(qv::reg::t1, z);
    ctx->set_u32(qv::reg::v0, 3);
    register_support_link(rdram, ctx);
}
