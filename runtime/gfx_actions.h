// Records the Gfx Thread's action queue and the SP task queue carry.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

namespace guestos {

// The guest OSTask as it lies in guest RAM: sixteen 32-bit words in host order.
struct OSTask {
    static constexpr uint32_t kTypeGraphics = 1;
    static constexpr uint32_t kTypeAudio = 2;
    static constexpr int kDataPointerWord = 12;

    std::array<uint32_t, 16> words;

    uint32_t type() const { return words[0]; }
    uint32_t data_pointer() const { return words[kDataPointerWord]; }
};
static_assert(sizeof(OSTask) == 64);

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
