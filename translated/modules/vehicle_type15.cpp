// Vehicle type 15: a ground vehicle of the shared form with no animated part
// of its own (only the body pose from init), small display-list buffers,
// four skid puffs at two lifetimes and a turn rate that follows the speed.
//
// Every entry keeps gp and every general register it does not return.
#include "core/guest/guest_toolkit.h"
#include "translated/modules/ground_vehicle_form.h"
#include "translated/modules/module_layout.h"

namespace {

const qv::RegisterSet kType15KeepAll{};

// clang-format off
const GroundVehicleForm::Row kType15Row = {
    *VehicleInstance::of_type(15),
    0, 0x803FC5C0, 0x803FC5C2, 0x803FC5C3, 0x803FC5C4,
    {175, 250}, {320, 500},
    {-180, 0, 2,  0, 280, 4,  280, 300, 5,  300, 310, 3,  310, 320, 2},
    false,
    500, 350, 13000,
    60, 25, 25,
    206, 118,
    8000, 16,
    {false, 0, 0, 11.0f, 0x8030D9D4},
    4.0f, 60, 3,
    0x80306460, 1, 7, 150,
    0x8030D9D0,
    false, false,
    {50, 0, 50, 0, true},
    {250, -400, -400, -400, 3},
    {15, 4, {170000, 170000, 120000, 120000}},
    func_802CFC10, func_802D02F8, func_802D0710, func_802B8424, func_802CFDE8, func_802D05D8,
};
// clang-format on

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802CF6A0, func_802CF6A0) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::init(rdram, ctx, kType15Row, {});
}

// Enter: the camera and the engine; no channel is touched.
QV_GUEST_FUNCTION(0x802CFA0C, func_802CFA0C) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType15Row);
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802CFA58, func_802CFA58) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802CFAB4, func_802CFAB4) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802CFB00, func_802CFB00) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802CFC10, func_802CFC10) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802CFC54, func_802CFC54) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802CFCE0, func_802CFCE0) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802CFDE8, func_802CFDE8) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::driven(rdram, ctx, kType15Row);
}

// Control step: marks, puffs and engine pitch.
QV_GUEST_FUNCTION(0x802D02F8, func_802D02F8) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::plain_control(rdram, ctx, kType15Row, func_802D0438);
}

QV_GUEST_FUNCTION(0x802D0438, func_802D0438) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::marks(rdram, ctx, kType15Row);
}

QV_GUEST_FUNCTION(0x802D05D8, func_802D05D8) {
    qv::KeepRegisters keep(ctx, kType15KeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType15Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802D0710, func_802D0710) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType15Row);
}
