#include "host/system/guest_layout.h"

#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"

namespace qv {
namespace {

void load_segment(uint8_t* rdram, uint32_t address, uint32_t limit, std::span<const uint8_t> bytes) {
    if (bytes.size() > limit) fatal_event("load_bounds", 0);
    copy_to_guest(rdram, address, bytes);
}

}  // namespace

void load_guest_segments(uint8_t* rdram, std::span<const uint8_t> code, std::span<const uint8_t> frontend) {
    load_segment(rdram, kCodeSegmentAddress, kCodeSegmentLimit, code);
    load_segment(rdram, kFrontendSegmentAddress, kFrontendSegmentLimit, frontend);
    write_u32(rdram, 0x80000300, 1);           // TV type
    write_u32(rdram, 0x80000308, 0xB0000000);  // ROM base
    write_u32(rdram, 0x80000318, 0x800000);    // memory size
    write_u32(rdram, 0x803FFFF8, 0x7E3AD0);    // ROM offset where the front-end overlays begin
    write_u32(rdram, 0x803FFFFC, 0x7F9BDD);    // and where they end
}

}  // namespace qv
