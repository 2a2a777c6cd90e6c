// The world tables the ground and surface routines walk, seeded in guest
// memory for tests: the placed triangle list, the moving surfaces, the
// terrain grid, the level's surface list, the level bounds and the respawn
// points, and the plane height's scale K at 0x80305C50 (2000, which makes
// the plane height exact). CollisionWorld seeds what the collision code
// walks: faces in each face set, gate groups, buildings and their kind
// rules, the collision grid's cells, box tables and box sources.
#pragma once

#include <cstdint>
#include <array>
#include <initializer_list>
#include <vector>

#include <memory>
#include <set>
#include <utility>

#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_registry.h"
#include "tests/support/building_type_builder.h"
#include "tests/support/guest_fixture.h"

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

// A face as its StructureSource gives it: vertices in units of 32 world
// units (s16), the heading, and the bytes the builder takes from registers.
struct FaceSpec {
    int16_t a[3], b[3], c[3];  // x, y, z each
    uint16_t heading = 0;
    uint8_t two_sided = 0;    // +85
    uint8_t origin_side = 1;  // +86
    uint16_t part = 0;        // +82
    uint8_t group = 0;        // +79
    uint8_t extra = 0;        // +80
    uint8_t reveals = 0;      // +87
    uint8_t narrows = 0;      // +88
    uint8_t active = 1;       // +81
};

// A vertical wall square to the x axis at x (world units) facing the origin
// side, spanning z0..z1 and y 0..height (world units, multiples of 32).
FaceSpec wall_x(int32_t x, int32_t z0, int32_t z1, int32_t height, uint16_t heading = 3072);
// The same square to the z axis at z, spanning x0..x1, facing -z by default.
FaceSpec wall_z(int32_t z, int32_t x0, int32_t x1, int32_t height, uint16_t heading = 2048);

// The face builder's contract: fills the 96-byte record from the spec.
void build_face(uint8_t* rdram, uint32_t record, const FaceSpec& face);
// The builder as the guest calls it: t4 = record, t5 = StructureSource, the
// bytes in gp, t7, t2, t9, v0, t6, s1; t4 advances by 96.
void build_face_from_registers(uint8_t* rdram, GuestCpuContext* ctx);
// A 22-byte StructureSource with its two trailing bytes.
void write_face_source(uint8_t* rdram, uint32_t address, const FaceSpec& face, uint8_t byte20, uint8_t byte21);

struct BoxItem {
    int16_t x, y, z;
    uint16_t radius;  // units of 32
    uint16_t id;
    std::vector<uint32_t> parts;
};

// A placed building of a type: position and sphere (world units), kind,
// part count, cell, target flag and collision faces.
struct BuildingSpec {
    uint32_t type;
    int32_t kind = 0;
    int32_t x = 0, y = 0, z = 0, radius = 0;
    uint8_t parts = 1;
    uint8_t cell = 0;
    uint8_t target = 0;
    std::vector<FaceSpec> faces = {};
};
struct TriggerVolumeSpec {
    int32_t x, y, z, radius;
    uint8_t value;
    std::vector<uint8_t> types = {};
    uint8_t mode = 0;
    uint8_t building = 0;
    uint8_t enabled = 1;
};
// A debris piece entry: threshold, cue and size range.
struct DebrisPieceSpec {
    uint16_t threshold, cue;
    int32_t low, high;
};

class CollisionWorld {
public:
    static constexpr uint32_t kTypeArea = 0x80560000;
    static constexpr uint32_t kGateArea = 0x80500000;
    static constexpr uint32_t kCellArea = 0x80510000;
    static constexpr uint32_t kBuildingFaceArea = 0x80520000;
    static constexpr uint32_t kIgnoreList = 0x80530000;  // just the ending byte
    static constexpr uint32_t kSourceArea = 0x80540000;

    // Empty face sets and tables (both box tables ended at their first record),
    // a 4 x 4 grid of 8192-unit cells with no faces, no kind rules, an empty key
    // table, and a begun query at (0, 0, 0) with an empty ignore list.
    explicit CollisionWorld(uint8_t* rdram);

    uint32_t add_group_face(const FaceSpec& face);
    uint32_t add_array_face(const FaceSpec& face);
    // A gate group of its listed types and faces; returns the group's address.
    uint32_t add_gate_group(std::initializer_list<uint8_t> types, bool tracks_side,
                            const std::vector<FaceSpec>& faces);
    // A building: bounding centre and radius (world units), kind and faces.
    uint32_t add_building(int32_t kind, int32_t x, int32_t y, int32_t z, int32_t radius,
                          const std::vector<FaceSpec>& faces);
    // A building type block from kTypeArea (each in its own 4 KiB); returns its address.
    uint32_t add_building_type(const BuildingTypeSpec& type);
    uint32_t add_building(const BuildingSpec& building);
    // Appended to the trigger volumes, the objective records (count byte
    // raised) and the level target entries (the table kept ended).
    uint32_t add_trigger_volume(const TriggerVolumeSpec& volume);
    uint32_t add_objective(int32_t x, int32_t y, int32_t z, uint8_t done);
    uint32_t add_level_target(int8_t level, int32_t x, int32_t y, int32_t z, std::initializer_list<uint8_t> groups);
    // The debris tables and the cue list of the code segment.
    void set_debris_tables(std::initializer_list<std::pair<uint8_t, uint8_t>> counts,
                           std::initializer_list<DebrisPieceSpec> pieces, std::initializer_list<int8_t> cues);
    // The kind rules (the immunity table), ended by a zero mask.
    void set_rules(std::initializer_list<std::array<uint32_t, 3>> rules);
    // The grid and the faces of every cell of cell set A (0x803BDE40) or B (0x803BDCA8).
    void set_grid(int32_t cell_x, int32_t cell_z, int16_t width, uint16_t height);
    void set_cells(bool set_a, const std::vector<std::vector<FaceSpec>>& cells);

    // Box records written directly (as the registration and the draw leave them).
    uint32_t add_main_box(uint8_t type, int32_t x, int32_t y, int32_t z, int32_t radius, int8_t enabled = 1);
    uint32_t add_extra_box(uint8_t owner, int32_t x, int32_t y, int32_t z, int32_t radius, int8_t active = 1,
                           uint16_t id = 0);
    // A CollisionBoxSource at `at` (kSourceArea unless given); returns its end address.
    uint32_t write_box_source(uint16_t main_radius, const std::vector<BoxItem>& items, uint32_t at = kSourceArea);

    // The query record as a begin leaves it at (x, y, z) world units.
    void begin_query(int32_t x, int32_t y, int32_t z);
    void set_range(uint16_t a, uint16_t b);
    uint16_t range_a() const;
    uint16_t range_b() const;
    uint8_t query_byte(uint32_t offset) const;

private:
    uint8_t* rdram_;
    uint32_t gate_faces_end_;
    uint32_t building_faces_end_;
    uint32_t types_end_ = kTypeArea;
    uint32_t level_targets_ = 0;
    uint32_t main_boxes_ = 0;
    uint32_t extra_boxes_ = 0;
};

// A test of the collision code over a CollisionWorld, with its neighbours
// faked: the first hit list (hits, in the order added; hit_list_adds counts
// every add), the hit lists'
// emptying, the sprite effect start (effects: t0, t1, t3, t4, t5 of each),
// the support list (riders: {rider, carrier} pairs) and the level-50 kind
// rule (skip_special_kind). The arcsine tables are seeded.
class CollisionTest : public GuestTest {
protected:
    struct Effect {
        uint32_t descriptor, size;
        int32_t x, y, z;
    };

    CollisionTest();

    CollisionWorld world;
    std::vector<uint32_t> hits;
    int hit_list_adds = 0;
    int first_list_empties = 0;
    int second_list_empties = 0;
    std::vector<Effect> effects;
    std::set<std::pair<uint32_t, uint32_t>> riders;
    bool skip_special_kind = false;

private:
    std::vector<std::unique_ptr<GuestFake>> fakes_;
};

}  // namespace qv::test
