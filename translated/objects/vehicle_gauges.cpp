// The vehicle gauge overlays: the charge dial of vehicle type 3 with its
// needle, and the icon-and-number counters of vehicle types 10 and 1. Each
// fades in while its vehicle type is driven and out when it is left.
#include <algorithm>
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/overlay_commands.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

constexpr uint32_t kGaugeKseg0 = 0x80000000;  // taken off the guest pointers the commands carry
constexpr int16_t kGaugeZ = -5;
constexpr int kGaugeFadeStep = 10;
constexpr int kGaugeFadeFull = 255;
constexpr uint32_t kChargeGaugeBlock = 0x80;  // each of its three heap blocks
constexpr uint32_t kCounterVertexBlock = 0x40;
constexpr uint32_t kGaugeMatrixSize = 64;
constexpr uint32_t kChargeNeedleFactor = 0x8030CBA0;  // f64 game data
constexpr uint32_t kChargeNeedleBase = 0x8030CBA8;    // f64 game data, degrees
constexpr float kChargeNeedleX = 56.0f, kChargeNeedleY = 151.0f;
constexpr uint32_t kCounterGlyphSize = 15;

// The draws' frame: the text printer's outgoing words up to sp+68, then the counter's text.
constexpr uint32_t kGaugeFrame = 0x60;
constexpr uint32_t kCounterText = 0x48;

struct GaugeVertex {
    int16_t x, y, s, t;
};

// One overlay: its vehicle type, globals and textures.
struct Gauge {
    uint8_t vehicle_type;
    qv::GuestVar<uint8_t> active;
    qv::GuestVar<uint32_t> texture;
    qv::GuestVar<uint32_t> vertices;
    qv::GuestVar<int16_t> fade;
    uint32_t asset;
    uint32_t texels;  // width and height
};

constexpr Gauge kChargeGauge{3, gByte_80364A68, gChargeGaugeTexture, gChargeGaugeVtx, gChargeGaugeFade, 0x760, 40};
constexpr Gauge kType10Counter{10, gByte_80364A6A, gType10CounterTexture, gType10CounterVtx, gType10CounterFade, 0x996,
                               32};
constexpr Gauge kType1Counter{1, gByte_80364A6C, gType1CounterTexture, gType1CounterVtx, gType1CounterFade, 0x998, 32};

// What a counter shows and where its icon and number go.
struct Counter {
    const Gauge& gauge;
    qv::GuestVar<int16_t> value;
    int16_t icon_top, icon_bottom;
    uint32_t text_x, text_y;
};

constexpr Counter kType10CounterText{kType10Counter, gType10ProjectileCount, 135, 165, 64, 145};
constexpr Counter kType1CounterText{kType1Counter, gType1ActionCount, 145, 175, 68, 151};

uint32_t f32_bits(float value) { return std::bit_cast<uint32_t>(value); }

void write_gauge_vertex(uint8_t* rdram, uint32_t vertex, const GaugeVertex& v) {
    qv::write_s16(rdram, vertex + ObjectVtx::kX, v.x);
    qv::write_s16(rdram, vertex + ObjectVtx::kY, v.y);
    qv::write_s16(rdram, vertex + ObjectVtx::kZ, kGaugeZ);
    qv::write_s16(rdram, vertex + ObjectVtx::kS, static_cast<int16_t>(32 * v.s));
    qv::write_s16(rdram, vertex + ObjectVtx::kT, static_cast<int16_t>(32 * v.t));
}

// The texture is where the loader recorded the asset, which for an asset already loaded in the
// level is not the heap top.
void load_gauge_texture(uint8_t* rdram, GuestCpuContext* ctx, const Gauge& gauge) {
    gauge.active.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_802A0CC8, gauge.asset, 0u);
    gauge.texture.set(rdram, qv::result_u32(ctx) | kGaugeKseg0);
}

uint32_t take_heap(uint8_t* rdram, uint32_t bytes) {
    const uint32_t block = gHeapTop.get(rdram);
    gHeapTop.set(rdram, block + bytes);
    return block;
}

void init_counter(uint8_t* rdram, GuestCpuContext* ctx, const Counter& counter) {
    const Gauge& gauge = counter.gauge;
    load_gauge_texture(rdram, ctx, gauge);
    const uint32_t vertices = take_heap(rdram, kCounterVertexBlock);
    gauge.vertices.set(rdram, vertices);
    const GaugeVertex icon[] = {{34, counter.icon_top, 0, 31},
                                {64, counter.icon_top, 31, 31},
                                {64, counter.icon_bottom, 31, 0},
                                {34, counter.icon_bottom, 0, 0}};
    for (uint32_t v = 0; v < 4; ++v) write_gauge_vertex(rdram, ObjectVtx::at(vertices, v), icon[v]);
    gauge.fade.set(rdram, 0);
}

class GaugeDraw {
public:
    GaugeDraw(uint8_t* rdram, GuestCpuContext* ctx, const Gauge& gauge)
        : rdram_(rdram),
          ctx_(ctx),
          gauge_(gauge),
          list_word_(ctx->u32(a0)),
          buffer_(ctx->u32(a1)),
          draw_buffer_(static_cast<uint8_t>(ctx->u32(a2))),
          vehicle_type_(static_cast<uint8_t>(ctx->u32(a3))),
          list_(rdram, qv::read_u32(rdram, list_word_)),
          frame_(rdram, ctx, kGaugeFrame) {}

    // Moves the fade and, unless the overlay has faded out, draws the textured quad.
    bool head() {
        const bool driven = vehicle_type_ == gauge_.vehicle_type;
        int16_t fade = gauge_.fade.get(rdram_);
        if (!driven && fade == 0) return false;
        if (driven && fade < kGaugeFadeFull)
            fade = static_cast<int16_t>(std::min(fade + kGaugeFadeStep, kGaugeFadeFull));
        if (!driven && fade != 0) fade = static_cast<int16_t>(std::max(fade - kGaugeFadeStep, 0));
        gauge_.fade.set(rdram_, fade);
        const int16_t hud = gHudAlpha.get(rdram_);
        alpha_ = static_cast<uint32_t>(fade < hud ? fade : hud) & 0xFF;

        f3d::matrix(list_, f3d::kMtxProjection | f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kScreenOrtho));
        f3d::matrix(list_, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kIdentity));
        overlay_render_state(list_);
        f3d::set_prim_color(list_, 0, 0, 0xFFFFFF00 | alpha_);
        f3d::set_combine(list_, 0xFC119623, 0xFF2FFFFF);  // texel 0 times the primitive colour
        const uint32_t texels = gauge_.texels;
        const uint32_t words_a_line = texels * 2 / 8;
        load_clamped_texture(list_,
                             {f3d::kRgba, f3d::kSize16, f3d::kSize16, gauge_.texture.get(rdram_) - kGaugeKseg0,
                              texels * texels - 1, (2048 + words_a_line - 1) / words_a_line, words_a_line, texels});
        f3d::vertices(list_, 4, 0, gauge_.vertices.get(rdram_) - kGaugeKseg0);
        f3d::triangle(list_, 0, 1, 2);
        f3d::triangle(list_, 0, 2, 3);
        f3d::pipe_sync(list_);
        return true;
    }

    // The needle: a bar turned by the charge about its pivot at (56, 151), in the dial's colour.
    void needle() {
        f3d::texture(list_, 0xFFFF, 0xFFFF, 0, 0, false);
        f3d::set_other_mode_l(list_, 3, 29, 0x005041C8);  // anti-aliased translucent surface
        f3d::set_combine(list_, 0xFCFFFFFF, 0xFFFDF6FB);  // the primitive colour alone
        const uint32_t move = gChargeGaugeMoveMtx.get(rdram_) + kGaugeMatrixSize * draw_buffer_;
        qv::call_guest(rdram_, ctx_, guTranslate, move, f32_bits(kChargeNeedleX), f32_bits(kChargeNeedleY),
                       f32_bits(0.0f));
        f3d::matrix(list_, f3d::kMtxPush, move - kGaugeKseg0);
        const auto charge = static_cast<double>(static_cast<float>(gType3Charge.get(rdram_)) / 100.0f);
        const auto angle = static_cast<float>(qv::read_f64(rdram_, kChargeNeedleBase) +
                                              charge * qv::read_f64(rdram_, kChargeNeedleFactor));
        const uint32_t rotation = gChargeGaugeRotMtx.get(rdram_) + kGaugeMatrixSize * draw_buffer_;
        qv::call_guest(rdram_, ctx_, guRotate, rotation, f32_bits(angle), f32_bits(0.0f), f32_bits(0.0f),
                       f32_bits(1.0f));
        f3d::matrix(list_, 0, rotation - kGaugeKseg0);
        f3d::vertices(list_, 4, 0, gChargeGaugeVtx.get(rdram_) + 0x40 - kGaugeKseg0);
        f3d::triangle(list_, 0, 1, 2);
        f3d::triangle(list_, 1, 2, 3);
        f3d::pop_matrix(list_);
        f3d::pipe_sync(list_);
    }

    // The counter's number beside its icon, yellow over red, through the frame's text.
    void number(const Counter& counter) {
        const uint32_t text = frame_.at(kCounterText);
        qv::call_guest(rdram_, ctx_, func_8026A378, static_cast<int32_t>(counter.value.get(rdram_)), text);
        qv::call_guest(rdram_, ctx_, func_80259DC8, buffer_, text, 0u, 1u, 0u, counter.text_x, counter.text_y,
                       kCounterGlyphSize, kCounterGlyphSize, 1u, 255u, 255u, 0u, alpha_, 255u, 0u, 0u, alpha_);
        f3d::pipe_sync(list_);
    }

    void finish() { qv::write_u32(rdram_, list_word_, list_.address()); }

private:
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const Gauge& gauge_;
    uint32_t list_word_;
    uint32_t buffer_;
    uint32_t draw_buffer_;
    uint8_t vehicle_type_;
    qv::GfxCursor list_;
    qv::GuestStackFrame frame_;
    uint32_t alpha_ = 0;
};

void draw_counter(uint8_t* rdram, GuestCpuContext* ctx, const Counter& counter) {
    GaugeDraw draw(rdram, ctx, counter.gauge);
    if (draw.head()) draw.number(counter);
    draw.finish();
}

}  // namespace

// Charge gauge level init: the dial texture, the two needle matrix pairs and the vertices.
QV_GUEST_FUNCTION(0x80286A00, func_80286A00) {
    load_gauge_texture(rdram, ctx, kChargeGauge);
    gChargeGaugeRotMtx.set(rdram, take_heap(rdram, kChargeGaugeBlock));
    gChargeGaugeMoveMtx.set(rdram, take_heap(rdram, kChargeGaugeBlock));
    const uint32_t vertices = take_heap(rdram, kChargeGaugeBlock);
    gChargeGaugeVtx.set(rdram, vertices);
    const GaugeVertex dial[] = {{38, 123, 0, 39}, {77, 123, 39, 39}, {77, 173, 39, 0}, {38, 173, 0, 0}};
    for (uint32_t v = 0; v < 4; ++v) write_gauge_vertex(rdram, ObjectVtx::at(vertices, v), dial[v]);
    const int16_t needle[4][2] = {{-1, 0}, {1, 0}, {-1, -17}, {1, -17}};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = ObjectVtx::at(vertices, 4 + v);
        qv::write_s16(rdram, vertex + ObjectVtx::kX, needle[v][0]);
        qv::write_s16(rdram, vertex + ObjectVtx::kY, needle[v][1]);
        qv::write_s16(rdram, vertex + ObjectVtx::kZ, kGaugeZ);
    }
    gChargeGaugeFade.set(rdram, 0);
}

// Draws: a0 = the display-list pointer's word, a1 = the FrameGfxBuffer, a2 = u8 draw buffer
// index, a3 = u8 current vehicle type.
QV_GUEST_FUNCTION(0x80286C60, func_80286C60) {
    GaugeDraw draw(rdram, ctx, kChargeGauge);
    if (draw.head()) draw.needle();
    draw.finish();
}

// Type-10 counter: the projectile supply.
QV_GUEST_FUNCTION(0x802873AC, func_802873AC) { init_counter(rdram, ctx, kType10CounterText); }
QV_GUEST_FUNCTION(0x80287530, func_80287530) { draw_counter(rdram, ctx, kType10CounterText); }

// Type-1 counter: the action count.
QV_GUEST_FUNCTION(0x80287AE4, func_80287AE4) { init_counter(rdram, ctx, kType1CounterText); }
QV_GUEST_FUNCTION(0x80287C68, func_80287C68) { draw_counter(rdram, ctx, kType1CounterText); }
