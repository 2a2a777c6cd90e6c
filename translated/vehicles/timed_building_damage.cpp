// Timed building damage: damage booked against a building part waits a
// random 1 to 19 frames in one of 40 slots (a second hit on the same part
// while it waits adds to it), then raises the part's damage and, at full
// damage, starts its destruction and clears its faces. With every slot
// waiting a new booking is lost.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace TE = TimedEvent;
constexpr uint8_t kTimedWrecked = 100;
constexpr uint32_t kTimedShakeCap = 500;
constexpr uint8_t kTimedShakeFrames = 10;
constexpr uint64_t kTimedNoTrackerStates[] = {512, 1024};

uint64_t timed_game_state(const uint8_t* rdram) {
    return static_cast<uint64_t>(gGameStateHi.get(rdram)) << 32 | gGameStateLo.get(rdram);
}

// The routines a firing calls, with t9 = building, t3 = part, a2 = amount and t5 = the new damage.
struct TimedFiring {
    uint8_t* rdram;
    GuestCpuContext* ctx;
    uint32_t building, part, amount, damage;

    void call(GuestFunction* routine) const {
        qv::KeepRegisters keep(ctx, {});
        ctx->set_u32(qv::reg::t9, building);
        ctx->set_u32(qv::reg::t3, part);
        ctx->set_u32(qv::reg::a2, amount);
        ctx->set_u32(qv::reg::t5, damage);
        routine(rdram, ctx);
    }

    void destruction() const {
        call(func_802C1438);
        if (gLevelFailed.get(rdram) == 0 && gLevelComplete.get(rdram) == 0) call(func_802C09B8);
        call(func_802C0E8C);
        const uint64_t state = timed_game_state(rdram);
        if (state != kTimedNoTrackerStates[0] && state != kTimedNoTrackerStates[1]) call(func_802BF384);
        const uint32_t end = qv::read_u32(rdram, building + BuildingRecord::kFacesEnd);
        for (uint32_t face = qv::read_u32(rdram, building + BuildingRecord::kFacesStart); face < end;
             face += StructureRecord::kSize) {
            if (qv::read_u16(rdram, face + StructureRecord::kPart) == part)
                qv::write_u8(rdram, face + StructureRecord::kActive, 0);
        }
    }
};

void fire(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot) {
    const uint32_t amount = qv::read_u16(rdram, slot + TE::kAmount);
    const uint32_t building = qv::read_u32(rdram, slot + TE::kBuilding);
    const uint32_t part = qv::read_u8(rdram, slot + TE::kPart);
    qv::write_u8(rdram, slot + TE::kFramesLeft, 0);
    gCameraShakeFrames.set(rdram, kTimedShakeFrames);
    gCameraShakeAmplitude.set(rdram, static_cast<int32_t>(std::min(amount, kTimedShakeCap)));
    const uint32_t damage_byte = BuildingRecord::part_damage(building, part);
    const uint32_t sum = qv::read_u8(rdram, damage_byte) + amount;
    const uint8_t damage = sum >= kTimedWrecked ? kTimedWrecked : static_cast<uint8_t>(sum);
    qv::write_u8(rdram, damage_byte, damage);
    const TimedFiring firing{rdram, ctx, building, part, amount, damage};
    if (damage == kTimedWrecked) firing.destruction();
    firing.call(func_802BF668);
    firing.call(func_802BF534);
    firing.call(func_802BF898);
}

}  // namespace

// Every slot free (level start).
QV_GUEST_FUNCTION(0x802BC840, func_802BC840) {
    for (uint32_t i = 0; i < TE::kCount; ++i) qv::fill_guest(rdram, TE::at(i), 0, TE::kSize);
}

// Book damage: t9 = building, t3 = part, a2 = amount. Every register is kept.
QV_GUEST_FUNCTION(0x802BC888, func_802BC888) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t building = ctx->u32(qv::reg::t9);
    const uint32_t part = ctx->u32(qv::reg::t3) & 0xFF;
    const uint32_t amount = ctx->u32(qv::reg::a2);
    for (uint32_t i = 0; i < TE::kCount; ++i) {
        const uint32_t slot = TE::at(i);
        if (qv::read_u8(rdram, slot + TE::kFramesLeft) != 0 && qv::read_u32(rdram, slot + TE::kBuilding) == building &&
            qv::read_u8(rdram, slot + TE::kPart) == part) {
            qv::write_u16(rdram, slot + TE::kAmount, static_cast<uint16_t>(qv::read_u16(rdram, slot + TE::kAmount) + amount));
            return;
        }
    }
    for (uint32_t i = 0; i < TE::kCount; ++i) {
        const uint32_t slot = TE::at(i);
        if (qv::read_u8(rdram, slot + TE::kFramesLeft) != 0) continue;
        qv::write_u8(rdram, slot + TE::kPart, static_cast<uint8_t>(part));
        qv::write_u16(rdram, slot + TE::kAmount, static_cast<uint16_t>(amount));
        qv::write_u32(rdram, slot + TE::kBuilding, building);
        qv::call_guest(rdram, ctx, func_8026A8E0, 1, 20);
        qv::write_u8(rdram, slot + TE::kFramesLeft, static_cast<uint8_t>(qv::result_u32(ctx)));
        return;
    }
}

// Tick, once per frame: count every waiting slot down and fire those that
// reach 0. Every register is kept.
QV_GUEST_FUNCTION(0x802BCA2C, func_802BCA2C) {
    for (uint32_t i = 0; i < TE::kCount; ++i) {
        const uint32_t slot = TE::at(i);
        const uint8_t left = qv::read_u8(rdram, slot + TE::kFramesLeft);
        if (left == 0) continue;
        if (left > 1) {
            qv::write_u8(rdram, slot + TE::kFramesLeft, static_cast<uint8_t>(left - 1));
            continue;
        }
        fire(rdram, ctx, slot);
    }
}
