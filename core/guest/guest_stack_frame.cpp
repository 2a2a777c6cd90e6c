#include "core/guest/guest_stack_frame.h"

namespace qv {

GuestStackFrame::GuestStackFrame(uint8_t* rdram, GuestCpuContext* ctx, uint32_t size)
    : rdram_(rdram), ctx_(ctx), size_(size), base_(ctx->u32(reg::sp) - size) {
    if (size > 0) guest_offset(base_, size);  // the whole frame must lie in guest memory
    ctx_->set_u32(reg::sp, base_);
}

GuestStackFrame::~GuestStackFrame() { ctx_->set_u32(reg::sp, base_ + size_); }

void GuestStackFrame::save_register(int r, uint32_t offset) { write_u64(rdram_, at(offset), ctx_->gpr[r]); }

void GuestStackFrame::restore_register(int r, uint32_t offset) { ctx_->gpr[r] = read_u64(rdram_, at(offset)); }

}  // namespace qv
