// Initialised data of the game's code segment, seeded at its guest addresses
// for tests (in the game it comes from the cartridge image with the code).
//
// Tables that have a definition are computed from it here; values the game
// alone knows get placeholders, named as such, which tests use as they would
// any other value.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace qv::test::code_segment {

// The series constants of isin12 and icos12 (2 pi, pi, pi / 2, the series
// factors, the 16.16 scale and the 12-bit angle factor) at 0x80305C70.
void seed_sine_constants(uint8_t* rdram);

// The table sins and coss read at 0x803065D0: 1024 samples of a quarter
// turn, sample i = 32767 sin(i pi / 2048), rounded to nearest.
void seed_sine_table(uint8_t* rdram);

// The graphics matrix routines' constants: degrees to radians of the
// perspective (double at 0x8030D9F0) and of the rotation (f32 at 0x8030DA00),
// and the look-at reflection's direction clamp (double at 0x8030DA10, 127).
void seed_graphics_matrix_constants(uint8_t* rdram);

// The arctangent table at 0x802ACFD0: 1026 entries, entry i the angle in
// 1/65536 turn whose tangent is i / 256, rounded to nearest.
inline constexpr uint32_t kArctanTable = 0x802ACFD0;
uint16_t arctan_entry(uint32_t i);
void seed_arctan_table(uint8_t* rdram);

// The arcsine tables: at 0x802AD880, 1026 entries, entry i the angle whose
// sine is i / 1024 (entries 1024 and 1025, at and past a sine of 1, hold a
// quarter turn); at 0x802AE084, 64 entries, entry k the angle whose sine is
// (0xFFC0 + k) / 65536. Both rounded to nearest.
inline constexpr uint32_t kArcsinTable = 0x802AD880;
inline constexpr uint32_t kArcsinTopTable = 0x802AE084;
uint16_t arcsin_entry(uint32_t i);
uint16_t arcsin_top_entry(uint32_t k);
void seed_arcsin_tables(uint8_t* rdram);

// The skid sound's level per unit of speed (f32 at 0x8030D890): a placeholder.
inline constexpr uint32_t kSkidFactor = 0x8030D890;
inline constexpr float kSkidFactorPlaceholder = 0.0625f;
void seed_skid_factor(uint8_t* rdram, float factor = kSkidFactorPlaceholder);

// The deflected turn's factor that the modules load (f32 at 0x8030D8A0): a placeholder.
inline constexpr uint32_t kTurnFactor = 0x8030D8A0;
inline constexpr float kTurnFactorPlaceholder = 0.5f;
void seed_turn_factor(uint8_t* rdram, float factor = kTurnFactorPlaceholder);

// The engine's pitch ratio per unit of engine level (f32 at 0x8030D940 for
// every vehicle type but 1, at 0x8030D944 for type 1): placeholders.
inline constexpr uint32_t kEnginePitchScales = 0x8030D940;
inline constexpr float kEnginePitchScalePlaceholder = 0.02f;
void seed_engine_pitch_scales(uint8_t* rdram);

// The stick steering's constants K1..K6 (doubles at 0x8030CCB0): placeholders
// that make a full turn 360 degrees. With the default K3 of 0 the stick
// pushed up at the camera's yaw 0 steers toward +z; a K3 of
// kStickAwayFromCamera steers it away from the follow camera (whose eye the
// circle offset puts at +z of the player at yaw 0).
inline constexpr uint32_t kStickConstants = 0x8030CCB0;
inline constexpr double kStickAwayFromCamera = 180.0;
void seed_stick_constants(uint8_t* rdram, double k3 = 0.0);

// The post-hit follow rates at 0x80305C58: rows of s32 level, rate and delay
// (frames), written with the row of rate 0 that ends the table. The game's
// rows are its own; tests give theirs.
inline constexpr uint32_t kPostHitRates = 0x80305C58;
struct PostHitRate {
    int32_t level;
    int32_t rate;
    int32_t delay;
};
void seed_post_hit_rates(uint8_t* rdram, std::initializer_list<PostHitRate> rows);

// The plane height's scale K (double at 0x80305C50) of the ground and
// surface routines: 2000, which makes the height of a point on a triangle's
// plane exact. A placeholder of the game's value.
inline constexpr double kPlaneHeightScalePlaceholder = 2000.0;
void seed_plane_height_scale(uint8_t* rdram);

// The viewports of the two offscreen pictures (eight s16: scale x, y, z, 0,
// then translate x, y, z, 0): the 120 x 90 snapshot at 0x802FBED0 and the
// 64 x 64 shadow picture at 0x802E8C60. Placeholders of the game's values.
inline constexpr uint32_t kSnapshotViewport = 0x802FBED0;
inline constexpr uint32_t kShadowPictureViewport = 0x802E8C60;
void seed_picture_viewports(uint8_t* rdram);

// The snapshot's far plane (f32 at 0x8030C694): a placeholder.
inline constexpr uint32_t kSnapshotFarPlane = 0x8030C694;
inline constexpr float kSnapshotFarPlanePlaceholder = 8000.0f;

// The afterimage start's factors: the table angle to degrees (double at
// 0x8030C688; the ratio's angle is half the field of view, in 1/65536 turn)
// and the half-height to half-width angle (f32 at 0x8030C690). Placeholders.
inline constexpr uint32_t kFovyFactor = 0x8030C688;
inline constexpr double kFovyFactorPlaceholder = 720.0;
inline constexpr uint32_t kHalfWidthFactor = 0x8030C690;
inline constexpr float kHalfWidthFactorPlaceholder = 1.3333334f;

// The matrix inverse's pivot tolerances: (hi, lo) doubles for columns 1, 2, 0
// at 0x8030C698..0x8030C6C0 and the m33 tolerance at 0x8030C6C8. Placeholders.
inline constexpr uint32_t kInverseTolerances = 0x8030C698;
inline constexpr double kPivotTolerancePlaceholder = 1e-6;
inline constexpr double kPerspectiveTolerancePlaceholder = 1e-6;

// The ground tracks' heading factors: degrees = heading / K1 * K2 (doubles at
// 0x8030C6D0 and 0x8030C6D8). Placeholders for a 12-bit angle.
inline constexpr uint32_t kTrackHeadingFactors = 0x8030C6D0;

// Everything above, and the afterimage screen's 24 vertices at 0x802FBEE0 with
// their static fields (flag 0, texture s and t of their row's strip, white).
inline constexpr uint32_t kAfterimageScreenVertices = 0x802FBEE0;
void seed_render_core_data(uint8_t* rdram);

// The list copy's render-mode pairs at 0x802FC060: {source, replacement} x 3.
inline constexpr uint32_t kRenderModePairs = 0x802FC060;
void seed_render_mode_pairs(uint8_t* rdram);

// The no-mark zone table at 0x802FC360: 11 rows {list start, list end, level
// byte}; rows not given get level 0xFF and an empty list. Each zone: a
// triangle (x1, z1, x2, z2, x3, z3) and y low, y high, written from `zones`.
inline constexpr uint32_t kNoTrackZoneTable = 0x802FC360;
struct NoTrackZoneData {
    int16_t x1, z1, x2, z2, x3, z3;
    int16_t y_low, y_high;
};
struct NoTrackZoneRowData {
    uint8_t level;
    std::initializer_list<NoTrackZoneData> zones;
};
void seed_no_track_zones(uint8_t* rdram, uint32_t zones, std::initializer_list<NoTrackZoneRowData> rows);

// The camera's constants (the code segment's data that the follow view, its
// smoothing, the view matrices and the C-button turns read): the frame's
// orthographic near and far planes and its three perspective far planes, the
// eye and look smoothing factors, the lead's wrap and angle scales, the
// orbit and circle factors (degrees and quarter turns to radians), the yaw
// bands, the look lag's decay and settle bounds, the close-in floor, the
// heading and pitch scales, the distance factors of every vehicle type with
// their limit, and the turn angle. Placeholders: a smooth follow camera, a
// 45-degree turn, no close-in and no pitch correction.
inline constexpr float kCameraFarPlanePlaceholder = 4000.0f;
inline constexpr float kCameraDistanceFactorPlaceholder = 3.5f;
inline constexpr float kCameraDistanceLimitPlaceholder = 260.0f;  // look units (1/32 world unit)
void seed_camera_constants(uint8_t* rdram);

// The on-foot camera presets at 0x80305B90: three s16 per vehicle type (the
// camera distance, the height offset and the look height, world units).
inline constexpr uint32_t kCameraPresets = 0x80305B90;
struct CameraPreset {
    int16_t distance, height_offset, look_height;
};
void seed_camera_preset(uint8_t* rdram, uint32_t type, const CameraPreset& preset);

}  // namespace qv::test::code_segment
