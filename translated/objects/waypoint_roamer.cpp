// The waypoint roamer, motion kind 4 of the moving buildings: it runs along
// axis-aligned corridors between the waypoints of gRoamWaypoints, choosing at
// each one the exit toward the player (away from the player during a flee
// phase), never straight back unless nothing else is open. Its heading eases
// toward the direction of travel; during a flee phase it goes half again as
// fast and blinks out of sight, and outside one it stops the flee sound.
#include <bit>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace Waypoint = RoamWaypoint;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

enum RoamDirection : int32_t { kPlusZ = 1, kMinusZ = 2, kPlusX = 4, kMinusX = 8 };

constexpr int32_t kRoamWindow = 5;       // level units either side of a waypoint
constexpr int32_t kRoamEaseSnap = 2000;  // 1/65536 turn
constexpr int32_t kRoamEaseStep = 10;    // degrees a frame
constexpr float kRoamLift = 20000.0f;    // out of sight while blinking
constexpr uint32_t kRoamBlinkMask = 15;
constexpr uint32_t kRoamBlinkHidden = 7;  // retraces of every 16 lifted

int32_t roam_opposite(int32_t direction) {
    switch (direction) {
        case kPlusZ:
            return kMinusZ;
        case kMinusZ:
            return kPlusZ;
        case kPlusX:
            return kMinusX;
        case kMinusX:
            return kPlusX;
        default:
            return 0;
    }
}

bool roam_direction(int32_t direction) { return roam_opposite(direction) != 0; }

// The exit toward (dx, dz): z on a clear lead, x on a tie or an x lead.
int32_t roam_preferred(int32_t dx, int32_t dz) {
    const int32_t ax = std::abs(dx), az = std::abs(dz);
    int32_t preferred = 0;
    if (dz > 0 && az >= ax) preferred = kPlusZ;
    if (dz <= 0 && az >= ax) preferred = kMinusZ;
    if (dx > 0 && ax >= az) preferred = kPlusX;
    if (dx <= 0 && ax >= az) preferred = kMinusX;
    return preferred;
}

// The preferred exit when open, else the two side ways in order, else back.
int32_t roam_choose(int32_t preferred, uint32_t exits) {
    struct Fallback {
        int32_t first, second, back;
    };
    const Fallback fallback = preferred == kPlusZ    ? Fallback{kPlusX, kMinusX, kMinusZ}
                              : preferred == kMinusZ ? Fallback{kMinusX, kPlusX, kPlusZ}
                              : preferred == kPlusX  ? Fallback{kPlusZ, kMinusZ, kMinusX}
                                                     : Fallback{kMinusZ, kPlusZ, kPlusX};
    if ((exits & static_cast<uint32_t>(preferred)) != 0) return preferred;
    if ((exits & static_cast<uint32_t>(fallback.first)) != 0) return fallback.first;
    if ((exits & static_cast<uint32_t>(fallback.second)) != 0) return fallback.second;
    return fallback.back;
}

// The heading (degrees) toward the target heading: at once within 2000/65536
// of a turn, else ten degrees a frame the shorter way, kept in 0..359.
int32_t roam_ease(int32_t heading, int32_t target) {
    const auto current = static_cast<int16_t>(qv::mul32(heading, 65536) / 360);
    const auto goal = static_cast<int16_t>(qv::mul32(target, 65536) / 360);
    const auto d = static_cast<int16_t>(goal - current);
    if (std::abs(static_cast<int32_t>(d)) < kRoamEaseSnap) return target;
    heading += d > 0 ? kRoamEaseStep : -kRoamEaseStep;
    if (heading >= 360) heading -= 360;
    if (heading < 0) heading += 360;
    return heading;
}

}  // namespace

// Roamer: a0 = matrix, a1, a2 = home x, z, a3, sp+16 = previous x, z (level
// units, low halves), sp+20..28 = the offsets, sp+32 = state, sp+36 = speed.
QV_GUEST_FUNCTION(0x802936AC, func_802936AC) {
    const uint32_t matrix = ctx->u32(a0);
    const auto home_x = static_cast<int16_t>(ctx->u32(a1));
    const auto home_z = static_cast<int16_t>(ctx->u32(a2));
    const auto prev_x = static_cast<int16_t>(ctx->u32(a3));
    const auto prev_z = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const uint32_t offset_x = qv::guest_arg_u32(rdram, ctx, 5);
    const uint32_t offset_y = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t offset_z = qv::guest_arg_u32(rdram, ctx, 7);
    const uint32_t state = qv::guest_arg_u32(rdram, ctx, 8);
    const auto speed = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 9));
    // The rotation's outgoing argument, then the translation.
    qv::GuestStackFrame frame(rdram, ctx, 0x58);
    const uint32_t translation = frame.at(0x18);
    const uint32_t direction_word = state, heading_word = state + 4, last_word = state + 8;
    const bool fleeing = gFleeTimer.get(rdram) != 0;

    if (!fleeing && gFleeSoundHandle.get(rdram) != 0)
        qv::call_guest(rdram, ctx, func_802608C8, gFleeSoundHandle.get(rdram));
    if (gPaused.get(rdram) != 0) {
        qv::write_s16(rdram, offset_x, static_cast<int16_t>(prev_x - home_x));
        qv::write_s16(rdram, offset_y, 0);
        qv::write_s16(rdram, offset_z, static_cast<int16_t>(prev_z - home_z));
    } else {
        if (gFleeStart.get(rdram) != 0) {
            qv::write_s32(rdram, last_word, -1);
            const int32_t direction = qv::read_s32(rdram, direction_word);
            if (roam_direction(direction)) qv::write_s32(rdram, direction_word, roam_opposite(direction));
        }
        const auto level = static_cast<uint32_t>(gCurrentLevel.get(rdram));
        for (uint32_t i = 0; i < Waypoint::kCount; ++i) {
            const uint32_t w = Waypoint::at(i);
            const int32_t wx = qv::read_s16(rdram, w + Waypoint::kX), wz = qv::read_s16(rdram, w + Waypoint::kZ);
            if (qv::read_u8(rdram, w + Waypoint::kLevel) != level) continue;
            if (prev_x < wx - kRoamWindow || prev_x >= wx + kRoamWindow) continue;
            if (prev_z < wz - kRoamWindow || prev_z >= wz + kRoamWindow) continue;
            if (static_cast<int32_t>(i) == qv::read_s32(rdram, last_word)) continue;
            qv::write_s32(rdram, last_word, static_cast<int32_t>(i));
            const int32_t target_x = qv::read_s32(rdram, gPlayerPos.at(0)) >> 5;
            const int32_t target_z = qv::read_s32(rdram, gPlayerPos.at(2)) >> 5;
            const int32_t dx = fleeing ? prev_x - target_x : target_x - prev_x;
            const int32_t dz = fleeing ? prev_z - target_z : target_z - prev_z;
            const int32_t back = roam_opposite(qv::read_s32(rdram, direction_word));
            const uint32_t exits = qv::read_u8(rdram, w + Waypoint::kExits) & ~static_cast<uint32_t>(back);
            qv::write_s32(rdram, direction_word, roam_choose(roam_preferred(dx, dz), exits));
            break;
        }

        const int32_t step = fleeing ? 3 * speed / 2 : speed;
        const int32_t direction = qv::read_s32(rdram, direction_word);
        const int32_t from_x = prev_x - home_x, from_z = prev_z - home_z;
        int32_t target_heading = -1;
        switch (direction) {
            case kPlusZ:
                qv::write_s16(rdram, offset_x, static_cast<int16_t>(from_x));
                qv::write_s16(rdram, offset_z, static_cast<int16_t>(from_z + step));
                target_heading = 270;
                break;
            case kMinusZ:
                qv::write_s16(rdram, offset_x, static_cast<int16_t>(from_x));
                qv::write_s16(rdram, offset_z, static_cast<int16_t>(from_z - step));
                target_heading = 90;
                break;
            case kPlusX:
                qv::write_s16(rdram, offset_x, static_cast<int16_t>(from_x + step));
                qv::write_s16(rdram, offset_z, static_cast<int16_t>(from_z));
                target_heading = 0;
                break;
            case kMinusX:
                qv::write_s16(rdram, offset_x, static_cast<int16_t>(from_x - step));
                qv::write_s16(rdram, offset_z, static_cast<int16_t>(from_z));
                target_heading = 180;
                break;
            default:
                break;  // no direction yet: the roamer stands at home
        }
        qv::write_s16(rdram, offset_y, 0);
        // Without a direction there is no heading to ease toward: the heading stays.
        if (target_heading >= 0) {
            qv::write_s32(rdram, heading_word, roam_ease(qv::read_s32(rdram, heading_word), target_heading));
        }
    }

    const auto heading = static_cast<float>(qv::read_s32(rdram, heading_word));
    qv::call_guest(rdram, ctx, guRotateF, matrix, std::bit_cast<uint32_t>(heading), std::bit_cast<uint32_t>(0.0f),
                   std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(0.0f));
    if (fleeing && (gTickCount.get(rdram) & kRoamBlinkMask) < kRoamBlinkHidden) {
        qv::call_guest(rdram, ctx, guTranslateF, translation, std::bit_cast<uint32_t>(0.0f),
                       std::bit_cast<uint32_t>(kRoamLift), std::bit_cast<uint32_t>(0.0f));
    } else {
        auto offset = [&](uint32_t address) {
            return std::bit_cast<uint32_t>(static_cast<float>(qv::read_s16(rdram, address)));
        };
        qv::call_guest(rdram, ctx, guTranslateF, translation, offset(offset_x), offset(offset_y), offset(offset_z));
    }
    qv::call_guest(rdram, ctx, guMtxCatF, matrix, translation, matrix);
}
