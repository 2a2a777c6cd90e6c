// The game thread's share of the frame cost trace (renderer/gpu/frame_cost_trace.h):
// with the trace on, the frame step and the frame draw run through
// pass-through stand-ins that time the body they wrap and report it as
// "frame_step" and "frame_draw", with the game state the frame runs in. Each
// entry of the frame step counts a frame; the draw reports the count of the
// step it runs in. The step's event also names the guest RAM offset of the
// display list it built ("list"), which the Gfx thread's "display_list" event
// names when it walks it. Off, nothing is wrapped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"

namespace qv {

class FrameCostSections {
public:
    struct Section {
        const char* function;  // the guest function's name
        const char* name;      // the section the events name
        bool counts_frame;     // its every entry starts a frame
        // More fields of its event (",\"name\":value..."), read once the body ran; may be null.
        std::string (*fields_after)(const uint8_t* rdram);
    };

    // Wraps the functions for the object's lifetime.
    explicit FrameCostSections(std::span<const Section> sections);

private:
    void run(size_t index, uint8_t* rdram, GuestCpuContext* ctx);

    std::vector<Section> sections_;
    std::vector<std::unique_ptr<GuestFake>> wrappers_;
    uint64_t frame_ = 0;  // touched by the game thread only
};

// The frame step func_802475D8 and the frame draw func_8024C414 wrapped when
// the trace's variable is set now; nothing when it is not. The game thread
// arms them once, for the rest of the process.
std::unique_ptr<FrameCostSections> arm_frame_cost_sections();

}  // namespace qv
