// The zone of one level inside which the world draws a fixed list of
// sections: while the player stands in the zone's quad, its section numbers
// replace the list the world's display-list set-up and the buildings pass
// read.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr auto& gSectionList = gVisibleCells;
constexpr int8_t kSectionsEnd = -1;
constexpr int16_t kSectionListEnd = -1;

constexpr uint32_t kZoneFrame = 0x28;  // outgoing arguments up to sp + 0x1C

int32_t corner_x(const uint8_t* rdram, uint32_t corner) {
    return qv::read_s32(rdram, ZoneSectionRecord::kFirst + ZoneSectionRecord::kCornerX + 4 * corner);
}
int32_t corner_z(const uint8_t* rdram, uint32_t corner) {
    return qv::read_s32(rdram, ZoneSectionRecord::kFirst + ZoneSectionRecord::kCornerZ + 4 * corner);
}

bool inside_triangle(uint8_t* rdram, GuestCpuContext* ctx, int32_t x, int32_t z, uint32_t a, uint32_t b, uint32_t c) {
    qv::call_guest(rdram, ctx, func_802AC4C4, x, z, corner_x(rdram, a), corner_z(rdram, a), corner_x(rdram, b),
                   corner_z(rdram, b), corner_x(rdram, c), corner_z(rdram, c));
    return qv::result_u32(ctx) != 0;
}

}  // namespace

// a0 = level (low byte), a1, a2 = the player's x, z: inside the level's zone
// the section list becomes the zone's. The list is copied up to its -1 entry
// but never past its eight entries, and always ended with -1.
QV_GUEST_FUNCTION(0x80295C70, func_80295C70) {
    const uint8_t level = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    const int32_t x = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    constexpr uint32_t zone = ZoneSectionRecord::kFirst;
    if (qv::read_u8(rdram, zone + ZoneSectionRecord::kLevel) != level) return;
    qv::GuestStackFrame frame(rdram, ctx, kZoneFrame);
    if (!inside_triangle(rdram, ctx, x, z, 0, 1, 2) && !inside_triangle(rdram, ctx, x, z, 0, 2, 3)) return;
    uint32_t count = 0;
    for (; count < ZoneSectionRecord::kSectionCount; ++count) {
        const int8_t section = qv::read_s8(rdram, zone + ZoneSectionRecord::kSections + count);
        if (section == kSectionsEnd) break;
        qv::write_s16(rdram, gSectionList.at(count), section);
    }
    qv::write_s16(rdram, gSectionList.at(count), kSectionListEnd);
}
