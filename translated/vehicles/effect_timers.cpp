// The pool of 30 delayed effects: a start copies a 56-byte template into the
// first free record, and the tick, once a frame, counts every active record
// down; a record that runs out spawns one sprite of its kind, plays the
// kind's sound cue (not while the loop-state pair is set or the level has
// failed), applies its explosion and is free again.
//
// A kind whose sprite list is empty spawns nothing and plays no cue; its
// explosion still applies and the record is freed.
#include <utility>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace ET = EffectTimer;

constexpr uint32_t kEffectSpriteLists = 0x80306270;        // gEffectSpriteLists: a byte list per kind
constexpr uint8_t kSecondListKind = 21;
constexpr uint32_t kExplosionDamageUnit = 16;

// Spawns the record's sprite; true when a sprite slot was taken.
bool spawn_timer_sprite(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record, uint32_t descriptor, uint32_t second) {
    qv::KeepRegisters keep(ctx, {});
    ctx->set_u32(qv::reg::t0, descriptor);
    ctx->set_u32(qv::reg::t1, qv::read_u32(rdram, record + ET::kSpriteWord));
    ctx->set_u32(qv::reg::t2, 0);
    // Position, velocity, acceleration and floor, in the record's order.
    const std::pair<int, uint32_t> words[] = {
        {qv::reg::t3, ET::kX},          {qv::reg::t4, ET::kY},          {qv::reg::t5, ET::kZ},
        {qv::reg::t6, ET::kVelocity},   {qv::reg::t7, ET::kVelocity + 4}, {qv::reg::s0, ET::kVelocity + 8},
        {qv::reg::s1, ET::kAcceleration}, {qv::reg::s2, ET::kAcceleration + 4}, {qv::reg::s3, ET::kAcceleration + 8},
        {qv::reg::s4, ET::kFloor}};
    for (const auto& [r, offset] : words) ctx->set_u32(r, qv::read_u32(rdram, record + offset));
    ctx->set_u32(qv::reg::s5, qv::read_u8(rdram, record + ET::kSpriteByte));
    ctx->set_u32(qv::reg::a3, second);
    func_802A6274(rdram, ctx);
    return ctx->u32(qv::reg::t0) == 1;
}

void fire_timer(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record) {
    // 3. The sprite of the kind's list.
    const uint8_t kind = qv::read_u8(rdram, record + ET::kKind);
    const uint32_t list = qv::read_u32(rdram, kEffectSpriteLists + 4 * kind);
    const uint32_t n = qv::read_u8(rdram, list);
    bool spawned = false;
    if (n != 0) {
        const uint32_t low_time = static_cast<uint32_t>(gFrameTime.get(rdram));
        const uint32_t id = qv::read_u8(rdram, list + 1 + (low_time >> 4) % n);
        const uint32_t descriptor = qv::read_u32(rdram, gEffectSpriteDescriptors.at(id));
        // 4. The display list.
        const bool second = kind == kSecondListKind || gBuildingSinking.get(rdram) != 0 ||
                            (gRippleActive.get(rdram) != 0 && gRipplePass.get(rdram) == 1);
        // 5. The spawn.
        spawned = spawn_timer_sprite(rdram, ctx, record, descriptor, second ? 1 : 0);
    }
    // 6. The cue.
    if (spawned && gGameStatePendingHi.get(rdram) == 0 && gGameStatePendingLo.get(rdram) == 0 &&
        gLevelFailed.get(rdram) == 0)
        qv::call_guest(rdram, ctx, func_802619D0, static_cast<uint32_t>(kind));
    // 7. Free.
    qv::write_u8(rdram, record + ET::kIdle, 1);
    // 8. The explosion.
    const uint16_t radius = qv::read_u16(rdram, record + ET::kExplosionRadius);
    if (radius == 0) return;
    qv::KeepRegisters keep(ctx, {});
    ctx->set_u32(qv::reg::t3, qv::read_u32(rdram, record + ET::kX));
    ctx->set_u32(qv::reg::t4, qv::read_u32(rdram, record + ET::kY));
    ctx->set_u32(qv::reg::t5, qv::read_u32(rdram, record + ET::kZ));
    ctx->set_u32(qv::reg::a1, radius);
    ctx->set_u32(qv::reg::t6, qv::read_u8(rdram, record + ET::kExplosionDamage) * kExplosionDamageUnit);
    func_802C18D4(rdram, ctx);
}

}  // namespace

// Effect timers reset: every record free.
QV_GUEST_FUNCTION(0x802C049C, func_802C049C) {
    for (uint32_t i = 0; i < ET::kTimerCount; ++i) qv::write_u8(rdram, ET::timer_at(i) + ET::kIdle, 1);
}

// Effect timer start: v1 = a 56-byte template, copied into the first free
// record; with every record active the effect is lost.
QV_GUEST_FUNCTION(0x802C04F0, func_802C04F0) {
    const uint32_t source = ctx->u32(qv::reg::v1);
    for (uint32_t i = 0; i < ET::kTimerCount; ++i) {
        const uint32_t record = ET::timer_at(i);
        if (qv::read_u8(rdram, record + ET::kIdle) == 0) continue;
        for (uint32_t word = 0; word < ET::kSize; word += 4)
            qv::write_u32(rdram, record + word, qv::read_u32(rdram, source + word));
        return;
    }
}

// Effect timers tick: one frame of every record, in record order.
QV_GUEST_FUNCTION(0x802C0574, func_802C0574) {
    for (uint32_t i = 0; i < ET::kTimerCount; ++i) {
        const uint32_t record = ET::timer_at(i);
        if (qv::read_u8(rdram, record + ET::kIdle) != 0) continue;
        const uint16_t countdown = qv::read_u16(rdram, record + ET::kCountdown);
        if (countdown != 0) {
            qv::write_u16(rdram, record + ET::kCountdown, countdown - 1);
            continue;
        }
        fire_timer(rdram, ctx, record);
    }
}
