// The refill boxes: each waits for its own vehicle type, which picks it up
// for 10 more of the counter that type's module spends; for every other type
// it is a solid obstacle. A picked-up box fades out.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/textured_box_faces.h"

namespace {

namespace f3d = qv::f3d;
namespace Box = RefillBoxRecord;
namespace Kind = RefillBoxKind;
using qv::reg::a0;

constexpr uint32_t kRefillBoxKeyBase = 0x10000;
constexpr int16_t kRefillBoxPickupSound = 0x70;
constexpr int16_t kRefillBoxRefill = 10;
constexpr int16_t kRefillBoxFadeStep = 20;
constexpr uint32_t kRefillBoxTextureBase = 0x80000000;  // added to the loader's stored address
constexpr uint32_t kRefillBoxFar = 0x1E0;                // texel 15 in S10.5

enum class RefillBoxMode { kNone, kOpaque, kTranslucent };

// A 16 x 16 RGBA 16-bit texture into TMEM 0, clamped, as render tile 0.
void refill_box_texture(qv::GfxCursor& list, uint32_t texture) {
    const f3d::TileAxes clamp{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize16, 1, texture + kRefillBoxTextureBase);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, clamp);
    f3d::load_sync(list);
    f3d::load_block(list, 7, 0xFF, 0x200);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 4, 0, 0, 0, clamp);
    f3d::set_tile_size(list, 0, 0, 0, 15 * 4, 15 * 4);
}

void refill_box_draw(uint8_t* rdram, GuestCpuContext* ctx, qv::GfxCursor& list, uint32_t box, RefillBoxMode& mode) {
    const bool collected = qv::read_u8(rdram, box + Box::kCollected) != 0;
    f3d::pipe_sync(list);
    if (!collected && mode != RefillBoxMode::kOpaque) {
        f3d::set_other_mode_l(list, 3, 29, 0x00552078);  // z-buffered opaque surface
        mode = RefillBoxMode::kOpaque;
    } else if (collected && mode != RefillBoxMode::kTranslucent) {
        f3d::set_other_mode_l(list, 3, 29, 0x005049D8);  // z-buffered translucent surface
        mode = RefillBoxMode::kTranslucent;
    }
    f3d::set_prim_color(list, 0, 0, static_cast<uint32_t>(qv::read_s16(rdram, box + Box::kFade)) & 0xFF);
    qv::call_guest(rdram, ctx, osVirtualToPhysical, qv::read_u32(rdram, box + Box::kVertices));
    f3d::vertices(list, 8, 0, qv::result_u32(ctx));
    refill_box_texture(list, qv::read_u32(rdram, box + Box::kSideTexture));
    textured_box_sides(list, kRefillBoxFar);
    refill_box_texture(list, qv::read_u32(rdram, box + Box::kTopTexture));
    textured_box_top(list, kRefillBoxFar);
}

}  // namespace

// Update: a0 = the current vehicle type.
QV_GUEST_FUNCTION(0x8028C874, func_8028C874) {
    const uint8_t type = static_cast<uint8_t>(ctx->u32(a0));
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the distance call's and the key put's stack arguments
    for (int32_t i = 0; i < gRefillBoxCount.get(rdram); ++i) {
        const uint32_t box = Box::at(static_cast<uint32_t>(i));
        const uint32_t key = kRefillBoxKeyBase + static_cast<uint32_t>(i);
        if (qv::read_u8(rdram, box + Box::kCollected) != 0) {
            const auto fade = static_cast<int16_t>(qv::read_s16(rdram, box + Box::kFade) - kRefillBoxFadeStep);
            qv::write_s16(rdram, box + Box::kFade, fade < 0 ? int16_t{0} : fade);
            continue;
        }
        const uint8_t kind_number = qv::read_u8(rdram, box + Box::kKind);
        const uint32_t kind = Kind::at(kind_number);
        const int32_t x = qv::read_s16(rdram, box + Box::kX);
        const int32_t y = qv::read_s16(rdram, box + Box::kY);
        const int32_t z = qv::read_s16(rdram, box + Box::kZ);
        if (qv::read_u8(rdram, kind + Kind::kVehicleType) != type) {
            qv::call_guest(rdram, ctx, func_802CE880, key, qv::shift_left(x, 5), qv::shift_left(y, 5),
                           qv::shift_left(z, 5), static_cast<int32_t>(qv::read_s16(rdram, kind + Kind::kObstacleRadius)));
            continue;
        }
        qv::call_guest(rdram, ctx, func_802CE90C, key);
        qv::call_guest(rdram, ctx, func_8026A6F0, qv::shift_right_arith(qv::read_s32(rdram, gPlayerPos.at(0)), 5),
                       qv::shift_right_arith(qv::read_s32(rdram, gPlayerPos.at(1)), 5),
                       qv::shift_right_arith(qv::read_s32(rdram, gPlayerPos.at(2)), 5), x, y, z);
        if (qv::result_s32(ctx) > qv::read_s16(rdram, kind + Kind::kPickupDistance)) continue;
        qv::write_u8(rdram, box + Box::kCollected, 1);
        qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kRefillBoxPickupSound, 0u);
        if (kind_number == 0) {
            gType10ProjectileCount.set(rdram, static_cast<int16_t>(gType10ProjectileCount.get(rdram) + kRefillBoxRefill));
        } else if (kind_number == 1) {
            gType1ActionCount.set(rdram, static_cast<int16_t>(gType1ActionCount.get(rdram) + kRefillBoxRefill));
        }
    }
}

// Draw: a0 = the guest address of the display-list pointer, a1 = the frame block (not used).
QV_GUEST_FUNCTION(0x8028CB30, func_8028CB30) {
    const uint32_t cursor_word = ctx->u32(a0);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);  // one cycle
    f3d::set_combine(list, 0xFCFFFFFF, 0xFFFCF67B);  // texel 0 colour, primitive alpha
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
    RefillBoxMode mode = RefillBoxMode::kNone;
    for (int32_t i = 0; i < gRefillBoxCount.get(rdram); ++i) {
        const uint32_t box = Box::at(static_cast<uint32_t>(i));
        if (qv::read_u8(rdram, box + Box::kCollected) != 0 && qv::read_s16(rdram, box + Box::kFade) == 0) continue;
        refill_box_draw(rdram, ctx, list, box, mode);
    }
    f3d::pipe_sync(list);
    qv::write_u32(rdram, cursor_word, list.address());
}
