#include "tests/support/synthetic_level.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "core/guest/guest_memory.h"
#include "tests/support/big_endian_bytes.h"
#include "tests/support/box_display_list.h"
#include "tests/support/building_type_builder.h"
#include "tests/support/code_segment.h"
#include "tests/support/driven_level.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/level_data_builder.h"
#include "tests/support/synthetic_rom.h"
#include "translated/game/game_records.h"
#include "translated/level/frame_world_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {

namespace {

constexpr int16_t kLevelUnits = kSyntheticGridCells * kSyntheticCellUnits;
constexpr uint32_t kCells = kSyntheticGridCells * kSyntheticGridCells;
constexpr int32_t kUnit = 32;  // world units per unit of the level data

// The world lists' materials: the ground of layer 0, the walls of layer 1.
constexpr uint32_t kGroundMaterial = 0, kWallMaterial = 1;
constexpr uint32_t kSegment8 = 0x08000000;  // the level block after its header
constexpr uint32_t kSegment9 = 0x09000000;  // a building model's display vertices
constexpr uint32_t kEndList = 0xB8000000;

// The ground texture: 16-texel squares of the two colours, repeated four
// times across a cell (s and t in texels x 32).
constexpr uint16_t kGroundTexels[2] = {0x07C1, 0x003F};  // 16-bit RGBA: green, blue
constexpr int16_t kGroundRepeat = 4 * 32 * 32;

// The camera: a zone over the whole level raises it to 80 units above the
// ground; every cell's geometry lies between heights 0 and 160.
constexpr int16_t kCameraZoneHeight = 80;
constexpr int16_t kCellLowest = 0, kCellHighest = 160;
constexpr code_segment::CameraPreset kOnFootCamera{3400, 0, 600};

// The driver's motion record at rest, as its init leaves it: the contact
// points' reach (units of 32 at the driver's scale) and the speed bands.
constexpr int16_t kDriverInnerReach = 30, kDriverOuterReach = 35;
constexpr int16_t kDriverSpeedBands[15] = {-40, 0, 2, 0, 40, 2, 40, 60, 2, 60, 80, 2, 80, 100, 2};

// The render-mode pairs of the models' copies: a source mode, the mode the copy draws with.
constexpr uint32_t kTranslucentModes[3][2] = {
    {0x00552078, 0x00552230}, {0x005049D8, 0x00504A50}, {0x00553078, 0x00553078}};

// The buildings' strength (their class: 1 would count them as money only,
// not as buildings) and the damage rule of a type 1 vehicle's damage box
// (its first) against them: any speed, the damage box's value times the
// speed times 255 / 16, divided by the strength, so that one hit at speed
// wrecks a building.
constexpr uint8_t kBuildingStrength = 2;
constexpr uint32_t kHitDamageRules = 0x80305E50;
constexpr uint8_t kAnySpeedRule = 253, kAnySpeedFactor = 255;

// The HUD's building sprite (set 6 of the sprite records, shown by levels of
// kind 4): one image of one 32-row band, a ROM item of 32 x 32 16-bit texels
// showing a yellow box, shown still; the count beside it as "destroyed/total".
constexpr uint32_t kHudSpriteRecords = 0x802F49F4, kHudSpriteRecordSize = 48, kBuildingSpriteSet = 6;
constexpr uint32_t kHudSpriteItem = 3001;
constexpr uint32_t kCountBuildingsFormat = 0x80309354;

// The vehicle tint texture the level start loads for type 1 (32 x 32, 16-bit, white).
constexpr uint32_t kTintTextureItem = 2712;


constexpr uint32_t kHeaderSize = LevelBlock::kHeaderSize;
constexpr uint32_t kCellHeights = 0x48;     // the header's offset of the visibility test's cell heights
constexpr uint32_t kHeaderMember = 0x200;  // the block's first gzip member: its header

uint32_t block_segment(uint32_t offset) { return kSegment8 + offset - kHeaderSize; }

// A wall along one edge: its drawn box, its collision faces on the inner side
// (one per grid cell it crosses) and those cells.
struct Wall {
    BoxBounds box;
    std::vector<FaceSpec> faces;
    std::vector<uint32_t> cells;
};

std::vector<Wall> walls() {
    constexpr int16_t kOuter = kSyntheticWallInset - 4, kInner = kSyntheticWallInset;
    constexpr int16_t kFar = kLevelUnits - kOuter, kNear = kLevelUnits - kInner;
    constexpr int16_t h = kSyntheticWallHeight;
    constexpr int32_t kCellWorld = kSyntheticCellUnits * kUnit, kHeightWorld = h * kUnit;
    std::vector<Wall> result = {
        {{kOuter, 0, kOuter, kFar, h, kInner}, {}, {}},  // south (least z), facing +z
        {{kOuter, 0, kNear, kFar, h, kFar}, {}, {}},     // north, facing -z
        {{kOuter, 0, kOuter, kInner, h, kFar}, {}, {}},  // west (least x), facing +x
        {{kNear, 0, kOuter, kFar, h, kFar}, {}, {}},     // east, facing -x
    };
    for (uint32_t k = 0; k < kSyntheticGridCells; ++k) {
        const int32_t from = static_cast<int32_t>(k) * kCellWorld, to = from + kCellWorld;
        const uint32_t last = kSyntheticGridCells - 1;
        // The faces count contacts from the level's inside: the far side of
        // the south and west walls, the origin's side of the others. Every
        // face's heading points to its origin's side, whichever side counts.
        FaceSpec south = wall_z(kInner * kUnit, from, to, kHeightWorld);
        south.origin_side = 0;
        FaceSpec north = wall_z(kNear * kUnit, from, to, kHeightWorld);
        FaceSpec west = wall_x(kInner * kUnit, from, to, kHeightWorld);
        west.origin_side = 0;
        FaceSpec east = wall_x(kNear * kUnit, from, to, kHeightWorld);
        result[0].faces.push_back(south);
        result[0].cells.push_back(k);
        result[1].faces.push_back(north);
        result[1].cells.push_back(last * kSyntheticGridCells + k);
        result[2].faces.push_back(west);
        result[2].cells.push_back(k * kSyntheticGridCells);
        result[3].faces.push_back(east);
        result[3].cells.push_back(k * kSyntheticGridCells + last);
    }
    return result;
}

// The ground square of cell c: its four corners at height 0, counter-clockwise from its least x and z.
std::vector<GuestVertex> ground_vertices(uint32_t cell) {
    const auto x0 = static_cast<int16_t>(cell % kSyntheticGridCells * kSyntheticCellUnits);
    const auto z0 = static_cast<int16_t>(cell / kSyntheticGridCells * kSyntheticCellUnits);
    const auto x1 = static_cast<int16_t>(x0 + kSyntheticCellUnits), z1 = static_cast<int16_t>(z0 + kSyntheticCellUnits);
    return {{x0, 0, z0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
            {x1, 0, z0, 0, kGroundRepeat, 0, 0xFF, 0xFF, 0xFF, 0xFF},
            {x1, 0, z1, 0, kGroundRepeat, kGroundRepeat, 0xFF, 0xFF, 0xFF, 0xFF},
            {x0, 0, z1, 0, 0, kGroundRepeat, 0xFF, 0xFF, 0xFF, 0xFF}};
}

// The world geometry: the display-list section (each chunk its material's
// set-up, then its geometry), the vertex section after it, and the chunk
// records of layers 0 (the ground, a cell chunk per cell) and 1 (the walls,
// a span chunk each over the cells along its edge).
struct WorldGeometry {
    LevelBytes lists, vertices, ground_chunks, wall_chunks;
};

WorldGeometry world_geometry(uint32_t lists_offset, uint32_t vertices_offset) {
    WorldGeometry g;
    auto chunk_words = [&](LevelBytes& records, const GfxRows& setup, const GfxRows& geometry, uint32_t material) {
        const uint32_t full = lists_offset + g.lists.size();
        g.lists.commands(setup);
        const uint32_t start = lists_offset + g.lists.size();
        g.lists.commands(geometry);
        records.u32({full, start, lists_offset + g.lists.size(), material});
    };
    for (uint32_t cell = 0; cell < kCells; ++cell) {
        const uint32_t first = block_segment(vertices_offset + g.vertices.size());
        g.vertices.vertices(ground_vertices(cell));
        chunk_words(g.ground_chunks, texture_setup(kSyntheticGroundTextureItem),
                    {load_vertices(first, 4), triangle(0, 1, 2), triangle(0, 2, 3)}, kGroundMaterial);
        g.ground_chunks.u32({cell});
    }
    for (const Wall& wall : walls()) {
        const uint32_t first = block_segment(vertices_offset + g.vertices.size());
        g.vertices.vertices(box_vertices(wall.box, kSyntheticWallRgb));
        chunk_words(g.wall_chunks, solid_colour_setup(), box_triangles(first), kWallMaterial);
        g.wall_chunks.u32({static_cast<uint32_t>(wall.cells.size())});
        for (uint32_t cell : wall.cells) g.wall_chunks.u32({cell});
    }
    return g;
}

// The sections the game reads by whole words (all but the byte-read placement lists and triggers).
bool read_by_words(uint32_t field) {
    return field != LevelBlock::kBuildingPlacements && field != LevelBlock::kTriggerVolumes &&
           field != LevelBlock::kLevelObjects;
}

// The sections that hold display lists or vertices.
bool holds_geometry(uint32_t field) {
    return (field >= LevelBlock::kDisplayLists && field < LevelBlock::kLayerPrologue + 4) ||
           (field >= LevelBlock::kEntryLists && field < LevelBlock::kCellChunks);
}

uint32_t header_offset(const std::vector<uint8_t>& block, uint32_t field) {
    if (field == kHeaderSize) return static_cast<uint32_t>(block.size());
    return static_cast<uint32_t>(block[field] << 24 | block[field + 1] << 16 | block[field + 2] << 8 | block[field + 3]);
}

// Two gzip members of `contents`, split in the middle, the first of
// `first_size` bytes and both together of `stored_size`.
std::vector<uint8_t> two_members(const std::vector<uint8_t>& contents, size_t split, size_t first_size,
                                 size_t stored_size) {
    const auto middle = contents.begin() + static_cast<std::ptrdiff_t>(split);
    std::vector<uint8_t> members = make_gzip_member(std::vector<uint8_t>(contents.begin(), middle), first_size);
    const std::vector<uint8_t> more = make_gzip_member(std::vector<uint8_t>(middle, contents.end()), stored_size - first_size);
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

// The stored size of a gzip member of `contents`: the smallest multiple of 8 that holds it.
size_t member_size(const std::vector<uint8_t>& contents) {
    return (deflate_runs(contents).size() + 10 + 1 + 8 + 7) & ~size_t{7};
}

// The directory of 512 offsets from its start, model 1 right after it as two
// gzip members (its first half, then the rest); every other model empty.
void place_building_models(std::vector<uint8_t>& rom) {
    constexpr uint32_t kDirectoryEntries = 512, kDirectorySize = 4 * kDirectoryEntries;
    const std::vector<uint8_t> model = synthetic_building_model();
    const size_t split = model.size() / 2;
    const size_t first = member_size(std::vector<uint8_t>(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(split)));
    const size_t stored = first + member_size(std::vector<uint8_t>(model.begin() + static_cast<std::ptrdiff_t>(split), model.end()));
    std::vector<uint8_t> directory;
    for (uint32_t entry = 0; entry < kDirectoryEntries; ++entry) {
        const uint32_t offset = kDirectorySize + (entry > kSyntheticBuildingModel ? static_cast<uint32_t>(stored) : 0);
        for (int shift = 24; shift >= 0; shift -= 8) directory.push_back(static_cast<uint8_t>(offset >> shift));
    }
    place_in_rom(rom, kSyntheticBuildingDirectory, directory);
    place_in_rom(rom, kSyntheticBuildingDirectory + kDirectorySize, two_members(model, split, first, stored));
}

// The level block as two gzip members at the start of the level's range: the
// header in the first, the sections in the second.
void place_level_block(std::vector<uint8_t>& rom) {
    const std::vector<uint8_t> block = synthetic_demo_level();
    place_in_rom(rom, kSyntheticDemoLevelData.rom,
                 two_members(block, kHeaderSize, kHeaderMember, kSyntheticDemoLevelData.stored_length));
}

}  // namespace

std::vector<uint8_t> synthetic_ground_texture() {
    std::vector<uint8_t> texels;
    for (uint32_t t = 0; t < 32; ++t) {
        for (uint32_t s = 0; s < 32; ++s) {
            const uint16_t texel = kGroundTexels[(s / 16 + t / 16) % 2];
            texels.push_back(static_cast<uint8_t>(texel >> 8));
            texels.push_back(static_cast<uint8_t>(texel));
        }
    }
    return texels;
}

std::vector<uint8_t> synthetic_driver_snapshot() {
    std::vector<uint8_t> snapshot(VehicleSnapshot::kSize, 0);
    auto put16 = [&](uint32_t at, int32_t value) {
        snapshot.at(at) = static_cast<uint8_t>(value >> 8);
        snapshot.at(at + 1) = static_cast<uint8_t>(value);
    };
    for (uint32_t field : {VehicleMotion::kHeading, VehicleMotion::kTravelDirection, VehicleMotion::kFollowAngle}) {
        put16(field, kSyntheticStartHeading);
    }
    snapshot[VehicleMotion::kSurfaceClass] = 1;
    snapshot[VehicleMotion::kHitStrength] = 1;
    // The three contact points the driver stands on and the three below them.
    for (const auto& [field, reach] : {std::pair{VehicleMotion::kInnerOffsets, kDriverInnerReach},
                                       std::pair{VehicleMotion::kOuterOffsets, kDriverOuterReach}}) {
        const int32_t offsets[6] = {reach, reach, -reach, reach, reach, -reach};
        for (uint32_t k = 0; k < 6; ++k) put16(field + 2 * k, offsets[k]);
    }
    for (uint32_t k = 0; k < std::size(kDriverSpeedBands); ++k) put16(VehicleMotion::kSpeedBands + 2 * k, kDriverSpeedBands[k]);
    const LevelPoint& p = kSyntheticLevelStart;
    uint32_t at = VehicleSnapshot::kPosition;
    for (int32_t units : {p.x, p.y, p.z}) {
        const auto world = static_cast<uint32_t>(units * kUnit);
        for (int shift = 24; shift >= 0; shift -= 8) snapshot.at(at++) = static_cast<uint8_t>(world >> shift);
    }
    return snapshot;
}

namespace {

// The start level's span (level 0's sagging span, record 1 of its movable
// sub-objects): seven nodes, each a matrix of the banks, and corners of no
// extent at the level's origin, where no vehicle comes, so it never sags.
constexpr uint32_t kSpanNodes = 7, kNodeMatrixSize = 64;
constexpr uint32_t kSpanCorners = 2, kSpanNodeKeys = 20;  // offsets in the record

// The matrix banks' section: the banks' size word, then, for the start
// level, its span as the one point group (the last, without points), which
// is also the one movable sub-object.
LevelBytes matrix_banks(bool span) {
    if (!span) return LevelBytes{}.u32({0});
    static_assert(kSpanCorners + 16 <= kSpanNodeKeys, "the corners lie before the nodes' keys");
    LevelBytes banks = LevelBytes{}.u32({kSpanNodes * kNodeMatrixSize});
    // The last group (and the chain's last record), its corners, its nodes' matrices, no points.
    banks.s16({PointGroup::kLastId}).zeros(kSpanNodeKeys - 2);
    for (uint32_t node = 0; node < kSpanNodes; ++node) banks.u16({node * kNodeMatrixSize});
    banks.zeros(PointGroup::kItemCount - kSpanNodeKeys - 2 * kSpanNodes).u32({0});
    return banks;
}

std::vector<uint8_t> synthetic_level_block(bool span) {
    // The collision grid's faces: the walls' inner sides, cell by cell.
    std::vector<std::vector<FaceSpec>> cell_faces(kCells);
    for (const Wall& wall : walls()) {
        for (size_t k = 0; k < wall.cells.size(); ++k) cell_faces[wall.cells[k]].push_back(wall.faces[k]);
    }
    const std::vector<VehiclePlacementSpec> vehicles = {
        {0, kSyntheticLevelStart.x, kSyntheticLevelStart.y, kSyntheticLevelStart.z,
         static_cast<int16_t>(kSyntheticStartHeading)},
        {1, kSyntheticVehicle.x, kSyntheticVehicle.y, kSyntheticVehicle.z, static_cast<int16_t>(kSyntheticVehicleHeading)}};
    LevelBlockBytes block = driven_level_block(kSyntheticGridCells, kSyntheticCellUnits * kUnit, vehicles, cell_faces);

    // The terrain, the camera zones (two halves of the level), every cell's
    // height range and the vehicles, their list padded to a word (the game
    // reads whole 9-byte entries only).
    block.grid(LevelBlock::kGridB, kSyntheticGridCells, kSyntheticGridCells, kSyntheticCellUnits, kSyntheticCellUnits);
    block.section(LevelBlock::kGridBChain, terrain_chain(flat_terrain(kSyntheticGridCells, kSyntheticCellUnits)));
    constexpr int16_t kLast = kLevelUnits - 1, kHalf = kLevelUnits / 2;
    block.section(LevelBlock::kCameraZones,
                  LevelBytes{}.s16({0, 0, kLast, kHalf - 1, kCameraZoneHeight, 0, kHalf, kLast, kLast, kCameraZoneHeight}));
    LevelBytes heights;
    for (uint32_t cell = 0; cell < kCells; ++cell) heights.s16({kCellLowest, kCellHighest});
    block.section(kCellHeights, heights);
    LevelBytes placements;
    for (const VehiclePlacementSpec& p : vehicles) placements.u8({p.type}).s16({p.x, p.y, p.z, p.heading});
    block.section(LevelBlock::kVehiclePlacements, placements.pad_to(4));

    // The level-object flag byte (none, padded so that the matrix banks' size
    // word lies on a word), the buildings, the trigger volumes' default byte
    // (no volumes; the section holds nothing else) and the matrix banks' size
    // word (none, also the empty list of movable sub-objects; the start
    // level's span), padded so that the display lists after it start on 8
    // bytes.
    LevelBytes buildings;
    for (const LevelPoint& at : {kSyntheticBuilding, kSyntheticSecondBuilding}) {
        buildings.u16({static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y), static_cast<uint16_t>(at.z),
                       kSyntheticBuildingModel})
            .u8({0, 0})    // not a target
            .u16({0, 0});  // the vertices move with the placement; no motion
    }
    LevelBytes objects = LevelBytes{}.u8({0});
    while ((objects.size() + buildings.size() + 1) % 4 != 0) objects.u8({0});
    block.section(LevelBlock::kLevelObjects, objects)
        .section(LevelBlock::kBuildingPlacements, buildings)
        .section(LevelBlock::kTriggerVolumes, LevelBytes{}.u8({0}));
    block.section(LevelBlock::kMatrixBanks, matrix_banks(span));
    const uint32_t banks = block.offset_of(LevelBlock::kMatrixBanks);
    block.section(LevelBlock::kMatrixBanks, matrix_banks(span).pad_to(8, banks));

    // The geometry (its vertices after the lists) and the four entry lists, ended at once.
    const uint32_t lists = block.offset_of(LevelBlock::kDisplayLists);
    const uint32_t lists_size = world_geometry(lists, 0).lists.size();
    const WorldGeometry geometry = world_geometry(lists, lists + lists_size);
    block.section(LevelBlock::kDisplayLists, geometry.lists)
        .section(LevelBlock::kDisplayListsEnd, geometry.vertices);
    for (uint32_t list = 0; list < 4; ++list) {
        block.section(LevelBlock::kEntryLists + 4 * list, LevelBytes{}.u32({kEndList, 0}));
    }
    block.section(LevelBlock::kCellChunks, geometry.ground_chunks)
        .section(LevelBlock::kSpanChunks + 4, geometry.wall_chunks);
    // The block's length a multiple of 16, so that what the heap takes after it stays aligned.
    const uint32_t tail = block.offset_of(LevelBlock::kHeaderSize - 4);
    block.section(LevelBlock::kHeaderSize - 4, LevelBytes{}.pad_to(16, tail));

    std::vector<uint8_t> bytes = block.bytes();
    for (uint32_t field = 0x20; field < kHeaderSize; field += 4) {
        const uint32_t start = header_offset(bytes, field), end = header_offset(bytes, field + 4);
        if (end > start && read_by_words(field) && start % 4 != 0) throw std::logic_error("level sections lie on words");
        if (end > start && holds_geometry(field) && start % 8 != 0) {
            throw std::logic_error("the level's display lists and vertices lie on 8 bytes");
        }
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> synthetic_demo_level() { return synthetic_level_block(false); }

std::vector<uint8_t> synthetic_start_level() { return synthetic_level_block(true); }

void place_synthetic_start_level(std::vector<uint8_t>& rom, const SyntheticRomBlock& range) {
    place_in_rom(rom, range.rom, two_members(synthetic_start_level(), kHeaderSize, kHeaderMember, range.stored_length));
}

std::vector<uint8_t> synthetic_building_model() {
    // Written into a scratch guest memory by the building type writer, at an 8-aligned address.
    std::vector<uint8_t> scratch(kRdramSize, 0);
    constexpr uint32_t kType = 0x80100000;
    constexpr int16_t s = kSyntheticBuildingHalfSize, h = kSyntheticBuildingHeight, kRubble = 16;
    BuildingTypeSpec spec;
    spec.part_count = 1;
    spec.radius = 100;
    spec.building_class = kBuildingStrength;  // a counted building, of strength 2
    spec.money = kSyntheticBuildingMoney;
    std::vector<GuestVertex> vertices = box_vertices({-s, 0, -s, s, h, s}, kSyntheticBuildingRgb);
    const std::vector<GuestVertex> rubble = box_vertices({-s, 0, -s, s, kRubble, s}, kSyntheticRubbleRgb);
    vertices.insert(vertices.end(), rubble.begin(), rubble.end());
    spec.vertices = vertices;
    const Pivot corners[4] = {{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}};
    std::copy(std::begin(corners), std::end(corners), std::begin(spec.corners));
    const int16_t footprint[4] = {-s, -s, s, s};
    std::copy(std::begin(footprint), std::end(footprint), std::begin(spec.footprint));
    spec.commands = solid_colour_setup();
    // Standing: the box while part 1's damage is below 100; wrecked: the slab.
    spec.parts = {{{{1, 0, 99}}, box_triangles(kSegment9), {}},
                  {{{1, 1, 100}}, box_triangles(kSegment9 + 8 * kGuestVertexSize), {}}};
    spec.fall_depths = {0};
    spec.pivots = {{0, 0, 0}};
    spec.heights = {h};
    // The four sides, facing out; a vehicle meets them from either side.
    const int16_t far = static_cast<int16_t>(3 * s), top = static_cast<int16_t>(2 * h);
    spec.part_faces = {
        {{-s, 0, -s, -s, 0, far, -s, top, -s}, 3072},  // west
        {{s, 0, -s, s, 0, far, s, top, -s}, 1024},     // east
        {{-s, 0, -s, far, 0, -s, -s, top, -s}, 2048},  // north (least z)
        {{-s, 0, s, far, 0, s, -s, top, s}, 0},        // south
    };
    const BuildingTypeLayout layout = write_building_type(scratch.data(), kType, spec);
    std::vector<uint8_t> bytes;
    for (uint32_t address = kType; address < layout.end; ++address) bytes.push_back(read_u8(scratch.data(), address));
    return bytes;
}

std::vector<uint8_t> synthetic_hud_sprite() {
    constexpr uint16_t kYellow = 0xFFC1, kClear = 0x0000;  // 16-bit RGBA
    constexpr uint32_t kBorder = 4;
    std::vector<uint8_t> texels;
    for (uint32_t t = 0; t < 32; ++t) {
        for (uint32_t s = 0; s < 32; ++s) {
            const bool inside = s >= kBorder && s < 32 - kBorder && t >= kBorder && t < 32 - kBorder;
            const uint16_t texel = inside ? kYellow : kClear;
            texels.push_back(static_cast<uint8_t>(texel >> 8));
            texels.push_back(static_cast<uint8_t>(texel));
        }
    }
    return texels;
}

std::optional<RomItem> synthetic_level_item(uint32_t item) {
    if (item == kTintTextureItem) return stored_item(std::vector<uint8_t>(0x800, 0xFF));
    if (item == kHudSpriteItem) return stored_item(synthetic_hud_sprite());
    if (item == kSyntheticGroundTextureItem) return stored_item(synthetic_ground_texture());
    return std::nullopt;
}

std::vector<uint8_t> synthetic_hidden_item_model() {
    constexpr uint32_t kVertices = 0x40;
    constexpr uint32_t kList = kVertices + 8 * kGuestVertexSize;
    constexpr int16_t kHalf = 16, kHeight = 32;
    std::vector<uint8_t> section(kList, 0);
    size_t at = kVertices;
    for (const GuestVertex& vertex : box_vertices({-kHalf, 0, -kHalf, kHalf, kHeight, kHalf}, kSyntheticHiddenItemRgb)) {
        const auto bytes = guest_vertex_bytes(vertex);
        std::copy(bytes.begin(), bytes.end(), section.begin() + static_cast<std::ptrdiff_t>(at));
        at += kGuestVertexSize;
    }
    GfxRows list = solid_colour_setup();
    list.push_back({0x01040040, 0x07000000});  // model view, push, multiply: the item's matrix
    list = list + box_triangles(0x06000000);
    list.push_back({0xBD000000, 0});  // pop
    list.push_back({kEndList, 0});
    for (const GfxRow& row : list) {
        section.resize(section.size() + 8);
        put_u32(section, section.size() - 8, row.w0);
        put_u32(section, section.size() - 4, row.w1);
    }
    // The vertices and their end, the list and its end, the list drawn.
    const uint32_t end = static_cast<uint32_t>(section.size());
    const uint32_t words[] = {kVertices, kList, kList, end, kList};
    for (uint32_t i = 0; i < std::size(words); ++i) put_u32(section, ModelSection::kModel + 4 * i, words[i]);
    return section;
}

void place_synthetic_model_section(std::vector<uint8_t>& rom, uint32_t type, const SyntheticRomBlock& range) {
    const std::vector<uint8_t> section = driven_model_section(type);
    place_in_rom(rom, range.rom, two_members(section, section.size() / 2, range.stored_length / 2, range.stored_length));
}

void place_synthetic_level(std::vector<uint8_t>& rom) {
    place_synthetic_model_section(rom, 0, kSyntheticDriverModel);
    place_synthetic_model_section(rom, 1, kSyntheticType1Model);
    const std::vector<uint8_t> hidden_item = synthetic_hidden_item_model();
    place_in_rom(rom, kSyntheticHiddenItemModel.rom,
                 two_members(hidden_item, hidden_item.size() / 2, kSyntheticHiddenItemModel.stored_length / 2,
                             kSyntheticHiddenItemModel.stored_length));
    place_building_models(rom);
    place_level_block(rom);
}

void seed_synthetic_level_code_data(uint8_t* rdram) {
    // The driving path's data, and no marker quads (a level byte of 0xFF ends them).
    seed_driving_code_data(rdram, code_segment::kStickAwayFromCamera);
    write_u8(rdram, MarkerQuad::kFirst + MarkerQuad::kLevel, MarkerQuad::kTableEnd);
    const uint32_t mission = LevelMission::at(kSyntheticDemoLevel);
    write_u8(rdram, mission + LevelMission::kKind, kSyntheticLevelKind);
    write_u32(rdram, mission + LevelMission::kTarget, kSyntheticBuildings);
    write_u16(rdram, mission + LevelMission::kTimeLimit, kSyntheticTimeLimit);
    code_segment::seed_camera_constants(rdram);
    code_segment::seed_camera_preset(rdram, 0, kOnFootCamera);
    gCameraZoom.set(rdram, 1.0f);  // the eye at the preset's distance, not on the player
    write_u8(rdram, kHitDamageRules + 0, 1);  // the attacker: type 1
    write_u8(rdram, kHitDamageRules + 1, 1);  // its damage box
    write_u8(rdram, kHitDamageRules + 2, kAnySpeedRule);
    write_u8(rdram, kHitDamageRules + 3, kAnySpeedFactor);
    // The HUD's building sprite: one image (+0x04) of the band item (+0x06),
    // one band per slot (+0x2C), no flags (+0x2D), one frame (+0x1A) of image
    // 1 (+0x1B) held for a retrace at a time (+0x26).
    const uint32_t sprite = kHudSpriteRecords + kBuildingSpriteSet * kHudSpriteRecordSize;
    write_u8(rdram, sprite + 0x04, 1);
    write_u16(rdram, sprite + 0x06, kHudSpriteItem);
    write_u8(rdram, sprite + 0x1A, 1);
    write_u8(rdram, sprite + 0x1B, 1);
    write_u8(rdram, sprite + 0x26, 1);
    write_f32(rdram, sprite + 0x28, 1.0f);
    write_u8(rdram, sprite + 0x2C, 1);
    FrontEndData(rdram).text_at(kCountBuildingsFormat, "%d/%d");
    // The render modes the model copies of the level's vehicles translate
    // (the vehicle records of a level of another kind than 1 take them).
    for (uint32_t pair = 0; pair < std::size(kTranslucentModes); ++pair) {
        write_u32(rdram, gWord_802FC060.at(2 * pair), kTranslucentModes[pair][0]);
        write_u32(rdram, gWord_802FC060.at(2 * pair + 1), kTranslucentModes[pair][1]);
    }
}

}  // namespace qv::test
