// Turning the follow camera with C-left and C-right: a press starts a turn of
// the yaw toward a goal a fixed angle away, and the yaw then moves 3 degrees
// a frame until it reaches the goal, wrapping at the full circle. In some
// states and zones the yaw is locked: presses only play a sound, and the
// camera is driven toward 135 degrees.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"

namespace {

// The turn's angle, the wrap values and the lock band (doubles).
constexpr uint32_t kTurnPlusAngle = 0x80308B48;
constexpr uint32_t kTurnPlusGoalWrapAt = 0x80308B50;
constexpr uint32_t kTurnPlusGoalWrap = 0x80308B58;
constexpr uint32_t kTurnPlusYawWrapAt = 0x80308B60;
constexpr uint32_t kTurnPlusYawWrap = 0x80308B68;
constexpr uint32_t kTurnMinusAngle = 0x80308B70;
constexpr uint32_t kTurnMinusGoalWrap = 0x80308B78;
constexpr uint32_t kTurnMinusYawWrap = 0x80308B80;
constexpr uint32_t kTurnLockBandLow = 0x80308B88;
constexpr uint32_t kTurnLockFarSide = 0x80308B90;

constexpr float kTurnStep = 3.0f;
constexpr float kTurnLockedYaw = 135.0f;

constexpr uint32_t kTurnLockedSound = 0xD0;
constexpr uint32_t kTurnPlusSound = 0xDD;
constexpr uint32_t kTurnMinusSound = 0xDC;

// The C flags of this frame and of the last one (the input state's flag bytes).
constexpr uint32_t kTurnCLeftHeld = InputState::field(InputState::kButtonFlags + 9);
constexpr uint32_t kTurnCRightHeld = InputState::field(InputState::kButtonFlags + 12);
constexpr uint32_t kTurnCLeftBefore = InputState::field(InputState::kCFlagsPrev + 0);
constexpr uint32_t kTurnCRightBefore = InputState::field(InputState::kCFlagsPrev + 3);

double turn_f64(const uint8_t* rdram, uint32_t address) { return qv::read_f64(rdram, address); }

bool turn_pressed(const uint8_t* rdram, uint32_t now, uint32_t before) {
    return qv::read_u8(rdram, now) != 0 && qv::read_u8(rdram, before) == 0;
}

void turn_end_plus(uint8_t* rdram, float goal) {
    gCameraTurnPlus.set(rdram, 0);
    gCameraYaw.set(rdram, goal);
}

void turn_end_minus(uint8_t* rdram, float goal) {
    gCameraTurnMinus.set(rdram, 0);
    gCameraYaw.set(rdram, goal);
}

}  // namespace

QV_GUEST_FUNCTION(0x80255190, func_80255190) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    if (gPaused.get(rdram) != 0) return;
    qv::call_guest(rdram, ctx, func_80255628);
    const bool locked = (qv::result_u32(ctx) & 0xFF) != 0;
    const GameState state = gGameState.get(rdram);
    const bool right = turn_pressed(rdram, kTurnCRightHeld, kTurnCRightBefore);
    const bool left = turn_pressed(rdram, kTurnCLeftHeld, kTurnCLeftBefore);
    if (locked && (right || left) && state.lo_has(0x104)) start_sound(rdram, ctx, kTurnLockedSound);
    const bool may_start = !locked && state != state_lo(0x2000);
    const bool silent = state == state_lo(64);
    auto idle = [&] { return gCameraTurnPlus.get(rdram) == 0 && gCameraTurnMinus.get(rdram) == 0; };

    if (right && idle() && may_start) {
        float goal = static_cast<float>(static_cast<double>(gCameraYaw.get(rdram)) + turn_f64(rdram, kTurnPlusAngle));
        if (static_cast<double>(goal) >= turn_f64(rdram, kTurnPlusGoalWrapAt)) {
            goal = static_cast<float>(static_cast<double>(goal) - turn_f64(rdram, kTurnPlusGoalWrap));
        }
        gCameraYawGoal.set(rdram, goal);
        gCameraTurnPlus.set(rdram, 1);
        if (!silent) start_sound(rdram, ctx, kTurnPlusSound);
    }
    if (gCameraTurnPlus.get(rdram) != 0) {
        const float goal = gCameraYawGoal.get(rdram);
        float yaw = gCameraYaw.get(rdram);
        if (goal > yaw) {
            yaw += kTurnStep;
            gCameraYaw.set(rdram, yaw);
            if (yaw >= goal) turn_end_plus(rdram, goal);
        } else {
            // The turn crosses the wrap; a goal equal to the yaw makes a full circle.
            yaw += kTurnStep;
            gCameraYaw.set(rdram, yaw);
            if (static_cast<double>(yaw) >= turn_f64(rdram, kTurnPlusYawWrapAt)) {
                yaw = static_cast<float>(static_cast<double>(yaw) - turn_f64(rdram, kTurnPlusYawWrap));
                gCameraYaw.set(rdram, yaw);
                if (yaw >= goal) turn_end_plus(rdram, goal);
            }
        }
    }

    if (left && idle() && may_start) {
        float goal = static_cast<float>(static_cast<double>(gCameraYaw.get(rdram)) - turn_f64(rdram, kTurnMinusAngle));
        if (goal < 0.0f) goal = static_cast<float>(static_cast<double>(goal) + turn_f64(rdram, kTurnMinusGoalWrap));
        gCameraYawGoal.set(rdram, goal);
        gCameraTurnMinus.set(rdram, 1);
        if (!silent) start_sound(rdram, ctx, kTurnMinusSound);
    }
    if (gCameraTurnMinus.get(rdram) != 0) {
        const float goal = gCameraYawGoal.get(rdram);
        float yaw = gCameraYaw.get(rdram);
        if (yaw > goal) {
            yaw -= kTurnStep;
            gCameraYaw.set(rdram, yaw);
            if (goal >= yaw) turn_end_minus(rdram, goal);
        } else {
            yaw -= kTurnStep;
            gCameraYaw.set(rdram, yaw);
            if (yaw < 0.0f) {
                yaw = static_cast<float>(static_cast<double>(yaw) + turn_f64(rdram, kTurnMinusYawWrap));
                gCameraYaw.set(rdram, yaw);
                if (goal >= yaw) turn_end_minus(rdram, goal);
            }
        }
    }

    if (!idle()) qv::call_guest(rdram, ctx, func_802A45D4, 2u);
}

// v0 = 1 when the yaw is locked this frame; a lock re-aims a turn at 135
// degrees unless the goal already lies in the band around it.
QV_GUEST_FUNCTION(0x80255628, func_80255628) {
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    uint8_t locked = 0;
    const GameState state = gGameState.get(rdram);
    const int32_t x = qv::read_s32(rdram, gPlayerPos.at(0));
    const int32_t z = qv::read_s32(rdram, gPlayerPos.at(2));
    if (state == state_hi(0x1000) || state == state_lo(2)) {
        locked = 1;
    } else {
        switch (gCurrentLevel.get(rdram)) {
        case 4: {
            // Two triangles, in units of 32 world units.
            const int32_t px = x >> 5, pz = z >> 5;
            qv::call_guest(rdram, ctx, func_802AC4C4, px, pz, 3670, 2284, 3000, 1700, 4200, 500);
            if (qv::result_u32(ctx) != 0) {
                locked = 1;
            } else {
                qv::call_guest(rdram, ctx, func_802AC4C4, px, pz, 3670, 2284, 4200, 500, 4900, 1200);
                if (qv::result_u32(ctx) != 0) locked = 1;
            }
            break;
        }
        case 13: locked = x > 272000 && z > 288000 ? 1 : 0; break;
        case 16: locked = x > 288000 && z > 256000 ? 1 : 0; break;
        case 59: locked = 1; break;
        default: break;
        }
    }
    const float goal = gCameraYawGoal.get(rdram);
    if (locked != 0 && (static_cast<double>(goal) < qv::read_f64(rdram, kTurnLockBandLow) || goal > 136.0f)) {
        qv::write_u16(rdram, gCameraTurnPlus.address, 0);  // both turn flags
        gCameraYawGoal.set(rdram, kTurnLockedYaw);
        const float yaw = gCameraYaw.get(rdram);
        if (yaw <= kTurnLockedYaw ||
            static_cast<double>(yaw) - 135.0 > qv::read_f64(rdram, kTurnLockFarSide)) {
            gCameraTurnPlus.set(rdram, 1);
        } else {
            gCameraTurnMinus.set(rdram, 1);
        }
    }
    qv::return_u32(ctx, locked);
}
