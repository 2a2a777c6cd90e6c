#include "tests/support/synthetic_level_select.h"

#include <array>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "core/guest/guest_memory.h"
#include "tests/support/big_endian_bytes.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/geometry_records.h"
#include "tests/support/rgba5551_texel.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_rom.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/level_select_arc.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_records.h"
#include "translated/render/render_records.h"

namespace qv::test {

namespace {

constexpr uint32_t kLevels = 60;
constexpr double kDegree = std::numbers::pi / 180.0;

// A room of the front-end segment's data that no routine names: the level
// markers' texture and its list, and the screens' texts.
constexpr uint32_t kOwnArea = 0x8020F400, kOwnAreaEnd = 0x8020FF00;
constexpr uint32_t kMarkerTexture = kOwnArea;             // 32 x 32 16-bit RGBA
constexpr uint32_t kMarkerTextureList = kOwnArea + 0x800;  // 8-byte aligned after it
constexpr uint32_t kTexts = kOwnArea + 0x880;

// Tables of the level select.
constexpr uint32_t kMarkerKindLists = 0x8020BD08;  // per marker kind 0..8: its texture list
constexpr uint32_t kMarkerKinds = 9;
constexpr uint32_t kItemBadgeList = 0x8020BC88;
constexpr uint32_t kLights = 0x8020E3A8;  // per frame index: ambient at +0, the light at +8
constexpr uint32_t kLightRecordSize = 24;
constexpr uint32_t kFaceScales = 0x8020EFC0;  // f64 per face and axis

// The tables of the code segment's data whose rows belong to a level by its
// number (besides those of the translated headers): the boarding spot's row,
// the wide-view and start-value levels and the fixed camera eyes (level
// bytes), the objective
// view's headers and points and the objective route's headers and points
// (level words first in each row), and the route object's speed and distance
// rows (a negative first half-word ends each).
constexpr uint32_t kBoardingSpot = 0x802F3C10;
constexpr uint32_t kWideViewLevels = 0x802E8F30, kWideViewLevelCount = 5;
constexpr uint32_t kStartValuesRecord = 0x802E8F68;
constexpr uint32_t kFixedEyeRecords = 0x802E8F74, kFixedEyeRecordSize = 8, kFixedEyeRecordCount = 4;
struct LevelWordRows {
    uint32_t first, size, count;
};
constexpr LevelWordRows kObjectiveViewHeaders{0x802F3C24, 12, 3}, kObjectiveViewPoints{0x802F3C48, 16, 90};
constexpr LevelWordRows kRouteHeaders{0x802F41E8, 20, 3}, kRoutePoints{0x802F4224, 24, 49};
constexpr uint32_t kRouteSpeedRows = 0x80305D62, kRouteDistanceRows = 0x80305D74;

// The count-in's band and the size of its dots.
constexpr uint32_t kBannerBandTop = 8, kBannerBandBottom = 56, kBannerScale = 6;

// The briefing's window and its two lines in the main option table.
constexpr uint32_t kBriefingWindow = 9, kBriefingGoalOption = 36;
// The briefing's texts in the code segment's data: the goal format of the
// levels that destroy buildings (16 bytes), the target name it names (12),
// the time line's format (24) and its two plural suffixes.
constexpr uint32_t kBriefingBuildingsFormat = 0x803092D8, kBriefingTargetName = 0x802E9F90;
constexpr uint32_t kBriefingTimeFormat = 0x80309334, kBriefingPluralSuffix = 0x802E9FA0;

// The globe's block: the cell pictures, then the quad field's three pictures
// and the six marker pictures at its end.
constexpr uint32_t kCellLevelOffsets[GlobeBlock::kLevels] = {0, 0x248, 0x2F0, 0x328, 0x340};
constexpr uint32_t kCellSides[GlobeBlock::kLevels] = {17, 9, 5, 3, 2};
constexpr uint32_t kFieldPictureBytes = 512;  // 16 x 16 16-bit RGBA
constexpr uint32_t kBlockSize =
    GlobeBlock::kFaces * GlobeBlock::kCells * GlobeBlock::kCells * GlobeBlock::kCellBytes + GlobeBlock::kFieldPictures;
static_assert(kBlockSize % 8 == 0, "the globe's list follows the block 8-byte aligned");

// The globe and the camera: the zoom comes down from kArriveZoom to
// kChooseZoom in steps of 200, the view point lies on the unit sphere (so
// the paths' facing values are the dot products with it over 250).
constexpr float kFar = 4000.0f, kArriveZoom = 2000.0f, kChooseZoom = 800.0f;
constexpr double kLeaveEnd = 600.0;
constexpr float kEaseDivisor = 5000.0f;  // the view moves a tenth of the way each frame at rest

// A disc of radius 14 texels in the middle of a 32 x 32 picture, clear outside.
bool in_disc(uint32_t x, uint32_t y) {
    const double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
    return dx * dx + dy * dy <= 14.0 * 14.0;
}

void write_words(uint8_t* rdram, uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        write_u32(rdram, address, word);
        address += 4;
    }
}

// The levels' records: every list empty but the intro level's neighbours
// (the start level and the first level) and the first level's (the short
// level), the four levels' places and captions.
void write_level_records(uint8_t* rdram, FrontEndData& data) {
    for (uint32_t level = 0; level < kLevels; ++level) {
        data.level_menu(level, 0.0f, 0.0f, {-1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1});
    }
    data.level_menu(kSyntheticIntroLevel, 0.0f, kSyntheticIntroLongitude, {-1, -1, -1, -1},
                    {static_cast<int8_t>(kSyntheticStartLevel), static_cast<int8_t>(kSyntheticFirstLevel), -1, -1, -1, -1,
                     -1, -1});
    data.level_menu(kSyntheticFirstLevel, 0.0f, kSyntheticFirstLevelLongitude, {-1, -1, -1, -1},
                    {static_cast<int8_t>(kSyntheticShortLevel), -1, -1, -1, -1, -1, -1, -1});
    data.level_menu(kSyntheticShortLevel, 0.0f, kSyntheticShortLevelLongitude, {-1, -1, -1, -1},
                    {-1, -1, -1, -1, -1, -1, -1, -1});
    for (const auto& [level, caption] : {std::pair{kSyntheticStartLevel, kSyntheticStartLevelCaption},
                                         std::pair{kSyntheticIntroLevel, kSyntheticIntroLevelCaption},
                                         std::pair{kSyntheticFirstLevel, kSyntheticFirstLevelCaption},
                                         std::pair{kSyntheticShortLevel, kSyntheticShortLevelCaption}}) {
        const uint32_t record = LevelMenuRecord::at(level);
        write_u32(rdram, record + LevelMenuRecord::kCaption, data.text(caption));
        write_u32(rdram, record + LevelMenuRecord::kCaption + 4, data.wide_text(caption));
    }
}

// The marker kinds' texture: the white disc in 16-bit RGBA, loaded as one
// block into tiles 0 and 1 (the markers draw in two cycles), clamped.
void write_marker_texture(uint8_t* rdram) {
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            write_u16(rdram, kMarkerTexture + 2 * (32 * y + x), in_disc(x, y) ? rgba5551_texel(0xFFFFFF) : 0);
        }
    }
    write_words(rdram, kMarkerTextureList,
                {
                    0xFD100000, kMarkerTexture,  // texture image: 16-bit RGBA
                    0xF5100000, 0x07000000,      // load tile 7
                    0xE6000000, 0,               // load sync
                    0xF3000000, 0x073FF100,      // load block: 1024 texels, 8 words a row
                    0xE7000000, 0,               // pipe sync
                    0xF5101000, 0x00080200,      // tile 0: line 8, clamped in s and t
                    0xF2000000, 0x0007C07C,      // tile 0: 32 x 32
                    0xF5101000, 0x01080200,      // tile 1 the same
                    0xF2000000, 0x0107C07C,
                    0xB8000000, 0,
                });
    for (uint32_t kind = 0; kind < kMarkerKinds; ++kind) write_u32(rdram, kMarkerKindLists + 4 * kind, kMarkerTextureList);
    // The item badges' texture list: no item of a new slot is collected, so it draws nothing.
    write_words(rdram, kItemBadgeList, {0xE7000000, 0, 0xB8000000, 0});
}

// The scene: the root (node 6, no halo) with the globe (node 3, size 1, at
// the root, still) as its one child; the other bodies take no part.
void write_scene(uint8_t* rdram) {
    const uint32_t globe = SceneNode::at(SceneNode::kGlobe), root = SceneNode::at(SceneNode::kRoot);
    write_f32(rdram, globe + SceneNode::kBodySize, 1.0f);
    write_u32(rdram, root + SceneNode::kFirstChild, globe);
    // Both frame indices' lights: dim ambient, a bright light (its direction follows the marker).
    for (uint32_t frame = 0; frame < 2; ++frame) {
        const uint32_t record = kLights + frame * kLightRecordSize;
        write_guest_light(rdram, record, 0x60, 0x60, 0x60, 0, 0, 0);
        write_guest_light(rdram, record + 8, 0xC0, 0xC0, 0xC0, 120, 0, 0);
    }
    for (uint32_t face = 0; face < GlobeBlock::kFaces; ++face) {
        for (uint32_t axis = 0; axis < 3; ++axis) write_f64(rdram, kFaceScales + 24 * face + 8 * axis, 250.0);
    }
}

// One block of the arc constants: the cosine of two points of the sphere of
// radius 250, the arcsine in 1/65536 turn (a ratio of 65535 for a sine of
// 1), the angle 90 - arcsine in degrees, no wrap, radians.
void write_arc_constants(uint8_t* rdram, uint32_t block) {
    using namespace level_select_arc;
    write_f64(rdram, block + kDotDivisor1, 250.0);
    write_f64(rdram, block + kDotDivisor2, 250.0);
    write_f64(rdram, block + kCosineFactor, 65535.0);
    write_f64(rdram, block + kAngleDivisor, 4096.0 / 360.0);
    write_f64(rdram, block + kAngleOrigin, 90.0);
    write_f64(rdram, block + kUpperBound, 1.0e9);
    write_f64(rdram, block + kUpperStep, 0.0);
    write_f64(rdram, block + kLowerBound, -1.0e9);
    write_f64(rdram, block + kLowerStep, 0.0);
    write_f64(rdram, block + kUnitFactor, kDegree);
}

// The constants of the screen, its paths, its marker and its placement routines.
void write_level_select_constants(uint8_t* rdram, FrontEndData& data) {
    write_f32(rdram, 0x8021030C, kFar);
    write_f32(rdram, 0x80210310, 0.5f);  // glow centre, width and gain: a gain of 0 adds no glow
    write_f32(rdram, 0x80210314, 1.0f);
    write_f32(rdram, 0x80210318, 0.0f);
    write_f32(rdram, 0x8021031C, kArriveZoom);
    write_f64(rdram, 0x80210320, kChooseZoom);  // the arrive ends at the zoom of choosing
    write_f32(rdram, 0x80210328, kChooseZoom);
    write_f64(rdram, 0x80210330, kLeaveEnd);
    write_f32(rdram, 0x80210338, 1.0f);  // the view point's sphere
    write_f32(rdram, 0x8021033C, kEaseDivisor);
    write_f32(rdram, 0x80210340, kEaseDivisor);
    data.text_at(0x802102DC, "LEVEL %d\n");
    data.text_at(0x802102F0, "C %f\n");  // the glow centre, width and gain
    data.text_at(0x802102FC, "W %f\n");
    data.text_at(0x80210304, "G %f\n");
    for (uint32_t k = 0; k < 4; ++k) write_f64(rdram, 0x80210348 + 8 * k, 0.01);  // the developer keys' steps
    // Paths: the growth divisors (a path grows in a second), the arc, the lift
    // (a bump of half a turn), the facing value (the dot product over 250),
    // the glow's floor, the channels' limits.
    for (uint32_t k = 0; k < 4; ++k) write_f64(rdram, 0x80210368 + 8 * k, 60.0);
    write_arc_constants(rdram, level_select_arc::kPathConstants);
    write_f64(rdram, 0x802103D8, std::numbers::pi);
    write_f64(rdram, 0x802103E0, 250.0);
    write_f64(rdram, 0x802103E8, 250.0);
    write_f64(rdram, 0x802103F0, 0.01);
    write_f64(rdram, 0x802103F8, 0.01);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        write_f64(rdram, 0x80210400 + 16 * channel, 255.0);
        write_f64(rdram, 0x80210408 + 16 * channel, 255.0);
    }
    // The marker: the arc, a move of 0.25 / n a frame, the panel alpha 255 at
    // both ends of a move, the same bump.
    write_arc_constants(rdram, level_select_arc::kMarkerConstants);
    write_f64(rdram, 0x80210480, 0.25);
    write_f64(rdram, 0x80210488, 510.0);
    write_f64(rdram, 0x80210490, std::numbers::pi);
    // Placement: markers on a sphere just above the globe, the divisors' floors,
    // the latitude's fold at the poles, the longitude's wrap, degrees to radians.
    write_f32(rdram, 0x80210498, 252.0f);
    write_f64(rdram, 0x802104A0, 1.0e-4);
    write_f32(rdram, 0x802104A8, 1.0f);
    write_f64(rdram, 0x802104B0, 1.0e-4);
    write_f32(rdram, 0x802104B8, 1.0f);
    const double placement[] = {90.0, -90.0, 0.0, 180.0, -180.0, 180.0, 180.0, 360.0, -180.0, 360.0};
    for (uint32_t k = 0; k < std::size(placement); ++k) write_f64(rdram, 0x802104C0 + 8 * k, placement[k]);
    for (uint32_t k = 0; k < 5; ++k) write_f64(rdram, 0x80210510 + 8 * k, kDegree);
    // The quad field: its far plane, a speed of about a hundred units a frame
    // at the zoom of choosing, no centre window.
    write_f32(rdram, 0x8020F080, 30000.0f);
    write_f64(rdram, 0x80210538, 1600.0);
    write_f64(rdram, 0x80210540, 0.0);
    write_f64(rdram, 0x80210548, 0.0);
    // The finished marker's extra size, the turn rate, the halos' distance factors.
    write_f64(rdram, 0x8020F078, 0.75);
    write_f64(rdram, 0x8020F090, 1.0);
    write_f64(rdram, 0x8020F098, 1.0);
    write_f64(rdram, 0x8020F0A0, 1.0);
    write_f64(rdram, 0x8020F0A8, 1.0);
}

// The vehicle selection: the title, the models' row (500 units apart, the
// camera 700 units in front of the chosen one), the cues, the arrows' bob.
void write_vehicle_selection(uint8_t* rdram, FrontEndData& data) {
    write_u32(rdram, 0x80208040, data.text(kSyntheticVehicleTitle));
    write_u32(rdram, 0x80208044, data.wide_text(kSyntheticVehicleTitle));
    for (uint32_t type = 0; type < 19; ++type) {
        write_f32(rdram, 0x80208120 + 4 * type, 700.0f);
        write_u8(rdram, 0x80208194 + type, 29);
    }
    write_u8(rdram, 0x802081A8, 29);
    write_u8(rdram, 0x802081A9, 63);
    write_s32(rdram, 0x802081AC, 1);
    write_s8(rdram, 0x802081B4, 1);
    data.text_at(0x8020E450, "STATE %d\n");
    data.text_at(0x8020E47C, "0");
    data.text_at(0x8020E484, "vs.c");
    data.text_at(0x8020E494, "%d %d\n");
    write_f64(rdram, 0x8020E4A8, 500.0);
    write_f64(rdram, 0x8020E4B0, 0.2);
    write_f64(rdram, 0x8020E4B8, 0.2);
    write_f64(rdram, 0x8020E4C0, 1000.0);
    write_f64(rdram, 0x8020E4C8, 4096.0 / 360.0);
}

// The rows of the game's tables that belong to a level by its number: the
// image holds none for its levels, but a zero-filled row names level 0, so
// every row names no level (a level byte of 0xFF, a level word of -1, a
// first row ending its table) and the start level, like the others, has no
// ripple surface, drifting quads, roaming waypoints, fleeing item, level
// messages, track-free zones, course zone, boarding spot, objective view,
// objective route (so no level object C), fixed camera eye, wide view or
// start values. The hidden items keep theirs: the story names their level
// (START), and the image holds the model section a level with one loads.
void write_rows_of_no_level(uint8_t* rdram) {
    const auto no_level_bytes = [&](uint32_t first, uint32_t size, uint32_t count, uint32_t field) {
        for (uint32_t row = 0; row < count; ++row) write_u8(rdram, first + row * size + field, 0xFF);
    };
    const auto no_level_words = [&](const LevelWordRows& rows) {
        for (uint32_t row = 0; row < rows.count; ++row) write_s32(rdram, rows.first + row * rows.size, -1);
    };
    no_level_bytes(RippleSurfaceRow::at(0), RippleSurfaceRow::kSize, RippleSurfaceRow::kCount, RippleSurfaceRow::kLevel);
    no_level_bytes(DriftQuadLevel::at(0), DriftQuadLevel::kSize, DriftQuadLevel::kCount, DriftQuadLevel::kLevel);
    no_level_bytes(RoamWaypoint::at(0), RoamWaypoint::kSize, RoamWaypoint::kCount, RoamWaypoint::kLevel);
    no_level_bytes(FleeItemSpawn::kFirst, FleeItemSpawn::kSize, 1, FleeItemSpawn::kLevel);
    no_level_bytes(LevelMessageRow::kFirst, LevelMessageRow::kSize, LevelMessageRow::kCount, LevelMessageRow::kLevel);
    no_level_bytes(NoTrackZoneRow::at(0), NoTrackZoneRow::kSize, NoTrackZoneRow::kCount, NoTrackZoneRow::kLevel);
    no_level_bytes(ZoneSectionRecord::kFirst, ZoneSectionRecord::kSize, 1, ZoneSectionRecord::kLevel);
    no_level_bytes(kBoardingSpot, 1, 1, 0);
    no_level_bytes(kWideViewLevels, 1, kWideViewLevelCount, 0);
    no_level_bytes(kStartValuesRecord, 1, 1, 0);
    no_level_bytes(kFixedEyeRecords, kFixedEyeRecordSize, kFixedEyeRecordCount, 0);
    for (const LevelWordRows& rows : {kObjectiveViewHeaders, kObjectiveViewPoints, kRouteHeaders, kRoutePoints}) {
        no_level_words(rows);
    }
    write_s16(rdram, kRouteSpeedRows, -1);
    write_s16(rdram, kRouteDistanceRows, -1);
}

}  // namespace

std::vector<uint8_t> synthetic_start_banner() {
    // Each a black band (rows kBannerBandTop up to kBannerBandBottom) with its
    // count in the middle: the font's 5 x 7 patterns, kBannerScale texels a
    // dot, a dot apart.
    constexpr uint32_t kWidth = 256, kHeight = 64;
    std::vector<uint8_t> images(kStartBannerImages * kWidth * kHeight * 2, 0);
    for (uint32_t image = 0; image < kStartBannerImages; ++image) {
        const auto texel = [&](uint32_t x, uint32_t y) { return 2 * (image * kWidth * kHeight + kWidth * y + x); };
        for (uint32_t y = kBannerBandTop; y < kBannerBandBottom; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) put_u16(images, texel(x, y), rgba5551_texel(0x000000));
        }
        const std::string_view count = kSyntheticStartBannerCounts[image];
        const uint32_t advance = 6 * kBannerScale;
        const uint32_t left = (kWidth - (static_cast<uint32_t>(count.size()) * advance - kBannerScale)) / 2;
        const uint32_t top = (kHeight - 7 * kBannerScale) / 2;
        for (size_t c = 0; c < count.size(); ++c) {
            const std::array<uint8_t, 7> rows = synthetic_glyph_rows(static_cast<uint8_t>(count[c]));
            for (uint32_t y = 0; y < 7 * kBannerScale; ++y) {
                for (uint32_t x = 0; x < 5 * kBannerScale; ++x) {
                    if ((rows[y / kBannerScale] & (0x10 >> x / kBannerScale)) == 0) continue;
                    put_u16(images, texel(left + static_cast<uint32_t>(c) * advance + x, top + y),
                             rgba5551_texel(kSyntheticStartBannerRgb));
                }
            }
        }
    }
    return images;
}

std::vector<uint8_t> synthetic_globe_block() {
    std::vector<uint8_t> block(kBlockSize, 0);
    size_t at = 0;
    for (uint32_t face = 0; face < GlobeBlock::kFaces; ++face) {
        for (uint32_t row = 0; row < GlobeBlock::kCells; ++row) {
            for (uint32_t column = 0; column < GlobeBlock::kCells; ++column) {
                const uint16_t texel = rgba5551_texel(kSyntheticGlobeRgb[(face + row + column) % 2]);
                for (uint32_t level = 0; level < GlobeBlock::kLevels; ++level) {
                    const uint32_t side = kCellSides[level];
                    for (uint32_t k = 0; k < side * side; ++k) put_u16(block, at + kCellLevelOffsets[level] + 2 * k, texel);
                }
                at += GlobeBlock::kCellBytes;
            }
        }
    }
    // The quad field's pictures: small grey squares.
    const size_t field = kBlockSize - GlobeBlock::kFieldPictures;
    for (uint32_t picture = 0; picture < 3; ++picture) {
        for (uint32_t y = 4; y < 12; ++y) {
            for (uint32_t x = 4; x < 12; ++x) {
                put_u16(block, field + kFieldPictureBytes * picture + 2 * (16 * y + x), rgba5551_texel(0xFFFFFF));
            }
        }
    }
    // The cursor marker's three frames: the disc in 32-bit RGBA.
    const size_t markers = kBlockSize - GlobeBlock::kMarkerPictures;
    for (uint32_t frame = 0; frame < 3; ++frame) {
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                if (!in_disc(x, y)) continue;
                const size_t texel = markers + GlobeBlock::kMarkerPictureBytes * frame + 4 * (32 * y + x);
                const uint32_t rgba = kSyntheticCursorMarkerRgb << 8 | 0xFF;
                for (int b = 0; b < 4; ++b) block.at(texel + b) = static_cast<uint8_t>(rgba >> (24 - 8 * b));
            }
        }
    }
    return block;
}

void write_synthetic_level_select_segment(uint8_t* rdram) {
    for (uint32_t address = kOwnArea; address < kOwnAreaEnd; ++address) {
        if (read_u8(rdram, address) != 0) throw std::logic_error("the level select's own area is taken");
    }
    FrontEndData data(rdram, kTexts);
    write_level_records(rdram, data);
    write_marker_texture(rdram);
    write_scene(rdram);
    write_level_select_constants(rdram, data);
    write_vehicle_selection(rdram, data);
    if (data.text("") > kOwnAreaEnd) throw std::logic_error("the level select's texts overrun their area");
}

void write_synthetic_level_select_code_data(uint8_t* rdram) {
    const uint32_t first = LevelMission::at(kSyntheticFirstLevel);
    const uint32_t demo = LevelMission::at(kSyntheticDemoLevel);
    // The intro level plays as the demo level does (the first attract demo
    // and the new game's sequence); the first level starts from the same record.
    for (uint32_t level : {kSyntheticIntroLevel, kSyntheticFirstLevel}) {
        const uint32_t mission = LevelMission::at(level);
        for (uint32_t k = 0; k < LevelMission::kSize; ++k) write_u8(rdram, mission + k, read_u8(rdram, demo + k));
    }
    write_u8(rdram, first + LevelMission::kKind, kSyntheticFirstLevelKind);
    write_u32(rdram, first + LevelMission::kTarget, kSyntheticFirstLevelTarget);
    write_u32(rdram, first + LevelMission::kVehicleMask, kSyntheticFirstLevelVehicles);
    write_u16(rdram, first + LevelMission::kTimeLimit, kSyntheticFirstLevelTime);
    for (uint32_t rank = 0; rank < 3; ++rank) {
        write_u16(rdram, first + LevelMission::kRankScores + 2 * rank, kSyntheticFirstLevelRankTimes[rank]);
    }
    // The start level plays as the first level: the same record, and no row
    // of the level tables.
    const uint32_t start_level = LevelMission::at(kSyntheticStartLevel);
    for (uint32_t k = 0; k < LevelMission::kSize; ++k) write_u8(rdram, start_level + k, read_u8(rdram, first + k));
    write_rows_of_no_level(rdram);
    // The short level: the first level's record with its own limit.
    const uint32_t short_level = LevelMission::at(kSyntheticShortLevel);
    for (uint32_t k = 0; k < LevelMission::kSize; ++k) write_u8(rdram, short_level + k, read_u8(rdram, first + k));
    write_u16(rdram, short_level + LevelMission::kTimeLimit, kSyntheticShortLevelTime);
    // The briefing a level of a kind other than 1 opens at its start (window
    // 9): the goal and time lines of the main option table, which the level
    // start points at its texts; A or START answers it.
    namespace O = ::WindowOption;
    FrontEndData data(rdram);
    data.window(kBriefingWindow, {.width = 220, .height = 44, .x = 50, .y = 150,
                                  .flags = WindowRecord::kFlagScaled | WindowRecord::kFlagInteractive |
                                           WindowRecord::kFlagConfirmAtOpen | WindowRecord::kFlagStartConfirms,
                                  .first = kBriefingGoalOption, .count = 2, .cursor = kBriefingGoalOption});
    for (uint32_t line = 0; line < 2; ++line) {
        data.option(O::kMainTable, kBriefingGoalOption + line,
                    {.flags = static_cast<uint16_t>(O::kFlagCentred | (line == 0 ? O::kFlagSelectable : 0)),
                     .y = static_cast<int16_t>(4 + 18 * line), .text_width = 14, .row_height = 13});
    }
    // The lines the level start writes into them: the goal of a level of
    // kind 4 with the name of its target, and the time limit (the plural
    // suffix of one minute is the character that takes no room).
    data.text_at(kBriefingBuildingsFormat, "DESTROY %s");
    data.text_at(kBriefingTargetName, "BUILDINGS");
    data.text_at(kBriefingTimeFormat, "%d MINUTE%c %d SEC");
    write_u8(rdram, kBriefingPluralSuffix, '*');
    write_u8(rdram, kBriefingPluralSuffix + 1, 'S');
    // The models' scales on the vehicle selection's row.
    for (uint32_t type = 0; type < 19; ++type) write_f32(rdram, 0x802FDAC0 + 4 * type, 1.0f);
}

void place_synthetic_level_select(std::vector<uint8_t>& rom) {
    place_in_rom(rom, kSyntheticGlobeBlock.rom, make_gzip_member(synthetic_globe_block(), kSyntheticGlobeBlock.stored_length));
    place_synthetic_model_section(rom, 2, kSyntheticType2Model);
    place_in_rom(rom, kSyntheticStartBanner.rom, make_gzip_member(synthetic_start_banner(), kSyntheticStartBanner.stored_length));
    const auto demo = rom.begin() + kSyntheticDemoLevelData.rom;
    const std::vector<uint8_t> stored(demo, demo + kSyntheticDemoLevelData.stored_length);
    place_synthetic_start_level(rom, kSyntheticStartLevelData);
    place_in_rom(rom, kSyntheticIntroLevelData.rom, stored);
    place_in_rom(rom, kSyntheticFirstLevelData.rom, stored);
    place_in_rom(rom, kSyntheticShortLevelData.rom, stored);
}

}  // namespace qv::test
