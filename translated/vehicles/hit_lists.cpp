// The two damage-box hit lists: the byte identifiers (extra-box ranks and
// object identifiers) the current collision query has hit, and those the
// previous one hit, so that a contact lasting several frames is acted on
// once. Every routine keeps every register but its result.
//
// The current list has room for 12 identifiers: a 13th is not appended (one
// "hit_list_full" event), so the previous list's end pointer that follows the
// entries survives. Walks stop at a list's room whatever its end pointer says.
#include "translated/vehicles/hit_lists.h"
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace HL = DamageBoxHitList;

// The list's end, held inside its room.
uint32_t hit_list_end(const uint8_t* rdram, uint32_t first, uint32_t end_word) {
    const uint32_t end = qv::read_u32(rdram, end_word);
    return end < first ? first : std::min(end, first + HL::kRoom);
}

bool hit_list_holds(const uint8_t* rdram, uint32_t first, uint32_t end_word, uint32_t id) {
    const uint32_t end = hit_list_end(rdram, first, end_word);
    for (uint32_t entry = first; entry < end; ++entry) {
        if (qv::read_u8(rdram, entry) == id) return true;
    }
    return false;
}

}  // namespace

// Empty the current list.
QV_GUEST_FUNCTION(0x802BCBD8, func_802BCBD8) { gWord_803F77D4.set(rdram, HL::kCurrent); }

// Empty the previous list.
QV_GUEST_FUNCTION(0x802BCC10, func_802BCC10) { gWord_803F77E4.set(rdram, HL::kPrevious); }

// Roll the lists: the previous list becomes a copy of the current one, or
// empty on the first frame of a mode.
QV_GUEST_FUNCTION(0x802BCC48, func_802BCC48) {
    uint32_t written = HL::kPrevious;
    if (gModeFrames.get(rdram) != 0) {
        const uint32_t end = hit_list_end(rdram, HL::kCurrent, gWord_803F77D4.address);
        for (uint32_t entry = HL::kCurrent; entry < end; ++entry) qv::write_u8(rdram, written++, qv::read_u8(rdram, entry));
    }
    gWord_803F77E4.set(rdram, written);
}

namespace {

// The append once the search has not found the identifier.
void append_new(uint8_t* rdram, uint32_t id) {
    const uint32_t end = hit_list_end(rdram, HL::kCurrent, gWord_803F77D4.address);
    if (end >= HL::kCurrent + HL::kRoom) {
        qv::write_event_line(qv::format_text("{\"event\":\"hit_list_full\",\"id\":%u}\n", id));
        return;
    }
    qv::write_u8(rdram, end, static_cast<uint8_t>(id));
    gWord_803F77D4.set(rdram, end + 1);
}

}  // namespace

namespace qv::vehicles {

void append_to_hit_list(uint8_t* rdram, uint32_t id) {
    if (!hit_list_holds(rdram, HL::kCurrent, gWord_803F77D4.address, id)) append_new(rdram, id);
}

bool hit_list_append_runs_own_bodies() { return QV_RUNS_OWN_BODY(func_802BCCD4) && QV_RUNS_OWN_BODY(func_802BCD80); }

}  // namespace qv::vehicles

// Append fp to the current list unless it is there.
QV_GUEST_FUNCTION(0x802BCCD4, func_802BCCD4) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t id = ctx->u32(qv::reg::fp);
    ctx->set_u32(qv::reg::v0, id);
    func_802BCD80(rdram, ctx);
    if (ctx->u32(qv::reg::v1) != 0) return;
    append_new(rdram, id);
}

// v1 := 1 when v0 is in the current list.
QV_GUEST_FUNCTION(0x802BCD80, func_802BCD80) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v1}));
    ctx->set_u32(qv::reg::v1, hit_list_holds(rdram, HL::kCurrent, gWord_803F77D4.address, ctx->u32(qv::reg::v0)));
}

// v1 := 1 when fp is in the previous list.
QV_GUEST_FUNCTION(0x802BCDE0, func_802BCDE0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v1}));
    ctx->set_u32(qv::reg::v1, hit_list_holds(rdram, HL::kPrevious, gWord_803F77E4.address, ctx->u32(qv::reg::fp)));
}

// v1 := 1 when the current list holds an identifier other than v0.
QV_GUEST_FUNCTION(0x802BCD20, func_802BCD20) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v1}));
    const uint32_t id = ctx->u32(qv::reg::v0);
    const uint32_t end = hit_list_end(rdram, HL::kCurrent, gWord_803F77D4.address);
    bool other = false;
    for (uint32_t entry = HL::kCurrent; entry < end && !other; ++entry) other = qv::read_u8(rdram, entry) != id;
    ctx->set_u32(qv::reg::v1, other ? 1 : 0);
}
