// The world tables the ground and surface routines walk, seeded in guest
// memory for tests: the placed triangle list, the moving surfaces, the
// terrain grid, the level's surface list, the level bounds and the respawn
// points, and the plane height's scale K at 0x80305C50 (2000, which makes
// the plane height exact).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qv::test {

// A vertex in position units (1/32 world unit).
struct Vertex {
    int32_t x, y, z;
};

// Three vertices of a standing surface in units of 32 position units, its
// class and (in a terrain cell) its final mark.
struct SurfaceSpec {
    int16_t x[3], y[3], z[3];
    uint8_t surface_class = 1;
    uint8_t final_mark = 0;
};

struct RespawnSpec {
    uint8_t key;
    int16_t x, y, z;  // units of 32
};

class WorldFixture {
public:
    static constexpr uint32_t kPlacedArea = 0x80480000;
    static constexpr uint32_t kTerrainArea = 0x80490000;
    static constexpr uint32_t kLevelTriangleArea = 0x804A0000;
    static constexpr uint32_t kRespawnArea = 0x804B0001;  // packed records need no alignment

    // Empty lists, no terrain cells, K = 2000.
    explicit WorldFixture(uint8_t* rdram);

    // A level triangle at height h under (x, z): the point lies inside, away from its edges.
    static Vertex corner(int32_t x, int32_t z, int32_t h, int32_t v, int32_t size = 256);

    // Appends to the lists; each returns its record's address.
    uint32_t add_placed(Vertex a, Vertex b, Vertex c, uint8_t surface_class);
    uint32_t add_placed_flat(int32_t x, int32_t z, int32_t h, uint8_t surface_class);
    uint32_t add_moving(Vertex a, Vertex b, Vertex c, uint16_t owner);
    uint32_t add_moving_flat(int32_t x, int32_t z, int32_t h, uint16_t owner);
    uint32_t add_level_triangle(const SurfaceSpec& triangle);

    // The terrain grid: `cells` row by row, each cell's records followed by
    // the 4 bytes that separate it from the next.
    void set_terrain(int32_t cell_width, int32_t cell_depth, uint16_t columns, uint16_t rows,
                     const std::vector<std::vector<SurfaceSpec>>& cells);
    uint32_t terrain_record(uint32_t cell, uint32_t slot) const;

    void set_bounds(int16_t least_x, int16_t greatest_x, int16_t least_z, int16_t greatest_z);
    void set_respawn_points(std::initializer_list<RespawnSpec> points);

    // A flat surface in units of 32 under the unit point (x, z) at height h.
    static SurfaceSpec flat_surface(int16_t x, int16_t z, int16_t h, uint8_t surface_class = 1, uint8_t final_mark = 0);

private:
    void write_surface(uint32_t address, const SurfaceSpec& triangle);

    uint8_t* rdram_;
    std::vector<uint32_t> terrain_cells_;
};

}  // namespace qv::test
