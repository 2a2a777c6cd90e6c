// Building damage and destruction: the damage step of a damaging touch, the
// effects and random debris of a touch, the wrecking of a part (its surfaces
// gone, its faces switched, the tracker on the first wrecked part), the
// support cascade that lets unsupported parts fall, and the destroyed check
// that pays a building's money. Each guest routine keeps every general
// register but its result.
//
// gBuildingHitList holds 10 pairs: a further pair is not recorded (one
// "building_hit_list_full" event; its damage still lands), so the end word
// and what follows it survive. Part numbers above 16 are not written.
#include "translated/vehicles/building_damage.h"

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace BR = BuildingRecord;
namespace BT = BuildingType;
namespace SR = StructureRecord;
namespace ET = EffectTemplate;

constexpr int32_t kSpecialBuildingKind = 56;
constexpr uint32_t kOnFoot = 0;
constexpr uint8_t kWrecked = 100;
constexpr int16_t kStrongTouch = 20;
constexpr uint8_t kFiresOnStrongTouch = 255;
constexpr uint8_t kUncountedClass = 1;
constexpr int32_t kShakeCap = 500;
constexpr uint8_t kTouchShakeFrames = 10;
constexpr uint8_t kWreckShakeFrames = 15;
constexpr int32_t kWreckShakeAmount = 400;
// Debris tables of the game's code segment.
constexpr uint32_t kDebrisCounts = 0x803063E0;         // (threshold, count) byte pairs
constexpr uint32_t kDebrisPieces = 0x80306344;         // 12-byte entries for a part not wrecked
constexpr uint32_t kDebrisPiecesWrecked = 0x80306350;  // the same list from its second entry
constexpr uint32_t kDebrisPieceSize = 12;
constexpr uint32_t kPieceThreshold = 0, kPieceCue = 2, kPieceSizeLow = 4, kPieceSizeHigh = 8;
constexpr uint32_t kObjectCues = 0x8030633C;     // s8 cues, ended by -1
constexpr int32_t kDebrisFall = -65536000;       // -1000.0 in 16.16

uint8_t damage_of(const uint8_t* rdram, uint32_t building, uint32_t part) {
    return read_u8(rdram, BR::part_damage(building, part));
}
bool falling(const uint8_t* rdram, uint32_t building, uint32_t part) {
    return read_u16(rdram, BR::part_half(building, BR::kFalling, part)) != 0;
}
uint32_t part_count(const uint8_t* rdram, uint32_t building) {
    return std::min<uint32_t>(read_u8(rdram, building + BR::kPartCount), BR::kMaxParts);
}
uint32_t type_of(const uint8_t* rdram, uint32_t building) { return read_u32(rdram, building + BR::kType); }
bool valid_part(uint32_t part) { return part >= 1 && part <= BR::kMaxParts; }

// Runs a routine of this file with t9 = the building and t3 = the part.
void run_for_part(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* routine, uint32_t building, uint32_t part) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::t3, part);
    routine(rdram, ctx);
}

int32_t random_below(uint8_t* rdram, GuestCpuContext* ctx, int32_t low, int32_t high) {
    KeepRegisters keep(ctx, {});
    ctx->set_s32(reg::a0, low);
    ctx->set_s32(reg::a1, high);
    func_802BFB50(rdram, ctx);
    return ctx->s32(reg::s4);
}

void queue_effect(uint8_t* rdram, GuestCpuContext* ctx, uint32_t effect) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::v1, effect);
    func_802C04F0(rdram, ctx);
}

void effect_object(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t effect) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::v1, effect);
    func_802BFBF4(rdram, ctx);
}

void surfaces_gone(uint8_t* rdram, uint32_t building, uint32_t part) {
    const uint32_t type = type_of(rdram, building);
    const uint32_t end = BT::section(rdram, type, BT::kSurfacesEnd);
    for (uint32_t surface = BT::section(rdram, type, BT::kSurfacesStart); surface < end;
         surface += SurfaceTriangle::kSize) {
        if (read_u8(rdram, surface + SurfaceTriangle::kPart) == part) write_u8(rdram, surface + SurfaceTriangle::kGone, 1);
    }
}

// The part's faces stop colliding; the faces it exposes start, unless their own part is wrecked.
void switch_faces(uint8_t* rdram, uint32_t building, uint32_t part) {
    const uint32_t end = read_u32(rdram, building + BR::kFacesEnd);
    for (uint32_t face = read_u32(rdram, building + BR::kFacesStart); face < end; face += SR::kSize) {
        const uint32_t own = read_u16(rdram, face + SR::kPart);
        if (own == part) write_u8(rdram, face + SR::kActive, 0);
        if (read_u8(rdram, face + SR::kExposedBy) == part && valid_part(own) && damage_of(rdram, building, own) != kWrecked)
            write_u8(rdram, face + SR::kActive, 1);
    }
}

void shake_camera(uint8_t* rdram, uint8_t frames, int32_t amount) {
    gCameraShakeFrames.set(rdram, frames);
    gCameraShakeAmplitude.set(rdram, amount);
}

// One random debris piece into the scratch template.
void fill_debris_piece(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t entry, const int32_t pivot[3],
                       uint32_t piece) {
    const uint32_t t = ET::kScratch;  // the template each piece is queued from
    write_s32(rdram, t + ET::kX, pivot[0]);
    write_s32(rdram, t + ET::kY, pivot[1]);
    write_s32(rdram, t + ET::kZ, pivot[2]);
    const int32_t drawn = random_below(rdram, ctx, read_s32(rdram, entry + kPieceSizeLow),
                                       read_s32(rdram, entry + kPieceSizeHigh));
    int32_t size = static_cast<int32_t>(static_cast<int64_t>(drawn) *
                                        read_u8(rdram, type_of(rdram, building) + BT::kDebrisScale));
    if (gByte_803EF6FF.get(rdram) != 0) size = shift_left(size, 1);
    write_s32(rdram, t + ET::kSizeA, size);
    for (uint32_t word = ET::kRandomWords; word < ET::kSizeB; word += 4) write_s32(rdram, t + word, 0);
    write_s32(rdram, t + ET::kSizeB, kDebrisFall);
    write_u16(rdram, t + ET::kStartDelay, piece == 0 ? 0 : 10);
    for (uint32_t byte : {ET::kByte2E, ET::kByte30, ET::kFired, ET::kFired + 1}) write_u8(rdram, t + byte, 0);
    write_u8(rdram, t + ET::kCue, static_cast<uint8_t>(read_u16(rdram, entry + kPieceCue)));
}

}  // namespace

void damage_building_part(uint8_t* rdram, GuestCpuContext* ctx, const DamagingTouch& touch) {
    const uint32_t building = touch.building, part = touch.part;
    const uint32_t type = type_of(rdram, building);
    // 1. The pair goes into the pass's list.
    run_for_part(rdram, ctx, func_802BEA30, building, part);
    // 2. The amount.
    int32_t amount = 0;
    if (read_s32(rdram, building + BR::kKind) == kSpecialBuildingKind) {
        if (touch.type == kOnFoot) gSuccessPending.set(rdram, 1);
    } else {
        KeepRegisters keep(ctx, {});
        ctx->set_u32(reg::t7, read_u16(rdram, touch.box + CollisionBox::kDamage));
        ctx->set_u32(reg::t8, touch.type);
        ctx->set_u32(reg::gp, read_u8(rdram, type + BT::kClass));
        ctx->set_u32(reg::fp, touch.rank);
        ctx->set_u32(reg::t9, building);
        ctx->set_u32(reg::t3, part);
        func_802BFF6C(rdram, ctx);
        amount = ctx->s32(reg::t7);
    }
    // 3.-5. Shake, damage, last damage.
    shake_camera(rdram, kTouchShakeFrames, amount > kShakeCap ? kShakeCap : amount);
    const int32_t sum = damage_of(rdram, building, part) + amount;
    const uint8_t damage = sum >= kWrecked ? kWrecked : static_cast<uint8_t>(sum);
    write_u8(rdram, BR::part_damage(building, part), damage);
    gLastDamage.set(rdram, static_cast<int16_t>(amount));
    // 6. Effects.
    {
        KeepRegisters keep(ctx, {});
        ctx->set_u32(reg::t9, building);
        ctx->set_u32(reg::t3, part);
        ctx->set_u32(reg::t5, damage);
        func_802BF898(rdram, ctx);
    }
    if (damage != kWrecked) return;
    // 7. The part is wrecked now.
    run_for_part(rdram, ctx, func_802BF1F0, building, part);
    run_for_part(rdram, ctx, func_802C1438, building, part);
    run_for_part(rdram, ctx, func_802C09B8, building, part);
    run_for_part(rdram, ctx, func_802C0E8C, building, part);
    run_for_part(rdram, ctx, func_802BF384, building, part);
    shake_camera(rdram, kWreckShakeFrames, kWreckShakeAmount);
    switch_faces(rdram, building, part);
}

}  // namespace qv::vehicles

namespace vh = qv::vehicles;

// Append (t9, t3) to gBuildingHitList.
QV_GUEST_FUNCTION(0x802BEA30, func_802BEA30) {
    const uint32_t end = gBuildingHitListEnd.get(rdram);
    if (end < BuildingHitPair::kFirst || end >= gBuildingHitListEnd.address) {
        qv::write_event_line(qv::format_text("{\"event\":\"building_hit_list_full\",\"building\":\"0x%08X\",\"part\":%u}\n",
                                             ctx->u32(qv::reg::t9), ctx->u32(qv::reg::t3)));
        return;
    }
    qv::write_u32(rdram, end + BuildingHitPair::kBuilding, ctx->u32(qv::reg::t9));
    qv::write_u32(rdram, end + BuildingHitPair::kPart, ctx->u32(qv::reg::t3));
    gBuildingHitListEnd.set(rdram, end + BuildingHitPair::kSize);
}

// Effects of one damaging touch: t9 = building, t3 = part, t5 = its new damage.
QV_GUEST_FUNCTION(0x802BF898, func_802BF898) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(qv::reg::t9), part = ctx->u32(qv::reg::t3), damage = ctx->u32(qv::reg::t5);
    const uint32_t type = vh::type_of(rdram, building);
    if (qv::read_u8(rdram, type + BuildingType::kDebrisScale) != 0) {
        func_802BF978(rdram, ctx);
        return;
    }
    const uint32_t end = BuildingType::section(rdram, type, BuildingType::kEffectsEnd);
    for (uint32_t effect = BuildingType::section(rdram, type, BuildingType::kEffectsStart); effect < end;
         effect += EffectTemplate::kSize) {
        if (qv::read_u8(rdram, effect + EffectTemplate::kFired) != 0 ||
            qv::read_u8(rdram, effect + EffectTemplate::kPart) != part)
            continue;
        const uint8_t threshold = qv::read_u8(rdram, effect + EffectTemplate::kDamageThreshold);
        if (threshold == vh::kFiresOnStrongTouch) {
            if (gLastDamage.get(rdram) >= vh::kStrongTouch) vh::queue_effect(rdram, ctx, effect);
        } else if (damage >= threshold) {
            vh::effect_object(rdram, ctx, building, effect);
            vh::queue_effect(rdram, ctx, effect);
            qv::write_u8(rdram, effect + EffectTemplate::kFired, 1);
        }
    }
}

// Random debris: t9 = building, t3 = part, t5 = its new damage.
QV_GUEST_FUNCTION(0x802BF978, func_802BF978) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(qv::reg::t9), part = ctx->u32(qv::reg::t3), damage = ctx->u32(qv::reg::t5);
    const uint32_t pivots = BuildingType::section(rdram, vh::type_of(rdram, building), BuildingType::kPartPivots);
    const uint32_t pivot_at = BuildingType::pivot(pivots, part);
    const int32_t pivot[3] = {qv::shift_left(qv::read_s16(rdram, pivot_at), 16),
                              qv::shift_left(qv::read_s16(rdram, pivot_at + 2), 16),
                              qv::shift_left(qv::read_s16(rdram, pivot_at + 4), 16)};
    const int32_t r = vh::random_below(rdram, ctx, 0, 100);
    uint32_t pair = vh::kDebrisCounts;
    while (qv::read_u8(rdram, pair) < r) pair += 2;
    const uint32_t count = qv::read_u8(rdram, pair + 1);
    if (count == 0) return;
    for (uint32_t piece = 0; piece < count; ++piece) {
        if (damage < vh::kWrecked && gLastDamage.get(rdram) < vh::kStrongTouch) return;
        uint32_t entry = damage < vh::kWrecked ? vh::kDebrisPieces : vh::kDebrisPiecesWrecked;
        const int32_t drawn = vh::random_below(rdram, ctx, 0, 100);
        while (qv::read_u16(rdram, entry + vh::kPieceThreshold) <= drawn) entry += vh::kDebrisPieceSize;
        vh::fill_debris_piece(rdram, ctx, building, entry, pivot, piece);
        vh::queue_effect(rdram, ctx, EffectTemplate::kScratch);
    }
    vh::effect_object(rdram, ctx, building, EffectTemplate::kScratch);
}

// Effect object of a template: t9 = building, v1 = the template.
QV_GUEST_FUNCTION(0x802BFBF4, func_802BFBF4) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(qv::reg::t9), effect = ctx->u32(qv::reg::v1);
    if (qv::read_u8(rdram, vh::type_of(rdram, building) + BuildingType::kClass) == vh::kUncountedClass) return;
    const int8_t cue = qv::read_s8(rdram, effect + EffectTemplate::kCue);
    bool listed = false;
    for (uint32_t entry = vh::kObjectCues; !listed; ++entry) {
        const int8_t listed_cue = qv::read_s8(rdram, entry);
        if (listed_cue == -1) break;
        listed = listed_cue == cue;
    }
    if (!listed) return;
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    const uint32_t variant = (static_cast<uint32_t>(gFrameTime.get(rdram)) >> 8) & 3;
    qv::call_guest(rdram, ctx, func_80288284, variant, qv::read_u32(rdram, effect + EffectTemplate::kX) >> 11,
                   qv::read_u32(rdram, effect + EffectTemplate::kY) >> 11,
                   qv::read_u32(rdram, effect + EffectTemplate::kZ) >> 11,
                   qv::read_s32(rdram, building + BuildingRecord::kY));
}

// Surfaces of part t3 of building t9 gone.
QV_GUEST_FUNCTION(0x802BF1F0, func_802BF1F0) {
    vh::surfaces_gone(rdram, ctx->u32(qv::reg::t9), ctx->u32(qv::reg::t3));
}

// The tracker on the first wrecked part of building t9.
QV_GUEST_FUNCTION(0x802BF384, func_802BF384) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(qv::reg::t9);
    uint32_t wrecked = 0;
    for (uint32_t part = 1; part <= vh::part_count(rdram, building); ++part)
        wrecked += vh::damage_of(rdram, building, part) == vh::kWrecked ? 1 : 0;
    if (wrecked != 1) return;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::call_guest(rdram, ctx, func_80264CB4, qv::read_u32(rdram, building + BuildingRecord::kX) >> 5,
                   qv::read_u32(rdram, building + BuildingRecord::kY) >> 5,
                   qv::read_u32(rdram, building + BuildingRecord::kZ) >> 5,
                   qv::read_u32(rdram, building + BuildingRecord::kRadius) >> 5,
                   static_cast<uint32_t>(qv::read_u8(rdram, building + BuildingRecord::kCell)),
                   static_cast<uint32_t>(qv::read_u8(rdram, vh::type_of(rdram, building) + BuildingType::kTrackerSymbol)));
}

// Support cascade of building t9: parts whose standing support weight is
// below their threshold start to fall, until a round starts no fall.
QV_GUEST_FUNCTION(0x802BF668, func_802BF668) {
    const uint32_t building = ctx->u32(qv::reg::t9);
    const uint32_t type = vh::type_of(rdram, building);
    const uint32_t first = BuildingType::section(rdram, type, BuildingType::kSupportsStart);
    const uint32_t end = BuildingType::section(rdram, type, BuildingType::kSupportsEnd);
    auto gone = [&](uint32_t part) {
        return vh::falling(rdram, building, part) || vh::damage_of(rdram, building, part) == vh::kWrecked;
    };
    for (bool started = true; started;) {
        started = false;
        for (uint32_t entry = first; entry < end; entry = PartSupport::next(rdram, entry)) {
            const uint32_t part = qv::read_u8(rdram, entry + PartSupport::kPart);
            if (!vh::valid_part(part) || gone(part)) continue;
            uint32_t standing = 0;
            for (uint32_t k = 0; k < qv::read_u8(rdram, entry + PartSupport::kCount); ++k) {
                if (!gone(qv::read_u8(rdram, PartSupport::supporter(entry, k))))
                    standing += qv::read_u8(rdram, PartSupport::weight(entry, k));
            }
            if (standing >= qv::read_u8(rdram, entry + PartSupport::kThreshold)) continue;
            started = true;
            vh::surfaces_gone(rdram, building, part);
            qv::write_u16(rdram, BuildingRecord::part_half(building, BuildingRecord::kFalling, part), 1);
            qv::write_s16(rdram, BuildingRecord::part_half(building, BuildingRecord::kSpinX, part), qv::read_s16(rdram, gFallSpin.at(0)));
            qv::write_s16(rdram, BuildingRecord::part_half(building, BuildingRecord::kSpinY, part), qv::read_s16(rdram, gFallSpin.at(1)));
            qv::write_s16(rdram, BuildingRecord::part_half(building, BuildingRecord::kSpinZ, part), qv::read_s16(rdram, gFallSpin.at(2)));
            vh::switch_faces(rdram, building, part);
        }
    }
}

// Destroyed check of building t9: with every part but the protected one
// wrecked or falling it counts as destroyed, pays its money and switches off
// its trigger volumes.
QV_GUEST_FUNCTION(0x802BF534, func_802BF534) {
    const uint32_t building = ctx->u32(qv::reg::t9);
    if (qv::read_u8(rdram, building + BuildingRecord::kDestroyed) != 0) return;
    const uint32_t type = vh::type_of(rdram, building);
    const uint32_t protected_part = qv::read_u8(rdram, type + BuildingType::kProtectedPart);
    for (uint32_t part = 1; part <= vh::part_count(rdram, building); ++part) {
        if (part == protected_part) continue;
        if (!vh::falling(rdram, building, part) && vh::damage_of(rdram, building, part) != vh::kWrecked) return;
    }
    qv::write_u8(rdram, building + BuildingRecord::kDestroyed, 1);
    const int32_t money = qv::read_s32(rdram, type + BuildingType::kMoneyValue);
    gLastMoneyValue.set(rdram, money);
    gMoneyTally.set(rdram, qv::add32(gMoneyTally.get(rdram), money));
    const uint32_t number = BuildingRecord::number(building);
    const uint32_t volumes_end = std::min(gTriggerVolumesEnd.get(rdram), TriggerVolume::at(TriggerVolume::kRoom));
    for (uint32_t volume = TriggerVolume::kFirst; volume < volumes_end; volume += TriggerVolume::kSize) {
        if (qv::read_u8(rdram, volume + TriggerVolume::kBuilding) == number)
            qv::write_u8(rdram, volume + TriggerVolume::kEnabled, 0);
    }
}

// s4 := a random integer in [a0, a1).
QV_GUEST_FUNCTION(0x802BFB50, func_802BFB50) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s4}));
    qv::call_guest(rdram, ctx, func_8026A828, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1));
    ctx->set_u32(qv::reg::s4, qv::result_u32(ctx));
}
