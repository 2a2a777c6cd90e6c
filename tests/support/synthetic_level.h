// The synthetic image's level: the block of the first attract demo's level,
// the models it places (the driver, a vehicle of type 1 and one building),
// the ROM items its lists load, and what its start and play read of the code
// segment's data, all made by the tests' own writers.
//
// The layout, in the level data's units (32 world units; x east, z south):
//
//   - a flat square of 4 x 4 cells of 256 units from (0, 0) to (1024, 1024),
//     the ground at height 0 as terrain (grid B) and drawn as one textured
//     square per cell (a checker of kSyntheticGroundRgb's two colours);
//   - four walls along the edges, 64 units high, drawn as boxes 4 units
//     thick from 6 to 10 units inside each edge (kSyntheticWallRgb), their
//     collision faces on the inner sides at 10 and 1014;
//   - the driver's start in the middle, kSyntheticLevelStart, facing north-
//     west (-x, +z: heading kSyntheticStartHeading), where the demo's
//     snapshot also puts the driver; the follow camera starts behind the
//     driver (its yaw of 135 degrees puts the eye at +x, -z) and looks the
//     same way;
//   - a parked vehicle of type 1 (kSyntheticVehicle, kType1ModelRgb) a short
//     walk ahead of the start (181 units; the demo's walk of a second stops
//     short of it), facing the same way: the driver boards it by walking
//     into it, and driving it straight on reaches the building;
//   - beyond it, on the same line, building model 1 (kSyntheticBuilding): a
//     box of 96 x 96 units, 128 high (kSyntheticBuildingRgb), of one part
//     with four solid wall faces, of strength 2, which the game data's
//     damage rule for a type 1 vehicle lets one hit at speed wreck; the
//     wrecked part shows as a low slab
//     (kSyntheticRubbleRgb);
//   - a second one of the same model in the opposite corner, behind the
//     start (kSyntheticSecondBuilding).
//
// The level's objective is to destroy its buildings (kind 4), both of them,
// within an hour: a level start from the front end shows the briefing and
// counts in, and the objective check counts the buildings destroyed as they
// fall. The vehicle placed as type 1 is the type chosen on the vehicle
// selection (gSelectedVehicleType).
//
// Every display list, vertex run and texture of the block and of the models
// lies 8-byte aligned (the geometry processor drops an address's low three
// bits), in a block whose length keeps the heap after it aligned. Colours
// are 0xRRGGBB with each channel 0 or 255, which the 16-bit frame buffer
// keeps exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/rom_item_store.h"
#include "tests/support/synthetic_rom_block.h"

namespace qv::test {

inline constexpr uint8_t kSyntheticDemoLevel = 3;
// The demo level's range: the level block as two gzip members.
inline constexpr SyntheticRomBlock kSyntheticDemoLevelData{0x004BFD60, 0x3D60};
// The model sections of the driver (type 0) and of type 1, two gzip members each.
inline constexpr SyntheticRomBlock kSyntheticDriverModel{0x00491E00, 0xBD0};
inline constexpr SyntheticRomBlock kSyntheticType1Model{0x004929D0, 0x19C0};
// The overlay module's model section (the hidden item a level holds), two gzip members.
inline constexpr SyntheticRomBlock kSyntheticHiddenItemModel{0x0048FE90, 0x530};
// The building models: the directory of 512 offsets from its own start, then the models.
inline constexpr uint32_t kSyntheticBuildingDirectory = 0x006EC4C0;
inline constexpr uint16_t kSyntheticBuildingModel = 1;
// The ground's texture: a ROM item of 32 x 32 16-bit texels.
inline constexpr uint32_t kSyntheticGroundTextureItem = 3000;

struct LevelPoint {
    int16_t x, y, z;  // units of 32 world units
};
inline constexpr uint16_t kSyntheticGridCells = 4;
inline constexpr int16_t kSyntheticCellUnits = 256;
inline constexpr LevelPoint kSyntheticLevelStart{512, 0, 512};
inline constexpr uint16_t kSyntheticStartHeading = 3584;  // 12-bit, 0 facing +z, 1024 +x
inline constexpr LevelPoint kSyntheticVehicle{384, 0, 640};
inline constexpr uint16_t kSyntheticVehicleHeading = 3584;
inline constexpr LevelPoint kSyntheticBuilding{224, 0, 800};
inline constexpr LevelPoint kSyntheticSecondBuilding{800, 0, 224};
inline constexpr uint32_t kSyntheticBuildings = 2;
inline constexpr uint8_t kSyntheticLevelKind = 4;            // destroy the buildings
inline constexpr uint16_t kSyntheticTimeLimit = 36000;       // tenths of a second
inline constexpr int16_t kSyntheticBuildingHalfSize = 48;
inline constexpr int16_t kSyntheticBuildingHeight = 128;
// What destroying one of the buildings pays.
inline constexpr uint32_t kSyntheticBuildingMoney = 1000;
inline constexpr int16_t kSyntheticWallHeight = 64;
inline constexpr int16_t kSyntheticWallInset = 10;  // the walls' inner sides from each edge

// The colours the level shows.
inline constexpr uint32_t kSyntheticGroundRgb[2] = {0x00FF00, 0x0000FF};
inline constexpr uint32_t kSyntheticWallRgb = 0xFF0000;
inline constexpr uint32_t kSyntheticBuildingRgb = 0xFFFF00;
inline constexpr uint32_t kSyntheticRubbleRgb = 0x00FFFF;

// The demo level's block, inflated.
std::vector<uint8_t> synthetic_demo_level();
// The start level's block (level 0's), inflated: the demo level's with the
// span the game sags on level 0 (record 1 of the movable sub-objects, seven
// nodes, each a matrix of the level's banks, its corners of no extent at the
// origin, so no vehicle loads it), and its two gzip members placed in `range`.
std::vector<uint8_t> synthetic_start_level();
void place_synthetic_start_level(std::vector<uint8_t>& rom, const SyntheticRomBlock& range);
// Building model 1 as it lies unpacked (the building type of the placement).
std::vector<uint8_t> synthetic_building_model();
// The ground texture's texels, big-endian 16-bit RGBA.
std::vector<uint8_t> synthetic_ground_texture();
// The HUD's building sprite's texels, big-endian 16-bit RGBA: a yellow box with a clear border.
std::vector<uint8_t> synthetic_hud_sprite();
// The demo's snapshot of the driver (178 bytes): the motion record at rest
// as the driver's init leaves it at the level's start, then x, y and z
// (world units, big-endian).
std::vector<uint8_t> synthetic_driver_snapshot();

// The hidden item's model section as it lies unpacked: the offset words of
// its vertices (segment 6 of its list, moved by the item's position) and of
// its list, then a small box in kSyntheticHiddenItemRgb drawn under the
// item's matrix (segment 7). The image's hidden items all lie in level 0 (the
// start level), which loads it.
inline constexpr uint32_t kSyntheticHiddenItemRgb = 0xFFFFFF;
std::vector<uint8_t> synthetic_hidden_item_model();

// The ROM items the level's lists and its HUD load (the vehicle tint
// texture, the ground's and the building sprite's), none for any other item.
std::optional<RomItem> synthetic_level_item(uint32_t item);
// A vehicle type's model section (driven_model_section) in the range, as two
// gzip members: its first half, then the rest.
void place_synthetic_model_section(std::vector<uint8_t>& rom, uint32_t type, const SyntheticRomBlock& range);
// Places in the image: the two model sections, the hidden item's, the
// building directory with its model and the level block.
void place_synthetic_level(std::vector<uint8_t>& rom);

// What the level's start and play read of the code segment's data, written
// into guest memory: the driving path's data (seed_driving_code_data, with
// the stick pushed up walking away from the camera), no marker quads, the
// level's mission (its kind, its target of kSyntheticBuildings and its time
// limit), the damage rule of type 1 against the buildings, the HUD's building
// sprite and count, the camera's constants with the on-foot preset, the
// view's zoom factor at 1 and the render-mode pairs of the models' copies.
void seed_synthetic_level_code_data(uint8_t* rdram);

}  // namespace qv::test
