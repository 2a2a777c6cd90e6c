#include "tests/support/world_fixture.h"

#include <cmath>

#include "core/guest/guest_memory.h"
#include "core/guest/guest_registers.h"
#include "tests/support/code_segment.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/triangle_tests.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {
namespace {

// The building code's tables in the code segment's data.
constexpr uint32_t kDebrisCountTable = 0x803063E0;
constexpr uint32_t kDebrisPieceTable = 0x80306344;
constexpr uint32_t kObjectCueList = 0x8030633C;

void write_vertex(uint8_t* rdram, uint32_t address, Vertex v) {
    write_s32(rdram, address, v.x);
    write_s32(rdram, address + 4, v.y);
    write_s32(rdram, address + 8, v.z);
}

}  // namespace

WorldFixture::WorldFixture(uint8_t* rdram) : rdram_(rdram) {
    code_segment::seed_plane_height_scale(rdram);
    gPlacedTriangles.set(rdram, kPlacedArea);
    gPlacedTrianglesEnd.set(rdram, kPlacedArea);
    gMovingSurfaceEnd.set(rdram, MovingSurface::kFirst);
    gLevelTriangles.set(rdram, kLevelTriangleArea);
    gLevelTrianglesEnd.set(rdram, kLevelTriangleArea);
    gTerrainCellWidth.set(rdram, 1);
    gTerrainCellDepth.set(rdram, 1);
    gVehiclePlacementList.set(rdram, kRespawnArea);
}

Vertex WorldFixture::corner(int32_t x, int32_t z, int32_t h, int32_t v, int32_t size) {
    switch (v) {
        case 0:
            return {x - size, h, z - size};
        case 1:
            return {x + 2 * size, h, z - size};
        default:
            return {x - size, h, z + 2 * size};
    }
}

uint32_t WorldFixture::add_placed(Vertex a, Vertex b, Vertex c, uint8_t surface_class) {
    const uint32_t record = gPlacedTrianglesEnd.get(rdram_);
    write_vertex(rdram_, PlacedTriangle::vertex(record, 0), a);
    write_vertex(rdram_, PlacedTriangle::vertex(record, 1), b);
    write_vertex(rdram_, PlacedTriangle::vertex(record, 2), c);
    write_u8(rdram_, record + PlacedTriangle::kClass, surface_class);
    gPlacedTrianglesEnd.set(rdram_, record + PlacedTriangle::kSize);
    return record;
}

uint32_t WorldFixture::add_placed_flat(int32_t x, int32_t z, int32_t h, uint8_t surface_class) {
    return add_placed(corner(x, z, h, 0), corner(x, z, h, 1), corner(x, z, h, 2), surface_class);
}

uint32_t WorldFixture::add_moving(Vertex a, Vertex b, Vertex c, uint16_t owner) {
    const uint32_t record = gMovingSurfaceEnd.get(rdram_);
    const Vertex vertices[3] = {a, b, c};
    for (uint32_t v = 0; v < 3; ++v) {
        write_vertex(rdram_, MovingSurface::world(record, v), vertices[v]);
        // The model coordinates: the world ones in whole world units.
        write_s16(rdram_, MovingSurface::model(record, v), static_cast<int16_t>(vertices[v].x / 32));
        write_s16(rdram_, MovingSurface::model(record, v) + 2, static_cast<int16_t>(vertices[v].y / 32));
        write_s16(rdram_, MovingSurface::model(record, v) + 4, static_cast<int16_t>(vertices[v].z / 32));
    }
    write_u16(rdram_, record + MovingSurface::kOwner, owner);
    gMovingSurfaceEnd.set(rdram_, record + MovingSurface::kSize);
    return record;
}

uint32_t WorldFixture::add_moving_flat(int32_t x, int32_t z, int32_t h, uint16_t owner) {
    return add_moving(corner(x, z, h, 0), corner(x, z, h, 1), corner(x, z, h, 2), owner);
}

void WorldFixture::write_surface(uint32_t address, const SurfaceSpec& triangle) {
    for (uint32_t v = 0; v < 3; ++v) {
        write_s16(rdram_, SurfaceTriangle::vertex(address, v), triangle.x[v]);
        write_s16(rdram_, SurfaceTriangle::vertex(address, v) + 2, triangle.y[v]);
        write_s16(rdram_, SurfaceTriangle::vertex(address, v) + 4, triangle.z[v]);
    }
    write_u8(rdram_, address + SurfaceTriangle::kClass, triangle.surface_class);
    write_u8(rdram_, address + SurfaceTriangle::kFinal, triangle.final_mark);
}

uint32_t WorldFixture::add_level_triangle(const SurfaceSpec& triangle) {
    const uint32_t record = gLevelTrianglesEnd.get(rdram_);
    write_surface(record, triangle);
    gLevelTrianglesEnd.set(rdram_, record + SurfaceTriangle::kSize);
    return record;
}

void WorldFixture::set_terrain(int32_t cell_width, int32_t cell_depth, uint16_t columns, uint16_t rows,
                               const std::vector<std::vector<SurfaceSpec>>& cells) {
    gTerrainCellWidth.set(rdram_, cell_width);
    gTerrainCellDepth.set(rdram_, cell_depth);
    gTerrainColumns.set(rdram_, columns);
    gHalf_803BE722.set(rdram_, rows);
    terrain_cells_.clear();
    uint32_t address = kTerrainArea;
    for (uint32_t k = 0; k < cells.size(); ++k) {
        terrain_cells_.push_back(address);
        write_u32(rdram_, gTerrainCells.at(k), address);
        for (const SurfaceSpec& triangle : cells[k]) {
            write_surface(address, triangle);
            address += SurfaceTriangle::kSize;
        }
        address += 4;
    }
    write_u32(rdram_, gTerrainCells.at(static_cast<uint32_t>(cells.size())), address);
}

uint32_t WorldFixture::terrain_record(uint32_t cell, uint32_t slot) const {
    return terrain_cells_.at(cell) + SurfaceTriangle::kSize * slot;
}

void WorldFixture::set_bounds(int16_t least_x, int16_t greatest_x, int16_t least_z, int16_t greatest_z) {
    const int16_t bounds[] = {least_x, greatest_x, least_z, greatest_z};
    for (uint32_t k = 0; k < 4; ++k) write_s16(rdram_, gLevelBounds.at(k), bounds[k]);
}

void WorldFixture::set_respawn_points(std::initializer_list<RespawnSpec> points) {
    uint32_t address = kRespawnArea;
    for (const RespawnSpec& point : points) {
        write_u8(rdram_, address + RespawnPoint::kKey, point.key);
        const int16_t coordinates[] = {point.x, point.y, point.z};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint16_t bits = static_cast<uint16_t>(coordinates[k]);
            write_u8(rdram_, address + RespawnPoint::kX + 2 * k, static_cast<uint8_t>(bits >> 8));
            write_u8(rdram_, address + RespawnPoint::kX + 2 * k + 1, static_cast<uint8_t>(bits));
        }
        address += RespawnPoint::kSize;
    }
}

SurfaceSpec WorldFixture::flat_surface(int16_t x, int16_t z, int16_t h, uint8_t surface_class, uint8_t final_mark) {
    SurfaceSpec triangle;
    const int16_t xs[3] = {static_cast<int16_t>(x - 8), static_cast<int16_t>(x + 16), static_cast<int16_t>(x - 8)};
    const int16_t zs[3] = {static_cast<int16_t>(z - 8), static_cast<int16_t>(z - 8), static_cast<int16_t>(z + 16)};
    for (uint32_t v = 0; v < 3; ++v) {
        triangle.x[v] = xs[v];
        triangle.y[v] = h;
        triangle.z[v] = zs[v];
    }
    triangle.surface_class = surface_class;
    triangle.final_mark = final_mark;
    return triangle;
}

}  // namespace qv::test

// --- the collision world ----------------------------------------------------

namespace qv::test {
namespace {

namespace SR = StructureRecord;

int64_t absolute(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

FaceSpec wall_x(int32_t x, int32_t z0, int32_t z1, int32_t height, uint16_t heading) {
    const auto u = [](int32_t v) { return static_cast<int16_t>(v / 32); };
    const int32_t length = z1 - z0;
    FaceSpec face{{u(x), 0, u(z0)}, {u(x), 0, u(z1 + length)}, {u(x), u(2 * height), u(z0)}};
    face.heading = heading;
    return face;
}

FaceSpec wall_z(int32_t z, int32_t x0, int32_t x1, int32_t height, uint16_t heading) {
    const auto u = [](int32_t v) { return static_cast<int16_t>(v / 32); };
    const int32_t length = x1 - x0;
    FaceSpec face{{u(x0), 0, u(z)}, {u(x1 + length), 0, u(z)}, {u(x0), u(2 * height), u(z)}};
    face.heading = heading;
    return face;
}

void build_face(uint8_t* rdram, uint32_t record, const FaceSpec& face) {
    const int64_t a[3] = {face.a[0] * 8, face.a[1] * 8, face.a[2] * 8};
    const int64_t b[3] = {face.b[0] * 8, face.b[1] * 8, face.b[2] * 8};
    const int64_t c[3] = {face.c[0] * 8, face.c[1] * 8, face.c[2] * 8};
    for (int k = 0; k < 3; ++k) {
        write_s32(rdram, SR::vertex(record, 0) + 4 * k, static_cast<int32_t>(a[k]));
        write_s32(rdram, SR::vertex(record, 1) + 4 * k, static_cast<int32_t>(b[k]));
        write_s32(rdram, SR::vertex(record, 2) + 4 * k, static_cast<int32_t>(c[k]));
    }
    const int64_t e1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const int64_t e2[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    const int64_t nx = e1[1] * e2[2] - e1[2] * e2[1];
    const int64_t ny = e1[2] * e2[0] - e1[0] * e2[2];
    const int64_t nz = e1[0] * e2[1] - e1[1] * e2[0];
    write_s64(rdram, record + SR::kPlaneA, nx);
    write_s64(rdram, record + SR::kPlaneB, ny);
    write_s64(rdram, record + SR::kPlaneC, nz);
    const float squared = static_cast<float>(nx) * static_cast<float>(nx) +
                          static_cast<float>(ny) * static_cast<float>(ny) +
                          static_cast<float>(nz) * static_cast<float>(nz);
    write_f32(rdram, record + SR::kNormalLengthSquared, squared);
    write_f32(rdram, record + SR::kNormalLength, std::sqrt(squared));
    write_s64(rdram, record + SR::kPlaneD, -(nx * b[0] + ny * b[1] + nz * b[2]));
    uint8_t projection = 1;
    if (absolute(nz) >= absolute(nx) && absolute(nz) >= absolute(ny)) projection = 0;
    else if (absolute(ny) < absolute(nx)) projection = 2;
    write_u8(rdram, record + SR::kDominantAxis, projection);
    write_u16(rdram, record + SR::kFacingAngle, face.heading);
    write_u8(rdram, record + SR::kGroup, face.group);
    write_u8(rdram, record + SR::kFaceId, face.extra);
    write_u8(rdram, record + SR::kActive, face.active);
    write_u16(rdram, record + SR::kPart, face.part);
    write_u8(rdram, record + SR::kGateSide, 0);
    write_u8(rdram, record + SR::kTwoSided, face.two_sided);
    write_u8(rdram, record + SR::kDeflectSide, face.origin_side);
    write_u8(rdram, record + SR::kExposedBy, face.reveals);
    write_u8(rdram, record + SR::kDeflects, face.narrows);
    write_u8(rdram, record + SR::kContactTrigger, 0);
}

void build_face_from_registers(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t record = ctx->u32(reg::t4), source = ctx->u32(reg::t5);
    FaceSpec face{};
    for (int k = 0; k < 3; ++k) {
        face.a[k] = read_s16(rdram, source + 2 * k);
        face.b[k] = read_s16(rdram, source + 6 + 2 * k);
        face.c[k] = read_s16(rdram, source + 12 + 2 * k);
    }
    face.heading = read_u16(rdram, source + 18);
    face.two_sided = static_cast<uint8_t>(ctx->u32(reg::gp));
    face.origin_side = static_cast<uint8_t>(ctx->u32(reg::t7));
    face.part = static_cast<uint16_t>(ctx->u32(reg::t2));
    face.group = static_cast<uint8_t>(ctx->u32(reg::t9));
    face.extra = static_cast<uint8_t>(ctx->u32(reg::v0));
    face.reveals = static_cast<uint8_t>(ctx->u32(reg::t6));
    face.narrows = static_cast<uint8_t>(ctx->u32(reg::s1));
    const uint8_t active = read_u8(rdram, record + SR::kActive);  // the builder leaves +81 alone
    build_face(rdram, record, face);
    write_u8(rdram, record + SR::kActive, active);
    ctx->set_u32(reg::t4, record + SR::kSize);
}

void write_face_source(uint8_t* rdram, uint32_t address, const FaceSpec& face, uint8_t byte20, uint8_t byte21) {
    for (int k = 0; k < 3; ++k) {
        write_s16(rdram, address + 2 * k, face.a[k]);
        write_s16(rdram, address + 6 + 2 * k, face.b[k]);
        write_s16(rdram, address + 12 + 2 * k, face.c[k]);
    }
    write_u16(rdram, address + 18, face.heading);
    write_u8(rdram, address + 20, byte20);
    write_u8(rdram, address + 21, byte21);
}

CollisionWorld::CollisionWorld(uint8_t* rdram)
    : rdram_(rdram), gate_faces_end_(kGateArea), building_faces_end_(kBuildingFaceArea) {
    for (uint32_t i = 0; i < CollisionBox::kTableCount; ++i)
        write_s8(rdram, CollisionBox::table_at(i) + CollisionBox::kEnabled, -1);
    for (uint32_t i = 0; i < CollisionBox::kExtraCount; ++i)
        write_s8(rdram, CollisionBox::extra_at(i) + CollisionBox::kActive, -1);
    gSharedStructuresEnd.set(rdram, SR::kFirst);
    gStructureArrayEnd.set(rdram, SR::kArray);
    gGroupStructures.set(rdram, kGateArea);
    gGroupStructuresEnd.set(rdram, kGateArea);
    gStructureGroupsEnd.set(rdram, StructureGroup::kFirst);
    gWord_803F7654.set(rdram, BuildingRecord::kFirst);
    set_rules({});
    set_grid(8192, 8192, 4, 4);
    set_cells(true, {});
    set_cells(false, {});
    for (uint32_t slot = 0; slot < KeyTableSlot::kCount; ++slot)
        write_u32(rdram, KeyTableSlot::at(slot), KeyTableSlot::kFree);
    write_s8(rdram, kIgnoreList, -1);
    gPlayFrames.set(rdram, 1);
    gModeFrames.set(rdram, 1);
    gTriggerVolumesEnd.set(rdram, TriggerVolume::kFirst);
    write_u8(rdram, MarkerQuad::at(0) + MarkerQuad::kLevel, MarkerQuad::kTableEnd);
    gWord_803F77D4.set(rdram, DamageBoxHitList::kCurrent);
    gWord_803F77E4.set(rdram, DamageBoxHitList::kPrevious);
    gBuildingHitListEnd.set(rdram, BuildingHitPair::kFirst);
    begin_query(0, 0, 0);
}

uint32_t CollisionWorld::add_building_type(const BuildingTypeSpec& spec) {
    const uint32_t type = types_end_;
    types_end_ += 0x1000;
    write_building_type(rdram_, type, spec);
    return type;
}

uint32_t CollisionWorld::add_building(const BuildingSpec& spec) {
    const uint32_t building = add_building(spec.kind, spec.x, spec.y, spec.z, spec.radius, spec.faces);
    write_u32(rdram_, building + BuildingRecord::kType, spec.type);
    write_u8(rdram_, building + BuildingRecord::kPartCount, spec.parts);
    write_u8(rdram_, building + BuildingRecord::kCell, spec.cell);
    write_u8(rdram_, building + BuildingRecord::kTarget, spec.target);
    return building;
}

uint32_t CollisionWorld::add_trigger_volume(const TriggerVolumeSpec& spec) {
    namespace TV = TriggerVolume;
    const uint32_t volume = gTriggerVolumesEnd.get(rdram_);
    write_s32(rdram_, volume + TV::kX, spec.x);
    write_s32(rdram_, volume + TV::kY, spec.y);
    write_s32(rdram_, volume + TV::kZ, spec.z);
    write_s32(rdram_, volume + TV::kRadius, spec.radius);
    write_u8(rdram_, volume + TV::kMode, spec.mode);
    write_u8(rdram_, volume + TV::kBuilding, spec.building);
    write_u8(rdram_, volume + TV::kEnabled, spec.enabled);
    write_u8(rdram_, volume + TV::kTypeCount, static_cast<uint8_t>(spec.types.size()));
    write_u8(rdram_, volume + TV::kValue, spec.value);
    for (uint32_t i = 0; i < spec.types.size(); ++i) write_u8(rdram_, volume + TV::kTypes + i, spec.types[i]);
    gTriggerVolumesEnd.set(rdram_, volume + TV::kSize);
    return volume;
}

uint32_t CollisionWorld::add_objective(int32_t x, int32_t y, int32_t z, uint8_t done) {
    const uint8_t count = read_u8(rdram_, ObjectiveRecord::kCountByte);
    const uint32_t record = ObjectiveRecord::at(count);
    write_s32(rdram_, record + ObjectiveRecord::kX, x);
    write_s32(rdram_, record + ObjectiveRecord::kY, y);
    write_s32(rdram_, record + ObjectiveRecord::kZ, z);
    write_u8(rdram_, record + ObjectiveRecord::kDone, done);
    write_u8(rdram_, ObjectiveRecord::kCountByte, static_cast<uint8_t>(count + 1));
    return record;
}

uint32_t CollisionWorld::add_level_target(int8_t level, int32_t x, int32_t y, int32_t z,
                                          std::initializer_list<uint8_t> groups) {
    const uint32_t entry = MarkerQuad::at(level_targets_++);
    write_s32(rdram_, entry + MarkerQuad::kX, x);
    write_s32(rdram_, entry + MarkerQuad::kY, y);
    write_s32(rdram_, entry + MarkerQuad::kZ, z);
    uint32_t at = entry + MarkerQuad::kGroups;
    for (uint8_t group : groups) write_u8(rdram_, at++, group);
    write_u8(rdram_, at, MarkerQuad::kGroupsEnd);
    write_s8(rdram_, entry + MarkerQuad::kLevel, level);
    write_u8(rdram_, MarkerQuad::at(level_targets_) + MarkerQuad::kLevel, MarkerQuad::kTableEnd);
    return entry;
}

void CollisionWorld::set_debris_tables(std::initializer_list<std::pair<uint8_t, uint8_t>> counts,
                                       std::initializer_list<DebrisPieceSpec> pieces, std::initializer_list<int8_t> cues) {
    uint32_t at = kDebrisCountTable;
    for (const auto& [threshold, count] : counts) {
        write_u8(rdram_, at, threshold);
        write_u8(rdram_, at + 1, count);
        at += 2;
    }
    at = kDebrisPieceTable;
    for (const DebrisPieceSpec& piece : pieces) {
        write_u16(rdram_, at, piece.threshold);
        write_u16(rdram_, at + 2, piece.cue);
        write_s32(rdram_, at + 4, piece.low);
        write_s32(rdram_, at + 8, piece.high);
        at += 12;
    }
    at = kObjectCueList;
    for (int8_t cue : cues) write_s8(rdram_, at++, cue);
    write_s8(rdram_, at, -1);
}

uint32_t CollisionWorld::add_group_face(const FaceSpec& face) {
    const uint32_t record = gSharedStructuresEnd.get(rdram_);
    build_face(rdram_, record, face);
    gSharedStructuresEnd.set(rdram_, record + SR::kSize);
    return record;
}

uint32_t CollisionWorld::add_array_face(const FaceSpec& face) {
    const uint32_t record = gStructureArrayEnd.get(rdram_);
    build_face(rdram_, record, face);
    gStructureArrayEnd.set(rdram_, record + SR::kSize);
    return record;
}

uint32_t CollisionWorld::add_gate_group(std::initializer_list<uint8_t> types, bool tracks_side,
                                        const std::vector<FaceSpec>& faces) {
    const uint32_t group = gStructureGroupsEnd.get(rdram_);
    write_u8(rdram_, group + StructureGroup::kLabelLength, static_cast<uint8_t>(types.size()));
    uint32_t i = 0;
    for (uint8_t type : types) write_u8(rdram_, group + StructureGroup::kLabel + i++, type);
    for (uint32_t k = 0; k < faces.size(); ++k) {
        build_face(rdram_, gate_faces_end_, faces[k]);
        write_u32(rdram_, group + StructureGroup::kFaces + 4 * k, gate_faces_end_);
        gate_faces_end_ += SR::kSize;
    }
    write_u8(rdram_, group + StructureGroup::kFaceCount, static_cast<uint8_t>(faces.size()));
    write_u8(rdram_, group + StructureGroup::kKey, tracks_side ? 1 : 0);
    gGroupStructuresEnd.set(rdram_, gate_faces_end_);
    gStructureGroupsEnd.set(rdram_, group + StructureGroup::kSize);
    return group;
}

uint32_t CollisionWorld::add_building(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t radius,
                                      const std::vector<FaceSpec>& faces) {
    const uint32_t building = gWord_803F7654.get(rdram_);
    write_u32(rdram_, building + BuildingRecord::kFacesStart, building_faces_end_);
    for (const FaceSpec& face : faces) {
        build_face(rdram_, building_faces_end_, face);
        building_faces_end_ += SR::kSize;
    }
    write_u32(rdram_, building + BuildingRecord::kFacesEnd, building_faces_end_);
    write_s32(rdram_, building + BuildingRecord::kRadius, radius);
    write_s32(rdram_, building + BuildingRecord::kX, x);
    write_s32(rdram_, building + BuildingRecord::kY, y);
    write_s32(rdram_, building + BuildingRecord::kZ, z);
    write_s32(rdram_, building + BuildingRecord::kKind, kind);
    gWord_803F7654.set(rdram_, building + BuildingRecord::kSize);
    return building;
}

void CollisionWorld::set_rules(std::initializer_list<std::array<uint32_t, 3>> rules) {
    uint32_t rule = BuildingKindRule::kFirst;
    for (const auto& r : rules) {
        write_u32(rdram_, rule + BuildingKindRule::kLevel, r[0]);
        write_u32(rdram_, rule + BuildingKindRule::kKind, r[1]);
        write_u32(rdram_, rule + BuildingKindRule::kMask, r[2]);
        rule += BuildingKindRule::kSize;
    }
    write_u32(rdram_, rule + BuildingKindRule::kMask, 0);
}

void CollisionWorld::set_grid(int32_t cell_x, int32_t cell_z, int16_t width, uint16_t height) {
    const uint32_t grid = GridInfo::at(2);
    write_s32(rdram_, grid + GridInfo::kCellX, cell_x);
    write_s32(rdram_, grid + GridInfo::kCellZ, cell_z);
    write_s16(rdram_, grid + GridInfo::kWidth, width);
    write_u16(rdram_, grid + GridInfo::kHeight, height);
}

void CollisionWorld::set_cells(bool set_a, const std::vector<std::vector<FaceSpec>>& cells) {
    const uint32_t words = set_a ? gCellStructuresB.address : gCellStructuresA.address;
    uint32_t face = set_a ? kCellArea : kCellArea + 0x8000;
    const uint32_t count = set_a ? 100 : 101;
    for (uint32_t c = 0; c <= count; ++c) {
        write_u32(rdram_, words + 4 * c, face);
        if (c < cells.size()) {
            for (const FaceSpec& spec : cells[c]) {
                build_face(rdram_, face, spec);
                face += SR::kSize;
            }
        }
    }
}

uint32_t CollisionWorld::add_main_box(uint8_t type, int32_t x, int32_t y, int32_t z, int32_t radius, int8_t enabled) {
    const uint32_t record = CollisionBox::table_at(main_boxes_++);
    write_s32(rdram_, record, x);
    write_s32(rdram_, record + 4, y);
    write_s32(rdram_, record + 8, z);
    write_s32(rdram_, record + CollisionBox::kRadius, radius);
    write_u8(rdram_, record + CollisionBox::kType, type);
    write_s8(rdram_, record + CollisionBox::kEnabled, enabled);
    return record;
}

uint32_t CollisionWorld::add_extra_box(uint8_t owner, int32_t x, int32_t y, int32_t z, int32_t radius, int8_t active,
                                       uint16_t id) {
    const uint32_t record = CollisionBox::extra_at(extra_boxes_++);
    write_s32(rdram_, record, x);
    write_s32(rdram_, record + 4, y);
    write_s32(rdram_, record + 8, z);
    write_s32(rdram_, record + CollisionBox::kRadius, radius);
    write_u16(rdram_, record + CollisionBox::kDamage, id);
    write_u8(rdram_, record + CollisionBox::kOwner, owner);
    write_s8(rdram_, record + CollisionBox::kActive, active);
    return record;
}

uint32_t CollisionWorld::write_box_source(uint16_t main_radius, const std::vector<BoxItem>& items, uint32_t at) {
    write_u16(rdram_, at + CollisionBoxSource::kMainRadius, main_radius);
    uint32_t item = at + CollisionBoxSource::kItems;
    for (const BoxItem& box : items) {
        write_s16(rdram_, item + CollisionBoxSource::kX, box.x);
        write_s16(rdram_, item + CollisionBoxSource::kY, box.y);
        write_s16(rdram_, item + CollisionBoxSource::kZ, box.z);
        write_u16(rdram_, item + CollisionBoxSource::kRadius, box.radius);
        write_u16(rdram_, item + CollisionBoxSource::kId, box.id);
        write_u16(rdram_, item + CollisionBoxSource::kPartCount, static_cast<uint16_t>(box.parts.size()));
        for (uint32_t k = 0; k < box.parts.size(); ++k)
            write_u32(rdram_, item + CollisionBoxSource::kParts + 4 * k, box.parts[k]);
        item += CollisionBoxSource::item_size(static_cast<uint32_t>(box.parts.size()));
    }
    return item;
}

void CollisionWorld::begin_query(int32_t x, int32_t y, int32_t z) {
    const uint32_t q = CollisionQuery::kInstance;
    write_s32(rdram_, q + CollisionQuery::kX, x);
    write_s32(rdram_, q + CollisionQuery::kY, y);
    write_s32(rdram_, q + CollisionQuery::kZ, z);
    write_u32(rdram_, q + CollisionQuery::kNoRecoilList, kIgnoreList);
    set_range(CollisionQuery::kNoContactA, CollisionQuery::kNoContactB);
    for (uint32_t offset = CollisionQuery::kRecoil; offset <= CollisionQuery::kPinned; ++offset)
        write_u8(rdram_, q + offset, 0);
    write_u8(rdram_, q + CollisionQuery::kStrength, 1);
}

void CollisionWorld::set_range(uint16_t a, uint16_t b) {
    write_u16(rdram_, CollisionQuery::field(CollisionQuery::kContactAngleA), a);
    write_u16(rdram_, CollisionQuery::field(CollisionQuery::kContactAngleB), b);
}

uint16_t CollisionWorld::range_a() const {
    return read_u16(rdram_, CollisionQuery::field(CollisionQuery::kContactAngleA));
}
uint16_t CollisionWorld::range_b() const {
    return read_u16(rdram_, CollisionQuery::field(CollisionQuery::kContactAngleB));
}
uint8_t CollisionWorld::query_byte(uint32_t offset) const { return read_u8(rdram_, CollisionQuery::field(offset)); }

CollisionTest::CollisionTest() : world(rdram()) {
    code_segment::seed_arcsin_tables(rdram());
    auto fake = [this](const char* name, GuestFake::Body body) {
        fakes_.push_back(std::make_unique<GuestFake>(name, std::move(body)));
    };
    fake("func_802BCCD4", [this](uint8_t*, GuestCpuContext* c) {
        const uint32_t number = c->u32(reg::fp) & 0xFF;
        ++hit_list_adds;
        for (uint32_t hit : hits)
            if (hit == number) return;
        hits.push_back(number);
    });
    fake("func_802BCBD8", [this](uint8_t*, GuestCpuContext*) {
        hits.clear();
        ++first_list_empties;
    });
    fake("func_802BCC10", [this](uint8_t*, GuestCpuContext*) { ++second_list_empties; });
    fake("func_802A6274", [this](uint8_t*, GuestCpuContext* c) {
        effects.push_back({c->u32(reg::t0), c->u32(reg::t1), c->s32(reg::t3), c->s32(reg::t4), c->s32(reg::t5)});
    });
    fake("func_802AB41C", [this](uint8_t*, GuestCpuContext* c) {
        c->set_u32(reg::a2, riders.count({c->u32(reg::t4), c->u32(reg::t8)}) != 0 ? 1 : 0);
    });
    fake("func_802BD8C8", [this](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::t1, skip_special_kind ? 1 : 0); });
}

}  // namespace qv::test
