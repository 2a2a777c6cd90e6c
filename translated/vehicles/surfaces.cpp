// Surfaces a vehicle can stand on besides the terrain: the decks carrier
// vehicles publish every frame as MovingSurface records (each triangle in
// the carrier's model coordinates and in world coordinates, so that a rider
// can follow the carrier), and the height queries over the tops of
// buildings and over the level's own surface list.
//
// The deck routines keep register conventions of their own, named beside
// each; the wrappers and the height queries follow the standard convention
// and change only what they name.
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/triangle_tests.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::vehicles::Triangle;

constexpr qv::RegisterSet kInterpolationFloats = qv::RegisterSet::fprs({0, 2});
constexpr qv::RegisterSet kInsideFloats = qv::RegisterSet::fprs({0, 2, 4, 6});

// The x and z of a deck triangle in one space: world (s32) or model (s16).
struct PlaneTriangle {
    int32_t x[3];
    int32_t z[3];
};

PlaneTriangle world_plane(const uint8_t* rdram, uint32_t surface) {
    PlaneTriangle t;
    for (uint32_t v = 0; v < 3; ++v) {
        t.x[v] = qv::read_s32(rdram, MovingSurface::world(surface, v));
        t.z[v] = qv::read_s32(rdram, MovingSurface::world(surface, v) + 8);
    }
    return t;
}

PlaneTriangle model_plane(const uint8_t* rdram, uint32_t surface) {
    PlaneTriangle t;
    for (uint32_t v = 0; v < 3; ++v) {
        t.x[v] = qv::read_s16(rdram, MovingSurface::model(surface, v));
        t.z[v] = qv::read_s16(rdram, MovingSurface::model(surface, v) + 4);
    }
    return t;
}

Triangle flat(const PlaneTriangle& t) { return {{t.x[0], t.x[1], t.x[2]}, {0, 0, 0}, {t.z[0], t.z[1], t.z[2]}}; }

// Converts the point (t0, t1) from one space of the owner's (a3) deck into
// the other: the first record of the owner whose triangle in the first space
// holds the point interpolates its vertex values of the second. A point on
// no triangle of the owner leaves t3 and t4 as they were.
void convert_deck_point(uint8_t* rdram, GuestCpuContext* ctx, bool world_to_model) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t3, qv::reg::t4}) | kInterpolationFloats);
    const uint32_t owner = ctx->u32(qv::reg::a3);
    const int32_t x = ctx->s32(qv::reg::t0), z = ctx->s32(qv::reg::t1);
    const uint32_t end = gMovingSurfaceEnd.get(rdram);
    for (uint32_t surface = MovingSurface::kFirst; surface < end; surface += MovingSurface::kSize) {
        if (qv::read_u16(rdram, surface + MovingSurface::kOwner) != owner) continue;
        const PlaneTriangle test = world_to_model ? world_plane(rdram, surface) : model_plane(rdram, surface);
        if (!qv::vehicles::under_point(x, z, flat(test))) continue;
        const PlaneTriangle values = world_to_model ? model_plane(rdram, surface) : world_plane(rdram, surface);
        using namespace qv::reg;
        const int vertex_registers[3][2] = {{s1, s3}, {s4, s6}, {s7, t9}};
        const int value_registers[3][2] = {{t3, t4}, {t5, t6}, {t7, s0}};
        for (uint32_t v = 0; v < 3; ++v) {
            ctx->set_s32(vertex_registers[v][0], test.x[v]);
            ctx->set_s32(vertex_registers[v][1], test.z[v]);
            ctx->set_s32(value_registers[v][0], values.x[v]);
            ctx->set_s32(value_registers[v][1], values.z[v]);
        }
        func_802AAF64(rdram, ctx);
        return;
    }
}

// A conversion in the standard convention: a0 = owner key, a1, a2 = the
// point, results through a3 and the stack word +16 as halves or words. The
// results start as what the two addresses hold, so a point on no triangle
// of the owner leaves them as they were.
void convert_standard(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* conversion, uint32_t width) {
    const uint32_t outputs[2] = {ctx->u32(qv::reg::a3), qv::guest_arg_u32(rdram, ctx, 4)};
    const int results[2] = {qv::reg::t3, qv::reg::t4};
    ctx->set_u32(qv::reg::a3, ctx->u32(qv::reg::a0));
    ctx->set_u32(qv::reg::t0, ctx->u32(qv::reg::a1));
    ctx->set_u32(qv::reg::t1, ctx->u32(qv::reg::a2));
    for (int k = 0; k < 2; ++k) {
        ctx->set_s32(results[k], width == 2 ? qv::read_s16(rdram, outputs[k]) : qv::read_s32(rdram, outputs[k]));
    }
    conversion(rdram, ctx);
    for (int k = 0; k < 2; ++k) {
        if (width == 2) {
            qv::write_s16(rdram, outputs[k], static_cast<int16_t>(ctx->s32(results[k])));
        } else {
            qv::write_s32(rdram, outputs[k], ctx->s32(results[k]));
        }
    }
}

// s and u of Q = P + s (V0 - P) = V2 + u (V1 - V2), where the line from V0
// through P meets the opposite edge; the special cases avoid dividing by a
// difference that is 0.
struct LineMeeting {
    float s;
    float u;
};

LineMeeting line_meeting(int32_t px, int32_t pz, const PlaneTriangle& v) {
    const int32_t dx = qv::sub32(v.x[0], px), dz = qv::sub32(v.z[0], pz);
    const int32_t ex = qv::sub32(v.x[1], v.x[2]), ez = qv::sub32(v.z[1], v.z[2]);
    const float fdx = static_cast<float>(dx), fdz = static_cast<float>(dz);
    const float fex = static_cast<float>(ex), fez = static_cast<float>(ez);
    const float fpx = static_cast<float>(px), fpz = static_cast<float>(pz);
    const float fx2 = static_cast<float>(v.x[2]), fz2 = static_cast<float>(v.z[2]);
    if (dx == 0) {
        const float u = static_cast<float>(qv::sub32(px, v.x[2])) / fex;
        return {(fez * u + fz2 - fpz) / fdz, u};
    }
    if (ex == 0) {
        const float s = static_cast<float>(qv::sub32(v.x[2], px)) / fdx;
        return {s, (fdz * s + fpz - fz2) / fez};
    }
    if (dz == 0) {
        const float u = static_cast<float>(qv::sub32(pz, v.z[2])) / fez;
        return {(fex * u + fx2 - fpx) / fdx, u};
    }
    if (ez == 0) {
        const float s = static_cast<float>(qv::sub32(v.z[2], pz)) / fdz;
        return {s, (fdx * s + fpx - fx2) / fex};
    }
    auto wide = [](int32_t a, int32_t b) { return static_cast<float>(int64_t{a} * b); };
    const float k = wide(dx, ez);
    const float s = (wide(pz, ex) / k - wide(v.z[2], ex) / k + fx2 / fdx - fpx / fdx) / (1.0f - wide(dz, ex) / k);
    return {s, (s * fdx + fpx - fx2) / fex};
}

// The bounding rectangle of two corners holds the point, edges included.
bool in_footprint(int32_t x, int32_t z, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    return std::min(x0, x1) <= x && x <= std::max(x0, x1) && std::min(z0, z1) <= z && z <= std::max(z0, z1);
}

}  // namespace

// Deck refresh: t3 = owner key (the carrier's vehicle type), t4 = its deck
// shape, s4 = the base of the shape's matrix offsets. Each deck triangle in
// turn takes the owner's next record (a new one at the end of the list when
// the owner has no more), with its model vertices and their world positions
// through the chain of the shape's matrices. Records are never removed: a
// carrier that publishes fewer triangles keeps its later records as they
// were. Keeps ra, t3, t4 and s4; the chain transform leaves v0, v1, a0, a3,
// s1 and s2, and a1, a2 hold its matrix count and offsets.
QV_GUEST_FUNCTION(0x802AABE4, func_802AABE4) {
    const uint32_t owner = ctx->u32(qv::reg::t3);
    const uint32_t deck = ctx->u32(qv::reg::t4);
    const uint32_t count = qv::read_u16(rdram, deck + DeckShape::kTriangleCount);
    const uint32_t matrices = qv::read_u16(rdram, deck + DeckShape::kMatrixCount);
    uint32_t triangle = DeckShape::triangles(deck, matrices);
    uint32_t from = MovingSurface::kFirst;
    uint32_t end = gMovingSurfaceEnd.get(rdram);
    for (uint32_t j = 0; j < count; ++j, triangle += DeckShape::kTriangleSize) {
        uint32_t surface = from;
        while (surface < end && qv::read_u16(rdram, surface + MovingSurface::kOwner) != owner) {
            surface += MovingSurface::kSize;
        }
        if (surface >= end) {
            // One more record would overwrite the behaviour state block behind the area.
            if (end >= MovingSurface::kAreaEnd) qv::fatal_event("moving_surfaces_full", owner);
            surface = end;
            end += MovingSurface::kSize;
        }
        qv::write_u16(rdram, surface + MovingSurface::kOwner, static_cast<uint16_t>(owner));
        for (uint32_t v = 0; v < 3; ++v) {
            const uint32_t vertex = triangle + 6 * v;
            const int16_t mx = qv::read_s16(rdram, vertex), my = qv::read_s16(rdram, vertex + 2),
                          mz = qv::read_s16(rdram, vertex + 4);
            qv::write_s16(rdram, MovingSurface::model(surface, v), mx);
            qv::write_s16(rdram, MovingSurface::model(surface, v) + 2, my);
            qv::write_s16(rdram, MovingSurface::model(surface, v) + 4, mz);
            ctx->set_s32(qv::reg::v0, mx);
            ctx->set_s32(qv::reg::v1, my);
            ctx->set_s32(qv::reg::a0, mz);
            ctx->set_u32(qv::reg::a1, matrices);
            ctx->set_u32(qv::reg::a2, deck + DeckShape::kMatrixOffsets);
            func_802AA890(rdram, ctx);
            qv::write_s32(rdram, MovingSurface::world(surface, v), ctx->s32(qv::reg::v0));
            qv::write_s32(rdram, MovingSurface::world(surface, v) + 4, ctx->s32(qv::reg::v1));
            qv::write_s32(rdram, MovingSurface::world(surface, v) + 8, ctx->s32(qv::reg::a0));
        }
        from = surface + MovingSurface::kSize;
    }
    gMovingSurfaceEnd.set(rdram, end);
}

// World to model: a3 = owner key, t0, t1 = world x, z. t3, t4 = model x, z.
// Keeps every general register but t3 and t4; changes f0 and f2.
QV_GUEST_FUNCTION(0x802AAD0C, func_802AAD0C) { convert_deck_point(rdram, ctx, true); }

// Model to world: a3 = owner key, t0, t1 = model x, z. t3, t4 = world x, z.
QV_GUEST_FUNCTION(0x802AAE54, func_802AAE54) { convert_deck_point(rdram, ctx, false); }

// The two conversions in the standard convention: a0 = owner key, a1, a2 =
// the point, a3 and the stack word +16 = where the results go (s16 for the
// model point, s32 for the world point). A point on no triangle of the owner
// leaves both results as they were. Changes a3, t0, t1, t3, t4, f0 and f2.
QV_GUEST_FUNCTION(0x802AACD4, func_802AACD4) { convert_standard(rdram, ctx, func_802AAD0C, 2); }
QV_GUEST_FUNCTION(0x802AAE1C, func_802AAE1C) { convert_standard(rdram, ctx, func_802AAE54, 4); }

// Interpolation: the values (t3, t4), (t5, t6), (t7, s0) given at the
// vertices (s1, s3), (s4, s6), (s7, t9), at the point (t0, t1); results in
// t3 and t4, rounded to nearest (ties to even). A point on a vertex takes
// its values; a triangle whose vertices lie on one line, or any quotient that
// is not finite, gives the values of vertex 0. Leaves s in f0 and u in f2.
QV_GUEST_FUNCTION(0x802AAF64, func_802AAF64) {
    using namespace qv::reg;
    const int32_t px = ctx->s32(t0), pz = ctx->s32(t1);
    const PlaneTriangle v{{ctx->s32(s1), ctx->s32(s4), ctx->s32(s7)}, {ctx->s32(s3), ctx->s32(s6), ctx->s32(t9)}};
    const int32_t w[3][2] = {{ctx->s32(t3), ctx->s32(t4)}, {ctx->s32(t5), ctx->s32(t6)}, {ctx->s32(t7), ctx->s32(s0)}};
    for (uint32_t k = 0; k < 3; ++k) {
        if (px != v.x[k] || pz != v.z[k]) continue;
        ctx->set_s32(t3, w[k][0]);
        ctx->set_s32(t4, w[k][1]);
        return;
    }
    const int64_t ax = int64_t{v.x[1]} - v.x[0], az = int64_t{v.z[1]} - v.z[0];
    const int64_t bx = int64_t{v.x[2]} - v.x[0], bz = int64_t{v.z[2]} - v.z[0];
    const int64_t cross = ax * bz - az * bx;
    if (cross == 0) return;
    const LineMeeting meeting = line_meeting(px, pz, v);
    ctx->set_f32(0, meeting.s);
    ctx->set_f32(2, meeting.u);
    float result[2];
    for (uint32_t c = 0; c < 2; ++c) {
        const float at_q = static_cast<float>(w[2][c]) + meeting.u * static_cast<float>(qv::sub32(w[1][c], w[2][c]));
        result[c] = (at_q - meeting.s * static_cast<float>(w[0][c])) / (1.0f - meeting.s);
        if (!std::isfinite(result[c])) return;
    }
    ctx->set_s32(t3, qv::round_w(result[0]));
    ctx->set_s32(t4, qv::round_w(result[1]));
}

// Building surface height: a0 = x, a1 = reference height, a2 = z. For each
// building whose footprint holds the point, the highest of its standing
// surfaces (gone byte 0) at or below the reference; the last such building
// in list order decides. v0 = 1 when one was found, and its height is in
// gBuildingSurfaceHeight. Changes v0 only.
QV_GUEST_FUNCTION(0x802ABEDC, func_802ABEDC) {
    const int32_t x = ctx->s32(qv::reg::a0), reference = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    uint32_t found = 0;
    const uint32_t end = gWord_803F7654.get(rdram);
    for (uint32_t building = BuildingRecord::kFirst; building < end; building += BuildingRecord::kSize) {
        const uint32_t type = qv::read_u32(rdram, building + BuildingRecord::kType);
        const uint32_t footprint = BuildingType::section(rdram, type, BuildingType::kFootprint);
        auto corner = [&](uint32_t k) { return qv::read_s16(rdram, footprint + 2 * k) * 32; };
        if (!in_footprint(x, z, corner(0), corner(1), corner(2), corner(3))) continue;
        uint32_t best = qv::vehicles::kNoGround;
        const uint32_t surfaces_end = BuildingType::section(rdram, type, BuildingType::kSurfacesEnd);
        for (uint32_t surface = BuildingType::section(rdram, type, BuildingType::kSurfacesStart);
             surface < surfaces_end; surface += SurfaceTriangle::kSize) {
            if (qv::read_u8(rdram, surface + SurfaceTriangle::kGone) != 0) continue;
            const Triangle t = qv::vehicles::read_half_triangle(rdram, surface + SurfaceTriangle::kVertices);
            if (!qv::vehicles::under_point(x, z, t)) continue;
            const int32_t h = qv::vehicles::plane_height(rdram, x, z, t);
            const int32_t difference = qv::sub32(reference, h);
            if (difference < 0 || static_cast<uint32_t>(difference) > best) continue;
            found = 1;
            gBuildingSurfaceHeight.set(rdram, h);
            best = static_cast<uint32_t>(difference);
        }
    }
    ctx->set_u32(qv::reg::v0, found);
}

// Level surface height: t0 = x, t1 = z, t2 = reference height. The level's
// surface nearest the reference, above or below (the later of two equally
// near): a1 = 1 when found, its height in gLevelSurfaceHeight, v1 = its
// distance (99999999 when none). Changes a1 and v1.
QV_GUEST_FUNCTION(0x802AC0BC, func_802AC0BC) {
    const int32_t x = ctx->s32(qv::reg::t0), z = ctx->s32(qv::reg::t1), reference = ctx->s32(qv::reg::t2);
    uint32_t found = 0;
    uint32_t best = qv::vehicles::kNoGround;
    const uint32_t end = gLevelTrianglesEnd.get(rdram);
    for (uint32_t surface = gLevelTriangles.get(rdram); surface < end; surface += SurfaceTriangle::kSize) {
        const Triangle t = qv::vehicles::read_half_triangle(rdram, surface + SurfaceTriangle::kVertices);
        if (!qv::vehicles::under_point(x, z, t)) continue;
        const int32_t h = qv::vehicles::plane_height(rdram, x, z, t);
        const uint32_t d = qv::vehicles::distance(reference, h);
        if (d > best) continue;
        found = 1;
        gLevelSurfaceHeight.set(rdram, h);
        best = d;
    }
    ctx->set_u32(qv::reg::a1, found);
    ctx->set_u32(qv::reg::v1, best);
}

// The inside test in the standard convention: a0, a1 = point x, z; a2, a3 =
// vertex 0; the stack words +16, +20 = vertex 1 and +24, +28 = vertex 2 (x,
// z each). v0 = 1 inside. Changes v0 and the inside test's f0, f2, f4, f6.
QV_GUEST_FUNCTION(0x802AC4C4, func_802AC4C4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}) | kInsideFloats);
    using namespace qv::reg;
    const int32_t point_x = ctx->s32(a0), point_z = ctx->s32(a1);
    const int32_t vertex_x0 = ctx->s32(a2), vertex_z0 = ctx->s32(a3);
    ctx->set_s32(s1, vertex_x0);
    ctx->set_s32(s3, vertex_z0);
    ctx->set_u32(s4, qv::guest_arg_u32(rdram, ctx, 4));
    ctx->set_u32(s6, qv::guest_arg_u32(rdram, ctx, 5));
    ctx->set_u32(s7, qv::guest_arg_u32(rdram, ctx, 6));
    ctx->set_u32(t9, qv::guest_arg_u32(rdram, ctx, 7));
    ctx->set_s32(t0, point_x);
    ctx->set_s32(t1, point_z);
    func_802AA460(rdram, ctx);
}
