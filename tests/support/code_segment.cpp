#include "tests/support/code_segment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/guest/guest_memory.h"
#include "translated/vehicles/triangle_tests.h"

namespace qv::test::code_segment {
namespace {

constexpr double kTurn = 65536.0;  // angles in 1/65536 turn

uint16_t angle_of(double radians) {
    return static_cast<uint16_t>(std::lround(radians / (2 * std::numbers::pi) * kTurn));
}

void seed_table(uint8_t* rdram, uint32_t address, uint32_t entries, uint16_t (*entry)(uint32_t)) {
    for (uint32_t i = 0; i < entries; ++i) write_u16(rdram, address + 2 * i, entry(i));
}

}  // namespace

void seed_sine_constants(uint8_t* rdram) {
    const float pi = std::numbers::pi_v<float>;
    const float constants[] = {2 * pi,         pi,         pi / 2,      1.0f / 2,     1.0f / 6,
                               1.0f / 24,      1.0f / 120, 1.0f / 720,  1.0f / 5040, 1.0f / 40320};
    uint32_t address = 0x80305C70;
    for (float constant : constants) {
        write_f32(rdram, address, constant);
        address += 4;
    }
    write_f32(rdram, 0x80305C9C, 65536.0f);
    write_f32(rdram, 0x80305CA0, 2 * pi / 4096);
}

uint16_t arctan_entry(uint32_t i) { return angle_of(std::atan(i / 256.0)); }

void seed_sine_table(uint8_t* rdram) {
    for (uint32_t i = 0; i < 1024; ++i) {
        write_s16(rdram, 0x803065D0 + 2 * i, static_cast<int16_t>(std::lround(32767.0 * std::sin(i * std::numbers::pi / 2048))));
    }
}

void seed_graphics_matrix_constants(uint8_t* rdram) {
    constexpr double kPi = 3.141592653589793;
    write_f64(rdram, 0x8030D9F0, kPi / 180.0);
    write_f32(rdram, 0x8030DA00, static_cast<float>(kPi / 180.0));
    write_f64(rdram, 0x8030DA10, 127.0);
}

void seed_arctan_table(uint8_t* rdram) { seed_table(rdram, kArctanTable, 1026, arctan_entry); }

uint16_t arcsin_entry(uint32_t i) { return angle_of(std::asin(std::min(i / 1024.0, 1.0))); }

uint16_t arcsin_top_entry(uint32_t k) { return angle_of(std::asin((0xFFC0 + k) / 65536.0)); }

void seed_arcsin_tables(uint8_t* rdram) {
    seed_table(rdram, kArcsinTable, 1026, arcsin_entry);
    seed_table(rdram, kArcsinTopTable, 64, arcsin_top_entry);
}

void seed_skid_factor(uint8_t* rdram, float factor) { write_f32(rdram, kSkidFactor, factor); }

void seed_turn_factor(uint8_t* rdram, float factor) { write_f32(rdram, kTurnFactor, factor); }

void seed_engine_pitch_scales(uint8_t* rdram) {
    write_f32(rdram, kEnginePitchScales, kEnginePitchScalePlaceholder);
    write_f32(rdram, kEnginePitchScales + 4, kEnginePitchScalePlaceholder);
}

void seed_stick_constants(uint8_t* rdram, double k3) {
    // K1: a full turn in degrees; K2..K4: the camera yaw over 360 as a fraction of a turn; K5, K6: degrees.
    const double constants[6] = {360.0, 0.0, k3, 360.0, 360.0, 360.0};
    for (uint32_t k = 0; k < 6; ++k) write_f64(rdram, kStickConstants + 8 * k, constants[k]);
}

void seed_post_hit_rates(uint8_t* rdram, std::initializer_list<PostHitRate> rows) {
    uint32_t address = kPostHitRates;
    auto write_row = [&](const PostHitRate& row) {
        write_s32(rdram, address, row.level);
        write_s32(rdram, address + 4, row.rate);
        write_s32(rdram, address + 8, row.delay);
        address += 12;
    };
    for (const PostHitRate& row : rows) write_row(row);
    write_row({0, 0, 0});
}

void seed_plane_height_scale(uint8_t* rdram) { write_f64(rdram, vehicles::kPlaneHeightScale, kPlaneHeightScalePlaceholder); }

void seed_picture_viewports(uint8_t* rdram) {
    const int16_t snapshot[8] = {240, 180, 511, 0, 240, 180, 511, 0};
    const int16_t shadow[8] = {128, 128, 511, 0, 128, 128, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) {
        write_s16(rdram, kSnapshotViewport + 2 * i, snapshot[i]);
        write_s16(rdram, kShadowPictureViewport + 2 * i, shadow[i]);
    }
}

void seed_render_core_data(uint8_t* rdram) {
    seed_picture_viewports(rdram);
    write_f32(rdram, kSnapshotFarPlane, kSnapshotFarPlanePlaceholder);
    write_f64(rdram, kFovyFactor, kFovyFactorPlaceholder);
    write_f32(rdram, kHalfWidthFactor, kHalfWidthFactorPlaceholder);
    for (uint32_t column = 0; column < 3; ++column) {
        write_f64(rdram, kInverseTolerances + 16 * column, kPivotTolerancePlaceholder);
        write_f64(rdram, kInverseTolerances + 16 * column + 8, -kPivotTolerancePlaceholder);
    }
    write_f64(rdram, kInverseTolerances + 0x30, kPerspectiveTolerancePlaceholder);
    write_f64(rdram, kTrackHeadingFactors, 4096.0);
    write_f64(rdram, kTrackHeadingFactors + 8, 360.0);
    for (uint32_t v = 0; v < 24; ++v) {
        const uint32_t vertex = kAfterimageScreenVertices + 16 * v;
        const uint32_t corner = v % 4;  // 0 top right, 1 bottom right, 2 bottom left, 3 top left
        write_u16(rdram, vertex + 6, 0);
        write_s16(rdram, vertex + 8, static_cast<int16_t>(corner == 0 || corner == 1 ? 119 << 5 : 0));
        write_s16(rdram, vertex + 10, static_cast<int16_t>(corner == 1 || corner == 2 ? 14 << 5 : 0));
        write_u32(rdram, vertex + 12, 0xFFFFFFFF);
    }
}

void seed_render_mode_pairs(uint8_t* rdram) {
    const uint32_t pairs[6] = {0x00552078, 0x00552230, 0x005049D8, 0x00504A50, 0x00553078, 0x00553078};
    for (uint32_t i = 0; i < 6; ++i) write_u32(rdram, kRenderModePairs + 4 * i, pairs[i]);
}

void seed_no_track_zones(uint8_t* rdram, uint32_t zones, std::initializer_list<NoTrackZoneRowData> rows) {
    uint32_t row_address = kNoTrackZoneTable;
    uint32_t zone = zones;
    for (const NoTrackZoneRowData& row : rows) {
        write_u32(rdram, row_address, zone);
        for (const NoTrackZoneData& z : row.zones) {
            const int16_t halves[8] = {z.x1, z.z1, z.x2, z.z2, z.x3, z.z3, z.y_low, z.y_high};
            for (uint32_t i = 0; i < 8; ++i) write_s16(rdram, zone + 2 * i, halves[i]);
            zone += 16;
        }
        write_u32(rdram, row_address + 4, zone);
        write_u8(rdram, row_address + 8, row.level);
        row_address += 12;
    }
    for (; row_address < kNoTrackZoneTable + 11 * 12; row_address += 12) {
        write_u32(rdram, row_address, zone);
        write_u32(rdram, row_address + 4, zone);
        write_u8(rdram, row_address + 8, 0xFF);
    }
}

void seed_camera_constants(uint8_t* rdram) {
    constexpr double kPi = std::numbers::pi;
    auto floats = [&](uint32_t address, std::initializer_list<float> values) {
        for (float value : values) {
            write_f32(rdram, address, value);
            address += 4;
        }
    };
    auto doubles = [&](uint32_t address, std::initializer_list<double> values) {
        for (double value : values) {
            write_f64(rdram, address, value);
            address += 8;
        }
    };
    floats(0x80308798, {-10.0f, 10.0f, -10.0f, 10.0f});  // the two orthographic matrices' near and far
    floats(0x803087A8, {kCameraFarPlanePlaceholder, kCameraFarPlanePlaceholder, kCameraFarPlanePlaceholder});
    for (uint32_t address = 0x803087F0; address <= 0x80308830; address += 4) write_f32(rdram, address, 0.5f);
    doubles(0x80308880, {4096.0, 4096.0, 4096.0, kPi / 2, kPi / 2});  // the lead's wrap and quarter-turn scales
    // The orbits' factors: 1/16384 of the orbit yaw is a quarter turn.
    for (uint32_t address : {0x803088A8u, 0x80308938u, 0x80308948u, 0x80308958u, 0x80308968u, 0x80308980u}) {
        doubles(address, {kPi / 2, kPi / 2});
    }
    doubles(0x80308978, {134.0});
    doubles(0x803089A8, {134.0, 134.0});
    doubles(0x803089B8, {0.5, 0.5, 0.5});                      // the look lag's decay per frame, x, y, z
    doubles(0x803089D0, {1.0, -1.0, 1.0, -1.0, 1.0, -1.0});    // settled within one look unit
    doubles(0x80308A00, {1.0, 0.0});                           // no close-in
    doubles(0x80308A10, {65536.0, 65536.0, 65536.0, 65536.0, 65536.0, 65536.0});
    // The pitch's second term is 0 above and below the look point.
    doubles(0x80308A40, {65535.0, 0.0, 1.0, 0.0, 0.0, 1.0, 65535.0, 0.0, 1.0, 0.0, 0.0, 1.0});
    for (uint32_t address = 0x80308AEC; address <= 0x80308B18; address += 4) {
        write_f32(rdram, address, kCameraDistanceFactorPlaceholder);
    }
    floats(0x80308B1C, {kCameraDistanceLimitPlaceholder, kCameraDistanceLimitPlaceholder});
    doubles(0x80308B28, {180.0, kPi, 90.0, 270.0});  // the circle offset: degrees to radians, z negative from 90 to 270
    doubles(0x80308B48, {45.0, 360.0, 360.0, 360.0, 360.0, 45.0, 360.0, 360.0, 134.0, 180.0});
}

void seed_camera_preset(uint8_t* rdram, uint32_t type, const CameraPreset& preset) {
    const uint32_t entry = kCameraPresets + 6 * type;
    write_s16(rdram, entry, preset.distance);
    write_s16(rdram, entry + 2, preset.height_offset);
    write_s16(rdram, entry + 4, preset.look_height);
}

}  // namespace qv::test::code_segment
