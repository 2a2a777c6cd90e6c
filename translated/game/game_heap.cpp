// The heap-top check and the round-up routine the heap's users share.
#include "translated/game/game_heap.h"

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

namespace {

bool gReportedOverLimit = false;  // this mode's heap went over the limit; touched by the game thread only

}  // namespace

void check_heap_top(const uint8_t* rdram) {
    const uint32_t top = gHeapTop.get(rdram);
    if (top > kCodeSegment) qv::fatal_event("heap_bounds", top);
    if (top <= kHeapLimit || gReportedOverLimit) return;
    gReportedOverLimit = true;
    qv::write_event_line(qv::format_text("{\"event\":\"heap_over_limit\",\"heap_top\":\"0x%08X\",\"over\":%u}\n", top,
                                         top - kHeapLimit));
}

void reset_heap_report() { gReportedOverLimit = false; }

// a0 = address of a word, a1 = n: rounds the word up to a multiple of n, as
// a signed remainder; an address that is not a multiple moves to the second
// multiple above it (0x80100004 becomes 0x80100020), one that is stays.
QV_GUEST_FUNCTION(0x80257490, func_80257490) {
    const uint32_t pointer = ctx->u32(qv::reg::a0);
    const int32_t n = ctx->s32(qv::reg::a1);
    const int32_t value = qv::read_s32(rdram, pointer);
    const int32_t remainder = qv::div32(value, n, 0x80257490).remainder;
    if (remainder != 0) qv::write_s32(rdram, pointer, qv::sub32(qv::add32(value, n), remainder));
}
