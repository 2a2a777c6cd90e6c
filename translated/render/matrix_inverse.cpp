// The game's 4x4 float matrix inverse (row-major, points as row vectors):
// an affine matrix inverts through its upper-left 3x3 block alone; any other
// is first reduced to affine form by its perspective part (a row swap when
// m33 is too small, then the block's Schur complement), and the result is
// corrected afterwards. The 3x3 inverse is Gauss-Jordan with partial
// pivoting; rows stay in place during elimination and the result's rows are
// put in pivot order at the end. Single precision, except where noted.
#include <cmath>
#include <utility>

#include "core/guest/guest_toolkit.h"

namespace {

// Pivot tolerances: a pivot v fails when lo < v < hi (compared in double).
struct InverseTolerance {
    qv::GuestVar<double> hi;
    qv::GuestVar<double> lo;
};
constexpr InverseTolerance kPivotTolerance[3] = {
    {{0x8030C6B8}, {0x8030C6C0}}, {{0x8030C698}, {0x8030C6A0}}, {{0x8030C6A8}, {0x8030C6B0}}};
constexpr qv::GuestVar<double> kPerspectiveTolerance{0x8030C6C8};

uint32_t m4(uint32_t m, int r, int c) { return m + static_cast<uint32_t>(16 * r + 4 * c); }
uint32_t m3(uint32_t m, int r, int c) { return m + static_cast<uint32_t>(12 * r + 4 * c); }

float get4(const uint8_t* rdram, uint32_t m, int r, int c) { return qv::read_f32(rdram, m4(m, r, c)); }
void put4(uint8_t* rdram, uint32_t m, int r, int c, float v) { qv::write_f32(rdram, m4(m, r, c), v); }
float get3(const uint8_t* rdram, uint32_t m, int r, int c) { return qv::read_f32(rdram, m3(m, r, c)); }
void put3(uint8_t* rdram, uint32_t m, int r, int c, float v) { qv::write_f32(rdram, m3(m, r, c), v); }

void swap4(uint8_t* rdram, uint32_t m, int r1, int c1, int r2, int c2) {
    const float a = get4(rdram, m, r1, c1);
    put4(rdram, m, r1, c1, get4(rdram, m, r2, c2));
    put4(rdram, m, r2, c2, a);
}

}  // namespace

// a0 = result (3x3), a1..a3 = pivot rows r0, r1, r2 of columns 0, 1, 2: row c
// of the result becomes the former row r_c.
QV_GUEST_FUNCTION(0x8027AA04, func_8027AA04) {
    const uint32_t b = ctx->u32(qv::reg::a0);
    const int rows[3] = {ctx->s32(qv::reg::a1), ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3)};
    float former[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) former[r][c] = get3(rdram, b, r, c);
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) put3(rdram, b, r, c, former[rows[r]][c]);
    }
}

// a0 = working 3x3 (A), a1 = result (B, the identity on entry), a2 = pivot
// row of column 0. v0 = 1, or 0 when a pivot is within its tolerance.
QV_GUEST_FUNCTION(0x8027AC00, func_8027AC00) {
    const uint32_t a = ctx->u32(qv::reg::a0);
    const uint32_t b = ctx->u32(qv::reg::a1);
    const int r0 = ctx->s32(qv::reg::a2);
    const int u = r0 == 0 ? 1 : 0;
    const int w = r0 == 2 ? 1 : 2;
    const int r1 = std::fabs(get3(rdram, a, u, 1)) > std::fabs(get3(rdram, a, w, 1)) ? u : w;
    const int r2 = 3 - r0 - r1;
    const int pivots[3] = {r0, r1, r2};
    qv::GuestStackFrame frame(rdram, ctx, 0x18);

    for (int c = 0; c < 3; ++c) {
        const int r = pivots[c];
        const float v = get3(rdram, a, r, c);
        const double vd = v;
        if (kPivotTolerance[c].lo.get(rdram) < vd && vd < kPivotTolerance[c].hi.get(rdram)) {
            qv::return_u32(ctx, 0);
            return;
        }
        const auto inv = static_cast<float>(1.0 / vd);
        put3(rdram, a, r, c, 1.0f);
        for (int j = c + 1; j < 3; ++j) put3(rdram, a, r, j, get3(rdram, a, r, j) * inv);
        for (int j = 0; j < 3; ++j) put3(rdram, b, r, j, get3(rdram, b, r, j) * inv);
        for (int i = 0; i < 3; ++i) {
            if (i == r) continue;
            const float f = -get3(rdram, a, i, c);
            put3(rdram, a, i, c, 0.0f);
            for (int j = c + 1; j < 3; ++j) put3(rdram, a, i, j, f * get3(rdram, a, r, j) + get3(rdram, a, i, j));
            for (int j = 0; j < 3; ++j) put3(rdram, b, i, j, f * get3(rdram, b, r, j) + get3(rdram, b, i, j));
        }
    }
    qv::call_guest(rdram, ctx, func_8027AA04, b, r0, r1, r2);
    qv::return_u32(ctx, 1);
}

// a0 = 3x3 source (destroyed), a1 = result. v0 = 1, or 0 when singular.
QV_GUEST_FUNCTION(0x8027B200, func_8027B200) {
    const uint32_t a = ctx->u32(qv::reg::a0);
    const uint32_t b = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) put3(rdram, b, r, c, r == c ? 1.0f : 0.0f);
    }
    const float a00 = std::fabs(get3(rdram, a, 0, 0));
    const float a10 = std::fabs(get3(rdram, a, 1, 0));
    const float a20 = std::fabs(get3(rdram, a, 2, 0));
    const int r0 = a00 > a10 ? (a00 > a20 ? 0 : 2) : (a10 > a20 ? 1 : 2);
    qv::call_guest(rdram, ctx, func_8027AC00, a, b, r0);
}

// Perspective part. a0 = 4x4 working matrix (made affine), a1 = p (3 floats
// out), a2 = s (float out), a3 = k (s32 out: the row swapped with row 3, or
// -1). v0 = 1, or 0 when m33 is too small and column 3 is all zero.
QV_GUEST_FUNCTION(0x8027B5D0, func_8027B5D0) {
    const uint32_t m = ctx->u32(qv::reg::a0);
    const uint32_t p = ctx->u32(qv::reg::a1);
    const uint32_t s_word = ctx->u32(qv::reg::a2);
    const uint32_t k_word = ctx->u32(qv::reg::a3);
    int32_t k = -1;
    qv::write_s32(rdram, k_word, k);
    if (static_cast<double>(std::fabs(get4(rdram, m, 3, 3))) < kPerspectiveTolerance.get(rdram)) {
        float best = 0.0f;
        for (int r = 0; r < 4; ++r) {
            const float v = std::fabs(get4(rdram, m, r, 3));
            if (v > best) {
                best = v;
                k = r;
            }
        }
        if (k < 0) {
            qv::return_u32(ctx, 0);
            return;
        }
        qv::write_s32(rdram, k_word, k);
        for (int c = 0; c < 4; ++c) swap4(rdram, m, 3, c, k, c);
    }
    const float p0 = -get4(rdram, m, 0, 3), p1 = -get4(rdram, m, 1, 3), p2 = -get4(rdram, m, 2, 3);
    qv::write_f32(rdram, p + 0, p0);
    qv::write_f32(rdram, p + 4, p1);
    qv::write_f32(rdram, p + 8, p2);
    const auto s = static_cast<float>(1.0 / static_cast<double>(get4(rdram, m, 3, 3)));
    qv::write_f32(rdram, s_word, s);
    put4(rdram, m, 0, 3, 0.0f);
    put4(rdram, m, 1, 3, 0.0f);
    put4(rdram, m, 2, 3, 0.0f);
    put4(rdram, m, 3, 3, 1.0f);
    for (int j = 0; j < 3; ++j) put4(rdram, m, 3, j, get4(rdram, m, 3, j) * s);
    for (int j = 0; j < 3; ++j) {
        const float t = get4(rdram, m, 3, j);
        put4(rdram, m, 0, j, get4(rdram, m, 0, j) + t * p0);
        put4(rdram, m, 1, j, get4(rdram, m, 1, j) + t * p1);
        put4(rdram, m, 2, j, get4(rdram, m, 2, j) + t * p2);
    }
    qv::return_u32(ctx, 1);
}

// a0 = result (4x4), a1 = source (4x4, unchanged). v0 = 1, or 0 when the
// source cannot be inverted; the result then holds the identity.
QV_GUEST_FUNCTION(0x8027B87C, func_8027B87C) {
    const uint32_t result = ctx->u32(qv::reg::a0);
    const uint32_t source = ctx->u32(qv::reg::a1);
    // Frame: outgoing words, the working 4x4, p, s, k, the 3x3 block and its inverse.
    qv::GuestStackFrame frame(rdram, ctx, 0xC0);
    const uint32_t m = frame.at(0x18);
    const uint32_t p = frame.at(0x58);
    const uint32_t s_word = frame.at(0x64);
    const uint32_t k_word = frame.at(0x68);
    const uint32_t a = frame.at(0x6C);
    const uint32_t n = frame.at(0x90);

    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            put4(rdram, m, r, c, get4(rdram, source, r, c));
            put4(rdram, result, r, c, r == c ? 1.0f : 0.0f);
        }
    }
    const bool affine = get4(rdram, m, 0, 3) == 0.0f && get4(rdram, m, 1, 3) == 0.0f &&
                        get4(rdram, m, 2, 3) == 0.0f && get4(rdram, m, 3, 3) == 1.0f;
    if (!affine) {
        qv::call_guest(rdram, ctx, func_8027B5D0, m, p, s_word, k_word);
        if (qv::result_u32(ctx) == 0) return;
    }
    const float t[3] = {get4(rdram, m, 3, 0), get4(rdram, m, 3, 1), get4(rdram, m, 3, 2)};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) put3(rdram, a, r, c, get4(rdram, m, r, c));
    }
    qv::call_guest(rdram, ctx, func_8027B200, a, n);
    if (qv::result_u32(ctx) == 0) return;

    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) put4(rdram, result, i, j, get3(rdram, n, i, j));
    }
    for (int j = 0; j < 3; ++j) {
        const float v = ((0.0f - t[0] * get3(rdram, n, 0, j)) - t[1] * get3(rdram, n, 1, j)) - t[2] * get3(rdram, n, 2, j);
        put4(rdram, result, 3, j, v);
    }
    if (!affine) {
        const float p0 = qv::read_f32(rdram, p), p1 = qv::read_f32(rdram, p + 4), p2 = qv::read_f32(rdram, p + 8);
        const float s = qv::read_f32(rdram, s_word);
        const int32_t k = qv::read_s32(rdram, k_word);
        for (int i = 0; i < 4; ++i) {
            const float v = ((get4(rdram, result, i, 0) * p0 + get4(rdram, result, i, 1) * p1) +
                             get4(rdram, result, i, 2) * p2) +
                            get4(rdram, result, i, 3);
            put4(rdram, result, i, 3, v * s);
        }
        if (k >= 0) {
            for (int i = 0; i < 4; ++i) swap4(rdram, result, i, 3, i, k);
        }
    }
    qv::return_u32(ctx, 1);
}
