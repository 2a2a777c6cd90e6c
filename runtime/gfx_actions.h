// Records the Gfx Thread's action queue and the SP task queue carry.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "runtime/os_task.h"

namespace guestos {

// The video-interface register words latched each retrace, in the order
// status, origin, width, vertical interrupt, current line, burst, vertical
// sync, horizontal sync, leap, horizontal start, vertical start, vertical
// burst, x scale, y scale.
using ViRegisters = std::array<uint32_t, 14>;

struct SpTaskAction {
    OSTask task;
};
struct ScreenUpdateAction {
    ViRegisters registers;
};
struct UpdateConfigAction {};
struct DummyWorkloadAction {
    uint32_t framebuffer;
};

using GfxAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

}  // namespace guestos
