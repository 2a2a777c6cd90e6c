// The sagging spans: stretches of the level mesh in five levels whose seven
// inner nodes sink along a sine profile under the heaviest vehicle load on the
// span, a vehicle's load being its type's weight times a tent of its place
// along the span (nothing at the ends, all of it in the middle). Every frame
// sets every node from that frame's vehicles alone.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"

namespace {

using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

constexpr uint32_t kSpanProfileAngle = 0x8030C758;  // f64: the sag profile's angle over the span
constexpr uint32_t kSpanRippleAngle = 0x8030C750;   // f64: the travelling ripple's
constexpr uint32_t kSpanNoWeightFormat = 0x8030C6E0;
constexpr uint32_t kSpanNodes = 7;
constexpr int32_t kSpanIgnoredType = 254;

// The game's weights of the vehicle types 0..16 (0: none; the type prints the diagnostic).
constexpr uint32_t kSpanWeights[17] = {
    0x8030C7A4, 0x8030C7A8, 0x8030C7B4, 0x8030C7BC, 0x8030C7B0, 0x8030C7AC, 0,          0,          0x8030C7C0,
    0,          0x8030C7C4, 0,          0,          0x8030C7C8, 0x8030C7CC, 0x8030C7D0, 0x8030C7B8,
};
constexpr uint32_t kSpanWeightOfType255 = 0x8030C7D4;

// One span's corners in world units, X[4] then Z[4], in the caller's frame.
struct SpanCorners {
    int32_t x[4], z[4];

    static SpanCorners at(const uint8_t* rdram, uint32_t xs, uint32_t zs) {
        SpanCorners c{};
        for (uint32_t i = 0; i < 4; ++i) {
            c.x[i] = qv::read_s32(rdram, xs + 4 * i);
            c.z[i] = qv::read_s32(rdram, zs + 4 * i);
        }
        return c;
    }
};

void span_sag(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record, int32_t amplitude) {
    qv::call_guest(rdram, ctx, func_8027DA10, record, kSpanNodes, amplitude);
}

// Node k of the span record by (0, y, 0) in 16.16 level units; z goes in the caller's frame.
void span_move_node(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record, int32_t node, int32_t y) {
    qv::call_guest(rdram, ctx, func_802C1F30, record, node, 0, y, 0);
}

}  // namespace

// Frame entry: a0 = the level number; the spans of levels 0, 4, 15, 16 and 20.
QV_GUEST_FUNCTION(0x8027D810, func_8027D810) {
    const uint32_t level = ctx->u32(a0);
    if (level > 20) return;
    switch (level) {
        case 0:
            span_sag(rdram, ctx, 1, 0x00320000);
            break;
        case 4:
            span_sag(rdram, ctx, 1, 0x00A00000);
            break;
        case 15:
            span_sag(rdram, ctx, 1, 0x00410000);
            span_sag(rdram, ctx, 2, 0x00410000);
            break;
        case 16:
            span_sag(rdram, ctx, 1, 0x003C0000);
            span_sag(rdram, ctx, 2, 0x003C0000);
            break;
        case 20:
            span_sag(rdram, ctx, 1, 0x00820000);
            span_sag(rdram, ctx, 2, 0x00820000);
            break;
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 17:
        case 18:
        case 19:
            break;
        default:
            qv::jump_table_error("func_8027D810", 0x8027D810, 0);
    }
}

// Sag one span: a0 = span record number, a1 = node count, a2 = amplitude word.
QV_GUEST_FUNCTION(0x8027DA10, func_8027DA10) {
    const uint32_t record = ctx->u32(a0);
    const int32_t nodes = ctx->s32(a1);
    const int32_t amplitude = ctx->s32(a2);
    // Outgoing arguments, then the corners X[4] and Z[4].
    qv::GuestStackFrame frame(rdram, ctx, 0x40);
    const uint32_t xs = frame.at(0x18), zs = frame.at(0x28);
    qv::call_guest(rdram, ctx, func_802C1EE0, record);
    const uint32_t data = qv::result_u32(ctx);
    for (uint32_t i = 0; i < 4; ++i) {
        qv::write_s32(rdram, xs + 4 * i, qv::read_s16(rdram, data + 4 * i) * 32);
        qv::write_s32(rdram, zs + 4 * i, qv::read_s16(rdram, data + 4 * i + 2) * 32);
    }
    qv::call_guest(rdram, ctx, func_8027DB5C, xs, zs, amplitude);
    const float sag = qv::result_f32(ctx);
    const auto step = static_cast<float>(qv::read_f64(rdram, kSpanProfileAngle) / static_cast<double>(nodes + 1));
    for (int32_t i = 0; i < nodes; ++i) {
        qv::call_guest(rdram, ctx, sinf, static_cast<float>(i + 1) * step);
        const float s = qv::result_f32(ctx);
        span_move_node(rdram, ctx, record, i + 1, qv::trunc_w(-s * sag));
    }
}

// Span load: a0 = X[4], a1 = Z[4], a2 = amplitude word; f0 = the sag (16.16
// level units): the amplitude times the heaviest weighted load on the span.
QV_GUEST_FUNCTION(0x8027DB5C, func_8027DB5C) {
    const uint32_t xs = ctx->u32(a0);
    const uint32_t zs = ctx->u32(a1);
    const int32_t amplitude = ctx->s32(a2);
    float best = 0.0f;
    for (uint32_t r = VehicleRecord::kFirst; r < VehicleRecord::list_end(rdram); r += VehicleRecord::kSize) {
        const int32_t type = qv::read_s32(rdram, r + VehicleRecord::kType);
        if (type == kSpanIgnoredType || (type == 0 && gDriverAboard.get(rdram) != 0)) continue;
        const uint32_t x = qv::read_u32(rdram, r + VehicleRecord::kX);
        const uint32_t z = qv::read_u32(rdram, r + VehicleRecord::kZ);
        qv::call_guest(rdram, ctx, func_8027E164, x, z, xs, zs);
        if (qv::result_u32(ctx) != 1) continue;
        if (qv::read_s32(rdram, r + VehicleRecord::kActive) == 0) continue;
        qv::call_guest(rdram, ctx, func_8027DD88, x, z, xs, zs);
        const float t = qv::result_f32(ctx);
        const double t64 = static_cast<double>(t);
        const auto tent = static_cast<float>(0.5 >= t64 ? 2.0 * t64 : 2.0 * (1.0 - t64));
        // A type without a weight leaves f0 as it is: the fraction t just computed.
        ctx->set_f32(0, t);
        qv::call_guest(rdram, ctx, func_8027E228, static_cast<uint32_t>(type));
        const float load = qv::result_f32(ctx) * tent;
        if (load > best) best = load;
    }
    qv::return_f32(ctx, static_cast<float>(amplitude) * best);
}

// Inside test: a0, a1 = x, z, a2 = X[4], a3 = Z[4]; v0 = 1 when the point lies
// in triangle (0, 1, 2) or (0, 2, 3) of the quad, edges included.
QV_GUEST_FUNCTION(0x8027E164, func_8027E164) {
    const uint32_t x = ctx->u32(a0), z = ctx->u32(a1);
    const SpanCorners c = SpanCorners::at(rdram, ctx->u32(a2), ctx->u32(a3));
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    auto inside = [&](uint32_t p, uint32_t q) {
        qv::call_guest(rdram, ctx, func_802AC4C4, x, z, c.x[0], c.z[0], c.x[p], c.z[p], c.x[q], c.z[q]);
        return qv::result_u32(ctx) != 0;
    };
    qv::return_u32(ctx, inside(1, 2) || inside(2, 3) ? 1 : 0);
}

// Fraction along the span: a0, a1 = x, z, a2 = X[4], a3 = Z[4]; f0 = where the
// line through the point parallel to side 2 -> 1 meets the measuring edge 0 -> 1,
// 0 at corner 0 and 1 at corner 1.
QV_GUEST_FUNCTION(0x8027DD88, func_8027DD88) {
    const int32_t x = ctx->s32(a0), z = ctx->s32(a1);
    const SpanCorners c = SpanCorners::at(rdram, ctx->u32(a2), ctx->u32(a3));
    const auto x0 = static_cast<float>(c.x[0]), z0 = static_cast<float>(c.z[0]);
    const auto x1 = static_cast<float>(c.x[1]), z1 = static_cast<float>(c.z[1]);
    const auto pa_x = static_cast<float>(qv::sub32(qv::add32(x, c.x[1]), c.x[2]));
    const auto pa_z = static_cast<float>(qv::sub32(qv::add32(z, c.z[1]), c.z[2]));
    const auto pb_x = static_cast<float>(qv::add32(qv::sub32(x, c.x[1]), c.x[2]));
    const auto pb_z = static_cast<float>(qv::add32(qv::sub32(z, c.z[1]), c.z[2]));
    const float a_1 = z1 - z0, b_1 = x0 - x1, c_1 = z0 * x1 - x0 * z1;
    const float a_2 = pb_z - pa_z, b_2 = pa_x - pb_x, c_2 = pa_z * pb_x - pa_x * pb_z;
    const float det = a_1 * b_2 - b_1 * a_2;
    const float half = (det < 0.0f ? -det : det) * 0.5f;
    auto rounded = [&](float num) { return num < 0.0f ? (num - half) / det : (num + half) / det; };
    float t;
    if ((x1 - x0 < 0.0f ? x0 - x1 : x1 - x0) > (z1 - z0 < 0.0f ? z0 - z1 : z1 - z0)) {
        t = (rounded(b_1 * c_2 - b_2 * c_1) - x0) / (x1 - x0);
    } else {
        t = (rounded(c_1 * a_2 - a_1 * c_2) - z0) / (z1 - z0);
    }
    qv::return_f32(ctx, t);
}

// Weight: a0 = vehicle type (low byte); f0 = the type's weight. A type
// without one prints the diagnostic and leaves f0 as the caller had it.
QV_GUEST_FUNCTION(0x8027E228, func_8027E228) {
    const uint32_t k = ctx->u32(a0) & 0xFF;
    if (k == 255) {
        qv::return_f32(ctx, qv::read_f32(rdram, kSpanWeightOfType255));
        return;
    }
    auto no_weight = [&] { qv::call_guest(rdram, ctx, func_8029A7E4, kSpanNoWeightFormat); };
    if (k > 16) {
        no_weight();
        return;
    }
    switch (k) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 8:
        case 10:
        case 13:
        case 14:
        case 15:
        case 16:
            qv::return_f32(ctx, qv::read_f32(rdram, kSpanWeights[k]));
            break;
        case 9:
            qv::return_f32(ctx, 0.0f);
            break;
        case 6:
        case 7:
        case 11:
        case 12:
            no_weight();
            break;
        default:
            qv::jump_table_error("func_8027E228", 0x8027E228, 0);
    }
}

// Travelling ripple (no caller in the game): a0 = span record, a1 = node
// count, a2 = amplitude; each call starts 1/20 radian further on.
QV_GUEST_FUNCTION(0x8027D8F4, func_8027D8F4) {
    const uint32_t record = ctx->u32(a0);
    const int32_t nodes = ctx->s32(a1);
    const int32_t amplitude = ctx->s32(a2);
    const int32_t counter = gSpanRippleCounter.get(rdram);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    const auto step = static_cast<float>(qv::read_f64(rdram, kSpanRippleAngle) / static_cast<double>(nodes + 1));
    auto phase = static_cast<float>(static_cast<double>(counter) / 20.0);
    for (int32_t k = 1; k <= nodes; ++k) {
        qv::call_guest(rdram, ctx, sinf, phase);
        const float s = qv::result_f32(ctx);
        span_move_node(rdram, ctx, record, k, qv::trunc_w(-s * static_cast<float>(amplitude)));
        phase += step;
    }
    gSpanRippleCounter.set(rdram, qv::add32(counter, 1));
}
