// The level's movable sub-objects: a chain of records in the level data
// block, each listing the matrix slots of its sub-objects and collision
// triangles whose vertices follow them. A level object module looks records
// up by number and moves sub-objects; once a frame the gameplay step
// rebuilds the world-space triangles the ground contact code tests.
//
// The walks check what the chain promises: a lookup link must move forward
// and the number must lie between 1 and the last record, and the rebuild
// never writes at or past the end of its table. Each ends with a fatal event
// naming the walk otherwise.
#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr uint32_t kSubObjectListOffset = 0x74;  // level data word: offset of the record list
constexpr uint32_t kSubObjectFirst = 4;
constexpr uint32_t kSubObjectLink = 0;           // u16 from the list; kLastLink in the last record
constexpr uint16_t kLastLink = 0xFFFF;
constexpr uint32_t kSubObjectBody = 2;
constexpr uint32_t kSubObjectSlots = 20;         // u16 per sub-object
constexpr uint32_t kTriangleCount = 40;          // u32
constexpr uint32_t kTriangles = 44;              // 68-byte items
constexpr uint32_t kTriangleSize = 68;
constexpr uint32_t kTriangleVertices = 20;       // 16-byte blocks: u32 key, s32 base x, y, z
constexpr uint32_t kMovingTriangleSize = 40;

uint32_t sub_object_list(const uint8_t* rdram) {
    const uint32_t base = gLevelData.get(rdram);
    return base + qv::read_u32(rdram, base + kSubObjectListOffset);
}

// The start of record `number` (from 1), checked.
uint32_t sub_object_record(const uint8_t* rdram, uint32_t number) {
    const uint32_t list = sub_object_list(rdram);
    uint32_t record = list + kSubObjectFirst;
    if (number == 0) qv::fatal_event("sub_object_lookup", record);
    for (uint32_t i = 1; i < number; ++i) {
        const uint16_t link = qv::read_u16(rdram, record + kSubObjectLink);
        const uint32_t next = list + link;
        if (link == kLastLink || next <= record) qv::fatal_event("sub_object_lookup", record);
        record = next;
    }
    return record;
}

}  // namespace

// Record lookup: a0 = record number (from 1); v0 = the record's body.
QV_GUEST_FUNCTION(0x802C1EE0, func_802C1EE0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ctx->set_u32(qv::reg::v0, sub_object_record(rdram, ctx->u32(qv::reg::a0)) + kSubObjectBody);
}

// Move sub-object: a0 = record number, a1 = sub-object (from 1), a2, a3 and
// sp+16 = x, y, z in world units x 2048.
QV_GUEST_FUNCTION(0x802C1F30, func_802C1F30) {
    const uint32_t record = sub_object_record(rdram, ctx->u32(qv::reg::a0));
    const uint32_t key = qv::read_u16(rdram, record + kSubObjectSlots + 2 * (ctx->u32(qv::reg::a1) - 1));
    const int32_t position[3] = {ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3),
                                 static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4))};
    const uint32_t matrix = qv::read_u32(rdram, gSegment10Bases.at(gFrameIndex.get(rdram) == 0 ? 0 : 1)) + key;
    {
        qv::KeepRegisters keep(ctx, {});
        ctx->set_u32(qv::reg::t3, matrix);
        ctx->set_s32(qv::reg::t0, position[0]);
        ctx->set_s32(qv::reg::t1, position[1]);
        ctx->set_s32(qv::reg::t2, position[2]);
        func_802ACA60(rdram, ctx);
        ctx->set_u32(qv::reg::s2, matrix);
        func_802AC8CC(rdram, ctx);
    }
    const uint32_t count = qv::read_u32(rdram, record + kTriangleCount);
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t v = 0; v < 3; ++v) {
            const uint32_t block = record + kTriangles + kTriangleSize * t + kTriangleVertices + 16 * v;
            if (qv::read_u32(rdram, block) != key) continue;
            for (uint32_t axis = 0; axis < 3; ++axis) qv::write_s32(rdram, block + 4 + 4 * axis, position[axis] >> 11);
        }
    }
}

// Rebuild moving triangles: every triangle of every record in world space
// into the moving triangle table.
QV_GUEST_FUNCTION(0x802C2054, func_802C2054) {
    const uint32_t list = sub_object_list(rdram);
    uint32_t out = gPlacedTriangles.get(rdram);
    const uint32_t out_end = gPlacedTrianglesEnd.get(rdram);
    if (qv::read_u32(rdram, list) == 0) return;
    for (uint32_t record = list + kSubObjectFirst;;) {
        const uint32_t count = qv::read_u32(rdram, record + kTriangleCount);
        uint32_t item = record + kTriangles;
        for (uint32_t t = 0; t < count; ++t, item += kTriangleSize) {
            if (out >= out_end || out_end - out < kMovingTriangleSize) qv::fatal_event("moving_triangles_rebuild", record);
            for (uint32_t v = 0; v < 3; ++v) {
                const uint32_t block = item + kTriangleVertices + 16 * v;
                for (uint32_t axis = 0; axis < 3; ++axis) {
                    const int32_t local = qv::read_u16(rdram, item + 2 * (3 * v + axis));
                    qv::write_s32(rdram, out + 4 * (3 * v + axis),
                                  qv::add32(qv::mul32(local, 32), qv::read_s32(rdram, block + 4 + 4 * axis)));
                }
            }
            out += kMovingTriangleSize;
        }
        if (qv::read_u16(rdram, record + kSubObjectLink) == kLastLink) return;
        record = item;
    }
}
