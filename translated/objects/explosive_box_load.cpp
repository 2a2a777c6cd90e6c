// The explosive boxes' level load, the vertex block of each box, the board
// and leave passes, and the two position tests other game code treats the
// boxes as obstacles with.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Box = ExplosiveBoxRecord;
namespace Entry = ExplosiveBoxLevelEntry;
namespace Kind = ExplosiveBoxKind;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

constexpr uint32_t kExplosiveBoxVertexBlockSize = 0x80;
constexpr int16_t kExplosiveBoxTexelFar = 0x3E0;  // texel 31 in S10.5

uint32_t explosive_box(uint32_t index) { return Box::at(index); }

int16_t explosive_box_kind_half(const uint8_t* rdram, uint32_t box, uint32_t field) {
    return qv::read_s16(rdram, Kind::at(qv::read_u8(rdram, box + Box::kKind)) + field);
}

// The distance from point (x, y, z) to the box, both in units of 32 world units.
int32_t explosive_box_distance(uint8_t* rdram, GuestCpuContext* ctx, uint32_t box, int32_t x, int32_t y, int32_t z) {
    qv::call_guest(rdram, ctx, func_8026A6F0, qv::shift_right_arith(x, 5), qv::shift_right_arith(y, 5),
                   qv::shift_right_arith(z, 5), qv::shift_right_arith(qv::read_s32(rdram, box + Box::kX), 5),
                   qv::shift_right_arith(qv::read_s32(rdram, box + Box::kY), 5),
                   qv::shift_right_arith(qv::read_s32(rdram, box + Box::kZ), 5));
    return qv::result_s32(ctx);
}

void explosive_box_mark_hit(uint8_t* rdram) {
    qv::write_u8(rdram, CollisionQuery::field(CollisionQuery::kRecoil), 1);
}

}  // namespace

// Level load: a0 = first ExplosiveBoxLevelEntry, a1 = the address just past the last.
QV_GUEST_FUNCTION(0x8028D4C0, func_8028D4C0) {
    uint32_t entry = ctx->u32(a0);
    const uint32_t end = ctx->u32(a1);
    gExplosiveBoxCount.set(rdram, 0);
    for (uint32_t axis = 0; axis < 3; ++axis) qv::write_s32(rdram, gExplosiveBoxPrevPlayerPos.at(axis), 0);
    gExplosiveBoxPrevVehicleType.set(rdram, 0);
    while (entry != end) {
        const int32_t n = gExplosiveBoxCount.get(rdram);
        // A 21st record would land on the count and the remembered globals.
        if (n < 0 || static_cast<uint32_t>(n) >= Box::kRoom) qv::fatal_event("gExplosiveBoxes", gExplosiveBoxes.address);
        const uint32_t box = explosive_box(static_cast<uint32_t>(n));
        const int32_t x = qv::shift_left(qv::read_s16(rdram, entry + Entry::kX), 5);
        const int32_t y = qv::shift_left(qv::read_s16(rdram, entry + Entry::kY), 5);
        const int32_t z = qv::shift_left(qv::read_s16(rdram, entry + Entry::kZ), 5);
        qv::write_s32(rdram, box + Box::kX, x);
        qv::write_s32(rdram, box + Box::kY, y);
        qv::write_s32(rdram, box + Box::kZ, z);

        qv::call_guest(rdram, ctx, func_802CE6F8, x, z, y);
        qv::write_s32(rdram, box + Box::kY, qv::result_s32(ctx));
        qv::write_u8(rdram, box + Box::kFloorOwner, qv::read_u8(rdram, PointProbe::field(PointProbe::kFloorOwner)));

        const uint8_t kind = qv::read_u8(rdram, entry + Entry::kKind);
        qv::write_u8(rdram, box + Box::kKind, kind);
        const auto fuse = static_cast<int16_t>(60 * qv::read_u8(rdram, entry + Entry::kFuseSeconds));
        qv::write_s16(rdram, box + Box::kFuse, fuse);
        qv::write_s16(rdram, box + Box::kFuseLength, fuse);

        for (uint32_t t = 0; t < 4; ++t) {
            const int16_t id = qv::read_s16(rdram, Kind::at(kind) + Kind::kTextureIds + 2 * t);
            qv::call_guest(rdram, ctx, func_802A0CC8, id, 0u);
            qv::write_u32(rdram, box + Box::kSideTexture0 + 4 * t, qv::result_u32(ctx));
        }

        qv::write_s16(rdram, box + Box::kHeading, 0);
        qv::write_s32(rdram, box + Box::kArmed, 0);
        qv::write_s16(rdram, box + Box::kPushSpeed, 0);
        qv::write_u8(rdram, box + Box::kBurstCountdown, 0);
        qv::write_s16(rdram, box + Box::kFlash, 0);
        qv::write_u8(rdram, box + Box::kFlashFalling, 0);
        qv::write_u8(rdram, box + Box::kRiding, 0);
        qv::write_s16(rdram, box + Box::kSurfaceA, 0);
        qv::write_s16(rdram, box + Box::kSurfaceB, 0);
        qv::write_s16(rdram, box + Box::kDrawYaw, 0);
        qv::write_s16(rdram, box + Box::kBurstRadius, qv::read_s16(rdram, entry + Entry::kBurstRadius));
        qv::write_s16(rdram, box + Box::kBurstDamage, qv::read_s16(rdram, entry + Entry::kBurstDamage));
        qv::write_u8(rdram, box + Box::kActive, 1);

        const uint32_t block = gHeapTop.get(rdram);
        qv::write_u32(rdram, box + Box::kVertices, block);
        gHeapTop.set(rdram, block + kExplosiveBoxVertexBlockSize);
        qv::call_guest(rdram, ctx, func_8028DA5C, block, static_cast<uint32_t>(kind));

        entry += Entry::kSize;
        gExplosiveBoxCount.set(rdram, n + 1);
    }
}

// Vertex block: a0 = 128-byte block, a1 = kind. Writes the eight corners'
// positions and texture coordinates; flags and colours stay as they were.
QV_GUEST_FUNCTION(0x8028DA5C, func_8028DA5C) {
    const uint32_t block = ctx->u32(a0);
    const uint32_t kind = Kind::at(ctx->u32(a1) & 0xFF);
    struct Corner {
        uint32_t x, y, z;  // extent fields of the kind
        int16_t s, t;
    };
    constexpr int16_t F = kExplosiveBoxTexelFar;
    const Corner corners[8] = {
        {Kind::kXA, Kind::kYA, Kind::kZA, 0, 0}, {Kind::kXA, Kind::kYB, Kind::kZA, 0, F},
        {Kind::kXA, Kind::kYB, Kind::kZB, F, F}, {Kind::kXA, Kind::kYA, Kind::kZB, F, 0},
        {Kind::kXB, Kind::kYA, Kind::kZA, F, 0}, {Kind::kXB, Kind::kYB, Kind::kZA, F, F},
        {Kind::kXB, Kind::kYB, Kind::kZB, 0, F}, {Kind::kXB, Kind::kYA, Kind::kZB, 0, 0},
    };
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t vertex = ObjectVtx::at(block, i);
        qv::write_s16(rdram, vertex + ObjectVtx::kX, qv::read_s16(rdram, kind + corners[i].x));
        qv::write_s16(rdram, vertex + ObjectVtx::kY, qv::read_s16(rdram, kind + corners[i].y));
        qv::write_s16(rdram, vertex + ObjectVtx::kZ, qv::read_s16(rdram, kind + corners[i].z));
        qv::write_s16(rdram, vertex + ObjectVtx::kS, corners[i].s);
        qv::write_s16(rdram, vertex + ObjectVtx::kT, corners[i].t);
    }
}

// Board pass: a0 = the type being boarded. Boxes standing on that type's
// moving surface start riding with it.
QV_GUEST_FUNCTION(0x8028F6B4, func_8028F6B4) {
    const uint8_t type = static_cast<uint8_t>(ctx->u32(a0));
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the surface conversion's fifth argument
    for (int32_t i = 0; i < gExplosiveBoxCount.get(rdram); ++i) {
        const uint32_t box = explosive_box(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, box + Box::kActive) == 0 || qv::read_u8(rdram, box + Box::kFloorOwner) != type) continue;
        qv::write_s16(rdram, box + Box::kPushSpeed, 0);
        qv::write_u8(rdram, box + Box::kRiding, 1);
        qv::call_guest(rdram, ctx, func_802AACD4, static_cast<uint32_t>(type), qv::read_s32(rdram, box + Box::kX),
                       qv::read_s32(rdram, box + Box::kZ), box + Box::kSurfaceA, box + Box::kSurfaceB);
    }
}

// Leave pass: no box rides any more, exploded ones included.
QV_GUEST_FUNCTION(0x8028F93C, func_8028F93C) {
    for (int32_t i = 0; i < gExplosiveBoxCount.get(rdram); ++i) {
        qv::write_u8(rdram, explosive_box(static_cast<uint32_t>(i)) + Box::kRiding, 0);
    }
}

// Point test: a0..a2 = a point. Sets the collision query's hit flag when an
// active box (riding or not) is within its hit radius; never clears it.
QV_GUEST_FUNCTION(0x8028F994, func_8028F994) {
    const int32_t x = ctx->s32(a0), y = ctx->s32(a1), z = ctx->s32(a2);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the distance call's stack arguments
    for (int32_t i = 0; i < gExplosiveBoxCount.get(rdram); ++i) {
        const uint32_t box = explosive_box(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, box + Box::kActive) == 0) continue;
        const int32_t d = explosive_box_distance(rdram, ctx, box, x, y, z);
        if (d <= qv::shift_right_arith(explosive_box_kind_half(rdram, box, Kind::kHitRadius), 5)) {
            explosive_box_mark_hit(rdram);
        }
    }
}

// Sphere test: a0..a2 = the centre, a3 = the radius. As the point test over
// the active boxes that do not ride, with the two radii summed.
QV_GUEST_FUNCTION(0x8028FAC0, func_8028FAC0) {
    const int32_t x = ctx->s32(a0), y = ctx->s32(a1), z = ctx->s32(a2);
    const int32_t radius = qv::shift_right_arith(ctx->s32(a3), 5);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    for (int32_t i = 0; i < gExplosiveBoxCount.get(rdram); ++i) {
        const uint32_t box = explosive_box(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, box + Box::kActive) == 0 || qv::read_u8(rdram, box + Box::kRiding) != 0) continue;
        const int32_t d = explosive_box_distance(rdram, ctx, box, x, y, z);
        const int32_t limit =
            qv::add32(qv::shift_right_arith(explosive_box_kind_half(rdram, box, Kind::kHitRadius), 5), radius);
        if (d <= limit) explosive_box_mark_hit(rdram);
    }
}
