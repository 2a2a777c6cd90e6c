#include "renderer/gpu/vi.h"

#include "core/events/fatal_event.h"

namespace Kiln {

std::array<uint32_t, 2> VI::framebufferSize() const { qv::not_built("Kiln::VI::framebufferSize"); }

void VIHistory::push(const VI& vi, uint32_t framebufferWidth) {
    entryIndex = (entryIndex + 1) % 3;
    entries[entryIndex] = {vi, framebufferWidth};
}

void VIHistory::pushFrameDuration(uint32_t count) {
    durationIndex = (durationIndex + 1) % 3;
    durations[durationIndex] = count;
}

uint32_t VIHistory::estimatedGameRate() const {
    const uint32_t d = durations[0];
    if (d == 0 || durations[1] != d || durations[2] != d) return 0;
    return 60 / d;
}

}  // namespace Kiln
