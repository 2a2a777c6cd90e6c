// The graphics matrix library: float 4x4 matrices (MtxF, row-major, points as
// row vectors) and the s15.16 fixed-point form (Mtx) that display lists carry.
// Every builder has a float version and a fixed-point version that builds the
// float matrix in its own frame and converts it with guMtxF2L. Arithmetic is
// single precision in the order written; the few double steps are marked.
#include <algorithm>
#include <bit>

#include "core/guest/guest_toolkit.h"

namespace {

// Degrees-to-radians factors and the light-direction clamp of the code segment.
constexpr qv::GuestVar<double> kPerspectiveDegToRad{0x8030D9F0};
constexpr qv::GuestVar<float> kRotateDegToRad{0x8030DA00};
constexpr qv::GuestVar<double> kReflectDirectionClamp{0x8030DA10};
// guRotateF's copy of its factor, rewritten on every call.
constexpr qv::GuestVar<float> gRotateDegToRad{0x803FDF60};

constexpr uint32_t kMtxFSize = 64;

// One element of a float matrix in guest memory.
uint32_t element(uint32_t mf, int row, int column) { return mf + 4 * static_cast<uint32_t>(4 * row + column); }
float get(const uint8_t* rdram, uint32_t mf, int row, int column) {
    return qv::read_f32(rdram, element(mf, row, column));
}
void put(uint8_t* rdram, uint32_t mf, int row, int column, float value) {
    qv::write_f32(rdram, element(mf, row, column), value);
}

// A float argument word of the standard convention (raw bits in a1..a3 or on the stack).
float arg_f32(const uint8_t* rdram, const GuestCpuContext* ctx, uint32_t index) {
    return std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, index));
}
uint32_t arg_address(const uint8_t* rdram, const GuestCpuContext* ctx, uint32_t index) {
    return qv::guest_arg_u32(rdram, ctx, index);
}

void scale_all(uint8_t* rdram, uint32_t mf, float scale) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) put(rdram, mf, row, column, get(rdram, mf, row, column) * scale);
    }
}

float guest_sqrtf(uint8_t* rdram, GuestCpuContext* ctx, float x) {
    qv::call_guest(rdram, ctx, sqrtf, x);
    return qv::result_f32(ctx);
}

// The fixed-point builders: the float builder runs on a matrix in this frame
// with the same arguments (a1..a3 as they came, the stack words copied into
// the frame's argument slots), then the result is converted into a0's Mtx.
void build_fixed(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* float_builder, uint32_t stack_words) {
    const uint32_t mtx = ctx->u32(qv::reg::a0);
    const uint32_t entry_sp = ctx->u32(qv::reg::sp);
    const uint32_t outgoing = (16 + 4 * stack_words + 7) & ~7u;
    qv::GuestStackFrame frame(rdram, ctx, outgoing + kMtxFSize + 8);
    for (uint32_t word = 0; word < stack_words; ++word) {
        qv::write_u32(rdram, frame.at(16 + 4 * word), qv::read_u32(rdram, entry_sp + 16 + 4 * word));
    }
    const uint32_t mf = frame.at(outgoing);
    ctx->set_u32(qv::reg::a0, mf);
    float_builder(rdram, ctx);
    qv::call_guest(rdram, ctx, guMtxF2L, mf, mtx);
}

// The common tail of the two look-at builders: the view matrix from eye, at
// and up, with up' written back into the up words; right and up' are returned.
struct LookAtBasis {
    float right[3];
    float up[3];
};

LookAtBasis build_look_at(uint8_t* rdram, GuestCpuContext* ctx, uint32_t mf, const float eye[3], const float at[3],
                          uint32_t up_words) {
    float x_up = qv::read_f32(rdram, up_words);
    float y_up = qv::read_f32(rdram, up_words + 4);
    float z_up = qv::read_f32(rdram, up_words + 8);

    qv::call_guest(rdram, ctx, guMtxIdentF, mf);

    float x_look = at[0] - eye[0];
    float y_look = at[1] - eye[1];
    float z_look = at[2] - eye[2];
    float length = static_cast<float>(
        -1.0 / static_cast<double>(guest_sqrtf(rdram, ctx, (x_look * x_look + y_look * y_look) + z_look * z_look)));
    x_look *= length;
    y_look *= length;
    z_look *= length;

    float x_right = y_up * z_look - z_up * y_look;
    float y_right = z_up * x_look - x_up * z_look;
    float z_right = x_up * y_look - y_up * x_look;
    length = static_cast<float>(1.0 / static_cast<double>(guest_sqrtf(
                                          rdram, ctx, (x_right * x_right + y_right * y_right) + z_right * z_right)));
    x_right *= length;
    y_right *= length;
    z_right *= length;

    x_up = y_look * z_right - z_look * y_right;
    y_up = z_look * x_right - x_look * z_right;
    z_up = x_look * y_right - y_look * x_right;
    length = static_cast<float>(
        1.0 / static_cast<double>(guest_sqrtf(rdram, ctx, (x_up * x_up + y_up * y_up) + z_up * z_up)));
    x_up *= length;
    y_up *= length;
    z_up *= length;
    qv::write_f32(rdram, up_words, x_up);
    qv::write_f32(rdram, up_words + 4, y_up);
    qv::write_f32(rdram, up_words + 8, z_up);

    put(rdram, mf, 0, 0, x_right);
    put(rdram, mf, 1, 0, y_right);
    put(rdram, mf, 2, 0, z_right);
    put(rdram, mf, 3, 0, -((eye[0] * x_right + eye[1] * y_right) + eye[2] * z_right));
    put(rdram, mf, 0, 1, x_up);
    put(rdram, mf, 1, 1, y_up);
    put(rdram, mf, 2, 1, z_up);
    put(rdram, mf, 3, 1, -((eye[0] * x_up + eye[1] * y_up) + eye[2] * z_up));
    put(rdram, mf, 0, 2, x_look);
    put(rdram, mf, 1, 2, y_look);
    put(rdram, mf, 2, 2, z_look);
    put(rdram, mf, 3, 2, -((eye[0] * x_look + eye[1] * y_look) + eye[2] * z_look));
    put(rdram, mf, 0, 3, 0.0f);
    put(rdram, mf, 1, 3, 0.0f);
    put(rdram, mf, 2, 3, 0.0f);
    put(rdram, mf, 3, 3, 1.0f);
    return {{x_right, y_right, z_right}, {x_up, y_up, z_up}};
}

// A light direction byte: the low 8 bits of trunc(min(v * 128, clamp)).
uint8_t direction_byte(const uint8_t* rdram, float v) {
    double scaled = std::min(static_cast<double>(v) * 128.0, kReflectDirectionClamp.get(rdram));
    return static_cast<uint8_t>(qv::trunc_w(scaled));
}

}  // namespace

// --- float builders -----------------------------------------------------------

QV_GUEST_FUNCTION(0x802D5910, guMtxIdentF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) put(rdram, mf, row, column, row == column ? 1.0f : 0.0f);
    }
}

QV_GUEST_FUNCTION(0x802D4F20, guTranslateF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const float x = arg_f32(rdram, ctx, 1), y = arg_f32(rdram, ctx, 2), z = arg_f32(rdram, ctx, 3);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    qv::call_guest(rdram, ctx, guMtxIdentF, mf);
    put(rdram, mf, 3, 0, x);
    put(rdram, mf, 3, 1, y);
    put(rdram, mf, 3, 2, z);
}

QV_GUEST_FUNCTION(0x802D5A80, guScaleF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const float x = arg_f32(rdram, ctx, 1), y = arg_f32(rdram, ctx, 2), z = arg_f32(rdram, ctx, 3);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    qv::call_guest(rdram, ctx, guMtxIdentF, mf);
    put(rdram, mf, 0, 0, x);
    put(rdram, mf, 1, 1, y);
    put(rdram, mf, 2, 2, z);
    put(rdram, mf, 3, 3, 1.0f);
}

QV_GUEST_FUNCTION(0x802D5410, guRotateF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const float angle = arg_f32(rdram, ctx, 1);
    // The axis is normalised in the argument words themselves: a2 and a3 go
    // to their home slots, z is already on the stack.
    const uint32_t entry_sp = ctx->u32(qv::reg::sp);
    const uint32_t x_word = entry_sp + 8, y_word = entry_sp + 12, z_word = entry_sp + 16;
    qv::write_u32(rdram, x_word, ctx->u32(qv::reg::a2));
    qv::write_u32(rdram, y_word, ctx->u32(qv::reg::a3));
    qv::GuestStackFrame frame(rdram, ctx, 0x40);

    qv::call_guest(rdram, ctx, guNormalize, x_word, y_word, z_word);
    const float x = qv::read_f32(rdram, x_word), y = qv::read_f32(rdram, y_word), z = qv::read_f32(rdram, z_word);

    gRotateDegToRad.set(rdram, kRotateDegToRad.get(rdram));
    const float a = angle * gRotateDegToRad.get(rdram);
    qv::call_guest(rdram, ctx, sinf, a);
    const float s = qv::result_f32(ctx);
    qv::call_guest(rdram, ctx, cosf, a);
    const float c = qv::result_f32(ctx);
    const float t = 1.0f - c;
    const float u = (x * y) * t;
    const float v = (z * y) * t;
    const float w = (x * z) * t;

    qv::call_guest(rdram, ctx, guMtxIdentF, mf);
    put(rdram, mf, 0, 0, (1.0f - x * x) * c + x * x);
    put(rdram, mf, 1, 1, (1.0f - y * y) * c + y * y);
    put(rdram, mf, 2, 2, (1.0f - z * z) * c + z * z);
    put(rdram, mf, 0, 1, u + s * z);
    put(rdram, mf, 1, 0, u - s * z);
    put(rdram, mf, 1, 2, v + s * x);
    put(rdram, mf, 2, 1, v - s * x);
    put(rdram, mf, 2, 0, w + s * y);
    put(rdram, mf, 0, 2, w - s * y);
}

QV_GUEST_FUNCTION(0x802D4FC0, guOrthoF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const float left = arg_f32(rdram, ctx, 1), right = arg_f32(rdram, ctx, 2);
    const float bottom = arg_f32(rdram, ctx, 3), top = arg_f32(rdram, ctx, 4);
    const float near = arg_f32(rdram, ctx, 5), far = arg_f32(rdram, ctx, 6);
    const float scale = arg_f32(rdram, ctx, 7);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    qv::call_guest(rdram, ctx, guMtxIdentF, mf);
    put(rdram, mf, 0, 0, 2.0f / (right - left));
    put(rdram, mf, 1, 1, 2.0f / (top - bottom));
    put(rdram, mf, 2, 2, -2.0f / (far - near));
    put(rdram, mf, 3, 0, -(left + right) / (right - left));
    put(rdram, mf, 3, 1, -(bottom + top) / (top - bottom));
    put(rdram, mf, 3, 2, -(far + near) / (far - near));
    put(rdram, mf, 3, 3, 1.0f);
    scale_all(rdram, mf, scale);
}

QV_GUEST_FUNCTION(0x802D5180, guPerspectiveF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const uint32_t persp_norm = arg_address(rdram, ctx, 1);
    const float fovy = arg_f32(rdram, ctx, 2), aspect = arg_f32(rdram, ctx, 3);
    const float near = arg_f32(rdram, ctx, 4), far = arg_f32(rdram, ctx, 5);
    const float scale = arg_f32(rdram, ctx, 6);
    qv::GuestStackFrame frame(rdram, ctx, 0x38);

    qv::call_guest(rdram, ctx, guMtxIdentF, mf);
    const float f = static_cast<float>(static_cast<double>(fovy) * kPerspectiveDegToRad.get(rdram));
    const float h = f / 2.0f;
    qv::call_guest(rdram, ctx, cosf, h);
    const float cosine = qv::result_f32(ctx);
    qv::call_guest(rdram, ctx, sinf, h);
    const float cot = cosine / qv::result_f32(ctx);

    put(rdram, mf, 0, 0, cot / aspect);
    put(rdram, mf, 1, 1, cot);
    put(rdram, mf, 2, 2, (far + near) / (near - far));
    put(rdram, mf, 2, 3, -1.0f);
    put(rdram, mf, 3, 2, (far * (2.0f * near)) / (near - far));
    put(rdram, mf, 3, 3, 0.0f);
    scale_all(rdram, mf, scale);

    if (persp_norm != 0) {
        const double sum = static_cast<double>(far + near);
        uint32_t norm = 0xFFFF;
        if (sum > 2.0) {  // a NaN sum keeps 0xFFFF
            norm = static_cast<uint32_t>(qv::trunc_w(131072.0 / sum)) & 0xFFFF;
            if (norm == 0) norm = 1;
        }
        qv::write_u16(rdram, persp_norm, static_cast<uint16_t>(norm));
    }
}

QV_GUEST_FUNCTION(0x802D5FF0, guLookAtF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const float eye[3] = {arg_f32(rdram, ctx, 1), arg_f32(rdram, ctx, 2), arg_f32(rdram, ctx, 3)};
    const float at[3] = {arg_f32(rdram, ctx, 4), arg_f32(rdram, ctx, 5), arg_f32(rdram, ctx, 6)};
    const uint32_t up_words = ctx->u32(qv::reg::sp) + 4 * 7;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    build_look_at(rdram, ctx, mf, eye, at, up_words);
}

QV_GUEST_FUNCTION(0x802D5B20, guLookAtReflectF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const uint32_t look_at = ctx->u32(qv::reg::a1);
    const float eye[3] = {arg_f32(rdram, ctx, 2), arg_f32(rdram, ctx, 3), arg_f32(rdram, ctx, 4)};
    const float at[3] = {arg_f32(rdram, ctx, 5), arg_f32(rdram, ctx, 6), arg_f32(rdram, ctx, 7)};
    const uint32_t up_words = ctx->u32(qv::reg::sp) + 4 * 8;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const LookAtBasis basis = build_look_at(rdram, ctx, mf, eye, at, up_words);

    // Two lights: colour, pad, colour copy, pad, direction.
    const uint8_t colour[2] = {0x00, 0x80};
    const float* directions[2] = {basis.right, basis.up};
    for (uint32_t light = 0; light < 2; ++light) {
        const uint32_t record = look_at + 16 * light;
        for (uint32_t copy = 0; copy < 2; ++copy) {
            qv::write_u8(rdram, record + 4 * copy + 0, 0x00);
            qv::write_u8(rdram, record + 4 * copy + 1, colour[light]);
            qv::write_u8(rdram, record + 4 * copy + 2, 0x00);
            qv::write_u8(rdram, record + 4 * copy + 3, 0x00);
        }
        for (uint32_t axis = 0; axis < 3; ++axis) {
            qv::write_u8(rdram, record + 8 + axis, direction_byte(rdram, directions[light][axis]));
        }
    }
}

// --- operations ---------------------------------------------------------------

QV_GUEST_FUNCTION(0x802D56A0, guMtxCatF) {
    const uint32_t a = ctx->u32(qv::reg::a0), b = ctx->u32(qv::reg::a1), result = ctx->u32(qv::reg::a2);
    float product[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum = get(rdram, a, i, k) * get(rdram, b, k, j) + sum;
            product[i][j] = sum;
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) put(rdram, result, i, j, product[i][j]);
    }
}

QV_GUEST_FUNCTION(0x802D5600, guMtxXFMF) {
    const uint32_t mf = ctx->u32(qv::reg::a0);
    const float x = arg_f32(rdram, ctx, 1), y = arg_f32(rdram, ctx, 2), z = arg_f32(rdram, ctx, 3);
    for (int column = 0; column < 3; ++column) {
        float out = ((get(rdram, mf, 0, column) * x + get(rdram, mf, 1, column) * y) + get(rdram, mf, 2, column) * z) +
                    get(rdram, mf, 3, column);
        qv::write_f32(rdram, arg_address(rdram, ctx, 4 + static_cast<uint32_t>(column)), out);
    }
}

QV_GUEST_FUNCTION(0x802DB900, guNormalize) {
    const uint32_t x_address = ctx->u32(qv::reg::a0), y_address = ctx->u32(qv::reg::a1);
    const uint32_t z_address = ctx->u32(qv::reg::a2);
    const float x = qv::read_f32(rdram, x_address), y = qv::read_f32(rdram, y_address);
    const float z = qv::read_f32(rdram, z_address);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    const float m = 1.0f / guest_sqrtf(rdram, ctx, (x * x + y * y) + z * z);
    qv::write_f32(rdram, x_address, x * m);
    qv::write_f32(rdram, y_address, y * m);
    qv::write_f32(rdram, z_address, z * m);
}

// --- conversions ----------------------------------------------------------------

QV_GUEST_FUNCTION(0x802D5810, guMtxF2L) {
    const uint32_t mf = ctx->u32(qv::reg::a0), mtx = ctx->u32(qv::reg::a1);
    for (int row = 0; row < 4; ++row) {
        for (int pair = 0; pair < 2; ++pair) {
            const uint32_t e1 = static_cast<uint32_t>(qv::trunc_w(65536.0f * get(rdram, mf, row, 2 * pair)));
            const uint32_t e2 = static_cast<uint32_t>(qv::trunc_w(65536.0f * get(rdram, mf, row, 2 * pair + 1)));
            const uint32_t word = static_cast<uint32_t>(2 * row + pair);
            qv::write_u32(rdram, mtx + 4 * word, (e1 & 0xFFFF0000u) | (e2 >> 16));
            qv::write_u32(rdram, mtx + 4 * (8 + word), (e1 << 16) | (e2 & 0xFFFFu));
        }
    }
}

QV_GUEST_FUNCTION(0x802D59C8, guMtxL2F) {
    const uint32_t mf = ctx->u32(qv::reg::a0), mtx = ctx->u32(qv::reg::a1);
    for (int row = 0; row < 4; ++row) {
        for (int pair = 0; pair < 2; ++pair) {
            const uint32_t word = static_cast<uint32_t>(2 * row + pair);
            const uint32_t integer = qv::read_u32(rdram, mtx + 4 * word);
            const uint32_t fraction = qv::read_u32(rdram, mtx + 4 * (8 + word));
            const int32_t e1 = static_cast<int32_t>((integer & 0xFFFF0000u) | (fraction >> 16));
            const int32_t e2 = static_cast<int32_t>((integer << 16) | (fraction & 0xFFFFu));
            put(rdram, mf, row, 2 * pair, static_cast<float>(e1) / 65536.0f);
            put(rdram, mf, row, 2 * pair + 1, static_cast<float>(e2) / 65536.0f);
        }
    }
}

// --- fixed-point versions ---------------------------------------------------------

QV_GUEST_FUNCTION(0x802D5998, guMtxIdent) { build_fixed(rdram, ctx, guMtxIdentF, 0); }
QV_GUEST_FUNCTION(0x802D4F68, guTranslate) { build_fixed(rdram, ctx, guTranslateF, 0); }
QV_GUEST_FUNCTION(0x802D5AD4, guScale) { build_fixed(rdram, ctx, guScaleF, 0); }
QV_GUEST_FUNCTION(0x802D55A4, guRotate) { build_fixed(rdram, ctx, guRotateF, 1); }
QV_GUEST_FUNCTION(0x802D5114, guOrtho) { build_fixed(rdram, ctx, guOrthoF, 4); }
QV_GUEST_FUNCTION(0x802D53B0, guPerspective) { build_fixed(rdram, ctx, guPerspectiveF, 3); }
QV_GUEST_FUNCTION(0x802D62A8, guLookAt) { build_fixed(rdram, ctx, guLookAtF, 6); }
QV_GUEST_FUNCTION(0x802D5F60, guLookAtReflect) { build_fixed(rdram, ctx, guLookAtReflectF, 7); }

QV_GUEST_FUNCTION(0x802DB040, guMtxCatL) {
    const uint32_t a = ctx->u32(qv::reg::a0), b = ctx->u32(qv::reg::a1), result = ctx->u32(qv::reg::a2);
    qv::GuestStackFrame frame(rdram, ctx, 0x18 + 3 * kMtxFSize);
    const uint32_t fa = frame.at(0x18), fb = frame.at(0x18 + kMtxFSize), fr = frame.at(0x18 + 2 * kMtxFSize);
    qv::call_guest(rdram, ctx, guMtxL2F, fa, a);
    qv::call_guest(rdram, ctx, guMtxL2F, fb, b);
    qv::call_guest(rdram, ctx, guMtxCatF, fa, fb, fr);
    qv::call_guest(rdram, ctx, guMtxF2L, fr, result);
}

QV_GUEST_FUNCTION(0x802DAFE0, guMtxXFML) {
    const uint32_t mtx = ctx->u32(qv::reg::a0);
    const uint32_t x = ctx->u32(qv::reg::a1), y = ctx->u32(qv::reg::a2), z = ctx->u32(qv::reg::a3);
    const uint32_t entry_sp = ctx->u32(qv::reg::sp);
    const uint32_t ox = qv::read_u32(rdram, entry_sp + 16), oy = qv::read_u32(rdram, entry_sp + 20);
    const uint32_t oz = qv::read_u32(rdram, entry_sp + 24);
    qv::GuestStackFrame frame(rdram, ctx, 0x20 + kMtxFSize);
    const uint32_t mf = frame.at(0x20);
    qv::call_guest(rdram, ctx, guMtxL2F, mf, mtx);
    qv::call_guest(rdram, ctx, guMtxXFMF, mf, x, y, z, ox, oy, oz);
}
