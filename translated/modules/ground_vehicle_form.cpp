#include "translated/modules/ground_vehicle_form.h"

#include <bit>

#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace GroundVehicleForm {

namespace {

using qv::reg::a2;
using qv::reg::a3;
using qv::reg::gp;
using qv::reg::s1;
using qv::reg::s2;
using qv::reg::s3;
using qv::reg::s4;
using qv::reg::s5;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::v0;
using qv::reg::v1;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kFormPuffRecord = 0x802C2954;  // the sprite effect record of the skid puffs
constexpr uint32_t kFormAnchorCentre = VehicleMotion::kModuleBytes;  // +106, +108: the centre in the surface's frame
constexpr uint32_t kFormAnchorHeading = VehicleMotion::kModuleBytes + 4;  // +110
constexpr uint32_t kFormAnchorPoint = VehicleMotion::kModuleBytes + 6;    // +112, +114: contact point 0
constexpr uint32_t kFormGroundHeight = VehicleMotion::height_history(2);  // word +28
constexpr uint8_t kFormThrottleLockFrames = 5;
constexpr uint32_t kFormHold = 0xFFFFFFFF;  // a channel start's -1
constexpr float kFormRest = 0.5f;  // the rest of a tilt or a lean
constexpr int32_t kFormSideStep = 5, kFormSideReturn = 10, kFormSideRest = 50, kFormSideMost = 100;

void form_keyed(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* setter, uint32_t key, uint32_t value) {
    ctx->set_u32(v0, key);
    ctx->set_u32(v1, value);
    setter(rdram, ctx);
}

uint32_t form_motion_word(const uint8_t* rdram, const Row& row, uint32_t field) {
    return qv::read_u32(rdram, row.layout.motion + field);
}

// A surface query at (x, z) of the carrier a3; t3, t4 go to the anchor pair.
void form_anchor(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, int32_t x, int32_t z, uint32_t anchor) {
    ctx->set_s32(t0, x);
    ctx->set_s32(t1, z);
    func_802AAD0C(rdram, ctx);
    qv::write_u16(rdram, row.layout.motion + anchor, static_cast<uint16_t>(ctx->u32(t3)));
    qv::write_u16(rdram, row.layout.motion + anchor + 2, static_cast<uint16_t>(ctx->u32(t4)));
}

void form_bounce(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    const VehicleInstance::Layout& l = row.layout;
    qv::write_u8(rdram, row.deflected, 0);
    ctx->set_u32(v0, l.channels);
    ctx->set_u32(v1, l.x());
    ctx->set_u32(a0, l.y());
    ctx->set_u32(a1, l.z());
    ctx->set_u32(a2, ModuleFrame::other_buffer(rdram, l));
    ctx->set_u32(a3, ModuleFrame::frame_buffer(rdram, l));
    ctx->set_u32(t0, l.buffer_size);
    func_802A768C(rdram, ctx);
    if (row.throttle_lock != 0) qv::write_u8(rdram, row.throttle_lock, kFormThrottleLockFrames);
    const uint32_t speed_field = l.motion + VehicleMotion::kSpeed;
    qv::write_s16(rdram, speed_field, static_cast<int16_t>(bounced_speed(row.bounce, speed(rdram, row))));
    row.draw(rdram, ctx);
}

}  // namespace

int32_t bounced_speed(const BounceRule& rule, int32_t v) {
    int32_t w;
    if (v < 0) {
        w = v > -rule.reverse_least ? -rule.reverse_least : v;
        if (rule.reverse_most != 0 && w < -rule.reverse_most) w = -rule.reverse_most;
    } else {
        w = v < rule.forward_least ? rule.forward_least : v;
        if (rule.forward_most != 0 && w > rule.forward_most) w = rule.forward_most;
    }
    const int32_t back = -w;
    return rule.halve ? back >> 1 : back;
}

int32_t speed(const uint8_t* rdram, const Row& row) {
    return qv::read_s16(rdram, row.layout.motion + VehicleMotion::kSpeed);
}

void start_screen_effect(uint8_t* rdram, GuestCpuContext* ctx) {
    ctx->set_f32(qv::freg::f12, kBoostEffectScale);
    qv::call_guest(rdram, ctx, func_80278EB0, 6u, std::bit_cast<uint32_t>(kBoostEffectScale), 100u);
}

bool airborne(const uint8_t* rdram, const Row& row) {
    for (uint32_t point = 0; point < 3; ++point) {
        if (qv::read_u8(rdram, row.layout.motion + VehicleMotion::kContactState + point) == 1) return true;
    }
    return false;
}

void keyed_speed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value) {
    form_keyed(rdram, ctx, func_802A05D0, key, value);
}
void keyed_direction(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value) {
    form_keyed(rdram, ctx, func_802A05F8, key, value);
}
void keyed_mode(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value) {
    form_keyed(rdram, ctx, func_802A0620, key, value);
}
void keyed_start(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value) {
    form_keyed(rdram, ctx, func_802A0508, key, value);
}
void keyed_key(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t position, float phase) {
    ctx->set_f32(qv::freg::f0, phase);
    form_keyed(rdram, ctx, func_802A05A4, key, position);
}

void keyed_hold(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key) {
    keyed_speed(rdram, ctx, key, 0);
    keyed_direction(rdram, ctx, key, 0);
    keyed_mode(rdram, ctx, key, 0);
    keyed_start(rdram, ctx, key, kFormHold);
}

void init(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, const std::function<void()>& own_fields) {
    const VehicleInstance::Layout& l = row.layout;
    const ModuleFrame::InitConstants constants{
        l,           row.registration_a1, {row.offsets_a[0], row.offsets_a[1]}, {row.offsets_b[0], row.offsets_b[1]}, nullptr,
        row.scale,   row.radius, row.size_a, row.size_b, row.driven};
    ModuleFrame::init(rdram, ctx, constants, {}, [&] {
        for (uint32_t i = 0; i < VehicleMotion::kBandRows * 3; ++i) {
            qv::write_s16(rdram, l.motion + VehicleMotion::kSpeedBands + 2 * i, row.bands[i]);
        }
        if (row.doubles_bands) {
            ctx->set_u32(gp, l.motion);
            func_802A6F00(rdram, ctx);
        }
        qv::write_u8(rdram, row.deflected, 0);
        if (row.throttle_lock != 0) qv::write_u8(rdram, row.throttle_lock, 0);
        qv::write_u8(rdram, row.puff_countdown, 0);
        if (own_fields) own_fields();
    });
}

void enter(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, const std::function<void()>& own_channels) {
    ctx->set_u32(gp, row.layout.motion);
    qv::write_u8(rdram, row.layout.motion + VehicleMotion::kSkidLatch, 0);
    if (own_channels) own_channels();
    const BoardingParameters::Row& boarding = BoardingParameters::of_type(row.layout.type);
    gCameraDistance.set(rdram, boarding.camera_a);
    gCameraHeightOffset.set(rdram, boarding.camera_b);
    ctx->set_u32(a1, row.engine_sound);
    func_802C4310(rdram, ctx);
}

void exit_check(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    ctx->set_u32(v0, airborne(rdram, row) ? 0 : 1);
}

void exit(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    ctx->set_u32(gp, row.layout.motion);
    qv::write_s16(rdram, row.layout.motion + VehicleMotion::kSpeed, 0);
    ModuleFrame::exit(rdram, ctx, row.layout);
}

void parked(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    ModuleFrame::parked(rdram, ctx, row.layout, row.layout.type, row.draw);
}

void rider_board(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    const VehicleInstance::Layout& l = row.layout;
    const uint32_t m = l.motion;
    ctx->set_u32(gp, m);
    const int32_t x = qv::read_s32(rdram, l.x());
    const int32_t z = qv::read_s32(rdram, l.z());
    form_anchor(rdram, ctx, row, x, z, kFormAnchorCentre);
    qv::write_u16(rdram, m + kFormAnchorHeading, qv::read_u16(rdram, m + VehicleMotion::kHeading));
    ctx->set_u32(v0, 0);
    ctx->set_u32(v1, m + VehicleMotion::kInnerOffsets);
    ctx->set_u32(s4, m + VehicleMotion::kHeading);
    func_802A94A4(rdram, ctx);
    const int32_t dx = ctx->s32(t5);
    const int32_t dz = ctx->s32(t6);
    form_anchor(rdram, ctx, row, x + dx, z + dz, kFormAnchorPoint);
}

void rider_update(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    const VehicleInstance::Layout& l = row.layout;
    const uint32_t m = l.motion;
    ctx->set_u32(gp, m);
    ctx->set_s32(t0, qv::read_s16(rdram, m + kFormAnchorCentre));
    ctx->set_s32(t1, qv::read_s16(rdram, m + kFormAnchorCentre + 2));
    ctx->set_s32(s1, qv::read_s16(rdram, m + kFormAnchorPoint));
    ctx->set_s32(s2, qv::read_s16(rdram, m + kFormAnchorPoint + 2));
    ctx->set_u32(v1, m + VehicleMotion::kInnerOffsets);
    ctx->set_u32(a2, m + kFormAnchorHeading);
    func_802AB9A4(rdram, ctx);
    const uint16_t heading = static_cast<uint16_t>(ctx->u32(t0));
    qv::write_u16(rdram, m + VehicleMotion::kHeading, heading);
    qv::write_u16(rdram, m + VehicleMotion::kTravelDirection, heading);

    ctx->set_s32(t0, qv::read_s16(rdram, m + kFormAnchorCentre));
    ctx->set_s32(t1, qv::read_s16(rdram, m + kFormAnchorCentre + 2));
    func_802AAE54(rdram, ctx);
    const int32_t x = ctx->s32(t3);
    const int32_t z = ctx->s32(t4);

    row.ground_parameters(rdram, ctx);
    if (row.rider_sets_driven_byte) gLandingSoundOn.set(rdram, 1);
    ctx->set_u32(gp, m);
    ModuleFrame::contact_step(rdram, ctx, l, x, z, row.length, row.width, l.type);
    row.draw(rdram, ctx);
    ctx->set_u32(v0, qv::read_u32(rdram, l.x()));
    ctx->set_u32(v1, qv::read_u32(rdram, l.y()));
    ctx->set_u32(a0, qv::read_u32(rdram, l.z()));
    ctx->set_u32(a1, l.type);
    func_802A133C(rdram, ctx);
}

void driven(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, const DrivenSteps& steps) {
    const VehicleInstance::Layout& l = row.layout;
    const uint32_t m = l.motion;
    row.trigger(rdram, ctx);
    ctx->set_u32(gp, m);
    ctx->set_u32(v0, l.channels);
    ctx->set_u32(v1, l.x());
    ctx->set_u32(a0, l.y());
    ctx->set_u32(a1, l.z());
    func_802A75DC(rdram, ctx);

    if (row.held_sound != 0) {
        ctx->set_u32(a1, row.held_sound);
        func_802C4724(rdram, ctx);
    }
    ctx->set_u32(gp, m);
    if (qv::read_u8(rdram, m + VehicleMotion::kModuleByte154) == 0) row.control(rdram, ctx);
    if (gBoostPending.get(rdram) != 0) {
        ctx->set_u32(gp, m);
        func_802CB690(rdram, ctx);
    }
    if (row.records_engine_level) gEngineSoundLevel.set(rdram, static_cast<int16_t>(speed(rdram, row)));

    row.ground_parameters(rdram, ctx);
    row.turn_rate(rdram, ctx);
    ModuleFrame::DriveConstants drive{};
    drive.turn_rate = ctx->s32(s3);
    drive.brake_step = row.brake_step;
    drive.grip = row.grip_word != 0 ? qv::read_u16(rdram, row.grip_word) : row.grip;
    drive.skid_sound = 1;
    drive.clamp_t8 = 1;
    drive.length = static_cast<float>(row.length);
    drive.clamp_t7 = l.type;
    drive.deflection_heading = row.deflection_heading;
    drive.deflected = qv::read_u8(rdram, row.deflected) != 0;
    drive.contact_length = row.length;
    drive.contact_width = row.width;
    drive.probe_mode = 1;
    drive.contact_type = l.type;
    drive.split_input = !row.combined_input;
    drive.throttle_lock = row.combined_input ? 0 : row.throttle_lock;
    ModuleFrame::drive(rdram, ctx, l, drive);
    ModuleFrame::animation_pass(rdram, ctx, l.channels, ModuleFrame::frame_buffer(rdram, l),
                                ModuleFrame::other_buffer(rdram, l));
    if (steps.before_draw) steps.before_draw();
    row.draw(rdram, ctx);

    ModuleFrame::query(rdram, ctx, l,
                       {row.ignore_list, row.query_a2, 1, row.impact_size, row.impact_threshold, 0, l.type});
    ctx->set_u32(gp, m);
    const bool hit = ModuleFrame::query_hit(rdram);
    if (steps.queried) steps.queried(hit);
    const bool test_buildings = !steps.skips_buildings || !steps.skips_buildings();
    if (hit) {
        ModuleFrame::deflect(rdram, ctx, qv::read_f32(rdram, row.deflection_factor), row.deflection_heading,
                             row.deflected, row.bisector);
        if (row.empties_second_hit_list) func_802BCC10(rdram, ctx);
        if (test_buildings) ModuleFrame::buildings(rdram, ctx, l, l.type);
    } else {
        ModuleFrame::clear_query_contact(rdram);
        if (test_buildings) ModuleFrame::buildings(rdram, ctx, l, l.type);
        ctx->set_u32(gp, m);
        if (!ModuleFrame::query_contact(rdram)) {
            qv::write_u8(rdram, row.deflected, 0);
            if (steps.no_building) steps.no_building();
        } else if (steps.bounce) {
            qv::write_u8(rdram, row.deflected, 0);
            steps.bounce();
        } else {
            form_bounce(rdram, ctx, row);
        }
    }
    ModuleFrame::publish(rdram, ctx, l, l.type);
    if (steps.after_publish) steps.after_publish();
}

void draw(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    ModuleFrame::draw(rdram, ctx, row.layout, row.scale, false);
}

void trigger(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    ModuleFrame::trigger_volumes(rdram, ctx, row.layout, row.layout.type);
}

void turn_rate(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    const bool off_ground = airborne(rdram, row);
    if (row.turn.fixed) {
        ctx->set_s32(s3, off_ground ? row.turn.airborne_rate : row.turn.ground_rate);
        return;
    }
    const float divisor = off_ground ? row.turn.airborne_divisor : qv::read_f32(rdram, row.turn.ground_divisor);
    ctx->set_s32(s3, qv::round_w(static_cast<float>(speed(rdram, row)) / divisor));
}

void ground_parameters(uint8_t* rdram, const Row& row) {
    ModuleFrame::ground_parameters(rdram, row.fall_factor, row.step_limit, row.step_divisor);
}

void marks(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    if (qv::read_u8(rdram, row.layout.motion + VehicleMotion::kSkidLatch) == 0) return;
    lay_marks(rdram, ctx, row, 3, 50, 50, 0);
}

void lay_marks(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t a0_value, uint32_t strength_a,
               uint32_t strength_b, uint32_t last) {
    const VehicleInstance::Layout& l = row.layout;
    const uint32_t m = l.motion;
    if (qv::read_u8(rdram, m + VehicleMotion::kContactState + 2) == 1) return;
    if (qv::read_u8(rdram, m + VehicleMotion::kSurfaceClass) >= 3) return;
    if (qv::read_u8(rdram, m + VehicleMotion::kPlacedSurface) != 0) return;
    qv::GuestStackFrame frame(rdram, ctx, 0x38);
    qv::call_guest(rdram, ctx, func_8027BE7C, a0_value, form_motion_word(rdram, row, kFormGroundHeight),
                   row.marks.x1, row.marks.z1, row.marks.x2, row.marks.z2, qv::read_s32(rdram, l.x()),
                   qv::read_s32(rdram, l.z()), uint32_t{qv::read_u16(rdram, m + VehicleMotion::kTravelDirection)},
                   row.marks.width, strength_a, strength_b, last);
}

void start_puff(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t point, uint32_t size) {
    start_sprite(rdram, ctx, row, kFormPuffRecord, point, size, row.puffs.a3);
}

void start_sprite(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t record, uint32_t point,
                  uint32_t size, uint32_t a3_value) {
    ctx->set_u32(t0, record);
    ctx->set_u32(t1, size);
    ctx->set_u32(a3, a3_value);
    ctx->set_u32(t2, 1);
    ctx->set_u32(t3, row.layout.type);
    ctx->set_u32(t4, point);
    ctx->set_u32(t5, 1);
    ctx->set_u32(s5, 1);
    func_802A6274(rdram, ctx);
}

void puffs(uint8_t* rdram, GuestCpuContext* ctx, const Row& row) {
    const uint8_t countdown = qv::read_u8(rdram, row.puff_countdown);
    if (countdown != 0) {
        qv::write_u8(rdram, row.puff_countdown, static_cast<uint8_t>(countdown - 1));
        return;
    }
    if (qv::read_u8(rdram, row.layout.motion + VehicleMotion::kSkidLatch) == 0) return;
    qv::write_u8(rdram, row.puff_countdown, 1);
    func_802A5ED0(rdram, ctx);
    if (ctx->u32(t0) >= row.puffs.slot_limit) return;
    for (uint32_t i = 0; i < row.puffs.points; ++i) {
        start_puff(rdram, ctx, row, row.puffs.first_point + i, row.puffs.sizes[i]);
    }
}

void engine_pitch(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t shift) {
    const int32_t v = speed(rdram, row);
    ctx->set_s32(s5, (v < 0 ? -v : v) >> shift);
    func_802C4584(rdram, ctx);
}

void travel_channel(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t index, int32_t divisor) {
    const int32_t v = speed(rdram, row);
    const int32_t rate = (v < 0 ? -v : v) / divisor;
    ModuleFrame::channel_direction(rdram, ctx, row.layout.channels, index, v < 0 ? 1 : 0);
    ModuleFrame::channel_speed(rdram, ctx, row.layout.channels, index, static_cast<uint32_t>(rate));
    ctx->set_s32(s5, rate);
    func_802C4584(rdram, ctx);
}

float toward(float value, float rest, float step) {
    if (value > rest) return value - step < rest ? rest : value - step;
    if (value < rest) return value + step > rest ? rest : value + step;
    return value;
}

float tilt(uint8_t* rdram, GuestCpuContext* ctx, uint32_t margin, float value, uint32_t down, uint32_t up,
           uint32_t rest) {
    ctx->set_u32(v1, margin);
    func_802A7CB0(rdram, ctx);
    const bool near_limit = ctx->u32(v0) != 0;
    if (!near_limit && DrivingInput::held(rdram, InputState::kBOrZ)) {
        value -= qv::read_f32(rdram, down);
        return value < 0.0f ? 0.0f : value;
    }
    if (!near_limit && DrivingInput::held(rdram, InputState::kAFlag)) {
        value += qv::read_f32(rdram, up);
        return value > 1.0f ? 1.0f : value;
    }
    return toward(value, kFormRest, qv::read_f32(rdram, rest));
}

float lean_bound(const uint8_t* rdram, const Row& row, float reach, bool high) {
    const int32_t v = speed(rdram, row);
    const float spread = static_cast<float>(v < 0 ? -v : v) / reach * kFormRest;
    return high ? kFormRest + spread : kFormRest - spread;
}

float lean(uint8_t* rdram, GuestCpuContext* ctx, float value, GuestFunction* bound, uint32_t down, uint32_t up,
           uint32_t rest) {
    const auto bound_of = [&](uint32_t side) {
        ctx->set_u32(s2, side);
        bound(rdram, ctx);
        return ctx->f32(qv::freg::f0);
    };
    if (DrivingInput::held(rdram, DrivingInput::kDpadLeft)) {
        const float lowered = value - qv::read_f32(rdram, down);
        const float least = bound_of(0);
        return lowered < least ? least : lowered;
    }
    if (DrivingInput::held(rdram, DrivingInput::kDpadRight)) {
        const float raised = value + qv::read_f32(rdram, up);
        const float most = bound_of(1);
        return raised > most ? most : raised;
    }
    return toward(value, kFormRest, qv::read_f32(rdram, rest));
}

uint8_t side_value(const uint8_t* rdram, uint8_t value) {
    int32_t side = value;
    if (DrivingInput::held(rdram, DrivingInput::kDpadLeft)) {
        side = side - kFormSideStep < 0 ? 0 : side - kFormSideStep;
    } else if (DrivingInput::held(rdram, DrivingInput::kDpadRight)) {
        side = side + kFormSideStep > kFormSideMost ? kFormSideMost : side + kFormSideStep;
    } else if (side > kFormSideRest) {
        side = side - kFormSideReturn < kFormSideRest ? kFormSideRest : side - kFormSideReturn;
    } else {
        side = side + kFormSideReturn > kFormSideRest ? kFormSideRest : side + kFormSideReturn;
    }
    return static_cast<uint8_t>(side);
}

void plain_control(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, GuestFunction* marks_routine) {
    marks_routine(rdram, ctx);
    puffs(rdram, ctx, row);
    engine_pitch(rdram, ctx, row, 5);
}

}  // namespace GroundVehicleForm

// Boost: a pending boost request sets the speed of the vehicle in gp to one
// and a half times the boost value, with its sound and screen effect.
QV_GUEST_FUNCTION(0x802CB690, func_802CB690) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint32_t motion = ctx->u32(qv::reg::gp);
    if (!(gGameStatePending.get(rdram) == state_lo(64))) start_sound(rdram, ctx, 85);
    const int32_t boost = gLeadSpeedMax.get(rdram);
    qv::write_s16(rdram, motion + VehicleMotion::kSpeed, static_cast<int16_t>(boost + (boost >> 1)));
    gBoostPending.set(rdram, 0);
    GroundVehicleForm::start_screen_effect(rdram, ctx);
    gBoostGiven.set(rdram, 1);
}
