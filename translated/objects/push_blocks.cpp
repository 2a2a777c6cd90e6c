// The push blocks' level load with their targets and markers, the board,
// riding and leave passes, and the sphere test other game code treats the
// blocks as obstacles with.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Block = PushBlock;
namespace Target = PushBlockTarget;
namespace Marker = PushBlockMarker;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

// The level data: an s16 block count and 8-byte block entries, then an s16
// target count and targets of 10 bytes plus 22 per structure source.
constexpr uint32_t kPushBlockEntrySize = 8;
constexpr uint32_t kPushBlockEntryKind = 7;  // the low byte of the s16 kind
constexpr uint32_t kPushTargetEntryKind = 6, kPushTargetEntryStructures = 7, kPushTargetEntryMarker = 8;
constexpr uint32_t kPushTargetEntryHead = 10, kPushTargetSourceSize = 22;
constexpr int16_t kPushMarkerHalfSide = 40;  // level units

int32_t push_block_word(const uint8_t* rdram, uint32_t block, uint32_t field) { return qv::read_s32(rdram, block + field); }

// The three s16 of a level entry shifted to world units.
void push_block_position(uint8_t* rdram, uint32_t entry, uint32_t record) {
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram, record + 4 * axis, qv::shift_left(qv::read_s16(rdram, entry + 2 * axis), 5));
    }
}

// The load ends before a ninth entry would overwrite the count behind a table.
void push_block_room(int32_t count, uint32_t room, const char* table, uint32_t first) {
    if (count > static_cast<int32_t>(room)) qv::fatal_event(table, first);
}

void push_block_load_blocks(uint8_t* rdram, GuestCpuContext* ctx, uint32_t& p) {
    const int32_t count = qv::read_s16(rdram, p);
    push_block_room(count, Block::kRoom, "gPushBlocks", gPushBlocks.address);
    gPushBlockCount.set(rdram, count);
    p += 2;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t entry = p;
        const uint32_t r = Block::at(static_cast<uint32_t>(i));
        push_block_position(rdram, entry, r);
        const uint8_t kind = qv::read_u8(rdram, entry + kPushBlockEntryKind);
        qv::write_u8(rdram, r + Block::kKind, kind);
        p += kPushBlockEntrySize;
        qv::call_guest(rdram, ctx, func_802CE6F8, push_block_word(rdram, r, Block::kX), push_block_word(rdram, r, Block::kZ),
                       push_block_word(rdram, r, Block::kY));
        qv::write_s32(rdram, r + Block::kY, qv::result_s32(ctx));
        qv::write_u8(rdram, r + Block::kSurfaceOwner, qv::read_u8(rdram, PointProbe::field(PointProbe::kFloorOwner)));
        qv::write_s16(rdram, r + Block::kSpeed, 0);
        qv::write_s16(rdram, r + Block::kHeading, 0);
        qv::write_u8(rdram, r + Block::kSettled, 0);
        qv::write_u8(rdram, r + Block::kCaptured, 0);
        qv::write_u8(rdram, r + Block::kReserved, 0);
        qv::write_s32(rdram, r + Block::kDropVelocity, 0);
        qv::write_s32(rdram, r + Block::kDropFrame, 0);
        qv::write_u8(rdram, r + Block::kRiding, 0);
        qv::call_guest(rdram, ctx, func_802A0CC8, qv::read_s16(rdram, PushBlockKind::at(kind) + PushBlockKind::kTextureId), 0u);
        qv::write_u32(rdram, r + Block::kTexture, qv::result_u32(ctx));
    }
}

// The marker of target j: its centre and the four corners of its quad in level units.
void push_block_add_marker(uint8_t* rdram, uint32_t target, uint32_t j) {
    const uint8_t m = gPushBlockMarkerCount.get(rdram);
    push_block_room(m + 1, Block::kRoom, "gPushBlockMarkers", gPushBlockMarkers.address);
    const uint32_t marker = Marker::at(m);
    const int32_t x = push_block_word(rdram, target, Target::kX);
    const int32_t y = push_block_word(rdram, target, Target::kY);
    const int32_t z = push_block_word(rdram, target, Target::kZ);
    qv::write_s32(rdram, marker + Marker::kX, x);
    qv::write_s32(rdram, marker + Marker::kY, y);
    qv::write_s32(rdram, marker + Marker::kZ, z);
    const int16_t lx = static_cast<int16_t>(qv::shift_right_arith(x, 5));
    const int16_t ly = static_cast<int16_t>(qv::shift_right_arith(y, 5));
    const int16_t lz = static_cast<int16_t>(qv::shift_right_arith(z, 5));
    const int16_t side[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};  // x, z sign of each corner
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t corner = Marker::corner(marker, k);
        qv::write_s16(rdram, corner + 0, static_cast<int16_t>(lx + side[k][0] * kPushMarkerHalfSide));
        qv::write_s16(rdram, corner + 2, ly);
        qv::write_s16(rdram, corner + 4, static_cast<int16_t>(lz + side[k][1] * kPushMarkerHalfSide));
    }
    qv::write_u8(rdram, marker + Marker::kDone, 0);
    qv::write_u8(rdram, marker + Marker::kTarget, static_cast<uint8_t>(j));
    gPushBlockMarkerCount.set(rdram, static_cast<uint8_t>(m + 1));
}

void push_block_load_targets(uint8_t* rdram, GuestCpuContext* ctx, uint32_t& p) {
    const int32_t count = qv::read_s16(rdram, p);
    push_block_room(count, Target::kRoom, "gPushBlockTargets", gPushBlockTargets.address);
    gPushBlockTargetCount.set(rdram, count);
    p += 2;
    for (int32_t j = 0; j < count; ++j) {
        const uint32_t entry = p;
        const uint32_t t = Target::at(static_cast<uint32_t>(j));
        push_block_position(rdram, entry, t);
        const uint8_t kind = qv::read_u8(rdram, entry + kPushTargetEntryKind);
        const uint8_t structures = qv::read_u8(rdram, entry + kPushTargetEntryStructures);
        qv::write_u8(rdram, t + Target::kKind, kind);
        qv::write_s32(rdram, t + Target::kBottom,
                      qv::sub32(push_block_word(rdram, t, Target::kY), qv::read_s32(rdram, PushBlockKind::at(kind) + PushBlockKind::kHoleDepth)));
        qv::write_u8(rdram, t + Target::kOccupied, 0);
        qv::write_u32(rdram, t + Target::kFirstStructure, gStructureArrayEnd.get(rdram));
        qv::call_guest(rdram, ctx, func_802CE9C8, entry + kPushTargetEntryHead, static_cast<uint32_t>(structures),
                       static_cast<uint32_t>(kind));
        qv::write_u32(rdram, t + Target::kStructureEnd, gStructureArrayEnd.get(rdram));
        if (qv::read_s16(rdram, entry + kPushTargetEntryMarker) != 0) push_block_add_marker(rdram, t, static_cast<uint32_t>(j));
        p += kPushTargetEntryHead + kPushTargetSourceSize * structures;
    }
}

}  // namespace

// Level load: a0 = the push block data of the level block, a1 = its end.
QV_GUEST_FUNCTION(0x8028FDA0, func_8028FDA0) {
    uint32_t p = ctx->u32(a0);
    const uint32_t end = ctx->u32(a1);
    gPushBlockCount.set(rdram, 0);
    gPushBlockTargetCount.set(rdram, 0);
    gPushBlockMarkerCount.set(rdram, 0);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram, gPushBlockPrevPlayerPos.at(axis), 0);
        qv::write_s32(rdram, gPushBlockPrevObjectPos.at(axis), 0);
    }
    gPushBlockPrevVehicleType.set(rdram, 0);
    gSlowZone.set(rdram, 0);
    qv::call_guest(rdram, ctx, func_802CE9A4);
    if (p == end) return;
    push_block_load_blocks(rdram, ctx, p);
    push_block_load_targets(rdram, ctx, p);
}

// Board pass: a0 = the type being boarded. Blocks resting on its moving
// surface ride with it from their place on that surface.
QV_GUEST_FUNCTION(0x80291ED8, func_80291ED8) {
    const uint8_t type = static_cast<uint8_t>(ctx->u32(a0));
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the surface conversion's fifth argument
    for (int32_t i = 0; i < gPushBlockCount.get(rdram); ++i) {
        const uint32_t r = Block::at(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, r + Block::kSurfaceOwner) != type) continue;
        qv::write_s16(rdram, r + Block::kSpeed, 0);
        qv::write_u8(rdram, r + Block::kRiding, 1);
        qv::call_guest(rdram, ctx, func_802AACD4, static_cast<uint32_t>(type), push_block_word(rdram, r, Block::kX),
                       push_block_word(rdram, r, Block::kZ), r + Block::kSurfaceA, r + Block::kSurfaceB);
    }
}

// Riding step: a0 = the current vehicle type. Riding blocks follow their
// place on that type's moving surface, whichever type boarded them.
QV_GUEST_FUNCTION(0x80291FAC, func_80291FAC) {
    const uint32_t type = ctx->u32(a0);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    for (int32_t i = 0; i < gPushBlockCount.get(rdram); ++i) {
        const uint32_t r = Block::at(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, r + Block::kRiding) == 0) continue;
        qv::call_guest(rdram, ctx, func_802AAE1C, type, qv::read_s16(rdram, r + Block::kSurfaceA),
                       qv::read_s16(rdram, r + Block::kSurfaceB), r + Block::kX, r + Block::kZ);
        qv::call_guest(rdram, ctx, func_802CE6F8, push_block_word(rdram, r, Block::kX), push_block_word(rdram, r, Block::kZ),
                       push_block_word(rdram, r, Block::kY));
        qv::write_s32(rdram, r + Block::kY, qv::result_s32(ctx));
    }
}

// Leave pass: no block rides any more.
QV_GUEST_FUNCTION(0x80292084, func_80292084) {
    for (int32_t i = 0; i < gPushBlockCount.get(rdram); ++i) {
        qv::write_u8(rdram, Block::at(static_cast<uint32_t>(i)) + Block::kRiding, 0);
    }
}

// Sphere test: a0..a2 = the centre, a3 = the radius (world units). Sets the
// collision query's hit flag when a block neither settled nor riding is
// within the two radii (level units); never clears it.
QV_GUEST_FUNCTION(0x802920DC, func_802920DC) {
    const int32_t x = qv::shift_right_arith(ctx->s32(a0), 5);
    const int32_t y = qv::shift_right_arith(ctx->s32(a1), 5);
    const int32_t z = qv::shift_right_arith(ctx->s32(a2), 5);
    const int32_t radius = qv::shift_right_arith(ctx->s32(a3), 5);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the distance call's stack arguments
    for (int32_t i = 0; i < gPushBlockCount.get(rdram); ++i) {
        const uint32_t r = Block::at(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, r + Block::kSettled) != 0 || qv::read_u8(rdram, r + Block::kRiding) != 0) continue;
        qv::call_guest(rdram, ctx, func_8026A6F0, x, y, z, qv::shift_right_arith(push_block_word(rdram, r, Block::kX), 5),
                       qv::shift_right_arith(push_block_word(rdram, r, Block::kY), 5),
                       qv::shift_right_arith(push_block_word(rdram, r, Block::kZ), 5));
        const int16_t kind_radius = qv::read_s16(rdram, PushBlockKind::at(qv::read_u8(rdram, r + Block::kKind)) + PushBlockKind::kRadius);
        if (qv::result_s32(ctx) <= qv::add32(radius, qv::shift_right_arith(kind_radius, 5))) {
            qv::write_u8(rdram, CollisionQuery::field(CollisionQuery::kRecoil), 1);
        }
    }
}
