// The explosive boxes' draw: each standing box as a textured box placed by
// its own matrix in the frame block, its sides and its top each cross-fading
// two textures by the box's flash level.
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/cross_fade_textures.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/textured_box_faces.h"

namespace {

namespace f3d = qv::f3d;
namespace Box = ExplosiveBoxRecord;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kExplosiveBoxYawDivisor = 0x8030CCE0;  // f64
constexpr uint32_t kExplosiveBoxYawFactor = 0x8030CCE8;   // f64
constexpr uint32_t kExplosiveBoxMatrices = 0x600;         // in the frame block, 64 bytes per box
constexpr uint32_t kExplosiveBoxSegmentBase = 0x02000000;
constexpr uint32_t kExplosiveBoxFar = 0x3E0;              // texel 31 in S10.5

// The two textures of a pair cross-faded, wrapping every 32 texels.
void explosive_box_texture_pair(qv::GfxCursor& list, uint32_t first, uint32_t second) {
    cross_fade_textures(list, first, second, {.mask_t = 5, .mask_s = 5});
}

class ExplosiveBoxDraw {
public:
    ExplosiveBoxDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t frame_block)
        : rdram_(rdram), ctx_(ctx), cursor_word_(cursor_word), frame_block_(frame_block),
          list_(rdram, qv::read_u32(rdram, cursor_word)), frame_(rdram, ctx, 0xB0) {}

    void run() {
        const int32_t count = gExplosiveBoxCount.get(rdram_);
        if (count > 0) header();
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t box = Box::at(static_cast<uint32_t>(i));
            if (qv::read_u8(rdram_, box + Box::kActive) == 0) continue;
            matrix(box, static_cast<uint32_t>(i));
            faces(box, static_cast<uint32_t>(i));
        }
        f3d::set_other_mode_h(list_, 16, 1, 0x10000);  // texture LOD
        f3d::pipe_sync(list_);
        qv::write_u32(rdram_, cursor_word_, list_.address());
    }

private:
    // Above the rotation's fifth argument: the rotation and the translation.
    static constexpr uint32_t kRotation = 0x20;
    static constexpr uint32_t kTranslation = 0x60;

    void header() {
        f3d::pipe_sync(list_);
        f3d::set_other_mode_h(list_, 20, 2, 0x100000);     // two cycles
        f3d::set_other_mode_l(list_, 3, 29, 0x0C192078);   // pass, then the z-buffered opaque surface
        f3d::set_combine(list_, 0xFC272DFF, 0x1FFC923C);   // texel 1 over texel 0 by the LOD fraction
        f3d::clear_geometry_mode(list_, 0xFFFFFFFF);
        f3d::set_geometry_mode(list_, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack);
        f3d::texture(list_, 0xFFFF, 0xFFFF, 0, 0, true);
        f3d::set_other_mode_h(list_, 16, 1, 0);  // texture LOD per tile
    }

    // Rotate by the draw yaw about the vertical axis, then move to the box in model units.
    void matrix(uint32_t box, uint32_t i) {
        const auto yaw = static_cast<float>(qv::read_s16(rdram_, box + Box::kDrawYaw));
        const auto angle = static_cast<float>(static_cast<double>(yaw) / qv::read_f64(rdram_, kExplosiveBoxYawDivisor) *
                                              qv::read_f64(rdram_, kExplosiveBoxYawFactor));
        const uint32_t rotation = frame_.at(kRotation), translation = frame_.at(kTranslation);
        qv::call_guest(rdram_, ctx_, guRotateF, rotation, std::bit_cast<uint32_t>(angle), std::bit_cast<uint32_t>(0.0f),
                       std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(0.0f));
        auto model = [&](uint32_t field) {
            return std::bit_cast<uint32_t>(static_cast<float>(qv::read_s32(rdram_, box + field)) / 32.0f);
        };
        qv::call_guest(rdram_, ctx_, guTranslateF, translation, model(Box::kX), model(Box::kY), model(Box::kZ));
        qv::call_guest(rdram_, ctx_, guMtxCatF, rotation, translation, rotation);
        qv::call_guest(rdram_, ctx_, guMtxF2L, rotation, frame_block_ + kExplosiveBoxMatrices + 64 * i);
    }

    void faces(uint32_t box, uint32_t i) {
        f3d::matrix(list_, f3d::kMtxPush, kExplosiveBoxSegmentBase + kExplosiveBoxMatrices + 64 * i);
        qv::call_guest(rdram_, ctx_, osVirtualToPhysical, qv::read_u32(rdram_, box + Box::kVertices));
        f3d::vertices(list_, 8, 0, qv::result_u32(ctx_));
        f3d::pipe_sync(list_);
        explosive_box_texture_pair(list_, qv::read_u32(rdram_, box + Box::kSideTexture0),
                                   qv::read_u32(rdram_, box + Box::kSideTexture1));
        f3d::set_prim_color(list_, 0, static_cast<uint32_t>(qv::read_s16(rdram_, box + Box::kFlash)) & 0xFF, 0);
        textured_box_sides(list_, kExplosiveBoxFar);
        explosive_box_texture_pair(list_, qv::read_u32(rdram_, box + Box::kTopTexture0),
                                   qv::read_u32(rdram_, box + Box::kTopTexture1));
        textured_box_top(list_, kExplosiveBoxFar);
        f3d::pop_matrix(list_);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t frame_block_;
    qv::GfxCursor list_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Draw: a0 = the guest address of the display-list pointer, a1 = the frame block.
QV_GUEST_FUNCTION(0x8028E9E4, func_8028E9E4) { ExplosiveBoxDraw(rdram, ctx, ctx->u32(a0), ctx->u32(a1)).run(); }
