// The ground under one contact point of a vehicle: three sets of triangles
// can carry it (the placed list, the moving decks of carrier vehicles and the
// terrain grid), each searched for the triangle under (x, z) whose height
// lies nearest to a reference height, and the probe combines their answers
// with fixed priorities.
//
// Every routine keeps a register convention of its own: the arguments come
// in the registers named beside it, and every general register it does not
// name as changed comes back with its value. Heights are position units
// (1/32 world unit), growing upwards.
#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/triangle_tests.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::vehicles::distance;
using qv::vehicles::kNoGround;
using qv::vehicles::Triangle;

constexpr int32_t kReferenceRise = 120;  // the reference lies this far above the point's height
constexpr uint32_t kReorderMinimum = 7 * SurfaceTriangle::kSize;  // cells of fewer records keep their order
constexpr uint32_t kObjectType = 255;                             // an object that is not a registered vehicle

struct Found {
    int32_t height = kNoGround;
    uint32_t best = kNoGround;
    uint32_t tag = 0;  // the class (placed list, terrain) or the owner (moving surfaces)
    bool found = false;

    // A later triangle wins a tie.
    void offer(int32_t reference, int32_t h, uint32_t triangle_tag) {
        const uint32_t d = distance(reference, h);
        if (d > best) return;
        best = d;
        height = h;
        tag = triangle_tag;
        found = true;
    }
};

// Set A: the placed triangles.
Found search_placed(const uint8_t* rdram, int32_t x, int32_t z, int32_t reference) {
    Found result;
    const uint32_t end = gPlacedTrianglesEnd.get(rdram);
    for (uint32_t record = gPlacedTriangles.get(rdram); record < end; record += PlacedTriangle::kSize) {
        const Triangle t = qv::vehicles::read_word_triangle(rdram, record + PlacedTriangle::kVertices);
        if (!qv::vehicles::under_point(x, z, t)) continue;
        result.offer(reference, qv::vehicles::plane_height(rdram, x, z, t),
                     qv::read_u8(rdram, record + PlacedTriangle::kClass));
    }
    return result;
}

// Set B: the moving surfaces; a vehicle never stands on its own deck.
Found search_moving(const uint8_t* rdram, int32_t x, int32_t z, int32_t reference, uint32_t own_type) {
    Found result;
    const uint32_t end = gMovingSurfaceEnd.get(rdram);
    for (uint32_t record = MovingSurface::kFirst; record < end; record += MovingSurface::kSize) {
        const uint32_t owner = qv::read_u16(rdram, record + MovingSurface::kOwner);
        if (owner == own_type) continue;
        const Triangle t = qv::vehicles::read_word_triangle(rdram, record + MovingSurface::kWorld);
        if (!qv::vehicles::under_point(x, z, t)) continue;
        result.offer(reference, qv::vehicles::plane_height(rdram, x, z, t), owner);
    }
    return result;
}

// Set C: the records of the terrain cell under the point, up to the first
// that carries the final mark and becomes the best. A point off the grid
// finds nothing (the grid holds no cell for it).
Found search_terrain(uint8_t* rdram, int32_t x, int32_t z, int32_t reference) {
    Found result;
    const int32_t column = qv::div32(x, gTerrainCellWidth.get(rdram), 0x802AA094).quotient;
    const int32_t row = qv::div32(z, gTerrainCellDepth.get(rdram), 0x802AA094).quotient;
    if (column < 0 || column >= gTerrainColumns.get(rdram) || row < 0 || row >= gHalf_803BE722.get(rdram)) {
        return result;
    }
    const uint32_t cell = static_cast<uint32_t>(row) * gTerrainColumns.get(rdram) + static_cast<uint32_t>(column);
    const uint32_t start = qv::read_u32(rdram, gTerrainCells.at(cell));
    const uint32_t end = qv::read_u32(rdram, gTerrainCells.at(cell + 1)) - 4;
    gTerrainCellStart.set(rdram, start);
    gTerrainCellEnd.set(rdram, end);
    for (uint32_t record = start; record != end; record += SurfaceTriangle::kSize) {
        const Triangle t = qv::vehicles::read_half_triangle(rdram, record + SurfaceTriangle::kVertices);
        if (!qv::vehicles::under_point(x, z, t)) continue;
        const int32_t h = qv::vehicles::plane_height(rdram, x, z, t);
        if (distance(reference, h) > result.best) continue;
        gTerrainHit.set(rdram, record);
        result.offer(reference, h, qv::read_u8(rdram, record + SurfaceTriangle::kClass));
        if (qv::read_u8(rdram, record + SurfaceTriangle::kFinal) != 0) break;
    }
    return result;
}

// Moves the terrain record chosen for contact point `index` to slot index of
// its cell (index + 3 for an object), so that the next frame meets it first.
void reorder_terrain(uint8_t* rdram, uint32_t index, uint32_t type) {
    const uint32_t start = gTerrainCellStart.get(rdram);
    const int32_t size = static_cast<int32_t>(gTerrainCellEnd.get(rdram) - start);
    if (size < static_cast<int32_t>(kReorderMinimum)) return;
    const uint32_t slot = type == kObjectType ? index + 3 : index;
    const uint32_t target = start + SurfaceTriangle::kSize * slot;
    const uint32_t hit = gTerrainHit.get(rdram);
    if (target == hit) return;
    constexpr uint32_t kWords = SurfaceTriangle::kSize / 4;
    for (uint32_t k = 0; k < kWords; ++k)
        qv::write_u32(rdram, gTerrainSwapScratch.at(k), qv::read_u32(rdram, hit + 4 * k));
    for (uint32_t k = 0; k < kWords; ++k) qv::write_u32(rdram, hit + 4 * k, qv::read_u32(rdram, target + 4 * k));
    for (uint32_t k = 0; k < kWords; ++k)
        qv::write_u32(rdram, target + 4 * k, qv::read_u32(rdram, gTerrainSwapScratch.at(k)));
}

// The triangle held in s1..t9: vertex 0 in s1, s2, s3, vertex 1 in s4, s5,
// s6, vertex 2 in s7, t8, t9.
Triangle register_triangle(const GuestCpuContext* ctx) {
    using namespace qv::reg;
    return {{ctx->s32(s1), ctx->s32(s4), ctx->s32(s7)},
            {ctx->s32(s2), ctx->s32(s5), ctx->s32(t8)},
            {ctx->s32(s3), ctx->s32(s6), ctx->s32(t9)}};
}

}  // namespace

// Ground probe: v0 = contact point index, t0, t1 = point, t2 = its current
// height, t8 = own vehicle type, gp = the VehicleMotion. Returns the ground
// height in t3 (never negative) and records it, the class and the support
// (the owner of a moving surface, else 0) for the point. A terrain triangle
// wins ties with the other sets, a placed triangle ties with a moving one;
// with nothing under the point the current height stands, class 1.
QV_GUEST_FUNCTION(0x802A9B1C, func_802A9B1C) {
    const uint32_t index = ctx->u32(qv::reg::v0);
    const int32_t x = ctx->s32(qv::reg::t0), z = ctx->s32(qv::reg::t1);
    const int32_t current = ctx->s32(qv::reg::t2);
    const uint32_t type = ctx->u32(qv::reg::t8);
    const int32_t reference = qv::add32(current, kReferenceRise);

    Found placed = search_placed(rdram, x, z, reference);
    if (!placed.found) placed.tag = ctx->u32(qv::reg::fp);  // the class register as the search left it
    const Found moving = search_moving(rdram, x, z, reference, type);
    const Found terrain = search_terrain(rdram, x, z, reference);

    const int32_t placed_distance = static_cast<int32_t>(distance(placed.height, reference));
    const int32_t moving_distance = static_cast<int32_t>(distance(moving.height, reference));
    const int32_t terrain_distance = static_cast<int32_t>(distance(terrain.height, reference));
    int32_t height;
    uint32_t surface_class;
    uint32_t support = 0;
    if (terrain.found && terrain_distance <= moving_distance && terrain_distance <= placed_distance) {
        height = terrain.height;
        surface_class = terrain.tag;
        reorder_terrain(rdram, index, type);
    } else if (!terrain.found && placed.height == kNoGround && moving.height == kNoGround) {
        height = current;
        surface_class = 1;
    } else if (moving_distance < placed_distance) {
        height = moving.height;
        surface_class = 1;
        support = moving.tag;
    } else {
        height = placed.height;
        surface_class = placed.tag;
        qv::write_u8(rdram, ctx->u32(qv::reg::gp) + VehicleMotion::kPlacedSurface, 1);
    }
    qv::write_u8(rdram, gContactSupport.at(index), static_cast<uint8_t>(support));
    qv::write_u8(rdram, gContactClass.at(index), static_cast<uint8_t>(surface_class));
    if (height < 0) height = 0;
    qv::write_s32(rdram, gGroundHeights.at(index), height);
    ctx->set_s32(qv::reg::t3, height);
}

// Set A search: t0, t1 = point, t2 = reference height. t3 = the nearest
// placed triangle's height or 99999999, fp = its class (unchanged when none),
// t6 = its distance from the reference (99999999 when none).
QV_GUEST_FUNCTION(0x802A9DC0, func_802A9DC0) {
    const Found placed = search_placed(rdram, ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), ctx->s32(qv::reg::t2));
    ctx->set_s32(qv::reg::t3, placed.height);
    ctx->set_u32(qv::reg::t6, placed.best);
    if (placed.found) ctx->set_u32(qv::reg::fp, placed.tag);
}

// Set B search: t0, t1 = point, t2 = reference height, t8 = own vehicle
// type. t3 = the nearest moving surface's height or 99999999, t6 = its owner
// (0 when none), a2 = t8.
QV_GUEST_FUNCTION(0x802A9F24, func_802A9F24) {
    const uint32_t type = ctx->u32(qv::reg::t8);
    ctx->set_u32(qv::reg::a2, type);
    const Found moving =
        search_moving(rdram, ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), ctx->s32(qv::reg::t2), type);
    ctx->set_s32(qv::reg::t3, moving.height);
    ctx->set_u32(qv::reg::t6, moving.found ? moving.tag : 0);
}

// Set C search: t0, t1 = point, t2 = reference height. a1 = 1 when a terrain
// triangle was found, and then t3 = its height and fp = its class; records the
// cell searched and the triangle chosen for the reorder.
QV_GUEST_FUNCTION(0x802AA094, func_802AA094) {
    const Found terrain = search_terrain(rdram, ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), ctx->s32(qv::reg::t2));
    ctx->set_u32(qv::reg::a1, terrain.found ? 1 : 0);
    if (!terrain.found) return;
    ctx->set_s32(qv::reg::t3, terrain.height);
    ctx->set_u32(qv::reg::fp, terrain.tag);
}

// Terrain reorder: v0 = contact point index, t8 = vehicle type. Changes no register.
QV_GUEST_FUNCTION(0x802A9CAC, func_802A9CAC) { reorder_terrain(rdram, ctx->u32(qv::reg::v0), ctx->u32(qv::reg::t8)); }

// Bounds test: v0 = 1 when (t0, t1) lies within the x and z ranges of the
// triangle held in s1..t9, bounds included.
QV_GUEST_FUNCTION(0x802AA5E0, func_802AA5E0) {
    const bool inside =
        qv::vehicles::within_bounds(ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), register_triangle(ctx));
    ctx->set_u32(qv::reg::v0, inside ? 1 : 0);
}

// Inside test: v0 = 1 when (t0, t1) lies inside the triangle held in s1..t9
// on the x, z plane (a point on an edge's line counts as inside it). Leaves
// f0, f2 = the point's and the reference point's side of the last edge
// examined, f4, f6 = the reference point.
QV_GUEST_FUNCTION(0x802AA460, func_802AA460) {
    qv::vehicles::InsideTrace trace;
    const bool inside =
        qv::vehicles::inside_triangle(ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), register_triangle(ctx), trace);
    ctx->set_u32(qv::reg::v0, inside ? 1 : 0);
    ctx->set_f32(0, trace.point_side);
    ctx->set_f32(2, trace.reference_side);
    ctx->set_f32(4, trace.reference_x);
    ctx->set_f32(6, trace.reference_z);
}

// Plane height: v0 = the height at (t0, t1) of the plane through the three
// vertices held in s1..t9, -9999999 for a vertical plane. Leaves a3, t4, t5 =
// the low words of the normal, t6 = that of the numerator, and the doubles
// f0 = |q| K, f2 = 2000 Ny, f4 = the numerator (f0, f2, f4 with their odd
// halves f1, f3, f5); a vertical plane changes only v0, a3, t4 and t5.
QV_GUEST_FUNCTION(0x802AA2E4, func_802AA2E4) {
    qv::vehicles::PlaneTrace trace;
    const int32_t height =
        qv::vehicles::plane_height(rdram, ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), register_triangle(ctx), trace);
    ctx->set_s32(qv::reg::v0, height);
    ctx->set_s32(qv::reg::a3, trace.normal[0]);
    ctx->set_s32(qv::reg::t4, trace.normal[1]);
    ctx->set_s32(qv::reg::t5, trace.normal[2]);
    if (trace.vertical) return;
    ctx->set_s32(qv::reg::t6, trace.t_low);
    ctx->set_f64(0, trace.scaled);
    ctx->set_f64(2, trace.divisor);
    ctx->set_f64(4, trace.t);
}
