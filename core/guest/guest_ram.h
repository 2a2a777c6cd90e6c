// Ownership of the guest memory block.
#pragma once

#include <cstdint>
#include <memory>

#include "core/guest/guest_memory.h"

namespace qv {

struct GuestRamRelease {
    void operator()(uint8_t* block) const;
};
using GuestRam = std::unique_ptr<uint8_t[], GuestRamRelease>;

// A 9 MiB block of zeros aligned to 2 MiB: zero pages from the system, so
// nothing is written here and a page costs only when guest memory first
// touches it.
GuestRam allocate_guest_ram();

}  // namespace qv
