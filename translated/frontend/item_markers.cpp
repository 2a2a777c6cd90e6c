// The static display list of the hidden-item badges on the globe: for each
// level whose item the current save slot has collected, two squares beside
// the level's marker, one per pass with its own combine mode, each shifted a
// little in latitude and longitude.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/globe_marker_list.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kBadgeTexture = 0x8020BC88;  // the badge's texture display list
constexpr uint32_t kPoolBytes = 768;            // 48 vertices, 12 squares
using LevelMenuRecord::kLevels;
constexpr uint32_t kNoItem = HiddenItemRecord::kCount;

// The first item (lowest number) the level holds; kNoItem when none.
uint32_t item_of_level(const uint8_t* rdram, uint32_t level) {
    for (uint32_t k = 0; k < HiddenItemRecord::kCount; ++k) {
        if (qv::read_u8(rdram, HiddenItemRecord::at(k) + HiddenItemRecord::kLevel) == level) return k;
    }
    return kNoItem;
}

}  // namespace

// The badges' list, its vertex pool before it on the heap; v0 = the list.
QV_GUEST_FUNCTION(0x801F2000, func_801F2000) {
    constexpr uint32_t kFrameSize = 0x40;
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t pool = frontend_heap::take(rdram, kPoolBytes, "item marker vertices", frontend_heap::kFrontEndSegment);
    const uint8_t collected = qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kOverlayFlags);
    qv::GfxCursor c(rdram, pool + kPoolBytes);
    qv::f3d::clear_geometry_mode(c, 0xFFFFFFFF);
    qv::f3d::set_geometry_mode(c, qv::f3d::kShade | qv::f3d::kSmoothShading | qv::f3d::kCullBack);
    qv::f3d::texture(c, 0x8000, 0x8000, 5, 0, true);
    globe_marker_list::marker_modes(c);
    globe_marker_list::SquareBatches squares(pool);
    for (uint32_t pass = 0; pass < 2; ++pass) {
        qv::f3d::pipe_sync(c);
        if (pass == 0) {
            qv::f3d::call_list(c, kBadgeTexture);
            qv::f3d::set_combine(c, 0xFC26A1FF, 0x1F1492FF);
        } else {
            qv::f3d::set_combine(c, 0xFC26A00A, 0x1F0C93FF);
        }
        const auto latitude = static_cast<float>(2.5 + 1.5 * pass);
        const auto longitude = static_cast<float>(4.0 + 1.5 * pass);
        for (uint32_t level = 0; level < kLevels; ++level) {
            const uint32_t item = item_of_level(rdram, level);
            if (item == kNoItem || (collected >> item & 1) == 0) continue;
            qv::call_guest(rdram, ctx, func_801FCE74, squares.next(), level, latitude, longitude, 32u, 32u, 2.25f, 1u);
            squares.added(c);
            squares.flush(c);  // one square per load
        }
    }
    qv::return_u32(ctx, globe_marker_list::finish(rdram, ctx, c, pool, kPoolBytes));
}
