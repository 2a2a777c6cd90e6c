// What the synthetic image gives the level select and the vehicle selection:
// the globe's ROM block (its cell pictures, the quad field's and the marker
// pictures), the level records and the screens' constants in the front-end
// segment's data, the scene of one body (the globe, node 3, under the root),
// the level markers' texture list, the first level's record in the code
// segment's data, and a second vehicle model to choose from. All made by the
// tests' own writers at the game's addresses.
//
// The road through them, as a new game leaves the slot: the new-game
// sequence has played its level (kSyntheticIntroLevel, the first attract
// demo's, ranked 5 by the sequence) and the
// level select opens on level 0 (kSyntheticStartLevel). The intro level lists
// level 0 and the first level (kSyntheticFirstLevel) as its neighbours, so
// the globe's two paths join it to both; they lie along the equator, level 0
// at longitude 0, the intro level kSyntheticIntroLongitude and the first
// level kSyntheticFirstLevelLongitude degrees east: the stick pushed right
// moves the cursor from level 0 to the intro level, and on to the first
// level. The first level plays the demo level's block (its ROM range holds
// the same stored bytes) as kind kSyntheticFirstLevelKind (no bit of 0x81, so
// choosing it leads to the vehicle selection), allowing vehicle types 1 and
// 2. Level 0 plays as the first level does: its range holds the start
// level's block (the demo level's with the span the game sags on level 0),
// its record is the first level's and no row of the level tables names it,
// so confirming START leads to the vehicle selection and on to play.
//
// The first level lists the short level (kSyntheticShortLevel,
// kSyntheticShortLevelLongitude degrees east) as its one neighbour: once the
// first level has a result the globe joins the two and the stick pushed right
// moves the cursor on to it. The short level is the first level again (its
// kind, target, vehicles and block) with a limit of kSyntheticShortLevelTime,
// short enough for a run that stands still to see its timer run out.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/synthetic_rom_block.h"

namespace qv::test {

inline constexpr uint8_t kSyntheticStartLevel = 0;
inline constexpr uint8_t kSyntheticIntroLevel = 47;
inline constexpr uint8_t kSyntheticFirstLevel = 1;
inline constexpr float kSyntheticIntroLongitude = 40.0f;
inline constexpr float kSyntheticFirstLevelLongitude = 80.0f;
inline constexpr uint8_t kSyntheticFirstLevelKind = 4;   // destroy buildings
inline constexpr uint32_t kSyntheticFirstLevelTarget = 2;  // both of the level's buildings
// The time limit, tenths of a second: an hour, which a run on the software
// device (its frames late, the time counted by the retraces) never uses up.
inline constexpr uint16_t kSyntheticFirstLevelTime = 36000;
// The times (tenths, at most) that earn ranks 4, 3 and 2; any time within the
// limit earns rank 1 (and rank 4 only from the story's step 12 on). A run's
// drive earns rank 2, which only the comparison with these gives: neither the
// best rank a new slot can earn (3) nor the one any time within the limit
// earns (1). No drive comes near the rank-3 time, a second: the walk to the
// vehicle and the drives into both buildings take hundreds of the game's
// frames. None reaches the rank-2 time, 40 minutes, with a wide margin: the
// roads' own limits end a run whose play, the pause left out, lasts 24
// minutes (the walk, the boarding, the drive and the first hit 3 each, the
// pause's Start, its resume and the view of play after it 3 each, the second
// hit 6), and the level's clock counts no more than the screen's retraces. A
// minute on four cores, the drive takes many on a slow sanitized run.
inline constexpr uint16_t kSyntheticFirstLevelRankTimes[3] = {5, 10, 24000};
inline constexpr uint32_t kSyntheticFirstLevelVehicles = 1u << 1 | 1u << 2;
inline constexpr uint8_t kSyntheticShortLevel = 2;
inline constexpr float kSyntheticShortLevelLongitude = 120.0f;
// Tenths of a second: the time left counts the retraces, so this is real time in play, which a
// whole-game run stands through.
inline constexpr uint16_t kSyntheticShortLevelTime = 150;
// The ranges of the start level (level 0's in the game's table: the start
// level's block), the first level (level 1's), the intro level (level 47's)
// and the short level (level 2's), these three holding the demo level's
// stored block, and the globe's.
inline constexpr SyntheticRomBlock kSyntheticStartLevelData{0x004ACC10, 0x3DA0};
inline constexpr SyntheticRomBlock kSyntheticFirstLevelData{0x004A5660, 0x3D60};
inline constexpr SyntheticRomBlock kSyntheticIntroLevelData{0x0061DD70, 0x3D60};
inline constexpr SyntheticRomBlock kSyntheticShortLevelData{0x004B8960, 0x3D60};
inline constexpr SyntheticRomBlock kSyntheticGlobeBlock{0x0066C900, 0x1EC50};
// Vehicle type 2's model section, two gzip members.
inline constexpr SyntheticRomBlock kSyntheticType2Model{0x00494390, 0x2740};

// The captions the panel shows for the three levels, and the vehicle
// selection's title (each as a byte and a 16-bit text).
inline constexpr const char* kSyntheticStartLevelCaption = "START";
inline constexpr const char* kSyntheticIntroLevelCaption = "INTRO";
inline constexpr const char* kSyntheticFirstLevelCaption = "FIRST LEVEL";
inline constexpr const char* kSyntheticShortLevelCaption = "SHORT LEVEL";
inline constexpr const char* kSyntheticVehicleTitle = "CHOOSE A VEHICLE";
// The briefing's two lines for the first level (window 9).
inline constexpr const char* kSyntheticBriefingGoal = "DESTROY BUILDINGS";
inline constexpr const char* kSyntheticBriefingTime = "60 MINUTES 0 SEC";
inline constexpr const char* kSyntheticShortBriefingTime = "0 MINUTES 15 SEC";

// The colours (0xRRGGBB, each channel 0 or 255): the globe's cells, a
// checker of the two on every face; the cursor marker; the level markers'
// disc (white, coloured by each kind's vertex colour).
inline constexpr uint32_t kSyntheticGlobeRgb[2] = {0x0000FF, 0x00FF00};
inline constexpr uint32_t kSyntheticCursorMarkerRgb = 0xFFFF00;

// The count-in's five images (256 x 64 16-bit RGBA each) that a level of a
// kind other than 1 loads at its start, one gzip member: each its count in
// kSyntheticStartBannerRgb on a black band (images 3, 2 and 1 slide in, 4
// and 5 show as play starts).
inline constexpr SyntheticRomBlock kSyntheticStartBanner{0x006A32B0, 0x5AF0};
inline constexpr uint32_t kStartBannerImages = 5;
inline constexpr const char* kSyntheticStartBannerCounts[kStartBannerImages] = {"1", "2", "3", "GO", "GO!"};
inline constexpr uint32_t kSyntheticStartBannerRgb = 0xFFFF00;
std::vector<uint8_t> synthetic_start_banner();

// The globe's block, inflated.
std::vector<uint8_t> synthetic_globe_block();

// The front-end segment's data of the two screens (guest 0x801E7000 up).
void write_synthetic_level_select_segment(uint8_t* rdram);
// The code segment's data of the two screens: the first, the start and the
// short level's records (taken from the demo level's, written before) and
// the models' scales.
void write_synthetic_level_select_code_data(uint8_t* rdram);
// Places in the image: the globe's block, type 2's model section and the
// start, the intro, the first and the short level's ranges (after the demo
// level is placed).
void place_synthetic_level_select(std::vector<uint8_t>& rom);

}  // namespace qv::test
