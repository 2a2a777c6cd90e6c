// Vehicle face groups: the collision faces a vehicle type carries and the
// level faces it switches on and off.
//
// A group is a vehicle type number. Its faces live among the shared faces
// (StructureRecords from SharedStructures::kFirst up to gSharedStructuresEnd),
// the level's carrying group 0 and each vehicle's carrying its type; the shaped
// records of the level (the group areas) that act for a type switch listed
// faces off while their condition holds. The vehicle's draw runs the update
// once a frame, after building its object matrix: its faces are rebuilt in
// their current pose, the group's faces switched on, and the faces of every
// area whose condition holds switched off again.
//
// Every routine has a register convention of its own and keeps every register
// it does not name as a result.
#include <cmath>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/structure_plane.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace reg = qv::reg;
using qv::RegisterSet;
using qv::vehicles::PlanePoint;
using qv::vehicles::StructurePlane;
namespace SR = StructureRecord;

constexpr uint32_t kNoTrackGroup = 7;  // the one group whose faces are not marked two-sided
constexpr uint32_t kHalfTurn = 0x800;
constexpr uint32_t kOffsetDistance = 100;  // the side probe's distance off the face

uint32_t faces_end(const uint8_t* rdram) { return gSharedStructuresEnd.get(rdram); }
uint32_t areas_end(const uint8_t* rdram) { return gShapedRecordsEnd.get(rdram); }

uint8_t group_of(const uint8_t* rdram, uint32_t face) { return qv::read_u8(rdram, face + SR::kGroup); }
uint8_t id_of(const uint8_t* rdram, uint32_t face) { return qv::read_u8(rdram, face + SR::kFaceId); }

// The first face with the group and id, or 0.
uint32_t find_face(const uint8_t* rdram, uint32_t group, uint32_t id) {
    for (uint32_t face = SR::kFirst; face < faces_end(rdram); face += SR::kSize) {
        if (group_of(rdram, face) == (group & 0xFF) && id_of(rdram, face) == (id & 0xFF)) return face;
    }
    return 0;
}

bool area_lists_shared_face(const uint8_t* rdram, uint32_t area, uint32_t id) {
    const uint32_t count = qv::read_u8(rdram, area + ShapedRecord::kFaceCount);
    for (uint32_t i = 0; i < count; ++i) {
        if (qv::read_u8(rdram, area + ShapedRecord::kFaceIds + i) == id) return true;
    }
    return false;
}

PlanePoint stored_vertex(const uint8_t* rdram, uint32_t face, uint32_t v, bool logical) {
    int64_t c[3];
    for (uint32_t i = 0; i < 3; ++i) {
        const int32_t word = qv::read_s32(rdram, SR::vertex(face, v) + 4 * i);
        c[i] = logical ? int64_t{static_cast<uint32_t>(word) >> 3} : int64_t{word >> 3};
    }
    return {c[0], c[1], c[2]};
}

// One deactivation by group and id through the routine other code calls.
void deactivate(uint8_t* rdram, GuestCpuContext* ctx, uint32_t group, uint32_t id) {
    ctx->set_u32(reg::t7, group);
    ctx->set_u32(reg::t6, id);
    func_8029D1D4(rdram, ctx);
}

}  // namespace

// Group update: t0, t1 = vehicle x, z, t2 = group, t3 = the vehicle's data
// block, t6 = its face table, a1 = heading, a2 = its channel table, s4 = the
// part-matrix block base; the object matrix holds the vehicle's placement.
QV_GUEST_FUNCTION(0x8029D040, func_8029D040) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t group = ctx->u32(reg::t2) & 0xFF;
    func_8029D24C(rdram, ctx);
    func_8029D120(rdram, ctx);
    for (uint32_t area = ShapedRecord::kFirst; area < areas_end(rdram); area += ShapedRecord::kSize) {
        if (qv::read_u8(rdram, area + ShapedRecord::kGroup) != group) continue;
        ctx->set_u32(reg::s4, area);
        ctx->set_u32(reg::t5, qv::read_u8(rdram, area + ShapedRecord::kShapeCount));
        if (qv::read_u8(rdram, area + ShapedRecord::kKind) == 0) {
            func_8029DA90(rdram, ctx);
        } else {
            func_8029DB7C(rdram, ctx);
        }
        if (ctx->u32(reg::t4) != 0) continue;
        const uint32_t shared = qv::read_u8(rdram, area + ShapedRecord::kFaceCount);
        for (uint32_t i = 0; i < shared; ++i) {
            deactivate(rdram, ctx, 0, qv::read_u8(rdram, area + ShapedRecord::kFaceIds + i));
        }
        const uint32_t own = qv::read_u8(rdram, area + ShapedRecord::kOwnFaceCount);
        for (uint32_t i = 0; i < own; ++i) {
            deactivate(rdram, ctx, group, qv::read_u8(rdram, area + ShapedRecord::kOwnFaceIds + i));
        }
    }
}

// Rebuild the vehicle's faces (registers as the group update): face k of the
// table keeps the record of group t2 and id k, appended the first time. The
// run stops at the group areas: a face that finds no room is dropped, with
// one event line for the call.
QV_GUEST_FUNCTION(0x8029D24C, func_8029D24C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t group = ctx->u32(reg::t2) & 0xFF;
    const uint32_t table = ctx->u32(reg::t6);
    const uint32_t count = qv::read_u16(rdram, table + GroupFaceTable::kTriangleCount);
    const uint32_t matrices = qv::read_u16(rdram, table + GroupFaceTable::kMatrixCount);
    uint32_t source = GroupFaceTable::triangles(table, matrices);
    uint32_t dropped = 0;
    for (uint32_t k = 1; k <= count; ++k, source += GroupFaceTable::kTriangleSize) {
        uint32_t face = find_face(rdram, group, k);
        if (face == 0) {
            face = faces_end(rdram);
            if (face + SR::kSize > SharedStructures::kEnd) {
                ++dropped;
                continue;
            }
            gSharedStructuresEnd.set(rdram, face + SR::kSize);
        }
        qv::write_u8(rdram, face + SR::kGroup, static_cast<uint8_t>(group));
        qv::write_u8(rdram, face + SR::kFaceId, static_cast<uint8_t>(k));

        PlanePoint p[3];
        for (uint32_t v = 0; v < 3; ++v) {
            const uint32_t vertex = source + 6 * v;
            ctx->set_s32(reg::v0, qv::read_s16(rdram, vertex));
            ctx->set_s32(reg::v1, qv::read_s16(rdram, vertex + 2));
            ctx->set_s32(reg::a0, qv::read_s16(rdram, vertex + 4));
            ctx->set_u32(reg::a1, matrices);
            ctx->set_u32(reg::a2, table + GroupFaceTable::kMatrixOffsets);
            func_802AA890(rdram, ctx);
            const int32_t world[3] = {ctx->s32(reg::v0) >> 2, ctx->s32(reg::v1) >> 2, ctx->s32(reg::a0) >> 2};
            for (uint32_t i = 0; i < 3; ++i) qv::write_s32(rdram, SR::vertex(face, v) + 4 * i, world[i]);
            p[v] = {world[0], world[1], world[2]};
        }
        qv::vehicles::write_structure_plane(rdram, face, qv::vehicles::structure_plane(p));

        ctx->set_u32(reg::s0, face);
        func_8029D56C(rdram, ctx);
        ctx->set_u32(reg::t2, group);
        func_8029D534(rdram, ctx);
    }
    if (dropped != 0) {
        qv::write_event_line(qv::format_text("{\"event\":\"group_faces_full\",\"group\":%u,\"dropped\":%u}\n", group,
                                             dropped));
    }
}

// Activate group t2: its own faces, and the level faces that an area of the
// group lists.
QV_GUEST_FUNCTION(0x8029D120, func_8029D120) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t group = ctx->u32(reg::t2) & 0xFF;
    for (uint32_t face = SR::kFirst; face < faces_end(rdram); face += SR::kSize) {
        const uint8_t face_group = group_of(rdram, face);
        if (face_group == group) {
            qv::write_u8(rdram, face + SR::kActive, 1);
            continue;
        }
        if (face_group != 0) continue;
        for (uint32_t area = ShapedRecord::kFirst; area < areas_end(rdram); area += ShapedRecord::kSize) {
            if (qv::read_u8(rdram, area + ShapedRecord::kGroup) == group &&
                area_lists_shared_face(rdram, area, id_of(rdram, face))) {
                qv::write_u8(rdram, face + SR::kActive, 1);
                break;
            }
        }
    }
}

// Deactivate: t7 = group, t6 = id; the first face with both goes off. No
// such face: nothing.
QV_GUEST_FUNCTION(0x8029D1D4, func_8029D1D4) {
    const uint32_t face = find_face(rdram, ctx->u32(reg::t7), ctx->u32(reg::t6));
    if (face != 0) qv::write_u8(rdram, face + SR::kActive, 0);
}

// Face active: t4 = id; t5 = the active byte of the first face of any group
// with that id, 0 when no face carries it.
QV_GUEST_FUNCTION(0x8029D210, func_8029D210) {
    const uint8_t id = static_cast<uint8_t>(ctx->u32(reg::t4));
    uint32_t active = 0;
    for (uint32_t face = SR::kFirst; face < faces_end(rdram); face += SR::kSize) {
        if (id_of(rdram, face) == id) {
            active = qv::read_u8(rdram, face + SR::kActive);
            break;
        }
    }
    ctx->set_u32(reg::t5, active);
}

// Mark: s0 = face, t2 = group; +0x55 := 1 except for group 7.
QV_GUEST_FUNCTION(0x8029D534, func_8029D534) {
    qv::write_u8(rdram, ctx->u32(reg::s0) + SR::kTwoSided, (ctx->u32(reg::t2) & 0xFF) == kNoTrackGroup ? 0 : 1);
}

// Face heading: s0 = face. From the vertices shifted right by 3 (logically:
// world coordinates are not negative), the heading of the cross product's
// horizontal part, turned by half a turn (and +0x56 set) when a point 100
// units along it lies on the plane's origin side. A face whose cross product
// has no horizontal part gets heading 0 and +0x56 = 0.
QV_GUEST_FUNCTION(0x8029D56C, func_8029D56C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t face = ctx->u32(reg::s0);
    const PlanePoint p0 = stored_vertex(rdram, face, 0, true);
    const PlanePoint p1 = stored_vertex(rdram, face, 1, true);
    const PlanePoint p2 = stored_vertex(rdram, face, 2, true);
    // Differences in 32 bits, products in 64.
    const auto diff = [](int64_t a, int64_t b) { return int64_t{static_cast<int32_t>(static_cast<uint32_t>(a - b))}; };
    const int64_t e1x = diff(p1.x, p0.x), e1y = diff(p1.y, p0.y), e1z = diff(p1.z, p0.z);
    const int64_t e2x = diff(p2.x, p0.x), e2y = diff(p2.y, p0.y), e2z = diff(p2.z, p0.z);
    const int64_t mx = e1z * e2y - e1y * e2z;
    const int64_t my = e1x * e2z - e1z * e2x;
    const int64_t mz = e1y * e2x - e1x * e2y;

    qv::write_u8(rdram, face + SR::kDeflectSide, 0);
    const double dx = static_cast<double>(mx), dy = static_cast<double>(my), dz = static_cast<double>(mz);
    const int64_t h = qv::round_l(std::sqrt(dx * dx + dz * dz));
    if (h == 0) {
        qv::write_u16(rdram, face + SR::kFacingAngle, 0);
        return;
    }
    const int64_t ratio = qv::vehicles::wrapping_product(static_cast<int64_t>(qv::vehicles::magnitude64(mx)), 65536) / h;
    ctx->set_u32(reg::v1, static_cast<uint32_t>(ratio));
    func_802AD7FC(rdram, ctx);
    int32_t a = ctx->s32(reg::fp) >> 4;
    if (mx < 0) {
        a = mz >= 0 ? 0xFFF - a : a + 0x800;
    } else if (mz < 0) {
        a = 0x800 - a;
    }

    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const auto off = [&](int64_t base, double m) {
        return base + qv::round_w(m * kOffsetDistance / length);
    };
    const PlanePoint q{off(p0.x, dx), off(p0.y, dy), off(p0.z, dz)};
    func_8029D90C(rdram, ctx);
    const int64_t na = static_cast<int64_t>(ctx->gpr[reg::a1]);
    const int64_t nb = static_cast<int64_t>(ctx->gpr[reg::a2]);
    const int64_t nc = static_cast<int64_t>(ctx->gpr[reg::a3]);
    const int64_t d = static_cast<int64_t>(ctx->gpr[reg::t0]);
    using qv::vehicles::wrapping_add;
    using qv::vehicles::wrapping_product;
    const int64_t e = wrapping_add(wrapping_add(wrapping_add(wrapping_product(na, q.x), wrapping_product(nb, q.y)),
                                                wrapping_product(nc, q.z)),
                                   d);
    const bool keep_heading = (e <= 0 && d < 0) || (e > 0 && d > 0);
    if (!keep_heading) {
        qv::write_u8(rdram, face + SR::kDeflectSide, 1);
        a -= static_cast<int32_t>(kHalfTurn);
        if (a < 0) a += 0xFFF;
    }
    qv::write_u16(rdram, face + SR::kFacingAngle, static_cast<uint16_t>(a));
}

// Face plane: s0 = face; from its vertices shifted right by 3 (arithmetic),
// a1, a2, a3 = the normal and t0 = the constant, all 64-bit.
QV_GUEST_FUNCTION(0x8029D90C, func_8029D90C) {
    const uint32_t face = ctx->u32(reg::s0);
    const PlanePoint p[3] = {stored_vertex(rdram, face, 0, false), stored_vertex(rdram, face, 1, false),
                             stored_vertex(rdram, face, 2, false)};
    const StructurePlane plane = qv::vehicles::structure_plane(p);
    ctx->gpr[reg::a1] = static_cast<uint64_t>(plane.a);
    ctx->gpr[reg::a2] = static_cast<uint64_t>(plane.b);
    ctx->gpr[reg::a3] = static_cast<uint64_t>(plane.c);
    ctx->gpr[reg::t0] = static_cast<uint64_t>(plane.d);
}

// Ground-triangle area: s4 = area, t5 = triangle count, t0, t1 = position,
// a1 = heading. t4 = 0 when the position lies in a triangle (bounds first,
// then the exact test) and the heading in the range after the last one
// (lo <= hi: lo..hi; hi < lo: from lo up or to hi); else 1.
QV_GUEST_FUNCTION(0x8029DA90, func_8029DA90) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t4}));
    const uint32_t area = ctx->u32(reg::s4);
    const uint32_t count = ctx->u32(reg::t5) & 0xFF;
    const uint32_t heading = ctx->u32(reg::a1);
    uint32_t result = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t triangle = area + ShapedRecord::kShape + ShapedRecord::kBoxSize * i;
        const int regs[6] = {reg::s1, reg::s3, reg::s4, reg::s6, reg::s7, reg::t9};
        for (uint32_t j = 0; j < 6; ++j) ctx->set_s32(regs[j], qv::read_s32(rdram, triangle + 4 * j));
        func_802AA5E0(rdram, ctx);
        if (ctx->u32(reg::v0) != 1) continue;
        func_802AA460(rdram, ctx);
        if (ctx->u32(reg::v0) != 1) continue;
        const uint32_t range = area + ShapedRecord::kShape + ShapedRecord::kBoxSize * count;
        const uint32_t lo = qv::read_u16(rdram, range), hi = qv::read_u16(rdram, range + 2);
        const bool inside = lo <= hi ? (heading >= lo && heading <= hi) : (heading >= lo || heading <= hi);
        result = inside ? 0 : 1;
        break;
    }
    ctx->set_u32(reg::t4, result);
}

// Channel area: s4 = area, t5 = pair count, a2 = channel table. t4 = 0 at the
// first (channel, value) pair whose channel's key position, a signed byte,
// equals the unsigned value; else 1.
QV_GUEST_FUNCTION(0x8029DB7C, func_8029DB7C) {
    const uint32_t area = ctx->u32(reg::s4);
    const uint32_t count = ctx->u32(reg::t5) & 0xFF;
    const uint32_t table = ctx->u32(reg::a2);
    uint32_t result = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t pair = area + ShapedRecord::kShape + ShapedRecord::kPairSize * i;
        const uint32_t channel = qv::read_u8(rdram, pair);
        const int32_t value = qv::read_u8(rdram, pair + 1);
        if (qv::read_s8(rdram, table + AnimChannel::kSize * channel + AnimChannel::kKeyPosition) == value) {
            result = 0;
            break;
        }
    }
    ctx->set_u32(reg::t4, result);
}

// Group all active: v0 = group; v1 = 0 when a face of the group is off, else
// 1 (also for a group without faces).
QV_GUEST_FUNCTION(0x8029DC14, func_8029DC14) {
    const uint8_t group = static_cast<uint8_t>(ctx->u32(reg::v0));
    uint32_t all = 1;
    for (uint32_t face = SR::kFirst; face < faces_end(rdram); face += SR::kSize) {
        if (group_of(rdram, face) == group && qv::read_u8(rdram, face + SR::kActive) == 0) {
            all = 0;
            break;
        }
    }
    ctx->set_u32(reg::v1, all);
}

// The same in the standard convention: a0 = group, v0 = the answer.
QV_GUEST_FUNCTION(0x8029DBF0, func_8029DBF0) {
    ctx->set_u32(reg::v0, ctx->u32(reg::a0));
    func_8029DC14(rdram, ctx);
    ctx->set_u32(reg::v0, ctx->u32(reg::v1));
}
