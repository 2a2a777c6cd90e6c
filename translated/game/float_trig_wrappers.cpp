// Float sine and cosine as the landscape drawing, the window system and a few
// front-end screens call them: f12 = x, f0 = the result of the library routine.
#include "core/guest/guest_toolkit.h"

namespace {

// Each wrapper keeps its argument in a frame of its own before the call.
constexpr uint32_t kFrameSize = 0x18;
constexpr uint32_t kArgument = 0x10;

void wrap(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* routine) {
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const float x = ctx->f32(qv::freg::f12);
    qv::write_f32(rdram, frame.at(kArgument), x);
    qv::call_guest(rdram, ctx, routine, x);
}

}  // namespace

QV_GUEST_FUNCTION(0x802574F0, func_802574F0) { wrap(rdram, ctx, sinf); }

QV_GUEST_FUNCTION(0x80257514, func_80257514) { wrap(rdram, ctx, cosf); }
