// The player locator: while the player's position projects outside the inner
// area of the screen, the arrow sprite sits at the nearest point of that area,
// in opaque yellow, turned by the player's heading.
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/overlay_commands.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

// The inner area, inclusive.
constexpr int16_t kLocatorLeft = 30, kLocatorRight = 290, kLocatorTop = 25, kLocatorBottom = 215;
// The heading-to-degrees conversion, f64 game data: base - heading / divisor x factor.
constexpr uint32_t kLocatorDivisor = 0x8030C550;
constexpr uint32_t kLocatorFactor = 0x8030C558;
constexpr uint32_t kLocatorBase = 0x8030C560;
constexpr uint32_t kLocatorSetSize = 64;  // one Vtx[4] and one Mtx per draw buffer

struct LocatorCorner {
    int16_t x, y, s, t;
};
constexpr LocatorCorner kLocatorCorners[] = {
    {-15, -15, 0, 0}, {15, -15, 0x3E0, 0}, {15, 15, 0x3E0, 0x3E0}, {-15, 15, 0, 0x3E0}};
constexpr int16_t kLocatorZ = -10;

// The frame: the projection's outgoing words up to sp+36, the screen x and y, then the rotation
// and the placement as float matrices.
constexpr uint32_t kLocatorFrame = 0xB0;
constexpr uint32_t kLocatorScreenX = 0x28;
constexpr uint32_t kLocatorScreenY = 0x2A;
constexpr uint32_t kLocatorRotation = 0x30;
constexpr uint32_t kLocatorPlacement = 0x70;

uint32_t f32_bits(float value) { return std::bit_cast<uint32_t>(value); }

class PlayerLocator {
public:
    PlayerLocator(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          list_word_(ctx->u32(a0)),
          buffer_(ctx->u32(a1)),
          set_(static_cast<uint8_t>(ctx->u32(a2))),
          player_{ctx->s32(a3), static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4)),
                  static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5))},
          frame_(rdram, ctx, kLocatorFrame) {}

    void run() {
        const uint32_t list = qv::read_u32(rdram_, list_word_);
        auto level = [&](uint32_t axis) {
            return f32_bits(static_cast<float>(qv::shift_right_arith(player_[axis], 5)));
        };
        qv::call_guest(rdram_, ctx_, func_8027690C, buffer_, level(0), level(1), level(2), frame_.at(kLocatorScreenX),
                       frame_.at(kLocatorScreenY), 0u, 0u, 0u, f32_bits(1.0f));
        int16_t x = qv::read_s16(rdram_, frame_.at(kLocatorScreenX));
        int16_t y = qv::read_s16(rdram_, frame_.at(kLocatorScreenY));
        if (x >= kLocatorLeft && x <= kLocatorRight && y >= kLocatorTop && y <= kLocatorBottom) {
            qv::write_u32(rdram_, list_word_, list);
            return;
        }
        if (x < kLocatorLeft) x = kLocatorLeft;
        if (y < kLocatorTop) y = kLocatorTop;
        if (x > kLocatorRight) x = kLocatorRight;
        if (y > kLocatorBottom) y = kLocatorBottom;
        write_vertices();
        placement(x, y);
        qv::write_u32(rdram_, list_word_, emit(list));
    }

private:
    uint32_t vertices() const { return gPlayerLocatorVtx.address + kLocatorSetSize * set_; }
    uint32_t matrix() const { return gPlayerLocatorMtx.address + kLocatorSetSize * set_; }

    // Positions and texture coordinates of set i; its flags and colours stay as they are.
    void write_vertices() {
        for (uint32_t v = 0; v < 4; ++v) {
            const uint32_t vertex = ObjectVtx::at(vertices(), v);
            qv::write_s16(rdram_, vertex + ObjectVtx::kX, kLocatorCorners[v].x);
            qv::write_s16(rdram_, vertex + ObjectVtx::kY, kLocatorCorners[v].y);
            qv::write_s16(rdram_, vertex + ObjectVtx::kZ, kLocatorZ);
            qv::write_s16(rdram_, vertex + ObjectVtx::kS, kLocatorCorners[v].s);
            qv::write_s16(rdram_, vertex + ObjectVtx::kT, kLocatorCorners[v].t);
        }
    }

    // Turned by the heading about the screen normal, then moved to (x, y).
    void placement(int16_t x, int16_t y) {
        const uint32_t rotation = frame_.at(kLocatorRotation), translation = frame_.at(kLocatorPlacement);
        qv::call_guest(rdram_, ctx_, guTranslateF, translation, f32_bits(static_cast<float>(x)),
                       f32_bits(static_cast<float>(y)), f32_bits(0.0f));
        const auto heading = static_cast<double>(gPlayerHeading.get(rdram_));
        const auto angle =
            static_cast<float>(qv::read_f64(rdram_, kLocatorBase) -
                               heading / qv::read_f64(rdram_, kLocatorDivisor) * qv::read_f64(rdram_, kLocatorFactor));
        qv::call_guest(rdram_, ctx_, guRotateF, rotation, f32_bits(angle), f32_bits(0.0f), f32_bits(0.0f),
                       f32_bits(1.0f));
        qv::call_guest(rdram_, ctx_, guMtxCatF, rotation, translation, translation);
        qv::call_guest(rdram_, ctx_, guMtxF2L, translation, matrix());
    }

    uint32_t emit(uint32_t address) {
        qv::GfxCursor list(rdram_, address);
        f3d::matrix(list, f3d::kMtxProjection | f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kScreenOrtho));
        f3d::matrix(list, f3d::kMtxLoad, matrix());  // the placement's own guest address
        overlay_render_state(list);
        f3d::set_combine(list, 0xFC119623, 0xFF2FFFFF);  // texel 0 times the primitive colour
        f3d::set_prim_color(list, 0, 0, 0xFFFF00FF);     // opaque yellow
        load_arrow_texture(list);
        f3d::vertices(list, 4, 0, qv::physical_address(vertices()));
        f3d::triangle(list, 0, 1, 2);
        f3d::triangle(list, 0, 2, 3);
        f3d::pipe_sync(list);
        return list.address();
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t list_word_;
    uint32_t buffer_;
    uint32_t set_;
    int32_t player_[3];
    qv::GuestStackFrame frame_;
};

}  // namespace

// Locator draw: a0 = the display-list pointer's word, a1 = the FrameGfxBuffer, a2 = u8 draw buffer
// index, a3 / sp+16 / sp+20 = the player's x, y, z (world units).
QV_GUEST_FUNCTION(0x80276E50, func_80276E50) { PlayerLocator(rdram, ctx).run(); }
