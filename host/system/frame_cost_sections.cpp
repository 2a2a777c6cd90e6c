#include "host/system/frame_cost_sections.h"

#include "core/events/event_text.h"
#include "renderer/gpu/frame_cost_trace.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

constexpr uint32_t kRamOffsetMask = 0x3FFFFFF;  // as the renderer context takes a task's list

// The list the frame step built lies in the frame record it flipped to.
std::string built_list(const uint8_t* rdram) {
    const uint32_t list = FrameRecord::at(gFrameIndex.get(rdram)) + FrameRecord::kMainDisplayList;
    return format_text(",\"list\":%u", list & kRamOffsetMask);
}

constexpr FrameCostSections::Section kGameThreadSections[] = {
    {"func_802475D8", "frame_step", true, built_list},
    {"func_8024C414", "frame_draw", false, nullptr},
};

}  // namespace

FrameCostSections::FrameCostSections(std::span<const Section> sections) : sections_(sections.begin(), sections.end()) {
    for (size_t i = 0; i < sections_.size(); ++i) {
        wrappers_.push_back(std::make_unique<GuestFake>(
            sections_[i].function, [this, i](uint8_t* rdram, GuestCpuContext* ctx) { run(i, rdram, ctx); }));
    }
}

void FrameCostSections::run(size_t index, uint8_t* rdram, GuestCpuContext* ctx) {
    const Section& section = sections_[index];
    if (section.counts_frame) ++frame_;
    const GameState state = gGameState.get(rdram);
    Kiln::ThreadCostClock cost;
    cost.start();
    wrappers_[index]->call_real(rdram, ctx);
    const Kiln::ThreadCost spent = cost.elapsed();
    std::string fields = format_text(",\"state_hi\":%u,\"state_lo\":%u", state.hi, state.lo);
    if (section.fields_after != nullptr) fields += section.fields_after(rdram);
    trace_frame_cost(section.name, "frame", frame_, cost.startNs(), spent, fields);
}

std::unique_ptr<FrameCostSections> arm_frame_cost_sections() {
    if (!frame_cost_trace_enabled()) return nullptr;
    return std::make_unique<FrameCostSections>(kGameThreadSections);
}

}  // namespace qv
