// Moving a building's geometry by a position delta: the points, templates and
// pivots of its BuildingType and its collision faces, whose planes are
// recomputed from the moved vertices. Nothing is drawn here.
//
// Hand-written guest code: v0 = the building, a2/a3/t0 = the delta of x, y,
// z in 1/32 world unit. It saves only ra, so every other register it uses
// comes back as its loops leave it (listed at the end of the body).
#include <cmath>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// The three unit systems of one delta: whole world units for s16 points,
// 16.16 for template words, 1/8 world unit for the face vertices.
struct TranslationDelta {
    int32_t x, y, z;
    int32_t unit(int32_t d) const { return qv::shift_right_arith(d, 5); }
    int32_t fixed(int32_t d) const { return qv::shift_left(d, 11); }
    int32_t eighth(int32_t d) const { return qv::shift_right_arith(d, 2); }
};

void add_s16(uint8_t* rdram, uint32_t address, int32_t amount) {
    qv::write_s16(rdram, address, static_cast<int16_t>(qv::read_s16(rdram, address) + amount));
}

void add_s32(uint8_t* rdram, uint32_t address, int32_t amount) {
    qv::write_s32(rdram, address, qv::add32(qv::read_s32(rdram, address), amount));
}

// (x, y, z) s16 at address += the delta in whole units.
void move_point(uint8_t* rdram, uint32_t address, const TranslationDelta& d) {
    add_s16(rdram, address, d.unit(d.x));
    add_s16(rdram, address + 2, d.unit(d.y));
    add_s16(rdram, address + 4, d.unit(d.z));
}

// Position words +0x00..+0x08 and the word +0x28 of 56-byte templates.
uint32_t move_templates(uint8_t* rdram, uint32_t start, uint32_t end, const TranslationDelta& d) {
    uint32_t t = start;
    for (; t < end; t += EffectTemplate::kSize) {
        add_s32(rdram, t + EffectTemplate::kX, d.fixed(d.x));
        add_s32(rdram, t + EffectTemplate::kY, d.fixed(d.y));
        add_s32(rdram, t + EffectTemplate::kZ, d.fixed(d.z));
        add_s32(rdram, t + EffectTemplate::kSizeB, d.fixed(d.y));
    }
    return t;
}

struct FacePlane {
    int64_t a = 0, b = 0, c = 0, d = 0;
    float length_squared = 0.0f, length = 0.0f;
    uint8_t axis = 0;
};

FacePlane plane_of(uint8_t* rdram, uint32_t face) {
    int32_t p[3][3];
    for (uint32_t v = 0; v < 3; ++v) {
        for (uint32_t k = 0; k < 3; ++k) p[v][k] = qv::read_s32(rdram, StructureRecord::vertex(face, v) + 4 * k);
    }
    auto diff = [&](uint32_t from, uint32_t to, uint32_t k) { return int64_t{qv::sub32(p[from][k], p[to][k])}; };
    const int64_t x13 = diff(0, 2, 0), y13 = diff(0, 2, 1), z13 = diff(0, 2, 2);
    const int64_t x12 = diff(0, 1, 0), y12 = diff(0, 1, 1), z12 = diff(0, 1, 2);
    FacePlane plane;
    plane.a = static_cast<int64_t>(static_cast<uint64_t>(z13 * y12) - static_cast<uint64_t>(y13 * z12));
    plane.b = static_cast<int64_t>(static_cast<uint64_t>(x13 * z12) - static_cast<uint64_t>(z13 * x12));
    plane.c = static_cast<int64_t>(static_cast<uint64_t>(y13 * x12) - static_cast<uint64_t>(x13 * y12));
    auto product = [](int32_t coordinate, int64_t coefficient) {
        return static_cast<uint64_t>(int64_t{coordinate}) * static_cast<uint64_t>(coefficient);
    };
    const uint64_t dot = product(p[1][0], plane.a) + product(p[1][1], plane.b) + product(p[1][2], plane.c);
    plane.d = static_cast<int64_t>(0 - dot);
    const float a = static_cast<float>(plane.a), b = static_cast<float>(plane.b), c = static_cast<float>(plane.c);
    plane.length_squared = (a * a + b * b) + c * c;
    plane.length = std::sqrt(plane.length_squared);
    const uint64_t abs_a = static_cast<uint64_t>(plane.a < 0 ? 0 - static_cast<uint64_t>(plane.a) : plane.a);
    const uint64_t abs_b = static_cast<uint64_t>(plane.b < 0 ? 0 - static_cast<uint64_t>(plane.b) : plane.b);
    const uint64_t abs_c = static_cast<uint64_t>(plane.c < 0 ? 0 - static_cast<uint64_t>(plane.c) : plane.c);
    if (abs_c >= abs_a && abs_c >= abs_b) {
        plane.axis = 0;
    } else if (abs_b >= abs_a) {
        plane.axis = 1;
    } else {
        plane.axis = 2;
    }
    return plane;
}

}  // namespace

QV_GUEST_FUNCTION(0x802BD99C, func_802BD99C) {
    const uint32_t building = ctx->u32(qv::reg::v0);
    const TranslationDelta d{ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3), ctx->s32(qv::reg::t0)};
    const uint32_t type = qv::read_u32(rdram, building + BuildingRecord::kType);
    auto section = [&](uint32_t field) { return BuildingType::section(rdram, type, field); };

    // Heights.
    uint32_t heights = section(BuildingType::kHeightsStart);
    const uint32_t heights_end = section(BuildingType::kHeightsEnd);
    for (; heights < heights_end; heights += 2) add_s16(rdram, heights, d.unit(d.y));
    // Footprint x0, z0, x1, z1.
    const uint32_t footprint = section(BuildingType::kFootprint);
    add_s16(rdram, footprint, d.unit(d.x));
    add_s16(rdram, footprint + 2, d.unit(d.z));
    add_s16(rdram, footprint + 4, d.unit(d.x));
    add_s16(rdram, footprint + 6, d.unit(d.z));
    // Standing surfaces: three points each; the part and gone bytes stay.
    uint32_t surface = section(BuildingType::kSurfacesStart);
    const uint32_t surfaces_end = section(BuildingType::kSurfacesEnd);
    for (; surface < surfaces_end; surface += SurfaceTriangle::kSize) {
        for (uint32_t v = 0; v < 3; ++v) move_point(rdram, SurfaceTriangle::vertex(surface, v), d);
    }
    // The four corners.
    const uint32_t corners = section(BuildingType::kCorners);
    for (uint32_t k = 0; k < 4; ++k) move_point(rdram, corners + 6 * k, d);
    // Effect and debris templates.
    const uint32_t effects_end =
        move_templates(rdram, section(BuildingType::kEffectsStart), section(BuildingType::kEffectsEnd), d);
    const uint32_t debris_end =
        move_templates(rdram, section(BuildingType::kDebrisStart), section(BuildingType::kDebrisEnd), d);
    // Part pivots.
    uint32_t pivot = section(BuildingType::kPartPivots);
    const uint32_t pivots_end = section(BuildingType::kPivotsEnd);
    for (; pivot < pivots_end; pivot += BuildingType::kPivotSize) move_point(rdram, pivot, d);

    // Collision faces: move, then rebuild the plane from the moved vertices.
    uint32_t face = qv::read_u32(rdram, building + BuildingRecord::kFacesStart);
    const uint32_t faces_end = qv::read_u32(rdram, building + BuildingRecord::kFacesEnd);
    FacePlane plane;
    uint32_t faces = 0;
    for (; face < faces_end; face += StructureRecord::kSize, ++faces) {
        for (uint32_t v = 0; v < 3; ++v) {
            const uint32_t vertex = StructureRecord::vertex(face, v);
            add_s32(rdram, vertex, d.eighth(d.x));
            add_s32(rdram, vertex + 4, d.eighth(d.y));
            add_s32(rdram, vertex + 8, d.eighth(d.z));
        }
        plane = plane_of(rdram, face);
        qv::write_u64(rdram, face + StructureRecord::kPlaneA, static_cast<uint64_t>(plane.a));
        qv::write_u64(rdram, face + StructureRecord::kPlaneB, static_cast<uint64_t>(plane.b));
        qv::write_u64(rdram, face + StructureRecord::kPlaneC, static_cast<uint64_t>(plane.c));
        qv::write_u64(rdram, face + StructureRecord::kPlaneD, static_cast<uint64_t>(plane.d));
        qv::write_f32(rdram, face + StructureRecord::kNormalLength, plane.length);
        qv::write_f32(rdram, face + StructureRecord::kNormalLengthSquared, plane.length_squared);
        qv::write_u8(rdram, face + StructureRecord::kDominantAxis, plane.axis);
    }

    // What the loops leave: the section cursors past their ends, the three
    // forms of the delta, the last face's plane and the face count.
    ctx->set_u32(qv::reg::v0, face);
    ctx->set_u32(qv::reg::v1, type);
    ctx->set_u32(qv::reg::a0, heights);
    ctx->set_u32(qv::reg::a1, surface);
    ctx->set_u32(qv::reg::a2, corners + 24);
    ctx->set_u32(qv::reg::a3, effects_end);
    ctx->set_u32(qv::reg::t0, debris_end);
    ctx->set_u32(qv::reg::t1, pivot);
    ctx->set_s32(qv::reg::t2, d.eighth(d.x));
    ctx->set_s32(qv::reg::t3, d.eighth(d.y));
    ctx->set_s32(qv::reg::t4, d.eighth(d.z));
    ctx->set_s32(qv::reg::t5, d.unit(d.x));
    ctx->set_s32(qv::reg::t6, d.unit(d.y));
    ctx->set_s32(qv::reg::t7, d.unit(d.z));
    ctx->set_s32(qv::reg::t8, d.fixed(d.x));
    ctx->set_s32(qv::reg::t9, d.fixed(d.y));
    ctx->set_s32(qv::reg::s0, d.fixed(d.z));
    auto set_halves = [&](int high, int64_t value) {
        ctx->set_u32(high, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
        ctx->set_u32(high + 1, static_cast<uint32_t>(value));
    };
    set_halves(qv::reg::s1, plane.a);
    set_halves(qv::reg::s3, plane.b);
    set_halves(qv::reg::s5, plane.c);
    ctx->set_u32(qv::reg::s7, faces_end);
    ctx->set_u32(qv::reg::fp, faces);
    ctx->set_u32(qv::reg::at, plane.axis);
    ctx->set_f32(0, plane.length_squared);
    ctx->set_f32(2, plane.length);
}
