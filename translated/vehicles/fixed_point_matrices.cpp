// Fixed-point geometry of the vehicle, building and part-animation code.
//
// A matrix is sixteen s32 16.16 words (0x10000 = 1.0), row-major; points are
// row vectors multiplied on the left, so the translation sits in the last row.
// Its display-list layout, the form a matrix command loads, keeps the high
// half of element k at byte 2k and its low half at byte 32 + 2k. Angles are
// 12-bit (4096 a turn); the two lookups return angles in 1/65536 turn.
//
// Every routine keeps a register convention of its own: the arguments come in
// the registers named beside it, and every register it does not name as
// changed comes back with its value. The builders and rotations take sine
// and cosine from isin12 and icos12, whose floating registers are not kept.
#include <array>
#include <cstring>

#include "core/guest/guest_toolkit.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/vehicles/fixed_point_matrices.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using Matrix = qv::vehicles::FixedMatrix;

constexpr int32_t kOne = 0x10000;
constexpr uint32_t kFractionHalves = 32;  // byte offset of the low halves in the display-list layout

// The arctangent of i / 256 and the arcsine of i / 1024 (entries i and i + 1
// are interpolated), and the arcsine of the 64 ratios 0xFFC0..0xFFFF.
constexpr qv::GuestVar<uint16_t> gArctanTable{0x802ACFD0};
constexpr qv::GuestVar<uint16_t> gArcsinTable{0x802AD880};
constexpr qv::GuestVar<uint16_t> gArcsinTopTable{0x802AE084};

using qv::vehicles::matrix_in_guest_ram;

Matrix read_matrix(const uint8_t* rdram, uint32_t address) { return qv::vehicles::read_fixed_matrix(rdram, address); }

void write_matrix(uint8_t* rdram, uint32_t address, const Matrix& m) {
    qv::vehicles::write_fixed_matrix(rdram, address, m);
}

// Element k of a display-list matrix: (integer half << 16) | fraction half.
int32_t read_split_element(const uint8_t* rdram, uint32_t address, uint32_t k) {
    const uint32_t high = qv::read_u16(rdram, address + 2 * k);
    const uint32_t low = qv::read_u16(rdram, address + kFractionHalves + 2 * k);
    return static_cast<int32_t>(high << 16 | low);
}

Matrix read_split_matrix(const uint8_t* rdram, uint32_t address) {
    Matrix m;
    for (uint32_t k = 0; k < 16; ++k) m[k] = read_split_element(rdram, address, k);
    return m;
}

void write_split_element(uint8_t* rdram, uint32_t address, uint32_t k, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    qv::write_u16(rdram, address + 2 * k, static_cast<uint16_t>(bits >> 16));
    qv::write_u16(rdram, address + kFractionHalves + 2 * k, static_cast<uint16_t>(bits));
}

// The matrix in the display-list layout. Inside guest RAM its 32 halves are 16
// words: word i of the integer halves holds those of elements 2i (in its high
// bits) and 2i + 1, and so do the fractions from word 8 on; elsewhere the
// halves go one by one, as the guest stores them.
void write_split_matrix(uint8_t* rdram, uint32_t address, const Matrix& m) {
    if (!matrix_in_guest_ram(address)) {
        for (uint32_t k = 0; k < 16; ++k) write_split_element(rdram, address, k, m[k]);
        return;
    }
    uint32_t words[16];
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t first = static_cast<uint32_t>(m[2 * i]), second = static_cast<uint32_t>(m[2 * i + 1]);
        words[i] = (first & 0xFFFF0000u) | second >> 16;
        words[8 + i] = first << 16 | (second & 0xFFFFu);
    }
    std::memcpy(rdram + (address - qv::kGuestBase), words, sizeof words);
}

int32_t fixed_product(int32_t value, int32_t factor) {
    return static_cast<int32_t>((int64_t{value} * factor) >> 16);
}

struct SineCosine {
    int32_t sine;
    int32_t cosine;
};

// isin12 and icos12 of the angle, each called with the angle in v1 and read back from fp.
int32_t fixed_sine(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* function, uint32_t angle) {
    ctx->set_u32(qv::reg::v1, angle);
    function(rdram, ctx);
    return ctx->s32(qv::reg::fp);
}

// The rotation builders take the sine first, the plane rotations the cosine.
SineCosine sine_then_cosine(uint8_t* rdram, GuestCpuContext* ctx, uint32_t angle) {
    const int32_t sine = fixed_sine(rdram, ctx, isin12, angle);
    return {sine, fixed_sine(rdram, ctx, icos12, angle)};
}

SineCosine cosine_then_sine(uint8_t* rdram, GuestCpuContext* ctx, uint32_t angle) {
    const int32_t cosine = fixed_sine(rdram, ctx, icos12, angle);
    return {fixed_sine(rdram, ctx, isin12, angle), cosine};
}

enum class Axis { X, Y, Z };

// A rotation about one axis into the matrix at t3, by the angle in t0.
void build_rotation(uint8_t* rdram, GuestCpuContext* ctx, Axis axis) {
    qv::KeepRegisters keep(ctx, kFixedSineFloatChanges);
    const uint32_t destination = ctx->u32(qv::reg::t3);
    const auto [s, c] = sine_then_cosine(rdram, ctx, ctx->u32(qv::reg::t0));
    Matrix m{};
    m[15] = kOne;
    switch (axis) {
    case Axis::X:
        m[0] = kOne;
        m[5] = c;
        m[6] = s;
        m[9] = qv::neg32(s);
        m[10] = c;
        break;
    case Axis::Y:
        m[0] = c;
        m[2] = qv::neg32(s);
        m[5] = kOne;
        m[8] = s;
        m[10] = c;
        break;
    case Axis::Z:
        m[0] = c;
        m[1] = s;
        m[4] = qv::neg32(s);
        m[5] = c;
        m[10] = kOne;
        break;
    }
    write_matrix(rdram, destination, m);
}

// The two terms of a plane rotation, each shifted on its own, then added or
// subtracted in 32 bits.
int32_t turned(int32_t first, int32_t first_factor, int32_t second, int32_t second_factor, bool subtract) {
    const int32_t a = fixed_product(first, first_factor);
    const int32_t b = fixed_product(second, second_factor);
    return subtract ? qv::sub32(a, b) : qv::add32(a, b);
}

// Interpolates entries i and i + 1 of an angle table by f / 2^bits.
uint32_t interpolate(const uint8_t* rdram, qv::GuestVar<uint16_t> table, uint32_t i, uint32_t f, uint32_t bits) {
    const uint32_t a = qv::read_u16(rdram, table.at(i));
    const uint32_t b = qv::read_u16(rdram, table.at(i + 1));
    return a + (((b - a) * f) >> bits);
}

// An angle routine of the standard convention: a0 goes to v1, the register
// routine runs, fp comes back in v0 (fp itself is kept).
void standard_angle_lookup(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* lookup) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1}));
    ctx->set_u32(qv::reg::v1, ctx->u32(qv::reg::a0));
    lookup(rdram, ctx);
    ctx->set_u32(qv::reg::v0, ctx->u32(qv::reg::fp));
}

}  // namespace

namespace qv::vehicles {

void write_product(uint8_t* rdram, uint32_t a, const FixedMatrix& product) {
    // The guest copies the scratch over A: the product just written, whatever A overlaps.
    write_matrix(rdram, gProductScratch.address, product);
    write_matrix(rdram, a, product);
}

namespace {

FixedProduct written(uint8_t* rdram, uint32_t a, const FixedProduct& product) {
    write_product(rdram, a, product.m);
    return product;
}

}  // namespace

FixedProduct multiply_in_place(uint8_t* rdram, uint32_t a, uint32_t b) {
    const Matrix a_matrix = read_matrix(rdram, a);
    return written(rdram, a, matrix_product(a_matrix, read_matrix(rdram, b)));
}

FixedProduct multiply_in_place(uint8_t* rdram, uint32_t a, uint32_t b, const FixedMatrix& b_matrix, FixedShape shape) {
    // B's values are b_matrix; outside guest RAM it is read as the guest
    // reads it, so that a stray B faults where the guest's reads would.
    const Matrix a_matrix = read_matrix(rdram, a);
    if (!matrix_in_guest_ram(b)) static_cast<void>(read_matrix(rdram, b));
    switch (shape) {
        case FixedShape::Scale:
            return written(rdram, a, shaped_product<FixedShape::Scale>(a_matrix, b_matrix));
        case FixedShape::RotationX:
            return written(rdram, a, shaped_product<FixedShape::RotationX>(a_matrix, b_matrix));
        case FixedShape::RotationY:
            return written(rdram, a, shaped_product<FixedShape::RotationY>(a_matrix, b_matrix));
        case FixedShape::RotationZ:
            return written(rdram, a, shaped_product<FixedShape::RotationZ>(a_matrix, b_matrix));
        case FixedShape::Translation:
            return written(rdram, a, shaped_product<FixedShape::Translation>(a_matrix, b_matrix));
    }
    return written(rdram, a, matrix_product(a_matrix, b_matrix));
}

}  // namespace qv::vehicles

// s2 = a 16.16 matrix, rewritten in place in the display-list layout; every
// word is read before the halves that overwrite it are written.
QV_GUEST_FUNCTION(0x802AC8CC, func_802AC8CC) {
    const uint32_t address = ctx->u32(qv::reg::s2);
    write_split_matrix(rdram, address, read_matrix(rdram, address));
}

// t3 = destination; t0, t1, t2 = translation x, y, z (16.16).
QV_GUEST_FUNCTION(0x802ACA60, func_802ACA60) {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = kOne;
    m[12] = ctx->s32(qv::reg::t0);
    m[13] = ctx->s32(qv::reg::t1);
    m[14] = ctx->s32(qv::reg::t2);
    write_matrix(rdram, ctx->u32(qv::reg::t3), m);
}

// t3 = destination; t0, t1, t2 = scale x, y, z (16.16).
QV_GUEST_FUNCTION(0x802ACC68, func_802ACC68) {
    Matrix m{};
    m[0] = ctx->s32(qv::reg::t0);
    m[5] = ctx->s32(qv::reg::t1);
    m[10] = ctx->s32(qv::reg::t2);
    m[15] = kOne;
    write_matrix(rdram, ctx->u32(qv::reg::t3), m);
}

// Rotations into the matrix at t3 by the angle in t0: about X, Y and Z.
QV_GUEST_FUNCTION(0x802ACBDC, func_802ACBDC) { build_rotation(rdram, ctx, Axis::X); }
QV_GUEST_FUNCTION(0x802ACAC4, func_802ACAC4) { build_rotation(rdram, ctx, Axis::Y); }
QV_GUEST_FUNCTION(0x802ACB50, func_802ACB50) { build_rotation(rdram, ctx, Axis::Z); }

// A := A x B with s2 = A (also the destination) and a0 = B. All sixteen
// results go to gProductScratch before it is copied over A, so A and B may be
// one matrix. Changes a1, a2, a3, t0, t1 and t3, which the loops leave as:
// t0 = A + 64 and t1 = B + 16 (row and column cursors past the last), t3 =
// the scratch cursor past the last result, a1:a2 = the last 64-bit sum and
// a3 = the last result.
QV_GUEST_FUNCTION(0x802ACCCC, func_802ACCCC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a1, qv::reg::a2, qv::reg::a3, qv::reg::t0,
                                                       qv::reg::t1, qv::reg::t3}));
    qv::vehicles::multiply_with_registers(rdram, ctx);
}

namespace qv::vehicles {

void multiply_with_registers(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t a_address = ctx->u32(qv::reg::s2);
    const uint32_t b_address = ctx->u32(qv::reg::a0);
    const FixedProduct product = multiply_in_place(rdram, a_address, b_address);
    ctx->set_u32(qv::reg::t0, a_address + 64);
    ctx->set_u32(qv::reg::t1, b_address + 16);
    ctx->set_u32(qv::reg::t3, gProductScratch.address + 64);
    ctx->set_pair_u64(qv::reg::a1, static_cast<uint64_t>(product.last_sum));
    ctx->set_s32(qv::reg::a3, product.m[15]);
}

}  // namespace qv::vehicles

// The point (v0, v1, a0) through a chain of display-list matrices: a1 = their
// number n, a2 = n offset words, s4 = the base the offsets are relative to.
// The product of the chain is kept in gWorkMatrix. Returns the point in v0,
// v1, a0, shifted right by 11 (16.16 world units back to position units).
// Changes a3 (0: no matrices left), s1 (the last matrix read) and s2
// (gWorkMatrix, the matrix the point goes through). A count of 0 transforms
// through the first matrix, as 1 does.
QV_GUEST_FUNCTION(0x802AA890, func_802AA890) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::a3,
                                                       qv::reg::s1, qv::reg::s2}));
    const int32_t x = ctx->s32(qv::reg::v0);
    const int32_t y = ctx->s32(qv::reg::v1);
    const int32_t z = ctx->s32(qv::reg::a0);
    const uint32_t count = ctx->u32(qv::reg::a1);
    const uint32_t offsets = ctx->u32(qv::reg::a2);
    const uint32_t base = ctx->u32(qv::reg::s4);
    const uint32_t work = gWorkMatrix.address;
    const uint32_t product = gChainProduct.address;

    uint32_t matrix = base + qv::read_u32(rdram, offsets);
    for (uint32_t k = 0; k < 16; ++k) qv::write_u32(rdram, work + 4 * k, qv::read_u32(rdram, matrix + 4 * k));
    const uint32_t further = count == 0 ? 0 : count - 1;
    for (uint32_t index = 1; index <= further; ++index) {
        matrix = base + qv::read_u32(rdram, offsets + 4 * index);
        const qv::vehicles::FixedProduct p =
            qv::vehicles::matrix_product(read_split_matrix(rdram, work), read_split_matrix(rdram, matrix));
        for (uint32_t k = 0; k < 16; ++k) write_split_element(rdram, product, k, p.m[k]);
        for (uint32_t k = 0; k < 16; ++k) qv::write_u32(rdram, work + 4 * k, qv::read_u32(rdram, product + 4 * k));
    }

    const Matrix m = read_split_matrix(rdram, work);
    auto axis = [&](uint32_t column) {
        int32_t sum = qv::mul32(x, m[column]);
        sum = qv::add32(sum, qv::mul32(y, m[4 + column]));
        sum = qv::add32(sum, qv::mul32(z, m[8 + column]));
        return qv::add32(sum, m[12 + column]);
    };
    ctx->set_s32(qv::reg::v0, qv::shift_right_arith(axis(0), 11));
    ctx->set_s32(qv::reg::v1, qv::shift_right_arith(axis(1), 11));
    ctx->set_s32(qv::reg::a0, qv::shift_right_arith(axis(2), 11));
    ctx->set_u32(qv::reg::a3, 0);
    ctx->set_u32(qv::reg::s1, matrix);
    ctx->set_u32(qv::reg::s2, work);
}

// Turns the point (a0, a1, a2) by the angle in a3 within one plane; the
// result comes back in a3, t0, t1.
// About X: a3 = x, t0 = y c - z s, t1 = z c + y s; a0 is left holding c.
QV_GUEST_FUNCTION(0x802ACDB8, func_802ACDB8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0, qv::reg::a3, qv::reg::t0, qv::reg::t1}) |
                                    kFixedSineFloatChanges);
    const int32_t x = ctx->s32(qv::reg::a0), y = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    const auto [s, c] = cosine_then_sine(rdram, ctx, ctx->u32(qv::reg::a3));
    ctx->set_s32(qv::reg::a3, x);
    ctx->set_s32(qv::reg::t0, turned(y, c, z, s, true));
    ctx->set_s32(qv::reg::t1, turned(z, c, y, s, false));
    ctx->set_s32(qv::reg::a0, c);
}

// About Y: a3 = x c + z s, t0 = y, t1 = z c - x s; a1 is left holding c.
QV_GUEST_FUNCTION(0x802ACE38, func_802ACE38) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a1, qv::reg::a3, qv::reg::t0, qv::reg::t1}) |
                                    kFixedSineFloatChanges);
    const int32_t x = ctx->s32(qv::reg::a0), y = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    const auto [s, c] = cosine_then_sine(rdram, ctx, ctx->u32(qv::reg::a3));
    ctx->set_s32(qv::reg::a3, turned(x, c, z, s, false));
    ctx->set_s32(qv::reg::t0, y);
    ctx->set_s32(qv::reg::t1, turned(z, c, x, s, true));
    ctx->set_s32(qv::reg::a1, c);
}

// About Z: a3 = x c - y s, t0 = y c + x s, t1 = z; a0 and a1 are left holding c and s.
QV_GUEST_FUNCTION(0x802ACEB8, func_802ACEB8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0, qv::reg::a1, qv::reg::a3, qv::reg::t0,
                                                       qv::reg::t1}) |
                                    kFixedSineFloatChanges);
    const int32_t x = ctx->s32(qv::reg::a0), y = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    const auto [s, c] = cosine_then_sine(rdram, ctx, ctx->u32(qv::reg::a3));
    ctx->set_s32(qv::reg::a3, turned(x, c, y, s, true));
    ctx->set_s32(qv::reg::t0, turned(y, c, x, s, false));
    ctx->set_s32(qv::reg::t1, z);
    ctx->set_s32(qv::reg::a0, c);
    ctx->set_s32(qv::reg::a1, s);
}

// Arctangent of the non-negative 16.16 ratio in v1, into fp. Ratios of 4.0
// and more stay between entries 1023 and 1024.
QV_GUEST_FUNCTION(0x802ACF64, func_802ACF64) {
    const uint32_t ratio = ctx->u32(qv::reg::v1);
    const uint32_t i = ratio >= 0x3FF00 ? 1023 : ratio >> 8;
    ctx->set_u32(qv::reg::fp, interpolate(rdram, gArctanTable, i, ratio & 0xFF, 8));
}

// Arcsine of the 0.16 ratio in v1, into fp; the steep end 0xFFC0.. has a table of its own.
QV_GUEST_FUNCTION(0x802AD7FC, func_802AD7FC) {
    const uint32_t ratio = ctx->u32(qv::reg::v1);
    if (ratio < 0xFFC0) {
        ctx->set_u32(qv::reg::fp, interpolate(rdram, gArcsinTable, ratio >> 6, ratio & 0x3F, 6));
    } else {
        ctx->set_u32(qv::reg::fp, qv::read_u16(rdram, gArcsinTopTable.at(ratio & 0x3F)));
    }
}

// The two lookups in the standard convention: a0 = ratio, v0 = angle.
QV_GUEST_FUNCTION(0x802ACF3C, func_802ACF3C) { standard_angle_lookup(rdram, ctx, func_802ACF64); }
QV_GUEST_FUNCTION(0x802AD7D4, func_802AD7D4) { standard_angle_lookup(rdram, ctx, func_802AD7FC); }
