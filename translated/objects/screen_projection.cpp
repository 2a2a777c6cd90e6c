// The screen projection the pointer overlays and the front end place their
// sprites with: a point through up to three caller matrices, the camera's view
// and its perspective to 16-bit coordinates of the 320 x 240 screen times a
// scale, and the point-by-matrix transform it is built on.
#include <bit>
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"

namespace {

using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

// What the projection stores for a point that is not in front of the camera.
constexpr int16_t kProjectionOffScreen = 0x4000;
// Screen values of this magnitude or more are stored as this, with their sign.
constexpr float kProjectionLimit = 16384.0f;
constexpr float kScreenWidth = 320.0f;
constexpr float kScreenHeight = 240.0f;

// The projection's frame: the transform's outgoing words up to sp+36, then the point x, y, z, w.
constexpr uint32_t kProjectionFrame = 0x40;
constexpr uint32_t kProjectionPoint = 0x28;
// The transform's frame: the float form of its matrix.
constexpr uint32_t kTransformFrame = 0x58;
constexpr uint32_t kTransformMatrix = 0x18;

// A screen value as the s16 it is stored as. NaN (from a w of 0) counts as off screen.
int16_t screen_value(float value) {
    if (std::isnan(value)) return kProjectionOffScreen;
    if (std::fabs(value) >= kProjectionLimit) value = value >= 0.0f ? kProjectionLimit : -kProjectionLimit;
    return static_cast<int16_t>(qv::trunc_w(value));
}

class ScreenProjection {
public:
    ScreenProjection(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          buffer_(ctx->u32(a0)),
          point_{ctx->u32(a1), ctx->u32(a2), ctx->u32(a3)},
          screen_x_(qv::guest_arg_u32(rdram, ctx, 4)),
          screen_y_(qv::guest_arg_u32(rdram, ctx, 5)),
          matrices_{qv::guest_arg_u32(rdram, ctx, 6), qv::guest_arg_u32(rdram, ctx, 7),
                    qv::guest_arg_u32(rdram, ctx, 8)},
          scale_(std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 9))),
          frame_(rdram, ctx, kProjectionFrame) {}

    void run() {
        for (uint32_t i = 0; i < 3; ++i) qv::write_u32(rdram_, field(i), point_[i]);
        qv::write_f32(rdram_, field(3), 1.0f);
        // The innermost caller matrix (sp+32) applies first.
        for (uint32_t i = 3; i-- > 0;) {
            if (matrices_[i] != 0) transform(matrices_[i]);
        }
        transform(buffer_ + FrameRecord::kReflectView);
        if (static_cast<double>(coordinate(2)) >= 0.0) {
            store(kProjectionOffScreen, kProjectionOffScreen);
            return;
        }
        transform(buffer_ + FrameRecord::kProjection);
        const float q = coordinate(0) / coordinate(3);
        const float r = coordinate(1) / coordinate(3);
        const float half_width = scale_ * kScreenWidth / 2.0f;
        const float half_height = scale_ * kScreenHeight / 2.0f;
        const float x = half_width + q * half_width;
        const float y = scale_ * kScreenHeight - (half_height + r * half_height);
        store(screen_value(x), screen_value(y));
    }

private:
    uint32_t field(uint32_t i) const { return frame_.at(kProjectionPoint + 4 * i); }
    float coordinate(uint32_t i) const { return qv::read_f32(rdram_, field(i)); }

    // The point (x, y, z, w) by a matrix, in place.
    void transform(uint32_t matrix) {
        qv::call_guest(rdram_, ctx_, func_80276D1C, matrix, qv::read_u32(rdram_, field(0)),
                       qv::read_u32(rdram_, field(1)), qv::read_u32(rdram_, field(2)), qv::read_u32(rdram_, field(3)),
                       field(0), field(1), field(2), field(3));
    }

    void store(int16_t x, int16_t y) {
        qv::write_s16(rdram_, screen_x_, x);
        qv::write_s16(rdram_, screen_y_, y);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t buffer_;
    uint32_t point_[3];
    uint32_t screen_x_, screen_y_;
    uint32_t matrices_[3];  // sp+24, sp+28, sp+32
    float scale_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Screen projection: a0 = the FrameGfxBuffer, a1..a3 = x, y, z (f32), sp+16 / sp+20 = the s16
// screen x / y, sp+24..sp+32 = caller matrices (0 none), sp+36 = scale (f32).
QV_GUEST_FUNCTION(0x8027690C, func_8027690C) { ScreenProjection(rdram, ctx).run(); }

// Point transform: a0 = an Mtx, a1..a3 = x, y, z (f32; w is 1, the word at sp+16 is not read),
// sp+20..sp+32 = where x', y', z', w' go. The inputs are taken before any output is written.
QV_GUEST_FUNCTION(0x80276D1C, func_80276D1C) {
    const uint32_t fixed = ctx->u32(a0);
    const float x = std::bit_cast<float>(ctx->u32(a1));
    const float y = std::bit_cast<float>(ctx->u32(a2));
    const float z = std::bit_cast<float>(ctx->u32(a3));
    uint32_t outputs[4];
    for (uint32_t i = 0; i < 4; ++i) outputs[i] = qv::guest_arg_u32(rdram, ctx, 5 + i);
    qv::GuestStackFrame frame(rdram, ctx, kTransformFrame);
    const uint32_t m = frame.at(kTransformMatrix);
    qv::call_guest(rdram, ctx, guMtxL2F, m, fixed);
    auto element = [&](uint32_t row, uint32_t column) { return qv::read_f32(rdram, m + 16 * row + 4 * column); };
    for (uint32_t column = 0; column < 4; ++column) {
        const float value =
            ((x * element(0, column) + y * element(1, column)) + z * element(2, column)) + element(3, column);
        qv::write_f32(rdram, outputs[column], value);
    }
}
