// Integer distances between points in world coordinates, in 2D and 3D. The
// differences wrap in 32 bits and are widened to 64; the squares and their
// sum are 64-bit as the guest's helpers compute them; the root is a single
// precision one. The distance returns in v0, truncated, and as a float in f0.
#include "core/guest/guest_toolkit.h"

namespace {

// The frame the 64-bit helpers store their operands into.
constexpr uint32_t kFrameSize = 0x28;

class DistanceSum {
public:
    DistanceSum(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    // Adds the square of (a - b).
    void add(int32_t a, int32_t b) {
        const uint64_t difference = static_cast<uint64_t>(static_cast<int64_t>(qv::sub32(a, b)));
        qv::call_guest(rdram_, ctx_, __ll_mul, difference, difference);
        sum_ += qv::result_u64(ctx_);  // wraps as the guest's carry addition does
    }

    void finish() {
        qv::call_guest(rdram_, ctx_, __ll_to_f, sum_);
        qv::call_guest(rdram_, ctx_, sqrtf, qv::result_f32(ctx_));
        const float root = qv::result_f32(ctx_);  // stays in f0
        ctx_->set_s32(qv::reg::v0, qv::trunc_w(static_cast<double>(root)));
    }

private:
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint64_t sum_ = 0;
};

}  // namespace

// The distance of (x1, z1) and (x2, z2).
QV_GUEST_FUNCTION(0x8026A610, func_8026A610) {
    const int32_t x1 = ctx->s32(qv::reg::a0);
    const int32_t z1 = ctx->s32(qv::reg::a1);
    const int32_t x2 = ctx->s32(qv::reg::a2);
    const int32_t z2 = ctx->s32(qv::reg::a3);
    DistanceSum sum(rdram, ctx);
    sum.add(x1, x2);
    sum.add(z1, z2);
    sum.finish();
}

// The distance of (x1, y1, z1) and (x2, y2, z2); y2 and z2 come on the stack.
QV_GUEST_FUNCTION(0x8026A6F0, func_8026A6F0) {
    const int32_t x1 = ctx->s32(qv::reg::a0);
    const int32_t y1 = ctx->s32(qv::reg::a1);
    const int32_t z1 = ctx->s32(qv::reg::a2);
    const int32_t x2 = ctx->s32(qv::reg::a3);
    const auto y2 = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const auto z2 = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5));
    DistanceSum sum(rdram, ctx);
    sum.add(x1, x2);
    sum.add(y1, y2);
    sum.add(z1, z2);
    sum.finish();
}
