// The radar in the lower left of the screen, centred at (58, 195): it turns
// with the camera, shows level object B and its nearest standing target as
// blips around the player, a needle toward the goal building and a sweep that
// turns 4 degrees per drawn frame. Its scale (world units per radar pixel)
// follows the distance between the player and level object B.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/overlay_commands.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

// Game data: the radar's textures and quads, the yaw and needle constants (f64).
constexpr uint32_t kRadarTextureA = 0x802FC5B0;  // IA 8-bit, 16 x 16
constexpr uint32_t kRadarTextureB = 0x802FC6B0;  // IA 4-bit, 64 x 64
constexpr uint32_t kRadarSweepTexture = 0x802FD6B0;  // IA 8-bit, 8 x 32
constexpr uint32_t kRadarBackgroundQuad = 0x802FD7B0;
constexpr uint32_t kRadarSweepQuad = 0x802FD7F0;
constexpr uint32_t kRadarR0 = 0x8030C828, kRadarR1 = 0x8030C830;
constexpr uint32_t kRadarN0 = 0x8030C838, kRadarN1 = 0x8030C840, kRadarN2 = 0x8030C848;
// The bearing's factors by quadrant: the ratio scale, then the result scale.
constexpr uint32_t kBearingFactors = 0x8030C850;  // f64 pairs {Ka, Kb}, one per quadrant

constexpr float kRadarCentreX = 58.0f, kRadarCentreY = 195.0f;
constexpr int32_t kRadarNearDistance = 22000, kRadarFarDistance = 44000;
constexpr int32_t kNoTarget = 9999999;
constexpr uint32_t kRadarBlockSize = 192;  // 12 Vtx per draw buffer
constexpr uint32_t kRadarTargetBlip = 0x40, kRadarNeedleQuad = 0x80;
constexpr uint32_t kRadarNeedleSize = 64;
constexpr uint32_t kRadarBlinkPeriod = 40, kRadarHiddenRetraces = 21;
// The division guards of the scale divisor, one per division.
constexpr uint32_t kRadarBreakObjectX = 0x802838A8, kRadarBreakObjectZ = 0x802838E8;
constexpr uint32_t kRadarBreakTargetX = 0x80283A40, kRadarBreakTargetZ = 0x80283A80;

// The frame: outgoing words to sp+24, the transformed point, the radar rotation, the needle's
// translation and the sweep's temporary Mtx.
constexpr uint32_t kRadarFrame = 0x128;
constexpr uint32_t kRadarPoint = 0x1C;  // f32 x, y, z
constexpr uint32_t kRadarRotation = 0x28;
constexpr uint32_t kRadarNeedleMove = 0x68;
constexpr uint32_t kRadarSweepMove = 0xA8;

struct RadarScale {
    uint32_t shift;  // of the background detail tile
    int32_t divisor;
};

struct Blip {
    int16_t x, y;
};

class Radar {
public:
    Radar(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(ctx->u32(a0)),
          block_(ctx->u32(a1)),
          buffer_(static_cast<uint8_t>(ctx->u32(a2))),
          player_x_(ctx->s32(a3)),
          player_z_(static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4))),
          object_x_(static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5))),
          object_z_(static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 6))),
          frame_(rdram, ctx, kRadarFrame) {}

    void run() {
        const RadarScale scale = choose_scale();
        const float yaw = gCameraYaw.get(rdram_);
        const auto rotation = static_cast<float>(qv::read_f64(rdram_, kRadarR1) -
                                                 (static_cast<double>(yaw) - qv::read_f64(rdram_, kRadarR0)));
        qv::call_guest(rdram_, ctx_, guRotateF, frame_.at(kRadarRotation), rotation, 0.0f, 1.0f, 0.0f);
        const Blip object = blip(object_x_, object_z_, scale.divisor, kRadarBreakObjectX, kRadarBreakObjectZ, 0);
        qv::call_guest(rdram_, ctx_, func_802C1B9C);
        const Blip target = blip(qv::read_s32(rdram_, gTargetPoint.at(0)), qv::read_s32(rdram_, gTargetPoint.at(2)),
                                 scale.divisor, kRadarBreakTargetX, kRadarBreakTargetZ, kRadarTargetBlip);
        qv::GfxCursor list(rdram_, qv::read_u32(rdram_, cursor_word_));
        background(list, scale.shift);
        const bool present = gTrackedObjectMode.get(rdram_) != 0;
        if (present) blips(list, scale, object, target);
        needle(list);
        if (present) sweep(list);
        f3d::pipe_sync(list);
        qv::write_u32(rdram_, cursor_word_, list.address());
    }

private:
    uint32_t vertex_block() const { return gRadarVertices.address + kRadarBlockSize * buffer_; }
    uint32_t physical(uint32_t address) { return overlay_physical(rdram_, ctx_, address); }

    RadarScale choose_scale() {
        qv::call_guest(rdram_, ctx_, func_8026A610, player_x_, player_z_, object_x_, object_z_);
        const int32_t e = qv::result_s32(ctx_);
        if (gTrackedObjectMode.get(rdram_) == 0 || e < kRadarNearDistance) return {10, 1200};
        if (e < kRadarFarDistance) return {0, 2400};
        return {15, 4800};
    }

    // The point's blip: its offset from the player in radar pixels, turned with the camera, as
    // four corners at `offset` in this buffer's vertex block.
    Blip blip(int32_t x, int32_t z, int32_t divisor, uint32_t break_x, uint32_t break_z, uint32_t offset) {
        const int32_t u = qv::div32(qv::sub32(player_x_, x), divisor, break_x).quotient;
        const int32_t w = qv::div32(qv::sub32(player_z_, z), divisor, break_z).quotient;
        const uint32_t point = frame_.at(kRadarPoint);
        qv::call_guest(rdram_, ctx_, guMtxXFMF, frame_.at(kRadarRotation), static_cast<float>(u), 0.0f,
                       static_cast<float>(w), point, point + 4, point + 8);
        const auto bx = static_cast<int16_t>(qv::trunc_w(qv::read_f32(rdram_, point) + kRadarCentreX));
        const auto by = static_cast<int16_t>(qv::trunc_w(qv::read_f32(rdram_, point + 8) + kRadarCentreY));
        const int16_t corners[4][2] = {{-2, -2}, {-2, 1}, {1, 1}, {1, -2}};
        for (uint32_t v = 0; v < 4; ++v) {
            const uint32_t vertex = ObjectVtx::at(vertex_block() + offset, v);
            qv::write_s16(rdram_, vertex + ObjectVtx::kX, static_cast<int16_t>(bx + corners[v][0]));
            qv::write_s16(rdram_, vertex + ObjectVtx::kY, static_cast<int16_t>(by + corners[v][1]));
        }
        return {bx, by};
    }

    void background(qv::GfxCursor& list, uint32_t shift) {
        const int16_t hud = gHudAlpha.get(rdram_);
        f3d::matrix(list, f3d::kMtxProjection | f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kScreenOrtho));
        f3d::matrix(list, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kIdentity));
        f3d::clear_geometry_mode(list, 0xFFFFFFFF);
        f3d::set_geometry_mode(list, f3d::kShade | f3d::kSmoothShading);
        f3d::pipe_sync(list);
        f3d::set_other_mode_h(list, 16, 1, 0);  // texture level of detail off
        f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
        // Both textures into TMEM: A at 0, B at 0x100.
        f3d::set_texture_image(list, f3d::kIa, f3d::kSize16, 1, physical(kRadarTextureA));
        f3d::set_tile(list, f3d::kIa, f3d::kSize16, 0, 0, 7, 0, {});
        f3d::load_sync(list);
        f3d::load_block(list, 7, 0x7F, 0x400);
        f3d::set_texture_image(list, f3d::kIa, f3d::kSize16, 1, physical(kRadarTextureB));
        f3d::tile_sync(list);
        f3d::set_tile(list, f3d::kIa, f3d::kSize16, 0, 0x100, 7, 0, {});
        f3d::load_sync(list);
        f3d::load_block(list, 7, 0x3FF, 0x200);
        f3d::set_tile(list, f3d::kIa, f3d::kSize8, 2, 0, 0, 0,
                      {.cm_t = f3d::kMirror, .mask_t = 4, .cm_s = f3d::kMirror, .mask_s = 4});
        f3d::set_tile_size(list, 0, 2, 2, 0x3E, 0x3E);
        f3d::set_tile(list, f3d::kIa, f3d::kSize4, 4, 0x100, 1, 0,
                      {.cm_t = f3d::kMirror, .mask_t = 6, .shift_t = shift, .mask_s = 6, .shift_s = shift});
        f3d::set_tile_size(list, 1, 2, 2, 0xFC, 0xFC);
        f3d::set_other_mode_h(list, 20, 2, 0x00100000);  // two cycles
        f3d::set_other_mode_l(list, 3, 29, 0x0C184340);
        f3d::set_combine(list, 0xFC3497FF, 0x4FFE7E38);  // shade toward the primitive colour by texel 1
        f3d::set_prim_color(list, 0, 0, 0xFFFFFF00 + (static_cast<uint32_t>(hud < 63 ? hud : int16_t{63}) & 0xFF));
        f3d::vertices(list, 4, 0, physical(kRadarBackgroundQuad));
        f3d::triangle(list, 0, 1, 2);
        f3d::triangle(list, 0, 2, 3);
        f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, false);
        f3d::pipe_sync(list);
        f3d::set_other_mode_h(list, 20, 2, 0);  // one cycle
        f3d::set_combine(list, 0xFCFFFFFF, 0xFFFE773B);  // shade colour, primitive alpha
        f3d::set_prim_color(list, 0, 0, static_cast<uint32_t>(hud) & 0xFF);
    }

    // Level object B's blip blinks at the nearest scale; each blip shows only inside its window.
    void blips(qv::GfxCursor& list, RadarScale scale, Blip object, Blip target) {
        f3d::set_other_mode_l(list, 3, 29, 0x005041C8);  // anti-aliased translucent surface
        const bool hidden = scale.shift == 10 && Scheduler::retrace_count(rdram_) % kRadarBlinkPeriod < kRadarHiddenRetraces;
        if (!hidden && object.x >= 34 && object.x < 83 && object.y >= 171 && object.y < 220) quad(list, vertex_block());
        if (target.x >= 34 && target.x < 83 && target.y >= 176 && target.y < 215 &&
            gTargetDistance.get(rdram_) != static_cast<uint32_t>(kNoTarget)) {
            quad(list, vertex_block() + kRadarTargetBlip);
        }
    }

    void quad(qv::GfxCursor& list, uint32_t vertices) {
        f3d::vertices(list, 4, 0, physical(vertices));
        f3d::triangle(list, 0, 1, 2);
        f3d::triangle(list, 0, 2, 3);
    }

    // The needle toward the goal building, turned against the camera yaw.
    void needle(qv::GfxCursor& list) {
        qv::call_guest(rdram_, ctx_, func_80284ADC, qv::shift_right_arith(player_x_, 5),
                       qv::shift_right_arith(player_z_, 5), int32_t{qv::read_s16(rdram_, gModel56Position.at(0))},
                       int32_t{qv::read_s16(rdram_, gModel56Position.at(2))});
        const auto r = static_cast<double>(qv::result_f32(ctx_));
        const auto yaw = static_cast<double>(gCameraYaw.get(rdram_));
        auto n = [&](uint32_t address) { return qv::read_f64(rdram_, address); };
        const auto angle = static_cast<float>(-((r + n(kRadarN2)) + (n(kRadarN1) - (yaw - n(kRadarN0)))));
        const uint32_t turn = frame_.at(kRadarRotation), move = frame_.at(kRadarNeedleMove);
        const uint32_t matrix = gRadarNeedleMatrices.address + kRadarNeedleSize * buffer_;
        qv::call_guest(rdram_, ctx_, guRotateF, turn, angle, 0.0f, 0.0f, 1.0f);
        qv::call_guest(rdram_, ctx_, guTranslateF, move, kRadarCentreX, kRadarCentreY, 0.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, turn, move, turn);
        qv::call_guest(rdram_, ctx_, guMtxF2L, turn, matrix);
        f3d::pipe_sync(list);
        f3d::set_other_mode_l(list, 3, 29, gHudAlpha.get(rdram_) == 255 ? 0x00552048 : 0x005041C8);
        f3d::matrix(list, f3d::kMtxPush, physical(matrix));  // model-view, multiplied
        quad(list, vertex_block() + kRadarNeedleQuad);
        f3d::pop_matrix(list);
    }

    // The sweep, turned by its angle about the radar's centre; the angle grows without wrapping.
    void sweep(qv::GfxCursor& list) {
        const int16_t hud = gHudAlpha.get(rdram_);
        f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
        f3d::pipe_sync(list);
        f3d::set_other_mode_h(list, 20, 2, 0);  // one cycle
        f3d::set_other_mode_l(list, 3, 29, 0x00504340);  // translucent surface
        f3d::set_combine(list, 0xFCFF97FF, 0xFF2E7F3F);  // shade colour, texel 0 times primitive alpha
        f3d::set_prim_color(list, 0, 0, static_cast<uint32_t>(hud < 127 ? hud : int16_t{127}) & 0xFF);
        f3d::set_texture_image(list, f3d::kIa, f3d::kSize16, 1, physical(kRadarSweepTexture));
        f3d::set_tile(list, f3d::kIa, f3d::kSize16, 0, 0, 7, 0, {.cm_t = f3d::kClamp});
        f3d::load_sync(list);
        f3d::load_block(list, 7, 0x7F, 0x800);
        f3d::pipe_sync(list);
        f3d::set_tile(list, f3d::kIa, f3d::kSize8, 1, 0, 0, 0, {.cm_t = f3d::kClamp, .cm_s = f3d::kClamp});
        f3d::set_tile_size(list, 0, 0, 0, 7 << 2, 31 << 2);
        const uint32_t matrix = block_ + FrameRecord::kRadarSweepMatrix, move = frame_.at(kRadarSweepMove);
        const float angle = gRadarSweepAngle.get(rdram_);
        qv::call_guest(rdram_, ctx_, guRotate, matrix, angle, 0.0f, 0.0f, 1.0f);
        qv::call_guest(rdram_, ctx_, guTranslate, move, kRadarCentreX, kRadarCentreY, 0.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatL, matrix, move, matrix);
        gRadarSweepAngle.set(rdram_, static_cast<float>(static_cast<double>(angle) + 4.0));
        f3d::matrix(list, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kRadarSweepMatrix));
        f3d::vertices(list, 4, 0, physical(kRadarSweepQuad));
        f3d::triangle(list, 0, 1, 2);
        f3d::triangle(list, 1, 2, 3);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t block_;
    uint32_t buffer_;
    int32_t player_x_, player_z_;
    int32_t object_x_, object_z_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Bearing: a0, a1 = x1, z1 and a2, a3 = x2, z2 (their low halves, signed). f0 = the bearing from point 1
// to point 2 in the unit of the quadrant's factor; 0.0 when the points are closer than 1.
QV_GUEST_FUNCTION(0x80284ADC, func_80284ADC) {
    const int32_t x1 = static_cast<int16_t>(ctx->u32(a0)), z1 = static_cast<int16_t>(ctx->u32(a1));
    const int32_t x2 = static_cast<int16_t>(ctx->u32(a2)), z2 = static_cast<int16_t>(ctx->u32(a3));
    const float d = overlay_planar_distance(rdram, ctx, x2 - x1, z2 - z1);
    if (d < 1.0f) {
        qv::return_f32(ctx, 0.0f);
        return;
    }
    uint32_t quadrant;
    int32_t difference;
    if (x2 >= x1 && z2 >= z1) {
        quadrant = 0, difference = x2 - x1;
    } else if (x2 >= x1) {
        quadrant = 1, difference = z1 - z2;
    } else if (z2 < z1) {
        quadrant = 2, difference = x1 - x2;
    } else {
        quadrant = 3, difference = z2 - z1;
    }
    const uint32_t factors = kBearingFactors + 16 * quadrant;
    const int32_t n =
        qv::trunc_w(static_cast<double>(difference) * qv::read_f64(rdram, factors) / static_cast<double>(d));
    qv::call_guest(rdram, ctx, func_802AD7D4, n);
    const int32_t angle = qv::add32(qv::result_s32(ctx), static_cast<int32_t>(0x4000 * quadrant));
    qv::return_f32(ctx, static_cast<float>(static_cast<double>(angle) / 65536.0 * qv::read_f64(rdram, factors + 8)));
}

// Draw: a0 = the guest address of the display-list pointer, a1 = the FrameGfxBuffer, a2 = the draw buffer
// index (low byte), a3 / sp+16 = the player's x, z, sp+20 / sp+24 = level object B's x, z (world units).
QV_GUEST_FUNCTION(0x8028376C, func_8028376C) { Radar(rdram, ctx).run(); }
