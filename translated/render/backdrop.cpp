// The level backdrop: one screen-wide quad at the start of every gameplay
// frame, textured with two layers blended by the upper layer's alpha, down to
// a horizon that follows the view pitch while the texture scrolls with the
// view heading. Level start loads the two layer textures; the draw writes one
// of two vertex sets per frame (the other may still be on screen) and the
// port's widescreen patch stretches it sideways. Vertex coordinates are in
// quarter pixels of the 320 x 240 screen.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/widescreen_quads.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/render/render_globals.h"

namespace {

// BackdropLayer: 12 bytes, two per level.
constexpr uint32_t kBackdropLayerSize = 12, kBackdropLevelSize = 24;
constexpr uint32_t kBackdropLayerAsset = 0;     // s16: ROM asset of the texture, 0 none
constexpr uint32_t kBackdropLayerTexture = 4;   // u32: its address, set at level start
constexpr uint32_t kBackdropLayerSExp = 8;      // byte
constexpr uint32_t kBackdropLayerTExp = 9;      // byte
constexpr uint32_t kBackdropLayerSFlags = 10;   // byte: clamp and mirror in s
constexpr uint32_t kBackdropLayerTFlags = 11;   // byte: in t

// The vertex fields the draw writes (F3D vertices of 16 bytes).
constexpr uint32_t kBackdropVertexSize = 16, kBackdropVertexY = 2, kBackdropVertexS = 8, kBackdropVertexT = 10;

// Game data: pitch factor, s span and the two horizon constants.
constexpr uint32_t kBackdropPitchFactor = 0x8030C4D0, kBackdropSpan = 0x8030C4D8;
constexpr uint32_t kBackdropHorizonNear = 0x8030C4E0, kBackdropHorizonFar = 0x8030C4E8;

uint32_t backdrop_layer(uint32_t level, uint32_t layer) {
    return gBackdropLayers.address + kBackdropLevelSize * level + kBackdropLayerSize * layer;
}

// 1 << exponent as the guest's shift and integer conversion give it.
float backdrop_scale(uint8_t exponent) { return static_cast<float>(static_cast<int32_t>(1u << (exponent & 31))); }

class BackdropDraw {
public:
    BackdropDraw(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    uint32_t run() {
        const uint32_t list = ctx_->u32(qv::reg::a0);
        const uint32_t block = ctx_->u32(qv::reg::a1);
        const uint32_t level = ctx_->u32(qv::reg::a2) & 0xFFFF;
        const int16_t heading = static_cast<int16_t>(ctx_->u32(qv::reg::a3));
        const int16_t pitch = static_cast<int16_t>(qv::guest_arg_u32(rdram_, ctx_, 4));
        const uint32_t height_out = qv::guest_arg_u32(rdram_, ctx_, 5);
        if (gBackdropEnabled.get(rdram_) == 0) {
            qv::write_s32(rdram_, height_out, 0);
            return list;
        }
        const float base = gBackdropHorizonBase.get(rdram_);
        const float v = static_cast<float>(static_cast<double>(base) +
                                           (120.0 - static_cast<double>(pitch) * qv::read_f64(rdram_, kBackdropPitchFactor)));
        const float h = v < 0.0f ? 0.0f : v;
        const float n = -v < 0.0f ? 0.0f : -v;
        gBackdropHeight.set(rdram_, h);
        gBackdropOvershoot.set(rdram_, n);
        const int32_t height = qv::trunc_w(h);
        qv::write_s32(rdram_, height_out, height);
        if (height < 1) return list;

        const float u = static_cast<float>((static_cast<double>(heading) - 2048.0) * 0.5);
        gBackdropScroll.set(rdram_, u);
        const uint32_t set = gBackdropVertices.at(4 * kBackdropVertexSize * (gBackdropParity.get(rdram_) & 1u));
        const int16_t bottom = static_cast<int16_t>(qv::trunc_w(static_cast<double>(h) * 4.0 - 1.0));
        qv::write_s16(rdram_, vertex(set, 2) + kBackdropVertexY, bottom);
        qv::write_s16(rdram_, vertex(set, 3) + kBackdropVertexY, bottom);

        qv::GfxCursor c(rdram_, list);
        c.push(0xB6000000, 0xFFFFFFFF);
        c.push(0xB7000000, 0x00000204);
        c.push(0xBB000001, 0x80008000);
        c.push(0xE7000000, 0);
        c.push(0xFC24A3FF, 0x1FFC9238);
        c.push(0xBA001402, 0x00100000);
        c.push(0xB900031D, 0x0F0A4000);
        c.push(0xBA000C02, 0x00002000);
        for (uint32_t i = 0; i < 2; ++i) {
            c.push(0xFD100000, qv::read_u32(rdram_, backdrop_layer(level, i) + kBackdropLayerTexture));
            c.push(0xE8000000, 0);
            c.push(0xF5100000 | ((256 * i) & 0x1FF), 0x07000000);
            c.push(0xE6000000, 0);
            c.push(0xF3000000, 0x073FF100);
        }
        c.push(0x01030040, block + 0x100 - 0x80000000);
        c.push(0x01020040, block + 0x1C0 - 0x80000000);
        c.push(0xE8000000, 0);
        c.push(0xBA001001, 0);
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t layer = backdrop_layer(level, i);
            const uint32_t format = qv::read_u16(rdram_, gBackdropFormats.at(i)) & 7u;
            const uint32_t cms = qv::read_u8(rdram_, layer + kBackdropLayerSFlags) & 3u;
            const uint32_t cmt = qv::read_u8(rdram_, layer + kBackdropLayerTFlags) & 3u;
            c.push(0xF5101000 | format << 21 | ((256 * i) & 0x1FF),
                   i << 24 | cmt << 18 | 5u << 14 | i << 10 | cms << 8 | 5u << 4 | i);
            c.push(0xF2000000, i << 24 | 0x0007C07C);
        }

        const uint32_t upper = backdrop_layer(level, 1);
        const float s_scale = backdrop_scale(qv::read_u8(rdram_, upper + kBackdropLayerSExp));
        const float t_scale = backdrop_scale(qv::read_u8(rdram_, upper + kBackdropLayerTExp));
        const float a = (u + 16.0f) / s_scale;
        const float b = static_cast<float>(qv::read_f64(rdram_, kBackdropSpan) / static_cast<double>(s_scale));
        const float cc = ((h - base) - n) / t_scale;
        const float d = static_cast<float>((static_cast<double>(h) - 1.0) / static_cast<double>(t_scale));
        const int16_t s_left = texel(a), s_right = texel(a + b), t_top = texel(cc), t_bottom = texel(cc - d);
        const int16_t s_of[4] = {s_left, s_right, s_left, s_right};
        const int16_t t_of[4] = {t_top, t_top, t_bottom, t_bottom};
        for (uint32_t j = 0; j < 4; ++j) {
            qv::write_s16(rdram_, vertex(set, j) + kBackdropVertexS, s_of[j]);
            qv::write_s16(rdram_, vertex(set, j) + kBackdropVertexT, t_of[j]);
        }

        c.push(0x04300040, set);
        c.push(0xE7000000, 0);
        c.push(0xBF000000, 0x00000A14);
        c.push(0xBF000000, 0x000A141E);
        qv::patch_screen_rects_widescreen(rdram_);
        gBackdropParity.set(rdram_, gBackdropParity.get(rdram_) ^ 1);
        return c.address();
    }

private:
    static uint32_t vertex(uint32_t set, uint32_t j) { return set + kBackdropVertexSize * j; }
    static int16_t texel(float value) { return static_cast<int16_t>(qv::trunc_w(32.0 * static_cast<double>(value))); }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

}  // namespace

// a0 = state code of the state being entered, a1 = level number: sets the
// horizon base and loads the level's two layer textures into the heap. A
// level whose layer has no texture has no backdrop. A level of extent 0 has
// horizon base 0 (instead of a division by 0).
QV_GUEST_FUNCTION(0x802729F0, func_802729F0) {
    const uint32_t state_code = ctx->u32(qv::reg::a0) & 0xFFFF;
    const uint32_t level = ctx->u32(qv::reg::a1) & 0xFFFF;
    const uint32_t across = static_cast<uint32_t>(gTerrainCellWidth.get(rdram)) * gTerrainColumns.get(rdram);
    const uint32_t down = static_cast<uint32_t>(gTerrainCellDepth.get(rdram)) * gHalf_803BE722.get(rdram);
    const float extent = (static_cast<float>(across) + static_cast<float>(down)) * 0.03125f;
    gBackdropEnabled.set(rdram, 1);
    float base = 0.0f;
    if (extent != 0.0f) {
        switch (state_code) {
            case 0: case 1: case 2: case 0x40: case 0x800: case 0x1000:
                base = static_cast<float>(qv::read_f64(rdram, kBackdropHorizonNear) / static_cast<double>(extent));
                break;
            case 4: case 0x100: case 0x2000:
                base = static_cast<float>(qv::read_f64(rdram, kBackdropHorizonFar) / static_cast<double>(extent));
                break;
            default: break;
        }
    }
    if (level == 17 || level == 38 || level == 52 || level == 59) base += 32.0f;
    gBackdropHorizonBase.set(rdram, base);
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t layer = backdrop_layer(level, i);
        qv::write_u32(rdram, layer + kBackdropLayerTexture, gHeapTop.get(rdram));
        const uint16_t asset = qv::read_u16(rdram, layer + kBackdropLayerAsset);
        if (asset == 0) {
            gBackdropEnabled.set(rdram, 0);
        } else {
            qv::call_guest(rdram, ctx, func_802A0B00, uint32_t{asset}, 0u);
        }
    }
}

// a0 = list, a1 = the frame's matrix block, a2 = level, a3 = view heading,
// stack: view pitch and the address of the height output. v0 = the list
// after the backdrop's commands.
QV_GUEST_FUNCTION(0x80271FD0, func_80271FD0) { qv::return_u32(ctx, BackdropDraw(rdram, ctx).run()); }

// Does nothing.
QV_GUEST_FUNCTION(0x80272C40, func_80272C40) {}
