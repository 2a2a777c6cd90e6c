#include "core/guest/guest_ram.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qv {

void AlignedFree::operator()(uint8_t* block) const { std::free(block); }

GuestRam allocate_guest_ram() {
    void* block = std::aligned_alloc(64, kRdramSize);
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 0, kRdramSize);
    return GuestRam(static_cast<uint8_t*>(block));
}

}  // namespace qv
