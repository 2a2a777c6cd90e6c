// Ground track marks: the vehicle modules sample two wheel positions into a
// ring of 80 samples (skipping the level's no-mark zones); once a frame the
// draw fades the oldest samples when the ring is nearly full and draws each
// run of consecutive samples as black translucent ribbons, one per wheel.
// Ribbon vertices go to the frame block's track-vertex room, each strip's
// commands to a sub-list in its track sub-list room (segment 2); the rooms
// hold the fullest ring, and a write past either ends the program.
#include <algorithm>
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"
#include "translated/render/render_records.h"

namespace {

constexpr qv::GuestVar<double> kTrackHeadingDivisor{0x8030C6D0};
constexpr qv::GuestVar<double> kTrackHeadingDegrees{0x8030C6D8};

constexpr uint32_t kTrackAgeingCount = 71;
constexpr uint32_t kTrackBoxThreshold = 40;  // strips of more vertices get a culling box
constexpr uint32_t kTrackBatchVertices = 16;
constexpr uint32_t kTrackVertexBytes = 16;
constexpr uint32_t kTrackVerticesEnd = FrameRecord::kShadowSquareVertices;
constexpr uint32_t kTrackSubListsEnd = FrameRecord::kMainDisplayList;
static_assert(FrameRecord::kTrackVertices + FrameRecord::kTrackVertexRoom * kTrackVertexBytes == kTrackVerticesEnd);

uint8_t next_track_index(uint32_t i) { return static_cast<uint8_t>((i + 1) % TrackSample::kCount); }

// Moves the live sample on; a write that catches up with the read index pushes it on.
void advance_track_write(uint8_t* rdram) {
    const uint8_t write = next_track_index(gTrackWrite.get(rdram));
    gTrackWrite.set(rdram, write);
    if (write == gTrackRead.get(rdram)) gTrackRead.set(rdram, next_track_index(write));
}

struct TrackPoint {
    int16_t x, y, z;
};

void write_track_point(uint8_t* rdram, uint32_t at, int32_t x, int32_t y, int32_t z) {
    qv::write_s16(rdram, at + 0, static_cast<int16_t>(x));
    qv::write_s16(rdram, at + 2, static_cast<int16_t>(y));
    qv::write_s16(rdram, at + 4, static_cast<int16_t>(z));
}

TrackPoint read_track_point(const uint8_t* rdram, uint32_t at) {
    return {qv::read_s16(rdram, at), qv::read_s16(rdram, at + 2), qv::read_s16(rdram, at + 4)};
}

// A ribbon alpha byte fades by one, staying at 0.
void fade_track_alpha(uint8_t* rdram, uint32_t at) {
    const uint8_t alpha = qv::read_u8(rdram, at);
    if (alpha != 0) qv::write_u8(rdram, at, static_cast<uint8_t>(alpha - 1));
}
bool track_alphas_zero(const uint8_t* rdram, uint32_t sample) {
    return qv::read_u8(rdram, sample + TrackSample::kAlphaA) == 0 && qv::read_u8(rdram, sample + TrackSample::kAlphaB) == 0;
}

}  // namespace

QV_GUEST_FUNCTION(0x8027BE4C, func_8027BE4C) {
    gTrackRead.set(rdram, 0);
    gTrackWrite.set(rdram, 0);
    gTrackTick.set(rdram, 0);
    gTrackLastFrame.set(rdram, -1);
}

// Zone test: a0..a2 = x, y, z in world units (low halves). v0 = 1 inside a no-mark zone of the level.
QV_GUEST_FUNCTION(0x8027BCF0, func_8027BCF0) {
    const auto x = static_cast<int16_t>(ctx->u32(qv::reg::a0));
    const auto y = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const auto z = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const int32_t level = gCurrentLevel.get(rdram);
    for (uint32_t row = 0; row < NoTrackZoneRow::kCount; ++row) {
        const uint32_t r = NoTrackZoneRow::at(row);
        if (qv::read_u8(rdram, r + NoTrackZoneRow::kLevel) != static_cast<uint32_t>(level)) continue;
        const uint32_t end = qv::read_u32(rdram, r + NoTrackZoneRow::kEnd);
        for (uint32_t zone = qv::read_u32(rdram, r + NoTrackZoneRow::kStart); zone < end; zone += NoTrackZone::kSize) {
            if (y < qv::read_s16(rdram, zone + NoTrackZone::kYLow) || y > qv::read_s16(rdram, zone + NoTrackZone::kYHigh)) {
                continue;
            }
            auto corner = [&](uint32_t offset) { return static_cast<int32_t>(qv::read_s16(rdram, zone + offset)); };
            qv::call_guest(rdram, ctx, func_802AC4C4, static_cast<int32_t>(x), static_cast<int32_t>(z),
                           corner(NoTrackZone::kX1), corner(NoTrackZone::kZ1), corner(NoTrackZone::kX2),
                           corner(NoTrackZone::kZ2), corner(NoTrackZone::kX3), corner(NoTrackZone::kZ3));
            if (qv::result_u32(ctx) != 0) {
                qv::return_u32(ctx, 1);
                return;
            }
        }
        break;  // only the level's first row counts
    }
    qv::return_u32(ctx, 0);
}

// Sample. a0 = commit interval (byte), a1 = y (1/32 units), a2, a3 = wheel A
// offset x, z; +16, +20 = wheel B offset x, z; +24, +28 = x, z (1/32 units);
// +32 = heading (s16); +36 = half-width (byte, world units); +40, +44 = the
// ribbons' alphas (bytes); +48 = one-track flag (byte).
QV_GUEST_FUNCTION(0x8027BE7C, func_8027BE7C) {
    const uint8_t interval = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    const int32_t y = ctx->s32(qv::reg::a1);
    const auto wheel_a_x = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    const auto wheel_a_z = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    auto arg = [&](uint32_t index) { return qv::guest_arg_u32(rdram, ctx, index); };
    const auto wheel_b_x = static_cast<int16_t>(arg(4));
    const auto wheel_b_z = static_cast<int16_t>(arg(5));
    const auto x = static_cast<int32_t>(arg(6));
    const auto z = static_cast<int32_t>(arg(7));
    const auto heading = static_cast<int16_t>(arg(8));
    const auto half_width = static_cast<uint8_t>(arg(9));
    const auto alpha_a = static_cast<uint8_t>(arg(10));
    const auto alpha_b = static_cast<uint8_t>(arg(11));
    const auto one_track = static_cast<uint8_t>(arg(12));

    // Frame: outgoing words, the rotation and the three turned points.
    qv::GuestStackFrame frame(rdram, ctx, 0x88);
    const uint32_t rotation = frame.at(0x20);
    const uint32_t turned = frame.at(0x60);  // A', B', W'

    qv::call_guest(rdram, ctx, func_8027BCF0, qv::shift_right_arith(x, 5), qv::shift_right_arith(y, 5),
                   qv::shift_right_arith(z, 5));
    if (qv::result_u32(ctx) != 0) return;

    const auto degrees = static_cast<float>(static_cast<double>(static_cast<float>(heading)) /
                                            kTrackHeadingDivisor.get(rdram) * kTrackHeadingDegrees.get(rdram));
    qv::call_guest(rdram, ctx, guRotateF, rotation, degrees, 0.0f, 1.0f, 0.0f);
    const float points[3][2] = {{static_cast<float>(wheel_a_x), static_cast<float>(wheel_a_z)},
                                {static_cast<float>(wheel_b_x), static_cast<float>(wheel_b_z)},
                                {static_cast<float>(half_width), 0.0f}};
    for (uint32_t p = 0; p < 3; ++p) {
        const uint32_t out = turned + 12 * p;
        qv::call_guest(rdram, ctx, guMtxXFMF, rotation, points[p][0], 0.0f, points[p][1], out, out + 4, out + 8);
    }
    auto turned_x = [&](uint32_t p) { return qv::read_f32(rdram, turned + 12 * p); };
    auto turned_z = [&](uint32_t p) { return qv::read_f32(rdram, turned + 12 * p + 8); };
    const int32_t ax = qv::shift_right_arith(qv::trunc_w(static_cast<float>(x) + turned_x(0)), 5);
    const int32_t az = qv::shift_right_arith(qv::trunc_w(static_cast<float>(z) + turned_z(0)), 5);
    const int32_t bx = qv::shift_right_arith(qv::trunc_w(static_cast<float>(x) + turned_x(1)), 5);
    const int32_t bz = qv::shift_right_arith(qv::trunc_w(static_cast<float>(z) + turned_z(1)), 5);
    const int32_t ground = qv::shift_right_arith(y, 5);
    const auto wx = static_cast<int16_t>(qv::trunc_w(turned_x(2)));
    const auto wz = static_cast<int16_t>(qv::trunc_w(turned_z(2)));

    const int32_t frame_count = static_cast<int32_t>(gModeFrames.get(rdram));
    const int32_t last = gTrackLastFrame.get(rdram);
    if (qv::add32(last, 1) != frame_count || last == -1) {
        qv::write_u8(rdram, TrackSample::at(gTrackWrite.get(rdram)) + TrackSample::kStripEnd, 1);
        advance_track_write(rdram);
    }

    const uint32_t live = TrackSample::at(gTrackWrite.get(rdram));
    write_track_point(rdram, live + TrackSample::kWheelALeft, ax + wx, ground, az + wz);
    write_track_point(rdram, live + TrackSample::kWheelARight, ax - wx, ground, az - wz);
    write_track_point(rdram, live + TrackSample::kWheelBLeft, bx + wx, ground, bz + wz);
    write_track_point(rdram, live + TrackSample::kWheelBRight, bx - wx, ground, bz - wz);
    qv::write_u8(rdram, live + TrackSample::kAlphaA, alpha_a);
    qv::write_u8(rdram, live + TrackSample::kAlphaB, alpha_b);
    qv::write_u8(rdram, live + TrackSample::kOneTrack, one_track);

    gTrackTick.set(rdram, static_cast<uint8_t>(gTrackTick.get(rdram) + 1));
    if (gTrackTick.get(rdram) >= interval) {
        gTrackTick.set(rdram, 0);
        qv::write_u8(rdram, live + TrackSample::kStripEnd, 0);
        advance_track_write(rdram);
    }
    gTrackLastFrame.set(rdram, frame_count);
}

// Ageing: with 71 or more samples held, the oldest fades; once it is gone
// the next fades, and once both are gone the read index moves to the next.
QV_GUEST_FUNCTION(0x8027D5AC, func_8027D5AC) {
    const uint32_t read = gTrackRead.get(rdram);
    const uint32_t count = (gTrackWrite.get(rdram) + TrackSample::kCount - read) % TrackSample::kCount;
    if (count < kTrackAgeingCount) return;
    const uint32_t oldest = TrackSample::at(read);
    fade_track_alpha(rdram, oldest + TrackSample::kAlphaA);
    fade_track_alpha(rdram, oldest + TrackSample::kAlphaB);
    if (!track_alphas_zero(rdram, oldest)) return;
    const uint8_t next = next_track_index(read);
    const uint32_t sample = TrackSample::at(next);
    fade_track_alpha(rdram, sample + TrackSample::kAlphaA);
    fade_track_alpha(rdram, sample + TrackSample::kAlphaB);
    if (track_alphas_zero(rdram, sample)) gTrackRead.set(rdram, next);
}

// Box corners: a0..a2 = minimum x, y, z; a3, +16, +20 = maximum x, y, z;
// +24 = vertex buffer; +28 = first vertex index.
QV_GUEST_FUNCTION(0x8027D350, func_8027D350) {
    const auto min_x = static_cast<int16_t>(ctx->u32(qv::reg::a0));
    const auto min_y = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const auto min_z = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    const auto max_x = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    const auto max_y = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const auto max_z = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 5));
    const uint32_t buffer = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t first = qv::guest_arg_u32(rdram, ctx, 7);
    const int16_t corners[8][3] = {{min_x, min_y, min_z}, {min_x, max_y, min_z}, {max_x, min_y, min_z},
                                   {max_x, max_y, min_z}, {min_x, min_y, max_z}, {min_x, max_y, max_z},
                                   {max_x, min_y, max_z}, {max_x, max_y, max_z}};
    for (uint32_t k = 0; k < 8; ++k) {
        write_track_point(rdram, buffer + kTrackVertexBytes * (first + k), corners[k][0], corners[k][1], corners[k][2]);
    }
}

namespace {

// The draw, one method per step, in order.
class TrackDraw {
public:
    TrackDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word, uint32_t block)
        : rdram_(rdram), ctx_(ctx), cursor_word_(cursor_word), block_(block),
          frame_(rdram, ctx, 0x28), list_(rdram, qv::read_u32(rdram, cursor_word)) {}

    void run() {
        qv::call_guest(rdram_, ctx_, func_8027D5AC);
        list_.push(0xE7000000, 0);
        list_.push(0xBA001402, 0);
        list_.push(0xB900031D, 0x005041C8);
        list_.push(0xB6000000, 0xFFFFFFFF);
        list_.push(0xB7000000, 0x00000204);
        list_.push(0xBB000000, 0xFFFFFFFF);
        list_.push(0xFCFFFFFF, 0xFFFDF8FC);
        list_.push(0xFA000000, 0);

        const uint8_t write = gTrackWrite.get(rdram_);
        uint32_t i = gTrackRead.get(rdram_);
        for (;;) {
            const uint32_t start = i;
            const bool one_track = qv::read_u8(rdram_, TrackSample::at(start) + TrackSample::kOneTrack) != 0;
            while (i != write && qv::read_u8(rdram_, TrackSample::at(i) + TrackSample::kStripEnd) == 0) {
                i = next_track_index(i);
            }
            const uint32_t end = i;
            if (start != end) draw_strip(start, end, one_track);
            if (end == write) break;
            i = next_track_index(end);
        }
        list_.push(0xE7000000, 0);
        qv::write_u32(rdram_, cursor_word_, list_.address());
    }

private:
    void sub_list(uint32_t w0, uint32_t w1) {
        const uint32_t offset = FrameRecord::kTrackSubLists + 8 * sub_commands_;
        if (offset + 8 > kTrackSubListsEnd) qv::fatal_event("track_sub_lists_full", block_ + offset);
        qv::write_gfx_command(rdram_, block_ + offset, w0, w1);
        ++sub_commands_;
    }

    uint32_t vertex_address(uint32_t index) {
        const uint32_t offset = FrameRecord::kTrackVertices + kTrackVertexBytes * index;
        if (offset + kTrackVertexBytes > kTrackVerticesEnd) qv::fatal_event("track_vertices_full", block_ + offset);
        return block_ + offset;
    }

    void ribbon_vertex(uint32_t index, const TrackPoint& p, uint8_t alpha) {
        const uint32_t at = vertex_address(index);
        write_track_point(rdram_, at, p.x, p.y, p.z);
        qv::write_u8(rdram_, at + 0xF, alpha);
        min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
        max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
    }

    // Samples start .. end - 1 (modulo 80): wheel A's ribbon, then wheel B's.
    void draw_strip(uint32_t start, uint32_t end, bool one_track) {
        list_.push(0x06000000, qv::segmented_address(2, FrameRecord::kTrackSubLists + 8 * sub_commands_));
        min_ = {INT16_MAX, INT16_MAX, INT16_MAX};
        max_ = {INT16_MIN, INT16_MIN, INT16_MIN};
        uint32_t n = 0;
        const uint32_t ribbons = one_track ? 1 : 2;
        const uint32_t edges[2][2] = {{TrackSample::kWheelALeft, TrackSample::kWheelARight},
                                      {TrackSample::kWheelBLeft, TrackSample::kWheelBRight}};
        const uint32_t alphas[2] = {TrackSample::kAlphaA, TrackSample::kAlphaB};
        for (uint32_t ribbon = 0; ribbon < ribbons; ++ribbon) {
            for (uint32_t s = start; s != end; s = next_track_index(s)) {
                const uint32_t sample = TrackSample::at(s);
                const uint8_t alpha = qv::read_u8(rdram_, sample + alphas[ribbon]);
                ribbon_vertex(vertices_ + n++, read_track_point(rdram_, sample + edges[ribbon][0]), alpha);
                ribbon_vertex(vertices_ + n++, read_track_point(rdram_, sample + edges[ribbon][1]), alpha);
            }
        }
        const uint32_t ribbon_vertices = n / ribbons;
        uint32_t next_free = vertices_ + n;

        if (n > kTrackBoxThreshold) {
            vertex_address(next_free + 7);  // the box's room
            qv::call_guest(rdram_, ctx_, func_8027D350, static_cast<int32_t>(min_.x), static_cast<int32_t>(min_.y),
                           static_cast<int32_t>(min_.z), static_cast<int32_t>(max_.x), static_cast<int32_t>(max_.y),
                           static_cast<int32_t>(max_.z), block_ + FrameRecord::kTrackVertices, next_free);
            sub_list(0x04700080, qv::segmented_address(2, FrameRecord::kTrackVertices + kTrackVertexBytes * next_free));
            sub_list(0xBE000000, 0x140);
            next_free += 8;
        }

        // Batches of at most 16 vertices, each repeating the last pair of the one before.
        uint32_t base = vertices_;
        uint32_t left = n;
        while (left >= 3) {
            const uint32_t m = std::min(left, kTrackBatchVertices);
            sub_list(0x04000000 | ((m - 1) * 16) << 16 | m * 16,
                     qv::segmented_address(2, FrameRecord::kTrackVertices + kTrackVertexBytes * base));
            for (uint32_t j = 0; j + 2 < m; j += 2) {
                const uint32_t pair = base - vertices_ + j;  // the pair's place in the strip
                if (ribbons == 2 && pair == ribbon_vertices - 2) continue;  // no quad between the two ribbons
                sub_list(0xBF000000, (10 * j) << 16 | (10 * j + 10) << 8 | (10 * j + 20));
                sub_list(0xBF000000, (10 * j + 10) << 16 | (10 * j + 20) << 8 | (10 * j + 30));
            }
            base += m - 2;
            left = left - m + 2;
        }
        sub_list(0xB8000000, 0);
        vertices_ = next_free;
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t block_;
    qv::GuestStackFrame frame_;
    qv::GfxCursor list_;
    uint32_t vertices_ = 0;      // next free vertex index
    uint32_t sub_commands_ = 0;  // sub-list commands written
    TrackPoint min_{}, max_{};
};

}  // namespace

// Draw. a0 = address of the display-list cursor word, a1 = frame block B.
QV_GUEST_FUNCTION(0x8027C4C8, func_8027C4C8) {
    TrackDraw(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1)).run();
}
