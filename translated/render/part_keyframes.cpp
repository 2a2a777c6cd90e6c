// Keyframe interpolation of one animated part and the matrices of its pose.
//
// A part's pose at segment k, phase t is a scale, rotations about Z, Y and X
// and a translation, applied to its destination matrix D in that order, each
// built in gPartScratchMatrix as a 16.16 matrix and multiplied in as
// D := D x M (func_802ACCCC, s2 = D, a0 = the scratch). A component equal to
// the identity is skipped. Linear keys interpolate between keys k and k + 1,
// angles the short way round; spline keys are a cardinal spline through keys
// k - 1 .. k + 2 with the channel's tension, angles as plain numbers.
//
// Register conventions: the transforms take s1 (record) or s3 (key k), s2 =
// D and f30 = t and keep every register. The spline builders read keys k - 1
// .. k + 2 at t5, t6, t7, s0 and leave a3 = 1 when they built a matrix, else
// 0; the linear builders take key k's and key k + 1's values in a0-a2 and
// a3, t0, t1 (angles: a0 and a1) and leave a0 non-zero when they built one.
// Builders change the floating registers of isin12 and icos12 besides.
//
// When the builders, isin12, icos12, their series and the product all run
// their own bodies, the two transforms leave in guest memory what those
// routines would leave there, without the register traffic between them
// (PoseInMemory); the transforms keep every register, so nothing else of
// those calls can be seen.
#include <array>
#include <utility>

#include "core/guest/guest_toolkit.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/fixed_point_matrices.h"

namespace {

using qv::freg::f30;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::fp;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s2;
using qv::reg::s3;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::t7;
using qv::reg::v1;
using qv::vehicles::FixedShape;

// The full turn in sixteenths of the game's 16-bit angles, from the code segment.
constexpr qv::GuestVar<float> gFloat_8030D870{0x8030D870};

constexpr int32_t kKeyframeOne = 0x10000;

using KeyframeMatrix = std::array<int32_t, 16>;

void write_scratch(uint8_t* rdram, const KeyframeMatrix& m) {
    for (uint32_t k = 0; k < 16; ++k) qv::write_s32(rdram, gPartScratchMatrix.at(k), m[k]);
}

KeyframeMatrix keyframe_identity() {
    KeyframeMatrix m{};
    m[0] = m[5] = m[10] = m[15] = kKeyframeOne;
    return m;
}

KeyframeMatrix scale_matrix(int32_t x, int32_t y, int32_t z) {
    KeyframeMatrix m{};
    m[0] = static_cast<int16_t>(x) * 256;
    m[5] = static_cast<int16_t>(y) * 256;
    m[10] = static_cast<int16_t>(z) * 256;
    m[15] = kKeyframeOne;
    return m;
}

KeyframeMatrix translation_matrix(int32_t x, int32_t y, int32_t z) {
    KeyframeMatrix m = keyframe_identity();
    m[12] = qv::shift_left(x, 16);
    m[13] = qv::shift_left(y, 16);
    m[14] = qv::shift_left(z, 16);
    return m;
}

enum class KeyframeAxis { X, Y, Z };

KeyframeMatrix rotation_matrix(KeyframeAxis axis, int32_t s, int32_t c) {
    KeyframeMatrix m = keyframe_identity();
    switch (axis) {
        case KeyframeAxis::Z:
            m[0] = c, m[1] = s, m[4] = qv::neg32(s), m[5] = c;
            break;
        case KeyframeAxis::Y:
            m[0] = c, m[2] = qv::neg32(s), m[8] = s, m[10] = c;
            break;
        case KeyframeAxis::X:
            m[5] = c, m[6] = s, m[9] = qv::neg32(s), m[10] = c;
            break;
    }
    return m;
}

// The 12-bit angle isin12 and icos12 take of a 16-bit angle.
uint32_t twelve_bit_angle(int32_t angle) { return static_cast<uint32_t>(angle) >> 4; }

// The rotation by a 16-bit angle, from isin12 and icos12 of angle >> 4.
// Leaves v1, at, fp and the floating registers of isin12 changed; the
// builders that call it restore them.
void build_rotation(uint8_t* rdram, GuestCpuContext* ctx, KeyframeAxis axis, int32_t angle) {
    const uint32_t twelve_bit = twelve_bit_angle(angle);
    ctx->set_u32(v1, twelve_bit);
    isin12(rdram, ctx);
    const int32_t s = ctx->s32(fp);
    ctx->set_u32(v1, twelve_bit);
    icos12(rdram, ctx);
    const int32_t c = ctx->s32(fp);
    write_scratch(rdram, rotation_matrix(axis, s, c));
}

// The rest values of a triple: a scale of 1.0 (256 in 8.8) or no translation.
int32_t triple_rest(bool scale) { return scale ? 256 : 0; }

void build_triple(uint8_t* rdram, bool scale, int32_t x, int32_t y, int32_t z) {
    write_scratch(rdram, scale ? scale_matrix(x, y, z) : translation_matrix(x, y, z));
}

bool angle_is_zero(int32_t angle) { return (static_cast<uint32_t>(angle) & 0xFFFF) == 0; }

// a + round((b - a) t) in the current rounding mode.
int32_t linear_value(int32_t a, int32_t b, float t) {
    return qv::add32(a, qv::cvt_w(static_cast<float>(qv::sub32(b, a)) * t));
}

// The short-way interpolation of two 16-bit angles (sign-extended).
int32_t linear_angle(const uint8_t* rdram, int32_t a, int32_t b, float t) {
    const float turn = gFloat_8030D870.get(rdram);
    const float e = static_cast<float>(a) / 16.0f;
    float f = static_cast<float>(b) / 16.0f - e;
    if (f < -2048.0f) {
        f = f + turn;
    } else if (f > 2048.0f) {
        f = f - turn;
    }
    float g = f * t + e;
    if (g < 0.0f) g = g + turn;
    if (g > turn) g = g - turn;
    return qv::cvt_w(16.0f * g);
}

// c_j = sum of P_i M[i][j]; the value c0 t^3 + c1 t^2 + c2 t + c3.
float cubic(const uint8_t* rdram, const float p[4], float t) {
    float c[4];
    for (uint32_t j = 0; j < 4; ++j) {
        c[j] = p[0] * qv::read_f32(rdram, gSplineBasis.at(j)) + p[1] * qv::read_f32(rdram, gSplineBasis.at(4 + j)) +
               p[2] * qv::read_f32(rdram, gSplineBasis.at(8 + j)) + p[3] * qv::read_f32(rdram, gSplineBasis.at(12 + j));
    }
    return c[0] * gFloat_803B37BC.get(rdram) + c[1] * gFloat_803B37B8.get(rdram) + c[2] * t + c[3];
}

using SplineKeys = std::array<uint32_t, 4>;  // keys k - 1 .. k + 2

// The spline value of the s16 field at `field` of the four keys.
int32_t spline_value(const uint8_t* rdram, const SplineKeys& keys, uint32_t field, float t) {
    const float p[4] = {static_cast<float>(qv::read_s16(rdram, keys[0] + field)),
                        static_cast<float>(qv::read_s16(rdram, keys[1] + field)),
                        static_cast<float>(qv::read_s16(rdram, keys[2] + field)),
                        static_cast<float>(qv::read_s16(rdram, keys[3] + field))};
    return qv::cvt_w(cubic(rdram, p, t));
}

// The keys the spline builders read, from t5, t6, t7 and s0.
SplineKeys spline_keys_in(const GuestCpuContext* ctx) {
    return {ctx->u32(t5), ctx->u32(t6), ctx->u32(t7), ctx->u32(s0)};
}

constexpr qv::RegisterSet kSplineBuilderChanges = qv::RegisterSet::gprs({a3}) | kFixedSineFloatChanges;
constexpr qv::RegisterSet kLinearBuilderChanges = qv::RegisterSet::gprs({a0}) | kFixedSineFloatChanges;

void spline_triple(uint8_t* rdram, GuestCpuContext* ctx, uint32_t field, bool scale) {
    qv::KeepRegisters keep(ctx, kSplineBuilderChanges);
    const SplineKeys keys = spline_keys_in(ctx);
    const float t = ctx->f32(f30);
    const int32_t x = spline_value(rdram, keys, field, t);
    const int32_t y = spline_value(rdram, keys, field + 2, t);
    const int32_t z = spline_value(rdram, keys, field + 4, t);
    const int32_t rest = triple_rest(scale);
    if (x == rest && y == rest && z == rest) {
        ctx->set_u32(a3, 0);
        return;
    }
    build_triple(rdram, scale, x, y, z);
    ctx->set_u32(a3, 1);
}

void spline_rotation(uint8_t* rdram, GuestCpuContext* ctx, uint32_t field, KeyframeAxis axis) {
    qv::KeepRegisters keep(ctx, kSplineBuilderChanges);
    const int32_t angle = spline_value(rdram, spline_keys_in(ctx), field, ctx->f32(f30));
    if (angle_is_zero(angle)) {
        ctx->set_u32(a3, 0);
        return;
    }
    build_rotation(rdram, ctx, axis, angle);
    ctx->set_u32(a3, 1);
}

void linear_triple(uint8_t* rdram, GuestCpuContext* ctx, bool scale) {
    qv::KeepRegisters keep(ctx, kLinearBuilderChanges);
    const float t = ctx->f32(f30);
    const int32_t x = linear_value(ctx->s32(a0), ctx->s32(a3), t);
    const int32_t y = linear_value(ctx->s32(a1), ctx->s32(t0), t);
    const int32_t z = linear_value(ctx->s32(a2), ctx->s32(t1), t);
    const int32_t rest = triple_rest(scale);
    if (x == rest && y == rest && z == rest) {
        ctx->set_u32(a0, 0);
        return;
    }
    build_triple(rdram, scale, x, y, z);
    ctx->set_u32(a0, 1);
}

void linear_rotation(uint8_t* rdram, GuestCpuContext* ctx, KeyframeAxis axis) {
    qv::KeepRegisters keep(ctx, kLinearBuilderChanges);
    const int32_t angle = linear_angle(rdram, ctx->s32(a0), ctx->s32(a1), ctx->f32(f30));
    if (angle_is_zero(angle)) {
        ctx->set_u32(a0, 0);
        return;
    }
    build_rotation(rdram, ctx, axis, angle);
    ctx->set_u32(a0, 1);
}

// D := D x gPartScratchMatrix, with D in s2.
void multiply_in(uint8_t* rdram, GuestCpuContext* ctx) {
    ctx->set_u32(a0, gPartScratchMatrix.address);
    func_802ACCCC(rdram, ctx);
}

int32_t key_half(const uint8_t* rdram, uint32_t key, uint32_t field) { return qv::read_s16(rdram, key + field); }

// Sets a0-a2 and a3, t0, t1 from the three halves at `field` of keys k and k + 1.
void load_linear_triple(const uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t field) {
    const uint32_t next = key + PartKey::kSize;
    ctx->set_s32(a0, key_half(rdram, key, field));
    ctx->set_s32(a1, key_half(rdram, key, field + 2));
    ctx->set_s32(a2, key_half(rdram, key, field + 4));
    ctx->set_s32(a3, key_half(rdram, next, field));
    ctx->set_s32(t0, key_half(rdram, next, field + 2));
    ctx->set_s32(t1, key_half(rdram, next, field + 4));
}

void load_linear_angle(const uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t field) {
    ctx->set_s32(a0, key_half(rdram, key, field));
    ctx->set_s32(a1, key_half(rdram, key + PartKey::kSize, field));
}

// The five components in the order both transforms apply them.
struct PoseComponent {
    uint32_t field;  // the key field of its first value
    bool triple;     // three values (scale, translation), else one angle
    bool scale;      // a triple at rest at 256, built as a scale
    KeyframeAxis axis;
};
constexpr PoseComponent kPoseComponents[5] = {
    {PartKey::kScale, true, true, KeyframeAxis::X},        {PartKey::kRotationZ, false, false, KeyframeAxis::Z},
    {PartKey::kRotationY, false, false, KeyframeAxis::Y},  {PartKey::kRotationX, false, false, KeyframeAxis::X},
    {PartKey::kTranslation, true, false, KeyframeAxis::X},
};

// The builders of the components, in that order.
GuestFunction* const kSplineBuilders[5] = {func_8029EDEC, func_8029EB58, func_8029EA48, func_8029E938, func_8029EC68};
GuestFunction* const kLinearBuilders[5] = {func_8029F760, func_8029F608, func_8029F560, func_8029F4B8, func_8029F3D0};

bool spline_callees_run_own_bodies() {
    return QV_RUNS_OWN_BODY(func_8029EDEC) && QV_RUNS_OWN_BODY(func_8029EB58) && QV_RUNS_OWN_BODY(func_8029EA48) &&
           QV_RUNS_OWN_BODY(func_8029E938) && QV_RUNS_OWN_BODY(func_8029EC68) && QV_RUNS_OWN_BODY(func_802ACCCC) &&
           fixed_sine_runs_own_bodies();
}

bool linear_callees_run_own_bodies() {
    return QV_RUNS_OWN_BODY(func_8029F760) && QV_RUNS_OWN_BODY(func_8029F608) && QV_RUNS_OWN_BODY(func_8029F560) &&
           QV_RUNS_OWN_BODY(func_8029F4B8) && QV_RUNS_OWN_BODY(func_8029F3D0) && QV_RUNS_OWN_BODY(func_802ACCCC) &&
           fixed_sine_runs_own_bodies();
}

// A transform's components applied to D, leaving in guest memory what the
// builders, isin12, icos12 and func_802ACCCC leave there.
// What those routines would leave in registers is not needed: the transforms
// keep every register. Only isin12's frame records registers, ra, v1 (the
// angle) and a0, so the pose follows what a0 would hold.
//
// D stays on the host between the products when nothing else the components
// write (the scratch matrix, isin12's frame) lies over it and it lies wholly
// inside guest RAM: each product then starts from the value it wrote, which
// is what reading D back would give. The scratch matrix, gProductScratch and
// D are then written once, when the pose is done, with what the last builder
// and the last product left in them: every earlier write to them is
// overwritten before anything reads it, and the scratch matrix and the
// product still come after the frame writes they follow. Otherwise each
// product reads D again and every write is made as the callees make it.
class PoseInMemory {
public:
    PoseInMemory(uint8_t* rdram, const GuestCpuContext* ctx)
        : rdram_(rdram),
          matrix_(ctx->u32(s2)),
          sp_(ctx->u32(qv::reg::sp)),
          ra_(ctx->gpr[qv::reg::ra]),
          a0_(ctx->gpr[a0]),
          held_(holdable(matrix_, sp_)) {
        if (held_) d_ = qv::vehicles::read_fixed_matrix(rdram, matrix_);
    }

    // The writes a held D put off, once the last component is applied.
    void finish() {
        if (!held_ || !built_) return;
        write_scratch(rdram_, last_built_);
        qv::vehicles::write_product(rdram_, matrix_, d_);
    }

    // What a0 holds when the next builder runs.
    void set_a0(int32_t value) { a0_ = static_cast<uint64_t>(static_cast<int64_t>(value)); }

    template <bool kScale>
    void triple(int32_t x, int32_t y, int32_t z) {
        const int32_t rest = triple_rest(kScale);
        if (x == rest && y == rest && z == rest) return;
        if constexpr (kScale) {
            multiply_in<FixedShape::Scale>(scale_matrix(x, y, z));
        } else {
            multiply_in<FixedShape::Translation>(translation_matrix(x, y, z));
        }
    }

    template <KeyframeAxis kAxis>
    void rotation(int32_t angle) {
        if (angle_is_zero(angle)) return;
        const uint32_t twelve_bit = twelve_bit_angle(angle);
        const int32_t s = fixed_point_series_in_memory(rdram_, sp_, ra_, twelve_bit, a0_, FixedSeries::Sine);
        const int32_t c = fixed_point_series_in_memory(rdram_, sp_, ra_, twelve_bit, a0_, FixedSeries::Cosine);
        constexpr FixedShape kShape = kAxis == KeyframeAxis::X   ? FixedShape::RotationX
                                      : kAxis == KeyframeAxis::Y ? FixedShape::RotationY
                                                                 : FixedShape::RotationZ;
        multiply_in<kShape>(rotation_matrix(kAxis, s, c));
    }

private:
    static bool overlaps(uint32_t first, uint32_t first_size, uint32_t second, uint32_t second_size) {
        return first - second < second_size || second - first < first_size;
    }

    static bool holdable(uint32_t matrix, uint32_t sp) {
        constexpr uint32_t kMatrixSize = sizeof(KeyframeMatrix);
        return qv::vehicles::matrix_in_guest_ram(matrix) &&
               !overlaps(matrix, kMatrixSize, gPartScratchMatrix.address, kMatrixSize) &&
               !overlaps(matrix, kMatrixSize, sp - kFixedSineFrameSize, kFixedSineFrameSize);
    }

    // The builder's scratch matrix, then D := D x scratch.
    template <FixedShape kShape>
    void multiply_in(const KeyframeMatrix& built) {
        if (held_) {
            d_ = qv::vehicles::shaped_product<kShape>(d_, built).m;
            last_built_ = built;
            built_ = true;
        } else {
            write_scratch(rdram_, built);
            qv::vehicles::multiply_in_place(rdram_, matrix_, gPartScratchMatrix.address, built, kShape);
        }
        set_a0(static_cast<int32_t>(gPartScratchMatrix.address));
    }

    uint8_t* rdram_;
    uint32_t matrix_;
    uint32_t sp_;
    uint64_t ra_;
    uint64_t a0_;
    bool held_;
    bool built_ = false;
    KeyframeMatrix d_{};
    KeyframeMatrix last_built_{};
};

// Component I of kPoseComponents, from the values each of its fields takes.
template <size_t I, class Value>
void apply_component(PoseInMemory& pose, Value&& value) {
    constexpr PoseComponent c = kPoseComponents[I];
    if constexpr (c.triple) {
        const int32_t x = value(c.field);
        const int32_t y = value(c.field + 2);
        const int32_t z = value(c.field + 4);
        pose.template triple<c.scale>(x, y, z);
    } else {
        pose.template rotation<c.axis>(value(c.field));
    }
}

template <class Value, size_t... I>
void apply_components(PoseInMemory& pose, Value&& value, std::index_sequence<I...>) {
    (apply_component<I>(pose, value), ...);
}

void spline_pose_in_memory(uint8_t* rdram, const GuestCpuContext* ctx, const SplineKeys& keys) {
    PoseInMemory pose(rdram, ctx);
    const float t = ctx->f32(f30);
    apply_components(
        pose, [&](uint32_t field) { return spline_value(rdram, keys, field, t); }, std::make_index_sequence<5>());
    pose.finish();
}

// The linear builders find key k's first value in a0; the pose notes it
// before each component.
template <size_t I>
void apply_linear_component(PoseInMemory& pose, const uint8_t* rdram, uint32_t key, float t) {
    constexpr PoseComponent c = kPoseComponents[I];
    const uint32_t next = key + PartKey::kSize;
    if constexpr (c.triple) {
        const int32_t first[3] = {key_half(rdram, key, c.field), key_half(rdram, key, c.field + 2),
                                  key_half(rdram, key, c.field + 4)};
        const int32_t second[3] = {key_half(rdram, next, c.field), key_half(rdram, next, c.field + 2),
                                   key_half(rdram, next, c.field + 4)};
        pose.set_a0(first[0]);
        pose.triple<c.scale>(linear_value(first[0], second[0], t), linear_value(first[1], second[1], t),
                             linear_value(first[2], second[2], t));
    } else {
        const int32_t first = key_half(rdram, key, c.field);
        const int32_t second = key_half(rdram, next, c.field);
        pose.set_a0(first);
        pose.rotation<c.axis>(linear_angle(rdram, first, second, t));
    }
}

template <size_t... I>
void apply_linear_components(PoseInMemory& pose, const uint8_t* rdram, uint32_t key, float t,
                             std::index_sequence<I...>) {
    (apply_linear_component<I>(pose, rdram, key, t), ...);
}

void linear_pose_in_memory(uint8_t* rdram, const GuestCpuContext* ctx, uint32_t key) {
    PoseInMemory pose(rdram, ctx);
    apply_linear_components(pose, rdram, key, ctx->f32(f30), std::make_index_sequence<5>());
    pose.finish();
}

}  // namespace

// Spline component builders (keys at t5, t6, t7, s0; a3 = 1 when built).
QV_GUEST_FUNCTION(0x8029EDEC, func_8029EDEC) { spline_triple(rdram, ctx, PartKey::kScale, true); }
QV_GUEST_FUNCTION(0x8029EB58, func_8029EB58) { spline_rotation(rdram, ctx, PartKey::kRotationZ, KeyframeAxis::Z); }
QV_GUEST_FUNCTION(0x8029EA48, func_8029EA48) { spline_rotation(rdram, ctx, PartKey::kRotationY, KeyframeAxis::Y); }
QV_GUEST_FUNCTION(0x8029E938, func_8029E938) { spline_rotation(rdram, ctx, PartKey::kRotationX, KeyframeAxis::X); }
QV_GUEST_FUNCTION(0x8029EC68, func_8029EC68) { spline_triple(rdram, ctx, PartKey::kTranslation, false); }

// Linear component builders (a0 != 0 when built).
QV_GUEST_FUNCTION(0x8029F760, func_8029F760) { linear_triple(rdram, ctx, true); }
QV_GUEST_FUNCTION(0x8029F608, func_8029F608) { linear_rotation(rdram, ctx, KeyframeAxis::Z); }
QV_GUEST_FUNCTION(0x8029F560, func_8029F560) { linear_rotation(rdram, ctx, KeyframeAxis::Y); }
QV_GUEST_FUNCTION(0x8029F4B8, func_8029F4B8) { linear_rotation(rdram, ctx, KeyframeAxis::X); }
QV_GUEST_FUNCTION(0x8029F3D0, func_8029F3D0) { linear_triple(rdram, ctx, false); }

// Angle interpolation: a0, a1 = the two angles, f30 = t; t4 = the result.
QV_GUEST_FUNCTION(0x8029F6B0, func_8029F6B0) {
    ctx->set_s32(t4, linear_angle(rdram, ctx->s32(a0), ctx->s32(a1), ctx->f32(f30)));
}

// Cubic evaluation: f0, f2, f4, f6 = P0..P3, f30 = t; f10 = the value.
QV_GUEST_FUNCTION(0x8029E878, func_8029E878) {
    const float p[4] = {ctx->f32(0), ctx->f32(2), ctx->f32(4), ctx->f32(6)};
    ctx->set_f32(qv::freg::f10, cubic(rdram, p, ctx->f32(f30)));
}

// Basis set-up: t0 = channel, fp = its interpolation byte; with 1 the
// cardinal basis of the channel's tension S.
QV_GUEST_FUNCTION(0x8029F110, func_8029F110) {
    if (ctx->u32(fp) != 1) return;
    const float s = qv::read_f32(rdram, ctx->u32(t0) + AnimChannel::kTension);
    const float basis[16] = {-s,       2.0f * s,
                             -s,       0.0f,  //
                             2.0f - s, s - 3.0f,
                             0.0f,     1.0f,  //
                             s - 2.0f, 3.0f - 2.0f * s,
                             s,        0.0f,  //
                             s,        -s,
                             0.0f,     0.0f};
    for (uint32_t k = 0; k < 16; ++k) qv::write_f32(rdram, gSplineBasis.at(k), basis[k]);
}

// Spline set-up: f30 = t, t2 = k, t6 = key count N. Stores t^2, t^3 and the
// key indices k - 1, k, k + 1, k + 2 wrapped by N - 1.
QV_GUEST_FUNCTION(0x8029F060, func_8029F060) {
    const float t = ctx->f32(f30);
    const float t2_value = t * t;
    gFloat_803B37B8.set(rdram, t2_value);
    gFloat_803B37BC.set(rdram, t * t2_value);
    const int32_t k = ctx->s32(t2);
    const int32_t m = qv::sub32(ctx->s32(t6), 1);
    int32_t before = k - 1;
    if (before < 0) before += m;
    int32_t after = k + 1;
    if (after >= m) after -= m;
    int32_t second = k + 2;
    if (second >= m) second -= m;
    const int32_t indices[4] = {before, k, after, second};
    for (uint32_t i = 0; i < 4; ++i) qv::write_u8(rdram, gSplineKeyIndex.at(i), static_cast<uint8_t>(indices[i]));
}

// Spline transform: s1 = the PartAnimRecord, s2 = D, f30 = t.
QV_GUEST_FUNCTION(0x8029E730, func_8029E730) {
    const uint32_t record = ctx->u32(s1);
    SplineKeys keys;
    for (uint32_t i = 0; i < 4; ++i) keys[i] = PartAnimRecord::key(record, qv::read_u8(rdram, gSplineKeyIndex.at(i)));
    if (spline_callees_run_own_bodies()) {
        spline_pose_in_memory(rdram, ctx, keys);
        return;
    }
    qv::KeepRegisters keep(ctx, {});
    const int key_registers[4] = {t5, t6, t7, s0};
    for (uint32_t i = 0; i < 4; ++i) ctx->set_u32(key_registers[i], keys[i]);
    for (GuestFunction* builder : kSplineBuilders) {
        builder(rdram, ctx);
        if (ctx->u32(a3) != 0) multiply_in(rdram, ctx);
    }
}

// Linear transform: s3 = key k of the part (k + 1 follows), s2 = D, f30 = t.
QV_GUEST_FUNCTION(0x8029EF80, func_8029EF80) {
    const uint32_t key = ctx->u32(s3);
    if (linear_callees_run_own_bodies()) {
        linear_pose_in_memory(rdram, ctx, key);
        return;
    }
    qv::KeepRegisters keep(ctx, {});
    for (uint32_t i = 0; i < 5; ++i) {
        const PoseComponent& c = kPoseComponents[i];
        if (c.triple) {
            load_linear_triple(rdram, ctx, key, c.field);
        } else {
            load_linear_angle(rdram, ctx, key, c.field);
        }
        kLinearBuilders[i](rdram, ctx);
        if (ctx->u32(a0) != 0) multiply_in(rdram, ctx);
    }
}
