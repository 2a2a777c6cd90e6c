// The level select's third list: the marker that shows the cursor on the
// globe, a small animated quad that travels along the great-circle arc from
// the level the cursor left to the one it moves to, lifted at mid-move like
// the paths; then the screen fade and the frame's full sync. While the marker
// travels the caption panel fades out and back in, switching to the new
// level halfway; the frame's light points at the marker. After the list come
// the developer keys that tune the paths' glow.
#include <cmath>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/globe_list_start.h"
#include "translated/frontend/level_select_arc.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// Game data of the front-end segment (doubles).
constexpr uint32_t kProgressStep = 0x80210480;  // over the segment count: p's step per frame
constexpr uint32_t kPanelFade = 0x80210488;     // |0.5 - p| to the caption panel's alpha
constexpr uint32_t kLiftFactor = 0x80210490;    // of p in the lift's sine
constexpr uint32_t kGlowCentreUp = 0x80210348, kGlowCentreDown = 0x80210350;
constexpr uint32_t kGlowWidthUp = 0x80210358, kGlowWidthDown = 0x80210360;
constexpr uint32_t kGlowCentreFormat = 0x802102F0, kGlowWidthFormat = 0x802102FC, kGlowGainFormat = 0x80210304;
constexpr double kGlowGainStep = 100.0;

// The move states of gLevelSelectMoving.
constexpr uint16_t kAtRest = 0, kMoveStarting = 1, kTravelling = 2;

constexpr uint32_t kMarkerTextureSide = 32;
constexpr float kMarkerSize = 1.75f;
constexpr uint32_t kMarkerFlip = 1;
constexpr uint32_t kMarkerVertexBytes = 64;
constexpr uint32_t kTextureFrames = 3, kTicksPerTextureFrame = 3;

constexpr double kLightReach = 120.0;
constexpr float kShortestLightDistance = 1.0f;
constexpr uint32_t kLightBytes = 24, kLightDirection = 0x10, kLightWriteback = 0x30;

float move_float(const uint8_t* rdram, uint32_t field) { return qv::read_f32(rdram, LevelSelectMove::field(field)); }
void set_move_float(uint8_t* rdram, uint32_t field, float value) {
    qv::write_f32(rdram, LevelSelectMove::field(field), value);
}

// The marker: the move state machine, the point on the arc and its commands.
class Marker {
public:
    Marker(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    uint32_t run(uint32_t list, uint32_t from, uint32_t to);

private:
    // Outgoing arguments of the quad's fill from sp + 16.
    static constexpr uint32_t kFrameSize = 0x30;

    void start_move(uint32_t from, uint32_t to);
    void travel();
    void place();
    uint32_t commands(uint32_t list);

    int32_t segments() const { return qv::read_s32(rdram_, LevelSelectMove::field(LevelSelectMove::kSegments)); }
    uint32_t vertex_block() const {
        return gLevelSelectMarkerVertices.at(gFrameIndex.get(rdram_) * kMarkerVertexBytes);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
};

uint32_t Marker::run(uint32_t list, uint32_t from, uint32_t to) {
    switch (gLevelSelectMoving.get(rdram_)) {
        case kMoveStarting:
            start_move(from, to);
            break;
        case kTravelling:
            travel();
            break;
        default:  // at rest: the marker stays where the record puts it
            break;
    }
    place();
    return commands(list);
}

// A move's end points, its segment count and arc; a move to the level the
// cursor is on ends here.
void Marker::start_move(uint32_t from, uint32_t to) {
    namespace arc = level_select_arc;
    const arc::Point a = arc::level_point(rdram_, from), b = arc::level_point(rdram_, to);
    set_move_float(rdram_, LevelSelectMove::kXA, a.x);
    set_move_float(rdram_, LevelSelectMove::kXB, b.x);
    set_move_float(rdram_, LevelSelectMove::kYA, a.y);
    set_move_float(rdram_, LevelSelectMove::kYB, b.y);
    set_move_float(rdram_, LevelSelectMove::kZA, a.z);
    set_move_float(rdram_, LevelSelectMove::kZB, b.z);
    const float length = arc::chord_length(rdram_, ctx_, a, b);
    set_move_float(rdram_, LevelSelectMove::kLength, length);
    qv::write_u32(rdram_, LevelSelectMove::field(LevelSelectMove::kSegments),
                  static_cast<uint32_t>(arc::segment_count(length)));
    gLevelSelectMoving.set(rdram_, from == to ? kAtRest : kTravelling);
    set_move_float(rdram_, LevelSelectMove::kProgress, 0.0f);
    const float cosine = arc::cosine(rdram_, arc::kMarkerConstants, a, b);
    set_move_float(rdram_, LevelSelectMove::kCosine, cosine);
    set_move_float(rdram_, LevelSelectMove::kAngle, arc::angle(rdram_, ctx_, arc::kMarkerConstants, cosine));
}

// One frame's step along the arc; the caption panel fades out toward the
// middle and back in, showing the new level from the middle on.
void Marker::travel() {
    auto p = static_cast<float>(double{move_float(rdram_, LevelSelectMove::kProgress)} +
                                qv::read_f64(rdram_, kProgressStep) / double(segments()));
    if (p > 1.0f) {
        gLevelSelectMoving.set(rdram_, kAtRest);
        p = 1.0f;
    }
    set_move_float(rdram_, LevelSelectMove::kProgress, p);
    const double fade = std::fabs(0.5 - double{p}) * qv::read_f64(rdram_, kPanelFade);
    gLevelSelectPanelAlpha.set(rdram_, static_cast<int16_t>(qv::trunc_w(fade)));
    if (p >= 0.5f) gLevelSelectCaptionLevel.set(rdram_, gLevelSelectLevel.get(rdram_));
}

// The marker's point at p on the lifted arc, and its quad there.
void Marker::place() {
    namespace arc = level_select_arc;
    const arc::Point a{move_float(rdram_, LevelSelectMove::kXA), move_float(rdram_, LevelSelectMove::kYA),
                       move_float(rdram_, LevelSelectMove::kZA)};
    const arc::Point b{move_float(rdram_, LevelSelectMove::kXB), move_float(rdram_, LevelSelectMove::kYB),
                       move_float(rdram_, LevelSelectMove::kZB)};
    const float p = move_float(rdram_, LevelSelectMove::kProgress);
    const arc::Weights w = arc::weights(rdram_, ctx_, p, move_float(rdram_, LevelSelectMove::kAngle));
    const float lift = arc::lift(rdram_, ctx_, segments(), p, qv::read_f64(rdram_, kLiftFactor));
    set_move_float(rdram_, LevelSelectMove::kLift, lift);
    const arc::Point at = arc::on_arc(a, b, w, lift);
    qv::write_f32(rdram_, gLevelSelectMarkerPos.at(0), at.x);
    qv::write_f32(rdram_, gLevelSelectMarkerPos.at(1), at.y);
    qv::write_f32(rdram_, gLevelSelectMarkerPos.at(2), at.z);
    qv::call_guest(rdram_, ctx_, func_801FCF38, vertex_block(), at.x, at.y, at.z, kMarkerTextureSide,
                   kMarkerTextureSide, kMarkerSize, kMarkerFlip);
    qv::call_guest(rdram_, ctx_, guest_empty_function, vertex_block(), kMarkerVertexBytes);  // osWritebackDCache
}

// The marker's picture of this tick, loaded as one block, and its two triangles.
uint32_t Marker::commands(uint32_t list) {
    using namespace qv::f3d;
    const uint32_t frame = gTickCount.get(rdram_) / kTicksPerTextureFrame % kTextureFrames;
    qv::GfxCursor c(rdram_, list);
    c.push(0xFD180000, qv::read_u32(rdram_, gLevelSelectMarkerTextures.at(frame)));  // RGBA, 32-bit
    c.push(0xF5180000, 0x07080200);                                                  // the load tile
    load_sync(c);
    load_block(c, 7, kMarkerTextureSide * kMarkerTextureSide - 1, 0x080);
    pipe_sync(c);
    c.push(0xF5181000, 0x00080200);  // the render tile
    set_tile_size(c, 0, 0, 0, (kMarkerTextureSide - 1) << 2, (kMarkerTextureSide - 1) << 2);
    vertices(c, 4, 0, vertex_block());
    triangle(c, 0, 1, 2);
    triangle(c, 2, 3, 0);
    return c.address();
}

// The three glow values the developer keys step: held buttons act every frame.
struct GlowKey {
    qv::GuestVar<float> value;
    uint16_t up, down;
    uint32_t up_step, down_step;  // addresses of doubles, 0 for the gain's fixed step
    uint32_t format;
};

double step_of(const uint8_t* rdram, uint32_t address) {
    return address != 0 ? qv::read_f64(rdram, address) : kGlowGainStep;
}

void developer_keys(uint8_t* rdram, GuestCpuContext* ctx) {
    if (gDebugControlsEnabled.get(rdram) == 0) return;
    const GlowKey keys[] = {
        {gLevelSelectGlowCentre, InputState::kDpadUp, InputState::kDpadDown, kGlowCentreUp, kGlowCentreDown,
         kGlowCentreFormat},
        {gLevelSelectGlowWidth, InputState::kDpadRight, InputState::kDpadLeft, kGlowWidthUp, kGlowWidthDown,
         kGlowWidthFormat},
        {gLevelSelectGlowGain, InputState::kButtonR, InputState::kButtonL, 0, 0, kGlowGainFormat},
    };
    for (const GlowKey& key : keys) {
        const uint16_t held = InputState::pad_buttons(rdram);
        if ((held & key.up) != 0)
            key.value.set(rdram, static_cast<float>(double{key.value.get(rdram)} + step_of(rdram, key.up_step)));
        if ((held & key.down) != 0)
            key.value.set(rdram, static_cast<float>(double{key.value.get(rdram)} - step_of(rdram, key.down_step)));
        if ((held & (key.up | key.down)) != 0) {
            qv::call_guest(rdram, ctx, func_8029A7E4, key.format, double{key.value.get(rdram)});
        }
    }
}

// The third list of a frame at `start` for the frame graphics buffer `buffer`.
uint32_t marker_list(uint8_t* rdram, GuestCpuContext* ctx, uint32_t start, uint32_t buffer) {
    using namespace qv::f3d;
    qv::GfxCursor c(rdram, start);
    globe_list::write_start(rdram, ctx, c, buffer);
    set_other_mode_l(c, 3, 29, 0x00504240);  // render mode, with no pipe sync before it
    texture(c, 0x8000, 0x8000, 0, 0, true);
    c.push(0xFA000000, gLevelSelectRegionAlpha.get(rdram));  // black at the region's alpha
    c.push(0xFCFF97FF, 0xFF2CFE7F);
    globe_list::write_view(rdram, c, buffer);

    qv::call_guest(rdram, ctx, func_801FC5B8, buffer, c.address(), uint32_t{gLevelSelectPrevLevel.get(rdram)},
                   uint32_t{gLevelSelectLevel.get(rdram)});
    qv::GfxCursor rest(rdram, qv::result_u32(ctx));
    qv::call_guest(rdram, ctx, func_801FDE98);
    qv::call_guest(rdram, ctx, func_80274BF0, buffer, rest.address());
    qv::GfxCursor end(rdram, qv::result_u32(ctx));
    full_sync(end);
    end_list(end);
    return end.address();
}

}  // namespace

// The marker list at a0 for the frame graphics buffer a1; its length in
// commands goes to *a2, v0 = the address after it.
QV_GUEST_FUNCTION(0x801F9B84, func_801F9B84) {
    const uint32_t start = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1), length_word = ctx->u32(qv::reg::a2);
    const uint32_t end = marker_list(rdram, ctx, start, buffer);
    developer_keys(rdram, ctx);
    qv::write_u32(rdram, length_word, static_cast<uint32_t>(static_cast<int32_t>(end - start) >> 3));
    qv::return_u32(ctx, end);
}

// The marker's move from level a2 to level a3 (low bytes) and its commands at
// the list pointer a1 (a0, the frame graphics buffer, is not read); v0 = the
// list pointer after them.
QV_GUEST_FUNCTION(0x801FC5B8, func_801FC5B8) {
    const uint32_t list = ctx->u32(qv::reg::a1);
    const uint32_t from = ctx->u32(qv::reg::a2) & 0xFF, to = ctx->u32(qv::reg::a3) & 0xFF;
    qv::return_u32(ctx, Marker(rdram, ctx).run(list, from, to));
}

// The frame's light points from the globe's centre toward the marker; a
// marker nearer the centre than 1.0 is taken at 1.0.
QV_GUEST_FUNCTION(0x801FDE98, func_801FDE98) {
    const float x = qv::read_f32(rdram, gLevelSelectMarkerPos.at(0));
    const float y = qv::read_f32(rdram, gLevelSelectMarkerPos.at(1));
    const float z = qv::read_f32(rdram, gLevelSelectMarkerPos.at(2));
    qv::call_guest(rdram, ctx, sqrtf, (x * x + y * y) + z * z);
    float distance = qv::result_f32(ctx);
    if (distance < kShortestLightDistance) distance = kShortestLightDistance;
    const uint32_t light = gLevelSelectLights.at(gFrameIndex.get(rdram) * kLightBytes);
    const float direction[3] = {x, y, z};
    for (uint32_t k = 0; k < 3; ++k) {
        qv::write_u8(rdram, light + kLightDirection + k,
                     static_cast<uint8_t>(qv::trunc_w(double{direction[k] / distance} * kLightReach)));
    }
    qv::call_guest(rdram, ctx, guest_empty_function, light, kLightWriteback);  // osWritebackDCache
}
