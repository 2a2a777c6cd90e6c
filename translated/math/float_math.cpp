// Single-precision sine, cosine and square root of the game's maths library,
// and the memory-zeroing routine. The sine and cosine evaluate in double
// precision with a fixed odd polynomial and reduce larger arguments by whole
// multiples of pi; their constants are data of the code segment.
#include <bit>
#include <cmath>

#include "core/guest/guest_toolkit.h"

namespace {

// The constants of one of the two routines (each has its own copy).
struct TrigConstants {
    uint32_t p1, p2, p3, p4;  // polynomial coefficients
    uint32_t inv_pi;
    uint32_t pi_high, pi_low;
    uint32_t huge_result;  // single
    uint32_t nan_result;   // single
};

constexpr TrigConstants kSinConstants{0x8030DA28, 0x8030DA30, 0x8030DA38, 0x8030DA40, 0x8030DA48,
                                      0x8030DA50, 0x8030DA58, 0x8030DA60, 0x8030DE10};
constexpr TrigConstants kCosConstants{0x8030DA78, 0x8030DA80, 0x8030DA88, 0x8030DA90, 0x8030DA98,
                                      0x8030DAA0, 0x8030DAA8, 0x8030DAB0, 0x8030DE10};

// Exponent and top mantissa bit of a single, without the sign.
constexpr uint32_t magnitude_key(uint32_t bits) { return (bits >> 22) & 0x1FF; }

constexpr uint32_t kTinyKey = 230;    // below 2^-12
constexpr uint32_t kDirectKey = 255;  // below 1.5
constexpr uint32_t kHugeKey = 310;    // 2^28 and above

// r + (r * r^2) * poly(r^2), every step in double precision.
double kernel(const uint8_t* rdram, const TrigConstants& k, double r) {
    double p1 = qv::read_f64(rdram, k.p1);
    double p2 = qv::read_f64(rdram, k.p2);
    double p3 = qv::read_f64(rdram, k.p3);
    double p4 = qv::read_f64(rdram, k.p4);
    double r2 = r * r;
    double poly = ((p4 * r2 + p3) * r2 + p2) * r2 + p1;
    return r + (r * r2) * poly;
}

float out_of_range_result(const uint8_t* rdram, const TrigConstants& k, float x) {
    return qv::read_f32(rdram, std::isnan(x) ? k.nan_result : k.huge_result);
}

}  // namespace

QV_GUEST_FUNCTION(0x802D6320, sinf) {
    const float x = ctx->f32(12);
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    qv::write_u32(rdram, ctx->u32(qv::reg::sp), bits);
    const TrigConstants& k = kSinConstants;
    const uint32_t key = magnitude_key(bits);

    float result;
    if (key < kTinyKey) {
        result = x;
    } else if (key < kDirectKey) {
        result = static_cast<float>(kernel(rdram, k, static_cast<double>(x)));
    } else if (key < kHugeKey) {
        double d = static_cast<double>(x) * qv::read_f64(rdram, k.inv_pi);
        int32_t n = d >= 0.0 ? qv::trunc_w(d + 0.5) : qv::trunc_w(d - 0.5);
        double dn = static_cast<double>(n);
        double r = (static_cast<double>(x) - dn * qv::read_f64(rdram, k.pi_high)) - dn * qv::read_f64(rdram, k.pi_low);
        result = static_cast<float>(kernel(rdram, k, r));
        if (n & 1) result = -result;
    } else {
        result = out_of_range_result(rdram, k, x);
    }
    qv::return_f32(ctx, result);
}

QV_GUEST_FUNCTION(0x802D68F0, cosf) {
    const float x = ctx->f32(12);
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    qv::write_u32(rdram, ctx->u32(qv::reg::sp), bits);
    const TrigConstants& k = kCosConstants;

    float result;
    if (magnitude_key(bits) >= kHugeKey) {
        result = out_of_range_result(rdram, k, x);
    } else {
        // cos(a) = -sin(a - (n - 1/2) pi) for odd n, with n the nearest to a/pi + 1/2.
        float a = x > 0.0f ? x : -x;
        double d = static_cast<double>(a) * qv::read_f64(rdram, k.inv_pi) + 0.5;
        int32_t n = qv::trunc_w(d + 0.5);
        double half_turns = static_cast<double>(n) - 0.5;
        double r = (static_cast<double>(a) - half_turns * qv::read_f64(rdram, k.pi_high)) -
                   half_turns * qv::read_f64(rdram, k.pi_low);
        result = static_cast<float>(kernel(rdram, k, r));
        if (n & 1) result = -result;
    }
    qv::return_f32(ctx, result);
}

QV_GUEST_FUNCTION(0x802D5FE0, sqrtf) { qv::return_f32(ctx, std::sqrt(ctx->f32(12))); }

// Short ranges byte by byte; longer ones up to a word boundary, then 32-byte
// blocks, words and the last bytes.
QV_GUEST_FUNCTION(0x802DB7B0, bzero) {
    uint32_t address = ctx->u32(qv::reg::a0);
    int32_t length = ctx->s32(qv::reg::a1);
    if (length < 12) {
        for (; length > 0; --length) qv::write_u8(rdram, address++, 0);
        return;
    }
    for (uint32_t lead = (0u - address) & 3; lead > 0; --lead, --length) qv::write_u8(rdram, address++, 0);
    for (; length >= 32; length -= 32, address += 32) {
        for (uint32_t word = 0; word < 32; word += 4) qv::write_u32(rdram, address + word, 0);
    }
    for (; length >= 4; length -= 4, address += 4) qv::write_u32(rdram, address, 0);
    for (; length > 0; --length) qv::write_u8(rdram, address++, 0);
}
