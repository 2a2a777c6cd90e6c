// A vehicle's motion record: the reset every module runs when it sets up or
// respawns a vehicle, the scratch snapshot that sets a vehicle aside, and the
// modules' block copies.
//
// The record comes in gp; every register these routines do not name as
// changed comes back with its value.
#include <utility>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// Copies count bytes in doubleword units from source to destination, both
// advancing together, each unit read whole before it is written; a last
// piece shorter than a doubleword is copied byte by byte.
void copy_doublewords(uint8_t* rdram, uint32_t destination, uint32_t source, uint32_t count) {
    uint8_t unit[8];
    while (count != 0) {
        const uint32_t size = count < 8 ? count : 8;
        for (uint32_t i = 0; i < size; ++i) unit[i] = qv::read_u8(rdram, source + i);
        for (uint32_t i = 0; i < size; ++i) qv::write_u8(rdram, destination + i, unit[i]);
        source += size;
        destination += size;
        count -= size;
    }
}

void fill_bytes(uint8_t* rdram, uint32_t address, uint32_t count, uint8_t value) {
    for (uint32_t i = 0; i < count; ++i) qv::write_u8(rdram, address + i, value);
}

// The channel block (v0), the record (gp) and the addresses of the three
// position words (v1, a0, a1) of a vehicle set aside in gVehicleScratch.
struct ScratchVehicle {
    uint32_t channels;
    uint32_t motion;
    uint32_t position[3];

    explicit ScratchVehicle(const GuestCpuContext* ctx)
        : channels(ctx->u32(qv::reg::v0)),
          motion(ctx->u32(qv::reg::gp)),
          position{ctx->u32(qv::reg::v1), ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1)} {}
};

}  // namespace

// Reset of the record in gp. The heading, the offsets, the speed bands and
// the module bytes +154 and +159 keep their values. Changes f0 (0.0, the
// value stored as the climb ratio).
QV_GUEST_FUNCTION(0x802A754C, func_802A754C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({qv::freg::f0}));
    const uint32_t motion = ctx->u32(qv::reg::gp);
    fill_bytes(rdram, motion + VehicleMotion::kContactState, 3, 0);
    qv::write_u8(rdram, motion + VehicleMotion::kSurfaceClass, 1);
    qv::write_u8(rdram, motion + VehicleMotion::kHitStrength, 1);
    for (uint32_t k = 0; k < 9; ++k) qv::write_u32(rdram, motion + VehicleMotion::kFallSpeed + 4 * k, 0);
    qv::write_s16(rdram, motion + VehicleMotion::kSpeed, 0);
    qv::write_u8(rdram, motion + VehicleMotion::kSkidLatch, 0);
    fill_bytes(rdram, motion + VehicleMotion::kPlacedSurface, 4, 0);
    fill_bytes(rdram, motion + VehicleMotion::kModuleBytes161, 4, 0);
    qv::write_u8(rdram, motion + VehicleMotion::kSpeedSign, 0);
    ctx->set_f32(qv::freg::f0, 0.0f);
    qv::write_u32(rdram, motion + VehicleMotion::kClimbRatio, ctx->f32_bits(qv::freg::f0));
}

// Sets a vehicle aside: its 768 channel bytes (v0), its record (gp) and the
// words at v1, a0, a1, byte by byte into gVehicleScratch. Changes nothing.
QV_GUEST_FUNCTION(0x802A75DC, func_802A75DC) {
    const ScratchVehicle vehicle(ctx);
    const uint32_t scratch = gVehicleScratch.address;
    qv::copy_guest_bytes(rdram, scratch + VehicleScratch::kChannels, vehicle.channels, AnimChannel::kBlockSize);
    qv::copy_guest_bytes(rdram, scratch + VehicleScratch::kMotion, vehicle.motion, VehicleMotion::kSize);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_unaligned_u32(rdram, scratch + VehicleScratch::kPosition + 4 * axis,
                                qv::read_u32(rdram, vehicle.position[axis]));
    }
}

// Brings a vehicle back from gVehicleScratch (the reverse of func_802A75DC),
// after copying t0 bytes from a2 to a3 in doubleword steps. a2 and a3 end
// t0 bytes further on. A count that is not a multiple of 8 is copied exactly.
QV_GUEST_FUNCTION(0x802A768C, func_802A768C) {
    const ScratchVehicle vehicle(ctx);
    const uint32_t count = ctx->u32(qv::reg::t0);
    const uint32_t source = ctx->u32(qv::reg::a2);
    const uint32_t destination = ctx->u32(qv::reg::a3);
    copy_doublewords(rdram, destination, source, count);
    ctx->set_u32(qv::reg::a2, source + count);
    ctx->set_u32(qv::reg::a3, destination + count);

    const uint32_t scratch = gVehicleScratch.address;
    qv::copy_guest_bytes(rdram, vehicle.channels, scratch + VehicleScratch::kChannels, AnimChannel::kBlockSize);
    qv::copy_guest_bytes(rdram, vehicle.motion, scratch + VehicleScratch::kMotion, VehicleMotion::kSize);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_u32(rdram, vehicle.position[axis],
                      qv::read_unaligned_u32(rdram, scratch + VehicleScratch::kPosition + 4 * axis));
    }
}

// Copies a2 bytes from the block a0 to the block a1 while gFrameIndex is 0,
// from a1 to a0 while it is 1. Changes nothing. A count that is not a
// multiple of 8 is copied exactly.
QV_GUEST_FUNCTION(0x802A7764, func_802A7764) {
    uint32_t source = ctx->u32(qv::reg::a0);
    uint32_t destination = ctx->u32(qv::reg::a1);
    if (gFrameIndex.get(rdram) != 0) std::swap(source, destination);
    copy_doublewords(rdram, destination, source, ctx->u32(qv::reg::a2));
}

// Copies the 64-byte display-list matrix at t0 + t2 to t1 + t2 (a count in t3
// is not read). Changes nothing.
QV_GUEST_FUNCTION(0x802AA838, func_802AA838) {
    const uint32_t offset = ctx->u32(qv::reg::t2);
    copy_doublewords(rdram, ctx->u32(qv::reg::t1) + offset, ctx->u32(qv::reg::t0) + offset, 64);
}
