// The fatal stubs of the system routines the game never calls.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

struct SystemStub {
    const char* name;
    uint32_t address;
};

// Every stub, by name and guest address.
std::span<const SystemStub> system_stubs();

}  // namespace qv
