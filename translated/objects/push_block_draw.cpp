// The push blocks' draw: every block, whatever its state, as its kind's
// display list under a translation matrix of its own in the frame block,
// with the block's RGBA 16-bit texture loaded for it.
#include <algorithm>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace f3d = qv::f3d;
namespace Block = PushBlock;
namespace Kind = PushBlockKind;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kPushBlockSegmentBase = 0x02000000;
constexpr uint32_t kPushBlockTextureBase = 0x80000000;  // taken from the loader's stored address
constexpr uint32_t kPushBlockMostTexels = 0x7FF;

void push_block_material(qv::GfxCursor& list) {
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 20, 2, 0);            // one cycle
    f3d::set_other_mode_l(list, 3, 29, 0x00552078);  // anti-aliased z-buffered opaque surface
    f3d::set_combine(list, 0xFFFFFF, 0xFFFCF279);     // G_CC_DECALRGBA
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
}

// The block load of a w x h RGBA 16-bit texture into TMEM 0 and its render tile 0.
void push_block_texture(qv::GfxCursor& list, uint32_t texture, uint32_t w, uint32_t h) {
    const f3d::TileAxes mirror_clamp{.cm_t = f3d::kMirror | f3d::kClamp, .cm_s = f3d::kMirror | f3d::kClamp};
    const int32_t last = std::min(static_cast<int32_t>(w * h) - 1, static_cast<int32_t>(kPushBlockMostTexels));
    const uint32_t words = w / 4 == 0 ? 1 : w / 4;
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize16, 1, texture - kPushBlockTextureBase);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, mirror_clamp);
    f3d::load_sync(list);
    f3d::load_block(list, 7, static_cast<uint32_t>(last), (kPushBlockMostTexels + words) / words);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, (2 * w + 7) / 8, 0, 0, 0, mirror_clamp);
    f3d::set_tile_size(list, 0, 0, 0, (w - 1) * 4, (h - 1) * 4);
}

}  // namespace

// Draw: a0 = address of the display-list pointer, a1 = the frame block.
QV_GUEST_FUNCTION(0x802917B0, func_802917B0) {
    const uint32_t cursor_word = ctx->u32(a0);
    const uint32_t frame_block = ctx->u32(a1);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    const int32_t count = gPushBlockCount.get(rdram);
    if (count > 0) push_block_material(list);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t r = Block::at(static_cast<uint32_t>(i));
        const uint8_t kind = qv::read_u8(rdram, r + Block::kKind);
        const uint32_t matrix = FrameRecord::kPushBlockMatrices + 64 * static_cast<uint32_t>(i);
        qv::call_guest(rdram, ctx, guTranslate, frame_block + matrix,
                       static_cast<float>(qv::read_s32(rdram, r + Block::kX)) / 32.0f,
                       static_cast<float>(qv::read_s32(rdram, r + Block::kY)) / 32.0f,
                       static_cast<float>(qv::read_s32(rdram, r + Block::kZ)) / 32.0f);
        f3d::matrix(list, f3d::kMtxPush, kPushBlockSegmentBase + matrix);
        push_block_texture(list, qv::read_u32(rdram, r + Block::kTexture), qv::read_u8(rdram, Kind::at(kind) + Kind::kTextureWidth),
                           qv::read_u8(rdram, Kind::at(kind) + Kind::kTextureHeight));
        qv::call_guest(rdram, ctx, osVirtualToPhysical, Kind::at(kind) + Kind::kModel);
        f3d::call_list(list, qv::result_u32(ctx));
        f3d::pop_matrix(list);
    }
    f3d::pipe_sync(list);
    qv::write_u32(rdram, cursor_word, list.address());
}
