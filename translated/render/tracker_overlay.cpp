// The tracker overlay: the target tracker's slots drawn as textured quads
// standing in the world, turned about the vertical axis with the camera's
// yaw: a six-frame billboard (states 1, 2, and 4 without a step), an
// eight-frame sprite seen from one of four sides (state 4 with a step, 5),
// and one marker at level object A for the first slot in state 3.
#include <array>
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr uint32_t kTrackerTemplateQuad = 0x802E9FB0;  // 4 vertices: corner offsets, s, t, colours
constexpr uint32_t kTrackerMarkerTexture = 0x802E9FF0;
constexpr uint32_t kTrackerBillboardFrames = 0x802EA4F0;
constexpr uint32_t kTrackerSideSetC = 0x802EC2F0;
constexpr uint32_t kTrackerSideSetA = 0x802EEAF0;
constexpr uint32_t kTrackerSideSetB = 0x802F12F0;
constexpr uint32_t kTrackerTextureBytes = 0x500;  // 20 x 32 RGBA 16-bit
constexpr uint32_t kTrackerK0 = 0x80309648, kTrackerK1 = 0x80309668, kTrackerK2 = 0x80309670, kTrackerK3 = 0x80309678;
constexpr int16_t kTrackerMirroredS = 0x260;  // 19.0 in 10.5

// At most one sprite per slot: the billboards take states 1, 2 and 4 without a
// step, the side views 4 with a step and 5, and the marker a slot in state 3,
// which neither of the others draws. The fullest overlay ends at the sprite
// vertices.
constexpr uint32_t kTrackerVerticesPerSprite = 4;
static_assert(kTrackerVerticesPerSprite * TrackerSlot::kCount == FrameRecord::kTrackerVertexRoom,
              "the tracker's vertices hold one sprite per slot");

// The frame: outgoing arguments, the float rotation and the three results.
constexpr uint32_t kTrackerFrameSize = 0x80;
constexpr uint32_t kTrackerRotation = 0x20;
constexpr uint32_t kTrackerResults = 0x60;

uint32_t float_bits(float value) { return std::bit_cast<uint32_t>(value); }

class TrackerOverlay {
public:
    TrackerOverlay(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(ctx->u32(qv::reg::a0)),
          block_(ctx->u32(qv::reg::a1)),
          frame_(rdram, ctx, kTrackerFrameSize),
          list_(rdram, qv::read_u32(rdram, cursor_word_)) {}

    void run() {
        corner_offsets();
        list_.push(0xB6000000, 0xFFFFFFFF);
        list_.push(0xB7000000, 0x00000205);
        list_.push(0xE7000000, 0);
        list_.push(0xBA001402, 0);
        list_.push(0xB900031D, 0x00504A50);
        list_.push(0xFC121824, 0xFF33FFFF);
        list_.push(0xBB000001, 0xFFFFFFFF);
        billboards();
        side_views();
        marker();
        list_.push(0xE7000000, 0);
        qv::write_u32(rdram_, cursor_word_, list_.address());
    }

private:
    // Step 1: the template's corners turned by the camera yaw.
    void corner_offsets() {
        const uint32_t rotation = frame_.at(kTrackerRotation);
        const double yaw = static_cast<double>(gCameraYaw.get(rdram_));
        const auto angle = static_cast<float>(yaw - qv::read_f64(rdram_, kTrackerK0));
        qv::call_guest(rdram_, ctx_, guRotateF, rotation, float_bits(angle), float_bits(0.0f), float_bits(1.0f),
                       float_bits(0.0f));
        const uint32_t results = frame_.at(kTrackerResults);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t vertex = kTrackerTemplateQuad + 16 * i;
            qv::call_guest(rdram_, ctx_, guMtxXFMF, rotation,
                           float_bits(static_cast<float>(qv::read_s16(rdram_, vertex))),
                           float_bits(static_cast<float>(qv::read_s16(rdram_, vertex + 2))),
                           float_bits(static_cast<float>(qv::read_s16(rdram_, vertex + 4))), results, results + 4,
                           results + 8);
            ox_[i] = qv::read_f32(rdram_, results);
            oy_[i] = qv::read_f32(rdram_, results + 4);
            oz_[i] = qv::read_f32(rdram_, results + 8);
        }
    }

    bool visible(uint32_t slot) {
        qv::call_guest(rdram_, ctx_, func_80267614, slot);
        return qv::result_u32(ctx_) == 1;
    }

    // Step 3: the texture load, the template's copy, its corners and the quad.
    void draw(uint32_t texture, bool marker, const std::array<int16_t, 12>& corners, bool mirrored = false) {
        list_.push(0xE7000000, 0);
        qv::call_guest(rdram_, ctx_, osVirtualToPhysical, texture);
        list_.push(0xFD100000, qv::result_u32(ctx_));
        list_.push(0xF5100000, marker ? 0x07080000u : 0x07080200u);
        list_.push(0xE6000000, 0);
        list_.push(0xF3000000, 0x0727F19A);
        list_.push(0xE7000000, 0);
        list_.push(0xF5100A00, 0x00080200);
        list_.push(0xF2000000, 0x0004C07C);
        const uint32_t offset = FrameRecord::kTrackerVertices + 16 * n_;
        const uint32_t vertices = block_ + offset;
        qv::call_guest(rdram_, ctx_, func_8026A5CC, vertices, kTrackerTemplateQuad, 64u);
        for (uint32_t j = 0; j < 4; ++j) {
            qv::write_s16(rdram_, vertices + 16 * j, corners[3 * j]);
            qv::write_s16(rdram_, vertices + 16 * j + 2, corners[3 * j + 1]);
            qv::write_s16(rdram_, vertices + 16 * j + 4, corners[3 * j + 2]);
        }
        if (mirrored) {
            qv::write_s16(rdram_, vertices + 8, kTrackerMirroredS);
            qv::write_s16(rdram_, vertices + 16 + 8, 0);
            qv::write_s16(rdram_, vertices + 32 + 8, 0);
            qv::write_s16(rdram_, vertices + 48 + 8, kTrackerMirroredS);
        }
        if (marker) {
            const uint32_t matrix = block_ + FrameRecord::kTrackerMatrix;
            auto unit = [&](uint32_t axis) {
                return float_bits(static_cast<float>(qv::read_s32(rdram_, CatcherBlock::kHook + 4 * axis)) / 32.0f);
            };
            qv::call_guest(rdram_, ctx_, guTranslate, matrix, unit(0), unit(1), unit(2));
            list_.push(0x01040040, qv::segmented_address(2, FrameRecord::kTrackerMatrix));
        }
        list_.push(0x04300040, qv::segmented_address(2, offset));
        list_.push(0xBF000000, 0x00000A14);
        list_.push(0xBF000000, 0x0000141E);
        if (marker) list_.push(0xBD000000, 0);
        n_ += kTrackerVerticesPerSprite;
    }

    // The corners at a slot's anchor: trunc(anchor + offset) per axis.
    std::array<int16_t, 12> anchored(uint32_t slot) const {
        const float x = qv::read_s16(rdram_, slot + TrackerSlot::kX);
        const float y = qv::read_s16(rdram_, slot + TrackerSlot::kY);
        const float z = qv::read_s16(rdram_, slot + TrackerSlot::kZ);
        std::array<int16_t, 12> corners{};
        for (uint32_t j = 0; j < 4; ++j) {
            corners[3 * j] = static_cast<int16_t>(qv::trunc_w(x + ox_[j]));
            corners[3 * j + 1] = static_cast<int16_t>(qv::trunc_w(y + oy_[j]));
            corners[3 * j + 2] = static_cast<int16_t>(qv::trunc_w(z + oz_[j]));
        }
        return corners;
    }

    void billboards() {
        for (uint32_t i = 0; i < TrackerSlot::kCount; ++i) {
            const uint32_t slot = TrackerSlot::at(i);
            if (!visible(slot)) continue;
            const uint8_t state = qv::read_u8(rdram_, slot + TrackerSlot::kState);
            const bool still = state == 4 && qv::read_u8(rdram_, slot + TrackerSlot::kAnimStep) == 0;
            if (state != 1 && state != 2 && !still) continue;
            uint32_t timer = qv::read_u8(rdram_, slot + TrackerSlot::kAnimTimer) + 1u;
            uint32_t frame = qv::read_u8(rdram_, slot + TrackerSlot::kAnimFrame);
            if (timer >= 6) {
                ++frame;
                timer = 0;
            }
            if (frame >= 6) frame = 0;
            qv::write_u8(rdram_, slot + TrackerSlot::kAnimTimer, static_cast<uint8_t>(timer));
            qv::write_u8(rdram_, slot + TrackerSlot::kAnimFrame, static_cast<uint8_t>(frame));
            draw(kTrackerBillboardFrames + kTrackerTextureBytes * frame, false, anchored(slot));
        }
    }

    void side_views() {
        for (uint32_t i = 0; i < TrackerSlot::kCount; ++i) {
            const uint32_t slot = TrackerSlot::at(i);
            const uint8_t state = qv::read_u8(rdram_, slot + TrackerSlot::kState);
            const uint8_t step = qv::read_u8(rdram_, slot + TrackerSlot::kAnimStep);
            if (!((state == 4 && step != 0) || state == 5) || !visible(slot)) continue;
            uint32_t timer = qv::read_u8(rdram_, slot + TrackerSlot::kAnimTimer) + step;
            uint32_t frame = qv::read_u8(rdram_, slot + TrackerSlot::kAnimFrame);
            if (timer >= 11) {
                ++frame;
                timer = 0;
            }
            if (frame > 7) frame = 0;
            qv::write_u8(rdram_, slot + TrackerSlot::kAnimTimer, static_cast<uint8_t>(timer));
            qv::write_u8(rdram_, slot + TrackerSlot::kAnimFrame, static_cast<uint8_t>(frame));

            const double yaw = static_cast<double>(gCameraYaw.get(rdram_));
            const double heading = qv::read_s16(rdram_, slot + TrackerSlot::kHeading);
            const double turn = qv::read_f64(rdram_, kTrackerK3) *
                                ((yaw - qv::read_f64(rdram_, kTrackerK1)) / qv::read_f64(rdram_, kTrackerK2));
            int32_t r = static_cast<int16_t>(qv::trunc_w(heading - turn));
            if (r < 0) r += 4095;
            uint32_t set = kTrackerSideSetB;
            bool mirrored = false;
            if (r >= 0xC00) {
                set = kTrackerSideSetA;
            } else if (r >= 0x800) {
                mirrored = true;
            } else if (r >= 0x400) {
                set = kTrackerSideSetC;
            }
            draw(set + kTrackerTextureBytes * frame, false, anchored(slot), mirrored);
        }
    }

    void marker() {
        if (qv::read_u8(rdram_, CatcherBlock::kCatchDone) != 0) return;
        for (uint32_t i = 0; i < TrackerSlot::kCount; ++i) {
            if (qv::read_u8(rdram_, TrackerSlot::at(i) + TrackerSlot::kState) != 3) continue;
            std::array<int16_t, 12> corners{};
            for (uint32_t j = 0; j < 4; ++j) {
                corners[3 * j] = static_cast<int16_t>(qv::trunc_w(ox_[j]));
                corners[3 * j + 1] = static_cast<int16_t>(qv::trunc_w(oy_[j]));
                corners[3 * j + 2] = static_cast<int16_t>(qv::trunc_w(oz_[j]));
            }
            draw(kTrackerMarkerTexture, true, corners);
            return;
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t block_;
    qv::GuestStackFrame frame_;
    qv::GfxCursor list_;
    uint32_t n_ = 0;
    std::array<float, 4> ox_{}, oy_{}, oz_{};
};

}  // namespace

// a0 = address of the display-list cursor word, a1 = the frame block.
QV_GUEST_FUNCTION(0x80266248, func_80266248) { TrackerOverlay(rdram, ctx).run(); }
