// BuildingType blocks and BuildingRecords for the buildings pass, the
// texture animation, the geometry translation and the damage code: each
// section is written back to back after the 0x50-byte header, in the order
// the header's offset words name them, so that every start/end pair is
// consistent.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/display_list_expect.h"
#include "tests/support/geometry_records.h"

namespace qv::test {

struct PartCondition {
    uint16_t part;
    uint8_t sense;  // 0: holds for damage <= level; other: damage >= level
    uint8_t level;
};

struct PartEntrySpec {
    std::vector<PartCondition> conditions;
    GfxRows list_a;
    GfxRows list_b;
};

struct TextureAnimSpec {
    uint32_t image;
    uint8_t frame_count;
    uint8_t frame = 0;
    uint8_t mode = 0;
    uint8_t cross_fade = 0;
    uint32_t fraction = 0;
    uint16_t period_or_start = 1;
    uint16_t timer_or_end = 0;
    std::vector<uint32_t> frame_images = {};  // frames 1..n-1
};

struct Pivot {
    int16_t x, y, z;
};

// A PartSupport entry: the part, its threshold and its (supporter, weight) pairs.
struct SupportSpec {
    uint8_t part;
    uint8_t threshold;
    std::vector<std::pair<uint8_t, uint8_t>> supporters = {};
};

// A 25-byte part face item: the face's three points (s16 x, y, z each, units
// of 32 world units), its facing angle, and the bytes the building step gives
// the face it builds.
struct PartFaceSpec {
    int16_t points[9];
    uint16_t heading = 0;
    uint8_t deflect_side = 1;  // face +0x56
    uint8_t part = 1;          // face +0x52
    uint8_t deflects = 1;      // face +0x58: the face pushes a vehicle back
    uint8_t exposed_by = 0;    // face +0x57: 0 active from the start
    uint8_t two_sided = 1;     // face +0x55
};

struct BuildingTypeSpec {
    uint8_t debris_scale = 0;
    uint16_t motion_kind = 0;
    GfxRows commands = {};
    std::vector<TextureAnimSpec> anims = {};
    std::vector<Pivot> pivots = {};
    std::vector<std::vector<uint8_t>> effect_templates = {};  // 56 bytes each
    std::vector<std::vector<uint8_t>> debris_templates = {};  // 56 bytes each
    std::vector<PartEntrySpec> parts = {};
    std::vector<uint16_t> fall_depths = {};  // per part
    std::vector<int16_t> heights = {};
    std::vector<std::vector<int16_t>> surfaces = {};  // 9 s16 + part, gone packed by the builder
    Pivot corners[4] = {};
    int16_t footprint[4] = {};
    uint8_t building_class = 0;
    uint8_t tracker_symbol = 0;
    uint8_t protected_part = 0;
    int32_t money = 0;
    std::vector<SupportSpec> supports = {};  // after the heights
    std::vector<GuestVertex> vertices = {};   // the display vertices from +0x50, segment 9 of its lists
    std::vector<PartFaceSpec> part_faces = {};
    uint16_t radius = 0;                      // +0x02
    uint8_t part_count = 0;                   // +0x00
};

// A 56-byte effect template of part p that fires at the damage threshold
// (255: on every strong touch), with its cue.
std::vector<uint8_t> effect_template(uint8_t part, uint8_t threshold, uint8_t cue = 0);
// A standing surface of part p with all vertices at the origin.
std::vector<int16_t> part_surface(uint8_t part);

// Section addresses of a written type, for tests that look into it.
struct BuildingTypeLayout {
    uint32_t type = 0;
    uint32_t commands = 0, commands_end = 0;
    uint32_t anims = 0, anims_end = 0;
    uint32_t pivots = 0, effects = 0, debris = 0, parts = 0, depths = 0, heights = 0, surfaces = 0;
    uint32_t corners = 0, footprint = 0, supports = 0, part_faces = 0;
    std::vector<uint32_t> part_entries;  // the address of each entry
    std::vector<uint32_t> anim_entries;
    uint32_t end = 0;  // one past the block
};

// Writes the type at `type` (8-aligned) and returns its layout: the header,
// the display vertices from +0x50, the corners (which end the vertices), the
// footprint, the commands (both the shared block and the range whose textures
// the placement resolves), then the other sections in their header order.
BuildingTypeLayout write_building_type(uint8_t* rdram, uint32_t type, const BuildingTypeSpec& spec);

// Appends a BuildingRecord to the list (moving the end word) of the type, in
// the cell, at (x, y, z) with the base position the same; returns it.
uint32_t add_building_record(uint8_t* rdram, uint32_t type, uint8_t cell, int32_t x = 0, int32_t y = 0,
                             int32_t z = 0);

// The visible-cell list, ended by 0xFFFF.
void set_visible_cells(uint8_t* rdram, const std::vector<uint16_t>& cells);

}  // namespace qv::test
