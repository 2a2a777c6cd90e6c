// The guest library's conversions between 64-bit integers and floating point.
// The float argument comes in f12; 64-bit integers travel in a0:a1 and return
// in v0:v1; float results return in f0.
#include "core/guest/guest_toolkit.h"

QV_GUEST_FUNCTION(0x802DA400, __d_to_ll) {
    ctx->set_pair_u64(qv::reg::v0, static_cast<uint64_t>(qv::trunc_l(ctx->f64(12))));
}

QV_GUEST_FUNCTION(0x802DA41C, __f_to_ll) {
    ctx->set_pair_u64(qv::reg::v0, static_cast<uint64_t>(qv::trunc_l(static_cast<double>(ctx->f32(12)))));
}

QV_GUEST_FUNCTION(0x802DA438, __d_to_ull) { ctx->set_pair_u64(qv::reg::v0, qv::trunc_ul(ctx->f64(12))); }

QV_GUEST_FUNCTION(0x802DA4D8, __f_to_ull) {
    ctx->set_pair_u64(qv::reg::v0, qv::trunc_ul(static_cast<double>(ctx->f32(12))));
}

QV_GUEST_FUNCTION(0x802DA574, __ll_to_d) {
    ctx->set_f64(0, static_cast<double>(static_cast<int64_t>(ctx->pair_u64(qv::reg::a0))));
}

QV_GUEST_FUNCTION(0x802DA58C, __ll_to_f) {
    ctx->set_f32(0, static_cast<float>(static_cast<int64_t>(ctx->pair_u64(qv::reg::a0))));
}

QV_GUEST_FUNCTION(0x802DA5A4, __ull_to_d) { ctx->set_f64(0, static_cast<double>(ctx->pair_u64(qv::reg::a0))); }

QV_GUEST_FUNCTION(0x802DA5D8, __ull_to_f) { ctx->set_f32(0, static_cast<float>(ctx->pair_u64(qv::reg::a0))); }
