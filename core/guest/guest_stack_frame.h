// A guest stack frame that other code can see: the routine moves sp down by
// the frame's size on entry and back on exit, and fields live at fixed
// offsets from the new sp, as in the guest program.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_memory.h"

namespace qv {

// Inline, as every routine with a frame opens one on each call.
class GuestStackFrame {
public:
    GuestStackFrame(uint8_t* rdram, GuestCpuContext* ctx, uint32_t size)
        : rdram_(rdram), ctx_(ctx), size_(size), base_(ctx->u32(reg::sp) - size) {
        if (size > 0) guest_offset(base_, size);  // the whole frame must lie in guest memory
        ctx_->set_u32(reg::sp, base_);
    }
    ~GuestStackFrame() { ctx_->set_u32(reg::sp, base_ + size_); }
    GuestStackFrame(const GuestStackFrame&) = delete;
    GuestStackFrame& operator=(const GuestStackFrame&) = delete;

    // The frame's lowest address (the routine's sp).
    uint32_t base() const { return base_; }
    uint32_t size() const { return size_; }
    // The guest address of a field of the frame; offsets beyond the frame reach
    // into the caller's (its argument slots start at size()).
    uint32_t at(uint32_t offset) const { return base_ + offset; }

    // Saves and restores a register as a 64-bit guest doubleword, as sd/ld do.
    void save_register(int r, uint32_t offset) { write_u64(rdram_, at(offset), ctx_->gpr[r]); }
    void restore_register(int r, uint32_t offset) { ctx_->gpr[r] = read_u64(rdram_, at(offset)); }

private:
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t size_;
    uint32_t base_;
};

}  // namespace qv
