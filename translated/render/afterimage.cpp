// The afterimage: translucent copies of the driven vehicle trailing behind
// it. The start picks the snapshot's field of view from the camera's
// distance to the player and lays out the curved screen (24 vertices, six
// rows on a sphere of radius 100 around the eye); the layer draw fades the
// effect in or out by one layer a frame and puts one textured copy of the
// screen in front of each of several past camera poses, fainter the older
// the pose; the strip draw textures one row with one 120 x 15 strip of the
// snapshot image.
#include <bit>
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/debug_check.h"
#include "translated/render/render_globals.h"
#include "translated/render/render_records.h"

namespace {

constexpr qv::GuestVar<double> kAfterimageFovyFactor{0x8030C688};
constexpr qv::GuestVar<float> kAfterimageHalfWidthFactor{0x8030C690};

// The failed inverse's debug line.
constexpr uint32_t kAfterimageDebugFormat = 0x8030C64C;
constexpr uint32_t kAfterimageDebugFile = 0x8030C678;
constexpr uint32_t kAfterimageDebugText = 0x8030C680;
constexpr uint32_t kAfterimageDebugLine = 547;

constexpr int32_t kAfterimageMaxLayers = 10;
constexpr float kAfterimageDefaultFovy = 25.0f;
constexpr float kAfterimageScreenRadius = 100.0f;
constexpr uint32_t kAfterimageStripBytes = 120 * 15 * 2;
constexpr uint32_t kAfterimageRows = 6;
// The divide guard of the alpha step.
constexpr uint32_t kAfterimageStepBreak = 0x80279EE8;

// Start frame: outgoing words, one float matrix, two points, a result point and the pair's slots.
constexpr uint32_t kAfterimageStartFrameSize = 0x90;
constexpr uint32_t kStartMatrix = 0x20;
constexpr uint32_t kStartTop = 0x60;
constexpr uint32_t kStartBottom = 0x6C;
constexpr uint32_t kStartOut = 0x78;
constexpr uint32_t kStartFirst = 0x84;
constexpr uint32_t kStartSecond = 0x88;

struct AfterimagePoint {
    float x, y, z;
};

AfterimagePoint read_point(const uint8_t* rdram, uint32_t at) {
    return {qv::read_f32(rdram, at), qv::read_f32(rdram, at + 4), qv::read_f32(rdram, at + 8)};
}

// The rotation by `degrees` about an axis, applied to a point, into the frame's out words.
AfterimagePoint rotate_point(uint8_t* rdram, GuestCpuContext* ctx, const qv::GuestStackFrame& frame, float degrees,
                             const AfterimagePoint& axis, const AfterimagePoint& point) {
    const uint32_t mf = frame.at(kStartMatrix);
    const uint32_t out = frame.at(kStartOut);
    qv::call_guest(rdram, ctx, guRotateF, mf, degrees, axis.x, axis.y, axis.z);
    qv::call_guest(rdram, ctx, guMtxXFMF, mf, point.x, point.y, point.z, out, out + 4, out + 8);
    return read_point(rdram, out);
}

void write_screen_vertex(uint8_t* rdram, uint32_t index, const AfterimagePoint& p) {
    const uint32_t vertex = gAfterimageScreenVertices.address + 16 * index;
    qv::write_s16(rdram, vertex + 0, static_cast<int16_t>(qv::trunc_w(p.x)));
    qv::write_s16(rdram, vertex + 2, static_cast<int16_t>(qv::trunc_w(p.y)));
    qv::write_s16(rdram, vertex + 4, static_cast<int16_t>(qv::trunc_w(p.z)));
}

float history_field(const uint8_t* rdram, int32_t slot, uint32_t field) {
    return qv::read_f32(rdram, CameraHistoryEntry::at(static_cast<uint32_t>(slot)) + field);
}

}  // namespace

// Start. a0 = layer limit n, a1 = history step rate (f32 bits), a2 = subject size k.
QV_GUEST_FUNCTION(0x80278EB0, func_80278EB0) {
    int32_t limit = ctx->s32(qv::reg::a0);
    float rate = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    const int32_t size = ctx->s32(qv::reg::a2);
    qv::GuestStackFrame frame(rdram, ctx, kAfterimageStartFrameSize);

    if (limit >= kAfterimageMaxLayers + 1) limit = kAfterimageMaxLayers;
    if (rate > 1.0f) rate = 1.0f;
    gAfterimageLayerLimit.set(rdram, limit);
    gAfterimageStepRate.set(rdram, rate);
    gAfterimageLayerCount.set(rdram, 0);
    gAfterimageState.set(rdram, 1);

    float fovy = kAfterimageDefaultFovy;
    qv::call_guest(rdram, ctx, func_802796D8, 1, frame.at(kStartFirst), frame.at(kStartSecond));
    if (qv::result_u32(ctx) != 0) {
        const int32_t newest = qv::read_s32(rdram, frame.at(kStartFirst));
        auto field = [&](uint32_t offset) { return qv::trunc_w(history_field(rdram, newest, offset)); };
        qv::call_guest(rdram, ctx, func_8026A6F0, field(CameraHistoryEntry::kCameraX),
                       field(CameraHistoryEntry::kCameraY), field(CameraHistoryEntry::kCameraZ),
                       field(CameraHistoryEntry::kPlayerX), field(CameraHistoryEntry::kPlayerY),
                       field(CameraHistoryEntry::kPlayerZ));
        int32_t distance = qv::result_s32(ctx);
        if (1.0 > static_cast<double>(distance)) distance = 1;
        const int32_t ratio = qv::div32_unguarded(qv::mul32(size, 65536), distance).quotient;
        qv::call_guest(rdram, ctx, func_802ACF3C, ratio);
        const auto angle = static_cast<float>(qv::result_s32(ctx));
        fovy = static_cast<float>(static_cast<double>(angle) / 65536.0 * kAfterimageFovyFactor.get(rdram));
    }
    gSnapshotFovy.set(rdram, fovy);

    float top = static_cast<float>(static_cast<double>(fovy) / 2.0);
    const auto row_step = static_cast<float>(static_cast<double>(fovy) / 6.0);
    const float half_width = top * kAfterimageHalfWidthFactor.get(rdram);
    const AfterimagePoint x_axis{1.0f, 0.0f, 0.0f}, y_axis{0.0f, 1.0f, 0.0f};
    const AfterimagePoint ahead{0.0f, 0.0f, -kAfterimageScreenRadius};
    for (uint32_t row = 0; row < kAfterimageRows; ++row) {
        const uint32_t i = 4 * row;
        const float bottom = top - row_step;
        const AfterimagePoint upper = rotate_point(rdram, ctx, frame, top, x_axis, ahead);
        const AfterimagePoint lower = rotate_point(rdram, ctx, frame, bottom, x_axis, ahead);
        write_screen_vertex(rdram, i + 0, rotate_point(rdram, ctx, frame, half_width, y_axis, upper));
        write_screen_vertex(rdram, i + 3, rotate_point(rdram, ctx, frame, -half_width, y_axis, upper));
        write_screen_vertex(rdram, i + 1, rotate_point(rdram, ctx, frame, half_width, y_axis, lower));
        write_screen_vertex(rdram, i + 2, rotate_point(rdram, ctx, frame, -half_width, y_axis, lower));
        top = bottom;
    }
}

namespace {

// The layer draw, one method per step, in order.
class AfterimageLayers {
public:
    // Frame: outgoing words (the look-at's ten), the cursor, the pair's slots, the look-at and its inverse.
    static constexpr uint32_t kFrameSize = 0xC0;
    static constexpr uint32_t kCursor = 0x28;
    static constexpr uint32_t kFirst = 0x2C;
    static constexpr uint32_t kSecond = 0x30;
    static constexpr uint32_t kLookAt = 0x38;
    static constexpr uint32_t kInverse = 0x78;

    AfterimageLayers(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t parity)
        : rdram_(rdram), ctx_(ctx), cursor_word_(cursor_word), parity_(parity), frame_(rdram, ctx, kFrameSize) {}

    void run() {
        if (!advance_fade()) return;
        qv::write_u32(rdram_, cursor(), qv::read_u32(rdram_, cursor_word_));
        set_up();
        const int32_t limit = gAfterimageLayerLimit.get(rdram_);
        const int32_t count = gAfterimageLayerCount.get(rdram_);
        const auto step = static_cast<uint8_t>(qv::div32(30, limit - 1, kAfterimageStepBreak).quotient);
        auto alpha = static_cast<uint8_t>(40 - step * (limit - count));
        for (int32_t layer = 0; layer < count; ++layer) {
            if (!draw_layer(static_cast<uint32_t>(layer), alpha)) break;
            alpha = static_cast<uint8_t>(alpha - step);
        }
        push(0xE7000000, 0);
        push(0xBA000602, 0);
        push(0xE7000000, 0);
        qv::write_u32(rdram_, cursor_word_, qv::read_u32(rdram_, cursor()));
    }

private:
    uint32_t cursor() const { return frame_.at(kCursor); }
    void push(uint32_t w0, uint32_t w1) {
        qv::write_u32(rdram_, cursor(), qv::write_gfx_command(rdram_, qv::read_u32(rdram_, cursor()), w0, w1));
    }

    // One layer more while fading in, one fewer while fading out; false when the effect is off.
    bool advance_fade() {
        const uint8_t state = gAfterimageState.get(rdram_);
        if (state == 1) {
            gAfterimageLayerCount.set(rdram_, gAfterimageLayerCount.get(rdram_) + 1);
            if (gAfterimageLayerCount.get(rdram_) == gAfterimageLayerLimit.get(rdram_)) gAfterimageState.set(rdram_, 3);
        }
        if (gAfterimageState.get(rdram_) == 2) {
            gAfterimageLayerCount.set(rdram_, gAfterimageLayerCount.get(rdram_) - 1);
            if (gAfterimageLayerCount.get(rdram_) == 0) gAfterimageState.set(rdram_, 0);
        }
        return gAfterimageState.get(rdram_) != 0;
    }

    void set_up() {
        push(0xE7000000, 0);
        push(0xBA000602, 0x00000080);
        push(0xBA000402, 0x00000010);
        push(0xB6000000, 0xFFFFFFFF);
        push(0xB7000000, 0x00000204);
        push(0xBA001402, 0);
        push(0xB900031D, 0x00504240);
        push(0xFC119623, 0xFF2FFFFF);
        push(0xBA000C02, 0x00002000);
        push(0xBB000001, 0xFFFFFFFF);
    }

    // One layer: false when the history is too short for its pose.
    bool draw_layer(uint32_t layer, uint8_t alpha) {
        push(0xFA000000, 0xFFFFFF00 | alpha);
        qv::call_guest(rdram_, ctx_, func_802796D8, history_step_, frame_.at(kFirst), frame_.at(kSecond));
        if (qv::result_u32(ctx_) == 0) return false;
        const int32_t newer = qv::read_s32(rdram_, frame_.at(kFirst));
        const int32_t older = qv::read_s32(rdram_, frame_.at(kSecond));
        auto pose = [&](uint32_t field) {
            const float a = history_field(rdram_, newer, field);
            const float b = history_field(rdram_, older, field);
            return a + (b - a) * fraction_;
        };
        float eye[3] = {pose(CameraHistoryEntry::kCameraX), pose(CameraHistoryEntry::kCameraY),
                        pose(CameraHistoryEntry::kCameraZ)};
        const float target[3] = {pose(CameraHistoryEntry::kPlayerX), pose(CameraHistoryEntry::kPlayerY),
                                 pose(CameraHistoryEntry::kPlayerZ)};

        fraction_ += gAfterimageStepRate.get(rdram_);
        if (static_cast<double>(fraction_) >= 1.0) {
            ++history_step_;
            fraction_ = 0.0f;
        }
        if (std::fabs(eye[0] - target[0]) <= 0.5f && std::fabs(eye[2] - target[2]) <= 0.5f) {
            eye[0] = static_cast<float>(static_cast<double>(eye[0]) + 2.0);
            eye[2] = static_cast<float>(static_cast<double>(eye[2]) + 2.0);
        }

        const uint32_t look_at = frame_.at(kLookAt);
        const uint32_t inverse = frame_.at(kInverse);
        qv::call_guest(rdram_, ctx_, guLookAtF, look_at, eye[0], eye[1], eye[2], target[0], target[1], target[2],
                       0.0f, 1.0f, 0.0f);
        qv::call_guest(rdram_, ctx_, func_8027B87C, inverse, look_at);
        if (qv::result_u32(ctx_) == 0) {
            debug_check(rdram_, ctx_, kAfterimageDebugFormat, kAfterimageDebugFile, kAfterimageDebugText,
                        kAfterimageDebugLine);
        }
        const uint32_t matrix = AfterimageMatrix::at(parity_, layer);
        qv::call_guest(rdram_, ctx_, guMtxF2L, inverse, matrix);

        push(0x01040040, qv::physical_address(matrix));
        push(0x04F00100, qv::physical_address(gAfterimageScreenVertices.address));
        for (uint32_t strip = 0; strip < 4; ++strip) {
            qv::call_guest(rdram_, ctx_, func_8027A7DC, cursor(), strip * kAfterimageStripBytes, 4 * strip);
        }
        push(0x04700000, qv::physical_address(gAfterimageScreenVertices.at(16 * 16)));
        for (uint32_t strip = 4; strip < 6; ++strip) {
            qv::call_guest(rdram_, ctx_, func_8027A7DC, cursor(), strip * kAfterimageStripBytes, 4 * (strip - 4));
        }
        push(0xBD000000, 0);
        return true;
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t parity_;
    qv::GuestStackFrame frame_;
    int32_t history_step_ = 1;
    float fraction_ = 0.0f;
};

}  // namespace

// Layer draw. a0 = address of the display-list cursor word; a2 = frame parity (low byte).
QV_GUEST_FUNCTION(0x80279EE8, func_80279EE8) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    const uint32_t parity = ctx->u32(qv::reg::a2) & 0xFF;
    AfterimageLayers(rdram, ctx, cursor_word, parity).run();
}

// Strip draw. a0 = address of the cursor word, a1 = byte offset into the
// snapshot image, a2 = the first of four loaded vertex slots.
QV_GUEST_FUNCTION(0x8027A7DC, func_8027A7DC) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0);
    const uint32_t image = gSnapshotImage.get(rdram) + ctx->u32(qv::reg::a1) - 0x80000000u;
    const uint32_t v = ctx->u32(qv::reg::a2);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    list.push(0xFD100000, image);
    list.push(0xF5100000, 0x07080200);
    list.push(0xE6000000, 0);
    list.push(0xF3000000, 0x07707045);
    list.push(0xE7000000, 0);
    list.push(0xF5103C00, 0x00080200);
    list.push(0xF2000000, 0x001DC038);
    list.push(0xBF000000, (10 * v) << 16 | (10 * v + 10) << 8 | (10 * v + 20));
    list.push(0xBF000000, (10 * v) << 16 | (10 * v + 20) << 8 | (10 * v + 30));
    qv::write_u32(rdram, cursor_word, list.address());
}
