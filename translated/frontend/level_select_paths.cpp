// The second display list of a level-select frame: the paths that join the
// levels on the globe, each a great-circle arc of coloured points joined by
// 3D lines and lifted by a sine bump. While it lays out the paths that leave
// the cursor's level it measures the screen direction of each, and it hands
// back the neighbour whose direction lies closest to the stick's.
//
// Three passes walk the levels with a result: flat dark copies of the
// neighbour paths, the bonus paths (green ends, yellow middle) and the open
// paths (red ends, pink middle). A pair bit per level pair keeps a path that
// both levels list, or that two lists hold, to one layout per pass group.
#include <bit>
#include <cmath>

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

namespace arc = level_select_arc;

using LevelMenuRecord::kLevels;
using LevelMenuRecord::kListEnd;
constexpr uint8_t kNoTarget = 0xFF;
constexpr uint32_t kVertexBufferBytes = 0x17000;
constexpr uint32_t kPathBlockBytes = 256;
constexpr uint32_t kVertexBytes = 16;
constexpr uint32_t kLoopSound = 124;
constexpr float kStartDifference = 180.0f;  // the best stick difference before any path
constexpr float kTargetCone = 45.0f;        // a best difference below it picks its path's level

// Growth divisors of the elapsed ticks, one per place of use (doubles).
constexpr uint32_t kGrowthDivisorA = 0x80210368, kGrowthDivisorB = 0x80210370;
constexpr uint32_t kGrowthDivisorC = 0x80210378, kGrowthDivisorD = 0x80210380;
constexpr uint32_t kLiftFactor = 0x802103D8;
constexpr uint32_t kFacingTest = 0x802103E0, kFacingDivisor = 0x802103E8;
constexpr uint32_t kGlowThreshold = 0x802103F0, kGlowFloor = 0x802103F8;
// Per channel red, green, blue: the limit and the value stored above it.
constexpr uint32_t kChannelLimits[3] = {0x80210400, 0x80210410, 0x80210420};
constexpr uint32_t kChannelCaps[3] = {0x80210408, 0x80210418, 0x80210428};

struct Colour {
    uint32_t r, g, b;
};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kBonusEnds{0, 255, 0}, kBonusMiddle{255, 255, 0};
constexpr Colour kOpenEnds{255, 0, 0}, kOpenMiddle{255, 128, 128};

uint8_t rank_of(const uint8_t* rdram, uint32_t level) {
    return qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kLevelGrade + level);
}
bool ranked(const uint8_t* rdram, uint32_t level) {
    const uint8_t rank = rank_of(rdram, level);
    return rank >= 1 && rank <= 5;
}

double f64(const uint8_t* rdram, uint32_t address) { return qv::read_f64(rdram, address); }

// func_801FA74C: one path between levels i and j.
class PathLayout {
public:
    PathLayout(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) { read_arguments(); }

    uint32_t run();

private:
    // The frame: the 64-bit helper's home words and the projection's stack
    // words at the bottom, then the two projected points.
    static constexpr uint32_t kFrameSize = 0x30;
    static constexpr uint32_t kScreenX0 = 0x28, kScreenY0 = 0x2A, kScreenX1 = 0x2C, kScreenY1 = 0x2E;

    void read_arguments();
    bool already_handled();
    bool lines_wanted();
    float growth();
    bool growing();
    void loop_sound(float progress);
    void direction(uint32_t k, arc::Point q);
    void project(arc::Point q, uint32_t x_offset, uint32_t y_offset);
    void colour(uint32_t vertex, float t, float facing);
    uint32_t line_width(float facing) const;
    uint64_t bit(uint32_t level);
    int32_t kind(uint32_t level);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t buffer_ = 0, list_ = 0, i_ = 0, j_ = 0;
    uint32_t target_ = 0, direction_ = 0;
    bool lift_ = false;
    Colour ends_{}, middle_{};
};

void PathLayout::read_arguments() {
    buffer_ = ctx_->u32(qv::reg::a0);
    list_ = ctx_->u32(qv::reg::a1);
    i_ = ctx_->u32(qv::reg::a2) & 0xFF;
    j_ = ctx_->u32(qv::reg::a3) & 0xFF;
    const auto word = [this](uint32_t n) { return qv::guest_arg_u32(rdram_, ctx_, n); };
    target_ = word(4);
    direction_ = word(5);
    lift_ = (word(6) & 0xFF) != 0;
    ends_ = {word(7) & 0xFF, word(8) & 0xFF, word(9) & 0xFF};
    middle_ = {word(10) & 0xFF, word(11) & 0xFF, word(12) & 0xFF};
}

uint64_t PathLayout::bit(uint32_t level) {
    qv::call_guest(rdram_, ctx_, __ll_lshift, uint64_t{1}, uint64_t{level});
    return qv::result_u64(ctx_);
}

int32_t PathLayout::kind(uint32_t level) {
    qv::call_guest(rdram_, ctx_, func_80264BA4, level);
    return qv::result_s32(ctx_);
}

// Tests the pair's bit and sets it both ways; the target starts as none.
bool PathLayout::already_handled() {
    const uint32_t pairs_i = gLevelSelectPathPairs.at(i_), pairs_j = gLevelSelectPathPairs.at(j_);
    const uint64_t j_bit = bit(j_);
    const bool handled = (qv::read_u64(rdram_, pairs_i) & j_bit) != 0;
    qv::write_u64(rdram_, pairs_i, qv::read_u64(rdram_, pairs_i) | j_bit);
    const uint64_t i_bit = bit(i_);
    qv::write_u64(rdram_, pairs_j, qv::read_u64(rdram_, pairs_j) | i_bit);
    qv::write_u8(rdram_, target_, kNoTarget);
    return handled;
}

// Lines only where one end lies in the main region.
bool PathLayout::lines_wanted() {
    return kind(i_) == LevelSelectRegion::kGlobe || kind(j_) == LevelSelectRegion::kGlobe;
}

// A path grows toward a level without a result, both ends in the main
// region, once the save flags ask for it; bit 0 lets it grow from the
// cursor's level toward one graded 6 or more too.
bool PathLayout::growing() {
    if (kind(i_) != LevelSelectRegion::kGlobe || kind(j_) != LevelSelectRegion::kGlobe) return false;
    const uint8_t flags = gSaveFlags.get(rdram_);
    if (flags == 0) return false;
    const uint8_t rank_j = rank_of(rdram_, j_);
    return rank_j == 0 || ((flags & 1) != 0 && i_ == gLevelSelectLevel.get(rdram_) && rank_j >= 6);
}

// The growth progress P: 1.0 (whole) unless the path grows; then 0.0 during
// the arrive, else the move parameter or the elapsed ticks over a divisor.
float PathLayout::growth() {
    if (!growing()) return 1.0f;
    float progress = 0.0f;
    if (gLevelSelectState.get(rdram_) != 0) {
        const auto elapsed = static_cast<float>(gTickCount.get(rdram_) - gLevelSelectArrivalFrame.get(rdram_));
        const auto over = [&](uint32_t divisor) { return double{elapsed} * 60.0 / 60.0 / f64(rdram_, divisor); };
        const float move = gLevelSelectMoveParam.get(rdram_);
        const double m = double{move} > over(kGrowthDivisorA) ? double{move} : over(kGrowthDivisorB);
        if (m > 1.0) {
            progress = 1.0f;
        } else {
            progress = double{move} > over(kGrowthDivisorC) ? move : static_cast<float>(over(kGrowthDivisorD));
        }
    }
    loop_sound(progress);
    return progress;
}

// The growing sound runs while a path of the main region grows.
void PathLayout::loop_sound(float progress) {
    const uint32_t handle = gLevelSelectLoopSound.get(rdram_);
    if (progress == 1.0f && handle != 0) {
        qv::call_guest(rdram_, ctx_, func_802608C8, handle);
    } else if (handle == 0 && progress != 1.0f && gLevelSelectRegion.get(rdram_) == LevelSelectRegion::kGlobe) {
        qv::call_guest(rdram_, ctx_, func_80260650, gSfxBank.get(rdram_), kLoopSound, gLevelSelectLoopSound.address);
    }
}

void PathLayout::project(arc::Point q, uint32_t x_offset, uint32_t y_offset) {
    const uint32_t frame = gFrameIndex.get(rdram_), sp = ctx_->u32(qv::reg::sp);
    qv::call_guest(rdram_, ctx_, func_8027690C, buffer_, q.x, q.y, q.z, sp + x_offset, sp + y_offset,
                   SceneNodeMatrices::accumulated(SceneNode::kGlobe, frame),
                   SceneNodeMatrices::scale(SceneNode::kGlobe, frame), buffer_ + LevelSelectFrame::kViewTranslation,
                   1.0f);
}

// The path's screen direction leaving the cursor's level: the bearing of its
// first two points on the globe, elsewhere 0 toward a higher level and 180
// toward a lower one.
void PathLayout::direction(uint32_t k, arc::Point q) {
    if (gLevelSelectRegion.get(rdram_) == LevelSelectRegion::kGlobe) {
        if (k == 0) {
            project(q, kScreenX0, kScreenY0);
        } else {
            project(q, kScreenX1, kScreenY1);
            const uint32_t sp = ctx_->u32(qv::reg::sp);
            const auto screen = [&](uint32_t offset) {
                return static_cast<uint32_t>(int32_t{qv::read_s16(rdram_, sp + offset)});
            };
            qv::call_guest(rdram_, ctx_, func_8028BBF4, screen(kScreenX0), screen(kScreenY0), screen(kScreenX1),
                           screen(kScreenY1));
            qv::write_f32(rdram_, direction_, qv::result_f32(ctx_));
        }
    } else if (k == 1) {
        qv::write_f32(rdram_, direction_, i_ < j_ ? 0.0f : 180.0f);
    }
}

// Red at full strength, green and blue scaled by the facing value, all
// lifted by the glow; a channel above its limit takes the limit's value.
void PathLayout::colour(uint32_t vertex, float t, float facing) {
    uint32_t glow = 0;
    if (lift_) {
        const float e = std::fabs(facing - gLevelSelectGlowCentre.get(rdram_));
        const double w = double{e} < f64(rdram_, kGlowThreshold) ? f64(rdram_, kGlowFloor) : double{e};
        const double width = gLevelSelectGlowWidth.get(rdram_);
        glow = qv::trunc_uw(width * (1.0 / w) * width * double{gLevelSelectGlowGain.get(rdram_)});
    }
    const double h = std::fabs(double{t} - 0.5);
    const auto blend = [h](uint32_t middle, uint32_t end) {
        return (0.5 - h) * static_cast<double>(middle) + h * static_cast<double>(end);
    };
    const double channels[3] = {
        2.0 * blend(middle_.r, ends_.r) + static_cast<double>(glow),
        double{facing} * 2.0 * blend(middle_.g, ends_.g) + static_cast<double>(glow),
        double{facing} * 2.0 * blend(middle_.b, ends_.b) + static_cast<double>(glow),
    };
    for (uint32_t c = 0; c < 3; ++c) {
        const double value = channels[c] > f64(rdram_, kChannelLimits[c]) ? f64(rdram_, kChannelCaps[c]) : channels[c];
        qv::write_u8(rdram_, vertex + 0xC + c, static_cast<uint8_t>(qv::trunc_uw(value)));
    }
    const float alpha =
        static_cast<float>(gLevelSelectRegionAlpha.get(rdram_)) * facing / static_cast<float>(2 - (lift_ ? 1 : 0));
    qv::write_u8(rdram_, vertex + 0xF, static_cast<uint8_t>(qv::trunc_uw(alpha)));
}

// 2 only at no zoom, 1 up to a zoom of 1000 over (f / 2 + 1), then 0.
uint32_t PathLayout::line_width(float facing) const {
    const double ratio = double{gLevelSelectZoom.get(rdram_)} / 1000.0 / (double{facing} / 2.0 + 1.0);
    const double m = ratio < 2.0 ? ratio : 2.0;
    return qv::trunc_uw(2.0 - m) & 0xFF;
}

uint32_t PathLayout::run() {
    if (j_ == gLevelSelectLevel.get(rdram_) || rank_of(rdram_, i_) == 0) std::swap(i_, j_);
    qv::GuestStackFrame frame(rdram_, ctx_, kFrameSize);
    if (already_handled()) return list_;
    qv::call_guest(rdram_, ctx_, func_801FE760, j_);
    if (qv::result_u32(ctx_) != 0) return list_;
    const bool lines = lines_wanted();
    if (i_ == gLevelSelectLevel.get(rdram_)) qv::write_u8(rdram_, target_, static_cast<uint8_t>(j_));
    const float progress = growth();

    const arc::Point a = arc::level_point(rdram_, i_), b = arc::level_point(rdram_, j_);
    const float length = arc::chord_length(rdram_, ctx_, a, b);
    const int32_t n = arc::segment_count(length);
    const int32_t points = n + 1;
    const uint32_t block = qv::read_u32(rdram_, gLevelSelectPathVertexBuffers.at(gFrameIndex.get(rdram_))) +
                           uint32_t{gLevelSelectPathCount.get(rdram_)} * kPathBlockBytes;
    const float theta = arc::angle(rdram_, ctx_, arc::kPathConstants, arc::cosine(rdram_, arc::kPathConstants, a, b));

    const arc::Point view{qv::read_f32(rdram_, gLevelSelectViewPoint.at(0)),
                          qv::read_f32(rdram_, gLevelSelectViewPoint.at(1)),
                          qv::read_f32(rdram_, gLevelSelectViewPoint.at(2))};
    qv::GfxCursor gfx(rdram_, list_);
    bool loaded = false;
    float lift = 1.0f;
    const double step = 1.0 / static_cast<double>(n);
    uint32_t vertex = block;
    for (int32_t k = 0; k < points; ++k, vertex += kVertexBytes) {
        const double along = static_cast<double>(k) * step;
        const float t = double{progress} < along ? progress : static_cast<float>(along);
        const arc::Weights w = arc::weights(rdram_, ctx_, t, theta);
        if (lift_) lift = arc::lift(rdram_, ctx_, n, t, f64(rdram_, kLiftFactor));
        const arc::Point q = arc::on_arc(a, b, w, lift);
        if (qv::read_u8(rdram_, target_) != kNoTarget && k < 2) direction(static_cast<uint32_t>(k), q);

        qv::write_u16(rdram_, vertex + 0, static_cast<uint16_t>(qv::trunc_w(q.x)));
        qv::write_u16(rdram_, vertex + 2, static_cast<uint16_t>(qv::trunc_w(q.y)));
        qv::write_u16(rdram_, vertex + 4, static_cast<uint16_t>(qv::trunc_w(q.z)));

        const float u = ((q.x * view.x + q.y * view.y) + q.z * view.z) / lift;
        const float facing = double{u} / f64(rdram_, kFacingTest) < 0.0
                                 ? 0.0f
                                 : static_cast<float>(double{u} / f64(rdram_, kFacingDivisor));
        colour(vertex, t, facing);

        if (k != 0 && lines && facing > 0.0f) {
            if (!loaded) {
                const auto count = static_cast<uint32_t>(points);
                gfx.push(0x04000000 | (((count - 1) * 16) & 0xFF) << 16 | ((count * 16) & 0xFFFF), block);
                loaded = true;
            }
            const auto end = static_cast<uint32_t>(k);
            gfx.push(0xB5000000, ((10 * (end - 1)) & 0xFF) << 16 | ((10 * end) & 0xFF) << 8 | line_width(facing));
        }
    }
    gLevelSelectPathCount.set(rdram_, static_cast<uint8_t>(gLevelSelectPathCount.get(rdram_) + 1));
    return gfx.address();
}

// func_801FA180: the three passes and the stick's target.
class PathPasses {
public:
    PathPasses(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    uint32_t run(uint32_t list, uint32_t buffer, float stick, uint32_t target);

private:
    // The callee's nine stack words at the bottom, then its target byte and direction.
    static constexpr uint32_t kFrameSize = 0x40;
    static constexpr uint32_t kTarget = 0x38, kDirection = 0x3C;

    void clear_pairs();
    void lay_out(uint32_t i, int8_t j, bool lift, Colour ends, Colour middle);
    void check_direction();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint32_t list_ = 0, buffer_ = 0;
    float stick_ = 0.0f;
    float best_ = kStartDifference;
    uint8_t remembered_ = kNoTarget;
};

void PathPasses::clear_pairs() {
    for (uint32_t level = 0; level < kLevels; ++level) qv::write_u64(rdram_, gLevelSelectPathPairs.at(level), 0);
}

void PathPasses::lay_out(uint32_t i, int8_t j, bool lift, Colour ends, Colour middle) {
    qv::call_guest(rdram_, ctx_, func_801FA74C, buffer_, list_, i, static_cast<uint32_t>(static_cast<int32_t>(j)),
                   frame_.at(kTarget), frame_.at(kDirection), lift ? 1u : 0u, ends.r, ends.g, ends.b, middle.r,
                   middle.g, middle.b);
    list_ = qv::result_u32(ctx_);
}

// The path's level is remembered when its direction lies closer to the
// stick's than any before (strictly).
void PathPasses::check_direction() {
    const uint8_t target = qv::read_u8(rdram_, frame_.at(kTarget));
    if (target == kNoTarget) return;
    qv::call_guest(rdram_, ctx_, func_801FD6B8, stick_, qv::read_f32(rdram_, frame_.at(kDirection)),
                   std::bit_cast<uint32_t>(180.0f));
    float d = qv::result_f32(ctx_);
    if (d <= 0.0f) d = -d;
    if (d < best_) {
        best_ = d;
        remembered_ = target;
    }
}

uint32_t PathPasses::run(uint32_t list, uint32_t buffer, float stick, uint32_t target) {
    list_ = list;
    buffer_ = buffer;
    stick_ = stick;
    gLevelSelectPathCount.set(rdram_, 0);
    list_ = qv::write_gfx_command(rdram_, list_, 0xE7000000, 0);
    clear_pairs();

    const auto neighbours = [&](bool lift, Colour ends, Colour middle, bool check) {
        for (uint32_t i = 0; i < kLevels; ++i) {
            if (!ranked(rdram_, i)) continue;
            const uint32_t menu = LevelMenuRecord::at(i);
            for (uint32_t e = 0; e < LevelMenuRecord::kNeighbourCount; ++e) {
                const int8_t j = qv::read_s8(rdram_, menu + LevelMenuRecord::kNeighbours + e);
                if (j == kListEnd) break;
                lay_out(i, j, lift, ends, middle);
                if (check) check_direction();
            }
        }
    };

    neighbours(false, kBlack, kBlack, false);
    clear_pairs();
    for (uint32_t i = 0; i < kLevels; ++i) {
        if (!ranked(rdram_, i)) continue;
        const uint32_t menu = LevelMenuRecord::at(i);
        const uint8_t bonuses = qv::read_u8(rdram_, SaveSlotRecord::current(rdram_) + SaveSlotRecord::kPickups + i);
        for (uint32_t e = 0; e < LevelMenuRecord::kBonusLevelCount; ++e) {
            const int8_t j = qv::read_s8(rdram_, menu + LevelMenuRecord::kBonusLevels + e);
            if (j == kListEnd) break;
            if ((bonuses >> e & 1) == 0) continue;
            lay_out(i, j, true, kBonusEnds, kBonusMiddle);
            check_direction();
        }
    }
    neighbours(true, kOpenEnds, kOpenMiddle, true);

    const uint32_t vertices = qv::read_u32(rdram_, gLevelSelectPathVertexBuffers.at(gFrameIndex.get(rdram_)));
    qv::call_guest(rdram_, ctx_, guest_empty_function, vertices, kVertexBufferBytes);  // osWritebackDCache
    qv::write_u8(rdram_, target, best_ < kTargetCone ? remembered_ : kNoTarget);
    return list_;
}

}  // namespace

// The paths list at a0 for the frame graphics buffer a1; its length in
// commands, G_ENDDL included, goes to *a2; v0 = the address after G_ENDDL.
QV_GUEST_FUNCTION(0x801F9820, func_801F9820) {
    const uint32_t start = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1), length_word = ctx->u32(qv::reg::a2);
    qv::GfxCursor gfx(rdram, start);
    globe_list::write_start(rdram, ctx, gfx, buffer);
    gfx.push(0xE7000000, 0);
    gfx.push(0xB900031D, 0x00507048);  // render mode
    globe_list::write_view(rdram, gfx, buffer);
    qv::call_guest(rdram, ctx, func_801FA180, gfx.address(), buffer,
                   std::bit_cast<uint32_t>(gLevelSelectStickAngle.get(rdram)), gLevelSelectTarget.address);
    gfx = qv::GfxCursor(rdram, qv::result_u32(ctx));
    gfx.push(0xB8000000, 0);
    const uint32_t end = gfx.address();
    qv::write_u32(rdram, length_word, static_cast<uint32_t>(static_cast<int32_t>(end - start) >> 3));
    qv::return_u32(ctx, end);
}

// Paths for the frame graphics buffer a0 at the list a1, and the stick
// target: a2 = the stick angle's float bits, a3 = the target byte (0xFF none).
QV_GUEST_FUNCTION(0x801FA180, func_801FA180) {
    const uint32_t list = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1);
    const float stick = std::bit_cast<float>(ctx->u32(qv::reg::a2));
    const uint32_t target = ctx->u32(qv::reg::a3);
    qv::return_u32(ctx, PathPasses(rdram, ctx).run(list, buffer, stick, target));
}

// The path between levels a2 and a3 (low bytes) for the frame graphics buffer
// a0 at the list a1. Stack words: sp + 16 the target byte (the other level
// when a2 or a3 is the cursor's, else 0xFF), sp + 20 its direction float,
// sp + 24 the lift flag, sp + 28.. the end and sp + 40.. the middle colour.
// v0 = the list after the path's commands.
QV_GUEST_FUNCTION(0x801FA74C, func_801FA74C) { qv::return_u32(ctx, PathLayout(rdram, ctx).run()); }
