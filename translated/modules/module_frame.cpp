#include "translated/modules/module_frame.h"

#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace ModuleFrame {

namespace {

// The collision query's contact and hit bytes.
constexpr qv::GuestVar<uint8_t> gByte_803A7424{0x803A7424};
constexpr qv::GuestVar<uint8_t> gByte_803A7425{0x803A7425};

constexpr uint32_t kMatrixDescriptor = 24;  // model data word: offset of the matrix descriptor
constexpr uint32_t kDescriptorMatrix = 4;   // descriptor word: the matrix's offset in a buffer
constexpr uint32_t kShadowPoints = 0;       // model data words: offsets from the block's start
constexpr uint32_t kBoxSource = 4;
constexpr uint32_t kBoxSourceEnd = 8;
constexpr uint32_t kMovingSurfaceKeys = 8;  // the deck shape of a carrier
constexpr uint32_t kGroupFaces = 12;        // the faces a carrier's group owns
constexpr uint32_t kBlendChannel = 31;

using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::fp;
using qv::reg::gp;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s2;
using qv::reg::s3;
using qv::reg::s4;
using qv::reg::s5;
using qv::reg::s6;
using qv::reg::s7;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::t7;
using qv::reg::t8;
using qv::reg::t9;
using qv::reg::v0;
using qv::reg::v1;

uint32_t model_section(const uint8_t* rdram, uint32_t model, uint32_t word) {
    return model + qv::read_u32(rdram, model + word);
}

void channel_value(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* setter, uint32_t table, uint32_t index,
                   uint32_t value) {
    ctx->set_u32(a0, table);
    ctx->set_u32(v0, index);
    ctx->set_u32(v1, value);
    setter(rdram, ctx);
}

// The contact offsets of one set: (x, z), (-x, z), (x, -z).
void contact_offsets(uint8_t* rdram, uint32_t set, const int16_t offset[2]) {
    const int16_t x = offset[0];
    const int16_t z = offset[1];
    const int16_t values[6] = {x, z, static_cast<int16_t>(-x), z, x, static_cast<int16_t>(-z)};
    for (uint32_t i = 0; i < 6; ++i) qv::write_s16(rdram, set + 2 * i, values[i]);
}

}  // namespace

void channel_start(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t target) {
    channel_value(rdram, ctx, func_802A0290, table, index, target);
}

void channel_stop(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index) {
    ctx->set_u32(v1, table);
    ctx->set_u32(v0, index);
    func_802A02E4(rdram, ctx);
}

void channel_rewind(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index) {
    ctx->set_u32(v1, table);
    ctx->set_u32(v0, index);
    func_802A0320(rdram, ctx);
}

void channel_key(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t key, float phase) {
    ctx->set_f32(qv::freg::f0, phase);
    channel_value(rdram, ctx, func_802A0360, table, index, key);
}

void channel_sub_part(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t flag,
                      float rate) {
    ctx->set_f32(qv::freg::f0, rate);
    channel_value(rdram, ctx, func_802A0480, table, index, flag);
}

void channel_speed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t speed) {
    channel_value(rdram, ctx, func_802A039C, table, index, speed);
}

void channel_direction(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t direction) {
    channel_value(rdram, ctx, func_802A03D4, table, index, direction);
}

void channel_modes(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t speed,
                   uint32_t direction, uint32_t mode) {
    channel_speed(rdram, ctx, table, index, speed);
    channel_direction(rdram, ctx, table, index, direction);
    channel_value(rdram, ctx, func_802A040C, table, index, mode);
}

ChannelState channel_read(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index) {
    ctx->set_u32(v1, table);
    ctx->set_u32(v0, index);
    func_802A04BC(rdram, ctx);
    return {ctx->u32(v1) != 0, ctx->u32(t1), ctx->f32(qv::freg::f0)};
}

void channel_blend(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t from, uint32_t to) {
    ctx->set_u32(a0, table);
    ctx->set_u32(v0, from);
    ctx->set_u32(v1, to);
    func_8029F9D4(rdram, ctx);
}

uint32_t frame_buffer(const uint8_t* rdram, const VehicleInstance::Layout& layout) {
    return qv::read_u32(rdram, gFrameIndex.get(rdram) != 0 ? layout.buffer1() : layout.buffer2());
}

uint32_t other_buffer(const uint8_t* rdram, const VehicleInstance::Layout& layout) {
    return qv::read_u32(rdram, gFrameIndex.get(rdram) != 0 ? layout.buffer2() : layout.buffer1());
}

uint32_t matrix_offset(const uint8_t* rdram, uint32_t model) {
    return qv::read_u32(rdram, model_section(rdram, model, kMatrixDescriptor) + kDescriptorMatrix);
}

Buffers register_model(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t model,
                       uint32_t registration_a1) {
    qv::write_u32(rdram, l.model, model);
    const Buffers buffers{gHeapTop.get(rdram), gHeapTop.get(rdram) + l.buffer_size};
    gHeapTop.set(rdram, buffers.a + 2 * l.buffer_size);
    qv::write_u32(rdram, l.buffer1(), buffers.a);
    qv::write_u32(rdram, l.buffer2(), buffers.b);
    ctx->set_u32(v0, buffers.a);
    ctx->set_u32(v1, buffers.b);
    ctx->set_u32(a0, l.type);
    ctx->set_u32(a1, registration_a1);
    func_802A1388(rdram, ctx);
    return buffers;
}

void first_pose(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t model, const Buffers& buffers) {
    ctx->set_u32(t0, table);
    ctx->set_u32(t1, model);
    ctx->set_u32(t2, model);
    ctx->set_u32(s6, buffers.a);
    ctx->set_u32(s7, buffers.b);
    ctx->set_u32(v1, buffers.a);
    ctx->set_u32(a0, buffers.b);
    func_8029F85C(rdram, ctx);
    channel_modes(rdram, ctx, table, 0, 100, 0, 0);
    channel_sub_part(rdram, ctx, table, 0, 0, 0.0f);
    channel_start(rdram, ctx, table, 0, 1);
    animation_pass(rdram, ctx, table, buffers.a, buffers.b);
    channel_rewind(rdram, ctx, table, 0);
    channel_start(rdram, ctx, table, 0, 1);
    animation_pass(rdram, ctx, table, buffers.b, buffers.a);
}

void copy_body_matrix(uint8_t* rdram, GuestCpuContext* ctx, const Buffers& buffers, uint32_t model) {
    ctx->set_u32(t0, buffers.b);
    ctx->set_u32(t1, buffers.a);
    ctx->set_u32(t2, matrix_offset(rdram, model));
    func_802AA838(rdram, ctx);
}

void animation_pass(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t written, uint32_t other) {
    ctx->set_u32(v0, written);
    ctx->set_u32(v1, other);
    ctx->set_u32(t0, table);
    func_8029E558(rdram, ctx);
}

int32_t point_distance(uint8_t* rdram, GuestCpuContext* ctx, int32_t x1, int32_t y1, int32_t z1, int32_t x2,
                       int32_t y2, int32_t z2) {
    ctx->set_s32(t3, x1);
    ctx->set_s32(t4, y1);
    ctx->set_s32(t5, z1);
    ctx->set_s32(t6, x2);
    ctx->set_s32(t7, y2);
    ctx->set_s32(s0, z2);
    func_802ABCDC(rdram, ctx);
    return ctx->s32(s1);
}

void init(uint8_t* rdram, GuestCpuContext* ctx, const InitConstants& c, const std::function<void()>& own_fields,
          const std::function<void()>& own_channels, const std::function<void()>& before_update,
          const std::function<void()>& after_update) {
    const VehicleInstance::Layout& l = c.layout;
    const int32_t x = ctx->s32(t7);
    const int32_t y = ctx->s32(s3);
    const int32_t z = ctx->s32(s0);
    const uint16_t heading = static_cast<uint16_t>(ctx->u32(s1));
    const uint32_t model = ctx->u32(s2);

    const Buffers buffers = register_model(rdram, ctx, l, model, c.registration_a1);

    ctx->set_u32(gp, l.motion);
    func_802A754C(rdram, ctx);
    contact_offsets(rdram, l.motion + VehicleMotion::kInnerOffsets, c.offsets_a);
    contact_offsets(rdram, l.motion + VehicleMotion::kOuterOffsets, c.offsets_b);

    qv::write_s32(rdram, l.x(), x);
    qv::write_s32(rdram, l.y(), y);
    qv::write_s32(rdram, l.z(), z);
    for (uint32_t field : {VehicleMotion::kHeading, VehicleMotion::kTravelDirection, VehicleMotion::kFollowAngle}) {
        qv::write_u16(rdram, l.motion + field, heading);
    }
    if (own_fields) own_fields();

    ctx->set_u32(t8, l.type);
    ctx->set_u32(s2, l.y());
    ctx->set_s32(t2, y);
    ctx->set_u32(s1, l.motion + VehicleMotion::kHeightHistory);
    ctx->set_u32(v1, l.motion + VehicleMotion::kInnerOffsets);
    ctx->set_u32(s4, l.motion + VehicleMotion::kHeading);
    ctx->set_s32(t7, x);
    ctx->set_s32(s0, z);
    func_802A992C(rdram, ctx);

    first_pose(rdram, ctx, l.channels, model, buffers);
    if (own_channels) own_channels();

    if (c.bands != nullptr) {
        for (uint32_t i = 0; i < VehicleMotion::kBandRows * 3; ++i) {
            qv::write_s16(rdram, l.motion + VehicleMotion::kSpeedBands + 2 * i, c.bands[i]);
        }
    }

    ctx->set_u32(t0, l.type);
    ctx->set_u32(t1, model_section(rdram, model, kBoxSource));
    ctx->set_u32(t2, model_section(rdram, model, kBoxSourceEnd));
    ctx->set_u32(t3, c.box_scale);
    func_8029C354(rdram, ctx);

    qv::call_guest(rdram, ctx, func_80258230, uint32_t{l.type}, c.radius, c.size_a, c.size_b);
    if (before_update) before_update();

    ctx->set_u32(gp, l.motion);
    qv::write_u8(rdram, l.motion + VehicleMotion::kModuleByte154, 1);
    c.driven(rdram, ctx);
    qv::write_u8(rdram, l.motion + VehicleMotion::kModuleByte154, 0);
    if (after_update) after_update();

    copy_body_matrix(rdram, ctx, buffers, model);
}

void boarding_camera(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    const BoardingParameters::Row& boarding = BoardingParameters::of_type(type);
    gCameraDistance.set(rdram, boarding.camera_a);
    gCameraHeightOffset.set(rdram, boarding.camera_b);
    if (boarding.engine_sound == 0) return;
    ctx->set_u32(a1, boarding.engine_sound);
    func_802C4310(rdram, ctx);
}

DriveConstants throttle_only_drive(uint32_t type) {
    DriveConstants drive{};
    drive.brake_step = 6;
    drive.grip = 9000;
    drive.skid_sound = 0;
    drive.clamp_t8 = 1;
    drive.length = 160.0f;
    drive.clamp_t7 = type;
    drive.contact_length = 160;
    drive.contact_width = 160;
    drive.probe_mode = 0;
    drive.contact_type = type;
    drive.throttle_only = true;
    return drive;
}

void ground_parameters(uint8_t* rdram, float fall_factor, uint8_t step_limit, uint8_t step_divisor) {
    gGravity.set(rdram, gFloat_803EBBF0.get(rdram) * fall_factor);
    gLandingThreshold.set(rdram, step_limit);
    gBounceDivisor.set(rdram, step_divisor);
}

void trigger_volumes(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t a3_value) {
    ctx->set_u32(t3, qv::read_u32(rdram, l.x()));
    ctx->set_u32(t4, qv::read_u32(rdram, l.y()));
    ctx->set_u32(t5, qv::read_u32(rdram, l.z()));
    ctx->set_u32(a3, a3_value);
    func_802ABD54(rdram, ctx);
}

void drive(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, const DriveConstants& c) {
    const uint32_t m = l.motion;
    ctx->set_u32(gp, m);
    ctx->set_s32(s3, c.turn_rate);
    // The registers the steering and the throttle read.
    const auto input_registers = [&] {
        ctx->set_u32(t7, 3);
        ctx->set_s32(s2, c.brake_step);
        ctx->set_u32(t6, m + VehicleMotion::kSpeed);
        ctx->set_u32(s0, m + VehicleMotion::kContactState);
        ctx->set_u32(s1, m + VehicleMotion::kSpeedBands);
        ctx->set_u32(s4, m + VehicleMotion::kHeading);
    };
    input_registers();
    if (c.throttle_only) {
        func_802A785C(rdram, ctx);
    } else if (!c.split_input) {
        func_802A7834(rdram, ctx);
    } else {
        func_802A7E70(rdram, ctx);
        const uint8_t lock = c.throttle_lock != 0 ? qv::read_u8(rdram, c.throttle_lock) : 0;
        if (lock != 0) {
            qv::write_u8(rdram, c.throttle_lock, static_cast<uint8_t>(lock - 1));
        } else {
            input_registers();
            func_802A785C(rdram, ctx);
        }
    }
    if (c.coasting_drag) func_802A77D0(rdram, ctx);

    ctx->set_u32(t5, c.grip);
    ctx->set_u32(s7, c.skid_sound);
    ctx->set_u32(t1, m + VehicleMotion::kFollowAngle);
    ctx->set_u32(s4, m + VehicleMotion::kHeading);
    ctx->set_u32(s5, m + VehicleMotion::kTravelDirection);
    ctx->set_u32(s6, m + VehicleMotion::kSkidLatch);
    ctx->set_u32(t6, m + VehicleMotion::kSpeed);
    func_802A7FD8(rdram, ctx);

    ctx->set_u32(t8, m + VehicleMotion::kClimbRatio);
    ctx->set_u32(s7, m + VehicleMotion::kHeightHistory);
    ctx->set_u32(s0, m + VehicleMotion::kContactState);
    ctx->set_u32(t6, m + VehicleMotion::kSpeed);
    func_802A83B8(rdram, ctx);

    ctx->set_u32(t8, c.clamp_t8);
    ctx->set_f32(qv::freg::f2, c.length);
    ctx->set_u32(t7, c.clamp_t7);
    ctx->set_s32(s2, c.brake_step);
    ctx->set_u32(s7, m + VehicleMotion::kHeightHistory);
    ctx->set_u32(s0, m + VehicleMotion::kContactState);
    ctx->set_u32(t6, m + VehicleMotion::kSpeed);
    func_802A843C(rdram, ctx);

    if (c.deflected) {
        ctx->set_u32(t7, c.deflection_heading);
        func_802A7070(rdram, ctx);
    }

    ctx->set_u32(t7, l.x());
    ctx->set_u32(s1, l.z());
    ctx->set_u32(t4, qv::read_u16(rdram, m + VehicleMotion::kTravelDirection));
    ctx->set_u32(t6, m + VehicleMotion::kSpeed);
    ctx->set_f32(qv::freg::f12, qv::read_f32(rdram, m + VehicleMotion::kClimbRatio));
    func_802A860C(rdram, ctx);

    const int32_t advanced_z = ctx->s32(t1);
    const int32_t advanced_x = c.track_x != nullptr ? c.track_x(rdram, ctx->s32(t0)) : ctx->s32(t0);
    gLandingSoundOn.set(rdram, c.probe_mode);
    contact_step(rdram, ctx, l, advanced_x, advanced_z, c.contact_length, c.contact_width, c.contact_type);
}

void contact_step(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, int32_t x, int32_t z,
                  int32_t length, int32_t width, uint32_t type) {
    const uint32_t m = l.motion;
    ctx->set_s32(t0, x);
    ctx->set_s32(t1, z);
    ctx->set_u32(t7, l.x());
    ctx->set_u32(s1, l.z());
    ctx->set_u32(s2, l.y());
    ctx->set_u32(t6, m + VehicleMotion::kSpeed);
    ctx->set_s32(t9, length);
    ctx->set_s32(fp, width);
    ctx->set_u32(s0, m + VehicleMotion::kContactState);
    ctx->set_u32(s4, m + VehicleMotion::kHeading);
    ctx->set_u32(s7, m + VehicleMotion::kHeightHistory);
    ctx->set_u32(v1, m + VehicleMotion::kInnerOffsets);
    ctx->set_u32(a1, m + VehicleMotion::kFallSpeed);
    ctx->set_u32(a2, m + VehicleMotion::kFallFrame);
    ctx->set_u32(a3, m + VehicleMotion::kFallStartHeight);
    ctx->set_u32(t3, m + VehicleMotion::kOuterOffsets);
    ctx->set_u32(t8, type);
    func_802A8768(rdram, ctx);
}

void animate(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, GuestFunction* draw_entry) {
    animation_pass(rdram, ctx, l.channels, frame_buffer(rdram, l), other_buffer(rdram, l));
    draw_entry(rdram, ctx);
}

void query(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, const CollisionConstants& c) {
    ctx->set_u32(v0, qv::read_u32(rdram, l.x()));
    ctx->set_u32(v1, qv::read_u32(rdram, l.y()));
    ctx->set_u32(a0, qv::read_u32(rdram, l.z()));
    ctx->set_u32(a1, c.ignore_list);
    ctx->set_u32(a2, c.a2);
    ctx->set_u32(a3, c.a3);
    ctx->set_u32(t0, c.t0);
    ctx->set_s32(t1, qv::read_s16(rdram, l.motion + VehicleMotion::kSpeed));
    ctx->set_u32(t2, c.t2);
    ctx->set_u32(t3, c.t3);
    ctx->set_u32(t8, c.type);
    func_8029A800(rdram, ctx);
    ctx->set_u32(t8, c.type);
    func_8029C52C(rdram, ctx);
    func_8029AA10(rdram, ctx);
}

void buildings(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t type) {
    gHitListOwner.set(rdram, l.channels);
    ctx->set_u32(t8, type);
    func_802BE77C(rdram, ctx);
}

void collide(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, const CollisionConstants& c) {
    query(rdram, ctx, l, c);
    buildings(rdram, ctx, l, c.type);
}

bool query_contact(const uint8_t* rdram) { return gByte_803A7424.get(rdram) != 0; }
bool query_hit(const uint8_t* rdram) { return gByte_803A7425.get(rdram) != 0; }
void clear_query_contact(uint8_t* rdram) { gByte_803A7424.set(rdram, 0); }

void deflect(uint8_t* rdram, GuestCpuContext* ctx, float factor, uint32_t heading, uint32_t deflected,
             bool bisector) {
    if (!query_hit(rdram)) {
        qv::write_u8(rdram, deflected, 0);
        return;
    }
    func_8029A914(rdram, ctx);
    qv::write_u8(rdram, deflected, 1);
    if (bisector) func_802A6F6C(rdram, ctx);
    deflected_turn(rdram, ctx, factor, heading);
}

void deflected_turn(uint8_t* rdram, GuestCpuContext* ctx, float factor, uint32_t heading) {
    const uint32_t m = ctx->u32(gp);
    func_802A70D8(rdram, ctx);
    ctx->set_u32(a0, qv::read_u16(rdram, m + VehicleMotion::kTravelDirection));
    ctx->set_u32(a1, qv::read_u16(rdram, m + VehicleMotion::kHeading));
    ctx->set_f32(qv::freg::f0, factor);
    func_802A71DC(rdram, ctx);
    const uint16_t turned = static_cast<uint16_t>(ctx->u32(a0));
    qv::write_u16(rdram, heading, turned);
    qv::write_u16(rdram, m + VehicleMotion::kTravelDirection, turned);
    qv::write_u16(rdram, m + VehicleMotion::kFollowAngle, turned);
    func_802A746C(rdram, ctx);
    ctx->set_u32(a1, 0);
    func_802A6FE4(rdram, ctx);
}

void player_copies(uint8_t* rdram, const VehicleInstance::Layout& l, int16_t speed) {
    qv::write_s32(rdram, gPlayerPos.at(0), qv::read_s32(rdram, l.x()));
    qv::write_s32(rdram, gPlayerPos.at(1), qv::read_s32(rdram, l.y()));
    qv::write_s32(rdram, gPlayerPos.at(2), qv::read_s32(rdram, l.z()));
    gPlayerSpeed.set(rdram, speed);
    gPlayerHeading.set(rdram, qv::read_s16(rdram, l.motion + VehicleMotion::kTravelDirection));
    gHalf_80364440.set(rdram, qv::read_s16(rdram, l.motion + VehicleMotion::kHeading));
}

void publish(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t type) {
    player_copies(rdram, l, qv::read_s16(rdram, l.motion + VehicleMotion::kSpeed));
    ctx->set_s32(v0, qv::read_s32(rdram, l.x()));
    ctx->set_s32(v1, qv::read_s32(rdram, l.y()));
    ctx->set_s32(a0, qv::read_s32(rdram, l.z()));
    ctx->set_u32(a1, type);
    func_802A133C(rdram, ctx);
}

void parked(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t type,
            GuestFunction* draw_entry) {
    ctx->set_u32(gp, l.motion);
    ctx->set_u32(t8, type);
    ctx->set_u32(t7, qv::read_u32(rdram, l.x()));
    ctx->set_u32(s0, qv::read_u32(rdram, l.z()));
    ctx->set_u32(s2, l.y());
    ctx->set_u32(t2, qv::read_u32(rdram, l.y()));
    ctx->set_u32(s1, l.motion + VehicleMotion::kHeightHistory);
    ctx->set_u32(v1, l.motion + VehicleMotion::kInnerOffsets);
    ctx->set_u32(s4, l.motion + VehicleMotion::kHeading);
    func_802A9A60(rdram, ctx);
    draw_entry(rdram, ctx);
    ctx->set_u32(v0, qv::read_u32(rdram, l.x()));
    ctx->set_u32(v1, qv::read_u32(rdram, l.y()));
    ctx->set_u32(a0, qv::read_u32(rdram, l.z()));
    ctx->set_u32(a1, type);
    func_802A133C(rdram, ctx);
}

namespace {

// The object matrix at the angles set, then the boxes (unless `boxes` is
// false) and the shadow points.
void draw_parts(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t scale, bool boxes) {
    const uint32_t model = qv::read_u32(rdram, l.model);
    const uint32_t buffer = frame_buffer(rdram, l);
    ctx->set_u32(t8, buffer + matrix_offset(rdram, model));
    ctx->set_u32(s4, qv::read_u32(rdram, l.x()));
    ctx->set_u32(s5, qv::read_u32(rdram, l.y()));
    ctx->set_u32(s6, qv::read_u32(rdram, l.z()));
    ctx->set_u32(s7, scale);
    func_802AA764(rdram, ctx);

    ctx->set_u32(s4, buffer);
    if (boxes) {
        ctx->set_u32(t1, model_section(rdram, model, kBoxSource));
        ctx->set_u32(t2, model_section(rdram, model, kBoxSourceEnd));
        ctx->set_u32(v0, qv::read_u32(rdram, l.x()));
        ctx->set_u32(v1, qv::read_u32(rdram, l.y()));
        ctx->set_u32(a0, qv::read_u32(rdram, l.z()));
        ctx->set_u32(t0, l.type);
        func_8029C454(rdram, ctx);
    }
    if (l.type == 0) return;  // the driver has no shadow points
    ctx->set_u32(t0, l.type);
    ctx->set_u32(t1, model_section(rdram, model, kShadowPoints));
    ctx->set_u32(t2, model_section(rdram, model, kBoxSource));
    ctx->set_u32(s4, buffer);
    func_802ABBEC(rdram, ctx);
}

}  // namespace

void draw(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t scale, bool upright) {
    gBodyYaw.set(rdram, static_cast<int16_t>(qv::read_u16(rdram, l.motion + VehicleMotion::kHeading)));
    if (upright) {
        gBodyPitch.set(rdram, 0);
        gBodyRoll.set(rdram, 0);
    }
    draw_parts(rdram, ctx, l, scale, true);
}

void draw_at_yaw(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t scale, int16_t yaw,
                 bool boxes) {
    gBodyPitch.set(rdram, 0);
    gBodyYaw.set(rdram, yaw);
    gBodyRoll.set(rdram, 0);
    draw_parts(rdram, ctx, l, scale, boxes);
}


void carried_faces(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l, uint32_t group) {
    const uint32_t model = qv::read_u32(rdram, l.model);
    const uint32_t buffer = frame_buffer(rdram, l);
    ctx->set_u32(s4, buffer);
    ctx->set_u32(t3, group);
    ctx->set_u32(t4, model_section(rdram, model, kMovingSurfaceKeys));
    func_802AABE4(rdram, ctx);
    ctx->set_u32(t0, qv::read_u32(rdram, l.x()));
    ctx->set_u32(t1, qv::read_u32(rdram, l.z()));
    ctx->set_u32(t2, group);
    ctx->set_u32(t3, model);
    ctx->set_u32(t6, model_section(rdram, model, kGroupFaces));
    ctx->set_u32(a1, qv::read_u16(rdram, l.motion + VehicleMotion::kHeading));
    ctx->set_u32(a2, l.channels);
    ctx->set_u32(s4, buffer);
    func_8029D040(rdram, ctx);
}

void hold_final_pose(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l) {
    qv::call_guest(rdram, ctx, func_802A7764, qv::read_u32(rdram, l.buffer1()), qv::read_u32(rdram, l.buffer2()),
                   l.buffer_size);
}

void exit(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l) {
    hold_final_pose(rdram, ctx, l);
    func_802C444C(rdram, ctx);
}

void save_snapshot(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l) {
    ctx->set_u32(a1, l.motion);
    ctx->set_u32(a2, l.position);
    func_802AC7DC(rdram, ctx);
}

void restore_snapshot(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& l) {
    ctx->set_u32(a1, l.motion);
    ctx->set_u32(a2, l.position);
    func_802AC85C(rdram, ctx);
}

}  // namespace ModuleFrame
