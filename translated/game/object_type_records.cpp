// The object-type record table: one record per vehicle type of the level,
// registered by the vehicle types' set-ups during the level loader, updated
// by the ground contact step with the type's position and the surface below
// it, and asked for its heights. The table runs from the address in
// gWord_803643C8 up to the write pointer gWord_803643CC; every search stops
// at the write pointer.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// The height of the surface chosen below an object: the building top left by
// the footprint test, overwritten with the module's surface when that is nearer.

constexpr uint8_t kPlacementGround = 0;
constexpr uint8_t kPlacementBuilding = 1;
constexpr uint8_t kPlacementModuleSurface = 2;
constexpr uint32_t kSurfaceType = 9;  // the one type whose placement looks at surfaces
constexpr int32_t kNoBuilding = 9999999;

// The frame of the update: outgoing arguments, then the surface height the query writes.
constexpr uint32_t kUpdateFrameSize = 0x20;
constexpr uint32_t kSurfaceHeight = 0x18;

// The first record of the type before the write pointer; 0 when there is none.
uint32_t find_record(const uint8_t* rdram, uint32_t type) {
    const uint32_t end = gWord_803643CC.get(rdram);
    for (uint32_t record = gWord_803643C8.get(rdram); record < end; record += ObjectTypeRecord::kSize) {
        if (qv::read_u8(rdram, record + ObjectTypeRecord::kType) == (type & 0xFF)) return record;
    }
    return 0;
}

}  // namespace

// a0 = type, a1 = size, a2, a3 = the type's two parameters: fills the record
// at the write pointer and advances it. The room holds twelve records; a
// further registration is dropped with one event, so the table words behind
// the room stay intact.
QV_GUEST_FUNCTION(0x80258230, func_80258230) {
    const uint32_t type = ctx->u32(qv::reg::a0) & 0xFF;
    const int32_t size = ctx->s32(qv::reg::a1);
    const uint32_t record = gWord_803643CC.get(rdram);
    constexpr uint32_t kRoomEnd = ObjectTypeRecord::at(ObjectTypeRecord::kRoomFirst, ObjectTypeRecord::kRoom);
    if (record < ObjectTypeRecord::kRoomFirst || record > kRoomEnd - ObjectTypeRecord::kSize) {
        qv::write_event_line(qv::format_text(
            "{\"event\":\"object_type_table_full\",\"type\":%u,\"write_pointer\":\"0x%08X\"}\n", type, record));
        return;
    }
    qv::write_u8(rdram, record + ObjectTypeRecord::kType, static_cast<uint8_t>(type));
    qv::write_u8(rdram, record + ObjectTypeRecord::kPlacementKind, kPlacementGround);
    qv::write_f32(rdram, record + ObjectTypeRecord::kSizeValue, static_cast<float>(size));
    qv::write_u16(rdram, record + ObjectTypeRecord::kFirstParameter, static_cast<uint16_t>(ctx->u32(qv::reg::a2)));
    qv::write_u16(rdram, record + ObjectTypeRecord::kSecondParameter, static_cast<uint16_t>(ctx->u32(qv::reg::a3)));
    qv::write_u16(rdram, record + ObjectTypeRecord::kAngle1, 0);
    qv::write_u16(rdram, record + ObjectTypeRecord::kAngle2, 0);
    qv::write_u16(rdram, record + ObjectTypeRecord::kAngle3, 0);
    gWord_803643CC.set(rdram, record + ObjectTypeRecord::kSize);
}

// a0 = type, a1 = x, a2 = ground height, a3 = z, stack: object height and
// the three angle words. For type 9 the nearest surface below the object is
// chosen among the ground, a building top and the module's surface.
QV_GUEST_FUNCTION(0x802582C4, func_802582C4) {
    const uint32_t type = ctx->u32(qv::reg::a0) & 0xFF;
    const int32_t x = ctx->s32(qv::reg::a1);
    const int32_t ground = ctx->s32(qv::reg::a2);
    const int32_t z = ctx->s32(qv::reg::a3);
    const int32_t height = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const uint32_t angle1 = qv::guest_arg_u32(rdram, ctx, 5);
    const uint32_t angle3 = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t angle2 = qv::guest_arg_u32(rdram, ctx, 7);
    qv::GuestStackFrame frame(rdram, ctx, kUpdateFrameSize);

    uint8_t kind = kPlacementGround;
    if (type == kSurfaceType) {
        qv::call_guest(rdram, ctx, func_802ABEDC, x, height, z);  // on a building: its top height is left behind
        const bool on_building = qv::result_u32(ctx) != 0;
        if (on_building) kind = kPlacementBuilding;
        const uint32_t surface_word = frame.at(kSurfaceHeight);
        qv::call_guest(rdram, ctx, func_8027EED8, qv::shift_right_arith(x, 5), qv::shift_right_arith(z, 5),
                       surface_word);
        if (qv::result_u32(ctx) != 0) {
            const int32_t surface = qv::shift_left(qv::read_s16(rdram, surface_word), 5);
            const int32_t to_surface = qv::sub32(height, surface);
            const int32_t to_ground = qv::sub32(height, ground);
            const int32_t to_building =
                on_building ? qv::sub32(height, gBuildingSurfaceHeight.get(rdram)) : kNoBuilding;
            if (to_surface > 0 && to_surface < to_building && to_surface < to_ground) {
                gBuildingSurfaceHeight.set(rdram, surface);
                kind = kPlacementModuleSurface;
            }
        }
    }

    const uint32_t record = find_record(rdram, type);
    if (record == 0) return;
    qv::write_s32(rdram, record + ObjectTypeRecord::kX, x);
    qv::write_s32(rdram, record + ObjectTypeRecord::kPlacementHeight,
                  kind == kPlacementGround ? ground : gBuildingSurfaceHeight.get(rdram));
    qv::write_s32(rdram, record + ObjectTypeRecord::kZ, z);
    qv::write_s32(rdram, record + ObjectTypeRecord::kGroundHeight, ground);
    qv::write_u16(rdram, record + ObjectTypeRecord::kAngle1, static_cast<uint16_t>(angle1));
    qv::write_u16(rdram, record + ObjectTypeRecord::kAngle2, static_cast<uint16_t>(angle2));
    qv::write_u16(rdram, record + ObjectTypeRecord::kAngle3, static_cast<uint16_t>(angle3));
    qv::write_s32(rdram, record + ObjectTypeRecord::kObjectHeight, height);
    qv::write_u8(rdram, record + ObjectTypeRecord::kPlacementKind, kind);
}

// a0 = type: the placement height of its record, 0 without one.
QV_GUEST_FUNCTION(0x802584BC, func_802584BC) {
    const uint32_t record = find_record(rdram, ctx->u32(qv::reg::a0));
    qv::return_u32(ctx, record == 0 ? 0 : qv::read_u32(rdram, record + ObjectTypeRecord::kPlacementHeight));
}

// a0 = type: the ground height of its record, 0 without one.
QV_GUEST_FUNCTION(0x80258500, func_80258500) {
    const uint32_t record = find_record(rdram, ctx->u32(qv::reg::a0));
    qv::return_u32(ctx, record == 0 ? 0 : qv::read_u32(rdram, record + ObjectTypeRecord::kGroundHeight));
}
