// Vehicle types 8, 13 and 14: three modules of the ground-vehicle form with
// the plain control step (skid marks, puffs and engine pitch), a fixed grip,
// a turn rate that follows the speed and a bounce that halves it. Type 13
// also cycles its two light channels while L or R is held.
//
// Every entry keeps gp and every general register it does not return.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/modules/ground_vehicle_form.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using GroundVehicleForm::keyed_key;

const qv::RegisterSet kPlainKeepAll{};

constexpr uint32_t kType13LightCounter = 0x803F8F45;  // byte
constexpr uint32_t kType13LightKeyA = 0x802C2324, kType13LightKeyB = 0x802C2348;
constexpr uint8_t kType13LightWrap = 14;

constexpr GroundVehicleForm::BounceRule kPlainBounce{50, 0, 50, 0, true};
constexpr GroundVehicleForm::MarkRule kPlainMarks{250, -400, -400, -400, 3};
constexpr GroundVehicleForm::PuffRule kPlainFourPuffs{15, 4, {170000, 170000, 120000, 120000}};
constexpr GroundVehicleForm::PuffRule kPlainTwoPuffs{15, 2, {170000, 170000}};

// clang-format off
const GroundVehicleForm::Row kType8Row = {
    *VehicleInstance::of_type(8),
    0, 0x803EEF30, 0x803EEF32, 0x803EEF33, 0x803EEF34,
    {200, 350}, {320, 500},
    {-180, 0, 2,  0, 80, 4,  80, 160, 5,  160, 250, 3,  250, 350, 2},
    true,
    700, 400, 13000,
    60, 25, 25,
    206, 164,
    6000, 16,
    {false, 0, 0, 11.0f, 0x8030D904},
    4.0f, 60, 3,
    0x80305D30, 1, 7, 150,
    0x8030D900,
    false, false,
    kPlainBounce, kPlainMarks, kPlainFourPuffs,
    func_802B78B0, func_802B7F98, func_802B83B0, func_802B8424, func_802B7A88, func_802B8278,
};

const GroundVehicleForm::Row kType13Row = {
    *VehicleInstance::of_type(13),
    0, 0x803F8F40, 0x803F8F42, 0x803F8F43, 0x803F8F44,
    {200, 350}, {320, 500},
    {-180, 0, 2,  0, 80, 1,  80, 160, 2,  160, 180, 3,  180, 340, 2},
    true,
    700, 400, 17000,
    60, 25, 25,
    206, 13,
    12000, 20,
    {false, 0, 0, 11.0f, 0x8030D9B4},
    4.0f, 150, 6,
    0x80306430, 1, 7, 150,
    0x8030D9B0,
    false, false,
    kPlainBounce, kPlainMarks, kPlainTwoPuffs,
    func_802CBD18, func_802CC400, func_802CC844, func_802CC8B8, func_802CBEF0, func_802CC70C,
};

const GroundVehicleForm::Row kType14Row = {
    *VehicleInstance::of_type(14),
    0, 0x803F9310, 0x803F9312, 0x803F9313, 0x803F9314,
    {250, 400}, {320, 500},
    {-180, 0, 8,  0, 80, 8,  80, 160, 8,  160, 250, 8,  250, 330, 4},
    true,
    800, 500, 22000,
    60, 25, 25,
    123, 84,
    20000, 25,
    {false, 0, 0, 11.0f, 0x8030D9C4},
    4.0f, 60, 3,
    0x80306440, 1, 7, 150,
    0x8030D9C0,
    false, false,
    kPlainBounce, kPlainMarks, kPlainTwoPuffs,
    func_802CCE90, func_802CD578, func_802CD938, func_802B8424, func_802CD068, func_802CD800,
};
// clang-format on

// Light frames: while L or R is held the counter runs 1..13 and wraps to 2;
// the frame is half the counter. Released, both are 0.
void type13_lights(uint8_t* rdram, GuestCpuContext* ctx) {
    uint8_t counter = 0;
    if (DrivingInput::held(rdram, DrivingInput::kL) || DrivingInput::held(rdram, DrivingInput::kR)) {
        counter = static_cast<uint8_t>(qv::read_u8(rdram, kType13LightCounter) + 1);
        if (counter == kType13LightWrap) counter = 2;
    }
    qv::write_u8(rdram, kType13LightCounter, counter);
    const uint32_t frame = counter / 2u;
    keyed_key(rdram, ctx, kType13LightKeyA, frame, 0.0f);
    keyed_key(rdram, ctx, kType13LightKeyB, frame, 0.0f);
}

}  // namespace

// Type 8.

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802B7340, func_802B7340) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::init(rdram, ctx, kType8Row, {});
}

QV_GUEST_FUNCTION(0x802B76AC, func_802B76AC) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType8Row);
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802B76F8, func_802B76F8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B7754, func_802B7754) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B77A0, func_802B77A0) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B78B0, func_802B78B0) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B78F4, func_802B78F4) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B7980, func_802B7980) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B7A88, func_802B7A88) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::driven(rdram, ctx, kType8Row);
}

// Control step: marks, puffs and engine pitch.
QV_GUEST_FUNCTION(0x802B7F98, func_802B7F98) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::plain_control(rdram, ctx, kType8Row, func_802B80D8);
}

QV_GUEST_FUNCTION(0x802B80D8, func_802B80D8) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::marks(rdram, ctx, kType8Row);
}

QV_GUEST_FUNCTION(0x802B8278, func_802B8278) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType8Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802B83B0, func_802B83B0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType8Row);
}

// Ground parameters of types 8 and 14 (and 15).
QV_GUEST_FUNCTION(0x802B8424, func_802B8424) {
    GroundVehicleForm::ground_parameters(rdram, kType8Row);
}

QV_GUEST_ALIAS(0x802CD9AC, func_802B8424);  // type 14's
QV_GUEST_ALIAS(0x802D0784, func_802B8424);  // type 15's

// Type 13.

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802CB720, func_802CB720) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::init(rdram, ctx, kType13Row, [&] { qv::write_u8(rdram, kType13LightCounter, 0); });
}

// Enter: the light channels held, the camera and the engine.
QV_GUEST_FUNCTION(0x802CBA94, func_802CBA94) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType13Row, [&] {
        for (uint32_t key : {kType13LightKeyA, kType13LightKeyB}) GroundVehicleForm::keyed_hold(rdram, ctx, key);
    });
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802CBB60, func_802CBB60) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CBBBC, func_802CBBBC) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CBC08, func_802CBC08) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CBD18, func_802CBD18) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CBD5C, func_802CBD5C) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CBDE8, func_802CBDE8) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CBEF0, func_802CBEF0) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::driven(rdram, ctx, kType13Row);
}

// Control step: the lights, marks, puffs and engine pitch.
QV_GUEST_FUNCTION(0x802CC400, func_802CC400) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    type13_lights(rdram, ctx);
    GroundVehicleForm::plain_control(rdram, ctx, kType13Row, func_802CC56C);
}

QV_GUEST_FUNCTION(0x802CC56C, func_802CC56C) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::marks(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CC70C, func_802CC70C) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType13Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802CC844, func_802CC844) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType13Row);
}

QV_GUEST_FUNCTION(0x802CC8B8, func_802CC8B8) {
    GroundVehicleForm::ground_parameters(rdram, kType13Row);
}

// Type 14.

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802CC920, func_802CC920) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::init(rdram, ctx, kType14Row, {});
}

QV_GUEST_FUNCTION(0x802CCC8C, func_802CCC8C) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType14Row);
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802CCCD8, func_802CCCD8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CCD34, func_802CCD34) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CCD80, func_802CCD80) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CCE90, func_802CCE90) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CCED4, func_802CCED4) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CCF60, func_802CCF60) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CD068, func_802CD068) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::driven(rdram, ctx, kType14Row);
}

// Control step: marks, puffs and engine pitch.
QV_GUEST_FUNCTION(0x802CD578, func_802CD578) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::plain_control(rdram, ctx, kType14Row, func_802CD660);
}

QV_GUEST_FUNCTION(0x802CD660, func_802CD660) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::marks(rdram, ctx, kType14Row);
}

QV_GUEST_FUNCTION(0x802CD800, func_802CD800) {
    qv::KeepRegisters keep(ctx, kPlainKeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType14Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802CD938, func_802CD938) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType14Row);
}
