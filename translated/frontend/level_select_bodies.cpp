// The level-select scene's body lists: each of the seven bodies gets a small
// display list of its own in the frame graphics buffer, and its distance from
// the camera for the scene's sort. The globe draws the globe, level-marker and
// item-marker lists the set-up built; every other body one tinted halo square
// centred on its projected place in the screen-space pass.
#include <cstdlib>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_records.h"

namespace {

constexpr uint32_t kGlobeSize = SceneNode::at(SceneNode::kGlobe) + SceneNode::kBodySize;
constexpr uint32_t kLightBytes = 24;
constexpr uint32_t kDirectionalLight = 8;  // in a light record; the ambient light at +0
constexpr uint32_t kHaloVertexBytes = 4 * ObjectVtx::kSize;
constexpr uint32_t kLighting = 0x00020000;  // geometry mode
constexpr uint32_t kOneLight = 0x80000040;  // the light count as G_MW_NUMLIGHT stores it
constexpr uint32_t kMoveWordLights = 0x02, kMoveMemLight0 = 0x86, kMoveMemLight1 = 0x88;

float node_float(const uint8_t* rdram, uint32_t node, uint32_t field) { return qv::read_f32(rdram, node + field); }

// What the two halo routines differ in: the texture scale and combiner, the
// picture, the distance factor and the picture's texture load.
struct HaloLook {
    uint32_t texture_scale;
    uint32_t combine0, combine1;
    uint32_t distance_factor;  // f64
    uint32_t image_w0;
    uint32_t load_tile_w0, load_tile_w1;
    uint32_t load_block_w1;
    uint32_t render_tile_w0, render_tile_w1;
    uint32_t tile_size_w1;
    uint16_t texture_end;  // s10.5, the far s and t of the square
};

// Nodes 0, 1, 2, 4 and 5: a 64 x 64 IA picture, colour TEXEL0 x PRIMITIVE.
constexpr HaloLook kBodyHalo{0x20002000, 0xFC11FE23, 0xFFFFF3F9, 0x8020F0A0, 0xFD700000, 0xF5700000,
                             0x07058200, 0x077FF100, 0xF5681000, 0x00058200, 0x000FC0FC, 0x3F00};
// The root: a 32 x 32 RGBA picture, alpha PRIMITIVE x TEXEL0.
constexpr HaloLook kRootHalo{0x10001000, 0xFCFFB3FF, 0xFF64FE7F, 0x8020F0A8, 0xFD180000, 0xF5180000,
                             0x07080200, 0x073FF080, 0xF5181000, 0x00080200, 0x0007C07C, 0x3E00};

class Halo {
public:
    // picture: the entry of gLevelSelectMarkerTextures drawn.
    Halo(uint8_t* rdram, GuestCpuContext* ctx, const HaloLook& look, uint32_t picture)
        : rdram_(rdram), ctx_(ctx), look_(look), picture_(picture), frame_(rdram, ctx, kFrameSize) {}

    uint32_t run(uint32_t p, uint32_t buffer, uint32_t node);

private:
    static constexpr uint32_t kFrameSize = 0x30;
    static constexpr uint32_t kScreenX = 0x28, kScreenY = 0x2A;  // s16 each
    static constexpr int32_t kDepth = -10;
    static constexpr double kScreenEdge = 4096.0;

    void render_state(qv::GfxCursor& c, uint32_t node);
    void texture_load(qv::GfxCursor& c);
    void square(uint32_t vertices, int32_t x, int32_t y, int32_t half);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const HaloLook& look_;
    uint32_t picture_;
    qv::GuestStackFrame frame_;
};

uint32_t Halo::run(uint32_t p, uint32_t buffer, uint32_t node) {
    const auto k = static_cast<uint32_t>(SceneNode::index_of(node));
    float size = static_cast<float>(double{node_float(rdram_, node, SceneNode::kBodySize)} * 64.0 /
                                    double{qv::read_f32(rdram_, kGlobeSize)});
    const uint32_t frame_index = gFrameIndex.get(rdram_);
    const uint32_t vertices = SceneHaloVertices::at(k, frame_index);
    qv::GfxCursor c(rdram_, p);
    render_state(c, node);

    const float distance = node_float(rdram_, node, SceneNode::kDepthKey);
    if (distance > 0.0f) {
        size = static_cast<float>(double{size} * qv::read_f64(rdram_, look_.distance_factor) / double{distance});
    }
    qv::call_guest(rdram_, ctx_, func_8027690C, buffer, 0.0f, 0.0f, 0.0f, frame_.at(kScreenX), frame_.at(kScreenY),
                   SceneNodeMatrices::accumulated(k, frame_index), SceneNodeMatrices::scale(k, frame_index),
                   buffer + LevelSelectFrame::kViewTranslation, 4.0f);
    const int32_t x = qv::read_s16(rdram_, frame_.at(kScreenX));
    const int32_t y = qv::read_s16(rdram_, frame_.at(kScreenY));

    const double half_size = double{size} / 2.0;
    if (double(std::abs(x)) + half_size < kScreenEdge && double(std::abs(y)) + half_size < kScreenEdge) {
        texture_load(c);
        square(vertices, x, y, qv::trunc_w(size) / 2);
        qv::f3d::vertices(c, 4, 0, vertices);
        qv::f3d::triangle(c, 0, 1, 2);
        qv::f3d::triangle(c, 0, 3, 2);
        qv::f3d::pipe_sync(c);
        qv::call_guest(rdram_, ctx_, guest_empty_function, vertices, kHaloVertexBytes);  // osWritebackDCache
    }
    qv::f3d::pipe_sync(c);
    return c.address();
}

// Tinted by the node's colour, bilinear, smooth-shaded, no depth.
void Halo::render_state(qv::GfxCursor& c, uint32_t node) {
    const uint32_t colour = node + SceneNode::kHaloColour;
    const uint32_t rgba = uint32_t{qv::read_u8(rdram_, colour)} << 24 |
                          uint32_t{qv::read_u8(rdram_, colour + 1)} << 16 |
                          uint32_t{qv::read_u8(rdram_, colour + 2)} << 8 | 0xFF;
    qv::f3d::pipe_sync(c);
    qv::f3d::set_prim_color(c, 0xFF, 0xFF, rgba);
    qv::f3d::set_other_mode_l(c, 3, 29, 0x00504240);
    qv::f3d::set_other_mode_h(c, 12, 2, 0x00002000);
    qv::f3d::clear_geometry_mode(c, 0xFFFFFFFF);
    qv::f3d::set_geometry_mode(c, qv::f3d::kShade | qv::f3d::kSmoothShading);
    c.push(0xBB000001, look_.texture_scale);
    qv::f3d::set_combine(c, look_.combine0, look_.combine1);
}

void Halo::texture_load(qv::GfxCursor& c) {
    c.push(look_.image_w0, qv::read_u32(rdram_, gLevelSelectMarkerTextures.at(picture_)));
    c.push(look_.load_tile_w0, look_.load_tile_w1);
    qv::f3d::load_sync(c);
    c.push(0xF3000000, look_.load_block_w1);
    qv::f3d::pipe_sync(c);
    c.push(look_.render_tile_w0, look_.render_tile_w1);
    c.push(0xF2000000, look_.tile_size_w1);
}

// The square of half side q about (x, y), the picture's corners at its corners.
void Halo::square(uint32_t vertices, int32_t x, int32_t y, int32_t q) {
    const uint16_t t = look_.texture_end;
    const int32_t corners[4][2] = {{x - q, y - q}, {x - q, y + q}, {x + q, y + q}, {x + q, y - q}};
    const uint16_t texture[4][2] = {{0, 0}, {0, t}, {t, t}, {t, 0}};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = ObjectVtx::at(vertices, v);
        qv::write_u16(rdram_, vertex + ObjectVtx::kX, static_cast<uint16_t>(corners[v][0]));
        qv::write_u16(rdram_, vertex + ObjectVtx::kY, static_cast<uint16_t>(corners[v][1]));
        qv::write_u16(rdram_, vertex + ObjectVtx::kZ, static_cast<uint16_t>(kDepth));
        qv::write_u16(rdram_, vertex + ObjectVtx::kS, texture[v][0]);
        qv::write_u16(rdram_, vertex + ObjectVtx::kT, texture[v][1]);
    }
}

}  // namespace

// The seven body lists from a0 for the frame graphics buffer a1, each ended by
// G_ENDDL, with the draw entries and every node's distance from the camera;
// v0 = the position after the last list.
QV_GUEST_FUNCTION(0x801F4878, func_801F4878) {
    uint32_t p = ctx->u32(qv::reg::a0);
    const uint32_t buffer = ctx->u32(qv::reg::a1);
    const uint32_t frame_index = gFrameIndex.get(rdram);
    for (uint32_t k = 0; k < SceneNode::kCount; ++k) {
        const uint32_t node = SceneNode::at(k);
        float d[3];
        for (uint32_t i = 0; i < 3; ++i) {
            d[i] = node_float(rdram, node, SceneNode::kPosition + 4 * i) - qv::read_f32(rdram, gFloat_80217B54.at(i));
        }
        qv::call_guest(rdram, ctx, sqrtf, (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        qv::write_f32(rdram, node + SceneNode::kDepthKey, qv::result_f32(ctx));
        qv::write_u32(rdram, SceneDrawEntry::at(k) + SceneDrawEntry::kNode, k);
        qv::write_u32(rdram, SceneDrawEntry::at(k) + SceneDrawEntry::kList, p);

        qv::GfxCursor c(rdram, p);
        using namespace qv::f3d;
        if (k == SceneNode::kGlobe) {
            matrix(c, kMtxProjection | kMtxLoad, buffer + LevelSelectFrame::kProjection);
            matrix(c, kMtxProjection, buffer + LevelSelectFrame::kLookAt);
            matrix(c, kMtxLoad, SceneNodeMatrices::accumulated(k, frame_index));
            matrix(c, 0, SceneNodeMatrices::scale(k, frame_index));
            matrix(c, 0, buffer + LevelSelectFrame::kViewTranslation);
            qv::call_guest(rdram, ctx, func_801FE238, c.address());
        } else {
            matrix(c, kMtxProjection | kMtxLoad, buffer + LevelSelectFrame::kHaloProjection);
            matrix(c, kMtxLoad, buffer + LevelSelectFrame::kHaloModelView);
            qv::call_guest(rdram, ctx, k == SceneNode::kRoot ? func_801F4110 : func_801F3964, c.address(), buffer,
                           node);
        }
        p = qv::write_gfx_command(rdram, qv::result_u32(ctx), 0xB8000000, 0);
    }
    qv::return_u32(ctx, p);
}

// The globe's list at a0: the globe and its two marker lists, lit on the
// globe region only, the markers faded by the region alpha; v0 = the position
// after its G_ENDDL.
QV_GUEST_FUNCTION(0x801FE238, func_801FE238) {
    using namespace qv::f3d;
    qv::GfxCursor c(rdram, ctx->u32(qv::reg::a0));
    const bool on_globe = gLevelSelectRegion.get(rdram) == LevelSelectRegion::kGlobe;
    set_other_mode_h(c, 16, 1, 0x00010000);  // texture LOD
    set_other_mode_h(c, 20, 2, 0x00100000);  // two cycles
    set_other_mode_l(c, 3, 29, 0x0C182048);
    if (on_globe) {
        const uint32_t lights = gLevelSelectLights.at(kLightBytes * gFrameIndex.get(rdram));
        move_word(c, kMoveWordLights, 0, kOneLight);
        move_mem(c, kMoveMemLight0, lights + kDirectionalLight);
        move_mem(c, kMoveMemLight1, lights);
    }
    set_geometry_mode(c, kShade | kSmoothShading | kCullBack | kLighting);
    if (on_globe) {
        set_combine(c, 0xFC26A024, 0x1FFC93FC);
    } else {
        set_combine(c, 0xFC26A1FF, 0x1FFC927C);
    }
    call_list(c, gLevelSelectGlobeList.get(rdram));
    pipe_sync(c);
    clear_geometry_mode(c, kLighting);
    const uint32_t alpha = gLevelSelectRegionAlpha.get(rdram);
    set_prim_color(c, 0, 0, alpha);
    set_env_color(c, alpha * 2 / 3);
    call_list(c, gLevelSelectMarkerList.get(rdram));
    call_list(c, gLevelSelectItemList.get(rdram));
    end_list(c);
    qv::return_u32(ctx, c.address());
}

// The halo of body a2 (nodes 0, 1, 2, 4 and 5) into the list at a0 for the
// frame graphics buffer a1; v0 = the position after its commands.
QV_GUEST_FUNCTION(0x801F3964, func_801F3964) {
    const uint32_t p = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1), node = ctx->u32(qv::reg::a2);
    const int32_t k = SceneNode::index_of(node);
    qv::return_u32(ctx, Halo(rdram, ctx, kBodyHalo, k == 1 || k == 4 ? 4 : 3).run(p, buffer, node));
}

// The root's halo, as func_801F3964 with its own picture and look.
QV_GUEST_FUNCTION(0x801F4110, func_801F4110) {
    const uint32_t p = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1), node = ctx->u32(qv::reg::a2);
    qv::return_u32(ctx, Halo(rdram, ctx, kRootHalo, 5).run(p, buffer, node));
}
