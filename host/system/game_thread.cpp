#include "host/system/game_thread.h"

#include <memory>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "host/system/frame_cost_sections.h"
#include "host/system/guest_layout.h"
#include "runtime/thread_locals.h"

namespace qv {

int game_thread_proc(uint8_t** rdram_cell) {
    std::unique_ptr<uint8_t*> cell(rdram_cell);
    guestos::mark_game_thread();
    // Armed for the rest of the process: the guest threads the boot starts outlive this one.
    [[maybe_unused]] static FrameCostSections* const frame_costs = arm_frame_cost_sections().release();
    GuestCpuContext ctx = GuestCpuContext::fresh(kGameThreadStack);
    func_802447C0(*cell, &ctx);
    return 0;
}

void guest_thread_entry(uint8_t* rdram, uint32_t entry, uint32_t stack_pointer, uint32_t argument) {
    write_event_line(format_text("{\"event\":\"guest_thread\",\"entry\":\"0x%08X\"}\n", entry), true);
    GuestCpuContext ctx = GuestCpuContext::fresh(stack_pointer);
    ctx.set_u32(reg::a0, argument);
    GuestFunction* function = lookup_guest_function(entry);
    function(rdram, &ctx);
}

guestos::ThreadCallbacks thread_callbacks() { return {nullptr, guest_thread_entry}; }

}  // namespace qv
