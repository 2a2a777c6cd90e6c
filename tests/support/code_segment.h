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

}  // namespace qv::test::code_segment
