// The driver on foot (vehicle type 0): walks with the shared driving
// routines, animates a walk cycle, idle animations and a transition channel,
// plays footsteps, and when the player gets out finds a free spot beside the
// vehicle and walks the driver clear of it.
//
// Channels: 0 base pose, 1 walk cycle, 2, 3 and 4 idle animations, 31 the
// transition between standing and walking. Every entry keeps gp and every
// general register it does not return.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using ModuleFrame::channel_blend;
using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_read;
using ModuleFrame::channel_start;
using ModuleFrame::channel_stop;

constexpr uint32_t kIgnoreList = 0x80305CB0;
constexpr uint32_t kGetOutRules = 0x80305CB1;  // GetOutRule rows; a level of -1 ends them

constexpr uint32_t kType = 0;
constexpr uint32_t kScale = 20000;
constexpr uint32_t kWalkChannel = 1, kBlendChannel = 31;
constexpr uint32_t kLoop = 0xFFFF;
constexpr int32_t kSpotStep = 100;
constexpr int32_t kWalkOutStep = 100;
constexpr int16_t kWalkOutSpeed = 80;
constexpr int32_t kRaisedExit = 500;
constexpr int32_t kWalkDivisor = 11;
constexpr uint32_t kStepSounds[2][2] = {{2, 20}, {6, 21}};  // walk key, sound
constexpr uint32_t kNoCollisionStates = 0x1801;

// clang-format off
constexpr int16_t kBands[15] = {-40, 0, 2,  0, 40, 2,  40, 60, 2,  60, 80, 2,  80, 100, 2};
// clang-format on

// One get-out rule, 5 bytes.
namespace GetOutRule {
inline constexpr uint32_t kSize = 5;
inline constexpr uint32_t kLevel = 0;      // s8; -1 ends the table
inline constexpr uint32_t kType = 1;       // byte: the vehicle type left
inline constexpr uint32_t kSide = 2;       // byte: 0 +z, 1 -z, 2 +x, 3 -x
inline constexpr uint32_t kFactor = 3;     // s8: times the base distance
inline constexpr uint32_t kCondition = 4;  // byte: 0 always, 1 and 2 position areas
}  // namespace GetOutRule

const qv::RegisterSet kKeepAll{};

uint32_t motion_field(uint32_t offset) { return OnFootInstance::kLayout.motion + offset; }
int32_t speed_of(const uint8_t* rdram) { return qv::read_s16(rdram, motion_field(VehicleMotion::kSpeed)); }
uint8_t byte_at(const uint8_t* rdram, uint32_t address) { return qv::read_u8(rdram, address); }

// The 64-bit state the update goes by: the loop state, or the game state when the loop state is 0.
uint64_t update_state(const uint8_t* rdram) {
    const uint64_t loop = uint64_t{gGameStatePendingHi.get(rdram)} << 32 | gGameStatePendingLo.get(rdram);
    if (loop != 0) return loop;
    return uint64_t{gGameStateHi.get(rdram)} << 32 | gGameStateLo.get(rdram);
}
uint32_t update_state_lo(const uint8_t* rdram) {
    const bool loop_set = gGameStatePendingHi.get(rdram) != 0 || gGameStatePendingLo.get(rdram) != 0;
    return loop_set ? gGameStatePendingLo.get(rdram) : gGameStateLo.get(rdram);
}

bool condition_holds(uint8_t condition, int32_t x, int32_t z) {
    const int32_t cx = x >> 5;
    const int32_t cz = z >> 5;
    switch (condition) {
        case 0: return true;
        case 1: return cz >= 3277 && cz <= 3508;
        case 2: return cx >= 2100 && cx <= 2400 && cz >= 1200 && cz <= 1500;
        default: return false;
    }
}

struct Rule {
    uint8_t side = 0;
    int32_t factor = 1;
};

Rule get_out_rule(const uint8_t* rdram) {
    const int32_t level = gCurrentLevel.get(rdram);
    const uint8_t type = gVehicleType.get(rdram);
    const int32_t x = qv::read_s32(rdram, gPlayerPos.at(0));
    const int32_t z = qv::read_s32(rdram, gPlayerPos.at(2));
    for (uint32_t row = kGetOutRules;; row += GetOutRule::kSize) {
        const int8_t row_level = qv::read_s8(rdram, row + GetOutRule::kLevel);
        if (row_level == -1) return {};
        if (row_level != level || byte_at(rdram, row + GetOutRule::kType) != type) continue;
        if (!condition_holds(byte_at(rdram, row + GetOutRule::kCondition), x, z)) continue;
        return {byte_at(rdram, row + GetOutRule::kSide), qv::read_s8(rdram, row + GetOutRule::kFactor)};
    }
}

// The parked ground refresh of the driver at its position from a reference height.
void ground_refresh(uint8_t* rdram, GuestCpuContext* ctx, int32_t reference) {
    ctx->set_u32(qv::reg::gp, OnFootInstance::kLayout.motion);
    ctx->set_u32(qv::reg::t8, kType);
    ctx->set_u32(qv::reg::t7, qv::read_u32(rdram, OnFootInstance::kLayout.x()));
    ctx->set_u32(qv::reg::s0, qv::read_u32(rdram, OnFootInstance::kLayout.z()));
    ctx->set_u32(qv::reg::s2, OnFootInstance::kLayout.y());
    ctx->set_s32(qv::reg::t2, reference);
    ctx->set_u32(qv::reg::s1, motion_field(VehicleMotion::kHeightHistory));
    ctx->set_u32(qv::reg::v1, motion_field(VehicleMotion::kInnerOffsets));
    ctx->set_u32(qv::reg::s4, motion_field(VehicleMotion::kHeading));
    func_802A9A60(rdram, ctx);
}

// The driver stands inside the vehicle, faces the free side and walks out.
void place(uint8_t* rdram, GuestCpuContext* ctx, uint8_t side) {
    for (uint32_t i = 0; i < 4; ++i) qv::write_u8(rdram, motion_field(VehicleMotion::kContactState + i), 0);
    qv::write_s16(rdram, motion_field(VehicleMotion::kSpeed), 0);
    static constexpr uint16_t kSideHeadings[4] = {0, 2048, 1024, 3072};
    const uint16_t heading = kSideHeadings[side & 3];
    for (uint32_t field : {VehicleMotion::kHeading, VehicleMotion::kTravelDirection, VehicleMotion::kFollowAngle}) {
        qv::write_u16(rdram, motion_field(field), heading);
    }
    const uint32_t target = side < 2 ? OnFootInstance::kLayout.z() : OnFootInstance::kLayout.x();
    qv::write_u32(rdram, OnFootInstance::kWalkOutTarget, qv::read_u32(rdram, target));
    int32_t y = qv::read_s32(rdram, gPlayerPos.at(1));
    const uint8_t type = gVehicleType.get(rdram);
    if (type == 11 || type == 17 || type == 18) y = qv::add32(y, kRaisedExit);
    qv::write_u32(rdram, OnFootInstance::kLayout.x(), qv::read_u32(rdram, gPlayerPos.at(0)));
    qv::write_s32(rdram, OnFootInstance::kLayout.y(), y);
    qv::write_u32(rdram, OnFootInstance::kLayout.z(), qv::read_u32(rdram, gPlayerPos.at(2)));
    qv::write_u8(rdram, OnFootInstance::kWalkingOut, 1);
    channel_modes(rdram, ctx, OnFootInstance::kLayout.channels, kWalkChannel, 0, 0, 0);
    channel_start(rdram, ctx, OnFootInstance::kLayout.channels, kWalkChannel, kLoop);
    const BoardingParameters::Row& on_foot = BoardingParameters::of_type(kType);
    gCameraDistance.set(rdram, on_foot.camera_a);
    gCameraHeightOffset.set(rdram, on_foot.camera_b);
}

// The walk-out: 100 units a frame along the side until the target is reached.
void walk_out(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::write_s16(rdram, motion_field(VehicleMotion::kSpeed), kWalkOutSpeed);
    const uint8_t side = byte_at(rdram, OnFootInstance::kGetOutSide);
    const uint32_t axis = side < 2 ? OnFootInstance::kLayout.z() : OnFootInstance::kLayout.x();
    const int32_t step = side == 0 || side == 2 ? kWalkOutStep : -kWalkOutStep;
    const int32_t moved = qv::add32(qv::read_s32(rdram, axis), step);
    qv::write_s32(rdram, axis, moved);
    ground_refresh(rdram, ctx, qv::read_s32(rdram, OnFootInstance::kLayout.y()));
    const int32_t target = qv::read_s32(rdram, OnFootInstance::kWalkOutTarget);
    const bool arrived = step > 0 ? moved >= target : moved <= target;
    if (arrived) {
        qv::write_u8(rdram, OnFootInstance::kWalkingOut, 0);
        qv::write_s16(rdram, motion_field(VehicleMotion::kSpeed), 0);
    }
    const uint32_t ground = qv::read_u32(rdram, gGroundHeights.at(1)) + qv::read_u32(rdram, gGroundHeights.at(2));
    qv::call_guest(rdram, ctx, func_802582C4, 0u, qv::read_u32(rdram, OnFootInstance::kLayout.x()), ground >> 1,
                   qv::read_u32(rdram, OnFootInstance::kLayout.z()));
}

bool running(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel) {
    return channel_read(rdram, ctx, OnFootInstance::kLayout.channels, channel).running;
}

uint32_t random_between(uint8_t* rdram, GuestCpuContext* ctx, uint32_t low, uint32_t high) {
    qv::call_guest(rdram, ctx, func_8026A8E0, low, high);
    return qv::result_u32(ctx);
}

void standing(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t table = OnFootInstance::kLayout.channels;
    if (byte_at(rdram, motion_field(OnFootInstance::kWasWalking)) != 0) {
        channel_stop(rdram, ctx, table, kWalkChannel);
        channel_key(rdram, ctx, table, 3, 0, 0.0f);
        channel_blend(rdram, ctx, table, kWalkChannel, 3);
        channel_modes(rdram, ctx, table, kBlendChannel, 70, 0, 0);
        channel_start(rdram, ctx, table, kBlendChannel, 1);
    }
    qv::write_u8(rdram, motion_field(OnFootInstance::kWasWalking), 0);
    for (uint32_t channel : {kBlendChannel, 2u, 3u, 4u}) {
        if (running(rdram, ctx, channel)) return;
    }
    if (random_between(rdram, ctx, 0, 20) != 0) return;
    static constexpr uint32_t kIdleChannels[3] = {3, 4, 2};
    const uint32_t pick = random_between(rdram, ctx, 0, 2);
    if (pick > 2) return;  // the generator answers 0..2
    channel_key(rdram, ctx, table, kIdleChannels[pick], 0, 0.0f);
    channel_start(rdram, ctx, table, kIdleChannels[pick], 1);
}

void walking(uint8_t* rdram, GuestCpuContext* ctx, int32_t speed) {
    const uint32_t table = OnFootInstance::kLayout.channels;
    if (byte_at(rdram, motion_field(OnFootInstance::kWasWalking)) == 0) {
        channel_key(rdram, ctx, table, kWalkChannel, 2, 0.0f);
        bool blended = false;
        for (uint32_t idle : {2u, 3u, 4u}) {
            if (running(rdram, ctx, idle)) {
                channel_blend(rdram, ctx, table, idle, kWalkChannel);
                channel_stop(rdram, ctx, table, idle);
                blended = true;
                break;
            }
        }
        if (!blended) {
            channel_key(rdram, ctx, table, 3, 0, 0.0f);
            channel_blend(rdram, ctx, table, 3, kWalkChannel);
        }
        channel_modes(rdram, ctx, table, kBlendChannel, 40, 0, 0);
        channel_start(rdram, ctx, table, kBlendChannel, 1);
    }
    if (!running(rdram, ctx, kBlendChannel)) {
        ModuleFrame::channel_direction(rdram, ctx, table, kWalkChannel, speed < 0 ? 1 : 0);
        const int32_t level = gCurrentLevel.get(rdram);
        if (level != 38 && level != 49) {
            const uint32_t key = channel_read(rdram, ctx, table, kWalkChannel).key;
            const int16_t before = qv::read_s16(rdram, OnFootInstance::kWalkKey);
            qv::write_s16(rdram, OnFootInstance::kWalkKey, static_cast<int16_t>(key));
            if (static_cast<int16_t>(key) != before) {
                for (const auto& [step_key, sound] : kStepSounds) {
                    if (key == step_key) start_sound(rdram, ctx, sound);
                }
            }
        }
        const int32_t magnitude = speed < 0 ? -speed : speed;
        ModuleFrame::channel_speed(rdram, ctx, table, kWalkChannel, static_cast<uint32_t>(magnitude / kWalkDivisor));
        channel_start(rdram, ctx, table, kWalkChannel, kLoop);
    }
    qv::write_u8(rdram, motion_field(OnFootInstance::kWasWalking), 1);
}

// The walk cycle, the idle animations and the transitions between them.
void animation_step(uint8_t* rdram, GuestCpuContext* ctx) {
    const int32_t speed = speed_of(rdram);
    ctx->set_s32(qv::reg::s5, speed);
    if (speed == 0) {
        standing(rdram, ctx);
    } else {
        walking(rdram, ctx, speed);
    }
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802AE370, func_802AE370) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const ModuleFrame::InitConstants constants{
        OnFootInstance::kLayout, 0, {30, 30}, {35, 35}, kBands, kScale, 40, 15, 15, func_802AEEC8};
    const uint32_t table = OnFootInstance::kLayout.channels;
    ModuleFrame::init(
        rdram, ctx, constants,
        [&] {
            qv::write_u8(rdram, OnFootInstance::kSide, 1);
            for (uint32_t field : {OnFootInstance::kWalkingOut, OnFootInstance::kPlacing, OnFootInstance::kDeflected}) {
                qv::write_u8(rdram, field, 0);
            }
            qv::write_u8(rdram, motion_field(OnFootInstance::kWasWalking), 0);
            const BoardingParameters::Row& on_foot = BoardingParameters::of_type(kType);
            gCameraDistance.set(rdram, on_foot.camera_a);
            gCameraHeightOffset.set(rdram, on_foot.camera_b);
        },
        [&] {
            channel_modes(rdram, ctx, table, kWalkChannel, 0, 0, 0);
            ModuleFrame::channel_sub_part(rdram, ctx, table, kWalkChannel, 1, 0.5f);
            for (uint32_t idle : {2u, 3u, 4u}) {
                channel_modes(rdram, ctx, table, idle, 2, 0, 1);
                ModuleFrame::channel_sub_part(rdram, ctx, table, idle, 1, 0.5f);
            }
        });
}

// Board hook: the transition channel stops once the driver is aboard.
QV_GUEST_FUNCTION(0x802AE860, func_802AE860) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    channel_stop(rdram, ctx, OnFootInstance::kLayout.channels, kBlendChannel);
}

// The get-out's spot test: a0 = the side (0 +z, 1 -z, 2 +x, 3 -x), a1 = the
// offset d along it. Moves the driver to the spot beside the player, settles
// it on the ground from the reference height, draws it and runs the collision
// query there; v0 = 1 when the spot is free (the query's hit byte stayed 0).
QV_GUEST_FUNCTION(0x802AEC3C, func_802AEC3C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    const uint8_t side = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    const int32_t d = ctx->s32(qv::reg::a1);
    int32_t x = qv::read_s32(rdram, gPlayerPos.at(0));
    int32_t z = qv::read_s32(rdram, gPlayerPos.at(2));
    switch (side) {
        case 0: z = qv::add32(z, d); break;
        case 1: z = qv::sub32(z, d); break;
        case 2: x = qv::add32(x, d); break;
        case 3: x = qv::sub32(x, d); break;
        default: break;
    }
    qv::write_s32(rdram, OnFootInstance::kLayout.x(), x);
    qv::write_s32(rdram, OnFootInstance::kLayout.z(), z);
    ground_refresh(rdram, ctx, qv::read_s32(rdram, OnFootInstance::kReferenceHeight));
    func_802AFA64(rdram, ctx);
    const uint32_t heights = qv::read_u32(rdram, motion_field(VehicleMotion::height_history(1))) +
                             qv::read_u32(rdram, motion_field(VehicleMotion::height_history(2)));
    qv::write_u32(rdram, OnFootInstance::kReferenceHeight, heights >> 1);

    const uint32_t y = qv::read_u32(rdram, OnFootInstance::kLayout.y());
    ctx->set_u32(qv::reg::v0, static_cast<uint32_t>(x));
    ctx->set_u32(qv::reg::v1, y);
    ctx->set_u32(qv::reg::a0, static_cast<uint32_t>(z));
    ctx->set_u32(qv::reg::a1, kIgnoreList);
    for (int r : {qv::reg::a2, qv::reg::a3, qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3, qv::reg::t8}) {
        ctx->set_u32(r, 0);
    }
    func_8029A800(rdram, ctx);
    func_8029AA10(rdram, ctx);
    gHitListOwner.set(rdram, OnFootInstance::kLayout.channels);
    ctx->set_u32(qv::reg::t8, kType);
    func_802BE77C(rdram, ctx);
    if (gVehicleType.get(rdram) != 11) qv::call_guest(rdram, ctx, func_8028F994, static_cast<uint32_t>(x), y,
                                                      static_cast<uint32_t>(z));
    ctx->set_u32(qv::reg::v0, ModuleFrame::query_contact(rdram) ? 0 : 1);
}

// Get-out: a0 = base distance. v0 = 1 when the driver was placed beside the
// vehicle, 0 when getting out is not possible now.
QV_GUEST_FUNCTION(0x802AE888, func_802AE888) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    const int32_t base = ctx->s32(qv::reg::a0);
    ctx->set_u32(qv::reg::gp, OnFootInstance::kLayout.motion);
    gStreakOff.set(rdram, 1);  // the building test leaves buildings undamaged meanwhile
    uint32_t placed = 0;
    if (byte_at(rdram, OnFootInstance::kSide) != 0) {
        const Rule rule = get_out_rule(rdram);
        qv::write_u8(rdram, OnFootInstance::kGetOutSide, rule.side);
        qv::write_u8(rdram, OnFootInstance::kPlacing, 1);
        qv::write_u32(rdram, OnFootInstance::kReferenceHeight, qv::read_u32(rdram, gPlayerPos.at(1)));
        const int32_t distance = qv::mul32(base, rule.factor);
        auto spot_free = [&](int32_t d) {
            qv::call_guest(rdram, ctx, func_802AEC3C, uint32_t{rule.side}, static_cast<uint32_t>(d));
            return qv::result_u32(ctx) != 0;
        };
        bool free = true;
        if (distance >= 0) {
            for (int64_t offset = 0; free && offset <= distance; offset += kSpotStep) {
                free = spot_free(static_cast<int32_t>(offset));
            }
        }
        if (free) free = spot_free(distance);
        if (free) {
            place(rdram, ctx, rule.side);
            placed = 1;
        }
    }
    qv::write_u8(rdram, OnFootInstance::kPlacing, 0);
    gStreakOff.set(rdram, 0);
    ctx->set_u32(qv::reg::v0, placed);
}

// Update: the driven update of type 0.
QV_GUEST_FUNCTION(0x802AEEC8, func_802AEEC8) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ctx->set_u32(qv::reg::gp, OnFootInstance::kLayout.motion);
    ModuleFrame::trigger_volumes(rdram, ctx, OnFootInstance::kLayout, 0);
    bool walking_out = false;
    if (byte_at(rdram, motion_field(VehicleMotion::kModuleByte154)) == 0) {
        animation_step(rdram, ctx);
        if (byte_at(rdram, OnFootInstance::kWalkingOut) != 0) {
            walk_out(rdram, ctx);
            walking_out = true;
        }
    }
    if (!walking_out) {
        func_802AFBA0(rdram, ctx);
        const uint64_t state = update_state(rdram);
        if (state != 1 && state != 2048 && state != 4096) {
            ModuleFrame::DriveConstants drive{};
            drive.turn_rate = 140;
            drive.brake_step = 6;
            drive.grip = 9000;
            drive.skid_sound = 0;
            drive.clamp_t8 = 1;
            drive.length = 60.0f;
            drive.clamp_t7 = 0;
            drive.coasting_drag = byte_at(rdram, motion_field(OnFootInstance::kWasWalking)) == 1;
            drive.deflection_heading = OnFootInstance::kDeflectionHeading;
            drive.deflected = byte_at(rdram, OnFootInstance::kDeflected) != 0;
            drive.contact_length = 60;
            drive.contact_width = 60;
            drive.probe_mode = 0;
            drive.contact_type = kType;
            ModuleFrame::drive(rdram, ctx, OnFootInstance::kLayout, drive);
        }
    }
    ModuleFrame::animate(rdram, ctx, OnFootInstance::kLayout, func_802AFA64);
    const bool collides = byte_at(rdram, OnFootInstance::kWalkingOut) == 0 &&
                          (update_state_lo(rdram) & kNoCollisionStates) == 0;
    if (collides) {
        ModuleFrame::collide(rdram, ctx, OnFootInstance::kLayout, {kIgnoreList, 0, 0, 0, 0, 0, kType});
        ModuleFrame::deflect(rdram, ctx, 1.0f, OnFootInstance::kDeflectionHeading, OnFootInstance::kDeflected);
    } else {
        qv::write_u8(rdram, OnFootInstance::kDeflected, 0);
    }
    ModuleFrame::publish(rdram, ctx, OnFootInstance::kLayout, kType);
}

// Ground parameters of the driver.
QV_GUEST_FUNCTION(0x802AFBA0, func_802AFBA0) { ModuleFrame::ground_parameters(rdram, 4.0f, 40, 3); }

QV_GUEST_FUNCTION(0x802AFA64, func_802AFA64) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::draw(rdram, ctx, OnFootInstance::kLayout, kScale, true);
}

QV_GUEST_FUNCTION(0x802AFBFC, func_802AFBFC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, OnFootInstance::kLayout);
}

QV_GUEST_FUNCTION(0x802AFC28, func_802AFC28) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, OnFootInstance::kLayout);
}
