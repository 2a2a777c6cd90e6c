// Routines over the level's building list: whether every target building is
// destroyed and how many are, the pending target nearest to the route
// object, the recount that writes the level's progress counters, and the
// packed bit form of the building damage and the collected RDU beacons with
// its writer, its reader and the preset writer for a level.
//
// The packed form goes into a 60-byte buffer: the writers write at most 60
// bytes but return the full length, so that the caller's check still sees it.
#include <algorithm>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/world_queries.h"

namespace qv::vehicles {

namespace {

namespace BR = BuildingRecord;
namespace BT = BuildingType;

constexpr uint32_t kLevelPresetPercent = 0x803063F0;  // gLevelPresetPercent: a byte per level from 1
constexpr uint32_t kPackedRoom = 60;                  // gDamageBuffer
constexpr uint32_t kNoTarget = 9999999;
constexpr int32_t kTallySpecialKind = 56;
constexpr uint8_t kTallyWrecked = 100;
constexpr uint8_t kStrengthUncounted = 255;
constexpr uint8_t kStrengthMoneyOnly = 1;
constexpr uint32_t kTargetsOnlyLevel = 5;

uint32_t buildings_end(const uint8_t* rdram) { return std::min(gWord_803F7654.get(rdram), BR::at(BR::kRoom)); }
uint32_t descriptor_of(const uint8_t* rdram, uint32_t building) { return read_u32(rdram, building + BR::kType); }
uint8_t strength_of(const uint8_t* rdram, uint32_t building) {
    return read_u8(rdram, descriptor_of(rdram, building) + BT::kClass);
}
uint32_t parts_of(const uint8_t* rdram, uint32_t building) {
    return std::min<uint32_t>(read_u8(rdram, building + BR::kPartCount), BR::kMaxParts);
}
bool wrecked(const uint8_t* rdram, uint32_t building, uint32_t part) {
    return read_u8(rdram, BR::part_damage(building, part)) == kTallyWrecked;
}

bool target_destroyed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t0, building + BR::kSize);
    func_802BD064(rdram, ctx);
    return ctx->u32(reg::v0) == 1;
}

// Bits packed most significant first, a partial byte filled up with zeros.
class BitWriter {
public:
    void bit(bool set) {
        if (used_ == 0) bytes_.push_back(0);
        if (set) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
        used_ = (used_ + 1) & 7;
    }
    void fresh_byte() { used_ = 0; }
    // Writes at most the buffer's room and returns the full length.
    uint32_t write(uint8_t* rdram, uint32_t destination) const {
        for (uint32_t i = 0; i < bytes_.size() && i < kPackedRoom; ++i) write_u8(rdram, destination + i, bytes_[i]);
        return static_cast<uint32_t>(bytes_.size());
    }

private:
    std::vector<uint8_t> bytes_;
    uint32_t used_ = 0;
};

class BitReader {
public:
    BitReader(const uint8_t* rdram, uint32_t source) : rdram_(rdram), at_(source) {}
    bool bit() {
        const bool set = (read_u8(rdram_, at_) & (0x80 >> used_)) != 0;
        if (++used_ == 8) {
            used_ = 0;
            ++at_;
        }
        return set;
    }
    void fresh_byte() {
        if (used_ != 0) {
            used_ = 0;
            ++at_;
        }
    }

private:
    const uint8_t* rdram_;
    uint32_t at_;
    uint32_t used_ = 0;
};

uint32_t rdu_collected(uint8_t* rdram, GuestCpuContext* ctx, uint32_t beacon) {
    KeepRegisters keep(ctx, {});
    call_guest(rdram, ctx, func_8026FE6C, beacon);
    return result_u32(ctx);
}

}  // namespace

}  // namespace qv::vehicles

namespace vh = qv::vehicles;
namespace BR = BuildingRecord;

// All targets destroyed: v0 = 1 when every target building passes the
// target-destroyed test (also with no targets), else 0.
QV_GUEST_FUNCTION(0x802C1AA0, func_802C1AA0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        if (qv::read_u8(rdram, b + BR::kTarget) != 0 && !vh::target_destroyed(rdram, ctx, b)) {
            ctx->set_u32(qv::reg::v0, 0);
            return;
        }
    }
    ctx->set_u32(qv::reg::v0, 1);
}

// Destroyed targets: v0 = the number of target buildings that pass the test.
QV_GUEST_FUNCTION(0x802C1B1C, func_802C1B1C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    uint32_t count = 0;
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize)
        if (qv::read_u8(rdram, b + BR::kTarget) != 0 && vh::target_destroyed(rdram, ctx, b)) ++count;
    ctx->set_u32(qv::reg::v0, count);
}

// Nearest pending target from the route object: v0 = its distance (also in
// gTargetDistance), 9999999 when there is none; gTargetPoint its point.
QV_GUEST_FUNCTION(0x802C1B9C, func_802C1B9C) {
    const int32_t rx = qv::read_s32(rdram, gRouteObjectPos.at(0)), ry = qv::read_s32(rdram, gRouteObjectPos.at(1)),
                  rz = qv::read_s32(rdram, gRouteObjectPos.at(2));
    uint32_t best = vh::kNoTarget;
    auto distance = [&](uint32_t point) {
        return static_cast<uint32_t>(vh::world_distance(rdram, ctx, rx, ry, rz, qv::read_s32(rdram, point),
                                                        qv::read_s32(rdram, point + 4), qv::read_s32(rdram, point + 8)));
    };
    auto choose = [&](int32_t x, int32_t z) {
        qv::write_s32(rdram, gTargetPoint.at(0), x);
        qv::write_s32(rdram, gTargetPoint.at(2), z);
    };
    // 1. Target buildings still pending.
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        if (qv::read_u8(rdram, b + BR::kTarget) == 0 || qv::read_u8(rdram, b + BR::kDestroyed) != 0) continue;
        if (vh::target_destroyed(rdram, ctx, b)) continue;
        const uint32_t d = distance(b + BR::kX);
        if (qv::read_s32(rdram, b + BR::kZ) < rz && static_cast<uint32_t>(qv::read_s32(rdram, b + BR::kRadius)) < d)
            continue;
        if (d >= best) continue;
        best = d;
        choose(qv::read_s32(rdram, b + BR::kCentreX), qv::read_s32(rdram, b + BR::kCentreZ));
        qv::write_s32(rdram, gTargetPoint.at(1), qv::read_s32(rdram, b + BR::kY));
    }
    // 2. The level object module's target records not yet done.
    for (uint32_t i = 0; i < vh::objective_count(rdram); ++i) {
        const uint32_t record = ObjectiveRecord::at(i);
        if (qv::read_u8(rdram, record + ObjectiveRecord::kDone) != 0) continue;
        const uint32_t d = distance(record);
        if (d >= best) continue;
        best = d;
        choose(qv::read_s32(rdram, record + ObjectiveRecord::kX), qv::read_s32(rdram, record + ObjectiveRecord::kZ));
    }
    // 3. The objective targets of this level ahead of the route object whose groups still stand.
    for (uint32_t record = MarkerQuad::kFirst;; record += MarkerQuad::kSize) {
        const int8_t level = qv::read_s8(rdram, record + MarkerQuad::kLevel);
        if (level == -1) break;
        if (level != gCurrentLevel.get(rdram) || qv::read_s32(rdram, record + MarkerQuad::kZ) < rz) continue;
        const uint32_t d = distance(record);
        if (d >= best || !vh::any_group_standing(rdram, ctx, record + MarkerQuad::kGroups)) continue;
        best = d;
        choose(qv::read_s32(rdram, record + MarkerQuad::kX), qv::read_s32(rdram, record + MarkerQuad::kZ));
    }
    gTargetDistance.set(rdram, best);
    ctx->set_u32(qv::reg::v0, best);
}

// Building recount: a0 = 0 for every building, else the target buildings
// only. Writes the building total, the destroyed count and the money.
QV_GUEST_FUNCTION(0x802C1DD0, func_802C1DD0) {
    const bool targets_only = ctx->u32(qv::reg::a0) != 0;
    uint32_t buildings = 0, destroyed = 0, money = 0;
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        if (targets_only) {
            if (qv::read_u8(rdram, b + BR::kTarget) == 0) continue;
            gLastTargetKind.set(rdram, qv::read_u32(rdram, b + BR::kKind));
        }
        const uint8_t strength = vh::strength_of(rdram, b);
        if (strength == vh::kStrengthUncounted) continue;
        if (strength != vh::kStrengthMoneyOnly) ++buildings;
        if (qv::read_u8(rdram, b + BR::kDestroyed) != 0 || gRecountAllDestroyed.get(rdram) != 0) {
            if (strength != vh::kStrengthMoneyOnly) ++destroyed;
            money += qv::read_u32(rdram, vh::descriptor_of(rdram, b) + BuildingType::kMoneyValue);
        }
    }
    gBuildingsTotal.set(rdram, static_cast<uint8_t>(buildings));
    qv::write_u8(rdram, Tally::kCurrent + Tally::kBuildingsDestroyed, static_cast<uint8_t>(destroyed));
    qv::write_u32(rdram, Tally::kCurrent + Tally::kMoney, money);
    gRecountAllDestroyed.set(rdram, 0);
}

// Pack: a0 = destination; v0 = the length of the packed form.
QV_GUEST_FUNCTION(0x802C4A40, func_802C4A40) {
    const uint32_t destination = ctx->u32(qv::reg::a0);
    vh::BitWriter bits;
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize)
        for (uint32_t part = 1; part <= vh::parts_of(rdram, b); ++part) bits.bit(vh::wrecked(rdram, b, part));
    bits.fresh_byte();
    for (uint32_t beacon = 0; beacon < gRduTotal.get(rdram); ++beacon) bits.bit(vh::rdu_collected(rdram, ctx, beacon) != 0);
    ctx->set_u32(qv::reg::v0, bits.write(rdram, destination));
}

// Unpack: a0 = source. Part damage, rubble, destroyed bytes, faces, the
// runners to restore and the collected beacons.
QV_GUEST_FUNCTION(0x802C4BF0, func_802C4BF0) {
    namespace SR = StructureRecord;
    vh::BitReader bits(rdram, ctx->u32(qv::reg::a0));
    int32_t restore = 0;
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        const uint32_t descriptor = vh::descriptor_of(rdram, b);
        const uint32_t indestructible = qv::read_u8(rdram, descriptor + BuildingType::kProtectedPart);
        bool any = false, all_others = true;
        for (uint32_t part = 1; part <= vh::parts_of(rdram, b); ++part) {
            if (bits.bit()) {
                qv::write_u8(rdram, BR::part_damage(b, part), vh::kTallyWrecked);
                qv::KeepRegisters keep(ctx, {});
                ctx->set_u32(qv::reg::t9, b);
                ctx->set_u32(qv::reg::t3, part);
                func_802BF1F0(rdram, ctx);
                any = true;
            } else {
                qv::write_u8(rdram, BR::part_damage(b, part), 0);
                if (part != indestructible) all_others = false;
            }
        }
        qv::write_u8(rdram, b + BR::kDestroyed, all_others ? 1 : 0);
        if (any) restore += qv::read_u8(rdram, descriptor + BuildingType::kTrackerSymbol);
    }
    gTrackerRestoreCount.set(rdram, restore);
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        const uint32_t faces_end = qv::read_u32(rdram, b + BR::kFacesEnd);
        for (uint32_t part = 1; part <= vh::parts_of(rdram, b); ++part) {
            if (!vh::wrecked(rdram, b, part)) continue;
            for (uint32_t face = qv::read_u32(rdram, b + BR::kFacesStart); face < faces_end; face += SR::kSize) {
                const uint32_t own = qv::read_u16(rdram, face + SR::kPart);
                if (own == part) qv::write_u8(rdram, face + SR::kActive, 0);
                const bool own_wrecked = own >= 1 && own <= BR::kMaxParts && vh::wrecked(rdram, b, own);
                if (qv::read_u8(rdram, face + SR::kExposedBy) == part && !own_wrecked)
                    qv::write_u8(rdram, face + SR::kActive, 1);
            }
        }
    }
    bits.fresh_byte();
    for (uint32_t beacon = 0; beacon < gRduTotal.get(rdram); ++beacon)
        if (bits.bit()) qv::call_guest(rdram, ctx, func_8026FE8C, beacon);
}

// Level preset: a0 = destination, a1 = level (from 1); v0 = the length.
QV_GUEST_FUNCTION(0x802C4E58, func_802C4E58) {
    const uint32_t destination = ctx->u32(qv::reg::a0), level = ctx->u32(qv::reg::a1);
    auto counted = [&](uint32_t b) {
        return qv::read_s32(rdram, b + BR::kKind) != vh::kTallySpecialKind &&
               vh::strength_of(rdram, b) != vh::kStrengthMoneyOnly;
    };
    int32_t counted_buildings = 0, targets = 0;
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        if (counted(b)) ++counted_buildings;
        if (qv::read_u8(rdram, b + BR::kTarget) != 0) ++targets;
    }
    const int32_t percent = qv::read_u8(rdram, vh::kLevelPresetPercent + level - 1);
    int32_t n = counted_buildings * percent / 100 + 1;
    n = level == vh::kTargetsOnlyLevel ? 0 : std::max(n - targets, 0);
    vh::BitWriter bits;
    for (uint32_t b = BR::kFirst; b < vh::buildings_end(rdram); b += BR::kSize) {
        bool set;
        if (!counted(b)) set = false;
        else if (qv::read_u8(rdram, b + BR::kTarget) != 0) set = true;
        else if (n > 0) set = true, --n;
        else set = false;
        for (uint32_t part = 1; part <= vh::parts_of(rdram, b); ++part) bits.bit(set);
    }
    bits.fresh_byte();
    const uint32_t collected = static_cast<uint32_t>(percent) * gRduTotal.get(rdram) / 100;
    for (uint32_t beacon = 0; beacon < gRduTotal.get(rdram); ++beacon) bits.bit(beacon < collected);
    ctx->set_u32(qv::reg::v0, bits.write(rdram, destination));
}
