#include "runtime/video_interface.h"

#include <mutex>

#include "core/guest/guest_memory.h"
#include "runtime/guest_clock.h"
#include "runtime/runtime_state.h"

namespace guestos {

void vi_set_mode(const uint8_t* rdram, uint32_t mode) {
    Runtime& state = runtime();
    std::lock_guard lock(state.events_mutex);
    state.vi.next().mode = mode;
    state.vi.next().control = qv::read_u32(rdram, mode + os_vi_mode::kControl);
}

void vi_set_event(uint32_t queue, uint32_t message, uint32_t retrace_count) {
    Runtime& state = runtime();
    std::lock_guard lock(state.events_mutex);
    ViStateRecord& next = state.vi.next();
    next.queue = queue;
    next.message = message;
    next.retrace_count = retrace_count;
}

void vi_swap_buffer(uint32_t framebuffer) {
    Runtime& state = runtime();
    std::lock_guard lock(state.events_mutex);
    state.vi.next().framebuffer = framebuffer;
}

void vi_black(bool active) {
    Runtime& state = runtime();
    std::lock_guard lock(state.events_mutex);
    uint32_t& flags = state.vi.next().flags;
    flags = active ? (flags | ViStateRecord::kBlack) : (flags & ~ViStateRecord::kBlack);
}

void vi_set_special_features(const uint8_t* rdram, uint32_t features) {
    Runtime& state = runtime();
    std::lock_guard lock(state.events_mutex);
    ViStateRecord& next = state.vi.next();
    uint32_t& control = next.control;
    // Gamma, gamma dither, divot and dither filter switches, in the console's
    // order.
    if (features & 0x01) control |= 0x8;
    if (features & 0x02) control &= ~0x8u;
    if (features & 0x04) control |= 0x4;
    if (features & 0x08) control &= ~0x4u;
    if (features & 0x10) control |= 0x10;
    if (features & 0x20) control &= ~0x10u;
    if (features & 0x40) {
        control |= 0x10000;
        control &= ~0x300u;
    }
    if (features & 0x80) {
        control &= ~0x10000u;
        uint32_t mode_control = next.mode != 0 ? qv::read_u32(rdram, next.mode + os_vi_mode::kControl) : 0;
        control = (control & ~0x300u) | (mode_control & 0x300);
    }
}

uint32_t vi_get_current_framebuffer() { return runtime().vi.current().framebuffer; }
uint32_t vi_get_next_framebuffer() { return runtime().vi.next().framebuffer; }

ViRegisters latch_vi_registers(const uint8_t* rdram, const ViStateRecord& next) {
    namespace m = os_vi_mode;
    namespace r = vi_register;
    auto mode = [&](uint32_t offset) { return qv::read_u32(rdram, next.mode + offset); };
    ViRegisters regs{};
    regs[r::kStatus] = next.control;
    regs[r::kOrigin] = virtual_to_physical(next.framebuffer) + mode(m::kOrigin);
    regs[r::kWidth] = mode(m::kWidth);
    regs[r::kVIntr] = mode(m::kVIntr);
    regs[r::kBurst] = mode(m::kBurst);
    regs[r::kVSync] = mode(m::kVSync);
    regs[r::kHSync] = mode(m::kHSync);
    regs[r::kLeap] = mode(m::kLeap);
    regs[r::kHStart] = (next.flags & ViStateRecord::kBlack) ? 0 : mode(m::kHStart);
    regs[r::kVStart] = mode(m::kVStart);
    regs[r::kVBurst] = mode(m::kVBurst);
    regs[r::kXScale] = mode(m::kXScale);
    regs[r::kYScale] = mode(m::kYScale);
    return regs;
}

ViRegisters* get_vi_registers() { return &runtime().published_vi; }

}  // namespace guestos
