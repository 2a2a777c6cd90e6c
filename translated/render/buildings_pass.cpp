// The buildings pass: once per gameplay frame, the display lists that draw
// every visible building into the frame block, called later by the frame
// list through segment 2. Main lists A and B hold, per building, its segment
// 9 base and a call of its sub-list; the sub-lists hold the building's shared
// commands and the ranges of the part entries whose damage conditions hold.
// On the way moving buildings are re-placed, animated textures step and
// falling parts spin, sink and, when their fall ends, throw debris, shake the
// camera and switch off collision faces.
//
// Hand-written guest code: every routine keeps every register it does not
// name as its result. Each list and matrix pool is checked for room before a
// write; running out ends the program with a fatal event naming the area,
// except for the moving buildings' matrices: their pool ends where the
// pickups' matrices of the same frame begin, and a moving building that finds
// it full is left out of the frame like a hidden one, with one
// "moving_building_matrices_full" event for the pass.
#include "core/events/event_text.h"
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr uint32_t kBuildingsSpecialKind = 56;
constexpr uint32_t kBuildingsGateLevel = 50;
constexpr uint32_t kFallPoolParity0 = 0x803F2ED0;  // 40 matrices each
constexpr uint32_t kFallPoolParity1 = 0x803F24D0;
constexpr uint32_t kFallScratch = 0x803F38D0;     // right operand of the fall matrix products
constexpr uint32_t kMatrixBytes = 0x40;
constexpr uint32_t kDebrisPickTable = 0x803063D4;  // rows: u16 bound, u16 cue, s32 low, s32 high
constexpr uint32_t kDebrisPickRow = 12;
constexpr int32_t kFallDropPerFrame = 30000;
constexpr uint8_t kShakeFrames = 10;
constexpr int32_t kShakeAmount = 300;
constexpr uint8_t kWrecked = 100;

constexpr uint32_t kMtxPushMultiply = 0x01040040;
constexpr uint32_t kMoveWordSegment9 = 0xBC002406;

// A display list with the room it was given; a write past it is fatal.
class BoundedList {
public:
    BoundedList(uint8_t* rdram, const char* area, uint32_t start, uint32_t bytes)
        : rdram_(rdram), area_(area), cursor_(start), end_(start + bytes) {}
    void need(uint32_t bytes) const {
        if (cursor_ > end_ || bytes > end_ - cursor_) qv::fatal_event(area_, cursor_);
    }
    void push(uint32_t w0, uint32_t w1) {
        need(8);
        cursor_ = qv::write_gfx_command(rdram_, cursor_, w0, w1);
    }
    // Copies the 8-byte commands of [start, end) verbatim.
    void copy(uint32_t start, uint32_t end) {
        if (start >= end) return;
        need(((end - start) + 7u) & ~7u);
        for (uint32_t c = start; c < end; c += 8) push(qv::read_u32(rdram_, c), qv::read_u32(rdram_, c + 4));
    }
    uint32_t cursor() const { return cursor_; }
    void set_cursor(uint32_t cursor) { cursor_ = cursor; }

private:
    uint8_t* rdram_;
    const char* area_;
    uint32_t cursor_;
    uint32_t end_;
};

uint32_t fall_pool_end(const uint8_t* rdram) {
    return gFrameIndex.get(rdram) == 0 ? kFallScratch : kFallPoolParity0;
}

class BuildingsPass {
public:
    BuildingsPass(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          main_a_(rdram, "building_main_list_a_full", ctx->u32(qv::reg::a0), FrameRecord::kBuildingMainListBytes),
          main_b_(rdram, "building_main_list_b_full", ctx->u32(qv::reg::a1), FrameRecord::kBuildingMainListBytes),
          sub_a_(rdram, "building_sub_list_a_full", ctx->u32(qv::reg::a2), FrameRecord::kBuildingSubListABytes),
          sub_b_(rdram, "building_sub_list_b_full", ctx->u32(qv::reg::a3), FrameRecord::kBuildingSubListBBytes) {
        const uint32_t sp = ctx->u32(qv::reg::sp);
        matrix_base_ = qv::read_u32(rdram, sp + 0x10);
        matrix_pool_ = qv::read_u32(rdram, sp + 0x14);
        effect_list_a_ = qv::read_u32(rdram, sp + 0x18);
        effect_list_b_ = qv::read_u32(rdram, sp + 0x1C);
    }

    void run() {
        begin();
        const uint32_t end = gWord_803F7654.get(rdram_);
        for (uint32_t b = BuildingRecord::kFirst; b < end; b += BuildingRecord::kSize) draw_building(b);
        if (moving_dropped_ != 0) {
            qv::write_event_line(
                qv::format_text("{\"event\":\"moving_building_matrices_full\",\"room\":%u,\"dropped\":%u}\n",
                                FrameRecord::kMovingBuildingMatrixRoom, moving_dropped_));
        }
        finish();
    }

private:
    // Step 1: the matrix areas and the two effect lists.
    void begin() {
        gBuildingMatrixBase.set(rdram_, matrix_base_);
        gBuildingMatrixCursor.set(rdram_, matrix_pool_);
        ctx_->set_u32(qv::reg::v0, effect_list_a_);
        func_802C08C4(rdram_, ctx_);
        ctx_->set_u32(qv::reg::v0, effect_list_b_);
        func_802C0CBC(rdram_, ctx_);
        gFallMatrixCursor.set(rdram_, gFrameIndex.get(rdram_) == 0 ? kFallPoolParity0 : kFallPoolParity1);
    }

    bool cell_visible(uint32_t b) const {
        const uint16_t cell = qv::read_u8(rdram_, b + BuildingRecord::kCell);
        for (uint32_t i = 0;; ++i) {
            const uint16_t listed = qv::read_u16(rdram_, gVisibleCells.at(i));
            if (listed == 0xFFFF) return false;
            if (listed == cell) return true;
        }
    }

    bool gate_shut(uint32_t b) {
        if (qv::read_s32(rdram_, b + BuildingRecord::kKind) != static_cast<int32_t>(kBuildingsSpecialKind)) return false;
        func_802BD8C8(rdram_, ctx_);
        return ctx_->u32(qv::reg::t1) != 0;
    }

    void draw_building(uint32_t b) {
        if (!cell_visible(b) || gate_shut(b)) return;
        const uint32_t type = qv::read_u32(rdram_, b + BuildingRecord::kType);
        auto section = [&](uint32_t field) { return BuildingType::section(rdram_, type, field); };
        const bool moving = qv::read_u16(rdram_, type + BuildingType::kMotionKind) != 0;
        if (moving && !moving_pool_has_room()) {
            ++moving_dropped_;
            return;
        }
        if (moving) place_moving(b, type);

        const uint32_t anims = section(BuildingType::kTextureAnimsStart);
        const uint32_t anims_end = section(BuildingType::kTextureAnimsEnd);
        ctx_->set_u32(qv::reg::v0, b);
        ctx_->set_u32(qv::reg::t1, anims);
        ctx_->set_u32(qv::reg::t2, anims_end);
        func_802BDDB4(rdram_, ctx_);

        const uint32_t segment9 = qv::physical_address(type + BuildingType::kGeometryBase);
        main_a_.push(kMoveWordSegment9, segment9);
        main_a_.push(0x06000000, qv::physical_address(sub_a_.cursor()));
        main_b_.push(kMoveWordSegment9, segment9);
        main_b_.push(0x06000000, qv::physical_address(sub_b_.cursor()));

        const uint32_t commands = section(BuildingType::kCommandsStart);
        const uint32_t commands_end = section(BuildingType::kCommandsEnd);
        sub_a_.copy(commands, commands_end);
        sub_b_.copy(commands, commands_end);

        draw_parts(b, type, anims, anims_end);

        sub_a_.push(0xB8000000, 0);
        sub_b_.push(0xB8000000, 0);
        if (moving) {
            main_a_.push(0xBD000000, 0);
            main_b_.push(0xBD000000, 0);
        }
    }

    bool moving_pool_has_room() const {
        const uint32_t slot = gBuildingMatrixCursor.get(rdram_);
        const uint32_t pool_end = gBuildingMatrixBase.get(rdram_) + FrameRecord::kMovingBuildingMatrices +
                                  kMatrixBytes * FrameRecord::kMovingBuildingMatrixRoom;
        return slot <= pool_end && kMatrixBytes <= pool_end - slot;
    }

    // Step 2.4: the motion builder places the building and writes one G_MTX
    // at each main cursor; the geometry follows by the change of position.
    void place_moving(uint32_t b, uint32_t type) {
        const uint32_t slot = gBuildingMatrixCursor.get(rdram_);
        main_a_.need(8);
        main_b_.need(8);
        gBuildingMatrixCursor.set(rdram_, slot + kMatrixBytes);
        const int32_t old_x = qv::read_s32(rdram_, b + BuildingRecord::kX);
        const int32_t old_y = qv::read_s32(rdram_, b + BuildingRecord::kY);
        const int32_t old_z = qv::read_s32(rdram_, b + BuildingRecord::kZ);
        {
            qv::GuestStackFrame frame(rdram_, ctx_, 0x30);
            qv::call_guest(rdram_, ctx_, func_802933A0, qv::read_u32(rdram_, b + BuildingRecord::kBaseX),
                           qv::read_u32(rdram_, b + BuildingRecord::kBaseY),
                           qv::read_u32(rdram_, b + BuildingRecord::kBaseZ),
                           uint32_t{qv::read_u16(rdram_, type + BuildingType::kMotionKind)}, slot,
                           b + BuildingRecord::kMotionState, main_a_.cursor(), main_b_.cursor(),
                           qv::read_u32(rdram_, b + BuildingRecord::kMotionParameter), static_cast<uint32_t>(old_x),
                           static_cast<uint32_t>(old_y), static_cast<uint32_t>(old_z));
        }
        main_a_.set_cursor(main_a_.cursor() + 8);
        main_b_.set_cursor(main_b_.cursor() + 8);
        const int32_t x = qv::read_s32(rdram_, gBuildingMotionPos.at(0));
        const int32_t y = qv::read_s32(rdram_, gBuildingMotionPos.at(1));
        const int32_t z = qv::read_s32(rdram_, gBuildingMotionPos.at(2));
        qv::write_s32(rdram_, b + BuildingRecord::kX, x);
        qv::write_s32(rdram_, b + BuildingRecord::kY, y);
        qv::write_s32(rdram_, b + BuildingRecord::kZ, z);
        qv::KeepRegisters keep(ctx_, {});
        ctx_->set_u32(qv::reg::v0, b);
        ctx_->set_s32(qv::reg::a2, qv::sub32(x, old_x));
        ctx_->set_s32(qv::reg::a3, qv::sub32(y, old_y));
        ctx_->set_s32(qv::reg::t0, qv::sub32(z, old_z));
        func_802BD99C(rdram_, ctx_);
    }

    // A condition (q, sense, level) on the damage v of part q: sense 0 holds
    // for v <= level, any other sense for v >= level (unsigned bytes).
    bool conditions_hold(uint32_t b, uint32_t entry, uint32_t count) const {
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t condition = entry + 4 + 4 * k;
            const uint32_t part = qv::read_u16(rdram_, condition);
            const uint8_t sense = qv::read_u8(rdram_, condition + 2);
            const uint8_t level = qv::read_u8(rdram_, condition + 3);
            const uint8_t damage = qv::read_u8(rdram_, b + BuildingRecord::kTarget + part);
            if (sense == 0 ? level < damage : damage < level) return false;
        }
        return true;
    }

    // Copies a range of the type into a sub-list, through the texture copy
    // when the building has animated textures.
    void copy_range(BoundedList& list, GuestFunction* texture_copy, int cursor_register, uint32_t start, uint32_t end,
                    uint32_t anims, uint32_t anims_end) {
        if (anims == anims_end) {
            list.copy(start, end);
            return;
        }
        if (start < end) list.need(((end - start) + 7u) & ~7u);
        qv::KeepRegisters keep(ctx_, {});
        ctx_->set_u32(qv::reg::t7, start);
        ctx_->set_u32(qv::reg::s0, end);
        ctx_->set_u32(qv::reg::t1, anims);
        ctx_->set_u32(qv::reg::t2, anims_end);
        ctx_->set_u32(cursor_register, list.cursor());
        texture_copy(rdram_, ctx_);
        list.set_cursor(ctx_->u32(cursor_register));
    }

    // Step 2.8: the part entries.
    void draw_parts(uint32_t b, uint32_t type, uint32_t anims, uint32_t anims_end) {
        const uint32_t end = BuildingType::section(rdram_, type, BuildingType::kPartEntriesEnd);
        bool first = true;
        for (uint32_t entry = BuildingType::section(rdram_, type, BuildingType::kPartEntriesStart); entry < end;) {
            const uint32_t count = qv::read_u32(rdram_, entry);
            const uint32_t next = entry + 20 + 4 * count;
            if (!conditions_hold(b, entry, count)) {
                first = false;
                entry = next;
                continue;
            }
            const uint32_t i = qv::read_u16(rdram_, entry + 4) - 1u;
            const bool falling = qv::read_u16(rdram_, b + BuildingRecord::kFalling + 2 * i) != 0;
            uint32_t matrix = 0;
            if (falling) matrix = advance_fall(b, type, i);
            const uint32_t ranges = entry + 4 + 4 * count;
            auto range = [&](uint32_t k) { return type + qv::read_u32(rdram_, ranges + 4 * k); };
            copy_range(sub_a_, func_802BE228, qv::reg::a2, range(0), range(1), anims, anims_end);
            if (falling) {
                sub_a_.push(0xBD000000, 0);
                sub_b_.push(kMtxPushMultiply, matrix);
            }
            copy_range(sub_b_, func_802BE3C8, qv::reg::t0, range(2), range(3), anims, anims_end);
            if (falling) sub_b_.push(0xBD000000, 0);
            if (first) return;
            entry = next;
        }
    }

    // A falling part: one more frame of its fall; the frame whose drop
    // reaches the part's depth ends it. Returns the part's matrix (physical),
    // already appended to sub-list A.
    uint32_t advance_fall(uint32_t b, uint32_t type, uint32_t i) {
        const uint32_t counter = b + BuildingRecord::kFallFrames + 2 * i;
        const uint32_t n = qv::read_u16(rdram_, counter) + 1u;
        qv::write_u16(rdram_, counter, static_cast<uint16_t>(n));
        const int32_t frames = static_cast<int32_t>(n);
        const int32_t drop = qv::neg32(qv::mul32(qv::mul32(kFallDropPerFrame, frames), frames));
        const uint32_t depth = qv::read_u16(rdram_, BuildingType::section(rdram_, type, BuildingType::kFallDepths) + 2 * i);
        if (qv::neg32(static_cast<int32_t>(depth << 16)) >= drop) {
            qv::KeepRegisters keep(ctx_, {});
            qv::write_u16(rdram_, b + BuildingRecord::kFalling + 2 * i, 0);
            ctx_->set_u32(qv::reg::v0, b);
            ctx_->set_u32(qv::reg::a3, i);
            func_802BFD1C(rdram_, ctx_);
            gCameraShakeFrames.set(rdram_, kShakeFrames);
            gCameraShakeAmplitude.set(rdram_, kShakeAmount);
            qv::write_u8(rdram_, b + BuildingRecord::kDamage + i, kWrecked);
            ctx_->set_u32(qv::reg::a3, i);
            func_802BD85C(rdram_, ctx_);
        }
        sub_a_.need(8);
        qv::KeepRegisters keep(ctx_, {});
        ctx_->set_u32(qv::reg::v0, b);
        ctx_->set_u32(qv::reg::a3, 2 * i);
        ctx_->set_s32(qv::reg::s6, drop);
        func_802BE574(rdram_, ctx_);
        const uint32_t matrix = ctx_->u32(qv::reg::s5);
        sub_a_.push(kMtxPushMultiply, matrix);
        return matrix;
    }

    // Step 4: the effect records' commands, then the ends of both main lists.
    void finish() {
        ctx_->set_u32(qv::reg::a0, main_a_.cursor());
        ctx_->set_u32(qv::reg::a1, main_b_.cursor());
        func_802C12E0(rdram_, ctx_);
        main_a_.set_cursor(ctx_->u32(qv::reg::a0));
        main_b_.set_cursor(ctx_->u32(qv::reg::a1));
        main_a_.push(0xB8000000, 0);
        main_b_.push(0xB8000000, 0);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    BoundedList main_a_, main_b_, sub_a_, sub_b_;
    uint32_t matrix_base_ = 0, matrix_pool_ = 0, effect_list_a_ = 0, effect_list_b_ = 0;
    uint32_t moving_dropped_ = 0;  // moving buildings left out for want of a matrix
};

// The fixed-point builders of the fall matrix: a factor into t3, then
// s2 := s2 x a0.
void fall_translation(uint8_t* rdram, GuestCpuContext* ctx, uint32_t into, int32_t x, int32_t y, int32_t z) {
    ctx->set_u32(qv::reg::t3, into);
    ctx->set_s32(qv::reg::t0, x);
    ctx->set_s32(qv::reg::t1, y);
    ctx->set_s32(qv::reg::t2, z);
    func_802ACA60(rdram, ctx);
}

void fall_multiply(uint8_t* rdram, GuestCpuContext* ctx, uint32_t matrix) {
    ctx->set_u32(qv::reg::s2, matrix);
    ctx->set_u32(qv::reg::a0, kFallScratch);
    func_802ACCCC(rdram, ctx);
}

void fall_rotation(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* builder, uint32_t matrix, int32_t angle) {
    ctx->set_u32(qv::reg::t3, kFallScratch);
    ctx->set_s32(qv::reg::t0, angle);
    builder(rdram, ctx);
    fall_multiply(rdram, ctx, matrix);
}

// n x rate, with 0xFFF added to a negative product.
int32_t fall_angle(uint32_t n, int32_t rate) {
    const int32_t angle = qv::mul32(static_cast<int32_t>(n), rate);
    return angle < 0 ? qv::add32(angle, 0xFFF) : angle;
}

}  // namespace

// The pass: a0..a3 = main list A, main list B, sub-list A, sub-list B; stack
// +0x10 = the frame block, +0x14 = the moving-building matrix pool, +0x18 and
// +0x1C = the two effect lists. No result.
QV_GUEST_FUNCTION(0x802BD1F8, func_802BD1F8) {
    qv::KeepRegisters keep(ctx, {});
    BuildingsPass(rdram, ctx).run();
}

// The kind-56 gate: t1 = 1 in level 50 while the save record has not played
// it through, else 0.
QV_GUEST_FUNCTION(0x802BD8C8, func_802BD8C8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1}));
    bool shut = false;
    if (gCurrentLevel.get(rdram) == static_cast<int32_t>(kBuildingsGateLevel)) {
        qv::call_guest(rdram, ctx, func_80286090, kBuildingsGateLevel);
        shut = qv::result_u32(ctx) == 0;
    }
    ctx->set_u32(qv::reg::t1, shut ? 1 : 0);
}

// The falling-part matrix: v0 = building, a3 = 2 x (part - 1), s6 = drop
// (16.16, negative). T(-P) Rx Ry Rz T(P) T(0, drop, 0) in the next slot of the
// frame's pool; s5 = its physical address.
QV_GUEST_FUNCTION(0x802BE574, func_802BE574) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s5}));
    const uint32_t b = ctx->u32(qv::reg::v0);
    const uint32_t i = ctx->u32(qv::reg::a3) / 2;
    const int32_t drop = ctx->s32(qv::reg::s6);
    const uint32_t slot = gFallMatrixCursor.get(rdram);
    const uint32_t pool_end = fall_pool_end(rdram);
    if (slot > pool_end || kMatrixBytes > pool_end - slot) qv::fatal_event("falling_part_matrices_full", slot);
    gFallMatrixCursor.set(rdram, slot + kMatrixBytes);

    const uint32_t n = qv::read_u16(rdram, b + BuildingRecord::kFallFrames + 2 * i);
    const int32_t ax = fall_angle(n, qv::read_s16(rdram, b + BuildingRecord::kSpinX + 2 * i));
    const int32_t ay = fall_angle(n, qv::read_u16(rdram, b + BuildingRecord::kSpinY + 2 * i));
    const int32_t az = fall_angle(n, qv::read_u16(rdram, b + BuildingRecord::kSpinZ + 2 * i));
    const uint32_t type = qv::read_u32(rdram, b + BuildingRecord::kType);
    const uint32_t pivot = BuildingType::section(rdram, type, BuildingType::kPartPivots) + 8 * i;
    const int32_t px = qv::shift_left(qv::read_s16(rdram, pivot), 16);
    const int32_t py = qv::shift_left(qv::read_s16(rdram, pivot + 2), 16);
    const int32_t pz = qv::shift_left(qv::read_s16(rdram, pivot + 4), 16);

    fall_translation(rdram, ctx, slot, qv::neg32(px), qv::neg32(py), qv::neg32(pz));
    fall_rotation(rdram, ctx, func_802ACBDC, slot, ax);
    fall_rotation(rdram, ctx, func_802ACAC4, slot, ay);
    fall_rotation(rdram, ctx, func_802ACB50, slot, az);
    fall_translation(rdram, ctx, kFallScratch, px, py, pz);
    fall_multiply(rdram, ctx, slot);
    fall_translation(rdram, ctx, kFallScratch, 0, drop, 0);
    fall_multiply(rdram, ctx, slot);
    ctx->set_u32(qv::reg::s2, slot);
    func_802AC8CC(rdram, ctx);
    ctx->set_u32(qv::reg::s5, slot - 0x80000000u);
}

// Fall-end effects of part a3 + 1: the random debris, or each of the type's
// debris templates of that part queued as an effect.
QV_GUEST_FUNCTION(0x802BFD1C, func_802BFD1C) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t b = ctx->u32(qv::reg::v0);
    const uint32_t part = ctx->u32(qv::reg::a3) + 1;
    const uint32_t type = qv::read_u32(rdram, b + BuildingRecord::kType);
    if (qv::read_u8(rdram, type + BuildingType::kDebrisScale) != 0) {
        ctx->set_u32(qv::reg::a3, part);
        func_802BFDAC(rdram, ctx);
        return;
    }
    const uint32_t end = BuildingType::section(rdram, type, BuildingType::kDebrisEnd);
    for (uint32_t t = BuildingType::section(rdram, type, BuildingType::kDebrisStart); t < end;
         t += EffectTemplate::kSize) {
        if (qv::read_u8(rdram, t + EffectTemplate::kPart) != part) continue;
        ctx->set_u32(qv::reg::v1, t);
        func_802C04F0(rdram, ctx);
    }
}

// Random debris of part a3 at its pivot, its cue picked from the table by a
// random number 0..100 and its size scaled by the type's debris byte.
QV_GUEST_FUNCTION(0x802BFDAC, func_802BFDAC) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t b = ctx->u32(qv::reg::v0);
    const uint32_t part = ctx->u32(qv::reg::a3);
    const uint32_t type = qv::read_u32(rdram, b + BuildingRecord::kType);
    const uint32_t pivot = BuildingType::pivot(BuildingType::section(rdram, type, BuildingType::kPartPivots), part);
    const int32_t x = qv::read_s16(rdram, pivot);
    const int32_t z = qv::read_s16(rdram, pivot + 4);
    auto random = [&](int32_t low, int32_t high) {
        ctx->set_s32(qv::reg::a0, low);
        ctx->set_s32(qv::reg::a1, high);
        func_802BFB50(rdram, ctx);
        return ctx->s32(qv::reg::s4);
    };
    const int32_t r = random(0, 100);
    uint32_t row = kDebrisPickTable;
    while (static_cast<int32_t>(qv::read_u16(rdram, row)) <= r) row += kDebrisPickRow;

    const uint32_t t = EffectTemplate::kScratch;  // the random debris' template
    qv::write_s32(rdram, t + EffectTemplate::kX, qv::shift_left(x, 16));
    qv::write_s32(rdram, t + EffectTemplate::kY, qv::shift_left(qv::read_s32(rdram, b + BuildingRecord::kY), 11));
    qv::write_s32(rdram, t + EffectTemplate::kZ, qv::shift_left(z, 16));
    for (uint32_t w = EffectTemplate::kRandomWords; w <= 0x24; w += 4) qv::write_u32(rdram, t + w, 0);
    qv::write_u16(rdram, t + EffectTemplate::kStartDelay, 0);
    qv::write_u8(rdram, t + EffectTemplate::kByte2E, 0);
    qv::write_u8(rdram, t + EffectTemplate::kByte30, 0);
    qv::write_u8(rdram, t + EffectTemplate::kFired, 0);
    qv::write_u8(rdram, t + EffectTemplate::kFired + 1, 0);
    qv::write_u32(rdram, t + EffectTemplate::kSizeB, 0xFC180000);
    const int32_t size = random(qv::read_s32(rdram, row + 4), qv::read_s32(rdram, row + 8));
    qv::write_s32(rdram, t + EffectTemplate::kSizeA,
                  qv::mul32(size, qv::read_u8(rdram, type + BuildingType::kDebrisScale)));
    qv::write_u8(rdram, t + EffectTemplate::kCue, static_cast<uint8_t>(qv::read_u16(rdram, row + 2)));
    ctx->set_u32(qv::reg::v1, t);
    func_802C04F0(rdram, ctx);
}

// Collision cut-off of part a3 + 1: its faces that another part's loss
// exposes stop colliding.
QV_GUEST_FUNCTION(0x802BD85C, func_802BD85C) {
    const uint32_t b = ctx->u32(qv::reg::v0);
    const uint32_t part = ctx->u32(qv::reg::a3) + 1;
    const uint32_t end = qv::read_u32(rdram, b + BuildingRecord::kFacesEnd);
    for (uint32_t face = qv::read_u32(rdram, b + BuildingRecord::kFacesStart); face < end;
         face += StructureRecord::kSize) {
        if (qv::read_u16(rdram, face + StructureRecord::kPart) == part &&
            qv::read_u8(rdram, face + StructureRecord::kExposedBy) != 0) {
            qv::write_u8(rdram, face + StructureRecord::kActive, 0);
        }
    }
}
