// The fourteen video-interface registers as the renderer keeps them, in
// hardware order. The screen update snapshots them once per retrace.
#pragma once

#include <array>
#include <cstdint>

namespace Kiln {

struct VI {
    enum Register : uint32_t {
        Status,
        Origin,
        Width,
        Intr,
        VCurrentLine,
        Timing,
        VSync,
        HSync,
        Leap,
        HStart,
        VStart,
        VBurst,
        XScale,
        YScale,
        RegisterCount,
    };

    std::array<uint32_t, RegisterCount> registers{};

    bool operator==(const VI&) const = default;
};

}  // namespace Kiln
