#include "tests/support/code_segment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/guest/guest_memory.h"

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

void seed_arctan_table(uint8_t* rdram) { seed_table(rdram, kArctanTable, 1026, arctan_entry); }

uint16_t arcsin_entry(uint32_t i) { return angle_of(std::asin(std::min(i / 1024.0, 1.0))); }

uint16_t arcsin_top_entry(uint32_t k) { return angle_of(std::asin((0xFFC0 + k) / 65536.0)); }

void seed_arcsin_tables(uint8_t* rdram) {
    seed_table(rdram, kArcsinTable, 1026, arcsin_entry);
    seed_table(rdram, kArcsinTopTable, 64, arcsin_top_entry);
}

void seed_skid_factor(uint8_t* rdram, float factor) { write_f32(rdram, kSkidFactor, factor); }

void seed_turn_factor(uint8_t* rdram, float factor) { write_f32(rdram, kTurnFactor, factor); }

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

}  // namespace qv::test::code_segment
