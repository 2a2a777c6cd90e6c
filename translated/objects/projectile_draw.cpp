// The projectiles' draw: a shaded, z-buffered material, then every projectile
// past its first two frames of flight as its kind's model, scaled, pitched,
// turned and moved by a matrix of its own in the frame block and tinted by
// its flicker level.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace f3d = qv::f3d;
namespace Shot = Projectile;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kProjectilePitchDivisor = 0x8030CD10;    // f64
constexpr uint32_t kProjectilePitchFactor = 0x8030CD18;     // f64
constexpr uint32_t kProjectileHeadingDivisor = 0x8030CD20;  // f64
constexpr uint32_t kProjectileHeadingFactor = 0x8030CD28;   // f64
constexpr uint32_t kProjectileSegmentBase = 0x02000000;
constexpr int32_t kProjectileFirstDrawnFrame = 2;
constexpr float kProjectileScaleXY = 0.5f, kProjectileScaleZ = 0.35f;

void projectile_material(qv::GfxCursor& list) {
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);           // one cycle
    f3d::set_other_mode_l(list, 3, 29, 0x00552078);  // anti-aliased z-buffered opaque surface
    f3d::set_combine(list, 0xFFFFFF, 0xFFFE793C);    // shade colour and alpha
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, false);
}

class ProjectileDraw {
public:
    ProjectileDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t frame_block)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(cursor_word),
          frame_block_(frame_block),
          list_(rdram, qv::read_u32(rdram, cursor_word)),
          frame_(rdram, ctx, 0x98) {}

    void run() {
        projectile_material(list_);
        for (uint32_t i = 0; i < Shot::kRoom; ++i) {
            const uint32_t shot = Shot::at(i);
            if (qv::read_u8(rdram_, shot + Shot::kInUse) == 0) continue;
            if (qv::read_s32(rdram_, shot + Shot::kFrames) < kProjectileFirstDrawnFrame) continue;
            const uint32_t matrix = FrameRecord::kProjectileMatrices + 64 * i;
            build_matrix(shot, frame_block_ + matrix);
            f3d::matrix(list_, f3d::kMtxPush, kProjectileSegmentBase + matrix);
            f3d::pipe_sync(list_);
            f3d::set_prim_color(list_, 0, 0,
                                static_cast<uint32_t>(qv::read_u8(rdram_, shot + Shot::kFlicker)) << 24 | 0xFF);
            qv::call_guest(rdram_, ctx_, osVirtualToPhysical,
                           ProjectileKind::at(qv::read_u8(rdram_, shot + Shot::kKind)) + ProjectileKind::kModel);
            f3d::call_list(list_, qv::result_u32(ctx_));
            f3d::pop_matrix(list_);
        }
        f3d::pipe_sync(list_);
        qv::write_u32(rdram_, cursor_word_, list_.address());
    }

private:
    // Above the rotation's fifth argument: the model matrix and the factor matrix.
    static constexpr uint32_t kModel = 0x18;
    static constexpr uint32_t kFactor = 0x58;

    // An s16 angle to f32 degrees, in double precision through the two constants.
    float degrees(uint32_t shot, uint32_t field, uint32_t divisor, uint32_t factor) const {
        const auto angle = static_cast<double>(qv::read_s16(rdram_, shot + field));
        return static_cast<float>(angle / qv::read_f64(rdram_, divisor) * qv::read_f64(rdram_, factor));
    }

    // Scale, pitch about x, turn about y, then move to the projectile in model units.
    void build_matrix(uint32_t shot, uint32_t destination) {
        const uint32_t model = frame_.at(kModel), factor = frame_.at(kFactor);
        qv::call_guest(rdram_, ctx_, guScaleF, model, kProjectileScaleXY, kProjectileScaleXY, kProjectileScaleZ);
        qv::call_guest(rdram_, ctx_, guRotateF, factor,
                       degrees(shot, Shot::kPitch, kProjectilePitchDivisor, kProjectilePitchFactor), 1.0f, 0.0f, 0.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, model, factor, model);
        qv::call_guest(rdram_, ctx_, guRotateF, factor,
                       degrees(shot, Shot::kHeading, kProjectileHeadingDivisor, kProjectileHeadingFactor), 0.0f, 1.0f,
                       0.0f);
        qv::call_guest(rdram_, ctx_, guMtxCatF, model, factor, model);
        auto position = [&](uint32_t field) { return static_cast<float>(qv::read_s32(rdram_, shot + field)) / 32.0f; };
        qv::call_guest(rdram_, ctx_, guTranslateF, factor, position(Shot::kX), position(Shot::kY), position(Shot::kZ));
        qv::call_guest(rdram_, ctx_, guMtxCatF, model, factor, model);
        qv::call_guest(rdram_, ctx_, guMtxF2L, model, destination);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t frame_block_;
    qv::GfxCursor list_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Draw: a0 = the guest address of the display-list pointer, a1 = the frame block (segment 2).
QV_GUEST_FUNCTION(0x80292EB8, func_80292EB8) { ProjectileDraw(rdram, ctx, ctx->u32(a0), ctx->u32(a1)).run(); }
