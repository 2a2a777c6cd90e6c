#include "tests/support/world_fixture.h"

#include "core/guest/guest_memory.h"
#include "translated/vehicles/triangle_tests.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {
namespace {

void write_vertex(uint8_t* rdram, uint32_t address, Vertex v) {
    write_s32(rdram, address, v.x);
    write_s32(rdram, address + 4, v.y);
    write_s32(rdram, address + 8, v.z);
}

}  // namespace

WorldFixture::WorldFixture(uint8_t* rdram) : rdram_(rdram) {
    write_f64(rdram, vehicles::kPlaneHeightScale, 2000.0);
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
