// Ownership of the guest memory block.
#pragma once

#include <cstdint>
#include <memory>

#include "core/guest/guest_memory.h"

namespace qv {

struct AlignedFree {
    void operator()(uint8_t* block) const;
};
using GuestRam = std::unique_ptr<uint8_t[], AlignedFree>;

// A zero-filled 9 MiB block aligned to 64 bytes.
GuestRam allocate_guest_ram();

}  // namespace qv
