// Ground shadows of the floating objects (building kinds 186, 187, 188): a
// translucent square at the object's ground height, textured with the
// level's shadow image, smaller the higher the object rises. The squares'
// vertices go to the frame block's shadow-square room (segment 2); a
// thirteenth square would run into the ground-track sub-lists and ends the
// program instead.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

constexpr int32_t kShadowFullRadius = 60;
constexpr int32_t kShadowShrinkHeight = 800;  // the radius loses 1 per this much height
constexpr int16_t kShadowTexEdge = 2016;      // 63.0 in 10.5
constexpr int32_t kShadowDepthLevel = 16;
constexpr int16_t kShadowDepthX = 6583, kShadowDepthZ = 3993;

bool casts_ground_shadow(const uint8_t* rdram, uint32_t b) {
    if (qv::read_u8(rdram, b + BuildingRecord::kDestroyed) != 0) return false;
    const int32_t kind = qv::read_s32(rdram, b + BuildingRecord::kKind);
    return kind == 186 || kind == 187 || kind == 188;
}

void write_shadow_vertex(uint8_t* rdram, uint32_t vertex, int16_t x, int16_t y, int16_t z, int16_t s, int16_t t) {
    qv::write_s16(rdram, vertex + 0, x);
    qv::write_s16(rdram, vertex + 2, y);
    qv::write_s16(rdram, vertex + 4, z);
    qv::write_s16(rdram, vertex + 8, s);
    qv::write_s16(rdram, vertex + 10, t);
}

}  // namespace

// a0 = address of the display-list cursor word, a1 = the frame block.
QV_GUEST_FUNCTION(0x80258B78, func_80258B78) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    const uint32_t block = ctx->u32(qv::reg::a1);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    list.push(0xE7000000, 0);
    list.push(0xBA001402, 0);
    list.push(0xB6000000, 0xFFFFFFFF);
    list.push(0xB7000000, 0x00000204);
    list.push(0xBB000001, 0xFFFFFFFF);
    list.push(0xFC119623, 0xFF2FFFFF);
    list.push(0xFA000000, 0xC8C8C8C8);

    uint32_t n = 0;
    bool image_loaded = false;
    const uint32_t end = gWord_803F7654.get(rdram);
    for (uint32_t b = BuildingRecord::kFirst; b < end; b += BuildingRecord::kSize) {
        if (!casts_ground_shadow(rdram, b)) continue;
        if (n / 4 >= FrameRecord::kShadowSquareRoom) qv::fatal_event("shadow_squares_full", b);
        const int32_t y = qv::read_s32(rdram, b + BuildingRecord::kY);
        const int32_t ground = qv::read_s32(rdram, b + BuildingRecord::kFloorHeight);
        int32_t r = kShadowFullRadius - qv::div32_unguarded(qv::sub32(y, ground), kShadowShrinkHeight).quotient;
        if (r < 0) r = 0;
        const auto x = static_cast<int16_t>(qv::read_s32(rdram, b + BuildingRecord::kX) >> 5);
        const auto g = static_cast<int16_t>(ground >> 5);
        const auto z = static_cast<int16_t>(qv::read_s32(rdram, b + BuildingRecord::kZ) >> 5);
        const auto lo_x = static_cast<int16_t>(x - r), hi_x = static_cast<int16_t>(x + r);
        const auto lo_z = static_cast<int16_t>(z - r), hi_z = static_cast<int16_t>(z + r);
        const uint32_t vertices = block + FrameRecord::kShadowSquareVertices;
        write_shadow_vertex(rdram, vertices + 16 * n++, lo_x, g, lo_z, 0, 0);
        write_shadow_vertex(rdram, vertices + 16 * n++, hi_x, g, lo_z, kShadowTexEdge, 0);
        write_shadow_vertex(rdram, vertices + 16 * n++, hi_x, g, hi_z, kShadowTexEdge, kShadowTexEdge);
        write_shadow_vertex(rdram, vertices + 16 * n++, lo_x, g, hi_z, 0, kShadowTexEdge);
        if (!image_loaded) {
            list.push(0xFD700000, gWord_80365330.get(rdram) - 0x80000000u);
            list.push(0xF5700000, 0x07080000);
            list.push(0xE6000000, 0);
            list.push(0xF3000000, 0x077FF100);
            list.push(0xE7000000, 0);
            list.push(0xF5681000, 0x00080200);
            list.push(0xF2000000, 0x000FC0FC);
            image_loaded = true;
        }
        list.push(0xE7000000, 0);
        if (gCurrentLevel.get(rdram) == kShadowDepthLevel && x == kShadowDepthX && z == kShadowDepthZ) {
            list.push(0xB7000000, 0x00000001);
            list.push(0xB900031D, 0x00504B50);
        } else {
            list.push(0xB6000000, 0x00000001);
            list.push(0xB900031D, 0x00504340);
        }
        list.push(0x04300040, qv::segmented_address(2, FrameRecord::kShadowSquareVertices + 16 * (n - 4)));
        list.push(0xBF000000, 0x00000A1E);
        list.push(0xBF000000, 0x000A141E);
    }
    list.push(0xE7000000, 0);
    qv::write_u32(rdram, cursor_word, list.address());
}
