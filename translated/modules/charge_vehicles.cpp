// Vehicle types 2 and 16: two copies of one module (module 3 and module 18)
// that differ only in the constants of their rows. The vehicle travels by
// cyclic animations whose rate follows the speed, with a sound at two key
// positions of every cycle, and idles now and then at rest. Its own action
// is a charge: a fire control held at speed 150 or more winds up and runs
// at a fixed speed; a building part the charge destroys carries it on at
// half speed into a smash, a solid obstacle drops it back to speed 60.
//
// Action states (motion byte +161): 0 travel, 1 wind-up, 2 charge, 3 smash,
// 4 recovery. Channels: 0 body pose, 1, 5 (and 6 on type 16) the travel
// cycles, 2 charge, 3 smash, 7, 8, 9 idles, 31 the transitions.
//
// Every entry keeps gp and every general register it does not return.
#include <bit>
#include <utility>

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

using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_read;
using ModuleFrame::channel_start;
using ModuleFrame::channel_stop;
using ModuleFrame::channel_sub_part;
using qv::reg::a3;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::t5;

const qv::RegisterSet kChargeKeepAll{};

constexpr uint32_t kTravelChannel = 1, kChargeChannel = 2, kSmashChannel = 3, kBlendChannel = 31;
constexpr uint32_t kIdleChannels[3] = {7, 8, 9};
constexpr uint32_t kLoop = 0xFFFFFFFF;
constexpr uint32_t kTravelSound = 80, kChargeSound = 81, kSmashSound = 75;
constexpr uint32_t kKeySoundA = 78, kKeySoundB = 79;  // at key positions 6 and 2 of a cycle
constexpr int16_t kFireSpeed = 150, kDropSpeed = 60;
constexpr int32_t kHeadOnRange = 400;
constexpr uint32_t kSpriteRecord = 0x802C2984;
constexpr int32_t kCycleRateDivisor = 24;

enum ActionState : uint8_t { kTravel = 0, kWindUp = 1, kCharge = 2, kSmash = 3, kRecovery = 4 };

// clang-format off
constexpr int16_t kChargeBands[15] = {-100, 0, 4,  0, 160, 4,  0, 160, 4,  0, 160, 4,  0, 160, 4};
// clang-format on

// The constants of one copy, and its own instance fields behind its buffers.
struct ChargeRow {
    VehicleInstance::Layout layout;
    uint32_t entry;             // the control step, named for a state that cannot occur
    const char* control_name;
    uint32_t scale;             // model scale of the boxes and the draw
    uint32_t ignore_list;
    uint32_t camera_a, camera_b;
    uint32_t keyed_channel;
    uint32_t keyed_rate;
    bool keyed_start;
    uint32_t cycle_count;       // travel cycles: channels 1, 5 (, 6)
    int32_t cycle_bounds[2];    // |speed| from which cycle 1, 2 takes over
    uint8_t slow_turn_last;     // the last action state of the slow turn rate
    int32_t slow_turn, travel_turn;
    uint32_t wind_up_rate;
    uint32_t effect_strength;   // f32 word of the screen effect
    int16_t charge_speed;
    uint8_t smash_key;
    uint32_t smash_rate;
    bool sprites;               // travel dust and smash debris
    GuestFunction* trigger;
    GuestFunction* control;
    GuestFunction* draw;
    GuestFunction* turn_rate;
    GuestFunction* ground;
    GuestFunction* driven;

    uint32_t travel_sound() const { return layout.buffer2() + 4; }
    uint32_t deflection_heading() const { return layout.buffer2() + 8; }
    uint32_t cycle_key() const { return layout.buffer2() + 10; }
    uint32_t contact_flag() const { return layout.buffer2() + 12; }
    uint32_t spare() const { return layout.buffer2() + 13; }
    uint32_t head_on() const { return layout.buffer2() + 14; }
    uint32_t cycle_channel(uint32_t selector) const { return selector == 0 ? 1 : selector + 4; }
};

uint32_t motion_byte(const ChargeRow& row, uint32_t offset) { return row.layout.motion + offset; }
uint32_t action_state(const ChargeRow& row) { return motion_byte(row, VehicleMotion::kModuleBytes161); }
uint32_t cycle_selector(const ChargeRow& row) { return motion_byte(row, VehicleMotion::kModuleBytes161 + 1); }
uint32_t moving_flag(const ChargeRow& row) { return motion_byte(row, VehicleMotion::kModuleBytes161 + 2); }
uint32_t part_destroyed(const ChargeRow& row) { return motion_byte(row, VehicleMotion::kModuleBytes156); }
uint32_t part_struck(const ChargeRow& row) { return motion_byte(row, VehicleMotion::kModuleBytes156 + 1); }

int16_t speed(const uint8_t* rdram, const ChargeRow& row) {
    return qv::read_s16(rdram, row.layout.motion + VehicleMotion::kSpeed);
}
void set_speed(uint8_t* rdram, const ChargeRow& row, int32_t value) {
    qv::write_s16(rdram, row.layout.motion + VehicleMotion::kSpeed, static_cast<int16_t>(value));
}
bool is_set(const uint8_t* rdram, uint32_t address) { return qv::read_u8(rdram, address) != 0; }
bool running(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t channel) {
    return channel_read(rdram, ctx, row.layout.channels, channel).running;
}

// A transition from channel `from`'s pose to channel `to`'s, played in channel 31.
void transition(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t from, uint32_t to,
                uint32_t rate) {
    const uint32_t table = row.layout.channels;
    ModuleFrame::channel_blend(rdram, ctx, table, from, to);
    channel_modes(rdram, ctx, table, kBlendChannel, rate, 0, 0);
    channel_start(rdram, ctx, table, kBlendChannel, 1);
}

void rewind_to_start(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t channel) {
    channel_key(rdram, ctx, row.layout.channels, channel, 0, 0.0f);
}

void screen_effect_start(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const uint32_t strength = qv::read_u32(rdram, row.effect_strength);
    ctx->set_f32(qv::freg::f12, std::bit_cast<float>(strength));
    qv::call_guest(rdram, ctx, func_80278EB0, 6u, strength, 100u);
}

// Effect sprites follow (dust) or start at (debris) a point of the type's shadow points.
void effect_sprite(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t size, uint32_t point,
                   uint32_t placed) {
    ctx->set_u32(t0, kSpriteRecord);
    ctx->set_u32(t1, size);
    ctx->set_u32(a3, 1);
    ctx->set_u32(t2, 1);
    ctx->set_u32(t3, row.layout.type);
    ctx->set_u32(t4, point);
    ctx->set_u32(t5, placed);
    func_802A6274(rdram, ctx);
}
void debris(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    if (row.sprites) effect_sprite(rdram, ctx, row, 140000, 1, 1);
}

void smash_from(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t from) {
    set_speed(rdram, row, speed(rdram, row) >> 1);
    if (from == kBlendChannel) func_802794A4(rdram, ctx);
    qv::write_u8(rdram, action_state(row), kSmash);
    channel_key(rdram, ctx, row.layout.channels, kSmashChannel, row.smash_key, 0.0f);
    transition(rdram, ctx, row, from, kSmashChannel, 33);
    if (from != kBlendChannel) channel_stop(rdram, ctx, row.layout.channels, from);
    gSpecialDamage.set(rdram, 1);
}

bool solid_hit(const uint8_t* rdram, const ChargeRow& row) {
    return is_set(rdram, part_struck(row)) || is_set(rdram, row.head_on());
}

// The cycle sounds: once per change of the running cycle's key position to 6 or 2.
void cycle_sounds(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    for (uint32_t selector = 0; selector < row.cycle_count; ++selector) {
        const ModuleFrame::ChannelState cycle = channel_read(rdram, ctx, row.layout.channels, row.cycle_channel(selector));
        if (!cycle.running) continue;
        const uint16_t previous = qv::read_u16(rdram, row.cycle_key());
        qv::write_u16(rdram, row.cycle_key(), static_cast<uint16_t>(cycle.key));
        if (cycle.key != previous) {
            if (cycle.key == 6) start_sound(rdram, ctx, kKeySoundA);
            if (cycle.key == 2) start_sound(rdram, ctx, kKeySoundB);
        }
        return;
    }
}

// At rest: into idle channel 7 once, then a random idle now and then.
void rest(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const uint32_t table = row.layout.channels;
    if (is_set(rdram, moving_flag(row))) {
        rewind_to_start(rdram, ctx, row, kIdleChannels[0]);
        uint32_t source = 0;
        if (running(rdram, ctx, row, kBlendChannel)) source = kBlendChannel;
        for (uint32_t selector = 0; source == 0 && selector < row.cycle_count; ++selector) {
            if (running(rdram, ctx, row, row.cycle_channel(selector))) source = row.cycle_channel(selector);
        }
        if (source != 0) {
            channel_stop(rdram, ctx, table, source);
        } else {
            rewind_to_start(rdram, ctx, row, kTravelChannel);
            source = kTravelChannel;
        }
        transition(rdram, ctx, row, source, kIdleChannels[0], 30);
    }
    qv::write_u8(rdram, moving_flag(row), 0);
    for (uint32_t channel : {kBlendChannel, kIdleChannels[0], kIdleChannels[1], kIdleChannels[2]}) {
        if (running(rdram, ctx, row, channel)) return;
    }
    qv::call_guest(rdram, ctx, func_8026A8E0, 0u, 30u);
    if (qv::result_u32(ctx) != 0) return;
    qv::call_guest(rdram, ctx, func_8026A8E0, 0u, 2u);
    const uint32_t idle = kIdleChannels[qv::result_u32(ctx) > 2 ? 2 : qv::result_u32(ctx)];
    rewind_to_start(rdram, ctx, row, idle);
    channel_start(rdram, ctx, table, idle, 1);
}

void set_cycle_motion(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t channel, int16_t v) {
    const int32_t magnitude = v < 0 ? -v : v;
    ModuleFrame::channel_direction(rdram, ctx, row.layout.channels, channel, v < 0 ? 1 : 0);
    ModuleFrame::channel_speed(rdram, ctx, row.layout.channels, channel,
                               static_cast<uint32_t>(magnitude / kCycleRateDivisor));
}

void travel(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const uint32_t table = row.layout.channels;
    cycle_sounds(rdram, ctx, row);
    const int16_t v = speed(rdram, row);
    if (v == 0) {
        rest(rdram, ctx, row);
        return;
    }
    if (!is_set(rdram, moving_flag(row))) {
        rewind_to_start(rdram, ctx, row, kTravelChannel);
        bool idled = false;
        for (uint32_t idle : kIdleChannels) {
            if (!running(rdram, ctx, row, idle)) continue;
            transition(rdram, ctx, row, idle, kTravelChannel, 40);
            channel_stop(rdram, ctx, table, idle);
            idled = true;
            break;
        }
        if (!idled) {
            rewind_to_start(rdram, ctx, row, kIdleChannels[0]);
            transition(rdram, ctx, row, kIdleChannels[0], kTravelChannel, 40);
        }
    }
    qv::write_u8(rdram, moving_flag(row), 1);
    if (running(rdram, ctx, row, kBlendChannel)) return;
    gSpecialDamage.set(rdram, 0);

    const uint8_t selector = qv::read_u8(rdram, cycle_selector(row));
    if (selector >= row.cycle_count) qv::jump_table_error(row.control_name, row.entry, 0);
    const uint32_t cycle = row.cycle_channel(selector);
    // In the alternative layout A and B accelerate and brake; L and R fire in either.
    const bool alternative = qv::read_u8(rdram, InputState::field(InputState::kControlMode)) != 0;
    const bool buttons = !alternative && (DrivingInput::held(rdram, InputState::kAFlag) ||
                                          DrivingInput::held(rdram, InputState::kAFlag + 1));
    const bool triggers = DrivingInput::held(rdram, DrivingInput::kL) || DrivingInput::held(rdram, DrivingInput::kR);
    if ((buttons || triggers) && v >= kFireSpeed) {
        qv::write_u8(rdram, action_state(row), kWindUp);
        rewind_to_start(rdram, ctx, row, kChargeChannel);
        transition(rdram, ctx, row, cycle, kChargeChannel, row.wind_up_rate);
        channel_stop(rdram, ctx, table, cycle);
        screen_effect_start(rdram, ctx, row);
        return;
    }
    if (row.sprites && ((static_cast<uint32_t>(gFrameTime.get(rdram)) >> 8) & 0x2F) == 0) {
        effect_sprite(rdram, ctx, row, 60000, 2, 0);
    }
    if (running(rdram, ctx, row, cycle)) {
        set_cycle_motion(rdram, ctx, row, cycle, v);
        return;
    }
    const int32_t magnitude = v < 0 ? -v : v;
    uint8_t next = 0;
    for (uint32_t i = 0; i + 1 < row.cycle_count; ++i) {
        if (magnitude >= row.cycle_bounds[i]) next = static_cast<uint8_t>(i + 1);
    }
    const uint32_t next_channel = row.cycle_channel(next);
    const bool backward = qv::read_u8(rdram, AnimChannel::in_block(table, cycle) + AnimChannel::kDirection) != 0;
    channel_start(rdram, ctx, table, next_channel, backward ? 2 : 1);
    rewind_to_start(rdram, ctx, row, next_channel);
    qv::write_u8(rdram, cycle_selector(row), next);
    set_cycle_motion(rdram, ctx, row, next_channel, v);
}

// The drop back to travel after a solid hit or the end of the charge.
void drop_back(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row, uint32_t from) {
    rewind_to_start(rdram, ctx, row, kTravelChannel);
    if (from != kBlendChannel) channel_stop(rdram, ctx, row.layout.channels, from);
    transition(rdram, ctx, row, from, kTravelChannel, 50);
    func_802794A4(rdram, ctx);
    qv::write_u8(rdram, action_state(row), kTravel);
}

void wind_up(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    if (gEngineSoundHandle.get(rdram) == 0) start_sound(rdram, ctx, kChargeSound, gEngineSoundHandle.address);
    if (is_set(rdram, part_destroyed(row))) {
        smash_from(rdram, ctx, row, kBlendChannel);
        return;
    }
    if (solid_hit(rdram, row)) {
        if (speed(rdram, row) >= 0) set_speed(rdram, row, kDropSpeed);
        func_802C444C(rdram, ctx);
        drop_back(rdram, ctx, row, kBlendChannel);
        return;
    }
    set_speed(rdram, row, row.charge_speed);
    if (running(rdram, ctx, row, kBlendChannel)) return;
    channel_modes(rdram, ctx, row.layout.channels, kChargeChannel, 10, 0, 0);
    channel_start(rdram, ctx, row.layout.channels, kChargeChannel, 1);
    qv::write_u8(rdram, action_state(row), kCharge);
}

void charge(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    if (is_set(rdram, part_destroyed(row))) {
        smash_from(rdram, ctx, row, kChargeChannel);
        return;
    }
    if (!solid_hit(rdram, row)) {
        set_speed(rdram, row, row.charge_speed);
        if (running(rdram, ctx, row, kChargeChannel)) return;
    }
    func_802C444C(rdram, ctx);
    if (speed(rdram, row) >= 0) set_speed(rdram, row, kDropSpeed);
    drop_back(rdram, ctx, row, kChargeChannel);
}

void smash(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    if (gEngineSoundHandle.get(rdram) != 0) {
        func_802C444C(rdram, ctx);
        start_sound(rdram, ctx, kSmashSound);
    }
    debris(rdram, ctx, row);
    func_802BCC10(rdram, ctx);
    if (running(rdram, ctx, row, kBlendChannel)) return;
    gSpecialDamage.set(rdram, 0);
    func_802794A4(rdram, ctx);
    channel_modes(rdram, ctx, row.layout.channels, kSmashChannel, row.smash_rate, 0, 0);
    channel_start(rdram, ctx, row.layout.channels, kSmashChannel, 1);
    qv::write_u8(rdram, action_state(row), kRecovery);
}

void recovery(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    debris(rdram, ctx, row);
    func_802BCC10(rdram, ctx);
    if (running(rdram, ctx, row, kSmashChannel)) return;
    gSpecialDamage.set(rdram, 1);
    for (uint32_t selector = 0; selector < row.cycle_count; ++selector) {
        rewind_to_start(rdram, ctx, row, row.cycle_channel(selector));
    }
    qv::write_u8(rdram, action_state(row), kTravel);
}

void control(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const uint8_t state = qv::read_u8(rdram, action_state(row));
    switch (state) {
    case kTravel: travel(rdram, ctx, row); break;
    case kWindUp: wind_up(rdram, ctx, row); break;
    case kCharge: charge(rdram, ctx, row); break;
    case kSmash: smash(rdram, ctx, row); break;
    case kRecovery: recovery(rdram, ctx, row); break;
    default: qv::jump_table_error(row.control_name, row.entry, 0);
    }
}

void init(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const VehicleInstance::Layout& l = row.layout;
    const ModuleFrame::InitConstants constants{l, 1, {0, 0}, {80, 80}, kChargeBands, row.scale, 100, 45, 45,
                                               row.driven};
    const auto fields = [&] {
        qv::write_u8(rdram, action_state(row), kTravel);
        qv::write_u8(rdram, cycle_selector(row), 0);
        qv::write_u8(rdram, moving_flag(row), 1);
    };
    const auto flags = [&] {
        for (uint32_t flag : {row.contact_flag(), row.spare(), row.head_on()}) qv::write_u8(rdram, flag, 0);
    };
    const auto first_cycle = [&] {
        rewind_to_start(rdram, ctx, row, kTravelChannel);
        channel_start(rdram, ctx, l.channels, kTravelChannel, 1);
    };
    const auto copy_pose = [&] {
        qv::call_guest(rdram, ctx, func_802A7764, qv::read_u32(rdram, l.buffer2()), qv::read_u32(rdram, l.buffer1()),
                       l.buffer_size);
    };
    ModuleFrame::init(rdram, ctx, constants, fields, flags, first_cycle, copy_pose);
    gEngineSoundHandle.set(rdram, 0);
}

void keyed(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* setter, uint32_t key, uint32_t value) {
    ctx->set_u32(qv::reg::v0, key);
    ctx->set_u32(qv::reg::v1, value);
    setter(rdram, ctx);
}

void enter(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const uint32_t table = row.layout.channels;
    ctx->set_u32(qv::reg::gp, row.layout.motion);
    qv::write_u8(rdram, motion_byte(row, VehicleMotion::kSkidLatch), 0);
    gCameraDistance.set(rdram, static_cast<int16_t>(row.camera_a));
    gCameraHeightOffset.set(rdram, static_cast<int16_t>(row.camera_b));
    start_sound(rdram, ctx, kTravelSound, row.travel_sound());
    keyed(rdram, ctx, func_802A05D0, row.keyed_channel, row.keyed_rate);
    keyed(rdram, ctx, func_802A05F8, row.keyed_channel, 0);
    keyed(rdram, ctx, func_802A0620, row.keyed_channel, 0);
    if (row.keyed_start) keyed(rdram, ctx, func_802A0508, row.keyed_channel, kLoop);
    for (auto [channel, rate] : {std::pair{7u, 2u}, std::pair{8u, 2u}, std::pair{9u, 4u}}) {
        ModuleFrame::channel_speed(rdram, ctx, table, channel, rate);
        ctx->set_u32(qv::reg::a0, table);
        ctx->set_u32(qv::reg::v0, channel);
        ctx->set_u32(qv::reg::v1, 1);
        func_802A040C(rdram, ctx);
    }
    for (uint32_t channel : kIdleChannels) channel_sub_part(rdram, ctx, table, channel, 1, 0.5f);
    for (uint32_t selector = 0; selector < row.cycle_count; ++selector) {
        channel_sub_part(rdram, ctx, table, row.cycle_channel(selector), 1, 0.5f);
    }
    channel_sub_part(rdram, ctx, table, kSmashChannel, 0, 0.0f);
}

// v0 = 1 while travelling with every contact point on the ground, else 0.
void exit_check(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    bool may_leave = qv::read_u8(rdram, action_state(row)) == kTravel;
    for (uint32_t point = 0; point < 3; ++point) {
        if (qv::read_u8(rdram, motion_byte(row, VehicleMotion::kContactState + point)) == 1) may_leave = false;
    }
    ctx->set_u32(qv::reg::v0, may_leave ? 1 : 0);
}

void exit(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const VehicleInstance::Layout& l = row.layout;
    set_speed(rdram, row, 0);
    qv::call_guest(rdram, ctx, func_802A7764, qv::read_u32(rdram, l.buffer1()), qv::read_u32(rdram, l.buffer2()),
                   l.buffer_size);
    channel_stop(rdram, ctx, l.channels, kBlendChannel);
    func_802C444C(rdram, ctx);
    qv::call_guest(rdram, ctx, func_802608C8, qv::read_u32(rdram, row.travel_sound()));
}

// The head-on test: the free direction (the contact range's bisector) lies
// within 400 of straight behind the target heading.
bool head_on(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    func_802A6F6C(rdram, ctx);
    const int32_t bisector = ctx->s32(qv::reg::v0);
    const int32_t target = qv::read_u16(rdram, motion_byte(row, VehicleMotion::kTravelDirection));
    int32_t behind = target - 2048;
    if (behind < 0) behind = target + 2047;
    int32_t distance = behind - bisector;
    if (distance < 0) distance = -distance;
    if (distance > 2048) distance = 4095 - distance;
    return distance < kHeadOnRange;
}

void driven(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const VehicleInstance::Layout& l = row.layout;
    ctx->set_u32(qv::reg::gp, l.motion);
    row.trigger(rdram, ctx);
    if (!is_set(rdram, motion_byte(row, VehicleMotion::kModuleByte154))) row.control(rdram, ctx);
    row.ground(rdram, ctx);
    row.turn_rate(rdram, ctx);

    ModuleFrame::DriveConstants drive{};
    drive.turn_rate = ctx->s32(qv::reg::s3);
    drive.brake_step = 12;
    drive.split_input = true;
    drive.coasting_drag = qv::read_u8(rdram, action_state(row)) == kTravel;
    drive.grip = 23000;
    drive.skid_sound = 0;
    drive.clamp_t8 = 0;
    drive.length = 120.0f;
    drive.clamp_t7 = 2;
    drive.deflection_heading = row.deflection_heading();
    drive.deflected = is_set(rdram, row.contact_flag());
    drive.contact_length = 120;
    drive.contact_width = 120;
    drive.probe_mode = 0;
    drive.contact_type = l.type;
    ModuleFrame::drive(rdram, ctx, l, drive);
    ModuleFrame::animate(rdram, ctx, l, row.draw);
    ModuleFrame::collide(rdram, ctx, l, {row.ignore_list, 0, 0, 0, 0, 0, l.type});

    if (ModuleFrame::query_hit(rdram)) {
        func_8029A914(rdram, ctx);
        qv::write_u8(rdram, row.contact_flag(), 1);
        qv::write_u8(rdram, row.head_on(), 0);
        if (head_on(rdram, ctx, row)) qv::write_u8(rdram, row.head_on(), 1);
        ModuleFrame::deflected_turn(rdram, ctx, 0.25f, row.deflection_heading());
    } else {
        qv::write_u8(rdram, row.contact_flag(), 0);
        qv::write_u8(rdram, row.head_on(), 0);
    }
    ModuleFrame::publish(rdram, ctx, l, l.type);
}

void draw(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    int32_t yaw = qv::read_u16(rdram, motion_byte(row, VehicleMotion::kHeading)) + 1024;
    if (yaw >= 4096) yaw -= 4095;
    ModuleFrame::draw_at_yaw(rdram, ctx, row.layout, row.scale, static_cast<int16_t>(yaw), true);
}

// s3 = 0 at rest, else the rate of the action state.
void turn_rate(uint8_t* rdram, GuestCpuContext* ctx, const ChargeRow& row) {
    const uint8_t state = qv::read_u8(rdram, action_state(row));
    int32_t rate = row.travel_turn;
    if (state >= kWindUp && state <= row.slow_turn_last) rate = row.slow_turn;
    if (speed(rdram, row) == 0) rate = 0;
    ctx->set_s32(qv::reg::s3, rate);
}

// clang-format off
constexpr ChargeRow kType2 = {
    *VehicleInstance::of_type(2), 0x802B18F4, "func_802B18F4", 26000, 0x80305CF0, 4200, 3000, 0x802C2308, 25, false,
    2, {120, 0}, kCharge, 50, 120, 35, 0x8030D8B0, 446, 3, 8, true,
    func_802B14E8, func_802B18F4, func_802B2768, func_802B28B8, func_802AFBA0, func_802B152C,
};
constexpr ChargeRow kType16 = {
    *VehicleInstance::of_type(16), 0x802D1360, "func_802D1360", 8500, 0x80306470, 2000, static_cast<uint32_t>(-1000), 0x802C22D0,
    100, true, 3, {60, 110}, kRecovery, 5, 110, 80, 0x8030D9E0, 280, 0, 5, false,
    func_802D0F54, func_802D1360, func_802D22F4, func_802D2444, func_802AFBA0, func_802D0F98,
};
// clang-format on

static_assert(kType16.layout.channels - kType2.layout.channels == 0xE9C0);

}  // namespace

// Module 3, vehicle type 2.
QV_GUEST_FUNCTION(0x802B0DA0, func_802B0DA0) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    init(rdram, ctx, kType2);
}
QV_GUEST_FUNCTION(0x802B1228, func_802B1228) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    enter(rdram, ctx, kType2);
}
QV_GUEST_FUNCTION(0x802B1150, func_802B1150) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    exit_check(rdram, ctx, kType2);
}
QV_GUEST_FUNCTION(0x802B11B8, func_802B11B8) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    exit(rdram, ctx, kType2);
}
// The parked form, which only the lookup reaches.
QV_GUEST_FUNCTION(0x802B13D8, func_802B13D8) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    ModuleFrame::parked(rdram, ctx, kType2.layout, 2, func_802B2768);
}
// Trigger step: leaves t1 = the type.
QV_GUEST_FUNCTION(0x802B14E8, func_802B14E8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1}));
    ModuleFrame::trigger_volumes(rdram, ctx, kType2.layout, 2);
    ctx->set_u32(t1, 2);
}
QV_GUEST_FUNCTION(0x802B152C, func_802B152C) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    driven(rdram, ctx, kType2);
}
QV_GUEST_FUNCTION(0x802B18F4, func_802B18F4) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    control(rdram, ctx, kType2);
}
QV_GUEST_FUNCTION(0x802B2768, func_802B2768) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    draw(rdram, ctx, kType2);
}
QV_GUEST_FUNCTION(0x802B28B8, func_802B28B8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    turn_rate(rdram, ctx, kType2);
}
QV_GUEST_ALIAS(0x802B2900, func_802AFBA0);
QV_GUEST_FUNCTION(0x802B295C, func_802B295C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kType2.layout);
}
QV_GUEST_FUNCTION(0x802B2988, func_802B2988) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kType2.layout);
}

// Module 18, vehicle type 16.
QV_GUEST_FUNCTION(0x802D07E0, func_802D07E0) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    init(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D0C68, func_802D0C68) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    enter(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D0B90, func_802D0B90) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    exit_check(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D0BF8, func_802D0BF8) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    exit(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D0E44, func_802D0E44) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    ModuleFrame::parked(rdram, ctx, kType16.layout, 16, func_802D22F4);
}
QV_GUEST_FUNCTION(0x802D0F54, func_802D0F54) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1}));
    ModuleFrame::trigger_volumes(rdram, ctx, kType16.layout, 16);
    ctx->set_u32(t1, 16);
}
QV_GUEST_FUNCTION(0x802D0F98, func_802D0F98) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    driven(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D1360, func_802D1360) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    control(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D22F4, func_802D22F4) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    draw(rdram, ctx, kType16);
}
QV_GUEST_FUNCTION(0x802D2444, func_802D2444) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    turn_rate(rdram, ctx, kType16);
}
QV_GUEST_ALIAS(0x802D249C, func_802AFBA0);
QV_GUEST_FUNCTION(0x802D24F8, func_802D24F8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kType16.layout);
}
QV_GUEST_FUNCTION(0x802D2524, func_802D2524) {
    qv::KeepRegisters keep(ctx, kChargeKeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kType16.layout);
}
