// The effects a destroyed building part starts: the flash (its geometry
// drawn again under a fading environment colour), the sink (the part slides
// into the ground with a shake, faster every frame) and the topple (the part
// tips over about a pivot at its base). Each start builds its record's
// private display list once from the part's collected geometry; the
// buildings pass calls the draws every frame until the effect ends, and each
// record then cools down for 3 frames before a start may take it again.
#include <cmath>
#include <utility>
#include <vector>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace BR = BuildingRecord;
namespace BT = BuildingType;

constexpr uint32_t kEffectsToppleByte = 0x07;          // descriptor: 0 flash, non-zero topple
constexpr uint32_t kFlashSubstitutions = 0x802E46C0;   // gFlashSubstitutions: 12 (match, replacement) pairs
constexpr uint32_t kFlashSubstitutionCount = 12;
constexpr uint32_t kSinkingKinds = 0x80305E38;         // gSinkingKinds: s16, ended by a negative value
constexpr uint32_t kSinkCommands = 0x802F4780;         // gSinkCommands: six commands
constexpr uint32_t kSinkCommandCount = 6;
constexpr uint32_t kFlashBudget = 147;
constexpr uint32_t kSinkBudget = 288;
constexpr uint32_t kToppleBudget = 66;
constexpr uint32_t kDestroyedPartValue = 90;  // the destroyed part as its conditions see it
constexpr int16_t kFlashFull = 255;
constexpr int16_t kFlashStep = 20;
constexpr uint8_t kEffectCoolDown = 3;
constexpr uint16_t kSinkAcceleration = 16;
constexpr int32_t kSinkMargin = 100;
constexpr uint32_t kSinkStopStates = 0x40 | 0x400;
constexpr int32_t kToppleLastTilt = 901;
constexpr uint16_t kToppleAcceleration = 15;
constexpr uint8_t kToppleHoldFrames = 5;

uint32_t descriptor_of(const uint8_t* rdram, uint32_t building) { return read_u32(rdram, building + BR::kType); }

// The part's collected geometry: both command ranges of every applying entry
// of the descriptor's part geometry list.
struct CollectedGeometry {
    std::vector<uint64_t> first, second;
};

bool condition_holds(const uint8_t* rdram, uint32_t building, uint32_t destroyed, uint32_t condition) {
    const uint32_t part = read_u16(rdram, condition);
    const uint8_t mode = read_u8(rdram, condition + 2), threshold = read_u8(rdram, condition + 3);
    const uint32_t v = part == destroyed ? kDestroyedPartValue
                       : part >= 1 && part <= BR::kMaxParts ? read_u8(rdram, BR::part_damage(building, part))
                                                            : 0;
    return mode == 0 ? v <= threshold : v >= threshold;
}

// Appends the commands of one range; false when that would pass the budget.
bool collect_range(const uint8_t* rdram, uint32_t descriptor, uint32_t range, std::vector<uint64_t>& out,
                   size_t budget) {
    const uint32_t start = descriptor + read_u32(rdram, range), end = descriptor + read_u32(rdram, range + 4);
    for (uint32_t command = start; command < end; command += 8) {
        if (out.size() == budget) return false;
        out.push_back(static_cast<uint64_t>(read_u32(rdram, command)) << 32 | read_u32(rdram, command + 4));
    }
    return true;
}

// Collects the geometry with one budget for both ranges (shared) or one each.
bool collect_geometry(const uint8_t* rdram, uint32_t building, uint32_t part, bool split, size_t budget,
                      CollectedGeometry& geometry) {
    const uint32_t descriptor = descriptor_of(rdram, building);
    const uint32_t end = BT::section(rdram, descriptor, BT::kPartEntriesEnd);
    for (uint32_t entry = BT::section(rdram, descriptor, BT::kPartEntriesStart); entry < end;) {
        const uint32_t n = read_u32(rdram, entry);
        const uint32_t conditions = entry + 4, ranges = conditions + 4 * n;
        const uint32_t next = ranges + 16;
        bool applies = n >= 1 && read_u16(rdram, conditions) == part;
        for (uint32_t k = 0; applies && k < n; ++k) applies = condition_holds(rdram, building, part, conditions + 4 * k);
        if (applies) {
            std::vector<uint64_t>& second = split ? geometry.second : geometry.first;
            if (!collect_range(rdram, descriptor, ranges, geometry.first, budget)) return false;
            if (!collect_range(rdram, descriptor, ranges + 8, second, budget)) return false;
        }
        entry = next;
    }
    return true;
}

void push64(GfxCursor& c, uint64_t command) {
    c.push(static_cast<uint32_t>(command >> 32), static_cast<uint32_t>(command));
}

uint64_t substituted(uint8_t* rdram, GuestCpuContext* ctx, uint64_t command) {
    KeepRegisters keep(ctx, {});
    ctx->gpr[reg::t4] = command;
    func_802C0C64(rdram, ctx);
    return ctx->gpr[reg::t4];
}

void emit_segment_9(GfxCursor& c, uint32_t descriptor) {
    f3d::segment(c, 9, physical_address(descriptor + BT::kGeometryBase));
}

int32_t random_between(uint8_t* rdram, GuestCpuContext* ctx, int32_t low, int32_t high) {
    KeepRegisters keep(ctx, {});
    ctx->set_s32(reg::a0, low);
    ctx->set_s32(reg::a1, high);
    func_802BFB50(rdram, ctx);
    return ctx->s32(reg::s4);
}

// The 12-bit heading of the topple from the pivot toward the contact point.
int32_t topple_heading(uint8_t* rdram, GuestCpuContext* ctx, int32_t px, int32_t pz) {
    const int32_t qx = read_s32(rdram, CollisionQuery::field(CollisionQuery::kX));
    const int32_t qz = read_s32(rdram, CollisionQuery::field(CollisionQuery::kZ));
    const int64_t dx = static_cast<int64_t>(qx) - px, dz = static_cast<int64_t>(qz) - pz;
    const float d = std::sqrt(static_cast<float>(dx * dx + dz * dz));
    int32_t theta = 0;
    // A contact point on the pivot has no direction: the heading is fixed at theta 0.
    if (d != 0.0f) {
        auto angle = [&](int64_t along) {
            KeepRegisters keep(ctx, {});
            ctx->set_s32(reg::v1, round_w(static_cast<float>(static_cast<float>(along) / d) * 65536.0f));
            func_802AD7FC(rdram, ctx);
            return ctx->s32(reg::fp) >> 4;
        };
        if (dx >= 0 && dz >= 0) theta = angle(dx);
        else if (dx >= 0) theta = 0x400 + angle(-dz);
        else if (dz < 0) theta = 0x800 + angle(-dx);
        else theta = 0xC00 + angle(dz);
    }
    int32_t heading = theta - 0x400;
    if (heading < 0) heading += 0xFFF;
    return heading;
}

}  // namespace

}  // namespace qv::vehicles

namespace vh = qv::vehicles;
using qv::reg::t3;
using qv::reg::t9;

// Flash start: t9 = building, t3 = destroyed part.
QV_GUEST_FUNCTION(0x802C09B8, func_802C09B8) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(t9), part = ctx->u32(t3);
    const uint32_t descriptor = vh::descriptor_of(rdram, building);
    if (qv::read_u8(rdram, descriptor + vh::kEffectsToppleByte) != 0) return;
    uint32_t record = 0;
    for (uint32_t i = 0; i < FlashRecord::kCount && record == 0; ++i) {
        const uint32_t r = FlashRecord::at(i);
        if (qv::read_s16(rdram, r + FlashRecord::kFade) == 0 && qv::read_u8(rdram, r + FlashRecord::kCoolDown) == 0)
            record = r;
    }
    if (record == 0) return;
    vh::CollectedGeometry geometry;
    if (!vh::collect_geometry(rdram, building, part, false, vh::kFlashBudget, geometry)) return;
    qv::GfxCursor c(rdram, record + FlashRecord::kList);
    vh::emit_segment_9(c, descriptor);
    for (uint64_t command : geometry.first) vh::push64(c, vh::substituted(rdram, ctx, command));
    qv::f3d::end_list(c);
    qv::write_s16(rdram, record + FlashRecord::kFade, vh::kFlashFull);
}

// Command substitution: t4 = a 64-bit command, replaced by its pair's
// replacement when it equals one of the pairs' match words.
QV_GUEST_FUNCTION(0x802C0C64, func_802C0C64) {
    const uint64_t command = ctx->gpr[qv::reg::t4];
    for (uint32_t i = 0; i < vh::kFlashSubstitutionCount; ++i) {
        const uint32_t pair = vh::kFlashSubstitutions + 16 * i;
        if (qv::read_u64(rdram, pair) == command) {
            ctx->gpr[qv::reg::t4] = qv::read_u64(rdram, pair + 8);
            return;
        }
    }
}

// Flash draw: v0 = the display-list write pointer, advanced past the end command.
QV_GUEST_FUNCTION(0x802C08C4, func_802C08C4) {
    qv::GfxCursor c(rdram, ctx->u32(qv::reg::v0));
    for (uint32_t i = 0; i < FlashRecord::kCount; ++i) {
        const uint32_t record = FlashRecord::at(i);
        const int16_t fade = qv::read_s16(rdram, record + FlashRecord::kFade);
        if (fade > vh::kFlashStep) {
            const int16_t now = static_cast<int16_t>(fade - vh::kFlashStep);
            qv::write_s16(rdram, record + FlashRecord::kFade, now);
            qv::f3d::pipe_sync(c);
            qv::f3d::set_env_color(c, static_cast<uint32_t>(now));
            qv::f3d::call_list(c, qv::physical_address(record));
        } else if (fade > 0) {
            qv::write_s16(rdram, record + FlashRecord::kFade, 0);
            qv::write_u8(rdram, record + FlashRecord::kCoolDown, vh::kEffectCoolDown);
        } else {
            const uint8_t cool = qv::read_u8(rdram, record + FlashRecord::kCoolDown);
            if (cool != 0) qv::write_u8(rdram, record + FlashRecord::kCoolDown, cool - 1);
        }
    }
    qv::f3d::end_list(c);
    ctx->set_u32(qv::reg::v0, c.address());
}

// Sink start: t9 = building, t3 = destroyed part.
QV_GUEST_FUNCTION(0x802C0E8C, func_802C0E8C) {
    namespace SK = SinkRecord;
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(t9), part = ctx->u32(t3);
    if ((gGameStateLo.get(rdram) & vh::kSinkStopStates) != 0) return;
    const int32_t kind = qv::read_s32(rdram, building + BuildingRecord::kKind);
    bool sinks = false;
    for (uint32_t entry = vh::kSinkingKinds; !sinks; entry += 2) {
        const int16_t listed = qv::read_s16(rdram, entry);
        if (listed < 0) break;
        sinks = listed == kind;
    }
    if (!sinks) return;
    const uint32_t record = SK::kInstance;
    if (qv::read_u8(rdram, record + SK::kActive) != 0 || qv::read_u8(rdram, record + SK::kCoolDown) != 0) return;
    const uint32_t descriptor = vh::descriptor_of(rdram, building);
    vh::CollectedGeometry geometry;
    if (!vh::collect_geometry(rdram, building, part, false, vh::kSinkBudget, geometry)) return;
    {
        qv::KeepRegisters quad(ctx, {});
        ctx->set_u32(qv::reg::v0, descriptor);
        ctx->set_u32(qv::reg::v1, record);
        func_802C1214(rdram, ctx);
    }
    qv::GfxCursor c(rdram, record + SK::kList);
    vh::emit_segment_9(c, descriptor);
    qv::f3d::segment(c, 11, qv::physical_address(record + SK::kVertices));
    for (uint32_t k = 0; k < vh::kSinkCommandCount; ++k) vh::push64(c, qv::read_u64(rdram, vh::kSinkCommands + 8 * k));
    qv::f3d::matrix(c, qv::f3d::kMtxPush, qv::segmented_address(12, 0));
    for (uint64_t command : geometry.first) vh::push64(c, command);
    qv::f3d::pop_matrix(c);
    qv::f3d::end_list(c);
    const uint32_t heights = BuildingType::section(rdram, descriptor, BuildingType::kHeightsStart);
    const int32_t height = qv::read_s16(rdram, heights + 2 * (part - 1)) * 32;
    qv::write_s32(rdram, record + SK::kOffset, 0);
    qv::write_s32(rdram, record + SK::kLimit, qv::sub32(height, qv::read_s32(rdram, building + BuildingRecord::kY)));
    qv::write_u16(rdram, record + SK::kSpeed, 0);
    qv::write_u8(rdram, record + SK::kActive, 1);
}

// Sink base quad: t9 = building, v0 = descriptor, v1 = sink record; four
// vertices 100 units outside the footprint's corners at the building's base.
QV_GUEST_FUNCTION(0x802C1214, func_802C1214) {
    const uint32_t building = ctx->u32(t9), descriptor = ctx->u32(qv::reg::v0), record = ctx->u32(qv::reg::v1);
    const uint32_t footprint = BuildingType::section(rdram, descriptor, BuildingType::kFootprint);
    const int32_t x0 = qv::read_s16(rdram, footprint), z0 = qv::read_s16(rdram, footprint + 2);
    const int32_t x1 = qv::read_s16(rdram, footprint + 4), z1 = qv::read_s16(rdram, footprint + 6);
    const int16_t y = static_cast<int16_t>(qv::read_s32(rdram, building + BuildingRecord::kY) >> 5);
    const int32_t m = vh::kSinkMargin;
    const int32_t corners[4][2] = {{x0 - m, z0 - m}, {x1 + m, z0 - m}, {x0 - m, z1 + m}, {x1 + m, z1 + m}};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = record + SinkRecord::kVertices + 16 * v;
        qv::write_s16(rdram, vertex, static_cast<int16_t>(corners[v][0]));
        qv::write_s16(rdram, vertex + 2, y);
        qv::write_s16(rdram, vertex + 4, static_cast<int16_t>(corners[v][1]));
    }
}

// Sink draw: v0 = the display-list write pointer, advanced past the end command.
QV_GUEST_FUNCTION(0x802C0CBC, func_802C0CBC) {
    namespace SK = SinkRecord;
    const uint32_t record = SK::kInstance;
    qv::GfxCursor c(rdram, ctx->u32(qv::reg::v0));
    gBuildingSinking.set(rdram, 0);
    if (qv::read_u8(rdram, record + SK::kActive) != 0) {
        const uint16_t speed = static_cast<uint16_t>(qv::read_u16(rdram, record + SK::kSpeed) + vh::kSinkAcceleration);
        qv::write_u16(rdram, record + SK::kSpeed, speed);
        const int32_t candidate = qv::add32(qv::read_s32(rdram, record + SK::kOffset), speed);
        if (candidate < qv::read_s32(rdram, record + SK::kLimit)) {
            qv::write_s32(rdram, record + SK::kOffset, candidate);
            gBuildingSinking.set(rdram, 1);
            const int32_t x = vh::random_between(rdram, ctx, -32, 32);
            const int32_t z = vh::random_between(rdram, ctx, -32, 32);
            const uint32_t matrix = record + SK::kMatrices + (gFrameIndex.get(rdram) == 0 ? 0 : 64);
            {
                qv::KeepRegisters build(ctx, {});
                ctx->set_u32(qv::reg::t3, matrix);
                ctx->set_s32(qv::reg::t0, qv::mul32(x, 4096));
                ctx->set_s32(qv::reg::t1, -qv::mul32(candidate, 2048));
                ctx->set_s32(qv::reg::t2, qv::mul32(z, 4096));
                func_802ACA60(rdram, ctx);
                ctx->set_u32(qv::reg::s2, matrix);
                func_802AC8CC(rdram, ctx);
            }
            qv::f3d::pipe_sync(c);
            qv::f3d::segment(c, 12, qv::physical_address(matrix));
            qv::f3d::call_list(c, qv::physical_address(record));
        } else {
            qv::write_u8(rdram, record + SK::kActive, 0);
            qv::write_u8(rdram, record + SK::kCoolDown, vh::kEffectCoolDown);
        }
    } else {
        const uint8_t cool = qv::read_u8(rdram, record + SK::kCoolDown);
        if (cool != 0) qv::write_u8(rdram, record + SK::kCoolDown, cool - 1);
    }
    qv::f3d::end_list(c);
    ctx->set_u32(qv::reg::v0, c.address());
}

// Topple start: t9 = building, t3 = destroyed part.
QV_GUEST_FUNCTION(0x802C1438, func_802C1438) {
    namespace TR = ToppleRecord;
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(t9), part = ctx->u32(t3);
    const uint32_t descriptor = vh::descriptor_of(rdram, building);
    if (qv::read_u8(rdram, descriptor + vh::kEffectsToppleByte) == 0) return;
    {
        qv::KeepRegisters test(ctx, {});
        func_802C1A28(rdram, ctx);
        if (ctx->u32(qv::reg::a2) != 0) return;
    }
    uint32_t index = TR::kCount;
    for (uint32_t i = 0; i < TR::kCount && index == TR::kCount; ++i) {
        if (qv::read_u8(rdram, TR::at(i) + TR::kActive) == 0 && qv::read_u8(rdram, TR::at(i) + TR::kCoolDown) == 0)
            index = i;
    }
    if (index == TR::kCount) return;
    const uint32_t record = TR::at(index);
    vh::CollectedGeometry geometry;
    if (!vh::collect_geometry(rdram, building, part, true, vh::kToppleBudget, geometry)) return;
    qv::write_u32(rdram, record + TR::kGeometryBase, descriptor + BuildingType::kGeometryBase);
    for (const auto& [list, commands] : {std::pair{TR::kListA, &geometry.first}, std::pair{TR::kListB, &geometry.second}}) {
        qv::GfxCursor c(rdram, record + list);
        qv::f3d::matrix(c, qv::f3d::kMtxPush, qv::segmented_address(2, 64 * index));
        for (uint64_t command : *commands) vh::push64(c, command);
        qv::f3d::pop_matrix(c);
        qv::f3d::end_list(c);
    }
    qv::write_u8(rdram, record + TR::kActive, 1);
    qv::write_u16(rdram, record + TR::kTilt, 0);
    qv::write_u16(rdram, record + TR::kTiltSpeed, 1);
    qv::write_u8(rdram, record + TR::kHold, 0);
    const uint32_t pivot = BuildingType::pivot(BuildingType::section(rdram, descriptor, BuildingType::kPartPivots), part);
    const int16_t px = qv::read_s16(rdram, pivot), pz = qv::read_s16(rdram, pivot + 4);
    qv::write_s16(rdram, record + TR::kPivot, px);
    qv::write_s16(rdram, record + TR::kPivot + 2,
                  static_cast<int16_t>(qv::read_s32(rdram, building + BuildingRecord::kY) >> 5));
    qv::write_s16(rdram, record + TR::kPivot + 4, pz);
    qv::write_u16(rdram, record + TR::kHeading, static_cast<uint16_t>(vh::topple_heading(rdram, ctx, px * 32, pz * 32)));
}

// Lowest-part test: t9 = building, t3 = part. a2 = the number of order-table
// entries below the part's own, 0 when the part is lowest.
QV_GUEST_FUNCTION(0x802C1A28, func_802C1A28) {
    const uint32_t descriptor = vh::descriptor_of(rdram, ctx->u32(t9));
    const uint32_t table = descriptor + qv::read_u32(rdram, descriptor + BuildingType::kPartEntriesEnd);
    const int32_t entries = qv::read_s16(rdram, descriptor);
    const int16_t own = qv::read_s16(rdram, table + 2 * (ctx->u32(t3) - 1));
    uint32_t below = 0;
    for (int32_t i = 0; i < entries; ++i) below += qv::read_s16(rdram, table + 2 * i) < own ? 1 : 0;
    ctx->set_u32(qv::reg::a2, below);
}

// Topple draw: a0, a1 = the two display-list write pointers, advanced.
QV_GUEST_FUNCTION(0x802C12E0, func_802C12E0) {
    namespace TR = ToppleRecord;
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0, qv::reg::a1}));
    qv::GfxCursor one(rdram, ctx->u32(qv::reg::a0)), two(rdram, ctx->u32(qv::reg::a1));
    for (uint32_t i = 0; i < TR::kCount; ++i) {
        const uint32_t record = TR::at(i);
        const uint32_t matrix = gBuildingMatrixBase.get(rdram) + 64 * i;
        if (qv::read_u8(rdram, record + TR::kActive) == 0) {
            const uint8_t cool = qv::read_u8(rdram, record + TR::kCoolDown);
            if (cool != 0) qv::write_u8(rdram, record + TR::kCoolDown, cool - 1);
            continue;
        }
        const uint16_t speed = qv::read_u16(rdram, record + TR::kTiltSpeed);
        const int32_t t = qv::read_u16(rdram, record + TR::kTilt) + speed;
        if (t < vh::kToppleLastTilt) {
            qv::write_u16(rdram, record + TR::kTiltSpeed, static_cast<uint16_t>(speed + vh::kToppleAcceleration));
            qv::write_u16(rdram, record + TR::kTilt, static_cast<uint16_t>(t));
        } else {
            const uint8_t hold = static_cast<uint8_t>(qv::read_u8(rdram, record + TR::kHold) + 1);
            qv::write_u8(rdram, record + TR::kHold, hold);
            if (hold > vh::kToppleHoldFrames) {
                qv::write_u8(rdram, record + TR::kActive, 0);
                qv::write_u8(rdram, record + TR::kCoolDown, vh::kEffectCoolDown);
                continue;
            }
        }
        {
            qv::KeepRegisters build(ctx, {});
            qv::call_guest(rdram, ctx, func_8026A454, static_cast<int32_t>(qv::read_s16(rdram, record + TR::kPivot)),
                           static_cast<int32_t>(qv::read_s16(rdram, record + TR::kPivot + 2)),
                           static_cast<int32_t>(qv::read_s16(rdram, record + TR::kPivot + 4)), t,
                           static_cast<uint32_t>(qv::read_u16(rdram, record + TR::kHeading)), matrix);
        }
        const uint32_t base = qv::physical_address(qv::read_u32(rdram, record + TR::kGeometryBase));
        qv::f3d::segment(one, 9, base);
        qv::f3d::call_list(one, qv::physical_address(record + TR::kListA));
        qv::f3d::segment(two, 9, base);
        qv::f3d::call_list(two, qv::physical_address(record + TR::kListB));
    }
    ctx->set_u32(qv::reg::a0, one.address());
    ctx->set_u32(qv::reg::a1, two.address());
}
