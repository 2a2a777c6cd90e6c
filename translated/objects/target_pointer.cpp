// The target pointer: a shaded 3D arrow in the lower left of the view that
// turns to point from the player toward level object B's nearest standing
// target, relative to the camera, coloured from red (level object B close to
// that target) through yellow to green (far), blinking within 250 level units.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/overlay_commands.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

// Game data: the bearing-to-degrees chain (f64), the colour thresholds (f32), the texture and the model.
constexpr uint32_t kPointerK0 = 0x8030C7F0;
constexpr uint32_t kPointerK1 = 0x8030C7F8;
constexpr uint32_t kPointerK2 = 0x8030C800;
constexpr uint32_t kPointerK3 = 0x8030C808;
constexpr uint32_t kPointerK4 = 0x8030C810;
constexpr uint32_t kPointerK5 = 0x8030C818;
constexpr uint32_t kPointerFar = 0x8030C820;        // level units
constexpr uint32_t kPointerRampFactor = 0x8030C824;
constexpr uint32_t kPointerTexture = 0x802FCEB0;    // 32 x 32 RGBA 16-bit
constexpr uint32_t kPointerModel = 0x802FD9B8;      // 10 Vtx
constexpr uint32_t kPointerKSeg0 = 0x80000000;      // added to a guest address, wrapping to the physical one
constexpr int32_t kTargetPointerNoTarget = 9999999;
constexpr float kPointerNear = 500.0f, kPointerBlink = 250.0f;
constexpr uint32_t kPointerBlinkPeriod = 30, kPointerHiddenRetraces = 16;

// The frame: the rotation's stack argument, then three float matrices.
constexpr uint32_t kPointerFrame = 0xE8;
constexpr uint32_t kPointerMatrix = 0x18;
constexpr uint32_t kPointerTurn = 0x58;
constexpr uint32_t kPointerPlace = 0x98;

struct Rgb {
    uint32_t red, green;
};

class TargetPointer {
public:
    TargetPointer(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(ctx->u32(a0)),
          block_(ctx->u32(a1)),
          player_x_(qv::shift_right_arith(ctx->s32(a2), 5)),
          player_z_(qv::shift_right_arith(static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4)), 5)),
          object_x_(qv::shift_right_arith(static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5)), 5)),
          object_z_(qv::shift_right_arith(static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 7)), 5)),
          target_x_(qv::shift_right_arith(qv::read_s32(rdram, gTargetPoint.at(0)), 5)),
          target_z_(qv::shift_right_arith(qv::read_s32(rdram, gTargetPoint.at(2)), 5)),
          frame_(rdram, ctx, kPointerFrame) {}

    void run() {
        const float angle = turn(bearing());
        const float e = planar_distance(qv::sub32(object_x_, target_x_), qv::sub32(object_z_, target_z_));
        const Rgb colour = ramp(e);
        const bool close = e < kPointerBlink;
        if (close && Scheduler::retrace_count(rdram_) % kPointerBlinkPeriod < kPointerHiddenRetraces) return;
        if (gTargetDistance.get(rdram_) == static_cast<uint32_t>(kTargetPointerNoTarget)) return;
        placement(angle);
        qv::GfxCursor list(rdram_, qv::read_u32(rdram_, cursor_word_));
        emit(list, colour);
        qv::write_u32(rdram_, cursor_word_, list.address());
    }

private:
    float planar_distance(int32_t dx, int32_t dz) { return overlay_planar_distance(rdram_, ctx_, dx, dz); }

    // The angle table's quarter turn for a ratio 0..1, in 4096 per turn.
    int32_t quarter(float ratio) {
        qv::call_guest(rdram_, ctx_, func_802AD7D4, qv::trunc_w(static_cast<double>(ratio) * 65536.0));
        return qv::shift_right_arith(qv::result_s32(ctx_), 4);
    }

    // From the player to the target, 12-bit, by quadrant.
    float bearing() {
        float d = planar_distance(qv::sub32(target_x_, player_x_), qv::sub32(target_z_, player_z_));
        if (d < 1.0f) d = 1.0f;
        auto ratio = [d](int32_t difference) { return static_cast<float>(difference) / d; };
        int32_t angle;
        if (target_x_ >= player_x_ && target_z_ >= player_z_) {
            angle = quarter(ratio(target_x_ - player_x_));
        } else if (target_x_ >= player_x_) {
            angle = quarter(ratio(player_z_ - target_z_)) + 0x400;
        } else if (target_z_ < player_z_) {
            angle = quarter(ratio(player_x_ - target_x_)) + 0x800;
        } else {
            angle = quarter(ratio(target_z_ - player_z_)) + 0xC00;
        }
        return static_cast<float>(angle);
    }

    // The arrow's turn about the view axis, in degrees, relative to the camera heading.
    float turn(float bearing) const {
        auto k = [&](uint32_t address) { return qv::read_f64(rdram_, address); };
        const auto g1 = static_cast<float>(static_cast<double>(bearing) * k(kPointerK0));
        const auto g2 = static_cast<float>((k(kPointerK1) - static_cast<double>(g1)) - k(kPointerK2));
        const auto heading = static_cast<double>(gCameraHeading.get(rdram_));
        return static_cast<float>((heading * k(kPointerK3) / k(kPointerK4) - k(kPointerK5)) + static_cast<double>(g2));
    }

    // Red close to the target, through yellow, to green far from it.
    Rgb ramp(float e) const {
        if (e > qv::read_f32(rdram_, kPointerFar)) return {0, 255};
        if (e < kPointerNear) return {255, 0};
        const auto v = static_cast<int16_t>(
            qv::trunc_w((e - kPointerNear) / 1000.0f * qv::read_f32(rdram_, kPointerRampFactor)));
        if (v < 256) return {255, static_cast<uint32_t>(v) & 0xFF};
        return {static_cast<uint32_t>(0x1FE - v) & 0xFF, 255};
    }

    // Tilted 20 degrees toward the viewer, turned, and set in the lower left of the view.
    void placement(float angle) {
        const uint32_t matrix = frame_.at(kPointerMatrix), turn = frame_.at(kPointerTurn);
        const uint32_t place = frame_.at(kPointerPlace);
        qv::call_guest(rdram_, ctx_, guRotateF, matrix, 20.0f, 1.0f, 0.0f, 0.0f);
        qv::call_guest(rdram_, ctx_, guRotateF, turn, -angle, 0.0f, 0.0f, 1.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, matrix, turn, matrix);
        qv::call_guest(rdram_, ctx_, guTranslateF, place, -150.0f, -230.0f, -800.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, matrix, place, matrix);
        qv::call_guest(rdram_, ctx_, guMtxF2L, matrix, block_ + FrameRecord::kTargetPointerMatrix);
    }

    void emit(qv::GfxCursor& list, Rgb colour) {
        const int16_t hud = gHudAlpha.get(rdram_);
        f3d::matrix(list, f3d::kMtxProjection | f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kProjection));
        f3d::rdp_half_1(list, gPerspNorm.get(rdram_));
        f3d::matrix(list, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kTargetPointerMatrix));
        f3d::clear_geometry_mode(list, 0xFFFFFFFF);
        f3d::set_geometry_mode(list, 0x00061204);  // shade, smooth, cull front, lighting, texture generation
        f3d::pipe_sync(list);
        f3d::set_other_mode_h(list, 20, 2, 0);  // one cycle
        f3d::set_other_mode_l(list, 3, 29, hud == 255 ? 0x00552008 : 0x005041C8);  // opaque, or translucent
        f3d::set_combine(list, 0xFC119623, 0xFF2FFFFF);  // texel 0 times the primitive colour
        f3d::set_prim_color(list, 0, 0, colour.red << 24 | colour.green << 16 | (static_cast<uint32_t>(hud) & 0xFF));
        f3d::texture(list, 0x07C0, 0x07C0, 0, 0, true);
        load_rgba16_texture_32(list, kPointerTexture + kPointerKSeg0, {.cm_t = f3d::kClamp},
                               {.cm_t = f3d::kClamp, .cm_s = f3d::kClamp});
        f3d::vertices(list, 10, 0, overlay_physical(rdram_, ctx_, kPointerModel));
        static constexpr uint8_t kTriangles[9][3] = {{0, 1, 2}, {0, 2, 3}, {3, 1, 0}, {1, 4, 2}, {4, 5, 2},
                                                     {5, 3, 2}, {6, 7, 8}, {9, 6, 8}, {7, 9, 8}};
        for (const auto& t : kTriangles) f3d::triangle(list, t[0], t[1], t[2]);
        f3d::pipe_sync(list);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t block_;
    int32_t player_x_, player_z_;
    int32_t object_x_, object_z_;
    int32_t target_x_, target_z_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Draw: a0 = the guest address of the display-list pointer, a1 = the FrameGfxBuffer, a2 / a3 / sp+16 =
// the player's x, y, z, sp+20 / sp+24 / sp+28 = level object B's x, y, z (world units).
QV_GUEST_FUNCTION(0x80282C80, func_80282C80) { TargetPointer(rdram, ctx).run(); }
