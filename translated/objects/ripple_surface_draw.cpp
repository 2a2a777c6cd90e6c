// The ripple surface's draw: the material (two of three textures cross-faded,
// or one reflecting texture mapped from the vertex normals), then one call per
// band of the grid into a sub-list that first tests the band's bounding box.
// Sub-lists and boxes are rebuilt at every call in the buffers of the given
// draw buffer; in the reflecting mode each triangle's face normal is written
// into its vertices.
#include <algorithm>
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/objects/cross_fade_textures.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

namespace f3d = qv::f3d;
namespace Row = RippleSurfaceRow;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

constexpr uint32_t kRippleTextureBase = 0x80000000;  // added to the stored texture address
constexpr uint32_t kRippleBoxSize = 128;             // eight corner vertices
constexpr uint32_t kRippleBoxRoom = 37;              // boxes in a 0x12C0-byte block
constexpr uint32_t kRippleChunkMost = 8;             // vertices of a chunk row
constexpr uint32_t kRippleBottomSlot = 8;
constexpr uint32_t kRippleSubListFull = 32;  // loaded vertices that close a sub-list
constexpr uint8_t kRippleAlpha = 0xAA;
constexpr float kRippleNormalLength = 120.0f;

uint32_t ripple_physical(uint8_t* rdram, GuestCpuContext* ctx, uint32_t address) {
    qv::call_guest(rdram, ctx, osVirtualToPhysical, address);
    return qv::result_u32(ctx);
}

// Three textures in turn: the shown one and the next, cross-faded by gRippleFade.
void ripple_cross_fade_material(uint8_t* rdram, qv::GfxCursor& list, uint32_t row) {
    const uint8_t frame = gRippleFrame.get(rdram);
    const uint8_t next = frame == 2 ? 0 : static_cast<uint8_t>(frame + 1);
    f3d::set_other_mode_h(list, 20, 2, 0x100000);  // two cycles
    f3d::set_other_mode_l(list, 3, 29,
                          qv::read_u32(rdram, row + Row::kRenderMode1) | qv::read_u32(rdram, row + Row::kRenderMode2));
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    const uint32_t z_buffer = qv::read_u8(rdram, row + Row::kZBuffer) != 0 ? f3d::kZBuffer : 0;
    f3d::set_geometry_mode(list, z_buffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
    f3d::set_combine(list, 0x277FFF, 0x1FFCFE3B);  // texel 1 over texel 0 by the LOD fraction
    f3d::set_other_mode_h(list, 16, 1, 0);         // texture LOD per tile
    cross_fade_textures(list, qv::read_u32(rdram, gRippleTextures.at(frame)),
                        qv::read_u32(rdram, gRippleTextures.at(next)),
                        {.cm_t = f3d::kClamp, .mask_t = 5, .cm_s = f3d::kClamp, .mask_s = 5});
    f3d::set_prim_color(list, 0, static_cast<uint32_t>(gRippleFade.get(rdram)) & 0xFF, kRippleAlpha);
}

// One reflecting texture, lit, with texture coordinates from the normals.
void ripple_reflecting_material(uint8_t* rdram, qv::GfxCursor& list) {
    constexpr uint32_t kLighting = 0x20000, kTextureGen = 0x40000;
    const f3d::TileAxes clamp{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    f3d::set_other_mode_h(list, 20, 2, 0);           // one cycle
    f3d::set_other_mode_l(list, 3, 29, 0x00504A50);  // z-buffered translucent surface in both cycles
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(
        list, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack | kLighting | kTextureGen);
    f3d::texture(list, 0x07C0, 0x07C0, 0, 0, true);
    f3d::set_combine(list, 0xFFFFFF, 0xFFFCF67B);  // texel 0, primitive alpha
    f3d::set_prim_color(list, 0, 0, kRippleAlpha);
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize16, 1,
                           qv::read_u32(rdram, gRippleTextures.at(0)) + kRippleTextureBase);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, clamp);
    f3d::load_sync(list);
    f3d::load_block(list, 7, 0x3FF, 0x100);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 8, 0, 0, 0, clamp);
    f3d::set_tile_size(list, 0, 0, 0, 124, 124);
}

struct RippleBox {
    int32_t min[3] = {0x7FFF, 0x7FFF, 0x7FFF};
    int32_t max[3] = {-0x8000, -0x8000, -0x8000};

    void grow(const uint8_t* rdram, uint32_t vertex) {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const int32_t value = qv::read_s16(rdram, vertex + 2 * axis);
            min[axis] = std::min(min[axis], value);
            max[axis] = std::max(max[axis], value);
        }
    }
};

class RippleDraw {
public:
    RippleDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t buffer)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(cursor_word),
          row_(Row::at(gRippleRow.get(rdram))),
          list_(rdram, qv::read_u32(rdram, cursor_word)),
          sub_(rdram, qv::read_u32(rdram, gRippleSubLists.at(buffer))),
          boxes_(qv::read_u32(rdram, gRippleBoxBuffers.at(buffer))),
          box_(boxes_),
          vertices_(qv::read_u32(rdram, gRippleVertexBuffers.at(buffer))),
          frame_(rdram, ctx, 0x20) {}

    void run() {
        const bool reflecting = gRippleMode.get(rdram_) != 0;
        f3d::pipe_sync(list_);
        if (reflecting) ripple_reflecting_material(rdram_, list_);
        else ripple_cross_fade_material(rdram_, list_, row_);
        strips(reflecting);
        f3d::pipe_sync(list_);
        f3d::set_other_mode_h(list_, 16, 1, 0x10000);  // texture LOD back on
        f3d::pipe_sync(list_);
        qv::write_u32(rdram_, cursor_word_, list_.address());
    }

private:
    // Chunks of up to 8 columns of one grid row, their top vertices in slots 0.. and
    // the row below in slots 8..; each sub-list holds chunks until 32 vertices are loaded.
    void strips(bool reflecting) {
        const uint32_t nx = qv::read_u8(rdram_, row_ + Row::kCellsX);
        const uint32_t nz = qv::read_u8(rdram_, row_ + Row::kCellsZ);
        const uint32_t total = (nx + 1) * (nz + 1);
        uint32_t column = 0, top = 0, bottom = nx + 1, loaded = 0;
        do {
            const uint32_t n = nx - column + 1 < kRippleChunkMost + 1 ? nx - column + 1 : kRippleChunkMost;
            if (loaded == 0) open();
            f3d::vertices(sub_, n, 0, ripple_physical(rdram_, ctx_, ObjectVtx::at(vertices_, top)));
            f3d::vertices(sub_, n, kRippleBottomSlot, ripple_physical(rdram_, ctx_, ObjectVtx::at(vertices_, bottom)));
            for (uint32_t k = 0; k < n; ++k) running_.grow(rdram_, ObjectVtx::at(vertices_, top + k));
            for (uint32_t k = 0; k < n; ++k) running_.grow(rdram_, ObjectVtx::at(vertices_, bottom + k));
            for (uint32_t k = 0; k + 1 < n; ++k) {
                f3d::triangle(sub_, k + 1, k, k + kRippleBottomSlot);
                if (reflecting) normal(top + k, top + k + 1, bottom + k);
                f3d::triangle(sub_, k + kRippleBottomSlot, k + kRippleBottomSlot + 1, k + 1);
                if (reflecting) normal(bottom + k, bottom + k + 1, top + k + 1);
            }
            column += n - 1;
            top += n - 1;
            bottom += n - 1;
            if (column == nx) {
                column = 0;
                ++top;
                ++bottom;
            }
            loaded += 2 * n;
            if (loaded >= kRippleSubListFull) {
                close();
                loaded = 0;
            }
        } while (bottom != total);
        if (loaded != 0) close();
    }

    void open() {
        // A 38th sub-list would write its box past the block.
        if (box_ >= boxes_ + kRippleBoxRoom * kRippleBoxSize) qv::fatal_event("gRippleBoxBuffers", boxes_);
        f3d::call_list(list_, ripple_physical(rdram_, ctx_, sub_.address()));
        f3d::vertices(sub_, 8, 0, ripple_physical(rdram_, ctx_, box_));
        f3d::cull_list(sub_, 0, 8);
        running_ = RippleBox{};
    }

    void close() {
        f3d::end_list(sub_);
        qv::call_guest(rdram_, ctx_, func_8028072C, box_, running_.min[0], running_.min[1], running_.min[2],
                       running_.max[0], running_.max[1], running_.max[2]);
        box_ += kRippleBoxSize;
    }

    void normal(uint32_t p, uint32_t q, uint32_t r) { qv::call_guest(rdram_, ctx_, func_802802D4, vertices_, p, q, r); }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t row_;
    qv::GfxCursor list_;
    qv::GfxCursor sub_;
    uint32_t boxes_;
    uint32_t box_;
    uint32_t vertices_;
    RippleBox running_;
    qv::GuestStackFrame frame_;  // the box writer's stack arguments
};

}  // namespace

// Draw: a0 = address of the display-list pointer, a1 = gFrameIndex, a2 = pass;
// only the call whose pass is the surface's draws.
QV_GUEST_FUNCTION(0x8027F1F8, func_8027F1F8) {
    const uint32_t cursor_word = ctx->u32(a0);
    const uint32_t buffer = ctx->u32(a1) & 0xFF;
    const uint32_t pass = ctx->u32(a2) & 0xFF;
    if (gRippleActive.get(rdram) == 0 || pass != gRipplePass.get(rdram)) return;
    RippleDraw(rdram, ctx, cursor_word, buffer).run();
}

// Face normal of the triangle p, q, r of the grid at a0: (r - p) x (q - p)
// scaled to length 120 into the normal bytes of all three vertices.
QV_GUEST_FUNCTION(0x802802D4, func_802802D4) {
    const uint32_t grid = ctx->u32(a0);
    const uint32_t p = ObjectVtx::at(grid, ctx->u32(a1));
    const uint32_t q = ObjectVtx::at(grid, ctx->u32(a2));
    const uint32_t r = ObjectVtx::at(grid, ctx->u32(a3));
    float e1[3], e2[3];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const int32_t at_p = qv::read_s16(rdram, p + 2 * axis);
        e1[axis] = static_cast<float>(qv::read_s16(rdram, r + 2 * axis) - at_p);
        e2[axis] = static_cast<float>(qv::read_s16(rdram, q + 2 * axis) - at_p);
    }
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    qv::call_guest(rdram, ctx, sqrtf, n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float length = qv::result_f32(ctx);
    if (length < 1.0f) length = 1.0f;
    const auto scale = static_cast<float>(static_cast<double>(kRippleNormalLength) / static_cast<double>(length));
    for (uint32_t vertex : {p, q, r}) {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            qv::write_u8(rdram, vertex + ObjectVtx::kColor + axis, static_cast<uint8_t>(qv::trunc_w(n[axis] * scale)));
        }
        qv::write_u8(rdram, vertex + ObjectVtx::kColor + 3, 0);
    }
}

// Bounding box: a0 = eight corner vertices, a1..a3 = min x, y, z, sp+16..24 =
// max x, y, z; corner k takes the maximum x for bit 1, y for bit 0, z for bit 2.
QV_GUEST_FUNCTION(0x8028072C, func_8028072C) {
    const uint32_t box = ctx->u32(a0);
    const int16_t low[3] = {static_cast<int16_t>(ctx->u32(a1)), static_cast<int16_t>(ctx->u32(a2)),
                            static_cast<int16_t>(ctx->u32(a3))};
    int16_t high[3];
    for (uint32_t axis = 0; axis < 3; ++axis)
        high[axis] = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4 + axis));
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t corner = ObjectVtx::at(box, k);
        qv::write_s16(rdram, corner + ObjectVtx::kX, (k & 2) != 0 ? high[0] : low[0]);
        qv::write_s16(rdram, corner + ObjectVtx::kY, (k & 1) != 0 ? high[1] : low[1]);
        qv::write_s16(rdram, corner + ObjectVtx::kZ, (k & 4) != 0 ? high[2] : low[2]);
    }
}
