#include "renderer/hle/extended_gbi.h"

#include <mutex>

#include "core/events/fatal_event.h"

namespace Kiln {

namespace {

// The extended commands are not written yet.
void extendedCommandNotBuilt(State*, CommandPointer& pointer) {
    qv::not_built("Kiln::ExtendedGBI command", pointer.command().w0 & 0xFFFFFF);
}

std::mutex fillMutex;

}  // namespace

std::array<GBIFunction, kExtendedGBICommandCount>& extendedGBITable() {
    static std::array<GBIFunction, kExtendedGBICommandCount> table{};
    return table;
}

void fillExtendedGBITable() {
    std::lock_guard lock(fillMutex);
    for (GBIFunction& handler : extendedGBITable()) {
        if (handler == nullptr) handler = extendedCommandNotBuilt;
    }
}

void extendedGBIControl(State*, CommandPointer&) {
    qv::not_built("Kiln::extendedGBIControl");
}

void dispatchExtendedGBI(State* state, CommandPointer& pointer) {
    const uint32_t index = pointer.command().bits0(0, 24);
    if (index >= kExtendedGBICommandCount) return;
    GBIFunction handler = extendedGBITable()[index];
    if (handler != nullptr) handler(state, pointer);
}

}  // namespace Kiln
