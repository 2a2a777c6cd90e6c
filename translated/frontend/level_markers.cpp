// The static display list of the level markers on the globe: every open
// level of the main region gets a small square whose picture, colour and
// blending show its result in the current save slot, and a finished level
// whose listed bonuses are all collected a second, larger one. Nine marker
// kinds, each with its texture list and combine mode, squares drawn in
// batches of four.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/globe_marker_list.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_records.h"

namespace {

constexpr uint32_t kKindLists = 0x8020BD08;  // per kind: its texture display list
constexpr uint32_t kKinds = 9;
constexpr uint32_t kFinishedExtraSize = 0x8020F078;  // f64 added to a finished level's marker
constexpr uint32_t kPoolBytes = 7680;                // 480 vertices, 120 squares
using LevelMenuRecord::kLevels;
constexpr uint8_t kNoBonus = 0xFF;  // ends a bonus list

struct KindLook {
    uint32_t combine0, combine1;
    uint8_t colour[4];
};

KindLook kind_look(uint32_t kind) {
    switch (kind) {
        case 8:
        case 0: return {0xFC26A1FF, 0x1F14933F, {0, 0, 0, 255}};
        case 7: return {0xFC26A1FF, 0x1F0C933F, {0, 255, 0, 255}};
        case 6: return {0xFC26A1FF, 0x1F0C933F, {255, 0, 0, 255}};
        case 5: return {0xFC26A1FF, 0x1F0C933F, {80, 80, 80, 255}};
        default: return {0xFC26A00A, 0x1F0C93FF, {0, 0, 0, 255}};  // 1 to 4
    }
}

// Whether a bonus listed for the level is not collected yet (the list ends at -1).
bool bonus_missing(const uint8_t* rdram, uint32_t slot_record, uint32_t level) {
    const uint32_t menu = LevelMenuRecord::at(level);
    const uint8_t collected = qv::read_u8(rdram, slot_record + SaveSlotRecord::kPickups + level);
    for (uint32_t b = 0; b < LevelMenuRecord::kBonusLevelCount; ++b) {
        if (qv::read_u8(rdram, menu + LevelMenuRecord::kBonusLevels + b) == kNoBonus) break;
        if ((collected >> b & 1) == 0) return true;
    }
    return false;
}

class LevelMarkers {
public:
    LevelMarkers(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    uint32_t run();

private:
    static constexpr uint32_t kFrameSize = 0x70;
    static constexpr uint32_t kKindTable = 0x30;  // the copy of the kind lists

    void kind(qv::GfxCursor& c, uint32_t k);
    float marker_size(uint32_t level, bool finished) const;

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    globe_marker_list::SquareBatches squares_{0};
    uint32_t last_list_ = 0;
};

uint32_t LevelMarkers::run() {
    const uint32_t pool = frontend_heap::take(rdram_, kPoolBytes, "level marker vertices", frontend_heap::kFrontEndSegment);
    squares_ = globe_marker_list::SquareBatches(pool);
    for (uint32_t k = 0; k < kKinds; ++k) {
        qv::write_u32(rdram_, frame_.at(kKindTable + 4 * k), qv::read_u32(rdram_, kKindLists + 4 * k));
    }
    qv::GfxCursor c(rdram_, pool + kPoolBytes);
    qv::f3d::pipe_sync(c);
    globe_marker_list::marker_modes(c);
    qv::f3d::texture(c, 0x8000, 0x8000, 5, 0, true);
    for (uint32_t k = kKinds; k-- > 0;) kind(c, k);
    return globe_marker_list::finish(rdram_, ctx_, c, pool, kPoolBytes);
}

void LevelMarkers::kind(qv::GfxCursor& c, uint32_t k) {
    const uint32_t list = qv::read_u32(rdram_, frame_.at(kKindTable + 4 * k));
    if (list != last_list_) {
        qv::f3d::call_list(c, list);
        last_list_ = list;
    }
    qv::f3d::pipe_sync(c);
    const KindLook look = kind_look(k);
    qv::f3d::set_combine(c, look.combine0, look.combine1);

    const uint32_t slot = SaveSlotRecord::current(rdram_);
    for (uint32_t n = 0; n < kLevels; ++n) {
        const uint8_t result = qv::read_u8(rdram_, slot + SaveSlotRecord::kLevelGrade + n);
        const bool finished = (k == 6 || k == 7) && result >= 1 && result <= 5 && result != 4;
        if (result != k && !finished) continue;
        qv::call_guest(rdram_, ctx_, func_801F1DA8, n);
        if (qv::result_u32(ctx_) == 0) continue;
        if (finished) {
            const bool missing = bonus_missing(rdram_, slot, n);
            if ((missing && k == 6) || (!missing && k == 7)) continue;
        }
        const uint32_t square = squares_.next();
        qv::call_guest(rdram_, ctx_, func_801FCE74, square, n, 0.0f, 0.0f, 32u, 32u, marker_size(n, finished), 0u);
        for (uint32_t v = 0; v < 4; ++v) {
            for (uint32_t b = 0; b < 4; ++b) {
                qv::write_u8(rdram_, ObjectVtx::at(square, v) + ObjectVtx::kColor + b, look.colour[b]);
            }
        }
        squares_.added(c);
    }
    squares_.flush(c);
}

float LevelMarkers::marker_size(uint32_t level, bool finished) const {
    const uint8_t flags = qv::read_u8(rdram_, LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind);
    float size = (flags & 0x81) != 0 ? 1.75f : 1.0f;
    if (finished) size = static_cast<float>(double{size} + qv::read_f64(rdram_, kFinishedExtraSize));
    return size;
}

}  // namespace

// The level markers' list, its vertex pool before it on the heap; v0 = the list.
QV_GUEST_FUNCTION(0x801F2428, func_801F2428) { qv::return_u32(ctx, LevelMarkers(rdram, ctx).run()); }
