// Stick steering: the control stick's direction, seen from the camera,
// becomes a desired heading; the vehicle heading is compared with it as a
// 16-bit angle and the pad's stick x byte is rewritten as a steering byte of
// +80, -80 or 0, the stick y byte as the stick's magnitude. Near the desired
// heading the exact heading goes to the steering routine through
// gStickSnapHeading; far behind a slow vehicle a full turn is committed
// (gStickTurnLatch) and steered at the fixed latch rate until it is aligned.
//
// Also here: the stick bearing in degrees (0 up, 90 right, 180 down, 270
// left), its arcsine helper, and two stick-to-button mappers that only the
// guest-function lookup reaches.
//
// Every routine keeps every register but its result.
#include <cmath>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// The game's read-only constants: the bearing of a full turn (K1, K6), the
// camera yaw's mapping to a fraction of a turn (K2, K3, K4) and the unit of
// the arcsine's result (K5).
constexpr qv::GuestVar<double> gDword_8030CCB0{0x8030CCB0};  // K1
constexpr qv::GuestVar<double> gDword_8030CCB8{0x8030CCB8};  // K2
constexpr qv::GuestVar<double> gDword_8030CCC0{0x8030CCC0};  // K3
constexpr qv::GuestVar<double> gDword_8030CCC8{0x8030CCC8};  // K4
constexpr qv::GuestVar<double> gDword_8030CCD0{0x8030CCD0};  // K5
constexpr qv::GuestVar<double> gDword_8030CCD8{0x8030CCD8};  // K6

constexpr uint32_t kSteerPositive = 0x100;  // also the D-pad right button bit
constexpr uint32_t kSteerNegative = 0x200;  // D-pad left
constexpr int8_t kSteerByte = 80;
constexpr int32_t kDecisionMagnitude = 10;  // a smaller magnitude makes no turn decision
constexpr int32_t kSlowSpeed = 40;          // below it a reversal commits a turn

constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonZ = 0x2000, kButtonsLR = 0x0030;
constexpr int32_t kButtonThreshold = 50;
constexpr int32_t kSteerMagnitude = 16, kDriveMagnitude = 46;

int16_t low_s16(uint32_t value) { return static_cast<int16_t>(value); }
int8_t low_s8(uint32_t value) { return static_cast<int8_t>(value); }

// The vehicle heading as a 16-bit angle in the stick's frame.
int16_t stick_frame_heading(const uint8_t* rdram) {
    return static_cast<int16_t>(0x7FF0 - 16 * static_cast<int32_t>(gVehicleHeading.get(rdram)));
}

// |16 x the turn rate|: the angle of one frame's turn.
int32_t one_frame_turn(const uint8_t* rdram) { return std::abs(16 * static_cast<int32_t>(gVehicleTurnRate.get(rdram))); }

float stick_bearing(uint8_t* rdram, GuestCpuContext* ctx, int32_t x, int32_t y) {
    qv::call_guest(rdram, ctx, func_8028BBF4, 0u, 0u, static_cast<uint32_t>(x), static_cast<uint32_t>(-y));
    return qv::result_f32(ctx);
}

// The stick's magnitude, truncated, in single precision.
int32_t stick_magnitude(int32_t x, int32_t y) {
    return qv::trunc_w(std::sqrt(static_cast<float>(x * x + y * y)));
}

uint32_t turn_decision(uint8_t* rdram, GuestCpuContext* ctx, int16_t current, int16_t desired, uint32_t type) {
    qv::call_guest(rdram, ctx, func_8028BA1C, static_cast<uint32_t>(current), static_cast<uint32_t>(desired),
                   gStickReverse.address, type);
    return qv::result_u32(ctx);
}

}  // namespace

// Direct steering: a0 = address of the pad's stick x byte, a1 = of its stick
// y byte, a2 = vehicle type. Rewrites both bytes.
QV_GUEST_FUNCTION(0x8028B734, func_8028B734) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint32_t stick_x = ctx->u32(qv::reg::a0);
    const uint32_t stick_y = ctx->u32(qv::reg::a1);
    const uint32_t type = ctx->u32(qv::reg::a2);

    const int16_t current = stick_frame_heading(rdram);
    const int32_t x = qv::read_s8(rdram, stick_x);
    const int32_t y = qv::read_s8(rdram, stick_y);
    const float bearing = stick_bearing(rdram, ctx, x, y);

    const double bearing_angle = static_cast<double>(bearing) * 65536.0 / gDword_8030CCB0.get(rdram) + 32768.0;
    const double yaw = static_cast<double>(gCameraYaw.get(rdram)) + gDword_8030CCB8.get(rdram);
    const int16_t camera_angle =
        static_cast<int16_t>(qv::trunc_w((gDword_8030CCC0.get(rdram) - yaw) / gDword_8030CCC8.get(rdram) * 65536.0));
    const int16_t desired = static_cast<int16_t>(qv::trunc_w(static_cast<double>(camera_angle) + bearing_angle));

    // A full diagonal reaches 128 or more, which the byte keeps as a negative value.
    const int32_t magnitude = stick_magnitude(x, y);
    qv::write_u8(rdram, stick_y, static_cast<uint8_t>(magnitude));

    gStickReverse.set(rdram, 0);
    uint32_t code = 0;
    if (gStickTurnLatch.get(rdram) == 1) {
        const int16_t left = static_cast<int16_t>(gStickTurnTarget.get(rdram) - current);
        if (std::abs(static_cast<int32_t>(left)) <= one_frame_turn(rdram)) gStickTurnLatch.set(rdram, 0);
        code = kSteerNegative;
    } else {
        if (low_s8(static_cast<uint32_t>(magnitude)) > kDecisionMagnitude) {
            code = turn_decision(rdram, ctx, current, desired, type);
        }
        if (gStickReverse.get(rdram) != 0 && gPlayerSpeed.get(rdram) < kSlowSpeed) {
            gStickTurnTarget.set(rdram, desired);
            gStickTurnLatch.set(rdram, 1);
        } else if (gStickSnap.get(rdram) != 0) {
            gStickSnapHeading.set(rdram, static_cast<uint16_t>(0x7FF - desired / 16));
            qv::write_s8(rdram, stick_x, 0);
            return;
        }
    }
    int8_t steering = 0;
    if (code == kSteerNegative) steering = -kSteerByte;
    if (code == kSteerPositive) steering = kSteerByte;
    qv::write_s8(rdram, stick_x, steering);
}

// Turn decision: a0 = current angle, a1 = desired angle (s16), a2 = address of
// the reversal flag, a3 = vehicle type (not used). v0 = 0x100 (steer +80),
// 0x200 (steer -80) or 0 when the flag was toggled.
QV_GUEST_FUNCTION(0x8028BA1C, func_8028BA1C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    int16_t current = low_s16(ctx->u32(qv::reg::a0));
    const int16_t desired = low_s16(ctx->u32(qv::reg::a1));
    const uint32_t flag = ctx->u32(qv::reg::a2);

    // Half a turn less half of m degrees: m falls from 120 at rest to 90 from speed 200.
    int32_t margin = static_cast<int16_t>(120 - (30 * std::abs(static_cast<int32_t>(gLastSpeed.get(rdram)))) / 200);
    if (margin < 90) margin = 90;
    const int32_t threshold = 0x8000 - (margin * 65536) / 720;

    const int8_t reverse = qv::read_s8(rdram, flag);
    if (reverse != 0) current = static_cast<int16_t>(current + 0x8000);  // a reversing vehicle faces about
    const int16_t difference = static_cast<int16_t>(desired - current);
    gStickHeadingError.set(rdram, difference);
    const int32_t distance = std::abs(static_cast<int32_t>(difference));
    if (distance <= one_frame_turn(rdram)) gStickSnap.set(rdram, 1);
    if (distance > threshold && gPlayerSpeed.get(rdram) < kSlowSpeed) {
        qv::write_s8(rdram, flag, static_cast<int8_t>(~reverse));
        ctx->set_u32(qv::reg::v0, 0);
        return;
    }
    const int32_t toward = gVehicleTurnRate.get(rdram) >= 0 ? difference : -difference;
    ctx->set_u32(qv::reg::v0, toward >= 1 ? kSteerPositive : kSteerNegative);
}

// Stick bearing: a0 = x0, a1 = y0, a2 = x1, a3 = y1 (low 16 bits, signed);
// f0 = the bearing of (x1 - x0, y1 - y0) in degrees.
QV_GUEST_FUNCTION(0x8028BBF4, func_8028BBF4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({0}));
    const int32_t dx = low_s16(ctx->u32(qv::reg::a2)) - low_s16(ctx->u32(qv::reg::a0));
    const int32_t dy = low_s16(ctx->u32(qv::reg::a3)) - low_s16(ctx->u32(qv::reg::a1));
    const auto arcsine = [&](int32_t p, int32_t q) {
        ctx->set_f32(12, static_cast<float>(p));
        ctx->set_f32(14, static_cast<float>(q));
        func_8028BD88(rdram, ctx);
        return qv::result_f32(ctx);
    };
    float bearing;
    if (dx >= 0) {
        bearing = dy >= 0 ? 90.0f + arcsine(dy, dx) : 90.0f - arcsine(-dy, dx);
    } else {
        bearing = dy < 0 ? 270.0f + arcsine(-dy, -dx) : 270.0f - arcsine(dy, -dx);
    }
    ctx->set_f32(0, bearing);
}

// Arcsine in degrees: f12 = p, f14 = q; f0 = the angle whose sine is
// p / sqrt(p^2 + q^2), in the unit K5 sets.
QV_GUEST_FUNCTION(0x8028BD88, func_8028BD88) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({0}));
    const float p = ctx->f32(12);
    const float q = ctx->f32(14);
    if (p == 0.0f && q == 0.0f) {
        ctx->set_f32(0, 0.0f);
        return;
    }
    const float sine = p / std::sqrt(p * p + q * q);
    const int32_t ratio = qv::trunc_w(static_cast<double>(sine) * 65536.0);
    qv::call_guest(rdram, ctx, func_802AD7D4, static_cast<uint32_t>(ratio));
    const double angle = static_cast<double>(qv::result_s32(ctx));
    ctx->set_f32(0, static_cast<float>(angle / 65536.0 * gDword_8030CCD0.get(rdram)));
}

// Stick to buttons, plain: a0 = address of a u16 button word, a1 = stick x,
// a2 = stick y (low bytes, signed). Adds D-pad, A and B bits; Z adds L and R.
QV_GUEST_FUNCTION(0x8028BE70, func_8028BE70) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint32_t word = ctx->u32(qv::reg::a0);
    const int32_t x = low_s8(ctx->u32(qv::reg::a1));
    const int32_t y = low_s8(ctx->u32(qv::reg::a2));
    uint16_t buttons = qv::read_u16(rdram, word);
    if (x < -kButtonThreshold) buttons |= kSteerNegative;
    if (x > kButtonThreshold) buttons |= kSteerPositive;
    if (y < -kButtonThreshold) buttons |= kButtonA;
    if (y > kButtonThreshold) buttons |= kButtonB;
    if ((buttons & kButtonZ) != 0) buttons |= kButtonsLR;
    qv::write_u16(rdram, word, buttons);
}

// Stick to buttons, by direction: a0 = address of a u16 button word, a1 =
// stick x, a2 = stick y (low bytes, signed), a3 = vehicle type (low byte).
// Steers by the turn decision and drives forward, or backward while the
// reversal flag stands; the flag lives on until the stick is released.
QV_GUEST_FUNCTION(0x8028BF34, func_8028BF34) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint32_t word = ctx->u32(qv::reg::a0);
    const int32_t x = low_s8(ctx->u32(qv::reg::a1));
    const int32_t y = low_s8(ctx->u32(qv::reg::a2));
    const uint32_t type = ctx->u32(qv::reg::a3) & 0xFF;

    const float bearing = stick_bearing(rdram, ctx, x, y);
    const int16_t desired = static_cast<int16_t>(
        qv::trunc_w(static_cast<double>(bearing) * 65536.0 / gDword_8030CCD8.get(rdram) + 32768.0));
    const int32_t magnitude = stick_magnitude(x, y);
    const int16_t current = static_cast<int16_t>(stick_frame_heading(rdram) - 0x2000);

    const bool steer = magnitude >= kSteerMagnitude;
    const bool light_drive = type == 0 || type == 2 || type == 16;
    const bool drive = magnitude >= kDriveMagnitude || (light_drive && magnitude >= kSteerMagnitude);
    if (!steer && !drive) gStickReverse.set(rdram, 0);

    uint16_t buttons = qv::read_u16(rdram, word);
    if ((buttons & (kSteerPositive | kSteerNegative)) == 0 && steer) {
        buttons = static_cast<uint16_t>(buttons | turn_decision(rdram, ctx, current, desired, type));
        qv::write_u16(rdram, word, buttons);
    }
    if ((buttons & (kButtonA | kButtonB)) == 0 && drive) {
        buttons |= gStickReverse.get(rdram) == 0 ? kButtonB : kButtonA;
    }
    if ((buttons & kButtonZ) != 0) buttons |= kButtonsLR;
    qv::write_u16(rdram, word, buttons);
}
