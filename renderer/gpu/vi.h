// The fourteen video-interface registers as the renderer keeps them, in
// hardware order, and the history of the last three VI states. The screen
// update snapshots them once per retrace.
//
// What is built so far: the registers, `visible` and the history. The other
// decodings come with the VI pass.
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
    // A picture type is set and the horizontal start field is not 0.
    bool visible() const { return (registers[Status] & 3) != 0 && ((registers[HStart] >> 16) & 0x3FF) != 0; }
    // The displayed framebuffer's width and height; (0, 0) when either is 0.
    std::array<uint32_t, 2> framebufferSize() const;
};

// The last three VI states and for how many screen updates each lasted.
class VIHistory {
public:
    struct Entry {
        VI vi;
        uint32_t framebufferWidth = 0;
    };

    void push(const VI& vi, uint32_t framebufferWidth);
    const Entry& current() const { return entries[entryIndex]; }
    void pushFrameDuration(uint32_t count);
    // 60 / d when the three durations all equal d > 0, else 0.
    uint32_t estimatedGameRate() const;

    std::array<Entry, 3> entries{};
    std::array<uint32_t, 3> durations{};
    uint32_t entryIndex = 0;
    uint32_t durationIndex = 0;
};

}  // namespace Kiln
