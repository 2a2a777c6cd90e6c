// Building hit damage: the rules that turn one hit on a building part into
// an amount (the rule list of the game data, the full-damage test and the
// exposed-part test) and the explosion that books damage for every part of
// every building in a radius.
//
// The rule list has no terminator of its own; the scan stops before the
// effect sprite lists that follow it, and a hit no rule applies to deals a
// raw damage of 0 with one debug line. A strength of 0 divides as 1.
#include "translated/vehicles/building_hit_damage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

constexpr uint32_t kHitRules = 0x80305E50;       // gHitDamageRules, game data
constexpr uint32_t kHitRulesEnd = 0x80306270;    // where the effect sprite lists begin
constexpr uint32_t kFullDamageLevels = 0x80305E10;  // gFullDamageLevels: (level, attacker mask) pairs
constexpr uint32_t kHitNoAttacker = 255;
constexpr uint32_t kFullDamage = 100;
constexpr uint8_t kHitWrecked = 100;
constexpr int32_t kHitSpecialKind = 56;
constexpr int32_t kExposedReach = 1400;
enum HitRuleCode : uint8_t { kRuleExposed = 251, kRuleSpecial = 252, kRuleAnySpeed = 253, kRuleBackward = 254,
                             kRuleForward = 255 };

void hit_debug_line(const char* what, const char* routine) {
    write_event_line(format_text("{\"event\":\"building_damage_debug\",\"what\":\"%s\",\"routine\":\"%s\"}\n", what,
                                 routine));
}

bool part_exposed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t part) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::v0, part);
    func_802C038C(rdram, ctx);
    return ctx->u32(reg::t3) == 1;
}

// The raw damage of the first applying rule, or nothing when none applies.
struct RuleResult {
    bool applied;
    uint32_t raw;
};
RuleResult scan_rules(uint8_t* rdram, GuestCpuContext* ctx, uint32_t attacker, uint32_t box, uint32_t base,
                      uint32_t building, uint32_t part) {
    const int32_t speed = gCollisionSpeed.get(rdram);
    const uint32_t speed_product = base * static_cast<uint32_t>(std::abs(speed));
    for (uint32_t rule = kHitRules; rule + 4 <= kHitRulesEnd;) {
        const uint8_t code = read_u8(rdram, rule + 2), factor = read_u8(rdram, rule + 3);
        const uint32_t next = rule + 4 + (code < kRuleExposed ? factor : 0);
        if (read_u8(rdram, rule) != attacker || read_u8(rdram, rule + 1) != box) {
            rule = next;
            continue;
        }
        switch (code) {
        case kRuleSpecial:
            if (gSpecialDamage.get(rdram) != 0) return {true, base * factor};
            break;
        case kRuleExposed:
            if (part_exposed(rdram, ctx, building, part)) return {true, base * factor};
            break;
        case kRuleForward:
            if (speed >= 0) return {true, (speed_product * factor) >> 4};
            break;
        case kRuleBackward:
            if (speed <= 0) return {true, (speed_product * factor) >> 4};
            break;
        case kRuleAnySpeed:
            return {true, (speed_product * factor) >> 4};
        default: {
            KeepRegisters keep(ctx, {});
            ctx->set_u32(reg::v1, gHitListOwner.get(rdram));
            ctx->set_u32(reg::v0, code);
            func_802A04BC(rdram, ctx);
            if (ctx->u32(reg::v1) == 0) break;
            const uint32_t k = ctx->u32(reg::t1) & 0xFF;
            const float phase = ctx->f32(0);
            const int32_t low = read_u8(rdram, rule + 4 + k), high = read_u8(rdram, rule + 4 + k + 1);
            const int32_t step = round_w(static_cast<float>(high - low) * phase);
            return {true, base * static_cast<uint32_t>(low + step)};
        }
        }
        rule = next;
    }
    return {false, 0};
}

}  // namespace

uint32_t strength_divisor(uint32_t strength, const char* routine) {
    if (strength != 0) return strength;
    hit_debug_line("strength_zero", routine);
    return 1;
}

}  // namespace qv::vehicles

namespace vh = qv::vehicles;
using qv::reg::gp;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t7;
using qv::reg::t8;
using qv::reg::t9;

// Hit damage rule: t8 = attacker type (255 none), t9 = building, t3 = part,
// t7 = the box's base damage, gp = strength, fp = box number. t7 = the damage.
QV_GUEST_FUNCTION(0x802BFF6C, func_802BFF6C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({t7}));
    const uint32_t attacker = ctx->u32(t8) & 0xFF, building = ctx->u32(t9), part = ctx->u32(t3);
    const uint32_t base = ctx->u32(t7), strength = ctx->u32(gp) & 0xFF, box = ctx->u32(qv::reg::fp) & 0xFF;
    // 1. No attacker.
    if (attacker == vh::kHitNoAttacker) {
        ctx->set_u32(t7, strength == 1 ? vh::kFullDamage : 0);
        return;
    }
    // 2. The report.
    gHitPending.set(rdram, 1);
    gHitVehicleType.set(rdram, static_cast<uint8_t>(attacker));
    // 3. The indestructible part.
    const uint32_t descriptor = qv::read_u32(rdram, building + BuildingRecord::kType);
    if (part == qv::read_u8(rdram, descriptor + BuildingType::kProtectedPart)) {
        gHitProtectedPart.set(rdram, 1);
        ctx->set_u32(t7, 0);
        gHitPending.set(rdram, 0);
        return;
    }
    // 4. Full damage.
    bool decided;
    {
        qv::KeepRegisters full(ctx, {});
        func_802C0284(rdram, ctx);
        decided = ctx->u32(t2) == 1;
    }
    if (decided) {
        ctx->set_u32(t7, vh::kFullDamage);
        return;
    }
    // 5. Instant damage.
    if (gDirectDamage.get(rdram) != 0) {
        ctx->set_u32(t7, vh::kFullDamage);
        gHitDamage.set(rdram, static_cast<int16_t>(vh::kFullDamage));
        gHitDamageScaled.set(rdram, static_cast<int16_t>(vh::kFullDamage));
        return;
    }
    // 6. The rules.
    const vh::RuleResult rule = vh::scan_rules(rdram, ctx, attacker, box, base, building, part);
    if (!rule.applied) vh::hit_debug_line("no_rule_applies", "func_802BFF6C");
    // 7. The strength.
    gHitDamage.set(rdram, static_cast<int16_t>(rule.raw));
    const uint32_t damage = rule.raw / vh::strength_divisor(strength, "func_802BFF6C");
    ctx->set_u32(t7, damage);
    gHitDamageScaled.set(rdram, static_cast<int16_t>(damage));
}

// Full-damage test: t8 = attacker type, gp = strength. t2 = 1 and t7 = 100
// when the hit deals full damage, else t2 = 0.
QV_GUEST_FUNCTION(0x802C0284, func_802C0284) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({t2, t7}));
    const uint32_t attacker = ctx->u32(t8) & 0xFF, strength = ctx->u32(gp) & 0xFF;
    ctx->set_u32(t2, 0);
    auto full = [&] {
        ctx->set_u32(t2, 1);
        ctx->set_u32(t7, vh::kFullDamage);
    };
    if (gStreakBonus.get(rdram) != 0) {
        gStreakBonus.set(rdram, 0);
        full();
        return;
    }
    const uint32_t hit_time = qv::read_u32(rdram, CollisionQuery::field(CollisionQuery::kLastHitFrame));
    if (hit_time + 1 == gUnpausedFrames.get(rdram)) {
        for (uint32_t entry = vh::kFullDamageLevels;; entry += 8) {
            const uint32_t mask = qv::read_u32(rdram, entry + 4);
            if (mask == 0) break;
            if (((mask >> (attacker & 31)) & 1) != 0 &&
                qv::read_u32(rdram, entry) == static_cast<uint32_t>(gCurrentLevel.get(rdram))) {
                full();
                break;
            }
        }
    }
    if ((attacker == 1 || attacker == 10 || attacker == 16) && strength == 1) full();
}

// Part exposed test: t9 = building, v0 = part. t3 = 1 when no standing part
// covers it and the query is high enough to reach it, else 0.
QV_GUEST_FUNCTION(0x802C038C, func_802C038C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({t3}));
    const uint32_t building = ctx->u32(t9), part = ctx->u32(qv::reg::v0) & 0xFF;
    const uint32_t descriptor = qv::read_u32(rdram, building + BuildingRecord::kType);
    ctx->set_u32(t3, 1);
    const uint32_t end = BuildingType::section(rdram, descriptor, BuildingType::kSupportsEnd);
    for (uint32_t entry = BuildingType::section(rdram, descriptor, BuildingType::kSupportsStart); entry < end;
         entry = PartSupport::next(rdram, entry)) {
        const uint32_t cover = qv::read_u8(rdram, entry + PartSupport::kPart);
        for (uint32_t k = 0; k < qv::read_u8(rdram, entry + PartSupport::kCount); ++k) {
            if (qv::read_u8(rdram, PartSupport::supporter(entry, k)) != part) continue;
            if (cover >= 1 && cover <= BuildingRecord::kMaxParts &&
                qv::read_u8(rdram, BuildingRecord::part_damage(building, cover)) != vh::kHitWrecked) {
                ctx->set_u32(t3, 0);
                return;
            }
            break;
        }
    }
    const uint32_t heights = BuildingType::section(rdram, descriptor, BuildingType::kHeightsStart);
    const int32_t height = qv::read_s16(rdram, heights + 2 * (part - 1)) * 32;
    if (qv::add32(qv::read_s32(rdram, CollisionQuery::field(CollisionQuery::kY)), vh::kExposedReach) < height)
        ctx->set_u32(t3, 0);
}

// Explosion: t3/t4/t5 = centre x 2048, a1 = radius in units of 32, t6 =
// damage. Every part still standing of every building it reaches gets its
// share booked through the delayed damage queue.
QV_GUEST_FUNCTION(0x802C18D4, func_802C18D4) {
    namespace BR = BuildingRecord;
    qv::KeepRegisters keep(ctx, {});
    // World coordinates are never negative: the shift is unsigned.
    const int32_t x = static_cast<int32_t>(ctx->u32(t3) >> 11), y = static_cast<int32_t>(ctx->u32(qv::reg::t4) >> 11),
                  z = static_cast<int32_t>(ctx->u32(qv::reg::t5) >> 11);
    const int32_t radius = qv::shift_left(ctx->s32(qv::reg::a1), 5);
    const uint32_t damage = ctx->u32(qv::reg::t6);
    const uint32_t end = std::min(gWord_803F7654.get(rdram), BR::at(BR::kRoom));
    for (uint32_t building = BR::kFirst; building < end; building += BR::kSize) {
        bool reached;
        {
            qv::KeepRegisters test(ctx, {});
            ctx->set_s32(qv::reg::v0, x);
            ctx->set_s32(qv::reg::v1, y);
            ctx->set_s32(qv::reg::a0, z);
            ctx->set_s32(qv::reg::a1, radius);
            ctx->set_s32(qv::reg::a2, qv::read_s32(rdram, building + BR::kX));
            ctx->set_s32(qv::reg::a3, qv::read_s32(rdram, building + BR::kY));
            ctx->set_s32(qv::reg::t0, qv::read_s32(rdram, building + BR::kZ));
            ctx->set_s32(qv::reg::t1, qv::read_s32(rdram, building + BR::kRadius));
            func_8029CFA4(rdram, ctx);
            reached = ctx->u32(t2) == 1;
        }
        if (!reached || qv::read_s32(rdram, building + BR::kKind) == vh::kHitSpecialKind) continue;
        const uint32_t strength = qv::read_u8(rdram, qv::read_u32(rdram, building + BR::kType) + BuildingType::kClass);
        const uint32_t share = damage / vh::strength_divisor(strength, "func_802C18D4");
        const uint32_t parts = std::min<uint32_t>(qv::read_u8(rdram, building + BR::kPartCount), BR::kMaxParts);
        for (uint32_t part = 1; part <= parts; ++part) {
            if (qv::read_u8(rdram, BR::part_damage(building, part)) == vh::kHitWrecked) continue;
            qv::KeepRegisters queue(ctx, {});
            ctx->set_u32(t9, building);
            ctx->set_u32(t3, part);
            ctx->set_u32(qv::reg::a2, share);
            func_802BC888(rdram, ctx);
        }
    }
}
