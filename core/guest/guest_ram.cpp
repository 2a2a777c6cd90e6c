#include "core/guest/guest_ram.h"

#include "core/memory/system_pages.h"

namespace qv {

void GuestRamRelease::operator()(uint8_t* block) const { unmap_zero_pages(block, kRdramSize); }

GuestRam allocate_guest_ram() { return GuestRam(map_zero_pages(kRdramSize)); }

}  // namespace qv
