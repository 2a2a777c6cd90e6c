// The vehicle tint: a translucent textured quad over the view while the player
// drives a vehicle of type 7, 11, 17 or 18 whose structure group of the same
// number is still open. It comes on at full strength and, once the player
// leaves such a vehicle, fades by 10 per drawn frame; the draw advances it.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/overlay_commands.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kTintTextureAsset = 2712;
constexpr uint32_t kTintTextureRoom = 0x800;  // taken from the heap on top of what the loader takes
constexpr int16_t kTintFull = 255;
constexpr int16_t kTintFadeStep = 10;
constexpr uint32_t kTintKSeg0 = 0x80000000;  // added to a guest address, wrapping to the physical one

bool tint_wanted(uint8_t type) { return type == 7 || type == 11 || type == 17 || type == 18; }

void tint_emit(uint8_t* rdram, qv::GfxCursor& list) {
    const f3d::TileAxes mirror_clamp{.cm_t = f3d::kMirror | f3d::kClamp, .cm_s = f3d::kMirror | f3d::kClamp};
    const int16_t level = gTintLevel.get(rdram);
    const int16_t hud = gHudAlpha.get(rdram);
    const uint32_t alpha = static_cast<uint32_t>(level < hud ? level : hud) & 0xFF;
    f3d::matrix(list, f3d::kMtxProjection | f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kScreenOrtho));
    f3d::matrix(list, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kIdentity));
    overlay_render_state(list);
    f3d::set_combine(list, 0xFC119623, 0xFF2FFFFF);  // texel 0 times the primitive colour
    f3d::set_prim_color(list, 0, 0, 0xFFFFFF00 + alpha);
    load_rgba16_texture_32(list, gTintTexture.get(rdram) + kTintKSeg0, mirror_clamp, mirror_clamp);
    f3d::vertices(list, 4, 0, gTintQuad.address + kTintKSeg0);
    f3d::triangle(list, 0, 1, 2);
    f3d::triangle(list, 0, 2, 3);
    f3d::pipe_sync(list);
}

}  // namespace

// Level init: the tint texture into the level heap, the tint off.
QV_GUEST_FUNCTION(0x802821D0, func_802821D0) {
    gTintTexture.set(rdram, gHeapTop.get(rdram));
    qv::call_guest(rdram, ctx, func_802A0B00, kTintTextureAsset, 0u);
    gHeapTop.set(rdram, gHeapTop.get(rdram) + kTintTextureRoom);
    gTintLevel.set(rdram, 0);
    gTintOn.set(rdram, 0);
}

// Draw: a0 = the guest address of the display-list pointer, a1 = the current vehicle type (low byte).
QV_GUEST_FUNCTION(0x80282224, func_80282224) {
    const uint32_t cursor_word = ctx->u32(a0);
    const auto type = static_cast<uint8_t>(ctx->u32(a1));
    const bool wanted = tint_wanted(type);
    if (gTintOn.get(rdram) == 0 || wanted) {
        bool open = false;
        if (wanted) {
            qv::call_guest(rdram, ctx, func_8029DBF0, uint32_t{type});
            open = qv::result_u32(ctx) == 0;  // a record of the group is not done
        }
        if (wanted && open) {
            gTintLevel.set(rdram, kTintFull);
            gTintOn.set(rdram, 1);
        } else {
            gTintLevel.set(rdram, 0);
        }
    } else {
        gTintLevel.set(rdram, static_cast<int16_t>(gTintLevel.get(rdram) - kTintFadeStep));
        if (gTintLevel.get(rdram) < 0) gTintLevel.set(rdram, 0);
    }
    if (gTintLevel.get(rdram) == 0) gTintOn.set(rdram, 0);
    if (gTintOn.get(rdram) != 1) return;
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    tint_emit(rdram, list);
    qv::write_u32(rdram, cursor_word, list.address());
}
