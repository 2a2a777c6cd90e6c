// Registers and blocks the caller owns, as the port's renderer context hands
// them over to the renderer application.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/app/application.h"
#include "renderer/gpu/vi.h"

namespace Kiln {

struct FakeConsole {
    uint32_t miIntr = 0;
    std::array<uint32_t, 8> dpc{};
    std::array<uint32_t, VI::RegisterCount> vi{};
    std::vector<uint8_t> rdram = std::vector<uint8_t>(0x10000);
    static inline int interruptChecks = 0;

    // The blocks over `ram`, or this console's own small RAM.
    Application::Core core(SDL_Window* window, uint8_t* ram = nullptr) {
        Application::Core core;
        core.window = window;
        core.RDRAM = ram != nullptr ? ram : rdram.data();
        core.MI_INTR_REG = &miIntr;
        uint32_t** registers[] = {&core.VI_STATUS_REG,  &core.VI_ORIGIN_REG,         &core.VI_WIDTH_REG,
                                  &core.VI_INTR_REG,    &core.VI_V_CURRENT_LINE_REG, &core.VI_TIMING_REG,
                                  &core.VI_V_SYNC_REG,  &core.VI_H_SYNC_REG,         &core.VI_LEAP_REG,
                                  &core.VI_H_START_REG, &core.VI_V_START_REG,        &core.VI_V_BURST_REG,
                                  &core.VI_X_SCALE_REG, &core.VI_Y_SCALE_REG};
        for (size_t i = 0; i < vi.size(); ++i) *registers[i] = &vi[i];
        core.checkInterrupts = [] { ++interruptChecks; };
        return core;
    }
};

}  // namespace Kiln
